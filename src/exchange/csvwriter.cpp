#include "exchange/csvwriter.h"

#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <vector>

#include "exchange/celltexts.h"
#include "exchange/pendingfile.h"

namespace exchange {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kLineEnd[] = "\r\n";
// A buffer of this size goes to the file in one write.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// Quotes also keep blanks at either end, which many readers trim from a bare field.
bool NeedsQuotes(std::string_view text) {
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.back() == '\t'))
        return true;
    for (const char c : text) {
        if (c == '"' || c == ',' || c == '\n' || c == '\r') return true;
    }
    return false;
}

// One record and its line end.
void AppendRecord(std::string& out, const std::vector<std::string_view>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) out.push_back(',');
        AppendCsvCell(out, cells[c]);
    }
    // A lone empty cell would make an empty line, which readers skip.
    if (cells.size() == 1 && cells.front().empty()) out.append("\"\"");
    out.append(kLineEnd);
}

class Output {
  public:
    explicit Output(QFile& file) : file_(file) { buffer_.reserve(kChunkBytes + 4096); }

    std::string& buffer() { return buffer_; }
    bool flushIfFull() { return buffer_.size() < kChunkBytes || flush(); }
    bool flush() {
        const auto size = static_cast<qint64>(buffer_.size());
        if (size > 0 && file_.write(buffer_.data(), size) != size) return false;
        buffer_.clear();
        return true;
    }

  private:
    QFile& file_;
    std::string buffer_;
};

}  // namespace

void AppendCsvCell(std::string& out, std::string_view text) {
    const bool guard = NeedsFormulaGuard(text);
    if (!NeedsQuotes(text)) {
        if (guard) out.push_back('\'');
        out.append(text);
        return;
    }
    out.push_back('"');
    if (guard) out.push_back('\'');
    for (const char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

Outcome WriteCsv(const QString& file, TableSource& source, const Progress& progress,
                 QString& error) {
    PendingFile pending(file);
    if (!pending.Create(error)) return Outcome::Failed;
    QFile out(pending.TempPath());
    // Unbuffered: the chunks below are the buffer.
    errno = 0;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        error = WriteFailure(file, SystemFailure(errno));
        return Outcome::Failed;
    }
    // errno as the failing write or sync left it.
    const auto failed = [&] {
        error = WriteFailure(file, SystemFailure(errno));
        return Outcome::Failed;
    };

    Output output(out);
    std::string& buffer = output.buffer();
    buffer.append(kByteOrderMark);
    std::vector<QByteArray> captions;
    std::vector<std::string_view> cells;
    for (const QString& caption : source.Captions()) captions.push_back(caption.toUtf8());
    for (const QByteArray& caption : captions)
        cells.emplace_back(caption.constData(), std::size_t(caption.size()));
    AppendRecord(buffer, cells);

    qint64 rows = 0;
    while (source.NextRow(cells)) {
        AppendRecord(buffer, cells);
        if (!output.flushIfFull()) return failed();
        if (++rows % kProgressStep == 0 && progress && !progress(rows)) return Outcome::Cancelled;
    }
    if (!output.flush()) return failed();
    errno = 0;
    // The data must be on the disk before the name says the file is complete.
    if (!out.flush() || ::fsync(out.handle()) != 0) return failed();
    out.close();
    if (out.error() != QFileDevice::NoError) return failed();
    if (progress && !progress(rows)) return Outcome::Cancelled;
    return pending.Commit(error) ? Outcome::Written : Outcome::Failed;
}

}  // namespace exchange
