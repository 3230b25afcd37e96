#include "shared/rowkey.h"

#include <random>

namespace shared {

namespace {

// One generator seeded once: reseeding from the clock before every draw would repeat the
// same number for every key drawn within one tick of the clock.
int DrawTenToNinetyNine() {
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> distribution(10, 99);
    return distribution(generator);
}

std::function<QDateTime()>& Clock() {
    static std::function<QDateTime()> clock;
    return clock;
}

std::function<int()>& Draw() {
    static std::function<int()> draw;
    return draw;
}

}  // namespace

QString RowKeyOf(const QDateTime& now, int number) {
    return now.toString(QStringLiteral("yyMMddHHmmss")) + QString::number(number);
}

QString NewRowKey() {
    const QDateTime now = Clock() ? Clock()() : QDateTime::currentDateTime();
    const int number = Draw() ? Draw()() : DrawTenToNinetyNine();
    return RowKeyOf(now, number);
}

void SetRowKeySources(std::function<QDateTime()> clock, std::function<int()> draw) {
    Clock() = std::move(clock);
    Draw() = std::move(draw);
}

}  // namespace shared
