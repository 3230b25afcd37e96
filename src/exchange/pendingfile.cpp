#include "exchange/pendingfile.h"

#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/leftovers.h"

namespace exchange {

namespace {

constexpr auto kWriteFailure = "无法写入文件 %1: %2";
constexpr auto kNoFolder = "文件夹不存在";
constexpr auto kIsFolder = "这是一个文件夹";
constexpr auto kDiskFull = "磁盘已满";
constexpr auto kTooLarge = "文件超出了允许的大小";
constexpr auto kNoPermission = "没有写入这个文件夹的权限";
constexpr auto kReadOnly = "磁盘是只读的";
constexpr auto kUnknown = "写入失败";

// The hidden name a file is written under: ".<name>.quillon-XXXXXX", a name no other program
// makes, so that what a killed export left can be told from anything else in the folder.
constexpr auto kPendingName = ".%1.quillon-XXXXXX";
constexpr auto kPendingNames = R"(^\..+\.quillon-[A-Za-z0-9]{6}$)";

}  // namespace

QString WriteFailure(const QString& file, const QString& detail) {
    return QString::fromUtf8(kWriteFailure).arg(QDir::toNativeSeparators(file), detail);
}

QString SystemFailure(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return QString::fromUtf8(kDiskFull);
        case EFBIG:
            return QString::fromUtf8(kTooLarge);
        case EACCES:
        case EPERM:
            return QString::fromUtf8(kNoPermission);
        case EROFS:
            return QString::fromUtf8(kReadOnly);
        case ENOENT:
            return QString::fromUtf8(kNoFolder);
        case 0:
            return QString::fromUtf8(kUnknown);
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

PendingFile::PendingFile(const QString& target) : target_(target) {}

PendingFile::~PendingFile() { Discard(); }

bool PendingFile::Create(QString& error) {
    const QFileInfo info(target_);
    if (!info.absoluteDir().exists()) {
        error = WriteFailure(target_, QString::fromUtf8(kNoFolder));
        return false;
    }
    if (info.isDir()) {
        error = WriteFailure(target_, QString::fromUtf8(kIsFolder));
        return false;
    }
    // What killed exports left here before this process started goes first.
    base::RemoveLeftovers(info.absolutePath(), QRegularExpression(QLatin1String(kPendingNames)));
    // Hidden and beside the target: a crash leaves at worst a dot file, never a half target.
    QTemporaryFile file(
        info.absoluteDir().filePath(QString::fromLatin1(kPendingName).arg(info.fileName())));
    file.setAutoRemove(false);
    errno = 0;
    if (!file.open()) {
        error = WriteFailure(target_, SystemFailure(errno));
        return false;
    }
    temp_ = file.fileName();
    // Held while it is written, so that another copy of the program never takes it for a
    // leftover.
    lock_ = ::dup(file.handle());
    if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
    return true;
}

bool PendingFile::Commit(QString& error) {
    if (temp_.isEmpty()) {
        error = WriteFailure(target_, QString::fromUtf8(kNoFolder));
        return false;
    }
    // rename(2) replaces an existing target in one step; QFile::rename would refuse it.
    if (std::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(target_).constData()) !=
        0) {
        error = WriteFailure(target_, SystemFailure(errno));
        Discard();
        return false;
    }
    temp_.clear();
    Release();
    return true;
}

void PendingFile::Release() {
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

void PendingFile::Discard() {
    if (temp_.isEmpty()) return;
    QFile::remove(temp_);
    temp_.clear();
    Release();
}

}  // namespace exchange
