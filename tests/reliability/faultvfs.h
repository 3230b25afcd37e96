// A file system under the engine that fails when told to: the Nth read, write or sync from
// the moment it is armed, a disk that fills up, a database file that turns read-only. It
// wraps the process's default file system and becomes the default itself, so every
// connection the program opens goes through it without the program knowing.
#pragma once

#include <functional>

namespace proof {

enum class Fault {
    None,
    Read,      // the Nth read fails with an I/O error
    Write,     // the Nth write fails with an I/O error
    Sync,      // the Nth sync fails with an I/O error
    DiskFull,  // the Nth write and every later one fail: the disk is full
    ReadOnly,  // every file opened from now on opens read-only, as a write-protected file does
};

// Registers the shim as the default file system; call once, before the first connection.
void InstallFaultFileSystem();

// Arms `fault` to strike at the `nth` operation of its kind (counted from 1) from now on.
void Arm(Fault fault, int nth = 1);
// Back to a file system that never fails; returns whether the armed fault struck.
bool Disarm();

// The operations of each kind seen since the last Arm.
struct Counts {
    int reads = 0;
    int writes = 0;
    int syncs = 0;
};
Counts Seen();

// Runs `step` just before the `nth` mapping of a WAL index page from now on (counted from 1),
// as if another connection had acted at that moment; once, and never inside its own step.
void BeforeIndexMap(int nth, std::function<void()> step);
// Whether the step set by BeforeIndexMap has run; stops waiting for it.
bool IndexMapStepRan();

}  // namespace proof
