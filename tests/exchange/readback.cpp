/*
 * Turns an exported CSV file or workbook back into plain rows of text that a test can compare.
 * ReadCsv checks the raw bytes for a byte order mark and for line ends, then feeds them to libcsv,
 * whose callbacks gather the fields in one CsvState. ReadXlsx has the unzip program print four XML
 * parts and goes through styles and shared strings before the sheet, because cells name both by
 * index. A failure shows only in the result: `parsed` or `opened` stays false.
 */
#include "exchange/readback.h"

#include <csv.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace readback {

namespace {

// Passed through libcsv as the callbacks' data pointer: `row` is the record being filled, `rows`
// the finished ones.
struct CsvState {
    QList<QStringList> rows;
    QStringList row;
};

// libcsv gives a length with the text, and the length is what bounds the field here.
void OnField(void* text, size_t length, void* data) {
    auto* state = static_cast<CsvState*>(data);
    state->row << QString::fromUtf8(static_cast<const char*>(text), qsizetype(length));
}

void OnRecord(int, void* data) {
    auto* state = static_cast<CsvState*>(data);
    state->rows << state->row;
    // Without this the next record would begin with the fields of this one.
    state->row.clear();
}

bool CrlfRecords(const QByteArray& bytes) {
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A doubled quote inside a field flips the flag twice, so it leaves the state as it was.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) return false;
        if (c == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
    }
    // An empty file gives false here, and so does one whose last quote is never closed.
    return !quoted && bytes.endsWith("\r\n");
}

QByteArray Unzip(const QString& zip, const QString& member) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    // A program that does not start, two minutes without an end and a member missing from the zip
    // all give the same empty array.
    if (!unzip.waitForFinished(120000) || unzip.exitCode() != 0) return {};
    return unzip.readAllStandardOutput();
}

int ColumnOf(QStringView ref) {
    int col = 0;
    for (const QChar c : ref) {
        if (!c.isLetter()) break;
        // Letters are digits of base 26 that start at 1: "AB12" gives 1, then 1 * 26 + 2 = 28, so
        // index 27. A reference without letters gives -1.
        col = col * 26 + (c.unicode() - 'A' + 1);
    }
    return col - 1;
}

// A workbook's text keeps control characters as _xHHHH_.
QString Unescape(const QString& text) {
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    // Matches do not overlap, so an escaped underscore protects what follows it: "_x005F_x000D_"
    // becomes "_x000D_" and not a carriage return.
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out += text.mid(from, match.capturedStart() - from);
        out += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
        from = match.capturedEnd();
    }
    return out + text.mid(from);
}

// The text of the element the reader stands on, from all its <t> children.
QString TextOf(QXmlStreamReader& xml) {
    QString text;
    // Copied, because the reader's own name changes with the next token.
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        // Rich text is split into runs with a <t> each, and they are joined here; a formula's <f>
        // is passed over and its <v> is taken.
        if (xml.isStartElement() &&
            (xml.name() == QLatin1String("t") || xml.name() == QLatin1String("v")))
            text += xml.readElementText();
        if (xml.isEndElement() && xml.name() == end) break;
    }
    return Unescape(text);
}

}  // namespace

CsvFile ReadCsv(const QString& path) {
    CsvFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return result;
    QByteArray bytes = file.readAll();
    result.byteOrderMark = bytes.startsWith("\xEF\xBB\xBF");
    // Left in place, the mark would become part of the first field.
    if (result.byteOrderMark) bytes.remove(0, 3);
    result.crlfRecords = CrlfRecords(bytes);
    csv_parser parser;
    // In strict mode a stray quote is an error, and with CSV_STRICT_FINI so is a quoted field
    // still open at the end.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) return result;
    CsvState state;
    const size_t used =
        csv_parse(&parser, bytes.constData(), size_t(bytes.size()), OnField, OnRecord, &state);
    // csv_parse stops early at an error, so a short count means failure. csv_fini also hands over
    // a last record that has no line end, so it must run before the rows are copied.
    result.parsed =
        used == size_t(bytes.size()) && csv_fini(&parser, OnField, OnRecord, &state) == 0;
    csv_free(&parser);
    result.rows = state.rows;
    return result;
}

Workbook ReadXlsx(const QString& path) {
    Workbook book;
    const QByteArray workbook = Unzip(path, QStringLiteral("xl/workbook.xml"));
    const QByteArray sheet = Unzip(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray styles = Unzip(path, QStringLiteral("xl/styles.xml"));
    const QByteArray shared = Unzip(path, QStringLiteral("xl/sharedStrings.xml"));
    // Styles and shared strings may be missing: the loops below then leave their lists empty, and
    // cells fall back to not bold and no format code.
    if (workbook.isEmpty() || sheet.isEmpty()) return book;
    book.opened = true;

    for (QXmlStreamReader xml(workbook); !xml.atEnd();) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("sheet")) {
            ++book.sheets;
            book.sheetName = xml.attributes().value(QLatin1String("name")).toString();
        }
    }
    // Which cell formats are bold: <fonts> in order, then <cellXfs> naming a font each.
    QList<bool> boldFonts;
    QList<bool> boldFormats;
    // Format 0 is built in and has no <numFmt> entry of its own; other built-in numbers give an
    // empty code.
    QHash<int, QString> formatCodes = {{0, QStringLiteral("General")}};
    QStringList cellFormatCodes;
    bool inFont = false;
    bool inCellFormats = false;
    for (QXmlStreamReader xml(styles); !xml.atEnd();) {
        xml.readNext();
        const auto name = xml.name();
        if (xml.isStartElement()) {
            if (name == QLatin1String("font")) {
                inFont = true;
                boldFonts << false;
            } else if (inFont && name == QLatin1String("b")) {
                boldFonts.last() = true;
            } else if (name == QLatin1String("cellXfs")) {
                // <cellStyleXfs> holds <xf> elements too; counting those would shift the indexes
                // that cells use.
                inCellFormats = true;
            } else if (inCellFormats && name == QLatin1String("xf")) {
                const int font = xml.attributes().value(QLatin1String("fontId")).toInt();
                boldFormats << boldFonts.value(font, false);
                cellFormatCodes << formatCodes.value(
                    xml.attributes().value(QLatin1String("numFmtId")).toInt());
            } else if (name == QLatin1String("numFmt")) {
                formatCodes.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                   xml.attributes().value(QLatin1String("formatCode")).toString());
            }
        } else if (xml.isEndElement()) {
            if (name == QLatin1String("font")) inFont = false;
            if (name == QLatin1String("cellXfs")) inCellFormats = false;
        }
    }
    QStringList sharedTexts;
    for (QXmlStreamReader xml(shared); !shared.isEmpty() && !xml.atEnd();) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            sharedTexts << TextOf(xml);
    }

    for (QXmlStreamReader xml(sheet); !xml.atEnd();) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto name = xml.name();
        const auto attributes = xml.attributes();
        if (name == QLatin1String("pane") &&
            attributes.value(QLatin1String("state")) == QLatin1String("frozen")) {
            book.frozenRows = attributes.value(QLatin1String("ySplit")).toInt();
        } else if (name == QLatin1String("col")) {
            const int first = attributes.value(QLatin1String("min")).toInt() - 1;
            const int last = attributes.value(QLatin1String("max")).toInt() - 1;
            // The range is 1-based and inclusive: min 2 and max 4 fill indexes 1 to 3, and index 0
            // is padded with 0. A missing min gives -1, which ends the loop at once.
            for (int c = first; c <= last && c >= 0; ++c) {
                while (book.widths.size() <= c) book.widths << 0;
                book.widths[c] = attributes.value(QLatin1String("width")).toDouble();
            }
        } else if (name == QLatin1String("c")) {
            const QString ref = attributes.value(QLatin1String("r")).toString();
            const int col = ColumnOf(ref);
            const int row =
                ref.mid(ref.indexOf(QRegularExpression(QStringLiteral("[0-9]")))).toInt() - 1;
            const QString type = attributes.value(QLatin1String("t")).toString();
            const int format = attributes.value(QLatin1String("s")).toInt();
            book.cellTypes << type;
            // TextOf moves the reader on to </c>, so the attributes are taken before it.
            QString text = TextOf(xml);
            // A shared cell's own text is only a zero-based index into the list.
            if (type == QLatin1String("s")) text = sharedTexts.value(text.toInt());
            // Sheets may leave out empty rows and cells. All four grids grow together, so one row
            // and column pair fits each: C2 as the first cell makes two rows, the second with
            // three cells.
            while (book.rows.size() <= row) {
                book.rows << QStringList();
                book.bold << QList<bool>();
                book.types << QStringList();
                book.numberFormats << QStringList();
            }
            while (book.rows[row].size() <= col) {
                book.rows[row] << QString();
                book.bold[row] << false;
                book.types[row] << QString();
                book.numberFormats[row] << QString();
            }
            book.rows[row][col] = text;
            book.bold[row][col] = boldFormats.value(format, false);
            book.types[row][col] = type;
            book.numberFormats[row][col] = cellFormatCodes.value(format);
        }
    }
    // Every row as wide as the widest, as the grid's rows are.
    qsizetype width = 0;
    for (const QStringList& row : book.rows) width = qMax(width, row.size());
    for (int r = 0; r < book.rows.size(); ++r) {
        while (book.rows[r].size() < width) {
            book.rows[r] << QString();
            book.bold[r] << false;
            book.types[r] << QString();
            book.numberFormats[r] << QString();
        }
    }
    return book;
}

QStringList FolderEntries(const QString& folder) {
    // Hidden and System add dot files and special files, which AllEntries alone leaves out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

}  // namespace readback
