#include "exchange/xlsxreader.h"

#include <zip.h>

#include <QDate>
#include <QFileInfo>
#include <cmath>

#include "base/blanks.h"
#include "base/text.h"

namespace exchange {

using base::Text;

namespace {

constexpr auto kNotWorkbook = "文件 %1 不是可以读取的 .xlsx 工作簿";
constexpr auto kBadSheet = "工作表内容有误: %1";

constexpr auto kWorkbook = "xl/workbook.xml";
constexpr auto kWorkbookRels = "xl/_rels/workbook.xml.rels";
constexpr auto kSharedStrings = "xl/sharedStrings.xml";
constexpr auto kStyles = "xl/styles.xml";
constexpr auto kFirstSheet = "xl/worksheets/sheet1.xml";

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
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'"') quoted = !quoted;
        if (quoted) continue;
        if (c == u'[') bracket = true;
        if (c == u']') bracket = false;
        if (bracket) continue;
        const QChar lower = c.toLower();
        if (lower == u'y' || lower == u'd' || c == u'年' || c == u'日') return true;
    }
    return false;
}

// "C12" -> 2 (columns counted from 0); -1 when the reference holds no letters.
int ColumnOf(QStringView reference) {
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z') break;
        column = column * 26 + (c.unicode() - u'A' + 1);
        ++letters;
    }
    return letters == 0 ? -1 : column - 1;
}

QString NumberText(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

// The text of an element that may hold runs (<r><t>..</t></r>) and phonetic hints (<rPh>),
// read up to its end tag; the hints are no part of the text.
QString RichText(QXmlStreamReader& xml) {
    QString text;
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh")) ++phonetic;
            if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh")) --phonetic;
            if (xml.name() == end) break;
        }
    }
    return text;
}

}  // namespace

XlsxReader::~XlsxReader() {
    if (sheet_) zip_fclose(sheet_);
    if (archive_) zip_discard(archive_);
}

QString XlsxReader::DateOfSerial(double serial) {
    return QDate(1899, 12, 30)
        .addDays(static_cast<qint64>(std::floor(serial)))
        .toString(QStringLiteral("yyyy-MM-dd"));
}

bool XlsxReader::ReadEntry(const QString& name, QByteArray& bytes, bool required) {
    zip_stat_t stat;
    const QByteArray path = name.toUtf8();
    if (zip_stat(archive_, path.constData(), 0, &stat) != 0) return !required;
    zip_file* entry = zip_fopen(archive_, path.constData(), 0);
    if (!entry) return false;
    bytes.resize(static_cast<qsizetype>(stat.size));
    const zip_int64_t got = zip_fread(entry, bytes.data(), stat.size);
    zip_fclose(entry);
    return got == static_cast<zip_int64_t>(stat.size);
}

QString XlsxReader::FirstSheetPath() {
    QByteArray workbook;
    QByteArray rels;
    if (!ReadEntry(Text(kWorkbook), workbook, true) || !ReadEntry(Text(kWorkbookRels), rels, true))
        return Text(kFirstSheet);
    QString id;
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd() && id.isEmpty()) {
        if (xml.readNextStartElement() && xml.name() == QLatin1String("sheet")) {
            for (const QXmlStreamAttribute& attribute : xml.attributes())
                if (attribute.name() == QLatin1String("id")) id = attribute.value().toString();
        }
    }
    QXmlStreamReader links(rels);
    while (!links.atEnd()) {
        if (links.readNextStartElement() && links.name() == QLatin1String("Relationship") &&
            links.attributes().value(QLatin1String("Id")) == id) {
            QString target = links.attributes().value(QLatin1String("Target")).toString();
            if (target.startsWith(u'/')) return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return Text(kFirstSheet);
}

void XlsxReader::ReadSharedStrings(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNextStartElement() && xml.name() == QLatin1String("si"))
            shared_.push_back(RichText(xml));
    }
}

void XlsxReader::ReadDateStyles(const QByteArray& bytes) {
    QSet<int> dateFormats;
    QXmlStreamReader xml(bytes);
    bool inCellFormats = false;
    int index = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) inCellFormats = false;
        if (!xml.isStartElement()) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("numFmt") &&
            IsDateCode(attributes.value(QLatin1String("formatCode")).toString())) {
            dateFormats.insert(attributes.value(QLatin1String("numFmtId")).toInt());
        } else if (xml.name() == QLatin1String("cellXfs")) {
            inCellFormats = true;
        } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
            const int format = attributes.value(QLatin1String("numFmtId")).toInt();
            if (IsBuiltInDate(format) || dateFormats.contains(format)) dateStyles_.insert(index);
            ++index;
        }
    }
}

bool XlsxReader::Open(const QString& file, QString& error) {
    encoding_ = QStringLiteral("xlsx");
    size_ = QFileInfo(file).size();
    int code = 0;
    archive_ = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &code);
    QByteArray strings;
    QByteArray styles;
    if (!archive_ || !ReadEntry(Text(kSharedStrings), strings, false) ||
        !ReadEntry(Text(kStyles), styles, false)) {
        error = Text(kNotWorkbook).arg(file);
        return false;
    }
    ReadSharedStrings(strings);
    ReadDateStyles(styles);
    const QByteArray sheet = FirstSheetPath().toUtf8();
    zip_stat_t stat;
    sheet_ = zip_stat(archive_, sheet.constData(), 0, &stat) == 0
                 ? zip_fopen(archive_, sheet.constData(), 0)
                 : nullptr;
    if (!sheet_) {
        error = Text(kNotWorkbook).arg(file);
        return false;
    }
    sheetSize_ = static_cast<qint64>(stat.size);
    device_ = std::make_unique<ZipEntryDevice>(sheet_);
    xml_.setDevice(device_.get());
    return true;
}

qint64 ZipEntryDevice::readData(char* data, qint64 maxSize) {
    const zip_int64_t got = zip_fread(entry_, data, static_cast<zip_uint64_t>(maxSize));
    if (got > 0) unpacked_ += got;
    return got;
}

qint64 XlsxReader::Position() const {
    if (!device_ || sheetSize_ <= 0) return 0;
    return static_cast<qint64>(static_cast<double>(device_->unpacked()) / sheetSize_ * size_);
}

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
    if (!ok) return value;
    if (dateStyles_.contains(style)) return DateOfSerial(number);
    return NumberText(number);
}

bool XlsxReader::Next(ReadRow& row) {
    row = ReadRow{};
    bool inRow = false;
    QString type;
    int style = 0;
    int column = -1;
    while (!xml_.atEnd()) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml_.name();
            const QXmlStreamAttributes attributes = xml_.attributes();
            if (name == QLatin1String("row")) {
                inRow = true;
                const qint64 number = attributes.value(QLatin1String("r")).toLongLong();
                row.line = number > 0 ? number : lastRow_ + 1;
                lastRow_ = row.line;
            } else if (inRow && name == QLatin1String("c")) {
                type = attributes.value(QLatin1String("t")).toString();
                style = attributes.value(QLatin1String("s")).toInt();
                const int at = ColumnOf(attributes.value(QLatin1String("r")));
                column = at >= 0 ? at : static_cast<int>(row.cells.size());
                while (row.cells.size() <= column) row.cells << QString();
            } else if (inRow && column >= 0 && name == QLatin1String("v")) {
                row.cells[column] = CellText(type, style, xml_.readElementText());
            } else if (inRow && column >= 0 && name == QLatin1String("is")) {
                row.cells[column] = RichText(xml_);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml_.name() == QLatin1String("c")) column = -1;
            if (xml_.name() == QLatin1String("row")) {
                bool blank = true;
                for (const QString& cell : row.cells)
                    if (!base::TrimBlanks(cell).isEmpty()) blank = false;
                if (!blank) return true;
                row = ReadRow{};
                inRow = false;
            }
        }
    }
    if (xml_.hasError()) error_ = Text(kBadSheet).arg(xml_.errorString());
    return false;
}

}  // namespace exchange
