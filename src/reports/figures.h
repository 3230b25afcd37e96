// The figures of a group of scores and the ranks of totals: the arithmetic every score report
// shares, so that the statistics window, the score sheet, the admin tool and a report card
// give the same number for the same rows.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace reports {

// The score as a number, or nothing when the stored text is none: ASCII digits with at most
// one point and at least one digit ("85", "92.5", ".5"). A blank, "缺考" or "免修" is no
// number. The statements that sum scores in the engine apply the same rule (kNumericScore).
std::optional<double> ScoreNumber(QStringView stored);

// The same rule as a condition on score_Val, in SQL that both engines read alike (the text
// functions on the stored bytes: the server's folding collation takes no substring search).
inline constexpr auto kNumericScore =
    "score_Val <> '' and score_Val <> '.' and trim(score_Val collate \"C\", '0123456789.') = '' "
    "and length(replace(score_Val collate \"C\", '.', '')) + 1 >= length(score_Val)";

// The pass and excellent marks of the statistics: a score at or above the pass mark passes,
// one at or above the excellent mark is excellent. The bands of the counts start at the pass
// mark: below it, then three bands of ten marks, then the rest.
struct Marks {
    int pass = 60;
    int excellent = 85;
};
inline constexpr int kBandCount = 5;
inline constexpr int kBandWidth = 10;
// The band of a score under `marks`, 0 to kBandCount - 1.
int BandOf(double score, const Marks& marks);
// The bands' captions: "<60", "60-69", "70-79", "80-89", "≥90" for a pass mark of 60.
std::array<QString, kBandCount> BandCaptions(const Marks& marks);

// The marks this user chose last in the statistics window, the defaults when none.
Marks StoredMarks();
void StoreMarks(const Marks& marks);

// The scores of one group: each numeric value with the number of rows that hold it, and the
// number of rows whose text is no number.
class Distribution {
  public:
    void Add(double value, qint64 rows) { values_[value] += rows; }
    void AddNonNumeric(qint64 rows) { nonNumeric_ += rows; }
    void Merge(const Distribution& other);

    const std::map<double, qint64>& Values() const { return values_; }
    qint64 NonNumeric() const { return nonNumeric_; }

  private:
    std::map<double, qint64> values_;  // in ascending order, as the median walks them
    qint64 nonNumeric_ = 0;
};

// The figures of a group. The standard deviation is the population's (divided by the count);
// the median of an even count is the mean of the two middle values; a rate is its count over
// the count. Without a numeric score the figures that need one are missing.
struct Figures {
    qint64 count = 0;
    std::optional<double> mean, maximum, minimum, median, deviation;
    qint64 passed = 0;
    qint64 excellent = 0;
    std::array<qint64, kBandCount> bands{};
    qint64 nonNumeric = 0;

    std::optional<double> PassRate() const;
    std::optional<double> ExcellentRate() const;
};
Figures FiguresOf(const Distribution& scores, const Marks& marks);

// The ranks of totals, highest first; equal totals share a rank and the next rank skips
// (1, 2, 2, 4). Totals equal to a millionth of a mark are equal, so that the order in which
// an engine added the same scores never splits a tie.
std::vector<int> CompetitionRanks(const std::vector<double>& totals);

// The texts of the reports: a figure with two decimals ("85.50"), a rate as a percentage
// with two decimals ("83.33%"), a score or a total as it reads plainest ("85", "172.5").
// A missing figure is the empty text.
QString FigureText(const std::optional<double>& figure);
QString RateText(const std::optional<double>& rate);
QString ScoreText(double score);

}  // namespace reports
