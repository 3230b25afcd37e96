#pragma once

#include <QString>
#include <QVariant>

namespace shared {

// Operators' passwords are trimmed of blanks, then stored as a salted one-way hash
// (libsodium's Argon2id string form, "$argon2id$...").
QString HashPassword(const QString& password);

// True when `typed` matches the stored user_PWD value. A hash-form value is checked with its
// own salt; any other value is an account written earlier in plain text and is compared
// trimmed, letter case significant, in constant time. A null value never verifies.
bool VerifyPassword(const QString& typed, const QVariant& stored);

// True when the stored value should be written again with HashPassword: plain text, or a
// hash made with weaker settings than HashPassword uses now.
bool NeedsRehash(const QVariant& stored);

}  // namespace shared
