// The connection text for any data folder: the program opens the database of the folder it was
// given, also when the folder's name holds ";PWD=" or ";DBQ=", and no other file.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "data/connection.h"
#include "fixture/testdb.h"
#include "shared/newdatabase.h"

namespace {

// The one school, in a folder whose name reads like the end of a connection text.
constexpr auto kSchool = "school;PWD=x;DBQ=y";

QTemporaryDir* root = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Never destroyed: the data layer keeps connections until the program ends.
    new QCoreApplication(*argc, *argv);
    fixture::UseTemporaryEnvironment();
    root = new QTemporaryDir;
    // Relative names land in the scratch folder, never beside the sources.
    QDir::setCurrent(root->path());
    QString error;
    const QString file = data::DatabaseFileIn(root->path() + u'/' + QLatin1String(kSchool));
    if (!shared::CreateNewDatabase(file, QStringLiteral("admin"), QStringLiteral("pw"), error))
        std::abort();
    return 0;
}

// The input is the folder's name under the scratch folder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    QString folder =
        QString::fromUtf8(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    // One folder level, under the scratch folder.
    folder.remove(u'/');
    if (folder.isEmpty() || folder == QLatin1String(".") || folder == QLatin1String("..") ||
        folder.toUtf8().size() > 200)
        return -1;
    data::SetDataFolder(root->path() + u'/' + folder);
    const QString text = data::DatabaseConnectionText();
    QString error;
    const std::shared_ptr<data::Connection> connection = data::Connection::Open(text, error);
    if (bool(connection) != (folder == QLatin1String(kSchool))) std::abort();
    if (!connection && error.isEmpty()) std::abort();
    return 0;
}
