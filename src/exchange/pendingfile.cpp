#include "exchange/pendingfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
    // Hidden and beside the target: a crash leaves at worst a dot file, never a half target.
    QTemporaryFile file(
        info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    file.setAutoRemove(false);
    errno = 0;
    if (!file.open()) {
        error = WriteFailure(target_, SystemFailure(errno));
        return false;
    }
    temp_ = file.fileName();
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
    return true;
}

void PendingFile::Discard() {
    if (temp_.isEmpty()) return;
    QFile::remove(temp_);
    temp_.clear();
}

}  // namespace exchange
