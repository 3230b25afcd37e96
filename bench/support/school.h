#pragma once

#include <QString>

namespace bench {

// The generated school the benchmarks run on: made once under the build folder (by
// quillon-admin generate, `make bench` does it) and reused. Points the program's data folder
// and settings at it. Returns the database file.
QString UseGeneratedSchool();

}  // namespace bench
