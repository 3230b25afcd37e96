#pragma once

#include <QString>

namespace bench {

// The generated school the benchmarks run on: made once under the build folder (by
// quillon-admin generate, `make bench` does it) and reused. Points the program's data folder
// and settings at it. Returns the database file.
QString UseGeneratedSchool();

// Every statement from now on runs on the school's database object, as the program puts its
// own in place when it starts, instead of the one the settings name being sought at each.
void UseSchoolDatabase();

}  // namespace bench
