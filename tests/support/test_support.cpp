#include <QProgressBar>
#include <QtTest>

#include "data/failure.h"
#include "data/transaction.h"
#include "fixture/enginedb.h"
#include "fixture/gui.h"
#include "fixture/testdb.h"
#include "forms/grid.h"
#include "forms/listbox.h"
#include "forms/messagebox.h"
#include "forms/optionbutton.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "support/fills.h"
#include "support/modes.h"
#include "support/required.h"
#include "support/screen.h"

using fixture::Messages;
using fixture::Msg;
using screens::support::AddOutcome;
using screens::support::ModifyOutcome;

namespace {

// A screen with nothing on it, to reach the toolkit's statements.
class Bare : public screens::support::Screen {
  public:
    using Screen::AddUnlessTaken;
    using Screen::Exists;
    using Screen::failure_;
    using Screen::FreeKey;
    using Screen::ModifyRows;
    using Screen::ReadRows;
    using Screen::ReplaceRows;
    using Screen::RunAction;
    using Screen::status_;
    using Screen::Write;

    // Runs `work` as one operator action, as a connected handler does.
    template <class Work>
    void Act(Work work) {
        forms::PushButton trigger(QString(), this);
        On(&trigger, &forms::PushButton::clicked, [&work] { work(); });
        trigger.click();
    }
    // Runs `work` as a keystroke's action: the handler of a box whose text changed.
    template <class Work>
    void Type(Work work) {
        forms::TextBox box(this);
        On(&box, &forms::TextBox::changed, [&work] { work(); });
        QTest::keyClicks(box.editor(), "1");
    }
};

const QString kClassByNumber = QStringLiteral("select * from class_Form where class_NO=?");
const QString kDeleteClass = QStringLiteral("delete from class_Form where class_NO=?");
const QString kClassTable = QStringLiteral("class_Form");

}  // namespace

class TestSupport : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TempDatabase> db_;
    std::unique_ptr<forms::MessageRecorder> recorder_;

  private Q_SLOTS:
    void init() {
        db_ = std::make_unique<fixture::TempDatabase>();
        recorder_ = std::make_unique<forms::MessageRecorder>();
    }
    void cleanup() {
        recorder_.reset();
        db_.reset();
    }

    void addWritesOnlyAFreeKey() {
        Bare screen;
        AddOutcome first{}, second{};
        screen.Act([&] {
            first = screen.AddUnlessTaken(kClassByNumber, {"c1"}, kClassTable,
                                          {"c1", "一班", "王", ""});
            second = screen.AddUnlessTaken(kClassByNumber, {"C1"}, kClassTable,
                                           {"C1", "二班", "李", ""});
        });
        QCOMPARE(first, AddOutcome::Added);
        QCOMPARE(second, AddOutcome::Taken);
        QCOMPARE(db_->Rows("select class_NO, class_Name from class_Form"),
                 (QList<QStringList>{{"c1", "一班"}}));
        QVERIFY(recorder_->entries().isEmpty());
    }

    // A failure in the append of a modify keeps the old row, and the action tells it once.
    void failedReplaceKeepsTheOldRowAndWarnsOnce() {
        db_->Exec("insert into class_Form values ('c1', '一班', '王', '')");
        db_->Exec(
            "create trigger refuse before insert on class_Form "
            "begin select raise(abort, 'refused'); end");
        Bare screen;
        bool replaced = true;
        screen.Act([&] {
            replaced =
                screen.ReplaceRows(kDeleteClass, {"c1"}, kClassTable, {"c1", "新名", "王", ""});
        });
        QVERIFY(!replaced);
        QCOMPARE(db_->Value("select class_Name from class_Form"), "一班");
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().at(0).title, "警告");
        QVERIFY(recorder_->entries().at(0).text.contains("refused"));
    }

    // On a server another desk changes the row between a write's check and its own change,
    // which collides with it: the write runs again on what that desk committed, and the
    // operator hears only of the run that counted: nothing of a run given up, and when the
    // last run collides too, its failure once, never a success.
    void collidedWriteTellsOnlyTheRunThatCounted_data() {
        QTest::addColumn<int>("collisions");
        QTest::newRow("once") << 1;
        QTest::newRow("every run") << data::kUnitOfWorkRuns;
    }
    void collidedWriteTellsOnlyTheRunThatCounted() {
        if (!fixture::OnServer()) QSKIP("the file's write lock keeps every other desk out");
        QFETCH(int, collisions);
        const fixture::TempDatabase server(true);
        server.Exec("insert into class_Form values ('c1', '一班', '王', '')");
        Bare screen;
        int runs = 0;
        bool kept = false;
        screen.Act([&] {
            kept = screen.Write([&] {
                ++runs;
                if (!screen.Exists(kClassByNumber, {"c1"}).value_or(false)) return false;
                if (runs <= collisions)
                    server.Exec("update class_Form set class_Tea=? where class_NO='c1'",
                                {QString("李%1").arg(runs)});
                return screen.RunAction("update class_Form set class_Rem='改' where class_NO=?",
                                        {"c1"});
            });
        });
        const bool givenUp = collisions >= data::kUnitOfWorkRuns;
        QCOMPARE(runs, givenUp ? data::kUnitOfWorkRuns : collisions + 1);
        QCOMPARE(kept, !givenUp);
        QCOMPARE(server.Rows("select class_Tea, class_Rem from class_Form"),
                 (QList<QStringList>{{QString("李%1").arg(collisions), givenUp ? "" : "改"}}));
        if (!givenUp) {
            QVERIFY(recorder_->entries().isEmpty());
            return;
        }
        QVERIFY2(screen.failure_.Kind() == data::FailureKind::Collided, qPrintable(screen.status_));
        QCOMPARE(recorder_->entries(), (Messages{Msg(screen.status_, "警告")}));
    }

    // On a server another desk saves a change of the loaded row after a modify's write has
    // begun, and the modify's delete collides with it: the write runs again, finds the row no
    // longer as it was loaded, and writes nothing over the other desk's change; the operator
    // is told of no failure (the window tells of the change).
    void collidedModifyFindsTheOtherDesksChange() {
        if (!fixture::OnServer()) QSKIP("the file's write lock keeps every other desk out");
        const fixture::TempDatabase server(true);
        server.Exec("insert into class_Form values ('c1', '一班', '王', '')");
        Bare screen;
        int runs = 0;
        ModifyOutcome modified = ModifyOutcome::Modified;
        screen.Act([&] {
            screen.Write([&] {
                ++runs;
                if (!screen.Exists(kClassByNumber, {"c1"}).value_or(false)) return false;
                if (runs == 1) server.Exec("update class_Form set class_Tea='李'");
                modified =
                    screen.ModifyRows(kClassByNumber, {"c1"},
                                      screens::support::LoadedRow::Texts({"c1", "一班", "王", ""}),
                                      kDeleteClass, {"c1"}, kClassTable, {"c1", "二班", "王", ""});
                return modified == ModifyOutcome::Modified;
            });
        });
        QCOMPARE(runs, 2);
        QCOMPARE(modified, ModifyOutcome::Changed);
        QCOMPARE(server.Rows("select class_NO, class_Name, class_Tea from class_Form"),
                 (QList<QStringList>{{"c1", "一班", "李"}}));
        QVERIFY(recorder_->entries().isEmpty());
    }

    // A modify replaces a row only while it stands as it was loaded: a row gone meanwhile is
    // not written back, one changed meanwhile is not written over, and a find that fails
    // writes nothing and warns.
    void modifyReplacesOnlyARowStandingAsLoaded_data() {
        QTest::addColumn<QStringList>("standing");  // the row in the table, or none
        QTest::addColumn<QStringList>("loaded");    // what the window loaded of it
        QTest::addColumn<QString>("find");
        QTest::addColumn<ModifyOutcome>("outcome");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("warnings");
        const QStringList asLoaded = {"c1", "一班", "王", ""};
        QTest::newRow("standing") << asLoaded << asLoaded << kClassByNumber
                                  << ModifyOutcome::Modified
                                  << QList<QStringList>{{"c1", "新名", "王"}} << 0;
        // The boxes trim what they show and store; blanks around a stored text are no change.
        QTest::newRow("stored with blanks")
            << QStringList{"c1", " 一班 ", "王 ", ""} << asLoaded << kClassByNumber
            << ModifyOutcome::Modified << QList<QStringList>{{"c1", "新名", "王"}} << 0;
        QTest::newRow("deleted meanwhile") << QStringList{} << asLoaded << kClassByNumber
                                           << ModifyOutcome::Gone << QList<QStringList>{} << 0;
        QTest::newRow("teacher changed meanwhile")
            << QStringList{"c1", "一班", "李", ""} << asLoaded << kClassByNumber
            << ModifyOutcome::Changed << QList<QStringList>{{"c1", "一班", "李"}} << 0;
        QTest::newRow("remark filled meanwhile")
            << QStringList{"c1", "一班", "王", "新备注"} << asLoaded << kClassByNumber
            << ModifyOutcome::Changed << QList<QStringList>{{"c1", "一班", "王"}} << 0;
        QTest::newRow("letter case changed meanwhile")
            << QStringList{"c1", "Class", "王", ""} << QStringList{"c1", "class", "王", ""}
            << kClassByNumber << ModifyOutcome::Changed << QList<QStringList>{{"c1", "Class", "王"}}
            << 0;
        QTest::newRow("nothing loaded")
            << asLoaded << QStringList{} << kClassByNumber << ModifyOutcome::Changed
            << QList<QStringList>{{"c1", "一班", "王"}} << 0;
        QTest::newRow("find fails")
            << asLoaded << asLoaded << QStringLiteral("select * from no_such_table")
            << ModifyOutcome::Failed << QList<QStringList>{{"c1", "一班", "王"}} << 1;
    }
    void modifyReplacesOnlyARowStandingAsLoaded() {
        QFETCH(QStringList, standing);
        QFETCH(QStringList, loaded);
        QFETCH(QString, find);
        QFETCH(ModifyOutcome, outcome);
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, warnings);
        if (!standing.isEmpty()) db_->Exec("insert into class_Form values (?, ?, ?, ?)", standing);
        Bare screen;
        ModifyOutcome modified{};
        screen.Act([&] {
            modified =
                screen.ModifyRows(find, {"c1"}, screens::support::LoadedRow::Texts(loaded),
                                  kDeleteClass, {"c1"}, kClassTable, {"c1", "新名", "王", ""});
        });
        QCOMPARE(modified, outcome);
        QCOMPARE(db_->Rows("select class_NO, class_Name, class_Tea from class_Form"), rows);
        QCOMPARE(recorder_->entries().size(), warnings);
    }

    // Older data may keep several rows under one key: the modify goes ahead while one of them
    // holds what was loaded, and replaces them all by the one new row.
    void modifyOfDuplicatesRestsOnTheRowLoaded() {
        db_->Exec("insert into class_Form values ('c1', '一班', '王', '')");
        db_->Exec("insert into class_Form values ('c1', '二班', '李', '')");
        Bare screen;
        ModifyOutcome modified{};
        screen.Act([&] {
            modified =
                screen.ModifyRows(kClassByNumber, {"c1"},
                                  screens::support::LoadedRow::Texts({"c1", "二班", "李", ""}),
                                  kDeleteClass, {"c1"}, kClassTable, {"c1", "三班", "李", ""});
        });
        QCOMPARE(modified, ModifyOutcome::Modified);
        QCOMPARE(db_->Rows("select class_NO, class_Name from class_Form"),
                 (QList<QStringList>{{"c1", "三班"}}));
    }

    // A window shows a date as it was typed (a row it added itself) or as yyyy-mm-dd; either
    // names the stored day, and another day is a change.
    void loadedDateCountsByItsDay_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("held");
        QTest::newRow("stored form") << "2005-01-01" << true;
        QTest::newRow("as typed") << "2005-1-1" << true;
        QTest::newRow("in characters") << "2005年1月1日" << true;
        QTest::newRow("another day") << "2005-1-2" << false;
        QTest::newRow("no date") << "2005" << false;
    }
    void loadedDateCountsByItsDay() {
        QFETCH(QString, shown);
        QFETCH(bool, held);
        db_->Exec(
            "insert into student_Form values ('s1', '张三', '男', '2005-01-01', 'c1', '', "
            "'2020-09-01', '', '')");
        Bare screen;
        screen.Act([&] {
            auto rows = screen.ReadRows(QStringLiteral("select * from student_Form"));
            QVERIFY(rows && !rows->AtEnd());
            const auto loaded = screens::support::LoadedRow::Texts(
                {"s1", "张三", "男", shown, "c1", "", "2020-09-01", "", ""});
            QCOMPARE(loaded.HeldBy(*rows), held);
        });
    }

    void failedCheckWritesNothing() {
        Bare screen;
        AddOutcome outcome{};
        screen.Act([&] {
            outcome = screen.AddUnlessTaken(QStringLiteral("select * from no_such_table"), {},
                                            kClassTable, {"c1", "一班", "王", ""});
        });
        QCOMPARE(outcome, AddOutcome::Failed);
        QCOMPARE(db_->Value("select count(*) from class_Form"), "0");
        QCOMPARE(recorder_->entries().size(), 1);
    }

    // Typing into a lookup while the file cannot be reached: told once, not once per key,
    // until a statement succeeds again.
    void unreachableFileIsToldOnceUntilItAnswers() {
        Bare screen;
        const QString lookup = QStringLiteral("select * from class_Form");
        QVERIFY(QFile::rename(db_->file(), db_->file() + ".away"));
        for (int key = 0; key < 3; ++key) screen.Type([&] { screen.ReadRows(lookup); });
        QCOMPARE(recorder_->entries().size(), 1);
        QVERIFY(recorder_->entries().at(0).text.contains("找不到或无法打开数据库文件"));
        QVERIFY(QFile::rename(db_->file() + ".away", db_->file()));
        screen.Type([&] { QVERIFY(screen.ReadRows(lookup)); });
        QVERIFY(QFile::rename(db_->file(), db_->file() + ".away"));
        screen.Type([&] { screen.ReadRows(lookup); });
        QCOMPARE(recorder_->entries().size(), 2);
        QVERIFY(QFile::rename(db_->file() + ".away", db_->file()));
    }

    // A press of a button whose read fails says so every time, after a keystroke's warning
    // too: an empty answer to a press would pass for a real one.
    void everyPressWhoseReadFailsIsTold() {
        Bare screen;
        const QString lookup = QStringLiteral("select * from class_Form");
        QVERIFY(QFile::rename(db_->file(), db_->file() + ".away"));
        screen.Type([&] { screen.ReadRows(lookup); });
        for (int press = 0; press < 3; ++press) screen.Act([&] { screen.ReadRows(lookup); });
        screen.Type([&] { screen.ReadRows(lookup); });
        QVERIFY(QFile::rename(db_->file() + ".away", db_->file()));
        QCOMPARE(recorder_->entries().size(), 4);
        for (const auto& entry : recorder_->entries())
            QVERIFY2(entry.text.contains("找不到或无法打开数据库文件"), qPrintable(entry.text));
    }

    // A long list whose reading breaks off part-way shows nothing and says why, once: a
    // shorter list would pass for the whole one.
    void listThatBreaksOffIsToldAndShowsNothing() {
        db_->Exec(
            "create table numbers as with recursive n(i) as (select 1 union all "
            "select i + 1 from n where i < 400) select i from n");
        // Row 300 cannot be read: abs() of the least 64-bit number overflows.
        db_->Exec(
            "create view broken as select case when i = 300 then "
            "abs(-9223372036854775807 - 1) else i end as i from numbers");
        Bare screen;
        forms::FlexGrid grid;
        screens::support::PrepareGrid(&grid, {{"i", 600}});
        screen.Act([&] {
            auto rows = screen.ReadRows(QStringLiteral("select * from broken"));
            QVERIFY(rows);
            screens::support::FillGrid(&grid, rows.get());
        });
        QCOMPARE(grid.rows(), 1);
        QCOMPARE(recorder_->entries().size(), 1);
        QVERIFY(recorder_->entries().at(0).text.contains("integer overflow"));
    }

    void takenKeyIsDrawnAgain() {
        db_->Exec("insert into prize_Stud values ('24010100000010', 's1', '2024-01-01', '三好')");
        Bare screen;
        std::optional<QString> key;
        screen.Act([&] {
            key = screen.FreeKey(QStringLiteral("select * from prize_Stud where prize_No=?"),
                                 QStringLiteral("24010100000010"));
        });
        QVERIFY(key.has_value());
        QCOMPARE(key->size(), 14);
        QVERIFY(*key != "24010100000010");
    }

    // Grids whose first column stays empty take the row set from column 1 on; what the grid
    // has no column for is dropped.
    void fillLaysRowsFromTheFirstColumn() {
        db_->Exec("insert into prize_Stud values ('k1', 's1', '2024-01-01', '三好')");
        Bare screen;
        forms::FlexGrid grid;
        screens::support::PrepareGrid(&grid, {{nullptr, 300}, {"a", 0}, {"b", 0}, {"c", 1200}});
        auto rows = screen.ReadRows(QStringLiteral("select * from prize_Stud"));
        screens::support::FillGrid(&grid, rows.get(), {.firstColumn = 1});
        QCOMPARE(grid.rows(), 2);
        const QStringList cells = {grid.textMatrix(1, 0), grid.textMatrix(1, 1),
                                   grid.textMatrix(1, 2), grid.textMatrix(1, 3)};
        QCOMPARE(cells, (QStringList{"", "k1", "s1", "2024-01-01"}));
        QCOMPARE(grid.textMatrix(0, 3), "c");
        QVERIFY(grid.isColumnHidden(1));
    }

    // The bar says "busy": its maximum is the rows the grid ends with, its value stays at 1.
    void progressBarStandsAtTheHeaderRow() {
        for (int i = 0; i < 3; ++i)
            db_->Exec("insert into class_Form values (?, 'x', 'y', '')", {QString::number(i)});
        Bare screen;
        forms::FlexGrid grid(&screen);
        auto* panel = new forms::Panel(&screen);
        auto* bar = new QProgressBar(panel);
        panel->hide();
        screens::support::PrepareGrid(&grid, {{"no", 1000}, {"n", 1000}, {"t", 1000}, {"r", 1000}});
        auto rows = screen.ReadRows(QStringLiteral("select * from class_Form"));
        screens::support::FillGrid(&grid, rows.get(), {.progressPanel = panel, .progressBar = bar});
        QCOMPARE(bar->maximum(), 4);
        QCOMPARE(bar->value(), 1);
        QCOMPARE(grid.rows(), 4);
        QVERIFY(panel->isHidden());
    }

    void listFillSkipsEmptyTextsWhenAsked_data() {
        QTest::addColumn<bool>("skipEmpty");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("keep") << false << QStringList{"a", "", "b"};
        QTest::newRow("skip") << true << QStringList{"a", "b"};
    }
    void listFillSkipsEmptyTextsWhenAsked() {
        QFETCH(bool, skipEmpty);
        QFETCH(QStringList, items);
        for (const char* name : {" a ", "  ", "b"})
            db_->Exec("insert into course_Form values (?, '')", {QString::fromUtf8(name)});
        Bare screen;
        forms::ListBox list;
        list.addItem("old");
        auto rows = screen.ReadRows(QStringLiteral("select * from course_Form"));
        screens::support::FillList(&list, rows.get(), QStringLiteral("course_Name"), skipEmpty);
        QStringList shown;
        for (int i = 0; i < list.count(); ++i) shown << list.itemText(i);
        QCOMPARE(shown, items);
    }

    void firstMissingEntrySpeaksAlone() {
        QWidget window;
        QWidget first(&window), second(&window);
        QVERIFY(fixture::ShowActive(&window));
        const bool entered = screens::support::AllEntered(
            {{"typed", "one", &first}, {"", "two", &second}, {"", "three", &first}});
        QVERIFY(!entered);
        QCOMPARE(recorder_->entries(), Messages{Msg("two", "提示")});
        QVERIFY(screens::support::AllEntered({{"x", "one", &first}}));
    }

    // Option buttons choose a mode as tab labels do, in the colours they are given.
    void optionButtonsChooseAMode() {
        forms::Form window;
        window.setWindowTitle("成绩");
        std::vector<forms::OptionButton*> options;
        std::vector<forms::Panel*> panels;
        for (const char* caption : {"添 加", "查 询"}) {
            options.push_back(new forms::OptionButton(QString::fromUtf8(caption), &window));
            panels.push_back(new forms::Panel(&window));
        }
        const QColor idle(Qt::gray), chosen(Qt::white);
        screens::support::ModeStrip modes(&window, "成绩", options, panels, idle, chosen);
        QSignalSpy clicked(&modes, &screens::support::ModeStrip::clicked);
        options[1]->setValue(true);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 1);
        QVERIFY(modes.IsCurrent(1));
        QCOMPARE(window.windowTitle(), "成绩->查 询");
        QVERIFY(panels[0]->isHidden() && !panels[1]->isHidden());
        QCOMPARE(options[0]->palette().color(QPalette::Window), idle);
        QCOMPARE(options[1]->palette().color(QPalette::Window), chosen);
    }
};

QTEST_MAIN(TestSupport)
#include "test_support.moc"
