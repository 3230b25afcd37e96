/*
 * Reads the process's own memory figures from Linux's /proc and resets the peak there.
 */
#include "support/memory.h"

#include <fstream>
#include <string>

namespace bench {

namespace {

double StatusFieldMB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // "VmRSS:  2048 kB" gives 2.0, as stod skips the blanks and stops at the unit.
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024.0;
    }
    return 0;
}

}  // namespace

double ResidentMB() { return StatusFieldMB("VmRSS:"); }
double PeakResidentMB() { return StatusFieldMB("VmHWM:"); }

bool ResetPeak() {
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    // Closing flushes the buffered write, so a refusal shows in fail().
    refs.close();
    return !refs.fail();
}

}  // namespace bench
