// Cold start: the whole process from exec to the login dialog on the (offscreen) screen.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <string>
#include <vector>

#include "support/raw.h"
#include "support/report.h"

// Times whole child processes: main derives the probe's path from its own, registers two
// benchmarks and runs them. Each iteration spawns the probe and waits for it to end, and a nonzero
// exit or a signal marks the benchmark as failed.
extern char** environ;

namespace {

std::string g_probe;

bool RunProbe(const char* arg) {
    // The array points into g_probe and extra, so both must outlive the spawn call.
    std::vector<char*> argv{g_probe.data()};
    std::string extra = arg ? arg : "";
    if (arg) argv.push_back(extra.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, g_probe.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ColdStart(benchmark::State& state) {
    for (auto _ : state)
        if (!RunProbe(nullptr)) bench::Fail(state, QStringLiteral("the probe failed"));
}

void EmptyQtWindow(benchmark::State& state) {
    for (auto _ : state)
        if (!RunProbe("--empty")) bench::Fail(state, QStringLiteral("the probe failed"));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = argv[0];
    // "out/bench_start" gives "out/start_probe"; without a slash, npos + 1 wraps to 0 and the
    // prefix is empty.
    g_probe = self.substr(0, self.rfind('/') + 1) + "start_probe";
    bench::Register("start: to the login dialog/program", ColdStart);
    bench::Register("start: to the login dialog/floor", EmptyQtWindow);
    return bench::RunAndReport(argc, argv);
}
