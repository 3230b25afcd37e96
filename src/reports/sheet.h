// The score sheet of a class for one period: a row per student of the class, a column per
// course of the class's list, the total, the average and the ranks in the class and in the
// grade. Report cards take their ranks from here.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "reports/statistics.h"

namespace reports {

struct SheetChoice {
    QString period;
    QString classNo;
};

// One student's line. A course without a score holds nothing; a stored text that is no
// number ("缺考") is shown and counts neither in the total nor as a course present.
struct SheetRow {
    QString number;
    QString name;
    std::vector<std::optional<QString>> scores;  // by course, as stored
    // Over the numeric scores of the class's courses; missing without one.
    std::optional<double> total;
    std::optional<double> average;
    int missing = 0;    // courses of the list without a numeric score
    int classRank = 0;  // 0 without a total
    int gradeRank = 0;
};

// The grade of a class: every class that takes the same courses (the same list, letter case
// aside), its own among them. Its students are ranked by their totals of the period.
struct Sheet {
    QStringList courses;
    std::vector<SheetRow> rows;  // by student number
    QStringList gradeClasses;
    int gradeStudents = 0;  // students of the grade with a total
};

// Nothing when a statement failed.
std::optional<Sheet> ScoreSheet(const SheetChoice& choice, const Reader& read);

// The columns of the sheet: 学号, 姓名, the courses, then the total, the average, the count
// of missing courses and the two ranks; and the texts of a row in them.
QStringList SheetCaptions(const Sheet& sheet);
QStringList SheetCells(const SheetRow& row);
std::vector<bool> SheetNumberColumns(const Sheet& sheet);

// Every statement ScoreSheet runs with values bound.
QStringList SheetStatements();

}  // namespace reports
