// Folders the data module makes for its files.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "data/detail.h"

namespace data {

bool MakeFolder(const QString& folder, FailureSink error) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Only the folders made here become owner-only; the one the operator chose, or a school's
    // shared folder above, keeps the mode it was given.
    QStringList missing;
    for (QString at = path; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString above = QFileInfo(at).path();
        if (above == at) break;
        at = above;
    }
    for (const QString& level : missing) {
        if (::mkdir(QFile::encodeName(level).constData(), S_IRWXU) != 0 && errno != EEXIST) {
            const int reason = errno;
            error = Failure(QStringLiteral("无法建立文件夹 %1：%2")
                                .arg(level, QString::fromLocal8Bit(std::strerror(reason))));
            errno = reason;
            return false;
        }
    }
    if (!QFileInfo(path).isDir()) {
        error = Failure(QStringLiteral("无法建立文件夹 %1：那里已经有一个同名的文件").arg(path));
        errno = ENOTDIR;
        return false;
    }
    return true;
}

}  // namespace data
