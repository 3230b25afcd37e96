#include "data/connectionwatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef __linux__
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cstring>
#endif

namespace data {

FileWatch::~FileWatch() { Disarm(); }

void FileWatch::Disarm() {
#ifdef __linux__
    if (notices_ >= 0) ::close(notices_);
    if (mounts_ >= 0) ::close(mounts_);
#endif
    notices_ = -1;
    mounts_ = -1;
    watches_.clear();
    file_.clear();
    heard_ = Heard::Nothing;
}

#ifdef __linux__

namespace {

// A file's own changes: its bytes, its mode or links, the file itself moved or gone.
constexpr uint32_t kFileChanges = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
// A folder's: an entry made, removed or renamed, its mode or an entry's, the folder itself
// moved or gone.
constexpr uint32_t kFolderChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;

// File systems whose every change this machine's kernel makes itself, and so tells: a disk's
// own and memory's. A network's (NFS, SMB, FUSE) are changed by other machines unheard.
bool ChangesAreHeard(const QString& path) {
    struct statfs fs {};
    if (::statfs(QFile::encodeName(path).constData(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case F2FS_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool FileWatch::WatchPath(const QString& absolute) {
    const int file =
        inotify_add_watch(notices_, QFile::encodeName(absolute).constData(), kFileChanges);
    if (file < 0) return false;
    watches_.emplace_back(file, QByteArray());
    // Every folder from the file's up to the root, each with the entry below it on the path.
    QString below = absolute;
    for (QString folder = QFileInfo(absolute).path();; folder = QFileInfo(folder).path()) {
        const int watch =
            inotify_add_watch(notices_, QFile::encodeName(folder).constData(), kFolderChanges);
        if (watch < 0) return false;
        watches_.emplace_back(watch, QFile::encodeName(QFileInfo(below).fileName()));
        if (folder == QLatin1String("/")) return true;
        below = folder;
    }
}

void FileWatch::Arm(const QString& file) {
    if (notices_ >= 0 && file == file_ && heard_ != Heard::Moved) {
        // The watches stand where they stood: what they told is what the caller looks at now.
        Listen();
        if (heard_ != Heard::Moved) {
            heard_ = Heard::Nothing;
            return;
        }
    }
    Disarm();
    const QString absolute = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    // The file itself may be mounted from elsewhere onto a folder of a local disk.
    if (!ChangesAreHeard(absolute) || !ChangesAreHeard(QFileInfo(absolute).path())) return;
    notices_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    mounts_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (notices_ < 0 || mounts_ < 0 || !WatchPath(absolute)) {
        Disarm();
        return;
    }
    file_ = file;
}

void FileWatch::Note(Heard heard) {
    if (heard > heard_) heard_ = heard;
}

void FileWatch::Listen() {
    std::array<struct pollfd, 2> polled{{{notices_, POLLIN, 0}, {mounts_, POLLPRI, 0}}};
    if (::poll(polled.data(), polled.size(), 0) < 0) {
        Note(Heard::Moved);
        return;
    }
    // The mount table polls as changed once for each change, then no more.
    if (polled[1].revents & (POLLERR | POLLPRI)) Note(Heard::Moved);
    if (!(polled[0].revents & POLLIN)) return;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(notices_, buffer, sizeof buffer);
        if (got <= 0) return;  // nothing more to read now
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_UNMOUNT)) {
                Note(Heard::Moved);
                continue;
            }
            const QByteArray name(
                event->len ? event->name : "",
                event->len ? static_cast<qsizetype>(std::strlen(event->name)) : 0);
            for (const auto& [watch, entry] : watches_) {
                if (watch != event->wd) continue;
                if (entry.isEmpty() || name.isEmpty()) {
                    // The file itself, or a folder on the path itself.
                    Note(event->mask & (IN_MOVE_SELF | IN_DELETE_SELF) ? Heard::Moved
                                                                       : Heard::Touched);
                } else if (name == entry) {
                    // The entry on the path: its mode (touched), or it came or went.
                    Note(event->mask & IN_ATTRIB ? Heard::Touched : Heard::Moved);
                }
            }
        }
    }
}

bool FileWatch::Quiet(const QString& file) {
    if (notices_ < 0 || file != file_) return false;
    if (heard_ == Heard::Nothing) Listen();
    return heard_ == Heard::Nothing;
}

#else

void FileWatch::Arm(const QString&) {}
bool FileWatch::Quiet(const QString&) { return false; }
void FileWatch::Listen() {}
void FileWatch::Note(Heard) {}
bool FileWatch::WatchPath(const QString&) { return false; }

#endif

}  // namespace data
