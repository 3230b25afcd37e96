// A row that the import takes is one that the window keeping those records takes, and the
// other way. Each case gives one column an edge value (a length at its limit and one past
// it, a character of two halves at the limit, a hidden character, a line break, blanks around
// or alone, nothing, the box's hint), the rest of the record good. The import checks and
// writes it; the real window is given the same values as the operator gives them (the boxes
// through the input method, the lists by picking) and adds it. Both keep the row, as the case
// says it is stored, or neither does; and where both refuse a value that reached the window's
// box, both say why in the same words.

#include <QtTest>
#include <memory>

#include "base/text.h"
#include "exchange/tablereader.h"
#include "fixture/entry.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/label.h"
#include "forms/listbox.h"
#include "forms/optionbutton.h"
#include "forms/textbox.h"
#include "imports/importer.h"
#include "screens/classes/frmclai.h"
#include "screens/courses/frmcoui.h"
#include "screens/scores/frmscoi.h"
#include "screens/students/frmstsi.h"

using fixture::Find;
using forms::TextBox;
using imports::Kind;

namespace {

constexpr auto kHintTitle = "提示";

// The row of a file, as a reader of any format gives it.
class OneRow : public exchange::TableReader {
  public:
    explicit OneRow(QStringList cells) : cells_(std::move(cells)) {}
    bool Next(exchange::ReadRow& row) override {
        if (given_) return false;
        given_ = true;
        row = {1, cells_};
        return true;
    }
    qint64 Position() const override { return given_ ? 1 : 0; }
    qint64 Size() const override { return 1; }

  private:
    QStringList cells_;
    bool given_ = false;
};

QString Repeat(const char* unit, int times) { return QString::fromUtf8(unit).repeated(times); }

// A character of two halves, which counts twice in a box's length.
const QString kPair = QString::fromUtf8("😀");

// What a way in did with a record: whether it kept it, the records it left in the tables
// (each led by its table's name), and the last words it had for it.
struct Outcome {
    bool kept = false;
    QList<QStringList> rows;
    QString said;
};

// One edge value of one column, whether a record with it is kept, and how a kept record
// holds it.
struct Edge {
    const char* name;
    int column;
    QString value;
    bool kept;
    QString stored;
    // The one difference: blanks alone in a required box are an entry to the window (its
    // check compares the text as typed) but no entry in a file's cell.
    bool windowAlone = false;
};

// Blanks around a value are no part of what is stored.
Edge Plain(const char* name, int column, const QString& value, bool kept) {
    return {name, column, value, kept, base::TrimBlanks(value)};
}

// Blanks alone in a required column: the window keeps the record with the empty text, the
// import refuses the row.
Edge WindowAlone(const char* name, int column, const QString& value) {
    return {name, column, value, false, QString(), true};
}

void AddRows(const std::vector<Edge>& edges) {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("windowAlone");
    for (const Edge& edge : edges)
        QTest::newRow(edge.name) << edge.column << edge.value << edge.kept << edge.stored
                                 << edge.windowAlone;
}

// Gives a box the focus as Tab does (a register box that shows its hint empties), then commits
// `text` through the input method, the one way Chinese is typed. Whether the box took it.
bool Enter(TextBox* box, const QString& text) {
    box->setFocus(Qt::TabFocusReason);
    if (!text.isEmpty()) fixture::EnterText(box, fixture::EntryWay::InputMethod, text);
    return box->text() == text || (base::TrimBlanks(text).isEmpty() && box->text().isEmpty());
}

// Picks the item a value names, blanks around it aside, as the operator picks one; nothing
// for a value of blanks. Whether the list offered it.
template <class List>
bool Pick(List* list, const QString& value) {
    const QString item = base::TrimBlanks(value);
    if (item.isEmpty()) return true;
    const int index = static_cast<int>(fixture::ListItems(*list).indexOf(item));
    if (index < 0) return false;
    list->setListIndex(index);
    return true;
}

}  // namespace

class TestSameRules : public fixture::ScreenTest {
    Q_OBJECT

    void SetUp() override {
        // What the other tables must hold for the good record of every kind.
        db_->Exec("insert into class_Form values ('C1', '一班', '王明', '')");
        db_->Exec(
            "insert into student_Form values ('S1', '李四', '女', '2008-02-15', 'C1', '1', "
            "'2024-09-01', '芜湖', '')");
        db_->Exec("insert into course_Form values ('数学', '')");
        db_->Exec("insert into class_Cour values ('C1', '数学')");
    }

    // The tables a kind's records go into, and how their rows are read (a score without its
    // row key, which each way draws for itself).
    struct Table {
        const char* name;
        const char* columns;
    };
    static std::vector<Table> TablesOf(Kind kind) {
        switch (kind) {
            case Kind::Students:
                return {{"student_Form", "*"}};
            case Kind::Classes:
                return {{"class_Form", "*"}};
            case Kind::Scores:
                return {{"score_Form", "score_Per, score_Cla, score_Stu, score_Cou, score_Val"}};
            case Kind::Courses:
                break;
        }
        return {{"course_Form", "*"}, {"class_Cour", "*"}};
    }

    // The rows a way in added since `marks` were taken, then taken out again, so that the
    // other way meets the tables as the first did.
    QList<QStringList> TakeNewRows(Kind kind, const QStringList& marks) {
        QList<QStringList> rows;
        const std::vector<Table> tables = TablesOf(kind);
        for (size_t t = 0; t < tables.size(); ++t) {
            const QString table = QString::fromLatin1(tables[t].name);
            const QString mark = marks.at(static_cast<qsizetype>(t));
            for (QStringList row :
                 db_->Rows(QStringLiteral("select %1 from %2 where rowid>%3 "
                                          "order by rowid")
                               .arg(QLatin1String(tables[t].columns), table, mark)))
                rows << (QStringList{table} + row);
            db_->Exec(QStringLiteral("delete from %1 where rowid>%2").arg(table, mark));
        }
        return rows;
    }

    QStringList Marks(Kind kind) {
        QStringList marks;
        for (const Table& table : TablesOf(kind))
            marks << db_->Value(QStringLiteral("select coalesce(max(rowid), 0) from %1")
                                    .arg(QLatin1String(table.name)));
        return marks;
    }

    Outcome Imported(Kind kind, const QStringList& cells) {
        const QStringList marks = Marks(kind);
        OneRow file(cells);
        imports::Options options;
        options.kind = kind;
        options.mapping.headerRow = false;
        for (int c = 0; c < cells.size(); ++c) options.mapping.columns.push_back(c);
        const imports::Report report = imports::RunImport(file, options);
        Outcome outcome;
        outcome.kept = report.outcome == imports::Outcome::Written && report.added == 1;
        if (!report.refused.empty()) outcome.said = report.refused.front().reason;
        if (report.outcome == imports::Outcome::Failed) outcome.said = report.failure;
        outcome.rows = TakeNewRows(kind, marks);
        return outcome;
    }

    // What the window kept, after it said it added the record, or what it said last.
    Outcome Added(Kind kind, const QStringList& marks, const char* added) {
        Outcome outcome;
        const fixture::Messages said = recorder_->entries();
        outcome.kept =
            said.contains(fixture::Msg(QString::fromUtf8(added), QString::fromUtf8(kHintTitle)));
        if (!said.isEmpty()) outcome.said = said.last().text;
        outcome.rows = TakeNewRows(kind, marks);
        return outcome;
    }

    Outcome AddStudent(const QStringList& v, QList<bool>& reached) {
        const QStringList marks = Marks(Kind::Students);
        auto w = OpenWindow<screens::frmstsi>();
        fixture::Click(Find(w.get(), QStringLiteral("Label1(0)")));
        for (int i = 0; i < v.size(); ++i) {
            auto* box = Find<TextBox>(w.get(), QStringLiteral("Text1(%1)").arg(i));
            if (i == 2) {
                // The sex box is locked: the first click gives "男", the next "女".
                const int clicks = v[i] == QStringLiteral("男")   ? 1
                                   : v[i] == QStringLiteral("女") ? 2
                                                                  : 0;
                for (int c = 0; c < clicks; ++c) QTest::mouseClick(box->editor(), Qt::LeftButton);
                reached << (clicks > 0 || v[i].isEmpty());
            } else if (i == 4) {
                reached << Pick(Find<forms::ComboBox>(w.get(), QStringLiteral("Combo1")), v[i]);
            } else {
                reached << Enter(box, v[i]);
            }
        }
        fixture::Click(Find(w.get(), QStringLiteral("Command1")));
        return Added(Kind::Students, marks, "学籍信息添加成功!");
    }

    Outcome AddClass(const QStringList& v, QList<bool>& reached) {
        const QStringList marks = Marks(Kind::Classes);
        auto w = OpenWindow<screens::frmclai>();
        for (int i = 0; i < v.size(); ++i)
            reached << Enter(Find<TextBox>(w.get(), QStringLiteral("Text1(%1)").arg(i)), v[i]);
        fixture::Click(Find(w.get(), QStringLiteral("Command1")));
        return Added(Kind::Classes, marks, "班级信息添加成功!");
    }

    // The course goes into the catalogue; with a class, the class is then given it.
    Outcome AddCourse(const QStringList& v, QList<bool>& reached) {
        const QStringList marks = Marks(Kind::Courses);
        auto w = OpenWindow<screens::frmcoui>();
        reached << Enter(Find<TextBox>(w.get(), QStringLiteral("Text1(0)")), v[0]);
        reached << Enter(Find<TextBox>(w.get(), QStringLiteral("Text1(1)")), v[1]);
        fixture::Click(Find(w.get(), QStringLiteral("Command1")));
        reached << Pick(Find<forms::ComboBox>(w.get(), QStringLiteral("Combo1")), v[2]);
        if (!base::TrimBlanks(v[2]).isEmpty() &&
            Pick(Find<forms::ListBox>(w.get(), QStringLiteral("List2")), v[0]))
            fixture::Click(Find(w.get(), QStringLiteral("Label3(0)")));
        return Added(Kind::Courses, marks, "课程信息添加成功!");
    }

    Outcome AddScore(const QStringList& v, QList<bool>& reached) {
        const QStringList marks = Marks(Kind::Scores);
        auto w = OpenWindow<screens::frmscoi>();
        fixture::Click(Find(w.get(), QStringLiteral("Option1(0)")));
        reached << Enter(Find<TextBox>(w.get(), QStringLiteral("Text1(1)")), v[0]);
        // Picking the class offers its students and its courses.
        for (int l = 0; l < 3; ++l)
            reached << Pick(Find<forms::ComboBox>(w.get(), QStringLiteral("Combo1(%1)").arg(l)),
                            v[l + 1]);
        reached << Enter(Find<TextBox>(w.get(), QStringLiteral("Text1(2)")), v[4]);
        fixture::Click(Find(w.get(), QStringLiteral("Command1")));
        return Added(Kind::Scores, marks, "考试信息添加成功!");
    }

    // The good record of each kind, in the tables' column order, and the rows it keeps with
    // `column` holding `stored`.
    static QStringList Good(Kind kind) {
        switch (kind) {
            case Kind::Students:
                return {"2024001", "张三",       "男",   "2008-1-5", "C1",
                        "139",     "2024-09-01", "合肥", "班长"};
            case Kind::Classes:
                return {"C2", "二班", "钱", "备注"};
            case Kind::Scores:
                return {"2024A", "C1", "S1", "数学", "90"};
            case Kind::Courses:
                break;
        }
        return {"语文", "必修", "C1"};
    }
    static QList<QStringList> Kept(Kind kind, int column, const QString& stored) {
        QStringList row = Good(kind);
        row[column] = stored;
        switch (kind) {
            case Kind::Students:
                if (column != 3) row[3] = QStringLiteral("2008-01-05");
                return {QStringList{"student_Form"} + row};
            case Kind::Classes:
                return {QStringList{"class_Form"} + row};
            case Kind::Scores:
                return {QStringList{"score_Form"} + row};
            case Kind::Courses:
                break;
        }
        QList<QStringList> rows = {{"course_Form", row[0], row[1]}};
        if (!row[2].isEmpty()) rows << QStringList{"class_Cour", row[2], row[0]};
        return rows;
    }

    // Each gives the window the record's values, adds it, and tells whether each value
    // reached its control as given (a box that refused it stays empty; a list may not offer
    // it).
    using Add = Outcome (TestSameRules::*)(const QStringList&, QList<bool>&);

    void Compare(Kind kind, Add add) {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(bool, kept);
        QFETCH(QString, stored);
        QFETCH(bool, windowAlone);
        QStringList given = Good(kind);
        given[column] = value;
        const QList<QStringList> rows = Kept(kind, column, stored);

        const Outcome imported = Imported(kind, given);
        QList<bool> reached;
        const Outcome added = (this->*add)(given, reached);

        if (windowAlone) {
            QVERIFY(!imported.kept);
            QVERIFY(imported.rows.isEmpty());
            QVERIFY(!imported.said.isEmpty());
            QVERIFY(added.kept);
            QCOMPARE(added.rows, rows);
            return;
        }
        QCOMPARE(imported.kept, kept);
        if (kept) {
            QVERIFY(added.kept);
            QCOMPARE(imported.rows, rows);
            QCOMPARE(added.rows, rows);
            return;
        }
        // Neither keeps the record with the value; a box that may be left empty and refused
        // the value leaves the window's record without it.
        QVERIFY(imported.rows.isEmpty());
        QVERIFY(!added.rows.contains(rows.first()));
        QVERIFY(!imported.said.isEmpty());
        // A value the box refused never meets the window's checks: its box is left empty.
        if (reached.value(column)) QCOMPARE(added.said, imported.said);
    }

  private Q_SLOTS:
    void students_data() {
        const QString hint = QStringLiteral("在此输入学生学号");
        AddRows({
            Plain("number, at the limit", 0, QStringLiteral("2024000001"), true),
            Plain("number, one past it", 0, QStringLiteral("20240000012"), false),
            Plain("number, blanks around", 0, QStringLiteral(" 2024002 "), true),
            WindowAlone("number, blanks alone", 0, QStringLiteral("   ")),
            Plain("number, left out", 0, QString(), false),
            Plain("number, its box's hint", 0, hint, false),
            Plain("number, zero-width space", 0, QStringLiteral("2024\u200b01"), false),
            Plain("number, line break", 0, QStringLiteral("2024\n01"), false),
            Plain("name, at the limit", 1, Repeat("名", 8), true),
            Plain("name, one past it", 1, Repeat("名", 9), false),
            Plain("name, a pair at the limit", 1, Repeat("名", 6) + kPair, true),
            Plain("name, a pair past it", 1, Repeat("名", 7) + kPair, false),
            Plain("name, right-to-left override", 1, QStringLiteral("\u202e三张"), false),
            Plain("name, left out", 1, QString(), false),
            Plain("sex, female", 2, QStringLiteral("女"), true),
            Plain("sex, neither", 2, QStringLiteral("M"), false),
            Plain("sex, left out", 2, QString(), false),
            Plain("birth date, no day", 3, QStringLiteral("2008-13-01"), false),
            Plain("birth date, blanks alone", 3, QStringLiteral("   "), false),
            Plain("birth date, left out", 3, QString(), false),
            {"enrolment date, one digit", 6, QStringLiteral("2024-9-1"), true,
             QStringLiteral("2024-09-01")},
            Plain("enrolment date, no day", 6, QStringLiteral("2024-2-30"), false),
            Plain("class, blanks around", 4, QStringLiteral(" C1 "), true),
            Plain("class, blanks alone", 4, QStringLiteral("  "), false),
            Plain("class, left out", 4, QString(), false),
            Plain("telephone, at the limit", 5, QStringLiteral("0551-12345678"), true),
            Plain("telephone, one past it", 5, QStringLiteral("0551-123456789"), false),
            WindowAlone("telephone, blanks alone", 5, QStringLiteral("  ")),
            Plain("address, at the limit", 7, Repeat("路", 30), true),
            Plain("address, one past it", 7, Repeat("路", 31), false),
            Plain("address, line break", 7, QStringLiteral("合肥\n长江路"), true),
            Plain("address, left out", 7, QString(), false),
            Plain("remark, at the limit", 8, Repeat("好", 60), true),
            Plain("remark, one past it", 8, Repeat("好", 61), false),
            Plain("remark, line break", 8, QStringLiteral("班长\n第二行"), true),
            Plain("remark, left out", 8, QString(), true),
            {"remark, its box's hint", 8, QStringLiteral("在此输入备注信息"), true, QString()},
            Plain("remark, control character", 8, QStringLiteral("a\x01b"), false),
        });
    }
    void students() { Compare(Kind::Students, &TestSameRules::AddStudent); }

    void classes_data() {
        AddRows({
            Plain("number, at the limit", 0, QStringLiteral("C123456789"), true),
            Plain("number, one past it", 0, QStringLiteral("C1234567890"), false),
            Plain("number, left out", 0, QString(), false),
            Plain("number, zero-width space", 0, QStringLiteral("C\u200b2"), false),
            Plain("name, at the limit", 1, Repeat("班", 5), true),
            Plain("name, one past it", 1, Repeat("班", 6), false),
            Plain("name, a pair past it", 1, Repeat("班", 4) + kPair, false),
            WindowAlone("name, blanks alone", 1, QStringLiteral("  ")),
            Plain("name, left out", 1, QString(), false),
            Plain("counsellor, at the limit", 2, Repeat("师", 5), true),
            Plain("counsellor, one past it", 2, Repeat("师", 6), false),
            Plain("counsellor, line break", 2, QStringLiteral("王\n明"), false),
            Plain("counsellor, left out", 2, QString(), false),
            Plain("remark, at the limit", 3, Repeat("注", 30), true),
            Plain("remark, one past it", 3, Repeat("注", 31), false),
            Plain("remark, line break", 3, QStringLiteral("一\n二"), true),
            Plain("remark, left out", 3, QString(), true),
        });
    }
    void classes() { Compare(Kind::Classes, &TestSameRules::AddClass); }

    void courses_data() {
        AddRows({
            Plain("name, at the limit", 0, Repeat("课", 10), true),
            Plain("name, one past it", 0, Repeat("课", 11), false),
            Plain("name, blanks around", 0, QStringLiteral(" 语文 "), true),
            Plain("name, blanks alone", 0, QStringLiteral("   "), false),
            Plain("name, left out", 0, QString(), false),
            Plain("name, zero-width joiner", 0, QStringLiteral("语\u200d文"), false),
            Plain("remark, at the limit", 1, Repeat("注", 30), true),
            Plain("remark, one past it", 1, Repeat("注", 31), false),
            Plain("remark, line break", 1, QStringLiteral("必修\n考试"), true),
            Plain("remark, left out", 1, QString(), true),
            Plain("class, left out", 2, QString(), true),
            Plain("class, blanks alone", 2, QStringLiteral("  "), true),
        });
    }
    void courses() { Compare(Kind::Courses, &TestSameRules::AddCourse); }

    void scores_data() {
        AddRows({
            Plain("period, at the limit", 0, QStringLiteral("2024-2025A"), true),
            Plain("period, one past it", 0, QStringLiteral("2024-2025AB"), false),
            Plain("period, blanks around", 0, QStringLiteral(" 2024B "), true),
            WindowAlone("period, blanks alone", 0, QStringLiteral("  ")),
            Plain("period, left out", 0, QString(), false),
            Plain("period, zero-width space", 0, QStringLiteral("2024\u200bA"), false),
            Plain("class, left out", 1, QString(), false),
            Plain("class, blanks alone", 1, QStringLiteral("  "), false),
            Plain("student, left out", 2, QString(), false),
            Plain("course, left out", 3, QString(), false),
            Plain("score, at the limit", 4, QStringLiteral("1234567.90"), true),
            Plain("score, one past it", 4, QStringLiteral("1234567.901"), false),
            Plain("score, a point first", 4, QStringLiteral(".5"), true),
            Plain("score, a letter", 4, QStringLiteral("9a"), false),
            Plain("score, a wide digit", 4, QStringLiteral("９0"), false),
            Plain("score, a blank inside", 4, QStringLiteral("9 0"), false),
            Plain("score, blanks alone", 4, QStringLiteral("  "), false),
            Plain("score, left out", 4, QString(), false),
        });
    }
    void scores() { Compare(Kind::Scores, &TestSameRules::AddScore); }
};

QTEST_MAIN(TestSameRules)
#include "test_samerules.moc"
