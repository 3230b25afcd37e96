#pragma once

#include <QByteArray>

namespace data {

// The one salted one-way hash of the program (libsodium's Argon2id string form,
// "$argon2id$..."), with one setting: the database password's verifier and the operators'
// passwords are made and checked alike, and a change of cost is made here once.

// A fresh hash of `secret` with a random salt; empty when libsodium cannot make one.
QByteArray Argon2idHash(const QByteArray& secret);

// True when `hash`, a string form made by Argon2idHash (or an older setting), accepts
// `secret`.
bool Argon2idVerify(const QByteArray& hash, const QByteArray& secret);

// True when `hash` is no Argon2id string of the current setting and should be made again.
bool Argon2idNeedsRehash(const QByteArray& hash);

// libsodium initialised (once per process); false when it cannot be.
bool SodiumReady();

}  // namespace data
