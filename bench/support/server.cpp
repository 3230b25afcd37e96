/*
 * Starts and stops a throwaway database server through an external script and fills it from a
 * school file. The folder `state` ties the two calls together: StopServer must get the one the
 * start was given.
 */
#include "support/server.h"

#include <QFile>
#include <QProcess>
#include <cstdio>

#include "data/server.h"

namespace bench {

QString StartServerWithSchool(const QString& file, const QString& state) {
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral(QUILLON_TEST_SERVER_SCRIPT), {QStringLiteral("start"), state});
    // Gives the script two minutes; conninfo is read only after it has ended with code 0.
    if (!script.waitForFinished(120000) || script.exitCode() != 0) return {};
    QFile conninfo(state + QStringLiteral("/conninfo"));
    if (!conninfo.open(QIODevice::ReadOnly)) return {};
    const QString server = QString::fromUtf8(conninfo.readAll()).trimmed();
    QString counts;
    QString error;
    if (!data::CopyFileToServer(file, server, {}, counts, error)) {
        std::fprintf(stderr, "cannot copy the school to the server: %s\n", qPrintable(error));
        return {};
    }
    return server;
}

void StopServer(const QString& state) {
    QProcess::execute(QStringLiteral(QUILLON_TEST_SERVER_SCRIPT), {QStringLiteral("stop"), state});
}

}  // namespace bench
