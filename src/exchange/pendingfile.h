// A file that takes its name only once it is complete.
#pragma once

#include <QString>

namespace exchange {

// A file written under a temporary name in the target's own folder (so that the final rename
// stays on one file system and is atomic), renamed onto the target by Commit. Until then the
// target is untouched; a pending file that is never committed is removed, so a cancelled or
// failed write leaves nothing behind. The file is readable by its owner only: it holds
// personal records. What a killed export left in the folder (its hidden name, last written
// before this process started) is removed when the next file there is created.
class PendingFile {
  public:
    explicit PendingFile(const QString& target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Makes the empty temporary file; on failure leaves a message for the operator in `error`.
    bool Create(QString& error);
    QString TempPath() const { return temp_; }
    // Renames the temporary file onto the target, replacing a file of that name.
    bool Commit(QString& error);
    // Removes the temporary file now.
    void Discard();

  private:
    void Release();

    QString target_;
    QString temp_;
    int lock_ = -1;  // the temporary file held locked while it is written
};

// "无法写入文件 <file>: <detail>", the one way a failed write is told.
QString WriteFailure(const QString& file, const QString& detail);
// The operator's words for a system error number: the common ones in Chinese, the system's
// own text otherwise.
QString SystemFailure(int error);

}  // namespace exchange
