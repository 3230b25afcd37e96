/*
 * Makes and checks the stored form of operators' passwords. HashPassword and VerifyPassword trim
 * blanks the same way, so both must change together or stored hashes stop matching.
 */
#include "shared/passwords.h"

#include <sodium.h>

#include "base/text.h"
#include "data/argon2.h"

namespace shared {

namespace {

using data::SodiumReady;

// The prefix alone decides how VerifyPassword reads a stored value: as a hash, or as plain text.
bool IsHashForm(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2id$")) ||
           stored.startsWith(QLatin1String("$argon2i$"));
}

QByteArray Digest(const QByteArray& text) {
    QByteArray digest(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       reinterpret_cast<const unsigned char*>(text.constData()),
                       static_cast<unsigned long long>(text.size()), nullptr, 0);
    return digest;
}

// Comparing digests keeps the time independent of where the texts first differ.
bool SameTextInConstantTime(const QString& a, const QString& b) {
    const QByteArray da = Digest(a.toUtf8());
    const QByteArray db = Digest(b.toUtf8());
    // sodium_memcmp needs two buffers of one length, which the fixed-size digests give whatever
    // the lengths of the texts.
    return sodium_memcmp(da.constData(), db.constData(), static_cast<size_t>(da.size())) == 0;
}

}  // namespace

QString HashPassword(const QString& password) {
    return QString::fromLatin1(data::Argon2idHash(base::TrimBlanks(password).toUtf8()));
}

bool VerifyPassword(const QString& typed, const QVariant& stored) {
    // Readiness is settled before either branch, since both depend on libsodium; if it is not
    // ready, no password verifies.
    if (stored.isNull() || !SodiumReady()) return false;
    const QString value = stored.toString();
    if (IsHashForm(value)) {
        return data::Argon2idVerify(value.toLatin1(), base::TrimBlanks(typed).toUtf8());
    }
    return SameTextInConstantTime(base::TrimBlanks(typed), base::TrimBlanks(value));
}

bool NeedsRehash(const QVariant& stored) {
    return stored.isNull() || data::Argon2idNeedsRehash(stored.toString().toLatin1());
}

}  // namespace shared
