#pragma once

namespace bench {

// The process's resident and peak resident memory in MB, from /proc/self/status.
double ResidentMB();
double PeakResidentMB();

}  // namespace bench
