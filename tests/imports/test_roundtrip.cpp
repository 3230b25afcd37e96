// A table exported by quillon-admin and imported back by it is the table it was, to the byte:
// texts that look like formulas, quotes, separators, line breaks, leading zeros, escapes of
// the workbook format, in every column the import takes, through CSV and through .xlsx.
// Importing it over the same records changes nothing and writes no history.

#include <pwd.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "fixture/testdb.h"
#include "fixture/tool.h"

namespace {

// Class numbers, student numbers and course names that are keys elsewhere, hostile too.
const QStringList kClasses = {"=C1", "'+C2", "007", "a,b\"c"};
const QStringList kCourses = {"=SUM(A1)", "'-课程", "_x0041_", "数学, 一"};

// Every row holds what the screens could have stored: each value within its box's length, the
// dates as the register writes them, line breaks only in the boxes of several lines.
void Fill(const fixture::TempDatabase& db) {
    const QStringList classNames = {"=1+1", "''=班", "\"一\"班", "_x0D_"};
    const QStringList teachers = {"@王", "-李", "'", "张,\"三\""};
    const QStringList classRemarks = {"第一行\r\n第二行", "=HYPERLINK(\"x\")", "_x000D_", ""};
    for (int i = 0; i < kClasses.size(); ++i)
        db.Exec(QStringLiteral("insert into class_Form values (?,?,?,?)"),
                {kClasses[i], classNames[i], teachers[i], classRemarks[i]});
    const QStringList courseRemarks = {"\n=1", "'@x", "a\rb", "_x005F_x0041_"};
    for (int i = 0; i < kCourses.size(); ++i) {
        db.Exec(QStringLiteral("insert into course_Form values (?,?)"),
                {kCourses[i], courseRemarks[i]});
        for (const QString& number : kClasses)
            db.Exec(QStringLiteral("insert into class_Cour values (?,?)"), {number, kCourses[i]});
    }
    const QList<QStringList> students = {
        {"=1+1", "=1+1", "男", "2008-01-05", kClasses[0], "+861380000000", "2024-09-01",
         "合肥\"长江\"路\n2号", "@SUM(A1:A9)"},
        {"'=2", "''=x", "女", "2007-12-31", kClasses[1], "-0551", "2024-09-02", "=A1,B1", "\r\n-1"},
        {"0012345678", "张\"三\"", "男", "2008-02-29", kClasses[2], "007", "2024-09-01", "'", "''"},
        {"_x0041_", "_x000D_", "女", "2006-10-10", kClasses[3], "=2*3", "2023-09-01", "a\r\nb\rc",
         "+\"引号\", 逗号"},
    };
    for (const QStringList& row : students)
        db.Exec(QStringLiteral("insert into student_Form values (?,?,?,?,?,?,?,?,?)"), row);
    const QStringList periods = {"=2024", "'-1", "2024,A", "0001"};
    const QStringList scores = {"90.5", "007", "100", "1.", "0", "90.50", "12345678.5", ".5"};
    int key = 0;
    for (int s = 0; s < students.size(); ++s) {
        for (int p = 0; p < 2; ++p, ++key)
            db.Exec(QStringLiteral("insert into score_Form values (?,?,?,?,?,?)"),
                    {QStringLiteral("0612011000%1").arg(10 + key, 4, 10, QLatin1Char('0')),
                     periods[(s + p) % periods.size()], students[s][4], students[s][0],
                     kCourses[(s + p) % kCourses.size()], scores[key % scores.size()]});
    }
}

QString Kind(const QString& table) {
    if (table == QLatin1String("student_Form")) return QStringLiteral("students");
    if (table == QLatin1String("score_Form")) return QStringLiteral("scores");
    if (table == QLatin1String("class_Form")) return QStringLiteral("classes");
    return QStringLiteral("courses");
}

}  // namespace

class TestRoundTrip : public QObject {
    Q_OBJECT

    QList<QStringList> Table(const fixture::TempDatabase& db, const QString& table,
                             const QString& columns = QStringLiteral("*")) const {
        return db.Rows(QStringLiteral("select %1 from %2 order by 1, 2").arg(columns, table));
    }

  private Q_SLOTS:
    void exportedFileImportsBackAsItWas_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("format");
        for (const char* table :
             {"student_Form", "score_Form", "class_Form", "course_Form", "class_Cour"})
            for (const char* format : {"csv", "xlsx"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(table, format)))
                    << table << format;
    }

    void exportedFileImportsBackAsItWas() {
        QFETCH(QString, table);
        QFETCH(QString, format);
        fixture::TempDatabase db;
        Fill(db);
        QTemporaryDir home;
        const QString file = home.filePath(table + u'.' + format);
        const QStringList where = {QStringLiteral("--data-dir"), db.folder()};
        const fixture::ToolRun exported = fixture::Admin(
            QStringList{"export", "--table", table, "--format", format, "--to", file} + where,
            home.path());
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.output));
        const QList<QStringList> before = Table(db, table);
        const QString lastChange =
            db.Value(QStringLiteral("select coalesce(max(history_No), 0) from history_Form"));

        // Over the same records: every row is found unchanged.
        const fixture::ToolRun again = fixture::Admin(
            QStringList{"import", "--kind", Kind(table), "--from", file, "--update"} + where,
            home.path());
        QVERIFY2(again.exitCode == 0, qPrintable(again.output));
        QVERIFY2(
            again.output.contains(
                QStringLiteral("添加 0 行, 更新 0 行, 跳过 %1 行, 拒绝 0 行").arg(before.size())),
            qPrintable(again.output));
        QCOMPARE(Table(db, table), before);
        QCOMPARE(db.Value(QStringLiteral("select count(*) from history_Form where history_No > ?"),
                          {lastChange}),
                 "0");

        // Into a table without them: the same rows again (a score gets a key of its own).
        db.Exec(QStringLiteral("delete from %1").arg(table));
        const fixture::ToolRun back = fixture::Admin(
            QStringList{"import", "--kind", Kind(table), "--from", file} + where, home.path());
        QVERIFY2(back.exitCode == 0, qPrintable(back.output));
        if (table == QLatin1String("score_Form")) {
            const QString values =
                QStringLiteral("score_Per, score_Cla, score_Stu, score_Cou, score_Val");
            QList<QStringList> expected;
            for (const QStringList& row : before) expected << row.mid(1);
            std::sort(expected.begin(), expected.end());
            QList<QStringList> imported = Table(db, table, values);
            std::sort(imported.begin(), imported.end());
            QCOMPARE(imported, expected);
        } else {
            QCOMPARE(Table(db, table), before);
        }
    }

    // A change the admin tool makes is in the history under the account that ran it.
    void theToolNamesItsOperator() {
        fixture::TempDatabase db;
        Fill(db);
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("classes.csv"));
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("班级编号,班级名称,导员姓名,备注信息\r\n007,七班,赵,改过\r\nC9,九班,钱,\r\n");
        csv.close();
        const QString lastChange =
            db.Value(QStringLiteral("select coalesce(max(history_No), 0) from history_Form"));
        const fixture::ToolRun run = fixture::Admin(
            {"import", "--kind", "classes", "--from", file, "--update", "--data-dir", db.folder()},
            home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        const passwd* account = getpwuid(geteuid());
        QVERIFY(account);
        const QString name =
            QStringLiteral("quillon-admin:") + QString::fromLocal8Bit(account->pw_name);
        QCOMPARE(
            db.Rows(QStringLiteral("select history_User, history_Key, history_Old is null from "
                                   "history_Form where history_No > ? order by "
                                   "history_No"),
                    {lastChange}),
            (QList<QStringList>{{name, "007", "0"},
                                {name, "C9", "1"},
                                // and the import itself, one entry of its own
                                {name, QFileInfo(file).absoluteFilePath(), "1"}}));
    }
};

QTEST_GUILESS_MAIN(TestRoundTrip)
#include "test_roundtrip.moc"
