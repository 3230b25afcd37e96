/*
 * Builds the score sheet of one class for one exam period, with each student's stored scores,
 * total, average and ranks in class and grade. ScoreSheet reads the class's courses and scores,
 * finds the grade as the classes with the same set of courses, and has the engine total each of
 * those classes. Only then does it go through the register and fill one row per student, since the
 * rows take their totals and grade ranks from the earlier steps. Class ranks come last, once the
 * rows are complete. SheetCaptions, SheetCells and SheetNumberColumns describe the same columns
 * and must change together.
 */
#include "reports/sheet.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>

#include "base/text.h"

namespace reports {

namespace {

constexpr auto kCoursesOfClass = "select * from class_Cour where class_NO=?";
constexpr auto kEveryClassCourse = "select * from class_Cour";
constexpr auto kStudentsOfClass =
    "select student_NO, student_Name from student_Form where student_Cla=? order by student_NO";
constexpr auto kScoresOfClass =
    "select score_Stu, score_Cou, score_Val from score_Form where score_Per=? and score_Cla=?";
// The engine adds up each student's numeric scores of the class's own courses (a score of a
// course the class no longer takes counts for nothing), one row per student as stored.
constexpr auto kTotalsOfClass =
    "select score_Stu collate \"C\", sum(case when %1 then 1 else 0 end), "
    "sum(case when %1 then cast(score_Val as double precision) end) from score_Form "
    "where score_Per=? and score_Cla=? and score_Cou in "
    "(select course_Name from class_Cour where class_NO=?) group by score_Stu collate \"C\"";

constexpr auto kNumberCaption = "学号";
constexpr auto kNameCaption = "姓名";
constexpr auto kTotalCaption = "总分";
constexpr auto kAverageCaption = "平均分";
constexpr auto kMissingCaption = "缺科数";
constexpr auto kClassRankCaption = "班级名次";
constexpr auto kGradeRankCaption = "年级名次";

// One arg call fills both places of %1 with the same condition. The question marks stay in the
// text for the period and, twice, the class number.
QString TotalsStatement() { return base::Text(kTotalsOfClass).arg(base::Text(kNumericScore)); }

struct Total {
    qint64 counted = 0;
    double sum = 0;
};

// Every class's course list, by folded class number: the folded course names, and the class
// number as the list spells it.
struct CourseLists {
    QHash<QString, QSet<QString>> courses;
    QHash<QString, QString> spelled;
};

std::optional<CourseLists> ReadCourseLists(const Reader& read) {
    std::unique_ptr<data::RowSet> rows = read(base::Text(kEveryClassCourse), {});
    if (!rows) return std::nullopt;
    CourseLists lists;
    for (; !rows->AtEnd(); rows->MoveNext()) {
        const QString classNo = rows->Fields(0).Trimmed();
        const QString folded = Folded(classNo);
        // A set drops repeated courses and ignores their order, so two classes that list the same
        // courses in a different order still compare equal.
        lists.courses[folded].insert(Folded(rows->Fields(1).Trimmed()));
        if (!lists.spelled.contains(folded)) lists.spelled.insert(folded, classNo);
    }
    const bool failed = rows->ReadFailed();
    rows->Close();
    if (failed) return std::nullopt;
    return lists;
}

// The totals of one class's students, by folded student number.
std::optional<QHash<QString, Total>> ReadTotals(const Reader& read, const QString& period,
                                                const QString& classNo) {
    std::unique_ptr<data::RowSet> rows = read(TotalsStatement(), {period, classNo, classNo});
    if (!rows) return std::nullopt;
    QHash<QString, Total> totals;
    for (; !rows->AtEnd(); rows->MoveNext()) {
        // The engine groups by the exact stored spelling, so spellings that fold to one student
        // arrive as separate rows. Adding with += joins them; plain assignment would keep just the
        // last.
        Total& total = totals[Folded(rows->Fields(0).Text())];
        total.counted += rows->Fields(1).Value().toLongLong();
        // The sum is null when none of the student's scores is numeric, because its case has no
        // else branch. The entry then stays at count 0 and sum 0.
        if (!rows->Fields(2).IsNull()) total.sum += rows->Fields(2).Value().toDouble();
    }
    const bool failed = rows->ReadFailed();
    rows->Close();
    if (failed) return std::nullopt;
    return totals;
}

}  // namespace

std::optional<Sheet> ScoreSheet(const SheetChoice& choice, const Reader& read) {
    Sheet sheet;
    QStringList foldedCourses;
    {
        std::unique_ptr<data::RowSet> rows = read(base::Text(kCoursesOfClass), {choice.classNo});
        if (!rows) return std::nullopt;
        for (; !rows->AtEnd(); rows->MoveNext()) {
            const QString course = rows->Fields(QStringLiteral("course_Name")).Trimmed();
            // Keeps the first spelling of a repeated course. Both lists grow together, so index i
            // names the same course in each.
            if (foldedCourses.contains(Folded(course))) continue;
            foldedCourses << Folded(course);
            sheet.courses << course;
        }
        rows->Close();
    }

    // The stored scores by folded student and course; of two rows of one course (written
    // before the duplicate check) the first the table gives.
    QHash<QString, QHash<QString, QString>> stored;
    {
        std::unique_ptr<data::RowSet> rows =
            read(base::Text(kScoresOfClass), {choice.period, choice.classNo});
        if (!rows) return std::nullopt;
        for (; !rows->AtEnd(); rows->MoveNext()) {
            QHash<QString, QString>& ofStudent = stored[Folded(rows->Fields(0).Trimmed())];
            const QString course = Folded(rows->Fields(1).Trimmed());
            if (!ofStudent.contains(course)) ofStudent.insert(course, rows->Fields(2).Text());
        }
        const bool failed = rows->ReadFailed();
        rows->Close();
        if (failed) return std::nullopt;
    }

    // The grade: the classes whose list is this class's.
    const std::optional<CourseLists> lists = ReadCourseLists(read);
    if (!lists) return std::nullopt;
    const QSet<QString> own(foldedCourses.begin(), foldedCourses.end());
    std::map<QString, QString> grade;  // folded class number -> as spelled, in order
    if (!own.isEmpty()) {
        // A class joins the grade when its folded course set equals this one's, neither larger nor
        // smaller: with 语文 and 数学 here, a class that also takes 英语 stays out.
        for (auto it = lists->courses.constBegin(); it != lists->courses.constEnd(); ++it)
            if (it.value() == own) grade.emplace(it.key(), lists->spelled.value(it.key()));
    }
    // The window's class is of its own grade even when another desk just emptied its list.
    const QString ownClass = Folded(choice.classNo);
    // emplace changes nothing when the class is already in the map. A class without courses has no
    // grade at all, so no totals are read and its rows get neither total nor rank.
    if (!own.isEmpty()) grade.emplace(ownClass, choice.classNo);

    // Every total of the grade; the class's own among them.
    std::vector<QString> gradeKeys;
    std::vector<double> gradeTotals;
    QHash<QString, Total> ownTotals;
    for (const auto& [folded, classNo] : grade) {
        const std::optional<QHash<QString, Total>> totals =
            ReadTotals(read, choice.period, classNo);
        if (!totals) return std::nullopt;
        sheet.gradeClasses << classNo;
        for (auto it = totals->constBegin(); it != totals->constEnd(); ++it) {
            // A student whose scores are all texts such as 缺考 has no total to rank. Taking the 0
            // would put them last and raise the number of ranked students.
            if (it->counted == 0) continue;
            // The class is part of the key because one student number can have scores under two
            // classes of the grade; each counts as an entry of its own. gradeKeys and gradeTotals
            // stay parallel, which the loop filling gradeRankOf relies on.
            gradeKeys.push_back(folded + u'\n' + it.key());
            gradeTotals.push_back(it->sum);
        }
        if (folded == ownClass) ownTotals = *totals;
    }
    sheet.gradeStudents = static_cast<int>(gradeTotals.size());
    const std::vector<int> gradeRanks = CompetitionRanks(gradeTotals);
    QHash<QString, int> gradeRankOf;
    for (size_t i = 0; i < gradeKeys.size(); ++i) gradeRankOf.insert(gradeKeys[i], gradeRanks[i]);

    std::unique_ptr<data::RowSet> students = read(base::Text(kStudentsOfClass), {choice.classNo});
    if (!students) return std::nullopt;
    QSet<QString> listed;
    for (; !students->AtEnd(); students->MoveNext()) {
        SheetRow row;
        row.number = students->Fields(0).Trimmed();
        row.name = students->Fields(1).Trimmed();
        const QString folded = Folded(row.number);
        // A number the register holds twice is one student of the sheet.
        if (listed.contains(folded)) continue;
        listed.insert(folded);
        const QHash<QString, QString> scores = stored.value(folded);
        // Adds exactly one entry per course, in the order of sheet.courses, so that the cells line
        // up with the captions.
        for (const QString& course : foldedCourses) {
            const auto found = scores.constFind(course);
            if (found == scores.constEnd()) {
                row.scores.push_back(std::nullopt);
                ++row.missing;
                continue;
            }
            row.scores.push_back(*found);
            // A stored text that is no number is still shown, but counts as missing just like a
            // score that is not there.
            if (!ScoreNumber(*found)) ++row.missing;
        }
        const auto total = ownTotals.constFind(folded);
        // The average divides by the numeric scores counted, not by the number of courses: 80, 90
        // and 缺考 give a total of 170, an average of 85 and one missing. Without a counted score,
        // total and average stay unset and the ranks keep their defaults.
        if (total != ownTotals.constEnd() && total->counted > 0) {
            row.total = total->sum;
            row.average = total->sum / static_cast<double>(total->counted);
            row.gradeRank = gradeRankOf.value(ownClass + u'\n' + folded);
        }
        sheet.rows.push_back(std::move(row));
    }
    const bool failed = students->ReadFailed();
    students->Close();
    if (failed) return std::nullopt;

    // `ranked` remembers which row each total came from, because rows without a total are skipped.
    // If only rows 0 and 2 have totals, the second rank goes to row 2.
    std::vector<size_t> ranked;
    std::vector<double> classTotals;
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        if (!sheet.rows[i].total) continue;
        ranked.push_back(i);
        classTotals.push_back(*sheet.rows[i].total);
    }
    const std::vector<int> classRanks = CompetitionRanks(classTotals);
    for (size_t i = 0; i < ranked.size(); ++i) sheet.rows[ranked[i]].classRank = classRanks[i];
    return sheet;
}

QStringList SheetCaptions(const Sheet& sheet) {
    QStringList captions{base::Text(kNumberCaption), base::Text(kNameCaption)};
    captions << sheet.courses;
    for (const char* caption :
         {kTotalCaption, kAverageCaption, kMissingCaption, kClassRankCaption, kGradeRankCaption})
        captions << base::Text(caption);
    return captions;
}

QStringList SheetCells(const SheetRow& row) {
    QStringList cells{row.number, row.name};
    for (const std::optional<QString>& score : row.scores) cells << score.value_or(QString());
    // A place of 0 means unranked and becomes an empty cell, whereas the missing count is written
    // even when it is 0.
    const auto rank = [](int place) { return place > 0 ? QString::number(place) : QString(); };
    // Plain numbers, which a workbook takes as numbers.
    cells << (row.total ? ScoreText(*row.total) : QString())
          << (row.average ? ScoreText(*row.average) : QString()) << QString::number(row.missing)
          << rank(row.classRank) << rank(row.gradeRank);
    return cells;
}

std::vector<bool> SheetNumberColumns(const Sheet& sheet) {
    // The 7 is the number and name in front of the courses plus the five figures after them. Only
    // those first two columns are marked as text.
    std::vector<bool> numbers(static_cast<size_t>(sheet.courses.size()) + 7, true);
    numbers[0] = numbers[1] = false;
    return numbers;
}

// Lists the statements that take bound values; kEveryClassCourse takes none and is not among them.
QStringList SheetStatements() {
    return {base::Text(kCoursesOfClass), base::Text(kScoresOfClass), TotalsStatement(),
            base::Text(kStudentsOfClass)};
}

}  // namespace reports
