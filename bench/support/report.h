#pragma once

#include <benchmark/benchmark.h>

#include <QString>

namespace bench {

// Figures come in pairs: "<figure>/program" measures Quillon's own code and "<figure>/floor"
// the least the same work can cost (raw sqlite3 calls). Runs every registered benchmark with
// repetitions and prints one table of medians with the ratio of each pair.
int RunAndReport(int argc, char** argv);

// Registers a figure timed by the wall clock, in milliseconds.
void Register(const char* name, void (*fn)(benchmark::State&));

}  // namespace bench
