// The readers of imported files on hostile input: a far column reference, parts that unpack a
// thousandfold, cells, rows and lines past any record, cut-off and damaged parts. Each is
// read within bounds, or refused with the operator's message, never held whole; a child
// process under a small address-space limit reads the worst of them to the end.

#include <sys/resource.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "exchange/tablereader.h"

namespace {

using Parts = QMap<QString, QByteArray>;

constexpr auto kSheet = "xl/worksheets/sheet1.xml";
constexpr auto kShared = "xl/sharedStrings.xml";
constexpr auto kStyles = "xl/styles.xml";
constexpr qint64 kMegabyte = qint64{1} << 20;

// What a reader gave: the rows, and why it stopped short (at the opening or later).
struct Read {
    QList<exchange::ReadRow> rows;
    // When this is set the other two fields stay empty, since ReadAll returns before the first
    // row.
    QString openError;
    QString error;
};

Read ReadAll(const QString& file, const exchange::ReadLimits& limits = {}) {
    Read read;
    std::unique_ptr<exchange::TableReader> reader =
        exchange::OpenTable(file, QString(), read.openError, limits);
    if (!reader) return read;
    exchange::ReadRow row;
    while (reader->Next(row)) read.rows << row;
    // Next gives false both at the end of the file and at a refusal; only the error tells them
    // apart. Rows given before a refusal are kept, so that tests can check how far the reader
    // came.
    read.error = reader->Error();
    return read;
}

// The rows go in as they are, so a test can put blanks, cut-off elements or broken markup between
// the tags.
QByteArray Sheet(const QByteArray& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

// The text is not escaped, which lets an entity reference such as &a9; through to the reader.
QByteArray Inline(const QByteArray& reference, const QByteArray& text) {
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

QByteArray Row(int number, const QByteArray& cells) {
    return "<row r=\"" + QByteArray::number(number) + "\">" + cells + "</row>";
}

QByteArray SharedStrings(const QByteArray& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           items + "</sst>";
}

// Letters that pack no better than text does: a part of them is as large as it looks.
QByteArray Letters(qint64 count) {
    QByteArray letters(count, 'a');
    // The seed is fixed, so each call with the same count gives the same letters and a failing
    // test can be run again on the same bytes.
    QRandomGenerator random(7);
    for (char& c : letters) c = static_cast<char>('a' + random.bounded(26));
    return letters;
}

// A part made as it is packed, so that a gigabyte of it never stands in memory: a head, a
// unit repeated, a tail.
struct Generated {
    QByteArray head;
    QByteArray unit;
    qint64 count;
    QByteArray tail;
    qint64 at = 0;

    // The size must be known before a byte is made, because the archive's STAT command asks for
    // it.
    qint64 size() const { return head.size() + unit.size() * count + tail.size(); }
    // Fills the buffer byte by byte from the position `at`, and gives 0 once the end is reached,
    // which libzip takes as the end of the data. With a head of 5, a unit of 3 taken twice and a
    // tail of 1, position 9 is unit[(9 - 5) % 3] = unit[1] and position 11 is tail[0].
    qint64 Read(char* out, qint64 most) {
        const qint64 body = unit.size() * count;
        qint64 given = 0;
        for (; given < most && at < size(); ++given, ++at) {
            if (at < head.size()) {
                out[given] = head[at];
            } else if (at < head.size() + body) {
                out[given] = unit[(at - head.size()) % unit.size()];
            } else {
                out[given] = tail[at - head.size() - body];
            }
        }
        return given;
    }
};

// The callback through which libzip pulls a Generated part while it packs it; `state` is the
// pointer given to zip_source_function.
zip_int64_t GeneratedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* part = static_cast<Generated*>(state);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // Each opening starts from the first byte again, so the part can be read more than
            // once.
            part->at = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return part->Read(static_cast<char*>(data), static_cast<qint64>(length));
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = static_cast<zip_uint64_t>(part->size());
            // libzip looks only at the fields marked valid, so the size would be ignored without
            // this bit.
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(nullptr, data, length);
        case ZIP_SOURCE_FREE:
            // The archive owns the part once the source is made, so it must come from `new` and no
            // caller may delete it.
            delete part;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // The list ends at -1. Seeking is not in it, so the data is only ever asked for from
            // front to back.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
    }
}

// A workbook of the parts given (the reader needs no others); `stored` parts are not packed,
// and `generated` is one more, made while it is packed.
void WriteWorkbook(const QString& path, const Parts& parts, const QStringList& stored = {},
                   const QString& generatedName = {}, Generated* generated = nullptr) {
    int code = 0;
    // Data rows of a test reuse one file name; truncating drops the parts of the workbook before.
    zip* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(archive);
    for (auto part = parts.begin(); part != parts.end(); ++part) {
        // The last argument, 0, leaves the buffer with its owner, and libzip reads it only in
        // zip_close. The bytes in `parts` must therefore stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, part.value().constData(),
                                                 static_cast<zip_uint64_t>(part.value().size()), 0);
        // A QMap goes through its keys in order, so shared strings come before styles and styles
        // before the sheet. The sheet is the first part only when neither of the others is given,
        // which matters to Understate.
        const zip_int64_t index =
            zip_file_add(archive, part.key().toUtf8().constData(), source, ZIP_FL_OVERWRITE);
        QVERIFY(index >= 0);
        if (stored.contains(part.key()))
            QCOMPARE(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                              ZIP_CM_STORE, 0),
                     0);
    }
    if (generated) {
        zip_source_t* source = zip_source_function(archive, GeneratedSource, generated);
        const zip_int64_t index =
            zip_file_add(archive, generatedName.toUtf8().constData(), source, ZIP_FL_OVERWRITE);
        QVERIFY(index >= 0);
    }
    // Packing happens here: the buffers are read and GeneratedSource is called during the close,
    // so a fault in a source shows up at this check.
    QCOMPARE(zip_close(archive), 0);
}

// Makes the first part of a workbook say it unpacks to a kilobyte, in its own header and in the
// archive's directory, whatever it unpacks to.
void Understate(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The signature of a directory entry; the first one found describes the first part, whose own
    // header starts the file.
    const qsizetype entry = bytes.indexOf("PK\x01\x02");
    QVERIFY(bytes.startsWith("PK\x03\x04") && entry > 0);
    // The unpacked size is at byte 22 of a part's own header and at byte 24 of its directory
    // entry, four bytes with the lowest first: 0, 4, 0, 0 is 4 * 256 = 1024.
    for (const qsizetype at : {qsizetype{22}, entry + 24}) {
        bytes[at] = 0;
        bytes[at + 1] = 4;
        bytes[at + 2] = 0;
        bytes[at + 3] = 0;
    }
    // The length has not changed, so writing from the start replaces the whole file.
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QList<qint64> Lines(const QList<exchange::ReadRow>& rows) {
    QList<qint64> lines;
    for (const exchange::ReadRow& row : rows) lines << row.line;
    return lines;
}

// Sixteen megabytes of one repeated row: a sheet bomb in the small.
QByteArray RepeatedCells(qint64 bytes) {
    const QByteArray cell = "<c t=\"inlineStr\"><is><t>a</t></is></c>";
    // All the cells stand in one row and carry no reference. A cell is 38 bytes, so 16 MB make
    // 441505 of them, and no row is complete until the last one is read.
    return Row(1, cell.repeated(bytes / cell.size()));
}

// GCC defines the __SANITIZE_ names, Clang answers through __has_feature. That test is nested
// because a compiler without __has_feature could not parse it in the same condition.
bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// The child: reads a file to its end within `megabytes` of address space, and prints why it
// stopped. A reader that tries to hold the file fails its allocation and the child dies.
int ReadWithin(qint64 megabytes, const QString& file) {
    rlimit limit{};
    // The hard limit is lowered as well, so the process cannot simply raise it again. That is why
    // this runs in a child and not in the test itself.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(megabytes * kMegabyte);
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    const Read read = ReadAll(file);
    // At most one of the two errors is set, so they can share the second line, which is the one
    // the parent compares.
    QTextStream(stdout) << read.rows.size() << '\n' << read.openError << read.error << '\n';
    return 0;
}

}  // namespace

// Most tests here write a file into the temporary folder, read it with ReadAll, and compare three
// things: the error at opening, the error met later and the rows given before it. The last test
// reads in a child process instead, since an address-space limit would hold for the whole test
// program.
class TestReaders : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString Path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

  private Q_SLOTS:
    // ---- Cells past the last column a sheet can have are left out.

    void farColumns_data() {
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<QStringList>("cells");
        // A sheet has 16384 columns, and XFD is the last: 24 * 676 + 6 * 26 + 4 = 16384. The
        // expected row has "S1" first, "5" last and empty cells between.
        QStringList last(16384);
        last.first() = QStringLiteral("S1");
        last.last() = QStringLiteral("5");
        // ZZZZZZ still fits an int, as column 321272406; a row filled up to it would need that
        // many strings.
        QTest::newRow("ZZZZZZ: left out") << QByteArray("ZZZZZZ2") << QStringList{"S1"};
        QTest::newRow("XFE, one past the last: left out")
            << QByteArray("XFE2") << QStringList{"S1"};
        QTest::newRow("XFD, the last: kept") << QByteArray("XFD2") << last;
        QTest::newRow("more letters than a number holds")
            << QByteArray("ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ2") << QStringList{"S1"};
    }
    void farColumns() {
        QFETCH(QByteArray, reference);
        QFETCH(QStringList, cells);
        const QString file = Path("far.xlsx");
        WriteWorkbook(file, {{kSheet, Sheet(Row(1, Inline("A1", "学号")) +
                                            Row(2, Inline("A2", "S1") + "<c r=\"" + reference +
                                                       "\"><v>5</v></c>"))}});
        const Read read = ReadAll(file);
        QCOMPARE(read.openError, QString());
        // Leaving a cell out is not an error: the row is given with its other cells.
        QCOMPARE(read.error, QString());
        QCOMPARE(Lines(read.rows), (QList<qint64>{1, 2}));
        QCOMPARE(read.rows.at(1).cells, cells);
    }

    // ---- A workbook past the limits, cut off or damaged: refused with the operator's words.

    void hostileWorkbooks_data() {
        QTest::addColumn<Parts>("parts");
        QTest::addColumn<QString>("limit");     // one limit made a megabyte, or none
        QTest::addColumn<bool>("understated");  // the first part says it is small
        QTest::addColumn<bool>("atOpen");
        QTest::addColumn<QList<qint64>>("lines");  // the rows given before the refusal
        QTest::addColumn<QString>("error");
        const QByteArray two = Sheet(Row(1, Inline("A1", "学号")) + Row(2, Inline("A2", "S1")));
        const QList<qint64> none;
        const QList<qint64> first{1};

        const QString packed = QStringLiteral(
            "工作簿中的 %1 解压后超过压缩数据的 100 倍, 不是办公软件保存的工作簿, 此文件不予读取");
        // 1048576 strings of 17 bytes make about 17 MB of XML, and deflate packs such a repetition
        // far beyond 100 to 1.
        QTest::newRow("shared strings that unpack a thousandfold")
            << Parts{{kShared, SharedStrings(QByteArray("<si><t>a</t></si>").repeated(1 << 20))},
                     {kSheet, two}}
            << "" << false << true << none << packed.arg(QLatin1String(kShared));
        const QByteArray bomb = Sheet(RepeatedCells(16 * kMegabyte));
        QTest::newRow("a sheet that unpacks a thousandfold")
            << Parts{{kSheet, bomb}} << "" << false << true << none
            << packed.arg(QLatin1String(kSheet));
        // The same sheet as above, but its stated size no longer gives it away, so it is opened
        // and refused only while it is unpacked. No row comes first, because the whole sheet is
        // one row.
        QTest::newRow("a sheet that unpacks a thousandfold and says it is small")
            << Parts{{kSheet, bomb}} << "" << true << false << none
            << packed.arg(QLatin1String(kSheet));
        QTest::newRow("a cell longer than a spreadsheet allows")
            << Parts{{kSheet, Sheet(Row(1, Inline("A1", "学号")) +
                                    Row(2, Inline("A2", QByteArray(40000, 'x'))))}}
            << "" << false << false << first
            << "工作表第 2 行有超过 32767 个字的单元格, 此文件不予读取";
        QByteArray wide;
        // Each cell is under the limit of 32767, so only the sum can be refused: 40 * 30000 =
        // 1200000, which is more than 1048576.
        for (int c = 0; c < 40; ++c)
            wide += "<c t=\"inlineStr\"><is><t>" + QByteArray(30000, 'y') + "</t></is></c>";
        QTest::newRow("a row longer than any record")
            << Parts{{kSheet, Sheet(Row(1, Inline("A1", "学号")) + Row(2, wide))}} << "" << false
            << false << first << "工作表第 2 行的内容超过 1048576 个字, 此文件不予读取";
        // The blanks stand between two rows and belong to no cell, so the limits on cells and rows
        // do not catch them.
        QTest::newRow("blanks past a megabyte between two rows")
            << Parts{{kSheet, Sheet(Row(1, Inline("A1", "学号")) + QByteArray(2 * kMegabyte, ' ') +
                                    Row(2, Inline("A2", "S1")))}}
            << "" << false << false << first
            << "工作簿中的 xl/worksheets/sheet1.xml 有一段内容超过 1 MB, 此文件不予读取";
        // Each run is under the limit, but together they have 40000 letters: the length must be
        // counted over the whole string and not for one <t>.
        QTest::newRow("a shared string longer than a cell")
            << Parts{{kSheet, two},
                     {kShared,
                      SharedStrings("<si><r><t>" + QByteArray(20000, 'z') + "</t></r><r><t>" +
                                    QByteArray(20000, 'z') + "</t></r></si>")}}
            << "" << false << true << none
            << "工作簿中的 xl/sharedStrings.xml 有超过 32767 个字的字符串, 此文件不予读取";
        const QByteArray cut = Sheet(Row(1, Inline("A1", "学号")) + Row(2, Inline("A2", "S1")) +
                                     Row(3, Inline("A3", "S2")));
        // The cut falls between the S and the 2 of "S2". The archive itself is whole and only the
        // XML ends early, so two rows are given before the refusal.
        QTest::newRow("a sheet cut off in its third row")
            << Parts{{kSheet, cut.left(cut.indexOf("S2") + 1)}} << "" << false << false
            << QList<qint64>{1, 2}
            << "工作簿已损坏或不完整: 其中的 xl/worksheets/sheet1.xml 读到第 3 行时中断";
        QByteArray entities =
            "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a0 \"aaaaaaaaaa\">";
        // Each entity is ten of the one before. a0 has 10 letters, a1 has 100, and a9 would have
        // 10 to the power of 10.
        for (int e = 1; e < 10; ++e)
            entities += "<!ENTITY a" + QByteArray::number(e) + " \"" +
                        ("&a" + QByteArray::number(e - 1) + ";").repeated(10) + "\">";
        entities += "]><worksheet><sheetData>" + Row(1, Inline("A1", "学号")) +
                    Row(2, Inline("A2", "&a9;")) + "</sheetData></worksheet>";
        QTest::newRow("entities that expand ten billion times")
            << Parts{{kSheet, entities}} << "" << false << false << first
            << "工作簿已损坏或不完整: 其中的 xl/worksheets/sheet1.xml 读到第 2 行时中断";
        const QByteArray strings = SharedStrings("<si><t>学号</t></si><si><t>S1</t></si>");
        // Ten bytes less takes away </sst> and all but the first byte of the last </si>. Both
        // texts are still there in full, yet the part is refused.
        QTest::newRow("cut-off shared strings")
            << Parts{{kSheet, two}, {kShared, strings.left(strings.size() - 10)}} << "" << false
            << true << none << "工作簿已损坏或不完整: 其中的 xl/sharedStrings.xml 无法读完";
        // The <xf> is never closed, so the part is not well-formed. The sheet beside it is sound,
        // but the workbook is refused at opening all the same.
        QTest::newRow("garbled styles")
            << Parts{{kSheet, two}, {kStyles, "<styleSheet><cellXfs><xf></cellXfs></styleSheet>"}}
            << "" << false << true << none << "工作簿已损坏或不完整: 其中的 xl/styles.xml 无法读完";

        QByteArray rows;
        for (int r = 1; rows.size() < 2 * kMegabyte; ++r)
            rows += Row(r, Inline("A" + QByteArray::number(r), Letters(40)));
        const QString large = QStringLiteral("工作簿中的 %1 解压后超过 1 MB, 此文件不予读取");
        QTest::newRow("a sheet past its size")
            << Parts{{kSheet, Sheet(rows)}} << "sheetBytes" << false << true << none
            << large.arg(QLatin1String(kSheet));
        // With the size understated the sheet opens and gives rows until the limit is met. The -1
        // is no line number: it tells the test that the count of rows is not fixed.
        QTest::newRow("a sheet past its size that says it is small")
            << Parts{{kSheet, Sheet(rows)}} << "sheetBytes" << true << false << QList<qint64>{-1}
            << large.arg(QLatin1String(kSheet));
        QByteArray runs;
        // Only 4 of the 42 bytes of an item are text, so this passes the limit on the part's size
        // with little to keep.
        while (runs.size() < 2 * kMegabyte)
            runs += "<si><r><rPr><b/></rPr><t>" + Letters(4) + "</t></r></si>";
        QTest::newRow("shared strings past their size")
            << Parts{{kSheet, two}, {kShared, SharedStrings(runs)}} << "partBytes" << false << true
            << none << large.arg(QLatin1String(kShared));
        QByteArray many;
        while (many.size() < 2 * kMegabyte) many += "<si><t>" + Letters(20) + "</t></si>";
        // Here the text itself is too much: 20 of an item's 36 bytes are letters, and 58255 items
        // hold 1165100 of them, which is over 1048576.
        QTest::newRow("more shared strings than are kept")
            << Parts{{kSheet, two}, {kShared, SharedStrings(many)}} << "heldBytes" << false << true
            << none << "工作簿中的 xl/sharedStrings.xml 读入后超过 1 MB, 此文件不予读取";
    }
    void hostileWorkbooks() {
        QFETCH(Parts, parts);
        QFETCH(QString, limit);
        QFETCH(bool, understated);
        QFETCH(bool, atOpen);
        QFETCH(QList<qint64>, lines);
        QFETCH(QString, error);
        // One limit at most is lowered and the rest keep their defaults, so a refusal can be
        // traced to the limit under test.
        exchange::ReadLimits limits;
        if (limit == QLatin1String("sheetBytes")) limits.sheetBytes = kMegabyte;
        if (limit == QLatin1String("partBytes")) limits.partBytes = kMegabyte;
        if (limit == QLatin1String("heldBytes")) limits.heldBytes = kMegabyte;
        const QString file = Path("hostile.xlsx");
        WriteWorkbook(file, parts);
        // This changes the finished file, so it has to come after the archive is closed.
        if (understated) Understate(file);
        const Read read = ReadAll(file, limits);
        QCOMPARE(read.openError, atOpen ? error : QString());
        QCOMPARE(read.error, atOpen ? QString() : error);
        // A sheet cut at its size gives the rows before it: as many as fit.
        if (lines == QList<qint64>{-1}) {
            QVERIFY(!read.rows.isEmpty());
            // The rows were numbered from 1 without gaps, so the last line equals the count only
            // if none was skipped.
            QCOMPARE(read.rows.last().line, read.rows.size());
        } else {
            QCOMPARE(Lines(read.rows), lines);
        }
    }

    // A bit changed in a part after it was written: its check sum no longer holds, and the
    // rows already given are not the last word.
    void damagedPartIsRefused() {
        const QString file = Path("damaged.xlsx");
        WriteWorkbook(file,
                      {{kSheet, Sheet(Row(1, Inline("A1", "学号")) + Row(2, Inline("A2", "S1")))}},
                      {kSheet});
        QFile bytes(file);
        QVERIFY(bytes.open(QIODevice::ReadWrite));
        QByteArray all = bytes.readAll();
        const qsizetype at = all.indexOf("S1");
        QVERIFY(at > 0);
        // "T1" is as good XML as "S1", so nothing but the check sum can tell that the part was
        // changed.
        all[at] = 'T';
        QVERIFY(bytes.seek(0));
        QCOMPARE(bytes.write(all), all.size());
        // Closing writes out what is still buffered, before the reader opens the file by its name.
        bytes.close();
        const Read read = ReadAll(file);
        QCOMPARE(read.openError, QString());
        QCOMPARE(read.error,
                 QStringLiteral("工作簿已损坏或不完整: 其中的 xl/worksheets/sheet1.xml 读到第 2 "
                                "行时中断"));
    }

    // ---- Text files: line ends of every kind, and rows within the limit.

    void csvRows_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<qint64>>("lines");
        QTest::addColumn<QList<QStringList>>("cells");
        QTest::addColumn<QString>("error");
        QTest::newRow("a lone CR ends a line")
            << QByteArray("a,b\rc,d\r\re,f") << QList<qint64>{1, 2, 4}
            << QList<QStringList>{{"a", "b"}, {"c", "d"}, {"e", "f"}} << QString();
        QTest::newRow("CR LF, LF and a quoted line break")
            << QByteArray("a,b\r\n\"c\r\nd\",e\nf,g") << QList<qint64>{1, 2, 4}
            << QList<QStringList>{{"a", "b"}, {"c\r\nd", "e"}, {"f", "g"}} << QString();
        // 900 * 1024 = 921600 bytes, just under the megabyte at which a line is refused.
        QTest::newRow("a quoted field of 900 KB is read whole")
            << "h\n\"" + QByteArray(900 * 1024, 'q') + "\"\n"
            << QList<qint64>{1, 2} << QList<QStringList>{{"h"}, {QString(900 * 1024, u'q')}}
            << QString();
        QStringList fields(16384, QStringLiteral("x"));
        // 20000 fields are written and the first 16384 are kept, without an error, as for far
        // columns in a workbook.
        QTest::newRow("fields past the last column are left out")
            << "h\n" + QByteArray("x,").repeated(20000) << QList<qint64>{1, 2}
            << QList<QStringList>{{"h"}, fields} << QString();
        QTest::newRow("a line with no end past a megabyte")
            << "h1,h2\n" + QByteArray(2 * kMegabyte, 'x') << QList<qint64>{1}
            << QList<QStringList>{{"h1", "h2"}} << "文件第 2 行起的一行超过 1 MB, 此文件不予读取";
        QTest::newRow("a quoted field over many lines past a megabyte")
            << "h\nS1\n\"" + QByteArray("abcdefghi\n").repeated(150000) + "\"\n"
            << QList<qint64>{1, 2} << QList<QStringList>{{"h"}, {"S1"}}
            << "文件第 3 行起的一行超过 1 MB, 此文件不予读取";
    }
    void csvRows() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<qint64>, lines);
        QFETCH(QList<QStringList>, cells);
        QFETCH(QString, error);
        const QString file = Path("rows.csv");
        WriteFile(file, bytes);
        const Read read = ReadAll(file);
        // These limits are met while rows are read, so the opening itself must succeed even for
        // the files that are refused.
        QCOMPARE(read.openError, QString());
        QCOMPARE(read.error, error);
        QCOMPARE(Lines(read.rows), lines);
        QList<QStringList> got;
        for (const exchange::ReadRow& row : read.rows) got << row.cells;
        QCOMPARE(got, cells);
    }

    // ---- The worst files, read to their end in a child with little memory to spare.

    void staysWithinMemory_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("one far column") << "far.xlsx"
                                        << "";
        QTest::newRow("a gigabyte of shared strings")
            << "bomb.xlsx"
            << "工作簿中的 xl/sharedStrings.xml 解压后超过压缩数据的 100 倍, "
               "不是办公软件保存的工作簿, 此文件不予读取";
        QTest::newRow("a gigabyte of one line") << "line.csv"
                                                << "文件第 1 行起的一行超过 1 MB, 此文件不予读取";
    }
    void staysWithinMemory() {
        QFETCH(QString, name);
        QFETCH(QString, error);
        if (Sanitized()) QSKIP("a sanitizer reserves more address space than the limit leaves");
        const QString file = dir_.filePath(name);
        if (name == QLatin1String("far.xlsx")) {
            WriteWorkbook(file, {{kSheet, Sheet(Row(1, Inline("A1", "学号")) +
                                                Row(2, "<c r=\"ZZZZZZ2\"><v>1</v></c>"))}});
        } else if (name == QLatin1String("bomb.xlsx")) {
            // Cutting 6 bytes takes </sst> off the empty list, and the tail puts it back after the
            // units. 63161183 units of 17 bytes are 1073740111, which leaves room for head and
            // tail below 2 to the power of 30.
            WriteWorkbook(file, {{kSheet, Sheet(Row(1, "<c t=\"s\"><v>0</v></c>"))}}, {}, kShared,
                          new Generated{SharedStrings("").chopped(6), "<si><t>a</t></si>",
                                        (qint64{1} << 30) / 17 - 100, "</sst>"});
        } else {
            // A file of a gigabyte that takes no room on the disk: zeros, and no line break.
            QFile line(file);
            QVERIFY(line.open(QIODevice::WriteOnly));
            QVERIFY(line.resize(qint64{1} << 30));
        }
        QProcess child;
        // The child is this same program, and main sends it to ReadWithin. Its 512 MB are half of
        // what the two large files unpack or read to, so holding either whole would fail.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--read-within"), QStringLiteral("512"), file});
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        // A child killed by a signal has no normal exit, so this is checked along with the code;
        // the code is 3 when the limit could not be set.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(output + QString::fromUtf8(child.readAllStandardError())));
        // The first line is the count of rows; the second is the error, empty for the far column.
        QCOMPARE(output.section(u'\n', 1, 1), error);
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The flag is handled before QTest sees the arguments, as it is no option of QTest. Four
    // arguments are the program, the flag, the megabytes and the file.
    if (argc == 4 && qstrcmp(argv[1], "--read-within") == 0)
        return ReadWithin(QByteArray(argv[2]).toLongLong(), QString::fromLocal8Bit(argv[3]));
    TestReaders test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_readers.moc"
