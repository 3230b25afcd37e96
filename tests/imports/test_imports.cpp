/*
 * Imports small CSV, text and xlsx files into a temporary database and checks what the import
 * reports against what the tables, the history and the files on disk then hold. A test writes its
 * file into the database's own folder, runs it through Import or ImportGuessed, and compares the
 * report's counts, lines and wording with rows read back by SQL. The fixture is built anew around
 * a test, so cases start with two classes, C1 and C2, and nothing from their neighbours. Two tests
 * go through separate processes: the admin tool, and this same executable started with a special
 * argument so that it can be killed halfway.
 */
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QTest>
#include <csignal>

#include "data/connection.h"
#include "data/history.h"
#include "data/runquery.h"
#include "exchange/tablereader.h"
#include "fixture/guessedimport.h"
#include "fixture/testdb.h"
#include "imports/importer.h"
#include "shared/dates.h"

namespace {

using imports::Kind;

// The register's grid captions, as a school copying its grid would have them.
const QStringList kStudentHeader = {"学号",     "姓名",     "性别",     "出生日期", "学生编号",
                                    "联系电话", "入学日期", "家庭住址", "备注信息"};
// The same three students in every file. The first remark holds a line break and quotes,
// which every text format must quote.
const QList<QStringList> kStudents = {
    {"2024001", "张三", "男", "2008-1-5", "C1", "13800000001", "2024-09-01", "合肥\"长江\"路",
     "班长\n第二行"},
    {"2024002", "李四", "女", "2008-02-15", "C1", "0551-1234567", "2024-09-01", "芜湖", ""},
    {"2024003", "Wang Wu", "男", "2007-12-31", "C2", "139", "2024-09-02", "安庆", "转学"},
};
// What the register holds afterwards: the dates as yyyy-mm-dd.
const QList<QStringList> kStored = {
    {"2024001", "张三", "男", "2008-01-05", "C1", "13800000001", "2024-09-01", "合肥\"长江\"路",
     "班长\n第二行"},
    {"2024002", "李四", "女", "2008-02-15", "C1", "0551-1234567", "2024-09-01", "芜湖", ""},
    {"2024003", "Wang Wu", "男", "2007-12-31", "C2", "139", "2024-09-02", "安庆", "转学"},
};

// Quotes a cell only where the format needs it, with inner quotes doubled: 合肥"长江"路 becomes
// "合肥""长江""路". The separator is part of the test, so one cell can stand bare in a semicolon file
// and quoted in a comma file.
QString Quoted(const QString& cell, QChar separator) {
    if (!cell.contains(separator) && !cell.contains(u'"') && !cell.contains(u'\n')) return cell;
    return u'"' + QString(cell).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QString CsvText(const QStringList& header, const QList<QStringList>& rows, QChar separator) {
    QString text;
    for (const QStringList& row : QList<QStringList>{header} + rows) {
        QStringList cells;
        for (const QString& cell : row) cells << Quoted(cell, separator);
        text += cells.join(separator) + QStringLiteral("\r\n");
    }
    return text;
}

QByteArray Encoded(const QString& text, const char* encoding, bool bom) {
    // Without the flag no byte order mark is written, not even for UTF-16, so a case with bom
    // false leaves the reader nothing but the bytes of the text to tell the set by.
    QStringEncoder encoder(encoding,
                           bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    // The call yields a lazy object that refers to the encoder; the conversion to QByteArray
    // happens in this return, while the encoder still exists.
    return encoder(text);
}

// QVERIFY and QCOMPARE return from the function they stand in, so a failure here marks the test as
// failed but the calling test carries on. The file is closed, and its bytes flushed, when QFile
// goes out of scope, which is why callers can import it straight afterwards.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A workbook as an office program saves it: the numbers as numbers, the dates as date cells;
// `inlineStrings` writes in libxlsxwriter's constant-memory mode, which puts the strings into
// the cells instead of the shared table.
void WriteWorkbook(const QString& path, bool inlineStrings) {
    // The braces zero the options that are not set below; the library would otherwise read
    // indeterminate values from the struct.
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    // A workbook stores a date as a plain serial number, and only the number format marks the cell
    // as a date. Without this format the reader would see a number in the two date columns.
    format_set_num_format(date, "yyyy/m/d");
    for (int c = 0; c < kStudentHeader.size(); ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c),
                               kStudentHeader.at(c).toUtf8().constData(), nullptr);
    // Rows are written strictly from top to bottom. In constant-memory mode the library flushes a
    // row as soon as a later one begins, so a cell written back into an earlier row would be lost.
    for (int r = 0; r < kStudents.size(); ++r) {
        const QStringList& row = kStudents.at(r);
        const auto at = static_cast<lxw_row_t>(r + 1);
        for (int c = 0; c < row.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            const QString& cell = row.at(c);
            // Columns 3 and 6 are the birth and enrolment dates in kStudentHeader; a change to the
            // order of the columns has to be followed here and in the test for numbers below.
            if (c == 3 || c == 6) {
                // The pattern needs two digits for month and day, so a cell such as 2008-1-5 has
                // to pass through FormatDate before QDate can parse it.
                const QDate day =
                    QDate::fromString(shared::FormatDate(cell), QStringLiteral("yyyy-MM-dd"));
                lxw_datetime moment{day.year(), day.month(), day.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, at, col, &moment, date);
            } else if (c == 0 || (c == 5 && !cell.contains(u'-'))) {
                // Student numbers and phone numbers of digits alone become numeric cells, as
                // 2024001 and 13800000001 do, while 0551-1234567 stays text because of its hyphen.
                // kStored expects the digits back in full, so the reader may not return such a
                // cell in exponent form. Both are far below 2^53, so the double holds them
                // exactly.
                worksheet_write_number(sheet, at, col, cell.toDouble(), nullptr);
            } else if (!cell.isEmpty()) {
                // An empty cell is not written at all. The second student's row therefore ends
                // before the remarks column, and the import has to take the missing cell as an
                // empty text.
                worksheet_write_string(sheet, at, col, cell.toUtf8().constData(), nullptr);
            }
        }
    }
    // Closing is what assembles and writes the file, and it frees the book with its sheets and
    // formats, so none of those pointers may be used after it.
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

// Runs one setup statement through the program's own query function, with one value for each
// question mark. Such an insert leaves its change in history_Form like any other, which tests that
// count history rows have to allow for. The row set is dropped, since only the status matters.
void Insert(const QString& sql, const QStringList& values) {
    QString status;
    data::RunQuery(sql, values, status);
    QVERIFY2(!data::IsFailure(status), qPrintable(status));
}

// skipRefused keeps its default here, under which a single refused row keeps the whole file out,
// as refused() expects. An empty chosenEncoding names no character set, so it has to be told from
// the file.
imports::Report Import(const QString& file, Kind kind, imports::Existing existing,
                       bool dryRun = false, const QString& chosenEncoding = QString()) {
    imports::Options options;
    options.kind = kind;
    options.existing = existing;
    options.dryRun = dryRun;
    return fixture::ImportWritten(file, options, chosenEncoding);
}

// The bytes of a file, or a mark that it is missing.
QByteArray Bytes(const QString& path) {
    // The mark differs from the empty result of an empty file. Comparing two readings therefore
    // also notices a write-ahead log that appeared or vanished in between, while a log missing
    // both times counts as unchanged.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The engine's file system, counting the temporary files that connections open (statement
// journals among them) while it is the default one.
class TemporaryFiles {
  public:
    // Copies the default file system, replaces its open function in the copy and registers the
    // copy as the new default. A connection keeps the file system it was opened with, so only
    // those opened during this object's life are counted. The counter and the pointer to the real
    // system are static, so two such objects may not be alive at once.
    TemporaryFiles() {
        real_ = sqlite3_vfs_find(nullptr);
        // The flat copy keeps the real system's remaining functions and its file structure size.
        // That lets the real open function fill the file object SQLite allocated on the shim's
        // behalf.
        shim_ = *real_;
        // The name has to differ from the real one, since SQLite finds a file system by its name.
        shim_.zName = "quillon-test-counting";
        shim_.xOpen = &Open;
        Counted() = 0;
        Real() = real_;
        sqlite3_vfs_register(&shim_, 1);
    }
    ~TemporaryFiles() {
        // The real system is made the default again before the shim leaves the list, because
        // SQLite does not define which one becomes the default when the default itself is
        // unregistered. Registering a system that is already known is allowed and only moves it to
        // the front. The shim has to be off the list before its memory goes with this object.
        sqlite3_vfs_register(real_, 1);
        sqlite3_vfs_unregister(&shim_);
    }
    int opened() const { return Counted(); }

  private:
    // SQLite calls Open as a plain C function without a pointer to this object, so what it needs
    // is kept in statics inside functions. The constructor sets the count back to zero for a new
    // measurement.
    static int& Counted() {
        static int count = 0;
        return count;
    }
    static sqlite3_vfs*& Real() {
        static sqlite3_vfs* real = nullptr;
        return real;
    }
    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        // Only statement journals, temporary databases, their journals and transient databases
        // count. The main database, its rollback journal and its write-ahead log carry other flags
        // and pass through uncounted, since an import is expected to write those.
        if (flags & (SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TEMP_DB |
                     SQLITE_OPEN_TRANSIENT_DB))
            ++Counted();
        // The real system is handed itself, not the shim, as its first argument, so that it works
        // with its own structure.
        return Real()->xOpen(Real(), name, file, flags, outFlags);
    }
    sqlite3_vfs* real_;
    sqlite3_vfs shim_;
};

// Writes students S0 to S(count - 1), all in class C1, in rows that pass the checks. Row i stands
// on line i + 2. Numbers start at S0, so a test that stores S0 beforehand gets exactly one row
// that exists already.
QString ManyStudentsFile(const QString& folder, int count) {
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i)
        rows << QStringList{QStringLiteral("S%1").arg(i),
                            "学生",
                            "女",
                            "2008-01-01",
                            "C1",
                            "1",
                            "2024-09-01",
                            "合肥",
                            ""};
    const QString path = folder + QStringLiteral("/many.csv");
    WriteFile(path, CsvText(kStudentHeader, rows, u',').toUtf8());
    return path;
}

// The child that tests/imports runs of itself: it imports the file and is killed by its own
// hand in the middle, as a power cut or a killed process would stop an import.
int ImportAndDie(const QString& folder, const QString& file) {
    // The child is a new process and shares none of the parent's settings, so it needs its own
    // environment and the parent's data folder before anything opens the database.
    fixture::UseTemporaryEnvironment();
    data::SetDataFolder(folder);
    imports::Options options;
    options.kind = Kind::Students;
    options.progress = [](qint64 rows, qint64, qint64) {
        // SIGKILL cannot be caught: no destructor, rollback or flush runs in this process. At 1000
        // rows the import is well under way and, with the 3000 rows the parent passes, far from
        // its end.
        if (rows >= 1000) std::raise(SIGKILL);
        return true;
    };
    QString error;
    // Codes 3 and 4 are ordinary exits, for an import that could not start and one that ran
    // through. The parent tells both from the kill by the exit status and fails on either.
    if (!fixture::ImportGuessed(file, options, error)) return 3;
    return 4;  // not reached: the import is killed first
}

}  // namespace

class TestImports : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixture::TempDatabase> db_;
    QString folder_;

    // The table name is pasted into the statement because SQL cannot bind a name, so callers pass
    // literals only.
    qint64 Count(const char* table) const {
        return db_->Value(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)))
            .toLongLong();
    }

  private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row of one, so rows
    // of a table-driven test cannot see what another row stored. C1 and C2 are the classes the
    // files below name as existing; C7 is left out on purpose for the refusals.
    void init() {
        db_ = std::make_unique<fixture::TempDatabase>();
        folder_ = db_->folder();
        for (const char* number : {"C1", "C2"})
            Insert("insert into class_Form values (?,?,?,?)", {number, "一班", "王老师", ""});
    }
    // Runs after a failed test too, so the next init does not meet the old database still open.
    void cleanup() { db_.reset(); }

    // ---- Every kind of file gives the same three students.

    void formats_data() {
        // A row gives the file's name, its bytes and the character set that FirstRows has to name
        // without being told. The name matters because its ending decides between text and
        // workbook in formats().
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        const QString comma = CsvText(kStudentHeader, kStudents, u',');
        QTest::newRow("UTF-8") << "s.csv" << Encoded(comma, "UTF-8", false) << "UTF-8";
        QTest::newRow("UTF-8 with BOM") << "s.csv" << Encoded(comma, "UTF-8", true) << "UTF-8";
        QTest::newRow("GB18030") << "s.csv" << Encoded(comma, "GB18030", false) << "GB18030";
        QTest::newRow("UTF-16LE with BOM")
            << "s.csv" << Encoded(comma, "UTF-16LE", true) << "UTF-16LE";
        // With no mark in front, the set and its byte order have to be told from the bytes of the
        // text alone.
        QTest::newRow("UTF-16BE without BOM")
            << "s.csv" << Encoded(comma, "UTF-16BE", false) << "UTF-16BE";
        QTest::newRow("semicolons")
            << "s.csv" << Encoded(CsvText(kStudentHeader, kStudents, u';'), "UTF-8", false)
            << "UTF-8";
        QTest::newRow("tabs, GB18030 .txt")
            << "s.txt" << Encoded(CsvText(kStudentHeader, kStudents, u'\t'), "GB18030", false)
            << "GB18030";
        // For workbooks the bytes column is no content but a switch: "inline" asks WriteWorkbook
        // for strings inside the cells, an empty value for the shared table. The name reported in
        // place of a character set is "xlsx".
        QTest::newRow("xlsx, shared strings") << "s.xlsx" << QByteArray() << "xlsx";
        QTest::newRow("xlsx, inline strings") << "s.xlsx" << QByteArray("inline") << "xlsx";
    }
    void formats() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        const QString path = folder_ + u'/' + name;
        if (name.endsWith(QLatin1String(".xlsx"))) {
            WriteWorkbook(path, bytes == "inline");
        } else {
            WriteFile(path, bytes);
        }
        QList<QStringList> first;
        QString used;
        QString error;
        // The empty text leaves the character set to be found, and 2 asks for the first two rows
        // only. This is a separate reading from the import below, so both have to cope with the
        // same bytes.
        QVERIFY2(imports::FirstRows(path, QString(), 2, first, used, error), qPrintable(error));
        QCOMPARE(used, encoding);
        QCOMPARE(first.value(0), kStudentHeader);

        const imports::Report report = Import(path, Kind::Students, imports::Existing::Skip);
        QCOMPARE(report.outcome, imports::Outcome::Written);
        QCOMPARE(report.added, 3);
        QCOMPARE(report.refusedCount, 0);
        // The nine values come in the table's own column order, which kStored follows. The stored
        // rows differ from the file's in one cell: 2008-1-5 has become 2008-01-05.
        QCOMPARE(db_->Rows(QStringLiteral("select * from student_Form order by student_NO")),
                 kStored);
    }

    // ---- One refused row per rule: its line and the reason, and nothing written.

    void refused_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<QString>("reason");
        const QString students = kStudentHeader.join(u',') + QStringLiteral("\n");
        const QString good = QStringLiteral("S9,赵六,男,2008-1-1,C1,1,2024-9-1,合肥,\n");
        const auto student = [&](const char* row) {
            return students + good + QString::fromUtf8(row) + u'\n';
        };
        const int s = static_cast<int>(Kind::Students);
        QTest::newRow("student: number missing")
            << s << student(",赵七,男,2008-1-1,C1,1,2024-9-1,合肥,") << qint64{3}
            << "请在此输入学生学号!";
        QTest::newRow("student: class missing")
            << s << student("S8,赵七,男,2008-1-1,,1,2024-9-1,合肥,") << qint64{3}
            << "请在此选择学号!";
        // Nine characters against a limit of eight, one past the edge. The limit counts
        // characters, not bytes, of which these take 27 in UTF-8.
        QTest::newRow("student: name too long")
            << s << student("S8,一二三四五六七八九,男,2008-1-1,C1,1,2024-9-1,合肥,") << qint64{3}
            << "姓名不能超过8个字!";
        QTest::newRow("student: sex") << s << student("S8,赵七,M,2008-1-1,C1,1,2024-9-1,合肥,")
                                      << qint64{3} << "性别只能是男或女!";
        QTest::newRow("student: birth date")
            << s << student("S8,赵七,男,2006-13-01,C1,1,2024-9-1,合肥,") << qint64{3}
            << "出生日期应为日期格式(yyyy-mm-dd)!";
        // 2024 is a leap year, so February has 29 days and the 30th is the first day that does not
        // exist.
        QTest::newRow("student: enrolment date")
            << s << student("S8,赵七,男,2006-1-1,C1,1,2024-2-30,合肥,") << qint64{3}
            << "入学日期应为日期格式(yyyy-mm-dd)!";
        QTest::newRow("student: no such class")
            << s << student("S8,赵七,男,2006-1-1,C7,1,2024-9-1,合肥,") << qint64{3}
            << "此班级编号不存在!";
        QTest::newRow("student: number twice, after a quoted line break")
            << s
            << students + QStringLiteral("S9,赵六,男,2008-1-1,C1,1,2024-9-1,合肥,\"两\n行\"\n") +
                   QStringLiteral("s9,赵七,男,2008-1-1,C1,1,2024-9-1,合肥,\n")
            << qint64{4} << "学号不能重复!";

        const int c = static_cast<int>(Kind::Classes);
        const QString classes =
            QStringLiteral("班级编号,班级名称,导员姓名,备注信息\nC5,五班,钱,\n");
        QTest::newRow("class: name missing")
            << c << classes + QStringLiteral("C6,,钱,\n") << qint64{3} << "班级名称不能为空!";
        QTest::newRow("class: counsellor too long")
            << c << classes + QStringLiteral("C6,六班,一二三四五六,\n") << qint64{3}
            << "导员姓名不能超过5个字!";
        QTest::newRow("class: number twice")
            << c << classes + QStringLiteral("c5,六班,钱,\n") << qint64{3} << "此班级编号已存在!";

        const int k = static_cast<int>(Kind::Courses);
        const QString courses = QStringLiteral("课程名,备注,班号\n语文,,C1\n");
        // The space at the start of this reason is part of the message, and the exact comparison
        // fails without it.
        QTest::newRow("course: name missing")
            << k << courses + QStringLiteral(",备注,C1\n") << qint64{3} << " 课程名称不能为空!";
        QTest::newRow("course: no such class")
            << k << courses + QStringLiteral("数学,,C7\n") << qint64{3} << "此班级编号不存在!";
        QTest::newRow("course: twice for one class")
            << k << courses + QStringLiteral("语文,,c1\n") << qint64{3} << "此课程名称已经存在!";

        // These rows lean on what refused() inserts first: student S1 in class C1, the courses 数学
        // and 物理, and 数学 alone as a course of C1.
        const int r = static_cast<int>(Kind::Scores);
        const QString scores =
            QStringLiteral("考试期号,学生班号,学生编号,考试课程,考试分数\n2024A,C1,S1,数学,90\n");
        QTest::newRow("score: period missing")
            << r << scores + QStringLiteral(",C1,S1,数学,90\n") << qint64{3} << "考试期号不能为空!";
        QTest::newRow("score: not a number")
            << r << scores + QStringLiteral("2024B,C1,S1,数学,9a\n") << qint64{3}
            << "考试分数只能是数字!";
        QTest::newRow("score: no such class")
            << r << scores + QStringLiteral("2024B,C7,S1,数学,90\n") << qint64{3}
            << "此班级编号不存在!";
        QTest::newRow("score: no such student")
            << r << scores + QStringLiteral("2024B,C1,S7,数学,90\n") << qint64{3}
            << "此学生编号不存在!";
        // C2 exists and S1 exists, but S1 belongs to C1. C2 does not take 数学 either, so the
        // student's class has to be checked before the course for this reason to be the one given.
        QTest::newRow("score: student of another class")
            << r << scores + QStringLiteral("2024B,C2,S1,数学,90\n") << qint64{3}
            << "该学生不在此班级!";
        QTest::newRow("score: no such course")
            << r << scores + QStringLiteral("2024B,C1,S1,化学,90\n") << qint64{3}
            << "此课程名称不存在!";
        // 物理 is in the list of courses but not paired with C1, whereas 化学 in the case before is in
        // neither table. The two cases tell the two lookups apart.
        QTest::newRow("score: course the class does not take")
            << r << scores + QStringLiteral("2024B,C1,S1,物理,90\n") << qint64{3}
            << "该班级没有此课程!";
        QTest::newRow("score: twice in the file")
            << r << scores + QStringLiteral("2024a,c1,s1,数学,80\n") << qint64{3}
            << "同次同人同科只能添加一次";
    }
    void refused() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(qint64, line);
        QFETCH(QString, reason);
        Insert("insert into student_Form values (?,?,?,?,?,?,?,?,?)",
               {"S1", "钱一", "男", "2008-01-01", "C1", "1", "2024-09-01", "合肥", ""});
        Insert("insert into course_Form values (?,?)", {"数学", ""});
        Insert("insert into course_Form values (?,?)", {"物理", ""});
        Insert("insert into class_Cour values (?,?)", {"C1", "数学"});
        // Five counts joined by slashes make one text, so a single comparison at the end covers
        // the tables a faulty import could have touched, not just the one its kind is named for.
        const QString before = db_->Value(QStringLiteral(
            "select (select count(*) from student_Form) || '/' || (select count(*) from "
            "class_Form) || '/' || (select count(*) from course_Form) || '/' || (select count(*) "
            "from class_Cour) || '/' || (select count(*) from score_Form)"));
        const QString path = folder_ + QStringLiteral("/refused.csv");
        WriteFile(path, text.toUtf8());

        // Existing::Update is the more permissive choice, and a key given twice within one file is
        // refused even so: updating applies to rows the database held before, not to an earlier
        // row of the file.
        const imports::Report report =
            Import(path, static_cast<Kind>(kind), imports::Existing::Update);
        QCOMPARE(report.outcome, imports::Outcome::Refused);
        QCOMPARE(report.refusedCount, 1);
        QCOMPARE(report.added, 1);  // the good row would have gone in
        QCOMPARE(report.refused.at(0).line, line);
        QCOMPARE(report.refused.at(0).reason, reason);
        QCOMPARE(db_->Value(QStringLiteral(
                     "select (select count(*) from student_Form) || '/' || (select count(*) from "
                     "class_Form) || '/' || (select count(*) from course_Form) || '/' || (select "
                     "count(*) from class_Cour) || '/' || (select count(*) from score_Form)")),
                 before);
    }

    // ---- What no entry box takes, no file brings in: a hidden character, or bytes that are
    // no character of the file's set. The row is refused, naming the file's column.

    void refusedCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray header = kStudentHeader.join(u',').toUtf8() + "\n";
        const QByteArray good =
            QStringLiteral("S9,赵六,男,2008-1-1,C1,1,2024-9-1,合肥,\n").toUtf8();
        // The second record of the file with `cell` in column `at` (from 0).
        const auto row = [&](int at, const QByteArray& cell) {
            // A record that would pass as it stands, so the one cell replaced is the only ground
            // for refusing it. The index counts from 0 and the messages from 1: at = 1 is the
            // name, reported as 第 2 列.
            QList<QByteArray> cells = {"S8", "赵七",     "男",   "2008-1-1", "C1",
                                       "1",  "2024-9-1", "合肥", ""};
            cells[at] = cell;
            return header + good + cells.join(',') + "\n";
        };
        const QByteArray bom = "\xEF\xBB\xBF";
        // The length is given because the literal holds a zero byte, at which a constructor
        // without a length would stop. Two characters of three bytes and the zero make 7.
        QTest::newRow("NUL in a name") << "s.csv" << row(1, QByteArray("张\0三", 7))
                                       << "姓名中有控制字符或不可见的字符 (文件第 2 列)!";
        QTest::newRow("right-to-left override in a number")
            << "s.csv" << row(0, "\u202eB001") << "学号中有控制字符或不可见的字符 (文件第 1 列)!";
        QTest::newRow("zero-width space in a name")
            << "s.csv" << row(1, "王\u200b五") << "姓名中有控制字符或不可见的字符 (文件第 2 列)!";
        QTest::newRow("control character in an address")
            << "s.csv" << row(7, "a\x01b") << "家庭住址中有控制字符或不可见的字符 (文件第 8 列)!";
        // The literal is cut in two because a hexadecimal escape takes every hex digit that
        // follows: "\x7f1" would be one escape, not DEL and the digit 1.
        QTest::newRow("DEL in a class") << "s.csv"
                                        << row(4,
                                               "C\x7f"
                                               "1")
                                        << "班级编号中有控制字符或不可见的字符 (文件第 5 列)!";
        QTest::newRow("line break in a box of one line")
            << "s.csv" << row(6, "\"2024-9-1\n\"")
            << "入学日期中有控制字符或不可见的字符 (文件第 7 列)!";
        // The mark at the start settles the set as UTF-8, so the stray byte is judged against it
        // and cannot sway the guess towards another set.
        QTest::newRow("byte that is no UTF-8")
            << "s.csv" << bom + row(1, "赵\xff") << "文件第 2 列中有无法按 UTF-8 读取的字节!";
        // The bad bytes cannot travel through a QString, so a plain S@ is encoded first and
        // replaced in the finished bytes. 0x81 opens a two-byte character, but 0x7f is not allowed
        // as its second byte.
        QTest::newRow("bytes that are no GB18030")
            << "s.csv"
            << Encoded(QString::fromUtf8(row(0, "S@")), "GB18030", false).replace("S@", "S\x81\x7f")
            << "文件第 1 列中有无法按 GB18030 读取的字节!";
        QTest::newRow("control character in a workbook")
            << "s.xlsx" << row(8, "备\x02注")
            << "备注信息中有控制字符或不可见的字符 (文件第 9 列)!";
    }
    void refusedCharacters() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = folder_ + u'/' + name;
        if (name.endsWith(QLatin1String(".xlsx"))) {
            // The same rows as text cells; the library writes a control character as _xHHHH_.
            lxw_workbook* book = workbook_new(path.toUtf8().constData());
            lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
            // Plain splitting is enough here, since no cell of the workbook case holds a comma, a
            // quote or a line break. The final line feed yields a last empty line whose only cell
            // is empty and therefore not written.
            const QList<QByteArray> lines = bytes.split('\n');
            for (int r = 0; r < lines.size(); ++r) {
                const QList<QByteArray> cells = lines[r].split(',');
                for (int c = 0; c < cells.size(); ++c)
                    if (!cells[c].isEmpty())
                        worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                               cells[c].constData(), nullptr);
            }
            QCOMPARE(workbook_close(book), LXW_NO_ERROR);
        } else {
            WriteFile(path, bytes);
        }
        // The character set as the operator picks it: a few lines tell too little to guess.
        const imports::Report report = Import(
            path, Kind::Students, imports::Existing::Skip, false,
            reason.contains(QLatin1String("GB18030")) ? QStringLiteral("GB18030") : QString());
        QCOMPARE(report.outcome, imports::Outcome::Refused);
        QCOMPARE(report.added, 1);
        QCOMPARE(report.refusedCount, 1);
        QCOMPARE(report.refused.at(0).line, 3);
        QCOMPARE(report.refused.at(0).reason, reason);
        QCOMPARE(Count("student_Form"), 0);
    }

    // The character set is told by the file's first megabyte; a byte past it that is no
    // character of that set is still refused, not stored as a replacement character.
    void undecodableByteAfterTheFirstMegabyte() {
        QByteArray bytes = kStudentHeader.join(u',').toUtf8() + "\n";
        // A row takes about 53 bytes in UTF-8, so 30000 of them come to nearly 1.6 million, well
        // past the megabyte. The check below guards this if the rows are ever shortened.
        const int good = 30000;
        for (int i = 0; i < good; ++i)
            bytes +=
                QStringLiteral("S%1,学生,女,2008-01-01,C1,1,2024-09-01,合肥,\n").arg(i).toUtf8();
        QVERIFY(bytes.size() > 1024 * 1024 + 4096);
        // The address ends in the first two bytes of a three-byte character, and the comma comes
        // where the third should be.
        bytes += "S-1,学生,女,2008-01-01,C1,1,2024-09-01,合\xe8\x82,\n";
        const QString path = folder_ + QStringLiteral("/big.csv");
        WriteFile(path, bytes);
        const imports::Report report = Import(path, Kind::Students, imports::Existing::Skip, true);
        QCOMPARE(report.outcome, imports::Outcome::DryRun);
        QCOMPARE(report.added, good);
        QCOMPARE(report.refusedCount, 1);
        QCOMPARE(report.refused.at(0).line, good + 2);
        QCOMPARE(report.refused.at(0).reason, "文件第 8 列中有无法按 UTF-8 读取的字节!");
    }

    // An import that kept nothing says what it checked, not what it added.
    void summaryOfAnImportThatKeptNothing_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("summary");
        // The counts set below are 2 added, 1 updated, 1 skipped and 1 refused out of 5. Where
        // nothing was kept, the first three are summed up as 4 rows that passed; where the import
        // was written or only tried, they are listed one by one.
        QTest::newRow("refused")
            << int(imports::Outcome::Refused)
            << "已检查 5 行: 通过 4 行, 拒绝 1 行\n有行未通过检查, 未写入任何数据。";
        QTest::newRow("failed")
            << int(imports::Outcome::Failed)
            << "已检查 5 行: 通过 4 行, 拒绝 1 行\n导入失败, 未写入任何数据: 磁盘已满";
        QTest::newRow("written")
            << int(imports::Outcome::Written)
            << "共 5 行: 添加 2 行, 更新 1 行, 跳过 1 行, 拒绝 1 行\n导入完成。";
        QTest::newRow("dry run")
            << int(imports::Outcome::DryRun)
            << "共 5 行: 添加 2 行, 更新 1 行, 跳过 1 行, 拒绝 1 行\n试导入完成, 未写入任何数据。";
    }
    void summaryOfAnImportThatKeptNothing() {
        QFETCH(int, outcome);
        QFETCH(QString, summary);
        imports::Report report;
        report.outcome = static_cast<imports::Outcome>(outcome);
        report.rows = 5;
        report.added = 2;
        report.updated = 1;
        report.skipped = 1;
        report.refusedCount = 1;
        // Set for all four outcomes, though only the failed one is expected to show it.
        report.failure = QStringLiteral("磁盘已满");
        QCOMPARE(imports::Summary(report), summary);
    }

    // ---- Importing again: skipped, or updated, never doubled.

    void secondImportSkipsOrUpdates() {
        const QString path = folder_ + QStringLiteral("/s.csv");
        WriteFile(path, CsvText(kStudentHeader, kStudents, u',').toUtf8());
        QCOMPARE(Import(path, Kind::Students, imports::Existing::Skip).added, 3);

        const imports::Report again = Import(path, Kind::Students, imports::Existing::Skip);
        QCOMPARE(again.outcome, imports::Outcome::Written);
        QCOMPARE(again.added, 0);
        QCOMPARE(again.skipped, 3);
        QCOMPARE(Count("student_Form"), 3);

        QList<QStringList> moved = kStudents;
        moved[1][7] = QStringLiteral("马鞍山");
        WriteFile(path, CsvText(kStudentHeader, moved, u',').toUtf8());
        // The file still says 2008-1-5 where the table holds 2008-01-05. Rows have to be compared
        // after the dates are brought into one form, or student 2024001 would count as updated
        // too.
        const imports::Report updated = Import(path, Kind::Students, imports::Existing::Update);
        // The two rows that stay as they are count as skipped and leave no change behind.
        QCOMPARE(updated.updated, 1);
        QCOMPARE(updated.skipped, 2);
        QCOMPARE(Count("student_Form"), 3);
        QCOMPARE(db_->Value(QStringLiteral(
                     "select student_Adr from student_Form where student_NO='2024002'")),
                 "马鞍山");
        // An update is a modify as the screens make it, which the change history keeps.
        QCOMPARE(db_->Value(QStringLiteral(
                     "select count(*) from history_Form where history_Table='student_Form' and "
                     "history_Key='2024002' and history_Old like '%芜湖%' and history_New like "
                     "'%马鞍山%'")),
                 "1");
        // The other two students have entries from being added, whose history_Old is null. An
        // entry with an old side would mean that a row was rewritten without any change.
        QCOMPARE(db_->Value(QStringLiteral(
                     "select count(*) from history_Form where history_Table='student_Form' and "
                     "history_Key in ('2024001', '2024003') and history_Old is not null")),
                 "0");
    }

    // An import is one entry of the history too, saying what was done and by whom; a dry run,
    // a refused file and an import that finds every row as it stands, which change nothing,
    // write none.
    void anImportIsOneEntryOfTheHistory() {
        // The operator is state of the whole process, not of the temporary database, so init does
        // not reset it and the test clears it at its end.
        data::CurrentOperator() = QStringLiteral("clerk3");
        const QString path = folder_ + QStringLiteral("/s.csv");
        const QString entries = QStringLiteral(
            "select history_Key, history_User, history_New from history_Form where "
            "history_Table='import'");
        WriteFile(path, CsvText(kStudentHeader, kStudents, u',').toUtf8());
        QCOMPARE(Import(path, Kind::Students, imports::Existing::Skip, true).outcome,
                 imports::Outcome::DryRun);
        QCOMPARE(db_->Rows(entries), QList<QStringList>{});
        QCOMPARE(Import(path, Kind::Students, imports::Existing::Skip).added, 3);
        // The second writing import finds three rows as they stand, so the comparison below still
        // expects a single entry.
        QCOMPARE(Import(path, Kind::Students, imports::Existing::Skip).skipped, 3);
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const QList<QStringList> written =
            db_->Rows(entries + QStringLiteral(" order by history_No"));
        // The entry's key is the absolute path of the file. The expected list stands in its own
        // parentheses because the preprocessor would take the commas inside its braces as
        // separators of macro arguments.
        QCOMPARE(
            written,
            (QList<QStringList>{
                {absolute, "clerk3",
                 R"({"added":3,"refused":0,"rows":3,"skipped":0,"table":"students","updated":0})"}}));
        QList<QStringList> refused = kStudents;
        // An empty number refuses the first student, which keeps the file out, so the list of
        // entries has to equal the one read before.
        refused[0][0] = QString();
        WriteFile(path, CsvText(kStudentHeader, refused, u',').toUtf8());
        QCOMPARE(Import(path, Kind::Students, imports::Existing::Update).outcome,
                 imports::Outcome::Refused);
        QCOMPARE(db_->Rows(entries + QStringLiteral(" order by history_No")), written);
        data::CurrentOperator().clear();
    }

    // Scores need their class, student and course; their keys are the program's own.
    void scoresAndTheirKeys() {
        Insert("insert into course_Form values (?,?)", {"数学", ""});
        const QString courses = folder_ + QStringLiteral("/c.csv");
        WriteFile(courses, QByteArray("课程名,备注,班号\n数学,,C1\n语文,必修,C1\n语文,,C2\n"));
        const imports::Report pairs = Import(courses, Kind::Courses, imports::Existing::Skip);
        // What counts as added for this kind is the pair of class and course. Three pairs go in,
        // while course_Form grows only from one to two: 数学 was there, and 语文, named twice, is
        // stored once.
        QCOMPARE(pairs.added, 3);
        QCOMPARE(db_->Rows(QStringLiteral("select * from class_Cour order by 1, 2")),
                 (QList<QStringList>{{"C1", "数学"}, {"C1", "语文"}, {"C2", "语文"}}));
        QCOMPARE(Count("course_Form"), 2);

        // The order of the three imports matters: a score is checked against its student and
        // against the course its class takes, so both have to be stored before the scores are
        // read.
        const QString students = folder_ + QStringLiteral("/s.csv");
        WriteFile(students, CsvText(kStudentHeader, kStudents, u',').toUtf8());
        QCOMPARE(Import(students, Kind::Students, imports::Existing::Skip).added, 3);
        const QString scores = folder_ + QStringLiteral("/r.csv");
        WriteFile(scores, QByteArray("期号;班号;学号;课程;成绩\n"
                                     "2024A;C1;2024001;数学;90.5\n2024A;C1;2024002;语文;88\n"
                                     "2024A;C2;2024003;语文;70\n"));
        const imports::Report dry = Import(scores, Kind::Scores, imports::Existing::Skip, true);
        QCOMPARE(dry.outcome, imports::Outcome::DryRun);
        QCOMPARE(dry.added, 3);
        QCOMPARE(Count("score_Form"), 0);

        QCOMPARE(Import(scores, Kind::Scores, imports::Existing::Skip).added, 3);
        const QList<QStringList> keys =
            db_->Rows(QStringLiteral("select score_NO from score_Form"));
        QCOMPARE(keys.size(), 3);
        QSet<QString> distinct;
        for (const QStringList& key : keys) {
            // A key is fourteen digits of which the last two form a number from 10 to 99. Three
            // rows written in quick succession must still get different keys, which the set below
            // checks.
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{12}[1-9][0-9]$"))
                        .match(key.at(0))
                        .hasMatch());
            distinct.insert(key.at(0));
        }
        QCOMPARE(distinct.size(), 3);
        QCOMPARE(db_->Value(
                     QStringLiteral("select score_Val from score_Form where score_Stu='2024001'")),
                 "90.5");

        // An update changes the score and keeps its row key.
        const QString key =
            db_->Value(QStringLiteral("select score_NO from score_Form where score_Stu='2024002'"));
        WriteFile(scores, QByteArray("期号;班号;学号;课程;成绩\n2024A;C1;2024002;语文;95\n"));
        QCOMPARE(Import(scores, Kind::Scores, imports::Existing::Update).updated, 1);
        QCOMPARE(db_->Rows(QStringLiteral(
                     "select score_NO, score_Val from score_Form where score_Stu='2024002'")),
                 (QList<QStringList>{{key, "95"}}));
    }

    // ---- An import that stops writes nothing.

    void cancelRollsBack() {
        const QString path = ManyStudentsFile(folder_, 1500);
        imports::Options options;
        qint64 told = 0;
        // Returning false asks the import to stop. It goes on being told true until 1000 rows are
        // done, so told ends at 1000, and a later value would show that the request was not heeded
        // at once.
        options.progress = [&told](qint64 rows, qint64, qint64) {
            told = rows;
            return rows < 1000;
        };
        QString error;
        const std::optional<imports::Report> report = fixture::ImportGuessed(path, options, error);
        QVERIFY2(report, qPrintable(error));
        QCOMPARE(report->outcome, imports::Outcome::Cancelled);
        QCOMPARE(told, 1000);
        // The count tells how many rows had been accepted when the import stopped; the table stays
        // empty because they are taken back with the rest.
        QCOMPARE(report->added, 1000);
        QCOMPARE(Count("student_Form"), 0);
    }

    // A dry run writes nothing, so it holds no write lock: another desk adds a class in the
    // middle of it, without waiting, and the students it would update stay as they were.
    void aDryRunLetsAnotherDeskWriteMeanwhile() {
        Insert("insert into student_Form values (?,?,?,?,?,?,?,?,?)",
               {"S0", "原名", "男", "2008-01-01", "C1", "", "2024-09-01", "芜湖", ""});
        const QString path = ManyStudentsFile(folder_, 3000);
        imports::Options options;
        options.existing = imports::Existing::Update;
        options.dryRun = true;
        const QString file = db_->file();
        int otherDesk = -1;
        options.progress = [&](qint64 rows, qint64, qint64) {
            // -1 means not tried yet. SQLite's result codes are never negative, so the insert is
            // attempted exactly once, at the first report of 1000 rows or more.
            if (otherDesk != -1 || rows < 1000) return true;
            sqlite3* desk = nullptr;
            // A connection of its own, opened without a busy timeout. If the dry run held the
            // write lock, the insert would return SQLITE_BUSY at once instead of waiting for it,
            // and the check for SQLITE_OK would fail.
            otherDesk = sqlite3_open_v2(QFile::encodeName(file).constData(), &desk,
                                        SQLITE_OPEN_READWRITE, nullptr);
            if (otherDesk == SQLITE_OK)
                otherDesk =
                    sqlite3_exec(desk, "insert into class_Form values ('C9', '九班', '赵', '')",
                                 nullptr, nullptr, nullptr);
            // SQLite hands out a connection object even when opening fails, so it is closed in
            // either case.
            sqlite3_close_v2(desk);
            return true;
        };
        QString error;
        const std::optional<imports::Report> report = fixture::ImportGuessed(path, options, error);
        QVERIFY2(report, qPrintable(error));
        QCOMPARE(report->outcome, imports::Outcome::DryRun);
        QCOMPARE(report->added, 2999);
        QCOMPARE(report->updated, 1);
        QCOMPARE(otherDesk, SQLITE_OK);
        QCOMPARE(db_->Rows("select student_Name, student_Adr from student_Form"),
                 (QList<QStringList>{{"原名", "芜湖"}}));
        QCOMPARE(db_->Value("select class_Name from class_Form where class_NO='C9'"), "九班");
        // The one change is that of the Insert at the top of this test. More would mean that the
        // dry run had left something in the history.
        QCOMPARE(db_->Value("select count(*) from history_Form where history_Table='student_Form'"),
                 "1");
    }

    // A dry run only reads: the file and its write-ahead log stay byte for byte as they were,
    // and its report says what the import then does.
    void aDryRunLeavesTheFileAsItWas_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("existing");
        QTest::addColumn<QList<qint64>>("counts");  // rows, added, updated, skipped, refused
        // Of the three students in the file, 2024002 is stored beforehand under another name and
        // address: two rows to add and one to update.
        QTest::newRow("students, updating") << int(Kind::Students) << int(imports::Existing::Update)
                                            << QList<qint64>{3, 2, 1, 0, 0};
        // The first score, for period 2024A, is stored beforehand and is skipped although its
        // value differs, 60 against 90. The other two, another period and another student, are
        // new.
        QTest::newRow("scores") << int(Kind::Scores) << int(imports::Existing::Skip)
                                << QList<qint64>{3, 2, 0, 1, 0};
    }
    void aDryRunLeavesTheFileAsItWas() {
        QFETCH(int, kind);
        QFETCH(int, existing);
        QFETCH(QList<qint64>, counts);
        Insert("insert into student_Form values (?,?,?,?,?,?,?,?,?)",
               {"2024002", "原名", "女", "2008-02-15", "C1", "", "2024-09-01", "芜湖", ""});
        const QString path = folder_ + QStringLiteral("/dry.csv");
        if (kind == int(Kind::Scores)) {
            Insert("insert into student_Form values (?,?,?,?,?,?,?,?,?)",
                   {"2024001", "张三", "男", "2008-01-05", "C1", "", "2024-09-01", "合肥", ""});
            Insert("insert into course_Form values (?,?)", {"数学", ""});
            Insert("insert into class_Cour values (?,?)", {"C1", "数学"});
            Insert("insert into score_Form values (?,?,?,?,?,?)",
                   {"24010100000010", "2024A", "C1", "2024001", "数学", "60"});
            WriteFile(path, QByteArray("期号,班号,学号,课程,成绩\n2024A,C1,2024001,数学,90\n"
                                       "2024B,C1,2024001,数学,80\n2024A,C1,2024002,数学,70\n"));
        } else {
            WriteFile(path, CsvText(kStudentHeader, kStudents, u',').toUtf8());
        }
        // The order matters: the setup's inserts come first, then the database is settled, then
        // the bytes are read. A difference found after the dry run is then its own doing.
        data::SettleDatabase();
        const QString file = db_->file();
        const QByteArray before = Bytes(file);
        const QByteArray log = Bytes(file + QStringLiteral("-wal"));
        const auto countsOf = [](const imports::Report& report) {
            return QList<qint64>{report.rows, report.added, report.updated, report.skipped,
                                 report.refusedCount};
        };
        const imports::Report dry = Import(path, Kind(kind), imports::Existing(existing), true);
        QCOMPARE(dry.outcome, imports::Outcome::DryRun);
        QCOMPARE(countsOf(dry), counts);
        QVERIFY(Bytes(file) == before);
        QVERIFY(Bytes(file + QStringLiteral("-wal")) == log);
        // An import that writes takes a snapshot named *-import.db first, as
        // killedMidwayWritesNothing checks; a dry run must not leave one.
        QVERIFY(QDir(folder_ + QStringLiteral("/Data/Backups"))
                    .entryList({QStringLiteral("*-import.db")})
                    .isEmpty());

        // The same file is imported in earnest on the same database. The counts can agree only if
        // the dry run counted correctly and left no rows behind, which would now be found as
        // existing.
        const imports::Report real = Import(path, Kind(kind), imports::Existing(existing));
        QCOMPARE(real.outcome, imports::Outcome::Written);
        QCOMPARE(countsOf(real), counts);
    }

    // Many new scores, some updates among them: every row reaches the table, and the history
    // keeps one change per row in the order of the file, an update as the one change it is.
    void manyScoresKeepTheFilesOrder() {
        Insert("insert into student_Form values (?,?,?,?,?,?,?,?,?)",
               {"2024001", "张三", "男", "2008-01-05", "C1", "", "2024-09-01", "合肥", ""});
        Insert("insert into course_Form values (?,?)", {"数学", ""});
        Insert("insert into class_Cour values (?,?)", {"C1", "数学"});
        // Periods P050 and P120 exist before the import, so of 150 rows 148 are added and 2
        // updated.
        for (const char* period : {"P050", "P120"})
            Insert("insert into score_Form values (?,?,?,?,?,?)",
                   {QStringLiteral("2401010000%1").arg(QLatin1String(period).mid(1)), period, "C1",
                    "2024001", "数学", "1"});
        QByteArray csv("期号,班号,学号,课程,成绩\n");
        QStringList periods;
        QStringList values;
        for (int p = 1; p <= 150; ++p) {
            // Padding to three digits makes the order of the texts that of the numbers, so sorting
            // by period gives the values 1 to 150 in turn.
            periods << QStringLiteral("P%1").arg(p, 3, 10, QLatin1Char('0'));
            values << QString::number(p);
            csv += periods.last().toUtf8() + ",C1,2024001,数学," + QByteArray::number(p) + "\n";
        }
        const QString path = folder_ + QStringLiteral("/many-scores.csv");
        WriteFile(path, csv);
        // The highest history number so far separates the changes of the setup above from those of
        // the import.
        const QString last = db_->Value("select max(history_No) from history_Form");
        const imports::Report report = Import(path, Kind::Scores, imports::Existing::Update);
        QCOMPARE(report.outcome, imports::Outcome::Written);
        QCOMPARE(report.added, 148);
        QCOMPARE(report.updated, 2);
        QCOMPARE(db_->Value("select group_concat(score_Val, ' ') from (select score_Val from "
                            "score_Form order by score_Per)"),
                 values.join(u' '));
        // The history names a score by its row key, so the join turns it back into the period. The
        // second column is 1 where the change has an old side, that is, where a row was updated.
        const QList<QStringList> changes = db_->Rows(
            "select s.score_Per, h.history_Old is not null from history_Form h join "
            "score_Form s on s.score_NO = h.history_Key where h.history_No > ? and "
            "h.history_Table = 'score_Form' order by h.history_No",
            {last});
        QStringList order;
        for (const QStringList& change : changes) order << change[0];
        QCOMPARE(order, periods);
        // The list counts from 0 and the periods from 1: index 49 is P050 and index 119 is P120,
        // the two updates. Index 50 is P051, which is new.
        QCOMPARE(changes[49][1], "1");
        QCOMPARE(changes[119][1], "1");
        QCOMPARE(changes[50][1], "0");
    }

    // An import keeps the engine's temporary data in memory: the journal that each row's
    // statement keeps of its own writes (the row, its change in the history, the count) never
    // goes to a temporary file.
    void anImportOpensNoTemporaryFile() {
        const QString path = ManyStudentsFile(folder_, 2000);
        // Created after the input file is written and before the import starts, so that the count
        // covers the import's work.
        TemporaryFiles files;
        const imports::Report report = Import(path, Kind::Students, imports::Existing::Skip);
        QCOMPARE(report.outcome, imports::Outcome::Written);
        QCOMPARE(report.added, 2000);
        QCOMPARE(files.opened(), 0);
    }

    void killedMidwayWritesNothing() {
        const QString path = ManyStudentsFile(folder_, 3000);
        // Settled before the child starts, because two processes then share the database files.
        data::SettleDatabase();
        QProcess child;
        // Starts this very executable. With its own name these make the four arguments main looks
        // for.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--import-and-die"), folder_, path});
        QVERIFY(child.waitForFinished(60000));
        // A process ended by a signal counts as a crash. Had the child got through or failed to
        // start the import, it would have exited normally and this check would fail before the
        // empty table could be mistaken for a success.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(Count("student_Form"), 0);
        QCOMPARE(db_->Value(QStringLiteral("pragma integrity_check")), "ok");
        // The snapshot before the import was taken and is whole.
        QCOMPARE(QDir(folder_ + QStringLiteral("/Data/Backups"))
                     .entryList({QStringLiteral("*-import.db")})
                     .size(),
                 1);
    }

    // ---- The admin tool: the same checks, the report on standard output, the exit codes.

    void adminTool_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<qint64>("students");
        QTest::addColumn<QString>("report");
        const QString good = CsvText(kStudentHeader, kStudents, u',');
        const QString bad = good + QStringLiteral("S8,赵七,男,2006-1-1,C7,1,2024-9-1,合肥,\r\n");
        QTest::newRow("clean") << QStringList{} << good << 0 << qint64{3} << "导入完成。";
        QTest::newRow("dry run") << QStringList{"--dry-run"} << good << 0 << qint64{0}
                                 << "试导入完成, 未写入任何数据。";
        QTest::newRow("a refused row keeps the file out")
            << QStringList{} << bad << 1 << qint64{0} << "第 6 行: 此班级编号不存在!";
        // The exit code stays 1 although three students are written: it tells that rows were
        // refused, not that nothing was imported. Code 0 is left for a run without refusals and 2
        // for wrong arguments.
        QTest::newRow("--skip-refused writes the others")
            << QStringList{"--skip-refused"} << bad << 1 << qint64{3}
            << "共 4 行: 添加 3 行, 更新 0 行, 跳过 0 行, 拒绝 1 行";
        QTest::newRow("usage") << QStringList{"--kind", "pupils"} << good << 2 << qint64{0} << "";
        // 2 << 20 is 2097152 characters on one line, twice the limit of 1 MB. The three good
        // records before it are not kept either.
        QTest::newRow("a line past any record refuses the file")
            << QStringList{} << good + QString(2 << 20, u'x') << 1 << qint64{0}
            << "文件第 6 行起的一行超过 1 MB, 此文件不予读取";
    }
    void adminTool() {
        QFETCH(QStringList, options);
        QFETCH(QString, text);
        QFETCH(int, exitCode);
        QFETCH(qint64, students);
        QFETCH(QString, report);
        const QString path = folder_ + QStringLiteral("/admin.csv");
        // The tool is not told the character set, so it has to recognise GB18030 itself. Its
        // output is read as UTF-8 whatever set the file is in.
        WriteFile(path, Encoded(text, "GB18030", false));
        data::SettleDatabase();
        QStringList args = {"import", "--from", path, "--data-dir", folder_};
        // The usage case brings its own --kind with a wrong value; adding the default as well
        // would give the option twice.
        if (!options.contains(QStringLiteral("--kind")))
            args << "--kind"
                 << "students";
        QProcess admin;
        admin.start(QStringLiteral(QUILLON_ADMIN), args + options);
        QVERIFY(admin.waitForFinished(60000));
        const QString output = QString::fromUtf8(admin.readAllStandardOutput());
        QVERIFY2(admin.exitCode() == exitCode,
                 qPrintable(output + QString::fromUtf8(admin.readAllStandardError())));
        // The usage case expects an empty text, which any output contains, so for it only the exit
        // code and the number of students are checked.
        QVERIFY2(output.contains(report), qPrintable(output));
        QCOMPARE(Count("student_Form"), students);
    }

    // ---- Every lookup of a row finds it through an index.

    void everyLookupSearchesAnIndex_data() {
        QTest::addColumn<QString>("statement");
        // The importer itself lists its statements, so one added to that list is tested here
        // without any change to this file.
        for (const QString& statement : imports::BoundStatements())
            QTest::newRow(qPrintable(statement)) << statement;
    }
    void everyLookupSearchesAnIndex() {
        QFETCH(QString, statement);
        QStringList steps;
        // SQLite gives a step of the plan per row, with its wording in the last column. One dummy
        // value is bound for each question mark counted, which holds as long as no statement has
        // one inside a text literal.
        for (const QStringList& row :
             db_->Rows(QStringLiteral("explain query plan ") + statement,
                       QStringList(statement.count(u'?'), QStringLiteral("x"))))
            steps << row.last();
        const QString plan = steps.join(QStringLiteral(" | "));
        QVERIFY2(plan.contains(QLatin1String("USING INDEX")) ||
                     plan.contains(QLatin1String("USING COVERING INDEX")),
                 qPrintable(plan));
        // The check above is not enough, as a plan can name an index and still walk through all of
        // it: SCAN student_Form USING COVERING INDEX would pass there and fails here.
        QVERIFY2(!plan.contains(
                     QRegularExpression(QStringLiteral("SCAN (student|score|class|course)_"))),
                 qPrintable(plan));
    }

    // ---- The mapping: captions of the grids, column names, or no header at all.

    void mapping_data() {
        QTest::addColumn<QStringList>("firstRow");
        QTest::addColumn<bool>("header");
        // The list runs over the fields of a score in fixed order: period, class, student, course,
        // value. Each entry is the file's column for that field, counted from 0, or -1 where the
        // file has none.
        QTest::addColumn<std::vector<int>>("columns");
        // The period stands in column 2, the class in 4, the student in 1, the course in 3 and the
        // value in 0, hence 2, 4, 1, 3, 0. The blanks around 考试期号 must not keep it from being
        // recognised.
        QTest::newRow("grid captions, in another order")
            << QStringList{"考试分数", "学生编号", " 考试期号 ", "考试课程", "学生班号"} << true
            << std::vector<int>{2, 4, 1, 3, 0};
        QTest::newRow("column names, any case")
            << QStringList{"SCORE_PER", "score_cla", "score_Stu", "score_Cou", "score_Val"} << true
            << std::vector<int>{0, 1, 2, 3, 4};
        QTest::newRow("a column left out") << QStringList{"学号", "班号", "课程", "成绩"} << true
                                           << std::vector<int>{-1, 1, 0, 2, 3};
        // No cell here is a known caption, so the row is taken as data, not as a header, and the
        // columns are assigned from left to right.
        QTest::newRow("no header: the columns in order")
            << QStringList{"2024A", "C1", "S1", "数学", "90"} << false
            << std::vector<int>{0, 1, 2, 3, 4};
    }
    void mapping() {
        QFETCH(QStringList, firstRow);
        QFETCH(bool, header);
        QFETCH(std::vector<int>, columns);
        const imports::Mapping mapping = imports::GuessMapping(Kind::Scores, firstRow);
        QCOMPARE(mapping.headerRow, header);
        QCOMPARE(mapping.columns, columns);
        // The mapping has to be accepted exactly when the period has a column. Among these cases
        // only the one with a column left out lacks it, and it must be given a problem to show.
        QCOMPARE(imports::MappingProblem(Kind::Scores, mapping).isEmpty(), columns.at(0) >= 0);
    }
};

// Written out in place of Qt Test's macro because the program has a second role. The application
// object comes first, since applicationFilePath, used to start the child, needs one.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Checked before Qt Test sees the arguments, which would reject an option it does not know.
    // The two paths are decoded from the local 8-bit encoding, the one in which QProcess passed
    // them.
    if (argc == 4 && qstrcmp(argv[1], "--import-and-die") == 0)
        return ImportAndDie(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestImports test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_imports.moc"
