/*
 * Points the process at the school database under the folder named by an environment variable.
 * UseGeneratedSchool comes first, because UseSchoolDatabase builds its object from the
 * configuration standing when it is called.
 */
#include "support/school.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

#include "data/connection.h"
#include "data/database.h"

namespace bench {

// A missing variable or file ends the process with status 2, so a caller only ever receives the
// path of a file that existed.
QString UseGeneratedSchool() {
    const char* folder = std::getenv("QUILLON_BENCH_SCHOOL");
    if (!folder) {
        std::fprintf(stderr, "QUILLON_BENCH_SCHOOL names no generated school (run make bench)\n");
        std::exit(2);
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Quillon"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillon"));
    data::SetDataFolder(QString::fromLocal8Bit(folder));
    const QString file = data::DatabaseFile();
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "no database at %s\n", qPrintable(file));
        std::exit(2);
    }
    return file;
}

void UseSchoolDatabase() { data::UseDatabase(data::ConfiguredDatabase()); }

}  // namespace bench
