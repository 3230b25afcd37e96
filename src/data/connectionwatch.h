#pragma once

// What the file's kept connections ask before a statement instead of looking at the file at
// its path again (connection.cpp); the data module's own.

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace data {

// The system's word that nothing happened to a database file since it was last looked at:
// its contents, its mode, the file standing at its path (every folder on the way, each
// folder's mode) and the mounts. On Linux the kernel tells each such change as it is made
// (inotify for the file and every folder above it, the mount table's change for a medium
// mounted again read-only or mounted over a folder), before the call that made it returns, so
// a statement after a change always hears of it. Where nothing tells (another system, a file
// system shared over a network whose other clients' changes this machine never hears of, no
// watches left), the watch is never quiet and every statement looks at the file.
class FileWatch {
  public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches `file` from now on, before the caller looks at it: whatever happens after this
    // call makes the watch unquiet. What was heard before goes.
    void Arm(const QString& file);
    // Whether the watch stands for `file` and nothing that could change a look at the file
    // happened since Arm.
    bool Quiet(const QString& file);
    // Watches nothing.
    void Disarm();

  private:
    enum class Heard { Nothing, Touched, Moved };
    // Reads what the kernel told since the last reading.
    void Listen();
    void Note(Heard heard);
    bool WatchPath(const QString& absolute);

    QString file_;
    int notices_ = -1;  // the inotify descriptor
    int mounts_ = -1;   // /proc/self/mountinfo, which polls as changed when a mount changes
    // Each watch with the one entry of its folder that lies on the path (empty for the file).
    std::vector<std::pair<int, QByteArray>> watches_;
    // Touched: the file's contents or a mode changed, the watches still stand on the path's
    // own file and folders. Moved: an entry on the path went or came, a mount changed, or
    // notices were lost: the watches are made anew.
    Heard heard_ = Heard::Nothing;
};

}  // namespace data
