/*
 * Reads one sheet of a workbook as a stream of rows. Open loads the shared strings and the date
 * styles into memory, finds the sheet's path and leaves its stream open; Next then pulls XML
 * tokens from it and turns cells into text with those two tables. Each part is an XML reader fed
 * by a ZipEntryDevice, which counts the unpacked bytes and cuts the stream off at a limit;
 * PartProblem turns that stop into the operator's message. The methods share error_: an absent
 * optional part leaves it empty, and once it is set Next gives no more rows.
 */
#include "exchange/xlsxreader.h"

#include <zip.h>

#include <QDate>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "exchange/celltexts.h"

namespace exchange {

using base::Text;

namespace {

constexpr auto kNotWorkbook = "文件 %1 不是可以读取的 .xlsx 工作簿";
constexpr auto kDamaged = "工作簿已损坏或不完整: 其中的 %1 无法读完";
constexpr auto kDamagedAtRow = "工作簿已损坏或不完整: 其中的 %1 读到第 %2 行时中断";
constexpr auto kTooLarge = "工作簿中的 %1 解压后超过 %2 MB, 此文件不予读取";
constexpr auto kPacked =
    "工作簿中的 %1 解压后超过压缩数据的 %2 倍, 不是办公软件保存的工作簿, 此文件不予读取";
constexpr auto kLongPiece = "工作簿中的 %1 有一段内容超过 %2 MB, 此文件不予读取";
constexpr auto kLongCell = "工作表第 %1 行有超过 %2 个字的单元格, 此文件不予读取";
constexpr auto kLongRow = "工作表第 %1 行的内容超过 %2 个字, 此文件不予读取";
constexpr auto kLongString = "工作簿中的 %1 有超过 %2 个字的字符串, 此文件不予读取";
constexpr auto kManyStrings = "工作簿中的 %1 读入后超过 %2 MB, 此文件不予读取";

constexpr auto kWorkbook = "xl/workbook.xml";
constexpr auto kWorkbookRels = "xl/_rels/workbook.xml.rels";
constexpr auto kSharedStrings = "xl/sharedStrings.xml";
constexpr auto kStyles = "xl/styles.xml";
constexpr auto kFirstSheet = "xl/worksheets/sheet1.xml";

// A spreadsheet program keeps at most 64,000 cell formats; a styles part that declares more
// is not read past them.
constexpr int kMostStyles = 65536;

qint64 Megabytes(qint64 bytes) { return bytes >> 20; }

// The built-in number formats that show a date (with or without the time); the formats of
// the time of day alone (18 to 21, 45 to 47) are no dates.
bool IsBuiltInDate(int id) {
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// Whether a format code of the workbook's own shows a date: it has a year or day code
// outside quoted text, escapes and [..] sections.
bool IsDateCode(const QString& code) {
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // A backslash takes the next character with it, so an escaped quote opens no quoted text
        // and an escaped d does not count.
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'"') quoted = !quoted;
        if (quoted) continue;
        // Without this the d of [Red] would make a date of a plain number format.
        if (c == u'[') bracket = true;
        if (c == u']') bracket = false;
        if (bracket) continue;
        const QChar lower = c.toLower();
        // The letter m is not tested, because it stands for minutes as well as months: mm:ss must
        // not pass for a date.
        if (lower == u'y' || lower == u'd' || c == u'年' || c == u'日') return true;
    }
    return false;
}

// "C12" -> 2 (columns counted from 0); -1 when the reference holds no letters, and `past`
// when its column lies past the last one (the letters can name any number).
int ColumnOf(QStringView reference, int past) {
    qint64 column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z') break;
        // Base 26 with A as 1: AB gives 1, then 1 * 26 + 2 = 28, so column 27 counted from 0.
        // Holding the sum at past + 1 after each letter keeps a long run of letters from
        // overflowing.
        column = std::min<qint64>(column * 26 + (c.unicode() - u'A' + 1), past + qint64{1});
        ++letters;
    }
    return letters == 0 ? -1 : static_cast<int>(column - 1);
}

}  // namespace

XlsxReader::~XlsxReader() {
    // The sheet's entry goes before the archive it belongs to.
    sheet_.xml.setDevice(nullptr);
    // Destroying the device closes the zip entry; the XML reader was detached first, so that it
    // keeps no pointer to it.
    sheet_.device.reset();
    if (archive_) zip_discard(archive_);
}

// Takes over `entry`, which the destructor closes. `packed` is the size that the ratio is measured
// against, `most` the unpacked bytes allowed.
ZipEntryDevice::ZipEntryDevice(zip_file* entry, qint64 packed, qint64 most,
                               const ReadLimits& limits)
    : entry_(entry), packed_(packed), most_(most), limits_(limits) {
    open(QIODevice::ReadOnly);
}

ZipEntryDevice::~ZipEntryDevice() { zip_fclose(entry_); }

// With the default limits, a part unpacked to 10 MB (10,485,760 bytes) is past ratioFrom and must
// come from at least 104,857 packed bytes. Dividing the unpacked size, rather than multiplying the
// packed one, cannot overflow.
ZipEntryDevice::Stop ZipEntryDevice::Measure(qint64 unpacked) const {
    if (unpacked > most_) return Stop::TooLarge;
    if (unpacked > limits_.ratioFrom && unpacked / limits_.ratio > packed_) return Stop::Packed;
    return Stop::None;
}

// Holds a declared size against the same limits as real bytes; if it goes past them, the first
// readData already fails.
void ZipEntryDevice::Claim(qint64 unpacked) { stop_ = Measure(unpacked); }

qint64 ZipEntryDevice::readData(char* data, qint64 maxSize) {
    // A stop is final: later reads fail too, and the first reason is kept for PartProblem.
    if (stop_ != Stop::None) return -1;
    const zip_int64_t got = zip_fread(entry_, data, static_cast<zip_uint64_t>(maxSize));
    if (got < 0) {
        stop_ = Stop::Failed;
        return -1;
    }
    unpacked_ += got;
    // Bytes that go past a limit have been unpacked by now, but the -1 keeps them from the XML
    // reader. The piece limit is looked at last, so the size and ratio reasons win over it.
    stop_ = Measure(unpacked_);
    if (stop_ == Stop::None && unpacked_ - mark_ > limits_.tokenBytes) stop_ = Stop::LongPiece;
    return stop_ == Stop::None ? got : -1;
}

// Day 0 is 1899-12-30 because Excel counts a 29 February 1900 that never was; from March 1900 on
// the dates agree. 45000 gives 2023-03-15, and 45000.75 the same, since floor drops the time of
// day.
QString XlsxReader::DateOfSerial(double serial) {
    return QDate(1899, 12, 30)
        .addDays(static_cast<qint64>(std::floor(serial)))
        .toString(QStringLiteral("yyyy-MM-dd"));
}

// False with error_ empty means that the archive has no such entry; false with error_ set means
// that it could not be opened. Callers return error_.isEmpty() to let an optional part be absent.
bool XlsxReader::OpenPart(const QString& name, qint64 most, Part& part) {
    part.name = name;
    const QByteArray path = name.toUtf8();
    zip_stat_t stat;
    if (zip_stat(archive_, path.constData(), 0, &stat) != 0) return false;
    zip_file* entry = zip_fopen(archive_, path.constData(), 0);
    if (!entry) {
        error_ = Text(kDamaged).arg(name);
        return false;
    }
    // What the archive says of the entry is only a claim: the bytes are counted as they come,
    // and the packed size can be no more than the whole file.
    qint64 packed = size_;
    if ((stat.valid & ZIP_STAT_COMP_SIZE) != 0)
        packed = std::min(packed, static_cast<qint64>(stat.comp_size));
    part.device =
        std::make_unique<ZipEntryDevice>(entry, std::max<qint64>(packed, 1), most, limits_);
    part.xml.setDevice(part.device.get());
    // A part that tells its size is refused on its word, before anything is unpacked.
    if ((stat.valid & ZIP_STAT_SIZE) != 0) part.device->Claim(static_cast<qint64>(stat.size));
    // True even when the claimed size was refused: the stop shows at the first read or through
    // PartProblem.
    return true;
}

// The parts are read only through here, never by readNext directly: the mark after each token
// makes tokenBytes bound one piece of XML and not the whole part.
QXmlStreamReader::TokenType XlsxReader::Step(Part& part) {
    const QXmlStreamReader::TokenType token = part.xml.readNext();
    part.device->Mark();
    return token;
}

// Empty when nothing is wrong. The device's stop is asked first, since a stream cut off at a limit
// also looks like broken XML and would be reported as damage.
QString XlsxReader::PartProblem(const Part& part, qint64 row) const {
    switch (part.device ? part.device->stopped() : ZipEntryDevice::Stop::None) {
        case ZipEntryDevice::Stop::TooLarge:
            return Text(kTooLarge).arg(part.name).arg(
                Megabytes(&part == &sheet_ ? limits_.sheetBytes : limits_.partBytes));
        case ZipEntryDevice::Stop::Packed:
            return Text(kPacked).arg(part.name).arg(limits_.ratio);
        case ZipEntryDevice::Stop::LongPiece:
            return Text(kLongPiece).arg(part.name).arg(Megabytes(limits_.tokenBytes));
        case ZipEntryDevice::Stop::Failed:
        case ZipEntryDevice::Stop::None:
            break;
    }
    // A part cut short or garbled; the stream reader's own words are English and say
    // nothing to an operator.
    if (!part.xml.hasError() &&
        (!part.device || part.device->stopped() == ZipEntryDevice::Stop::None))
        return {};
    // `row` is the last row begun; 0 means that no row is known, and the message leaves it out.
    return row > 0 ? Text(kDamagedAtRow).arg(part.name).arg(row) : Text(kDamaged).arg(part.name);
}

// Call it with the reader on the element's start tag; it ends on the matching end tag. False means
// only that the text is longer than cellChars. Broken XML ends the loop with true, and the caller
// finds it through PartProblem.
bool XlsxReader::ElementText(Part& part, QString& text) const {
    text.clear();
    // A value (<v>, <t>) is all its text; a rich text (<si>, <is>) is the text of its <t>
    // elements, runs (<r>) included, and not the layout's blanks between them.
    const QStringView name = part.xml.name();
    const bool whole = name == QLatin1String("t") || name == QLatin1String("v");
    // A text (not a number's <v>) stands for a character it cannot hold by _xHHHH_.
    const bool escaped = name != QLatin1String("v");
    int depth = 0;
    int phonetic = 0;
    int inText = 0;
    while (!part.xml.atEnd()) {
        const QXmlStreamReader::TokenType token = Step(part);
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Phonetic readings (rPh) have t elements of their own, which would otherwise be mixed
            // into the text the cell shows.
            if (part.xml.name() == QLatin1String("rPh")) ++phonetic;
            if (part.xml.name() == QLatin1String("t") && phonetic == 0) ++inText;
        } else if (token == QXmlStreamReader::EndElement) {
            // Nested elements raise and lower `depth`, so an end tag met at 0 is that of the
            // element itself.
            if (depth-- == 0) break;
            if (part.xml.name() == QLatin1String("rPh")) --phonetic;
            if (part.xml.name() == QLatin1String("t") && inText > 0) --inText;
        } else if (token == QXmlStreamReader::Characters && (whole || inText > 0)) {
            text += part.xml.text();
            if (text.size() > limits_.cellChars) return false;
        }
    }
    if (escaped) text = Unescaped(text);
    return true;
}

// The workbook part gives the relationship id of its first sheet, and the links part gives the
// path for that id. If either part is absent or no link matches, the usual path of the first sheet
// stands.
bool XlsxReader::FirstSheetPath(QString& path) {
    path = Text(kFirstSheet);
    QString id;
    {
        Part workbook;
        if (!OpenPart(Text(kWorkbook), limits_.partBytes, workbook)) return error_.isEmpty();
        while (!workbook.xml.atEnd() && id.isEmpty()) {
            if (Step(workbook) == QXmlStreamReader::StartElement &&
                workbook.xml.name() == QLatin1String("sheet")) {
                // The attribute is usually written r:id; name() leaves the prefix out, and sheetId
                // does not match.
                for (const QXmlStreamAttribute& attribute : workbook.xml.attributes())
                    if (attribute.name() == QLatin1String("id")) id = attribute.value().toString();
            }
        }
        error_ = PartProblem(workbook);
        if (!error_.isEmpty()) return false;
    }
    Part links;
    if (!OpenPart(Text(kWorkbookRels), limits_.partBytes, links)) return error_.isEmpty();
    while (!links.xml.atEnd()) {
        if (Step(links) == QXmlStreamReader::StartElement &&
            links.xml.name() == QLatin1String("Relationship") &&
            links.xml.attributes().value(QLatin1String("Id")) == id) {
            const QString target = links.xml.attributes().value(QLatin1String("Target")).toString();
            // A target with a leading slash counts from the root of the archive, others from xl/:
            // worksheets/sheet2.xml becomes xl/worksheets/sheet2.xml.
            path = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            return true;
        }
    }
    error_ = PartProblem(links);
    return error_.isEmpty();
}

// Cells name a shared string by its position, so empty strings are stored too; skipping one would
// shift those after it.
bool XlsxReader::ReadSharedStrings() {
    Part part;
    if (!OpenPart(Text(kSharedStrings), limits_.partBytes, part)) return error_.isEmpty();
    // An estimate of memory, not of file size: a text of 10 characters counts 52 bytes besides its
    // QString, and an empty one still counts the QString, though its XML is only a few bytes.
    qint64 held = 0;
    while (!part.xml.atEnd()) {
        if (Step(part) != QXmlStreamReader::StartElement || part.xml.name() != QLatin1String("si"))
            continue;
        QString text;
        if (!ElementText(part, text)) {
            error_ = Text(kLongString).arg(part.name).arg(limits_.cellChars);
            return false;
        }
        // The string, its block of characters and what the allocator adds to it.
        held += static_cast<qint64>(sizeof(QString)) + (text.isEmpty() ? 0 : 32 + text.size() * 2);
        if (held > limits_.heldBytes) {
            error_ = Text(kManyStrings).arg(part.name).arg(Megabytes(limits_.heldBytes));
            return false;
        }
        shared_.push_back(std::move(text));
    }
    error_ = PartProblem(part);
    return error_.isEmpty();
}

// One pass is enough because a styles part lists its own number formats (numFmt) before the cell
// formats (cellXfs) that refer to them.
bool XlsxReader::ReadDateStyles() {
    Part part;
    if (!OpenPart(Text(kStyles), limits_.partBytes, part)) return error_.isEmpty();
    QSet<int> dateFormats;
    bool inCellFormats = false;
    int index = 0;
    while (!part.xml.atEnd() && index < kMostStyles) {
        Step(part);
        if (part.xml.isEndElement() && part.xml.name() == QLatin1String("cellXfs"))
            inCellFormats = false;
        if (!part.xml.isStartElement()) continue;
        const QXmlStreamAttributes attributes = part.xml.attributes();
        if (part.xml.name() == QLatin1String("numFmt") && dateFormats.size() < kMostStyles &&
            IsDateCode(attributes.value(QLatin1String("formatCode")).toString())) {
            dateFormats.insert(attributes.value(QLatin1String("numFmtId")).toInt());
        } else if (part.xml.name() == QLatin1String("cellXfs")) {
            // Other lists of the part hold xf elements too; only those within cellXfs are numbered
            // as the cells' style attribute counts them.
            inCellFormats = true;
        } else if (inCellFormats && part.xml.name() == QLatin1String("xf")) {
            const int format = attributes.value(QLatin1String("numFmtId")).toInt();
            // If the fourth xf has format 14, style 3 is a date style. The index goes up for other
            // formats as well, to stay in step with the cells.
            if (IsBuiltInDate(format) || dateFormats.contains(format)) dateStyles_.insert(index);
            ++index;
        }
    }
    error_ = PartProblem(part);
    return error_.isEmpty();
}

// The archive stays open after success, since Next reads from it, and the destructor closes it,
// also after a failure.
bool XlsxReader::Open(const QString& file, QString& error) {
    encoding_ = QStringLiteral("xlsx");
    // Needed before any part is opened: OpenPart uses it as the upper bound of a packed size.
    size_ = QFileInfo(file).size();
    int code = 0;
    archive_ = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &code);
    if (!archive_) {
        error = Text(kNotWorkbook).arg(file);
        return false;
    }
    QString sheet;
    if (!ReadSharedStrings() || !ReadDateStyles() || !FirstSheetPath(sheet)) {
        error = error_;
        return false;
    }
    zip_stat_t stat;
    if (zip_stat(archive_, sheet.toUtf8().constData(), 0, &stat) != 0 ||
        !OpenPart(sheet, limits_.sheetBytes, sheet_)) {
        // An empty error_ here means that the sheet's path names nothing in the archive.
        error = error_.isEmpty() ? Text(kNotWorkbook).arg(file) : error_;
        return false;
    }
    if ((stat.valid & ZIP_STAT_SIZE) != 0) sheetSize_ = static_cast<qint64>(stat.size);
    // Nothing of the sheet has been read yet, so this reports a declared size beyond the limits
    // before the first row.
    error = PartProblem(sheet_);
    return error.isEmpty();
}

// Scales the share of the sheet unpacked to the size of the file: half the sheet gives half of
// Size(). The share is held at 1 because the declared size may be too small; without one the
// position stays 0.
qint64 XlsxReader::Position() const {
    if (!sheet_.device || sheetSize_ <= 0) return 0;
    const double share = static_cast<double>(sheet_.device->unpacked()) / sheetSize_;
    return static_cast<qint64>(std::min(share, 1.0) * size_);
}

// Turns a raw value into text by the cell's type. A shared string index out of range gives an
// empty text.
QString XlsxReader::CellText(const QString& type, int style, const QString& value) const {
    if (type == QLatin1String("s")) {
        const qsizetype index = value.toLongLong();
        return index >= 0 && index < static_cast<qsizetype>(shared_.size())
                   ? shared_[static_cast<size_t>(index)]
                   : QString();
    }
    if (type == QLatin1String("str") || type == QLatin1String("e") || value.isEmpty()) return value;
    if (type == QLatin1String("b"))
        return value == QLatin1String("1") ? Text("TRUE") : Text("FALSE");
    bool ok = false;
    const double number = value.toDouble(&ok);
    // What does not read as a number stays as written, such as a date spelled out in a cell of
    // type d.
    if (!ok) return value;
    if (dateStyles_.contains(style)) return DateOfSerial(number);
    return NumberText(number);
}

// Each call reads on from where the last one stopped, just after a row's end tag, and passes over
// blank rows, whose numbers still count in lastRow_.
bool XlsxReader::Next(ReadRow& row) {
    row = ReadRow{};
    if (!error_.isEmpty() || !sheet_.device) return false;
    QXmlStreamReader& xml = sheet_.xml;
    bool inRow = false;
    QString type;
    int style = 0;
    int column = -1;
    qint64 held = 0;  // characters of the row's cells
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = Step(sheet_);
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            if (name == QLatin1String("row")) {
                inRow = true;
                const qint64 number = attributes.value(QLatin1String("r")).toLongLong();
                // A row without a number follows the one before it: after row 7 comes 8.
                row.line = number > 0 ? number : lastRow_ + 1;
                lastRow_ = row.line;
            } else if (inRow && name == QLatin1String("c")) {
                type = attributes.value(QLatin1String("t")).toString();
                style = attributes.value(QLatin1String("s")).toInt();
                const int at = ColumnOf(attributes.value(QLatin1String("r")), limits_.columns);
                // A cell without a reference goes after the last one. Gaps are filled with empty
                // texts: A1 and then D1 make four cells, while nothing is added after the last
                // cell, so rows can differ in length.
                column = at >= 0 ? at : static_cast<int>(row.cells.size());
                // Columns count from 0, so 16383 is the last by default. With -1 no text is added,
                // and the cell's value is passed over below.
                if (column >= limits_.columns) column = -1;
                while (row.cells.size() <= column) row.cells << QString();
            } else if (inRow && column >= 0 &&
                       (name == QLatin1String("v") || name == QLatin1String("is"))) {
                const bool value = name == QLatin1String("v");
                QString text;
                if (!ElementText(sheet_, text)) {
                    error_ = Text(kLongCell).arg(row.line).arg(limits_.cellChars);
                    return false;
                }
                // An inline string (is) is already the text; a value (v) still needs its type and
                // style.
                row.cells[column] = value ? CellText(type, style, text) : text;
                // Counted after the lookup, because a short index can bring in a long shared
                // string: 32 cells of 32,767 characters (1,048,544) fit the default limit, a 33rd
                // does not.
                held += row.cells[column].size();
                if (held > limits_.rowSize) {
                    error_ = Text(kLongRow).arg(row.line).arg(limits_.rowSize);
                    return false;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("c")) column = -1;
            if (xml.name() == QLatin1String("row")) {
                // Rows that hold only formatting or blanks are not handed out; the state is reset
                // and the loop goes on to the next row.
                bool blank = true;
                for (const QString& cell : row.cells)
                    if (!base::TrimBlanks(cell).isEmpty()) blank = false;
                if (!blank) return true;
                row = ReadRow{};
                inRow = false;
                held = 0;
            }
        }
    }
    // Reached at the end of the sheet or where its stream broke off. An empty error_ then tells
    // the caller that the table is complete.
    error_ = PartProblem(sheet_, lastRow_);
    return false;
}

}  // namespace exchange
