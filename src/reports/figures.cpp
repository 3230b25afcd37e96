/*
 * Reduces groups of scores to counts, mean, median, spread and bands, ranks totals, and writes the
 * results as text. FiguresOf walks a Distribution, which holds each value with its number of rows,
 * twice: the second pass needs the count and mean from the first. The pass and excellent marks
 * that steer it are kept in QSettings. A figure that cannot be computed travels as nullopt up to
 * the text functions, which turn it into empty text.
 */
#include "reports/figures.h"

#include <QSettings>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/text.h"

namespace reports {

namespace {

constexpr auto kPassSetting = "ScoreStatistics/PassMark";
constexpr auto kExcellentSetting = "ScoreStatistics/ExcellentMark";
constexpr auto kBelow = "<%1";
constexpr auto kBetween = "%1-%2";
constexpr auto kAtLeast = "≥%1";

// The marks stand between these: a school marks out of 100, some out of 150, none beyond.
constexpr int kLowestMark = 0;
constexpr int kHighestMark = 1000;

// Totals are compared in millionths of a mark.
qint64 RankKey(double total) { return std::llround(total * 1e6); }

}  // namespace

std::optional<double> ScoreNumber(QStringView stored) {
    int digits = 0;
    int points = 0;
    for (const QChar c : stored) {
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    // Turns away the empty text and "." for want of a digit, and "8.5.1" for its second point.
    if (digits == 0 || points > 1) return std::nullopt;
    bool ok = false;
    const double value = stored.toString().toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

int BandOf(double score, const Marks& marks) {
    if (score < marks.pass) return 0;
    // With a pass mark of 60, 75 gives floor(1.5) = 1 and so band 2, and 89.5 gives band 3. A
    // score of 100 would give 5 and is held to the last band, 4.
    const int above = static_cast<int>(std::floor((score - marks.pass) / kBandWidth));
    return std::min(1 + above, kBandCount - 1);
}

std::array<QString, kBandCount> BandCaptions(const Marks& marks) {
    std::array<QString, kBandCount> captions;
    captions[0] = base::Text(kBelow).arg(marks.pass);
    for (int band = 1; band < kBandCount - 1; ++band) {
        // For a pass mark of 60, band 2 starts at 60 + 10 = 70 and reads "70-79". The captions
        // show whole marks, but BandOf puts 79.5 in this band as well.
        const int from = marks.pass + (band - 1) * kBandWidth;
        captions[static_cast<size_t>(band)] =
            base::Text(kBetween).arg(from).arg(from + kBandWidth - 1);
    }
    captions[kBandCount - 1] = base::Text(kAtLeast).arg(marks.pass + (kBandCount - 2) * kBandWidth);
    return captions;
}

Marks StoredMarks() {
    QSettings settings;
    Marks marks;
    bool ok = false;
    // An absent or unreadable setting leaves `ok` false, and a value out of range is ignored, so
    // each mark falls back to its default independently of the other.
    const int pass = settings.value(base::Text(kPassSetting)).toInt(&ok);
    if (ok && pass >= kLowestMark && pass <= kHighestMark) marks.pass = pass;
    const int excellent = settings.value(base::Text(kExcellentSetting)).toInt(&ok);
    if (ok && excellent >= kLowestMark && excellent <= kHighestMark) marks.excellent = excellent;
    return marks;
}

void StoreMarks(const Marks& marks) {
    QSettings settings;
    settings.setValue(base::Text(kPassSetting), marks.pass);
    settings.setValue(base::Text(kExcellentSetting), marks.excellent);
}

void Distribution::Merge(const Distribution& other) {
    for (const auto& [value, rows] : other.values_) values_[value] += rows;
    nonNumeric_ += other.nonNumeric_;
}

std::optional<double> Figures::PassRate() const {
    if (count == 0) return std::nullopt;
    return static_cast<double>(passed) / static_cast<double>(count);
}

std::optional<double> Figures::ExcellentRate() const {
    if (count == 0) return std::nullopt;
    return static_cast<double>(excellent) / static_cast<double>(count);
}

Figures FiguresOf(const Distribution& scores, const Marks& marks) {
    Figures figures;
    figures.nonNumeric = scores.NonNumeric();
    double sum = 0;
    for (const auto& [value, rows] : scores.Values()) {
        figures.count += rows;
        sum += value * static_cast<double>(rows);
        if (value >= marks.pass) figures.passed += rows;
        if (value >= marks.excellent) figures.excellent += rows;
        figures.bands[static_cast<size_t>(BandOf(value, marks))] += rows;
    }
    // Leaves before the division by the count and before begin() and rbegin(), which must not be
    // read on an empty map. The count of texts that are no number is already set.
    if (figures.count == 0) return figures;
    const double count = static_cast<double>(figures.count);
    const double mean = sum / count;
    figures.mean = mean;
    figures.minimum = scores.Values().begin()->first;
    figures.maximum = scores.Values().rbegin()->first;

    // The two middle positions (the same one for an odd count), from 0.
    const qint64 lower = (figures.count - 1) / 2;
    const qint64 upper = figures.count / 2;
    std::optional<double> atLower;
    std::optional<double> atUpper;
    double squares = 0;
    qint64 seen = 0;
    for (const auto& [value, rows] : scores.Values()) {
        // A position falls in the first value whose running count passes it. For 60, 70, 80, 80
        // the positions are 1 and 2: 70 covers the first, 80 the second, and the median is 75.
        // Both are found, as they lie below the count.
        if (!atLower && lower < seen + rows) atLower = value;
        if (!atUpper && upper < seen + rows) atUpper = value;
        seen += rows;
        squares += (value - mean) * (value - mean) * static_cast<double>(rows);
    }
    figures.median = (*atLower + *atUpper) / 2;
    figures.deviation = std::sqrt(squares / count);
    return figures;
}

std::vector<int> CompetitionRanks(const std::vector<double>& totals) {
    std::vector<size_t> order(totals.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts indexes, not totals, so that each rank can be written back at its total's own
    // position. Totals 240, 250, 240, 230 give ranks 2, 1, 2, 4.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return RankKey(totals[a]) > RankKey(totals[b]); });
    std::vector<int> ranks(totals.size());
    for (size_t place = 0; place < order.size(); ++place) {
        const bool tied =
            place > 0 && RankKey(totals[order[place]]) == RankKey(totals[order[place - 1]]);
        ranks[order[place]] = tied ? ranks[order[place - 1]] : static_cast<int>(place) + 1;
    }
    return ranks;
}

QString FigureText(const std::optional<double>& figure) {
    return figure ? QString::number(*figure, 'f', 2) : QString();
}

QString RateText(const std::optional<double>& rate) {
    return rate ? QString::number(*rate * 100, 'f', 2) + u'%' : QString();
}

QString ScoreText(double score) {
    // The two fixed decimals guarantee a point, which stops the loop before it reaches the zeros
    // of the whole part: "100.00" becomes "100." and then "100".
    QString text = QString::number(score, 'f', 2);
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text;
}

}  // namespace reports
