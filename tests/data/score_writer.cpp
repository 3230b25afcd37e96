// A second desk for the backup tests: appends scores to the database in the data folder given,
// through the program's own data layer, one committed statement at a time, until it is killed
// (or has written a bounded number). The score keys count up from 1, so a reader can tell
// whether it holds every row committed up to a point. With "hold" it reads inside a
// transaction and waits there, as a desk in the middle of a change does; with "idle" it reads
// once and waits with nothing under way, as a desk at its login dialog does.

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

#include "data/connection.h"
#include "data/runquery.h"
#include "data/transaction.h"

namespace {

constexpr int kMostRows = 200000;

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillon"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillon"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) return 2;
    data::SetDataFolder(args.at(1));
    QString status;
    if (args.size() > 2 && args.at(2) == QLatin1String("hold")) {
        data::Transaction transaction;
        data::RunQuery(QStringLiteral("delete from class_Form where class_NO='none'"), {}, status);
        if (data::IsFailure(status)) return 1;
        std::printf("ready\n");
        std::fflush(stdout);
        QThread::sleep(60);
        return 0;
    }
    if (args.size() > 2 && args.at(2) == QLatin1String("idle")) {
        if (!data::RunQuery(QStringLiteral("select * from user_Form"), {}, status)) return 1;
        std::printf("ready\n");
        std::fflush(stdout);
        QThread::sleep(60);
        return 0;
    }
    for (int i = 1; i <= kMostRows; ++i) {
        data::RunQuery(QStringLiteral("insert into score_Form values (?, '2006-1', 'C1', 'S1', "
                                      "'数学', '88')"),
                       {QStringLiteral("W%1").arg(i, 8, 10, QLatin1Char('0'))}, status);
        if (data::IsFailure(status)) {
            std::fprintf(stderr, "%s\n", status.toUtf8().constData());
            return 1;
        }
        if (i == 1) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
