// The change history, as the screens' own statements write it: one change per operator action,
// with its operator, key and both sides, and nothing of a change that did not happen. On the
// file and on the server alike.

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "data/engine.h"
#include "data/history.h"
#include "data/runquery.h"
#include "data/transaction.h"
#include "fixture/enginedb.h"
#include "fixture/testdb.h"
#include "shared/passwords.h"
#include "shared/session.h"

namespace {

// initTestCase makes this the current user, so an entry written through the program's own
// statements must carry it in history_User.
constexpr auto kOperator = "clerk7";

// One statement of a screen's action: a delete through RunQuery, or (when `table` is given)
// an append through the row set of all the table's columns, as the screens append.
struct Step {
    // sql and values count only while table is empty: Run chooses its branch by table.isEmpty(),
    // not by looking at sql.
    QString sql;
    QStringList values;
    QString table;
    // The values are matched to columns by position, so they must stand in the order in which
    // "select *" gives the table's columns.
    QStringList row;
};
using Steps = QList<Step>;

// Leaves table empty, which is what sends the step down Run's RunQuery branch.
Step Delete(const QString& sql, const QStringList& values) { return {sql, values, {}, {}}; }
// A named table turns the step into an append; sql and values stay empty because Run builds its
// own select.
Step Append(const QString& table, const QStringList& row) { return {{}, {}, table, row}; }

// Runs the steps, inside one transaction when `together`; false when one failed.
bool Run(const Steps& steps, bool together, QString& status) {
    // Every early return below destroys the transaction uncommitted. aFailedChangeLeavesNoEntry
    // relies on this to get the deleted row back and to lose the entry written for it.
    std::optional<data::Transaction> transaction;
    if (together) transaction.emplace(data::Transaction::Write);
    for (const Step& step : steps) {
        if (step.table.isEmpty()) {
            // The outcome is read from status alone, since a delete gives no rows to look at. A
            // delete that meets no row is no failure either: "course given to a class" starts with
            // one.
            data::RunQuery(step.sql, step.values, status);
            if (data::IsFailure(status)) return false;
            continue;
        }
        // The select is there to obtain a row set with all the table's columns; the rows it may
        // already hold are not read.
        auto rows = data::RunQuery("select * from " + step.table, {}, status);
        if (!rows) return false;
        rows->AddNew();
        // Field i takes value i, so {"C1", "一班", "王", ""} fills class_NO, class_Name, class_Tea
        // and class_Rem in turn.
        for (int i = 0; i < step.row.size(); ++i) rows->Fields(i).SetValue(step.row.at(i));
        const bool added = rows->Update(status);
        // Closed before the result is tested, so the row set is let go on the failing path as
        // well, and before the transaction commits or ends.
        rows->Close();
        if (!added) return false;
    }
    // Without a transaction, reaching this point is success. With one, the steps count as done
    // only if the commit succeeds too, and its message ends up in status.
    return !transaction || transaction->Commit(status);
}

// "column=value" of every column of one side of a change, in table order.
QString Side(const QString& table, const QString& oldJson, const QString& newJson, bool old) {
    // HistoryValues lists the columns of a one-sided change too, so an absent side is answered
    // here with an empty text. That is how the tables of cases below write the before of an add
    // and the after of a delete.
    if ((old ? oldJson : newJson).isEmpty()) return {};
    QStringList parts;
    for (const data::HistoryValue& v : data::HistoryValues(table, oldJson, newJson))
        parts << v.column + "=" + (old ? v.oldValue : v.newValue);
    return parts.join('|');
}

// The expected texts list the columns in table order, class_Tea before class_Rem. The stored JSON
// has its keys sorted, class_Rem before class_Tea, so these texts also test that HistoryValues
// restores the order.
const QString kClass = "class_NO=C1|class_Name=一班|class_Tea=王|class_Rem=";
const QString kStudent =
    "student_NO=S1|student_Name=张三|student_Sex=男|student_Bir=2005-01-02|student_Cla=C1|"
    "student_Tel=123|student_Esd=2023-09-01|student_Adr=北京|student_Rem=";
const QString kScore =
    "score_NO=K1|score_Per=2024-1|score_Cla=C1|score_Stu=S1|score_Cou=数学|score_Val=80";
// The rows hold the same values as the expected texts above, position for position. Changing one
// means changing the other.
const QStringList kClassRow{"C1", "一班", "王", ""};
const QStringList kStudentRow{"S1",         "张三", "男", "2005-01-02", "C1", "123",
                              "2023-09-01", "北京", ""};
// score_Stu, the fourth value, is where the history of a score is expected to take its student
// from.
const QStringList kScoreRow{"K1", "2024-1", "C1", "S1", "数学", "80"};

// Builds an insert without a column list, so row must give a value for each column, in table
// order. The values are put between single quotes as they are and must hold none themselves.
// Seed("class_Cour", {"C1", "数学"}) gives "insert into class_Cour values ('C1', '数学')".
QString Seed(const QString& table, const QStringList& row) {
    QStringList quoted;
    for (const QString& value : row) quoted << "'" + value + "'";
    return QStringLiteral("insert into %1 values (%2)").arg(table, quoted.join(", "));
}

}  // namespace

// Makes Steps usable as a column of a Qt test data table, which keeps its cells by metatype. The
// macro specialises a template of Qt's and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Steps)

class TestHistory : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt runs this once, ahead of the first test. The temporary environment comes first, so that
    // whatever the tests open afterwards is looked up there.
    void initTestCase() {
        fixture::UseTemporaryEnvironment();
        shared::CurrentUser() = kOperator;
        qInfo("engine: %s", fixture::OnServer() ? "server" : "file");
    }

    // Each screen action's statements, each giving exactly one change.
    void eachActionIsOneChange_data() {
        QTest::addColumn<QStringList>("seed");
        QTest::addColumn<Steps>("steps");
        // True for each case with an append, false for a lone delete. For a modify it is
        // essential, since its two halves become one change only inside a common transaction.
        QTest::addColumn<bool>("together");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        // The expected history_Stu: the student's own number for student_Form, the number in
        // score_Stu or prize_Stu for scores and rewards, and empty for tables that belong to no
        // student.
        QTest::addColumn<QString>("student");
        // An add has an empty before and a delete an empty after; only a modify fills both.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        const QString deleteClass = "delete from class_Form where class_NO=?";
        const QString deleteStudent = "delete from student_Form where student_NO=?";
        const QString deleteScore = "delete from score_Form where score_NO=?";
        const QString deletePair = "delete from class_Cour where class_NO=? and course_Name=?";
        QStringList renamed = kClassRow;
        // Index 1 is class_Name. The key at index 0 stays C1, as the two halves of a modify are
        // matched by table and key.
        renamed[1] = "二班";
        QStringList moved = kStudentRow;
        // Index 7 is student_Adr, so the expected text differs from kStudent in the address alone.
        moved[7] = "上海";
        QStringList corrected = kScoreRow;
        // Index 5 is score_Val.
        corrected[5] = "88";

        QTest::newRow("class add")
            << QStringList{} << Steps{Append("class_Form", kClassRow)} << true << "class_Form"
            << "C1"
            << ""
            << "" << kClass;
        // A modify is a delete followed by an append of the same key. The seeded row gives the
        // before side, the appended one the after side, and one entry must hold both.
        QTest::newRow("class modify")
            << QStringList{Seed("class_Form", kClassRow)}
            << Steps{Delete(deleteClass, {"C1"}), Append("class_Form", renamed)} << true
            << "class_Form"
            << "C1"
            << "" << kClass << QString(kClass).replace("一班", "二班");
        QTest::newRow("class delete") << QStringList{Seed("class_Form", kClassRow)}
                                      << Steps{Delete(deleteClass, {"C1"})} << false << "class_Form"
                                      << "C1"
                                      << "" << kClass << "";
        QTest::newRow("student add")
            << QStringList{} << Steps{Append("student_Form", kStudentRow)} << true << "student_Form"
            << "S1"
            << "S1"
            << "" << kStudent;
        QTest::newRow("student modify")
            << QStringList{Seed("student_Form", kStudentRow)}
            << Steps{Delete(deleteStudent, {"S1"}), Append("student_Form", moved)} << true
            << "student_Form"
            << "S1"
            << "S1" << kStudent << QString(kStudent).replace("北京", "上海");
        QTest::newRow("student delete")
            << QStringList{Seed("student_Form", kStudentRow)}
            << Steps{Delete(deleteStudent, {"S1"})} << false << "student_Form"
            << "S1"
            << "S1" << kStudent << "";
        QTest::newRow("score add")
            << QStringList{} << Steps{Append("score_Form", kScoreRow)} << true << "score_Form"
            << "K1"
            << "S1"
            << "" << kScore;
        QTest::newRow("score modify")
            << QStringList{Seed("score_Form", kScoreRow)}
            << Steps{Delete(deleteScore, {"K1"}), Append("score_Form", corrected)} << true
            << "score_Form"
            << "K1"
            << "S1" << kScore << QString(kScore).replace("Val=80", "Val=88");
        QTest::newRow("score delete") << QStringList{Seed("score_Form", kScoreRow)}
                                      << Steps{Delete(deleteScore, {"K1"})} << false << "score_Form"
                                      << "K1"
                                      << "S1" << kScore << "";
        // "<<": the pair is deleted and appended again; a new pair is an add.
        QTest::newRow("course given to a class")
            << QStringList{}
            << Steps{Delete(deletePair, {"C1", "数学"}), Append("class_Cour", {"C1", "数学"})}
            << true << "class_Cour"
            << "C1/数学"
            << ""
            << ""
            << "class_NO=C1|course_Name=数学";
        QTest::newRow("course taken from a class")
            << QStringList{Seed("class_Cour", {"C1", "数学"})}
            << Steps{Delete(deletePair, {"C1", "数学"})} << false << "class_Cour"
            << "C1/数学"
            << ""
            << "class_NO=C1|course_Name=数学"
            << "";
        QTest::newRow("course added to the catalogue")
            << QStringList{} << Steps{Append("course_Form", {"数学", "必修"})} << true
            << "course_Form"
            << "数学"
            << ""
            << ""
            << "course_Name=数学|course_Rem=必修";
        QTest::newRow("reward kind added")
            << QStringList{} << Steps{Append("prize_Form", {"三好", ""})} << true << "prize_Form"
            << "三好"
            << ""
            << ""
            << "prize_Name=三好|prize_Rem=";
        // The key is the reward's own number P1, while S1 from prize_Stu goes to history_Stu, so
        // that the reward shows up in that student's history.
        QTest::newRow("reward given")
            << QStringList{} << Steps{Append("prize_Stud", {"P1", "S1", "2024-05-04", "三好"})}
            << true << "prize_Stud"
            << "P1"
            << "S1"
            << ""
            << "prize_No=P1|prize_Stu=S1|prize_Date=2024-05-04|prize_Kind=三好";
        QTest::newRow("reward taken back")
            << QStringList{Seed("prize_Stud", {"P1", "S1", "2024-05-04", "三好"})}
            << Steps{Delete("delete from prize_Stud where prize_No=?", {"P1"})} << false
            << "prize_Stud"
            << "P1"
            << "S1"
            << "prize_No=P1|prize_Stu=S1|prize_Date=2024-05-04|prize_Kind=三好"
            << "";
        // The stored value is shown as a mask, so the text "hash-one" must not appear on either
        // side.
        QTest::newRow("operator added")
            << QStringList{}
            << Steps{Append("user_Form", {"li", "hash-one", "2024-01-02 03:04:05"})} << true
            << "user_Form"
            << "li"
            << ""
            << ""
            << "user_ID=li|user_PWD=******|user_Date=2024-01-02 03:04:05";
        // Both masks would look alike, so the new side carries an added mark that tells a replaced
        // password from an untouched one.
        QTest::newRow("password change")
            << QStringList{Seed("user_Form", {"li", "hash-one", "2024-01-02 03:04:05"})}
            << Steps{Delete("delete from user_Form where user_ID=?", {"li"}),
                     Append("user_Form", {"li", "hash-two", "2024-02-03 04:05:06"})}
            << true << "user_Form"
            << "li"
            << ""
            << "user_ID=li|user_PWD=******|user_Date=2024-01-02 03:04:05"
            << "user_ID=li|user_PWD=****** (已更改)|user_Date=2024-02-03 04:05:06";
    }
    // Runs one case on a database of its own: seed, remember the newest entry, run the steps, then
    // look only at what came after it.
    void eachActionIsOneChange() {
        QFETCH(QStringList, seed);
        QFETCH(Steps, steps);
        QFETCH(bool, together);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, student);
        QFETCH(QString, before);
        QFETCH(QString, after);
        fixture::TempDatabase db(fixture::OnServer());
        for (const QString& sql : seed) db.Exec(sql);
        // The seeds are recorded like other changes, so their entries have to be left out by
        // number. The coalesce turns the null that max gives for an empty history into 0, which
        // "history_No > ?" can compare with.
        const QString last = db.Value("select coalesce(max(history_No), 0) from history_Form");
        // The clock is read before and after the steps, in the format of history_Time. In that
        // format text order is time order, so plain string comparison will do.
        const QString start = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
        QString status;
        QVERIFY2(Run(steps, together, status), qPrintable(status));
        const QString end = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");

        const auto changes = db.Rows(
            "select history_Time, history_User, history_Table, history_Key, "
            "coalesce(history_Stu, ''), coalesce(history_Old, ''), coalesce(history_New, '') "
            "from history_Form where history_No > ?",
            {last});
        // Two entries for a modify, or an extra one for a delete that met nothing, fail here. The
        // check also guards the first() below against an empty list.
        QCOMPARE(changes.size(), 1);
        const QStringList& change = changes.first();
        // Both bounds are inclusive because the times have whole seconds, and a quick action
        // starts and ends within the same one.
        QVERIFY2(change[0] >= start && change[0] <= end, qPrintable(change[0]));
        // Positions 1 to 4 are user, table, key and student. Position 0 is the time checked above,
        // and 5 and 6 are the old and new JSON.
        QCOMPARE(change.mid(1, 4), (QStringList{kOperator, table, key, student}));
        QCOMPARE(Side(table, change[5], change[6], true), before);
        QCOMPARE(Side(table, change[5], change[6], false), after);
    }

    // The halves of a modify pair only within their transaction: a delete and a later add
    // of the same key are two changes.
    void aDeleteAndALaterAddAreTwoChanges() {
        fixture::TempDatabase db(fixture::OnServer());
        db.Exec(Seed("class_Form", kClassRow));
        // Taken after the seed, so the seeded add of C1 is not counted among the two changes.
        const QString last = db.Value("select max(history_No) from history_Form");
        QString status;
        // The delete is finished and committed on its own before the append opens its transaction,
        // so the append finds no half of its own to join.
        QVERIFY(Run({Delete("delete from class_Form where class_NO=?", {"C1"})}, false, status));
        QVERIFY(Run({Append("class_Form", kClassRow)}, true, status));
        // Each pair says whether old and new are null. {"0", "1"} is the delete, which has an old
        // side only, and {"1", "0"} the add, which has a new side only.
        QCOMPARE(db.Rows("select case when history_Old is null then 1 else 0 end, case when "
                         "history_New is null then 1 else 0 end from history_Form "
                         "where history_No > ? order by history_No",
                         {last}),
                 (QList<QStringList>{{"0", "1"}, {"1", "0"}}));
    }

    // A change that fails and rolls back leaves no entry: the new row cannot be written (its
    // date is no date), so the delete goes back too, and with it its half of the change.
    void aFailedChangeLeavesNoEntry_data() {
        QTest::addColumn<bool>("modify");
        QTest::newRow("modify") << true;
        QTest::newRow("add") << false;
    }
    void aFailedChangeLeavesNoEntry() {
        QFETCH(bool, modify);
        fixture::TempDatabase db(fixture::OnServer());
        db.Exec(Seed("student_Form", kStudentRow));
        const QString last = db.Value("select max(history_No) from history_Form");
        QStringList broken = kStudentRow;
        // The add takes the unused key S2, so that nothing but the date can make it fail; with S1
        // a duplicate key would do so as well. The modify can reuse S1 because its delete has gone
        // before.
        broken[0] = modify ? "S1" : "S2";
        // Index 3 is student_Bir.
        broken[3] = "not a date";
        Steps steps{Append("student_Form", broken)};
        // The delete has to come first: it succeeds and writes its half of the change, and only
        // then does the append fail. That half is what the rollback must take away again.
        if (modify) steps.prepend(Delete("delete from student_Form where student_NO=?", {"S1"}));
        QString status;
        QVERIFY(!Run(steps, true, status));
        QCOMPARE(db.Value("select count(*) from history_Form where history_No > ?", {last}), "0");
        // One row in both cases: the modify has its deleted S1 back, and the add never gained its
        // S2.
        QCOMPARE(db.Value("select count(*) from student_Form"), "1");
    }

    // Neither the password nor anything made from it reaches the history.
    void aPasswordChangeKeepsNoPassword() {
        fixture::TempDatabase db(fixture::OnServer());
        // Should the account not be there, this would be empty, and as each text contains the
        // empty one, the check at the end would fail rather than pass unnoticed.
        const QString oldHash =
            db.Value("select user_PWD from user_Form where user_ID=?", {fixture::kUser});
        const QString newHash = shared::HashPassword("n3w-pass");
        QString status;
        QVERIFY(Run({Delete("delete from user_Form where user_ID=?", {fixture::kUser}),
                     Append("user_Form", {fixture::kUser, newHash, "2024-02-03 04:05:06"})},
                    true, status));
        QString everything;
        // Reads the whole history and not just the new entry, so the add of the first account is
        // searched too.
        for (const QStringList& change :
             db.Rows("select coalesce(history_Old, '') || coalesce(history_New, '') "
                     "from history_Form"))
            everything += change.first() + ' ';
        // Shows that the password change was recorded at all. Without this, an empty history would
        // satisfy the checks below.
        QVERIFY(everything.contains(data::kPasswordChanged));
        // "$argon2" is the beginning of an Argon2 hash in its usual text form, so it also catches
        // a hash other than the two known here.
        for (const QString& secret : {oldHash, newHash, QString("n3w-pass"), QString("$argon2")})
            QVERIFY2(!everything.contains(secret), qPrintable(secret));
    }

    // A database made before the history gets it on its first open, once, and then records.
    void anOlderDatabaseIsUpgraded() {
        if (fixture::OnServer()) QSKIP("the file's own upgrade; the server's is tested below");
        fixture::TempDatabase db;
        const auto triggers = db.Rows(
            "select name from sqlite_master where type = 'trigger' and name like "
            "'%history%'");
        // Counted before anything is dropped, so that the same number after the upgrade shows a
        // complete set, and so that the loop below has something to drop.
        QCOMPARE(triggers.size(), 16);
        for (const QStringList& trigger : triggers) db.Exec("drop trigger " + trigger[0]);
        db.Exec("drop table history_Form");
        QString status;
        // The table the triggers wrote to is gone, so this append can be recorded only if opening
        // the database makes the history first. The second append then meets a finished upgrade.
        QVERIFY(Run({Append("class_Form", kClassRow)}, false, status));
        QVERIFY(Run({Append("class_Form", {"C2", "二班", "李", ""})}, false, status));
        // The first account's entry went with the dropped table, and the upgrade makes up none for
        // existing rows. Had the second open rebuilt the table, C1 would be gone as well.
        QCOMPARE(db.Value("select group_concat(history_Key) from history_Form"), "C1,C2");
        QCOMPARE(db.Rows("select name from sqlite_master where type = 'trigger' and name like "
                         "'%history%'")
                     .size(),
                 16);
        QString error;
        sqlite3* raw = nullptr;
        // UpgradeToHistory works on a bare SQLite handle, so the test opens one of its own next to
        // the program's.
        QCOMPARE(
            sqlite3_open_v2(QFile::encodeName(db.file()), &raw, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        QVERIFY2(data::UpgradeToHistory(raw, error), qPrintable(error));  // a second time: nothing
        sqlite3_close_v2(raw);
        // Still the two entries of C1 and C2: the repeated upgrade neither cleared the history nor
        // added to it.
        QCOMPARE(db.Value("select count(*) from history_Form"), "2");
    }

    // Each entry's hash follows from the entry before: an entry altered, removed or slipped in
    // from outside breaks the chain at that entry and nowhere else, and the program's own
    // changes (a modify folds its two halves into one entry afterwards) never break it.
    void tamperingBreaksTheChainWhereItHappened_data() {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<int>("brokenAt");  // 0: whole
        QTest::newRow("nothing done") << "" << 0;
        // Entry 4 is the modify of C1, whose two halves were folded into one. It must be covered
        // by the chain just as a plain entry is.
        QTest::newRow("an operator's name altered")
            << "update history_Form set history_User='校长' where history_No=4" << 4;
        // Entry 3 is the add of C2, whose class_Name is 二班, so the replace does change its JSON.
        QTest::newRow("a change's values altered")
            << "update history_Form set history_New=replace(history_New, '二班', '三班') where "
               "history_No=3"
            << 3;
        // The missing entry cannot be reported itself. The break shows at 5, whose hash was made
        // from the one that is gone.
        QTest::newRow("a change removed") << "delete from history_Form where history_No=4" << 5;
        // Six entries exist, so the inserted one gets number 7. It names no hash, and that is
        // where the chain must break, despite its early date.
        QTest::newRow("a change slipped in")
            << "insert into history_Form (history_Time, history_User, history_Table, history_Key) "
               "values ('2020-01-01 00:00:00', 'x', 'class_Form', 'C9')"
            << 7;
        // The hash written in is a genuine one, but it belongs to another place in the chain, so
        // it must not pass for entry 6.
        QTest::newRow("a change's hash written over")
            << "update history_Form set history_Hash=(select history_Hash from history_Form where "
               "history_No=2) where history_No=6"
            << 6;
    }
    // Builds a known history of six entries, tampers with it by plain SQL, and expects the check
    // to name the place both at once and after a further change.
    void tamperingBreaksTheChainWhereItHappened() {
        if (fixture::OnServer()) QSKIP("the server's history has no chain");
        QFETCH(QString, tamper);
        QFETCH(int, brokenAt);
        fixture::TempDatabase db;
        QString status;
        QVERIFY(Run({Append("class_Form", kClassRow)}, false, status));
        QVERIFY(Run({Append("class_Form", {"C2", "二班", "李", ""})}, false, status));
        // The two halves take a single number, 4, and the delete of C2 that follows is number 5,
        // as the list below confirms.
        QVERIFY(Run({Delete("delete from class_Form where class_NO=?", {"C1"}),
                     Append("class_Form", {"C1", "一班", "赵", ""})},
                    true, status));
        QVERIFY(Run({Delete("delete from class_Form where class_NO=?", {"C2"})}, false, status));
        QVERIFY(Run({Append("class_Form", {"C3", "三班", "周", ""})}, false, status));
        // The first account's add comes first.
        QCOMPARE(db.Value("select group_concat(entry) from (select history_No || ':' || "
                          "history_Key as entry from history_Form order by history_No)"),
                 "1:admin,2:C1,3:C2,4:C1,5:C2,6:C3");
        // The first case has nothing to run; it shows that the program's own changes, the folded
        // modify included, leave the chain whole.
        if (!tamper.isEmpty()) db.Exec(tamper);

        data::HistoryChain chain;
        QString error;
        QVERIFY2(data::CheckDatabaseHistory(chain, error), qPrintable(error));
        QCOMPARE(chain.brokenAt, qint64(brokenAt));
        // One tampering is one break: the entries after it are still in order with their
        // predecessors and must not be counted too.
        QCOMPARE(chain.breaks, qint64(brokenAt ? 1 : 0));
        // The time is that of the entry where the break shows, not of the tampering. For the
        // removed entry 4 this is the time of entry 5.
        if (brokenAt)
            QCOMPARE(chain.brokenSince,
                     db.Value("select history_Time from history_Form where history_No=?",
                              {QString::number(brokenAt)}));
        // The next change chains on what is there: the break stays where it was.
        QVERIFY(Run({Append("class_Form", {"C4", "四班", "吴", ""})}, false, status));
        QVERIFY2(data::CheckDatabaseHistory(chain, error), qPrintable(error));
        QCOMPARE(chain.brokenAt, qint64(brokenAt));
    }

    // An entry keeps a row as the JSON object Qt writes of it, byte for byte, whatever its
    // texts hold: the entries of every earlier version read as the new ones, and each value
    // comes back from the entry as the table held it.
    void anEntryHoldsTheRowAsQtWritesIt_data() {
        // The text is put into the insert unquoted, so a case can use char() and cast() for
        // content that is awkward in a literal.
        QTest::addColumn<QString>("remark");  // an SQL expression
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("plain") << "'必修'" << QJsonValue("必修");
        QTest::newRow("empty") << "''" << QJsonValue("");
        // A null must be kept as JSON null and not as an empty text, which is the case before it.
        QTest::newRow("null") << "null" << QJsonValue(QJsonValue::Null);
        QTest::newRow("quotes and backslashes")
            << R"('他说"好"\ \\ /')" << QJsonValue(R"(他说"好"\ \\ /)");
        // Mixes characters that JSON writes with a short escape, such as tab and newline, with
        // others that have none, such as char(1). The comparison with Qt's own output settles
        // which form each one takes.
        QTest::newRow("control characters")
            << "'a' || char(9) || char(10) || char(13) || char(8) || char(12) || char(1) || "
               "char(31) || char(127) || 'z'"
            << QJsonValue(QString("a\t\n\r\b\f") + QChar(1) + QChar(31) + QChar(127) + "z");
        // Code that took the text up to its first nul would keep only "a". The expected value is
        // joined from pieces, since a plain C literal would be cut in the same way.
        QTest::newRow("a nul inside")
            << "'a' || char(0) || 'b'" << QJsonValue(QString("a") + QChar(0) + "b");
        QTest::newRow("noncharacters") << "cast(x'efbfbeefb790' as text)"
                                       << QJsonValue(QString::fromUtf8("\xef\xbf\xbe\xef\xb7\x90"));
        // These take four bytes each in UTF-8 but two code units in a QString.
        QTest::newRow("beyond the basic plane") << "'𠀀😀'" << QJsonValue("𠀀😀");
        // The expected text is whatever QString::fromUtf8 makes of the same bytes. The literal is
        // split after \xff because a hex escape takes in all hex digits that follow, and the B
        // would become part of it.
        QTest::newRow("bytes that are no UTF-8")
            << "cast(x'41ff42c3e4bda0eda080' as text)"
            << QJsonValue(QString::fromUtf8("A\xff"
                                            "B\xc3\xe4\xbd\xa0\xed\xa0\x80"));
    }
    void anEntryHoldsTheRowAsQtWritesIt() {
        if (fixture::OnServer()) QSKIP("the file's history function; the server writes its own");
        QFETCH(QString, remark);
        QFETCH(QJsonValue, value);
        fixture::TempDatabase db;
        // The teacher's name holds double quotes, so each case has something to escape outside the
        // remark as well.
        db.Exec("insert into class_Form values ('C1', '一班', 'Zhao \"Z\"', " + remark + ")");
        // Run as a statement apart from the insert, so the row is recorded twice, once as a new
        // side and once as an old one.
        db.Exec("delete from class_Form where class_NO = 'C1'");
        // QJsonObject keeps its keys sorted, so class_Rem is written before class_Tea whatever the
        // order here. The entry has to follow the same order to match byte for byte.
        const QJsonObject row{{"class_NO", "C1"},
                              {"class_Name", "一班"},
                              {"class_Tea", "Zhao \"Z\""},
                              {"class_Rem", value}};
        const QString written =
            QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
        // A "-" stands for a null side. The add and the later delete must hold exactly the same
        // text for the row.
        QCOMPARE(db.Rows("select coalesce(history_Old, '-'), coalesce(history_New, '-') from "
                         "history_Form where history_Key = 'C1' order by history_No"),
                 (QList<QStringList>{{"-", written}, {written, "-"}}));
        const QList<data::HistoryValue> values = data::HistoryValues("class_Form", "", written);
        QCOMPARE(values.size(), 4);
        // HistoryValues goes by table order, so the last value is class_Rem. For the null case
        // toString() gives an empty text, which is what the reader is expected to show for null.
        QCOMPARE(values.last().newValue, value.toString());
        data::HistoryChain chain;
        QString error;
        QVERIFY2(data::CheckDatabaseHistory(chain, error), qPrintable(error));
        QVERIFY(chain.intact());
    }

    // The history keeps its statements prepared on a connection and lets them go as the
    // connection closes: one that wrote changes and modifies closes at once (sqlite3_close
    // refuses while any statement is left), also after the history was registered anew.
    void aConnectionThatWroteChangesCloses_data() {
        QTest::addColumn<bool>("registeredAgain");
        QTest::newRow("as opened") << false;
        QTest::newRow("registered again") << true;
    }
    void aConnectionThatWroteChangesCloses() {
        if (fixture::OnServer()) QSKIP("the file's connections");
        QFETCH(bool, registeredAgain);
        fixture::TempDatabase db;
        sqlite3* raw = nullptr;
        QCOMPARE(
            sqlite3_open_v2(QFile::encodeName(db.file()), &raw, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        // A failing QCOMPARE returns from this lambda only. The test is then marked as failed but
        // goes on with the next statement.
        const auto exec = [raw](const char* sql) {
            QCOMPARE(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        };
        // The first recorded change comes before the registration below, so the history already
        // has statements prepared when its functions are replaced.
        exec("insert into class_Form values ('C1', '一班', '王', '')");
        if (registeredAgain) data::RegisterHistoryFunctions(raw);
        // The explicit begin and commit make the delete and the insert one modify. Left to
        // themselves they would be committed singly and recorded as two changes.
        exec(
            "begin; delete from class_Form where class_NO = 'C1'; "
            "insert into class_Form values ('C1', '一班', '赵', ''); commit");
        exec("insert into class_Form values ('C2', '二班', '李', '')");
        // The plain sqlite3_close is the point of the test: it returns SQLITE_BUSY while
        // statements are left, whereas sqlite3_close_v2 would accept them and hide the leak.
        QCOMPARE(sqlite3_close(raw), SQLITE_OK);
        // Entry 1 is the first account's. The flags say whether the old and the new side are null:
        // C1 added, C1 modified with both sides present, C2 added.
        QCOMPARE(db.Rows("select history_Key, coalesce(history_Old, '-') = '-', "
                         "coalesce(history_New, '-') = '-' from history_Form where history_No > 1 "
                         "order by history_No"),
                 (QList<QStringList>{{"C1", "1", "0"}, {"C1", "0", "0"}, {"C2", "1", "0"}}));
        data::HistoryChain chain;
        QString error;
        QVERIFY2(data::CheckDatabaseHistory(chain, error), qPrintable(error));
        QVERIFY(chain.intact());
    }

    // A history trigger dropped from outside is put back at the next open, which says so in
    // the history itself: the changes made meanwhile went unrecorded, and that is evident.
    void aTriggerDroppedFromOutsideIsPutBackAndNoted() {
        if (fixture::OnServer()) QSKIP("the file's own triggers");
        fixture::TempDatabase db;
        db.Exec(Seed("class_Form", kClassRow));
        // From here on an insert into class_Form goes unrecorded, until the database is next
        // opened by the program.
        db.Exec("drop trigger class_Form_history_insert");
        db.Exec(Seed("class_Form", {"C2", "二班", "李", ""}));
        QString status;
        // Opening the database for this append puts the trigger back, so C3 is recorded again. The
        // note of the repair has to come before it in the history.
        QVERIFY(Run({Append("class_Form", {"C3", "三班", "周", ""})}, false, status));
        // The repair is kept as an entry of its own: "repair" as the table, an empty key, and in
        // the new side the name of the trigger put back.
        QCOMPARE(
            db.Rows("select history_Table, history_Key, history_User, history_New from "
                    "history_Form where history_Table='repair' or history_Key='C3' order "
                    "by history_No"),
            (QList<QStringList>{
                {"repair", "", kOperator, R"({"objects":"class_Form_history_insert"})"},
                {"class_Form", "C3", kOperator,
                 R"({"class_NO":"C3","class_Name":"三班","class_Rem":"","class_Tea":"周"})"}}));
        // The repair does not make up the change it missed; C2 stays absent.
        QCOMPARE(db.Value("select count(*) from history_Form where history_Key='C2'"), "0");
        data::HistoryChain chain;
        QString error;
        QVERIFY2(data::CheckDatabaseHistory(chain, error), qPrintable(error));
        QVERIFY(chain.intact());
        // The first account, C1, the repair note and C3.
        QCOMPARE(chain.entries, qint64(4));
    }

    // A file whose history was kept before the chain gets it at its first open: its entries
    // as they stand are the chain's beginning.
    void anOlderHistoryIsChainedAsItStands() {
        if (fixture::OnServer()) QSKIP("the file's own upgrade");
        fixture::TempDatabase db;
        db.Exec(Seed("class_Form", kClassRow));
        // Dropping the column gives the table the shape it had before the chain, while the entries
        // already there keep their other columns.
        db.Exec("alter table history_Form drop column history_Hash");
        // An entry as an older program wrote it.
        db.Exec(
            "insert into history_Form (history_Time, history_User, history_Table, "
            "history_Key, history_New) values ('2020-01-01 00:00:00', 'old', 'class_Form', "
            "'C2', '{}')");
        QString status;
        QVERIFY(Run({Append("class_Form", {"C3", "三班", "周", ""})}, false, status));
        // The first account, C1, the older C2 entry and the new C3 all have a hash now. The three
        // that stood there before were given theirs at the open.
        QCOMPARE(db.Value("select count(*) from history_Form where history_Hash is not null"), "4");
        data::HistoryChain chain;
        QString error;
        QVERIFY2(data::CheckDatabaseHistory(chain, error), qPrintable(error));
        QVERIFY(chain.intact());
        QCOMPARE(chain.entries, qint64(4));
    }

    // The same on a server database made before the history: its first use gives it the
    // table, the functions and the triggers, and the next finds them and leaves them be.
    void anOlderServerDatabaseIsUpgraded() {
        if (!fixture::OnServer()) QSKIP("a server database needs the test server");
        fixture::TempDatabase db(true);
        // Restricted to the current schema, so that the same objects in other schemas of the
        // server are not counted or dropped.
        const QString triggers =
            "select c.relname, t.tgname from pg_trigger t join pg_class c on c.oid = t.tgrelid "
            "where c.relnamespace = current_schema()::regnamespace and position('history' in "
            "t.tgname) > 0";
        // A position of 1 means that the name begins with quillon_history, not merely that it
        // contains it.
        const QString functions =
            "select proname from pg_proc where pronamespace = current_schema()::regnamespace "
            "and position('quillon_history' in proname) = 1";
        QCOMPARE(db.Rows(triggers).size(), 8);
        // The triggers go before the functions, because PostgreSQL refuses to drop a function that
        // a trigger still depends on.
        for (const QStringList& trigger : db.Rows(triggers))
            db.Exec("drop trigger " + trigger[1] + " on " + trigger[0]);
        for (const QStringList& function : db.Rows(functions))
            db.Exec("drop function " + function[0]);
        db.Exec("drop table history_Form");
        // The server folds unquoted names to lower case, hence history_form here. The "t" is its
        // text for true.
        QCOMPARE(db.Value("select to_regclass('history_form') is null"), "t");
        QString status;
        QVERIFY(Run({Append("class_Form", kClassRow)}, false, status));
        QVERIFY(Run({Append("class_Form", {"C2", "二班", "李", ""})}, false, status));
        QCOMPARE(db.Rows("select history_User, history_Key from history_Form order by history_No"),
                 (QList<QStringList>{{kOperator, "C1"}, {kOperator, "C2"}}));
        QCOMPARE(db.Rows(triggers).size(), 8);
        QCOMPARE(db.Rows(functions).size(), 10);  // the eight tables', the record's, the note's
        // As another process would: the history stands, and nothing is made again.
        data::CloseServerConnections();
        QVERIFY(Run({Delete("delete from class_Form where class_NO=?", {"C2"})}, false, status));
        // The two adds and this delete. If the second start had made the history anew, the adds
        // would have been lost.
        QCOMPARE(db.Value("select count(*) from history_Form"), "3");
    }

    // Several desks meeting an older server database at once: one makes the history, the
    // others wait and find it made; every one of them then works on it.
    void severalDesksUpgradeAtOnce() {
        if (!fixture::OnServer()) QSKIP("a server database needs the test server");
        fixture::TempDatabase db(true);
        const QString triggers =
            "select count(*) from pg_trigger t join pg_class c on c.oid = t.tgrelid where "
            "c.relnamespace = current_schema()::regnamespace and position('history' in "
            "t.tgname) > 0";
        // Dropping the table and, below, the functions with cascade also takes the triggers along;
        // the count of 0 makes sure of it before the desks start.
        db.Exec("drop table history_Form");
        for (const QStringList& function :
             db.Rows("select proname from pg_proc where pronamespace = "
                     "current_schema()::regnamespace and position('quillon_history' in proname) "
                     "= 1"))
            db.Exec("drop function " + function[0] + " cascade");
        QCOMPARE(db.Value(triggers), "0");
        QTemporaryDir home;
        {
            // The inner block ends the life of settings before a desk starts, since QSettings
            // writes its file at the latest on destruction and the tool has to find it complete.
            QSettings settings(home.path() + "/config/Quillon/Quillon.conf", QSettings::IniFormat);
            settings.setValue("DatabaseServer", data::DatabaseServer());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tool is a process of its own and takes its settings and data folder from these
        // variables, so it meets the server set above and leaves the user's own files alone.
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        std::vector<std::unique_ptr<QProcess>> desks;
        // All four are started before one is waited for, so that their first uses of the database
        // overlap.
        for (int desk = 0; desk < 4; ++desk) {
            desks.push_back(std::make_unique<QProcess>());
            desks.back()->setProcessEnvironment(env);
            // Pruning is merely a command that has to use the history. A newly made one holds
            // nothing before that day, so each desk must report 0 entries removed.
            desks.back()->start(QStringLiteral(QUILLON_ADMIN),
                                {"history", "--prune-before", "2024-02-01"});
        }
        for (const auto& desk : desks) {
            QVERIFY(desk->waitForFinished(30000));
            const QString output =
                QString::fromUtf8(desk->readAll() + desk->readAllStandardError());
            // Standard output is put first, so startsWith tests the report itself, and the whole
            // text is shown if the check fails.
            QVERIFY2(desk->exitCode() == 0 &&
                         output.startsWith("已删去 2024-02-01 以前的 0 条变更记录。"),
                     qPrintable(output));
        }
        // Eight again and not a multiple of it: the desks together made one set.
        QCOMPARE(db.Value(triggers), "8");
        QString status;
        QVERIFY(Run({Append("class_Form", kClassRow)}, false, status));
        QCOMPARE(db.Rows("select history_User, history_Key from history_Form"),
                 (QList<QStringList>{{kOperator, "C1"}}));
    }

    // The server's history has the file's columns, in their order, and the file's indexes.
    void theServerKeepsTheFilesHistory() {
        if (!fixture::OnServer()) QSKIP("a server database needs the test server");
        QList<QStringList> columns;
        QList<QStringList> indexes;
        {
            // The block closes the file database before the server one is set up; only the two
            // lists outlive it.
            fixture::TempDatabase file;
            // Lower case to match the server, which folds the names of unquoted columns.
            for (const QStringList& column : file.Rows("select name from pragma_table_info("
                                                       "'history_Form') order by cid"))
                columns << QStringList{column.first().toLower()};
            // Indexes that SQLite makes by itself for a constraint have no SQL text and are left
            // out, just as the primary key's index is below.
            indexes = file.Rows(
                "select lower(name) from sqlite_master where type = 'index' and tbl_name = "
                "'history_Form' and sql is not null order by name");
        }
        // With the sizes pinned down, two empty lists cannot pass for agreement between file and
        // server.
        QCOMPARE(columns.size(), 10);
        QCOMPARE(indexes.size(), 4);
        fixture::TempDatabase db(true);
        QCOMPARE(db.Rows("select column_name from information_schema.columns where table_schema "
                         "= current_schema() and table_name = 'history_form' order by "
                         "ordinal_position"),
                 columns);
        QCOMPARE(db.Rows("select indexname from pg_indexes where schemaname = current_schema() "
                         "and tablename = 'history_form' and indexname <> 'history_form_pkey' "
                         "order by indexname"),
                 indexes);
    }

    // The history of one student and a modify's search for its other half find their rows
    // through an index, however long the history grows.
    void lookupsUseAnIndex_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("index");
        // The statements here are copies. If the program's own change, these have to follow, or
        // the test speaks for a query that is no longer used.
        QTest::newRow("one student's history") << "select * from history_Form where history_Stu=? "
                                                  "order by history_Time desc, history_No desc "
                                                  "limit 501"
                                               << "history_Form_history_Stu";
        QTest::newRow("a modify's other half") << "select max(history_No) from history_Form where "
                                                  "history_Table=? and history_Key=? and "
                                                  "history_Change=? and history_New is null"
                                               << "history_Form_key";
        QTest::newRow("before a day") << "delete from history_Form where history_Time<?"
                                      << "history_Form_history_Time";
    }
    void lookupsUseAnIndex() {
        QFETCH(QString, statement);
        QFETCH(QString, index);
        if (fixture::OnServer()) QSKIP("the file's planner; the server's indexes are above");
        fixture::TempDatabase db;
        // Binds one "x" per question mark. The plan is only asked for and not run, so the values
        // do not matter, and the delete among the cases removes nothing.
        const auto plan =
            db.Rows("explain query plan " + statement, QStringList(statement.count('?'), "x"));
        // The last column of a plan row is its description, which names the index as "USING INDEX
        // ..." when one is used. value(0) gives an empty list for an empty plan, so the message
        // can be built then too.
        QVERIFY2(!plan.isEmpty() && plan.first().last().contains("INDEX " + index),
                 qPrintable(plan.value(0).join(' ')));
    }

    // Pruning removes only the changes older than the day, and never a day to come: what is
    // written while the snapshot is taken must not be removed unseen.
    void pruneRemovesOnlyOlderChanges() {
        fixture::TempDatabase db(fixture::OnServer());
        // Clears the first account's entry, whose date is today, so that the counts below concern
        // the three dated entries alone.
        db.Exec("delete from history_Form");
        for (const char* day :
             {"2024-01-01 08:00:00", "2024-02-01 08:00:00", "2024-03-01 08:00:00"})
            db.Exec(
                "insert into history_Form (history_Time, history_Table, history_Key) values "
                "(?, 'class_Form', 'C1')",
                {day});
        // Starts at -1, so the 1 expected below can only have been set by the call.
        qint64 removed = -1;
        QString error;
        // The named day itself is kept. As text, "2024-02-01 08:00:00" is greater than
        // "2024-02-01", so only the January entry is older.
        QVERIFY2(data::PruneHistory("2024-02-01", removed, error), qPrintable(error));
        QCOMPARE(removed, qint64(1));
        QCOMPARE(db.Rows("select substr(history_Time, 1, 7) from history_Form order by history_No"),
                 (QList<QStringList>{{"2024-02"}, {"2024-03"}}));
        const QString tomorrow = QDate::currentDate().addDays(1).toString("yyyy-MM-dd");
        // A day to come is refused as a whole: the call fails and both entries stay.
        QVERIFY(!data::PruneHistory(tomorrow, removed, error));
        QCOMPARE(db.Value("select count(*) from history_Form"), "2");
    }

    // The admin tool snapshots the whole file first, then prunes and says how many went.
    void theAdminToolSnapshotsThenPrunes() {
        if (fixture::OnServer()) QSKIP("a snapshot of the file; the server's prune is below");
        fixture::TempDatabase db;
        db.Exec("delete from history_Form");
        for (const char* day :
             {"2024-01-01 08:00:00", "2024-01-02 08:00:00", "2024-03-01 08:00:00"})
            db.Exec(
                "insert into history_Form (history_Time, history_Table, history_Key) values "
                "(?, 'class_Form', 'C1')",
                {day});
        QProcess admin;
        // The data folder is named on the command line, so the tool works on this test's database.
        admin.start(QStringLiteral(QUILLON_ADMIN),
                    {"history", "--prune-before", "2024-02-01", "--data-dir", db.folder()});
        QVERIFY(admin.waitForFinished(30000));
        const QString output = QString::fromUtf8(admin.readAll() + admin.readAllStandardError());
        QCOMPARE(admin.exitCode(), 0);
        QVERIFY2(output.startsWith("已删去 2024-02-01 以前的 2 条变更记录。"), qPrintable(output));
        QCOMPARE(db.Value("select count(*) from history_Form"), "1");
        // The snapshot is recognised by its ending "-prune.db", and the tool must name the file in
        // its output so that the operator can find it.
        const QStringList snapshots =
            QDir(db.folder() + "/Data/Backups").entryList({"*-prune.db"}, QDir::Files);
        QCOMPARE(snapshots.size(), 1);
        QVERIFY(output.contains(snapshots.first()));
        sqlite3* copy = nullptr;
        const QString snapshot = db.folder() + "/Data/Backups/" + snapshots.first();
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(snapshot), &copy, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(copy, "select count(*) from history_Form", -1, &stmt, nullptr);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        // Three entries in the snapshot against one in the database: it was taken before anything
        // was removed.
        QCOMPARE(sqlite3_column_int(stmt, 0), 3);
        sqlite3_finalize(stmt);
        sqlite3_close_v2(copy);

        // 30 February has the right form but is no date. The tool must refuse it with exit code 1
        // and not prune by the nearest day or by text comparison.
        admin.start(QStringLiteral(QUILLON_ADMIN),
                    {"history", "--prune-before", "2024-02-30", "--data-dir", db.folder()});
        QVERIFY(admin.waitForFinished(30000));
        QCOMPARE(admin.exitCode(), 1);
        QCOMPARE(db.Value("select count(*) from history_Form"), "1");
    }

    // On a server the admin tool prunes without a snapshot of its own, and says so: the
    // server's backups are its own (pg_dump), as the backup commands tell.
    void theAdminToolPrunesOnAServer() {
        if (!fixture::OnServer()) QSKIP("a server database needs the test server");
        fixture::TempDatabase db(true);
        db.Exec("delete from history_Form");
        for (const char* day :
             {"2024-01-01 08:00:00", "2024-01-02 08:00:00", "2024-03-01 08:00:00"})
            db.Exec(
                "insert into history_Form (history_Time, history_Table, history_Key) values "
                "(?, 'class_Form', 'C1')",
                {day});
        QTemporaryDir home;
        {
            // The scope makes sure the settings are on disk before the tool is started, as in
            // severalDesksUpgradeAtOnce.
            QSettings settings(home.path() + "/config/Quillon/Quillon.conf", QSettings::IniFormat);
            settings.setValue("DatabaseServer", data::DatabaseServer());
        }
        QProcess admin;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        admin.setProcessEnvironment(env);
        // No data folder is given here: the server comes from the settings file under the
        // temporary home.
        admin.start(QStringLiteral(QUILLON_ADMIN), {"history", "--prune-before", "2024-02-01"});
        QVERIFY(admin.waitForFinished(30000));
        const QString output = QString::fromUtf8(admin.readAll() + admin.readAllStandardError());
        QCOMPARE(admin.exitCode(), 0);
        QVERIFY2(output.startsWith("已删去 2024-02-01 以前的 2 条变更记录。"), qPrintable(output));
        // The mention of pg_dump is how the tool tells the operator that no copy was made and
        // where one comes from.
        QVERIFY2(output.contains("pg_dump"), qPrintable(output));
        QCOMPARE(db.Rows("select history_Time from history_Form"),
                 (QList<QStringList>{{"2024-03-01 08:00:00"}}));
        // XDG_DATA_HOME points to this folder, so a snapshot made in spite of the server would
        // show up here.
        QVERIFY(!QDir(home.path() + "/data").exists("Quillon/Data/Backups"));
    }
};

// Supplies a main without a GUI application, so the tests run without a display. The moc file is
// included below because a class with Q_OBJECT that is declared in a .cpp needs its generated code
// in the same unit.
QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
