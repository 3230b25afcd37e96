// The screens' own work on the generated school, against the raw statements they run.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/login/frmLogin.h"
#include "data/runquery.h"
#include "forms/cellstore.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/messagebox.h"
#include "forms/optionbutton.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "screens/lookup/frmsumi.h"
#include "screens/scores/frmscoi.h"
#include "screens/students/frmstsi.h"
#include "shared/passwords.h"
#include "support/memory.h"
#include "support/raw.h"
#include "support/report.h"
#include "support/school.h"

namespace {

QString g_file;
QStringList g_students;  // two students in the middle of the school
QString g_class;         // the first of them's class
QString g_course;        // a course of that class
// What the school holds, which each figure must have read: a figure of a query that found
// less measured something else.
long long g_studentCount = 0;
long long g_scoreCount = 0;
long long g_classScores = 0;  // the scores of g_class
// Every generated student has twenty scores.
constexpr long long kScoresPerStudent = 20;

QString FirstValue(const char* sql, const QStringList& values = {}) {
    QString status;
    auto rs = data::RunQuery(QString::fromUtf8(sql), values, status);
    return rs && !rs->AtEnd() ? rs->Fields(0).Text() : QString();
}

// The students in the middle of whatever school was generated, and what the figures read of
// it; a school that lacks any of it is no school to measure.
void PickSample() {
    g_studentCount = FirstValue("select count(*) from student_Form").toLongLong();
    const QString middle = QString::number(g_studentCount / 2);
    g_students << FirstValue(
                      "select student_NO from student_Form order by student_NO limit 1 "
                      "offset ?",
                      {middle})
               << FirstValue(
                      "select student_NO from student_Form order by student_NO limit 1 "
                      "offset ? + 1",
                      {middle});
    g_class =
        FirstValue("select student_Cla from student_Form where student_NO=?", {g_students[0]});
    g_course = FirstValue("select course_Name from class_Cour where class_NO=?", {g_class});
    g_scoreCount = FirstValue("select count(*) from score_Form").toLongLong();
    g_classScores =
        FirstValue("select count(*) from score_Form where score_Cla=?", {g_class}).toLongLong();
    if (g_students.contains(QString()) || g_class.isEmpty() || g_course.isEmpty() ||
        g_classScores == 0) {
        std::fprintf(stderr, "the school at %s holds no sample to measure (students %lld)\n",
                     qPrintable(g_file), g_studentCount);
        std::exit(2);
    }
}

void Choose(forms::ComboBox* list, const QString& item) {
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i) == item) return list->setListIndex(i);
}

// One typed character that completes a student number: the panel and both grids fill.
void PersonalLookupProgram(benchmark::State& state) {
    screens::frmsumi window;
    window.show();
    int i = 0;
    for (auto _ : state) {
        window.Text1[0]->setText(g_students[static_cast<size_t>(i++ % 2)]);
        if (!bench::ReadEnough(state, window.MSFlexGrid2->rows() - 1, kScoresPerStudent)) break;
    }
    state.counters["scores shown"] = window.MSFlexGrid2->rows() - 1;
}

void PersonalLookupFloor(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        const QStringList number{g_students[i++ % 2]};
        const long long read =
            bench::RawRead(g_file, "select * from student_Form where student_NO=?", number) +
            bench::RawRead(g_file, "select * from prize_Stud where prize_Stu=?", number) +
            bench::RawRead(g_file, "select * from score_Form where score_Stu=?", number);
        if (!bench::ReadEnough(state, read, 1 + kScoresPerStudent)) break;
    }
}

// The register's query with no criteria: both passes, the progress panel and the grid fill.
// It runs first, so the process's peak memory is the program's with that grid shown.
void QueryAllStudents(benchmark::State& state) {
    screens::frmstsi window;
    window.show();
    for (auto _ : state) {
        QTest::mouseClick(window.Command2, Qt::LeftButton);
        if (!bench::ReadEnough(state, window.MSFlexGrid1->rows() - 1, g_studentCount)) break;
    }
    state.counters["grid rows"] = window.MSFlexGrid1->rows() - 1;
    state.counters["peak MB"] = bench::PeakResidentMB();
}

void QueryAllStudentsFloor(benchmark::State& state) {
    for (auto _ : state) {
        const long long read = bench::RawRead(g_file, "select * from student_Form") +
                               bench::RawRead(g_file, "select * from student_Form");
        if (!bench::ReadEnough(state, read, 2 * g_studentCount)) break;
    }
}

long long Count(const char* sql, const QStringList& values) {
    return FirstValue(sql, values).toLongLong();
}

// Adding a student: the duplicate test on the number, then the append.
void AddStudentProgram(benchmark::State& state) {
    const bench::HistoryMark mark(g_file);
    int n = 0;
    for (auto _ : state) {
        const QString number = QStringLiteral("B%1").arg(n++, 9, 10, QLatin1Char('0'));
        QString status;
        auto dup = data::RunQuery(QStringLiteral("select * from student_Form where student_NO=?"),
                                  {number}, status);
        const bool free = dup->AtEnd();
        dup->Close();
        auto rs = data::RunQuery(QStringLiteral("select * from student_Form"), {}, status);
        rs->AddNew();
        const QStringList values{number,        "测试",     "男",   "1990-1-1", g_class,
                                 "13800000000", "2006-9-1", "合肥", ""};
        for (int i = 0; i < values.size(); ++i) rs->Fields(i).SetValue(values.at(i));
        const bool added = rs->Update(status);
        rs->Close();
        if (!bench::Check(state, free && added, QStringLiteral("the student was not added"))) break;
    }
    bench::Check(state,
                 Count("select count(*) from student_Form where student_NO like ?", {"B%"}) == n,
                 QStringLiteral("not every student was added"));
    QString status;
    data::RunQuery(QStringLiteral("delete from student_Form where student_NO like ?"), {"B%"},
                   status);
}

// The same two statements on the kept connection, each prepared once.
void AddStudentFloor(benchmark::State& state) {
    const bench::HistoryMark mark(g_file);
    int n = 0;
    for (auto _ : state) {
        const QString number = QStringLiteral("C%1").arg(n++, 9, 10, QLatin1Char('0'));
        const bool free =
            bench::RawRead(g_file, "select * from student_Form where student_NO=?", {number}) == 0;
        const bool added =
            bench::RawWrite(g_file,
                            "insert into student_Form values (?, '测试', '男', "
                            "'1990-01-01', ?, '13800000000', '2006-09-01', '合肥', '')",
                            {number, g_class});
        if (!bench::Check(state, free && added, QStringLiteral("the student was not added"))) break;
    }
    bench::Check(state,
                 Count("select count(*) from student_Form where student_NO like ?", {"C%"}) == n,
                 QStringLiteral("not every student was added"));
    QString status;
    data::RunQuery(QStringLiteral("delete from student_Form where student_NO like ?"), {"C%"},
                   status);
}

void QueryScores(benchmark::State& state, bool oneClass) {
    screens::frmscoi window;
    window.show();
    window.Option1[1]->setValue(true);
    if (oneClass) Choose(window.Combo2[0], g_class);
    const double before = bench::ResidentMB();
    double growth = 0;
    const long long least = oneClass ? g_classScores : g_scoreCount;
    for (auto _ : state) {
        if (oneClass) Choose(window.Combo2[0], g_class);
        QTest::mouseClick(window.Command3, Qt::LeftButton);
        growth = bench::ResidentMB() - before;
        if (!bench::ReadEnough(state, window.MSFlexGrid1->rows() - 1, least)) break;
    }
    state.counters["grid rows"] = window.MSFlexGrid1->rows() - 1;
    state.counters["growth MB"] = growth;
}

void QueryScoresFloor(benchmark::State& state, bool oneClass) {
    const char* sql =
        oneClass ? "select * from score_Form where score_Cla=?" : "select * from score_Form";
    const QStringList values = oneClass ? QStringList{g_class} : QStringList{};
    const long long least = oneClass ? g_classScores : g_scoreCount;
    for (auto _ : state) {
        const long long read =
            bench::RawRead(g_file, sql, values) + bench::RawRead(g_file, sql, values);
        if (!bench::ReadEnough(state, read, 2 * least)) break;
    }
}

// A click as a person makes it: the press and the release wait in the event queue as the
// window system's would, the handler runs from the event loop, and the action ends when the
// loop has painted the refilled grid, the reset of the criteria and the view's own layout of
// the new rows included.
class PersonsClick : public QObject {
  public:
    PersonsClick(QAbstractButton* button, QWidget* bar, QAbstractScrollArea* grid)
        : button_(button), bar_(bar), grid_(grid->viewport()) {}

    struct Times {
        double panelMs = -1;  // to the first paint of the progress bar
        double gridMs = -1;   // to the grid painted with the result
    };

    Times Run() {
        QEventLoop loop;
        loop_ = &loop;
        handled_ = false;
        times_ = {};
        // Connected after the screen's own handler, so it runs when that one has ended.
        const auto done =
            connect(button_, &QAbstractButton::clicked, this, [this] { handled_ = true; });
        bar_->installEventFilter(this);
        grid_->installEventFilter(this);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        const QPointF at = QRectF(button_->rect()).center();
        const QPointF global = button_->mapToGlobal(at);
        clock_.start();
        QCoreApplication::postEvent(button_, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                             Qt::LeftButton, Qt::LeftButton, {}));
        QCoreApplication::postEvent(button_, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                             Qt::LeftButton, {}, {}));
        loop.exec();
        // The loop ends once the grid's paint has been flushed.
        if (handled_) times_.gridMs = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        grid_->removeEventFilter(this);
        bar_->removeEventFilter(this);
        disconnect(done);
        return times_;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        if (watched == bar_ && times_.panelMs < 0)
            times_.panelMs = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        if (watched == grid_ && handled_) loop_->quit();
        return false;
    }

  private:
    QAbstractButton* button_;
    QWidget* bar_;
    QWidget* grid_;
    QEventLoop* loop_ = nullptr;
    QElapsedTimer clock_;
    bool handled_ = false;
    Times times_;
};

// Every query of the register and of the scores screen as a person meets it. The first click
// fills an empty grid; each timed one replaces a full grid, whose memory must be gone before
// the new rows come: "2nd peak MB" may stand at most 50 MB above "1st peak MB". Memory is the
// whole process's, resident: before the first click ("empty MB"), at the peak of the first
// and of the later clicks, and after the last ("kept MB").
template <class Window>
void ClickToGridShown(benchmark::State& state, Window& window, QAbstractButton* query,
                      long long least) {
    window.show();
    bench::Check(state, QTest::qWaitForWindowExposed(&window),
                 QStringLiteral("the window was not shown"));
    PersonsClick click(query, window.ProgressBar1, window.MSFlexGrid1);
    bench::Check(state, bench::ResetPeak(), QStringLiteral("the kernel keeps the peak memory"));
    const double empty = bench::ResidentMB();
    const PersonsClick::Times first = click.Run();
    const double firstPeak = bench::PeakResidentMB();
    bench::ReadEnough(state, window.MSFlexGrid1->rows() - 1, least);
    double laterPeak = 0;
    double bar = 0;
    for (auto _ : state) {
        bench::ResetPeak();
        const PersonsClick::Times times = click.Run();
        if (!bench::Check(state, times.gridMs >= 0, QStringLiteral("the grid was not painted")))
            break;
        if (!bench::ReadEnough(state, window.MSFlexGrid1->rows() - 1, least)) break;
        laterPeak = std::max(laterPeak, bench::PeakResidentMB());
        bar = times.panelMs;
    }
    state.counters["grid rows"] = window.MSFlexGrid1->rows() - 1;
    state.counters["1st ms"] = first.gridMs;
    state.counters["to bar ms"] = bar;
    state.counters["empty MB"] = empty;
    state.counters["1st peak MB"] = firstPeak;
    state.counters["2nd peak MB"] = laterPeak;
    state.counters["kept MB"] = bench::ResidentMB();
}

void ClickAllScores(benchmark::State& state) {
    screens::frmscoi window;
    window.Option1[1]->setValue(true);
    ClickToGridShown(state, window, window.Command3, g_scoreCount);
}

void ClickAllStudents(benchmark::State& state) {
    screens::frmstsi window;
    ClickToGridShown(state, window, window.Command2, g_studentCount);
}

// The least a fill can cost: the rows read once through raw sqlite3 into the grid's own store.
void FillFloor(benchmark::State& state, const char* sql, long long least) {
    for (auto _ : state) {
        forms::CellStore cells;
        cells.resize(1, 1);
        if (!bench::ReadEnough(state, bench::RawReadIntoCells(g_file, sql, cells), least)) break;
    }
}

long long BenchScores() {
    return FirstValue("select count(*) from score_Form where score_Per like 'bench%'").toLongLong();
}

void RemoveBenchScores() {
    QString status;
    data::RunQuery(QStringLiteral("delete from score_Form where score_Per like ?"), {"bench%"},
                   status);
}

// Adding one score through the screen: every statement of the add, the append included.
void AddScoreProgram(benchmark::State& state) {
    const bench::HistoryMark mark(g_file);
    screens::frmscoi window;
    window.show();
    window.Option1[0]->setValue(true);
    int n = 0;
    for (auto _ : state) {
        window.Text1[1]->setText(QStringLiteral("bench%1").arg(n++));
        Choose(window.Combo1[0], g_class);
        Choose(window.Combo1[1], g_students[0]);
        Choose(window.Combo1[2], g_course);
        window.Text1[2]->setText(QStringLiteral("88"));
        QTest::mouseClick(window.Command1, Qt::LeftButton);
    }
    // Every click added its score: none was refused on the way.
    bench::Check(state, BenchScores() == n, QStringLiteral("not every score was added"));
    RemoveBenchScores();
}

// The duplicate test and the insert on the kept connection, each prepared once.
void AddScoreFloor(benchmark::State& state) {
    const bench::HistoryMark mark(g_file);
    int n = 0;
    for (auto _ : state) {
        const QString period = QStringLiteral("bench%1").arg(n);
        benchmark::DoNotOptimize(bench::RawRead(g_file,
                                                "select * from score_Form where score_Per=? and "
                                                "score_Cla=? and score_Stu=? and score_Cou=?",
                                                {period, g_class, g_students[0], g_course}));
        bench::RawWrite(g_file, "insert into score_Form values (?, ?, ?, ?, ?, '88')",
                        {QStringLiteral("96%1").arg(n, 12, 10, QLatin1Char('0')), period, g_class,
                         g_students[0], g_course});
        ++n;
    }
    bench::Check(state, BenchScores() == n, QStringLiteral("not every score was added"));
    RemoveBenchScores();
}

// Signing in: the dialog's loading (the user list), then OK with the right password, which
// reads the account and verifies the password.
void SignInProgram(benchmark::State& state) {
    for (auto _ : state) {
        core::frmLogin login;
        login.txtPassword->setText(QStringLiteral("bench-password"));
        QTest::mouseClick(login.cmdOK, Qt::LeftButton);
        bench::Check(state, login.OK, QStringLiteral("the sign-in failed"));
    }
}

void SignInFloor(benchmark::State& state) {
    const QString stored = FirstValue("select user_PWD from user_Form where user_ID=?", {"bench"});
    for (auto _ : state) {
        const long long read =
            bench::RawRead(g_file, "select * from user_Form") +
            bench::RawRead(g_file, "select * from user_Form where user_ID=?", {"bench"});
        if (!bench::ReadEnough(state, read, 2)) break;
        benchmark::DoNotOptimize(shared::VerifyPassword(QStringLiteral("bench-password"), stored));
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_file = bench::UseGeneratedSchool();
    bench::UseSchoolDatabase();
    forms::MessageRecorder quiet;  // success messages answer at once
    PickSample();
    bench::Register("query: all students into the grid/program", QueryAllStudents);
    bench::Register("query: all students into the grid/floor", QueryAllStudentsFloor);
    bench::Register("lookup: personal record, one keystroke/program", PersonalLookupProgram);
    bench::Register("lookup: personal record, one keystroke/floor", PersonalLookupFloor);
    bench::Register("query: scores of one class into the grid/program",
                    [](benchmark::State& s) { QueryScores(s, true); });
    bench::Register("query: scores of one class into the grid/floor",
                    [](benchmark::State& s) { QueryScoresFloor(s, true); });
    bench::Register("query: all scores into the grid/program", [](benchmark::State& s) {
        QueryScores(s, false);
    })->Iterations(1);
    bench::Register("query: all scores into the grid/floor", [](benchmark::State& s) {
        QueryScoresFloor(s, false);
    })->Iterations(1);
    bench::Register("click: all scores, to the grid shown/program", ClickAllScores)->Iterations(1);
    bench::Register("click: all scores, to the grid shown/floor", [](benchmark::State& s) {
        FillFloor(s, "select * from score_Form", g_scoreCount);
    })->Iterations(1);
    bench::Register("click: all students, to the grid shown/program", ClickAllStudents);
    bench::Register("click: all students, to the grid shown/floor", [](benchmark::State& s) {
        FillFloor(s, "select * from student_Form", g_studentCount);
    });
    bench::Register("sign-in: load and OK/program", SignInProgram);
    bench::Register("sign-in: load and OK/floor", SignInFloor);
    bench::Register("add: one student/program", AddStudentProgram);
    bench::Register("add: one student/floor", AddStudentFloor);
    bench::Register("add: one score through the screen/program", AddScoreProgram);
    bench::Register("add: one score through the screen/floor", AddScoreFloor);
    return bench::RunAndReport(argc, argv);
}
