#pragma once

#include <QString>

#include "data/failure.h"

struct sqlite3;

namespace data {

// The database password gate. The file keeps a salted one-way verifier of DatabasePassword in
// its own small table; a connection whose password does not verify is refused. This is an
// access check, not encryption: the file itself is readable by anyone who may read it.

inline constexpr auto kGateTable = "gate_Form";

// A fresh verifier (libsodium's Argon2id string form) for `password`.
QString MakeGateVerifier(const QString& password);

// True when the file's verifier accepts `password`. The slow hash runs once per verifier and
// password in a process; later connections compare against that remembered outcome.
bool PasswordOpensGate(sqlite3* db, const QString& password, FailureSink error);

// Replaces the file's verifier (inside the caller's transaction, if any).
bool WriteGateVerifier(sqlite3* db, const QString& verifier, FailureSink error);

}  // namespace data
