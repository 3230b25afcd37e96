// The statistics of one examination period: per class and course, and per course for every
// chosen class together (the whole grade).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/rowset.h"
#include "reports/figures.h"

namespace reports {

// How a report reads its rows: a window passes its own reader (which tells the operator of a
// failure once), the admin tool one over RunQuery. Null means the statement failed.
using Reader =
    std::function<std::unique_ptr<data::RowSet>(const QString& sql, const QStringList& values)>;

// A reader straight over RunQuery that keeps the status of the last failure in `status`.
Reader QueryReader(QString& status);

// What the statistics are asked for: a period, and a class and a course when given (every
// class, every course when empty).
struct StatsChoice {
    QString period;
    QString classNo;
    QString course;
};

// One row of the statistics: a class and a course, or (an empty classNo) a course over every
// chosen class.
struct StatsRow {
    QString classNo;
    QString course;
    Figures figures;
};

// The classes' rows, classes and then courses in order, then the whole grade's row of each
// course. Nothing when a statement failed.
std::optional<std::vector<StatsRow>> ScoreStatistics(const StatsChoice& choice, const Marks& marks,
                                                     const Reader& read);

// The caption of the whole grade where a class number stands.
inline constexpr auto kWholeGrade = "全部";

// The columns of the statistics as the window, the files and the printout show them: the
// period, the class, the course, the figures, the bands and the count of scores that are no
// number.
QStringList StatsCaptions(const Marks& marks);
QStringList StatsCells(const QString& period, const StatsRow& row);
// Which of those columns hold numbers, which a workbook writes as number cells.
std::vector<bool> StatsNumberColumns();
// The column of the statistics' first figure (人数) and of the first band.
inline constexpr int kCountColumn = 3;
inline constexpr int kFirstBandColumn = 11;

// Every statement ScoreStatistics runs with values bound.
QStringList StatisticsStatements();

// Texts compare as the tables compare them: the ASCII letters folded alone.
QString Folded(const QString& text);

}  // namespace reports
