// Every way text comes into the boxes of the real windows keeps each box's length limit and
// characters, and what the window stores is what the box shows.

#include <QApplication>
#include <QtTest>
#include <functional>

#include "fixture/entry.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/listbox.h"
#include "forms/textbox.h"
#include "screens/classes/frmclai.h"
#include "screens/prizes/frmprpi.h"
#include "screens/scores/frmscoi.h"
#include "screens/students/frmstsi.h"

using fixture::EntryWay;
using fixture::Find;
using fixture::Msg;
using forms::TextBox;

namespace {

constexpr auto kHint = "提示";

// Gives a box the focus as Tab does (a box that shows a hint empties it), then commits `text`
// through the input method, the one way Chinese is typed.
void Begin(TextBox* box, const QString& text) {
    box->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), box->editor());
    if (!text.isEmpty()) fixture::EnterText(box, EntryWay::InputMethod, text);
    QCOMPARE(box->text(), text);
}

void Pick(forms::ComboBox* list, const QString& item) {
    const int index = list->findText(item);
    QVERIFY(index >= 0);
    list->setListIndex(index);
}

QString Repeat(const char* unit, int times) { return QString::fromUtf8(unit).repeated(times); }

}  // namespace

class TestEntry : public fixture::ScreenTest {
    Q_OBJECT

    // Each fills the rest of a window's add panel, enters `input` after `before` into the box
    // named `box` the given way, adds the record and returns what the database holds for it.
    using Add = QString (TestEntry::*)(const QString& box, EntryWay way, const QString& before,
                                       const QString& input);
    enum Window { kStudents, kClasses, kRewards, kScores };

    QString AddStudent(const QString& box, EntryWay way, const QString& before,
                       const QString& input) {
        db_->Exec("insert into class_Form values ('20060101', '软件1班', '王明', '')");
        auto w = OpenWindow<screens::frmstsi>();
        fixture::Click(Find(w.get(), QStringLiteral("Label1(0)")));
        const QStringList entries = {"2006019",  "王小明",   "",     "1990-3-5", "",
                                     "0551-123", "2006-9-1", "合肥", "班长"};
        for (int i = 0; i < entries.size(); ++i) {
            auto* each = Find<TextBox>(w.get(), QStringLiteral("Text1(%1)").arg(i));
            if (each->objectName() == box) {
                Begin(each, before);
                fixture::EnterText(each, way, input);
            } else if (i == 2) {
                QTest::mouseClick(each->editor(), Qt::LeftButton);  // 男
            } else if (i != 4) {
                Begin(each, entries[i]);
            }
        }
        Pick(Find<forms::ComboBox>(w.get(), QStringLiteral("Combo1")), QStringLiteral("20060101"));
        fixture::Click(Find(w.get(), QStringLiteral("Command1")));
        // The boxes stand in the order of the table's columns.
        return Stored(QStringLiteral("学籍信息添加成功!"),
                      QStringLiteral("select * from student_Form"), box.mid(6, 1).toInt());
    }

    QString AddClass(const QString& box, EntryWay way, const QString& before,
                     const QString& input) {
        auto w = OpenWindow<screens::frmclai>();
        const QStringList entries = {"c03", "网络1班", "张静", "note"};
        for (int i = 0; i < entries.size(); ++i) {
            auto* each = Find<TextBox>(w.get(), QStringLiteral("Text1(%1)").arg(i));
            Begin(each, each->objectName() == box ? before : entries[i]);
            if (each->objectName() == box) fixture::EnterText(each, way, input);
        }
        fixture::Click(Find(w.get(), QStringLiteral("Command1")));
        return Stored(QStringLiteral("班级信息添加成功!"),
                      QStringLiteral("select class_Rem from class_Form"));
    }

    QString AddRewardKind(const QString& box, EntryWay way, const QString& before,
                          const QString& input) {
        auto w = OpenWindow<screens::frmprpi>();
        Find<forms::ListBox>(w.get(), QStringLiteral("List1"))->setListIndex(0);
        Begin(Find<TextBox>(w.get(), QStringLiteral("Text1(0)")), QStringLiteral("Prize"));
        auto* note = Find<TextBox>(w.get(), box);
        Begin(note, before);
        fixture::EnterText(note, way, input);
        fixture::Click(Find(w.get(), QStringLiteral("Command1")));
        return Stored(QStringLiteral("奖惩信息添加成功!"),
                      QStringLiteral("select prize_Rem from prize_Form where prize_Name='Prize'"));
    }

    QString AddScore(const QString& box, EntryWay way, const QString& before,
                     const QString& input) {
        db_->Exec("insert into class_Form values ('c1', '一班', '', '')");
        db_->Exec("insert into student_Form (student_NO, student_Cla) values ('s1', 'c1')");
        db_->Exec("insert into class_Cour values ('c1', '数学')");
        auto w = OpenWindow<screens::frmscoi>();
        fixture::Click(Find(w.get(), QStringLiteral("Option1(0)")));
        Begin(Find<TextBox>(w.get(), QStringLiteral("Text1(1)")), QStringLiteral("2006-9"));
        Pick(Find<forms::ComboBox>(w.get(), QStringLiteral("Combo1(0)")), QStringLiteral("c1"));
        Pick(Find<forms::ComboBox>(w.get(), QStringLiteral("Combo1(1)")), QStringLiteral("s1"));
        Pick(Find<forms::ComboBox>(w.get(), QStringLiteral("Combo1(2)")), QStringLiteral("数学"));
        auto* score = Find<TextBox>(w.get(), box);
        Begin(score, before);
        fixture::EnterText(score, way, input);
        fixture::Click(Find(w.get(), QStringLiteral("Command1")));
        return Stored(QStringLiteral("考试信息添加成功!"),
                      QStringLiteral("select score_Val from score_Form"));
    }

    // The one stored value, after the window said it was added.
    QString Stored(const QString& added, const QString& sql, int column = 0) {
        [&] { QCOMPARE(recorder_->entries(), fixture::Messages{Msg(added, kHint)}); }();
        const QList<QStringList> rows = db_->Rows(sql);
        return rows.size() == 1 ? rows.first().at(column)
                                : QStringLiteral("<%1 rows>").arg(rows.size());
    }

    static constexpr Add kAdds[] = {&TestEntry::AddStudent, &TestEntry::AddClass,
                                    &TestEntry::AddRewardKind, &TestEntry::AddScore};

  private Q_SLOTS:
    void everyWayKeepsTheBoxRules_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("whole");  // stored when the input comes at once
        QTest::addColumn<QString>("typed");  // stored when it is typed key by key
        struct Case {
            const char* name;
            Window window;
            const char* box;
            QString before, input, whole, typed;
        };
        const Case cases[] = {
            {"student number, right-to-left mark", kStudents, "Text1(0)", "S00", "\u200f1", "S00",
             "S001"},
            {"student address, limit 30", kStudents, "Text1(7)", "合肥", Repeat("路", 29), "合肥",
             "合肥" + Repeat("路", 28)},
            {"student address, fits", kStudents, "Text1(7)", "合肥", Repeat("路", 28),
             "合肥" + Repeat("路", 28), "合肥" + Repeat("路", 28)},
            {"student address, override", kStudents, "Text1(7)", "合肥", "\u202e路", "合肥",
             "合肥路"},
            {"student remark, limit 60", kStudents, "Text1(8)", "班长", Repeat("好", 59), "班长",
             "班长" + Repeat("好", 58)},
            {"class remark, limit 30", kClasses, "Text1(3)", "note", Repeat("x", 27), "note",
             "note" + Repeat("x", 26)},
            {"class remark, zero width", kClasses, "Text1(3)", "note", "\u200bx", "note", "notex"},
            {"reward note, limit 30", kRewards, "Text1(1)", "first", Repeat("y", 26), "first",
             "first" + Repeat("y", 25)},
            {"reward note, line break", kRewards, "Text1(1)", "first", "\nline", "first\nline",
             "first\nline"},
            {"score, letter", kScores, "Text1(2)", "8", "9x", "8", "89"},
            {"score, wide digit", kScores, "Text1(2)", "8", "５", "8", "8"},
            {"score, emoji", kScores, "Text1(2)", "8", "5😀", "8", "85"},
            {"score, digits", kScores, "Text1(2)", "8", "5.5", "85.5", "85.5"},
        };
        for (const auto& [way, wayName] : fixture::kEntryWays) {
            for (const Case& c : cases) {
                QTest::addRow("%s: %s", wayName, c.name)
                    << int(c.window) << QString::fromUtf8(c.box) << int(way) << c.before << c.input
                    << c.whole << c.typed;
            }
        }
    }
    void everyWayKeepsTheBoxRules() {
        QFETCH(int, window);
        QFETCH(QString, box);
        QFETCH(int, way);
        QFETCH(QString, before);
        QFETCH(QString, input);
        QFETCH(QString, whole);
        QFETCH(QString, typed);
        const EntryWay entry = EntryWay(way);
        // Ctrl+V raises a key-press, and the score boxes' filter locks the box for it before the
        // paste arrives: there a paste by key takes nothing, as it always has.
        if (entry == EntryWay::PasteKey && window == kScores) whole = before;
        // The window's add is taken out of the table and its result kept before the comparison:
        // g++ under the sanitizers otherwise loses track of the index inside QCOMPARE and warns
        // that it may be used uninitialized.
        const Add add = kAdds[window];
        const QString stored = (this->*add)(box, entry, before, input);
        QCOMPARE(stored, entry == EntryWay::Keys ? typed : whole);
    }
};

QTEST_MAIN(TestEntry)
#include "test_entry.moc"
