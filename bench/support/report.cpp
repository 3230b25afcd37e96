/*
 * Runs the registered benchmarks and prints one table that pairs each figure's program median with
 * its floor median. Register wraps a figure's function so that its name stands in Running() while
 * it runs, and NoteFailure files a reason under that name in Failures(). The wrapper, the
 * collector and the exit code all consult that map, so one failure silences the figure's later
 * repetitions, its median and the run's success.
 */
#include "support/report.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

namespace {

// The figures that failed, each with its first failure's words.
std::map<std::string, std::string>& Failures() {
    // Keyed by the name given to Register, which is also what the collector reads back from
    // function_name.
    static std::map<std::string, std::string> failures;
    return failures;
}

// Empty between figures; NoteFailure relies on that to ignore a failure noted while none runs.
std::string& Running() {
    static std::string name;
    return name;
}

// A lookup on a kept connection takes some microseconds: below a millisecond, one place more.
void Format(char* out, std::size_t size, double value, const char* unit) {
    std::snprintf(out, size, value < 1 ? "%.4f %s" : "%.3f %s", value, unit);
}

class MedianCollector : public benchmark::ConsoleReporter {
  public:
    // The base call keeps the usual console lines. Of the runs passed in, only the median
    // aggregate goes on to the table, so single repetitions and the other aggregates are passed
    // over.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name != "median") continue;
            const std::string name = run.run_name.function_name;
            // A figure that failed in one repetition has no median of the others.
            if (Failures().count(name)) continue;
            // The time is already in the run's own unit. One unit_ serves the whole table because
            // Register gives each figure milliseconds.
            medians_[name] = run.GetAdjustedRealTime();
            unit_ = run.time_unit;
        }
    }

    void PrintTable() const {
        std::printf("\n%-44s %14s %14s %8s\n", "figure (median)", "program", "floor", "ratio");
        std::map<std::string, std::pair<double, double>> pairs;
        for (const auto& [name, value] : medians_) {
            // Splits at the last slash: "a/b/floor" gives figure "a/b" and side "floor". With no
            // slash, substr takes the whole name and the side counts as "program".
            const auto slash = name.rfind('/');
            const std::string figure = name.substr(0, slash);
            const std::string side =
                slash == std::string::npos ? "program" : name.substr(slash + 1);
            // A new pair starts as 0 and 0, so a side without a median stays 0 and prints as "-".
            // Program 3 ms over floor 2 ms prints the ratio 1.50.
            auto& pair = pairs[figure];
            (side == "floor" ? pair.second : pair.first) = value;
        }
        const char* unit = benchmark::GetTimeUnitString(unit_);
        for (const auto& [figure, pair] : pairs) {
            char program[32] = "-";
            char floor[32] = "-";
            char ratio[16] = "-";
            if (pair.first > 0) Format(program, sizeof program, pair.first, unit);
            if (pair.second > 0) Format(floor, sizeof floor, pair.second, unit);
            if (pair.first > 0 && pair.second > 0)
                std::snprintf(ratio, sizeof ratio, "%.2f", pair.first / pair.second);
            std::printf("%-44s %14s %14s %8s\n", figure.c_str(), program, floor, ratio);
        }
        for (const auto& [name, why] : Failures())
            std::printf("FAILED %s: %s\n", name.c_str(), why.c_str());
    }

  private:
    std::map<std::string, double> medians_;
    benchmark::TimeUnit unit_ = benchmark::kMillisecond;
};

benchmark::internal::Benchmark* RegisterSticky(const std::string& name,
                                               std::function<void(benchmark::State&)> fn) {
    return benchmark::RegisterBenchmark(
        name.c_str(), [name, fn = std::move(fn)](benchmark::State& state) {
            // Tested at each call, so a figure that failed once does not reach fn again.
            if (const auto failed = Failures().find(name); failed != Failures().end()) {
                // As many iterations as the repetitions that ran: the aggregates compare them.
                for (auto _ : state) {
                }
                state.SkipWithError(failed->second.c_str());
                return;
            }
            Running() = name;
            fn(state);
            Running().clear();
        });
}

}  // namespace

// emplace leaves an existing entry alone, so the first reason is the one kept.
void NoteFailure(const std::string& why) {
    if (!Running().empty()) Failures().emplace(Running(), why);
}

// Initialize must come first, as it reads the library's flags from argv; the table must wait until
// the collector has seen all runs.
int RunAndReport(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    collector.PrintTable();
    benchmark::Shutdown();
    return Failures().empty() ? 0 : 1;
}

benchmark::internal::Benchmark* Register(const std::string& name,
                                         std::function<void(benchmark::State&)> fn) {
    return RegisterSticky(name, std::move(fn))->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace bench
