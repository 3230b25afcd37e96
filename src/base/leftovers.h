#pragma once

// Files half-written by a run that was killed, and the lock that keeps two copies of the
// program from writing the same name in one folder at the same moment. Only names the program
// makes are ever removed, and only those last written before this process started: a file
// written since may belong to a copy of the program that is at work right now.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <cerrno>

namespace base {

// The moment this process started (taken while the program loads, before main).
inline const timespec kProcessStarted = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

inline bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Holds the folder's lock (flock on the folder itself) while it lives; another process asking
// for the same folder waits until it is let go. The process asks the system once per folder,
// so a function holding it may call another that asks again. A folder that cannot be locked
// (gone, or on a file system without locks) is worked on without, as before.
class FolderLock {
  public:
    enum Mode { Wait, DontWait };
    explicit FolderLock(const QString& folder, Mode mode = Wait)
        : key_(QDir(folder).absolutePath()) {
        if (Held().value(key_) > 0) {
            ++Held()[key_];
            held_ = true;
            return;
        }
        const int saved = errno;
        fd_ = ::open(QFile::encodeName(key_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int rc = -1;
        while (fd_ >= 0 && (rc = ::flock(fd_, mode == Wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 &&
               errno == EINTR) {
        }
        held_ = rc == 0;
        busy_ = !held_ && errno == EWOULDBLOCK;
        if (held_) ++Held()[key_];
        errno = saved;
    }
    ~FolderLock() {
        if (held_ && --Held()[key_] == 0) Held().remove(key_);
        const int saved = errno;
        if (fd_ >= 0) ::close(fd_);  // lets the lock go
        errno = saved;
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Whether this process holds the folder now (false also where locks are not to be had).
    bool held() const { return held_; }
    // Whether another process held it (only when asked not to wait).
    bool busy() const { return busy_; }

  private:
    static QHash<QString, int>& Held() {
        static QHash<QString, int> held;
        return held;
    }

    QString key_;
    int fd_ = -1;
    bool held_ = false;
    bool busy_ = false;
};

// Removes the regular files of `folder` whose whole name matches `pattern` and that were last
// written before this process started, except one that a live process holds locked (a writer
// may hold its file with flock while it works). Returns how many went.
inline int RemoveLeftovers(const QString& folder, const QRegularExpression& pattern) {
    int removed = 0;
    const int saved = errno;
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!pattern.match(name).hasMatch()) continue;
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Before(st.st_mtim, kProcessStarted) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    errno = saved;
    return removed;
}

}  // namespace base
