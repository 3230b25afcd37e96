#include "exchange/csvreader.h"

#include <csv.h>

#include <algorithm>

#include "base/text.h"
#include "exchange/encoding.h"

namespace exchange {

namespace {

constexpr auto kCannotOpen = "无法打开文件 %1: %2";
constexpr auto kCannotRead = "读取文件出错: %1";
constexpr auto kUnknownEncoding = "不支持的字符集: %1";
constexpr auto kOutOfMemory = "文件中有过长的内容, 无法读取";
constexpr auto kLongRow = "文件第 %1 行起的一行超过 %2 MB, 此文件不予读取";

// How much of a file is read at a time, and how much decides its character set.
constexpr qint64 kChunk = 256 * 1024;
constexpr qint64 kHead = 1024 * 1024;

// Blanks around a field are the import's to trim (blanks only, as everywhere in the program),
// so libcsv keeps every character it is given.
int NoSpaces(unsigned char) { return 0; }

bool AllBlank(const QStringList& cells) {
    for (const QString& cell : cells)
        if (!base::OnlyBlanks(cell)) return false;
    return true;
}

}  // namespace

CsvReader::CsvReader(const ReadLimits& limits) : limits_(limits) {}

CsvReader::~CsvReader() {
    if (parser_) csv_free(parser_.get());
}

QChar CsvReader::GuessSeparator(const QByteArray& firstLineUtf8) {
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    bool quoted = false;
    for (const char c : firstLineUtf8) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == ',') ++commas;
        if (c == ';') ++semicolons;
        if (c == '\t') ++tabs;
    }
    if (tabs > commas && tabs >= semicolons) return u'\t';
    if (semicolons > commas) return u';';
    return u',';
}

bool CsvReader::Open(const QString& file, const QString& encoding, QString& error) {
    file_.setFileName(file);
    if (!file_.open(QIODevice::ReadOnly)) {
        error = base::Text(kCannotOpen).arg(file, file_.errorString());
        return false;
    }
    size_ = file_.size();
    // A small file's head is the file: no buffer of the head's full size is made for it.
    const QByteArray head = file_.read(size_ > 0 ? std::min(kHead, size_) : kHead);
    encoding_ = encoding.isEmpty() ? DetectEncoding(head) : encoding;
    decoder_ = std::make_unique<QStringDecoder>(encoding_.toLatin1().constData());
    if (!decoder_->isValid()) {
        error = base::Text(kUnknownEncoding).arg(encoding_);
        return false;
    }
    file_.seek(ByteOrderMarkLength(head, encoding_));

    parser_ = std::make_unique<csv_parser>();
    if (csv_init(parser_.get(), 0) != 0) {
        parser_.reset();
        error = base::Text(kOutOfMemory);
        return false;
    }
    csv_set_space_func(parser_.get(), NoSpaces);
    if (!FillLines()) {
        error = error_;
        return false;
    }
    const qsizetype end = LineEnd();
    separator_ = GuessSeparator(end < 0 ? pending_ : pending_.left(end));
    csv_set_delim(parser_.get(), static_cast<unsigned char>(separator_.toLatin1()));
    return true;
}

bool CsvReader::FillLines() {
    if (pendingStart_ > 0) {
        pending_.remove(0, pendingStart_);
        pendingStart_ = 0;
    }
    // No buffer larger than what is left of the file.
    const qint64 left = file_.isSequential() ? kChunk : size_ - file_.pos();
    const QByteArray raw = file_.read(std::clamp<qint64>(left, 1, kChunk));
    if (raw.isEmpty()) {
        if (file_.error() != QFileDevice::NoError) {
            error_ = base::Text(kCannotRead).arg(file_.errorString());
            return false;
        }
        atEnd_ = true;
    }
    // The decoder keeps a character cut at the chunk's end for the next chunk.
    pending_ += QString(decoder_->decode(raw)).toUtf8();
    if (atEnd_) pending_ += QString(decoder_->decode(QByteArray())).toUtf8();
    return true;
}

qsizetype CsvReader::LineEnd() const {
    const QByteArrayView rest = QByteArrayView(pending_).sliced(pendingStart_);
    const qsizetype feed = rest.indexOf('\n');
    // Only the line before the next "\n" is searched for a lone "\r", so that a file of
    // "\n" lines is not searched to its end for every line.
    const qsizetype cr = (feed < 0 ? rest : rest.first(feed)).indexOf('\r');
    if (cr >= 0 && cr + 1 != feed) {
        // A "\r" last in what has been read may be the first half of a "\r\n".
        if (cr + 1 < rest.size() || atEnd_) return pendingStart_ + cr + 1;
        return -1;
    }
    return feed < 0 ? -1 : pendingStart_ + feed + 1;
}

bool CsvReader::TooLong(qint64 bytes, qint64 line) {
    if (bytes <= limits_.rowSize) return false;
    error_ = base::Text(kLongRow).arg(line).arg(limits_.rowSize >> 20);
    return true;
}

void CsvReader::Feed(const char* data, size_t length) {
    if (!rowOpen_) {
        // Lines with nothing on them are no rows; the first one that holds anything begins
        // the next row.
        bool empty = true;
        for (size_t i = 0; i < length && empty; ++i) empty = data[i] == '\n' || data[i] == '\r';
        if (empty) return;
        rowOpen_ = true;
        rowStartLine_ = linesFed_ + 1;
        rowBytes_ = 0;
    }
    // libcsv keeps the field it is in whole, and the row's fields are kept until its end.
    rowBytes_ += static_cast<qint64>(length);
    if (TooLong(rowBytes_, rowStartLine_)) return;
    if (csv_parse(parser_.get(), data, length, OnField, OnRowEnd, this) != length)
        error_ = base::Text(kOutOfMemory);
}

void CsvReader::OnField(void* field, size_t length, void* self) {
    auto* reader = static_cast<CsvReader*>(self);
    if (reader->cells_.size() >= reader->limits_.columns) return;
    reader->cells_ << QString::fromUtf8(static_cast<const char*>(field),
                                        static_cast<qsizetype>(length));
}

void CsvReader::OnRowEnd(int, void* self) {
    auto* reader = static_cast<CsvReader*>(self);
    reader->rowOpen_ = false;
    ReadRow row{reader->rowStartLine_, std::move(reader->cells_)};
    // The next row most likely has as many cells: its list is made that large at once.
    reader->cells_ = QStringList();
    reader->cells_.reserve(row.cells.size());
    if (!AllBlank(row.cells)) reader->ready_.push_back(std::move(row));
}

bool CsvReader::Next(ReadRow& row) {
    while (ready_.empty()) {
        if (finished_ || !error_.isEmpty()) return false;
        const qsizetype end = LineEnd();
        if (end >= 0) {
            Feed(pending_.constData() + pendingStart_, static_cast<size_t>(end - pendingStart_));
            pendingStart_ = end;
            ++linesFed_;
        } else if (!atEnd_) {
            // A line read so far with no end in sight: no more of it is taken in.
            const qint64 open = rowOpen_ ? rowBytes_ : 0;
            if (TooLong(open + pending_.size() - pendingStart_,
                        rowOpen_ ? rowStartLine_ : linesFed_ + 1))
                return false;
            if (!FillLines()) return false;
        } else {
            // The last line may end without a line break.
            Feed(pending_.constData() + pendingStart_,
                 static_cast<size_t>(pending_.size() - pendingStart_));
            pendingStart_ = pending_.size();
            csv_fini(parser_.get(), OnField, OnRowEnd, this);
            finished_ = true;
        }
    }
    row = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

}  // namespace exchange
