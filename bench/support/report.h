#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <functional>
#include <string>

namespace bench {

// Figures come in pairs: "<figure>/program" measures Quillon's own code and "<figure>/floor"
// the least the same work can cost (raw sqlite3 calls). Runs every registered benchmark with
// repetitions and prints one table of medians with the ratio of each pair, then the figures
// that failed their checks, with why. Returns 1 when one did.
int RunAndReport(int argc, char** argv);

// Registers a figure timed by the wall clock, in milliseconds. A figure that fails one of its
// checks (Fail, Check, ReadEnough) stays failed in every later repetition: its loop runs
// empty and it reports the first failure again. Google Benchmark 1.7.1 computes the
// aggregates of a figure from its first repetition, and breaks when that one failed and later
// ones did not, or when a failed one ran fewer iterations than the others.
benchmark::internal::Benchmark* Register(const std::string& name,
                                         std::function<void(benchmark::State&)> fn);

// Called by Fail: the running figure failed for `why`.
void NoteFailure(const std::string& why);

}  // namespace bench
