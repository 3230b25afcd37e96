// Where the records are and what opens them, as the settings and the options say: the data
// folder, DatabasePassword and DatabaseServer. Nothing here opens anything.

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "base/settingsfile.h"
#include "base/text.h"
#include "data/connection.h"
#include "data/detail.h"
#include "data/engine.h"

namespace data {

namespace {

constexpr auto kDefaultDatabasePassword = "KT1975";
constexpr auto kPasswordSetting = "DatabasePassword";
constexpr auto kServerSetting = "DatabaseServer";

QString& DataFolderOverride() {
    static QString folder;
    return folder;
}

// One settings object for the process: building one per connection costs more than the
// statement itself. Every QSettings of the process shares what it holds, so a password set
// here or through another QSettings applies to the next statement.
QSettings& Settings() {
    static QSettings settings;
    return settings;
}

}  // namespace

QString DataFolder() {
    if (!DataFolderOverride().isEmpty()) return DataFolderOverride();
    const QString exeFolder = QCoreApplication::applicationDirPath();
    const QFileInfo portable(exeFolder + QStringLiteral("/Data"));
    // A Data folder that holds the database is the database, writable or not: the records are
    // there, and an empty one made elsewhere would hide them.
    if (portable.isDir() && (portable.isWritable() || QFileInfo::exists(DatabaseFileIn(exeFolder))))
        return exeFolder;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void SetDataFolder(const QString& folder) { DataFolderOverride() = folder; }

QString DatabaseFileIn(const QString& folder) {
    QString path = folder;
    if (!path.endsWith(u'/')) path += u'/';
    return path + QStringLiteral("Data/Status.db");
}

QString DatabaseFile() { return DatabaseFileIn(DataFolder()); }

QString DatabasePassword() {
    return Settings()
        .value(QLatin1String(kPasswordSetting), QLatin1String(kDefaultDatabasePassword))
        .toString();
}

bool DatabasePasswordInSettings() { return Settings().contains(QLatin1String(kPasswordSetting)); }

QString SettingsFileExposingPassword() {
    const QByteArray server = DatabaseServer().toUtf8();
    bool holdsPassword = DatabasePasswordInSettings();
    if (PQconninfoOption* given = PQconninfoParse(server.constData(), nullptr)) {
        for (PQconninfoOption* o = given; o->keyword; ++o)
            if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) holdsPassword = true;
        PQconninfoFree(given);
    }
    const QFileInfo file(Settings().fileName());
    if (!holdsPassword || !file.exists()) return {};
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    return file.permissions() & others ? file.filePath() : QString();
}

bool SetDatabasePassword(const QString& password) {
    QSettings& settings = Settings();
    settings.setValue(QLatin1String(kPasswordSetting), password);
    return base::SaveSettingsOwnerOnly(settings);
}

QString DatabaseServer() {
    return base::TrimBlanks(Settings().value(QLatin1String(kServerSetting)).toString());
}

bool SetDatabaseServer(const QString& server) {
    QSettings& settings = Settings();
    if (base::TrimBlanks(server).isEmpty())
        settings.remove(QLatin1String(kServerSetting));
    else
        settings.setValue(QLatin1String(kServerSetting), base::TrimBlanks(server));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace data
