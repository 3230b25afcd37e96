#include "support/report.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

namespace {

class MedianCollector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name != "median") continue;
            const std::string name = run.run_name.function_name;
            medians_[name] = run.GetAdjustedRealTime();
            unit_ = run.time_unit;
        }
    }

    void PrintTable() const {
        std::printf("\n%-44s %14s %14s %8s\n", "figure (median)", "program", "floor", "ratio");
        std::map<std::string, std::pair<double, double>> pairs;
        for (const auto& [name, value] : medians_) {
            const auto slash = name.rfind('/');
            const std::string figure = name.substr(0, slash);
            const std::string side =
                slash == std::string::npos ? "program" : name.substr(slash + 1);
            auto& pair = pairs[figure];
            (side == "floor" ? pair.second : pair.first) = value;
        }
        const char* unit = benchmark::GetTimeUnitString(unit_);
        for (const auto& [figure, pair] : pairs) {
            char program[32];
            char floor[32] = "-";
            char ratio[16] = "-";
            std::snprintf(program, sizeof program, "%.3f %s", pair.first, unit);
            if (pair.second > 0) {
                std::snprintf(floor, sizeof floor, "%.3f %s", pair.second, unit);
                std::snprintf(ratio, sizeof ratio, "%.2f", pair.first / pair.second);
            }
            std::printf("%-44s %14s %14s %8s\n", figure.c_str(), program, floor, ratio);
        }
    }

  private:
    std::map<std::string, double> medians_;
    benchmark::TimeUnit unit_ = benchmark::kMillisecond;
};

}  // namespace

int RunAndReport(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    collector.PrintTable();
    benchmark::Shutdown();
    return 0;
}

void Register(const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace bench
