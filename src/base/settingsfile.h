// Writing the user's settings file, which holds the database password beside every other
// setting: a file that a write makes is its owner's alone from its first byte, and an existing
// one is made so, whichever setting is written first.
#pragma once

#include <sys/stat.h>

#include <QFile>
#include <QSettings>

namespace base {

// Writes what `settings` holds to its file now; false when the file cannot be written.
inline bool SaveSettingsOwnerOnly(QSettings& settings) {
    const mode_t previous = ::umask(077);
    settings.sync();
    ::umask(previous);
    if (settings.status() != QSettings::NoError) return false;
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

}  // namespace base
