#pragma once

namespace bench {

// The process's resident and peak resident memory in MB, from /proc/self/status.
double ResidentMB();
double PeakResidentMB();
// Starts the peak afresh from the memory resident now (Linux's clear_refs); false when the
// kernel refuses, and the peak then counts from the start of the process.
bool ResetPeak();

}  // namespace bench
