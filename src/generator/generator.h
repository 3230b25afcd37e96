#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace generator {

struct SchoolSize {
    int students = 1000;
    std::uint64_t seed = 1;
};

// Fills an existing, empty database (made by CreateNewDatabase) with a school of the given
// size: one class per 250 students, 20 courses of which each class takes 12, students with
// Chinese names, numbers, dates and telephones, 20 scores per student over two periods and
// about 4 rewards or penalties each. The same seed gives the same school. `progress` hears
// one line per step.
bool GenerateSchool(const QString& file, const SchoolSize& size,
                    const std::function<void(const QString&)>& progress, QString& error);

// The student number of the index-th student (from 0) of a generated school: ten characters at
// most, as the register's number box takes, and different for every index.
QString StudentNumber(int index);

}  // namespace generator
