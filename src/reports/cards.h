// What a report card (成绩单) and a register card (学籍卡) hold, one student each: read once
// for a class (or one student of it) and shared by the print windows and quillon-admin print.
// The marks, totals and ranks of a report card are the score sheet's own rows.
#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "reports/statistics.h"

namespace reports {

// The half year a report card's rewards and penalties are taken from: the spring term from
// 1 February to 31 July, the autumn term from 1 August to the end of January.
struct Term {
    QDate from;
    QDate to;
};
Term TermOf(QDate day);

// One reward or penalty as stored; the date as the grids show it (yyyy-mm-dd).
struct CardPrize {
    QDate date;
    QString dateText;
    QString kind;
};

struct ReportCardChoice {
    QString period;
    QString classNo;
    QString student;  // empty: every student of the class
    Term term;
};

struct ReportCard {
    QString period;
    QString classNo;
    QString className;
    QString number;
    QString name;
    QStringList courses;                         // the class's list, as the sheet's columns
    std::vector<std::optional<QString>> scores;  // by course, as stored
    std::optional<double> total;
    std::optional<double> average;
    int classRank = 0;  // 0 without a total
    int classRanked = 0;
    int gradeRank = 0;
    int gradeRanked = 0;
    std::vector<CardPrize> prizes;  // of the term, by date
};

// The report cards of the class, by student number; one when a student is chosen (none when
// the class holds no such student). Nothing when a statement failed.
std::optional<std::vector<ReportCard>> ReportCards(const ReportCardChoice& choice,
                                                   const Reader& read);

struct RegisterCardChoice {
    QString classNo;  // every student of the class, when no student is chosen
    QString student;
};

struct RegisterScore {
    QString period;
    QString classNo;
    QString course;
    QString score;
};

struct RegisterCard {
    QStringList fields;  // the nine columns of student_Form, the dates as yyyy-mm-dd
    QString className;
    std::vector<RegisterScore> scores;  // by period, then course
    std::vector<CardPrize> prizes;      // by date
};

std::optional<std::vector<RegisterCard>> RegisterCards(const RegisterCardChoice& choice,
                                                       const Reader& read);

// What the head of every page carries besides the card: the school's name (left out when
// empty) and the caption of the line the class teacher writes the remark on.
struct CardSettings {
    QString schoolName;
    QString remarkCaption;
};
CardSettings StoredCardSettings();
void StoreCardSettings(const CardSettings& settings);

// A card as printed: the texts of its head, repeated on every page it runs on, and of its
// body, laid out by the pages of the paper layer.
struct CardTable {
    QString title;
    QStringList captions;
    std::vector<int> widths;  // proportions
    QList<QStringList> rows;
};
struct CardBlock {
    enum class Kind { Fields, Table, Remark };
    Kind kind = Kind::Fields;
    QList<QPair<QString, QString>> fields;  // Fields: "label: value" pairs, two a line
    CardTable table;                        // Table
    QString caption;                        // Remark: the remark line's caption
};
struct PrintedCard {
    QString title;   // "成绩单", "学籍卡"
    QString school;  // empty: no line
    QList<QPair<QString, QString>> head;
    std::vector<CardBlock> blocks;
};

PrintedCard PrintReportCard(const ReportCard& card, const CardSettings& settings);
PrintedCard PrintRegisterCard(const RegisterCard& card, const CardSettings& settings);

// Every statement the cards run with values bound.
QStringList CardStatements();

}  // namespace reports
