#include "reports/statistics.h"

#include <array>
#include <map>
#include <utility>

#include "base/text.h"
#include "data/runquery.h"

namespace reports {

namespace {

// The engine counts the rows of each stored text of each class and course; the figures are
// worked from those counts, so that a period of a hundred thousand scores comes back as a
// few thousand rows, and the median and the deviation are exact. The groups are the stored
// spellings (collate "C", the byte order on either engine): the texts are folded here as the
// tables fold them, the same way on either engine.
constexpr auto kCountsOfPeriod =
    "select score_Cla collate \"C\", score_Cou collate \"C\", score_Val collate \"C\", "
    "count(*) from score_Form where score_Per=?";
constexpr auto kOfClass = " and score_Cla=?";
constexpr auto kOfCourse = " and score_Cou=?";
constexpr auto kGrouped =
    " group by score_Cla collate \"C\", score_Cou collate \"C\", score_Val collate \"C\"";

constexpr auto kPeriodCaption = "考试期号";
constexpr auto kClassCaption = "班级";
constexpr auto kCourseCaption = "课程";
constexpr std::array kFigureCaptions = {"人数",   "平均分", "最高分", "最低分",
                                        "中位数", "标准差", "及格率", "优秀率"};
constexpr auto kNonNumericCaption = "非数字";

QString CountsStatement(bool ofClass, bool ofCourse) {
    QString sql = base::Text(kCountsOfPeriod);
    if (ofClass) sql += base::Text(kOfClass);
    if (ofCourse) sql += base::Text(kOfCourse);
    return sql + base::Text(kGrouped);
}

// One group as it is being gathered: the spelling shown (the least of those stored, so that
// either engine shows the same) and its scores.
struct Gathered {
    QString shown;
    QString course;
    Distribution scores;
};

void Spell(QString& shown, const QString& stored) {
    if (shown.isNull() || stored < shown) shown = stored;
}

}  // namespace

Reader QueryReader(QString& status) {
    return [&status](const QString& sql, const QStringList& values) {
        QString last;
        // Every row is wanted, and the grouping's sort is most of the cost: one run, no count.
        std::unique_ptr<data::RowSet> rows = data::RunQueryWhole(sql, values, last);
        if (!rows) status = last;
        return rows;
    };
}

QString Folded(const QString& text) {
    QString folded = text;
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return folded;
}

std::optional<std::vector<StatsRow>> ScoreStatistics(const StatsChoice& choice, const Marks& marks,
                                                     const Reader& read) {
    QStringList values{choice.period};
    if (!choice.classNo.isEmpty()) values << choice.classNo;
    if (!choice.course.isEmpty()) values << choice.course;
    std::unique_ptr<data::RowSet> rows =
        read(CountsStatement(!choice.classNo.isEmpty(), !choice.course.isEmpty()), values);
    if (!rows) return std::nullopt;

    // By folded class, then folded course; the grade's by folded course.
    std::map<std::pair<QString, QString>, Gathered> classes;
    std::map<QString, Gathered> grade;
    for (; !rows->AtEnd(); rows->MoveNext()) {
        const QString classNo = rows->Fields(0).Text();
        const QString course = rows->Fields(1).Text();
        const std::optional<double> score = ScoreNumber(rows->Fields(2).Text());
        const qint64 count = rows->Fields(3).Value().toLongLong();
        const QString foldedCourse = Folded(course);
        Gathered& ofClass = classes[{Folded(classNo), foldedCourse}];
        Gathered& ofGrade = grade[foldedCourse];
        Spell(ofClass.shown, classNo);
        Spell(ofClass.course, course);
        Spell(ofGrade.course, course);
        for (Distribution* scores : {&ofClass.scores, &ofGrade.scores}) {
            if (score)
                scores->Add(*score, count);
            else
                scores->AddNonNumeric(count);
        }
    }
    const bool failed = rows->ReadFailed();
    rows->Close();
    if (failed) return std::nullopt;

    std::vector<StatsRow> table;
    table.reserve(classes.size() + grade.size());
    for (const auto& [key, gathered] : classes)
        table.push_back({gathered.shown, gathered.course, FiguresOf(gathered.scores, marks)});
    for (const auto& [key, gathered] : grade)
        table.push_back({QString(), gathered.course, FiguresOf(gathered.scores, marks)});
    return table;
}

QStringList StatsCaptions(const Marks& marks) {
    QStringList captions{base::Text(kPeriodCaption), base::Text(kClassCaption),
                         base::Text(kCourseCaption)};
    for (const char* caption : kFigureCaptions) captions << base::Text(caption);
    for (const QString& band : BandCaptions(marks)) captions << band;
    captions << base::Text(kNonNumericCaption);
    return captions;
}

QStringList StatsCells(const QString& period, const StatsRow& row) {
    const Figures& f = row.figures;
    QStringList cells{period,
                      row.classNo.isEmpty() ? base::Text(kWholeGrade) : row.classNo,
                      row.course,
                      QString::number(f.count),
                      FigureText(f.mean),
                      FigureText(f.maximum),
                      FigureText(f.minimum),
                      FigureText(f.median),
                      FigureText(f.deviation),
                      RateText(f.PassRate()),
                      RateText(f.ExcellentRate())};
    for (const qint64 band : f.bands) cells << QString::number(band);
    cells << QString::number(f.nonNumeric);
    return cells;
}

std::vector<bool> StatsNumberColumns() {
    std::vector<bool> numbers(kFirstBandColumn + kBandCount + 1, true);
    numbers[0] = numbers[1] = numbers[2] = false;
    // A rate keeps its percent sign as the office reads it.
    numbers[9] = numbers[10] = false;
    return numbers;
}

QStringList StatisticsStatements() {
    return {CountsStatement(false, false), CountsStatement(true, false),
            CountsStatement(false, true), CountsStatement(true, true)};
}

}  // namespace reports
