#include "data/argon2.h"

#include <sodium.h>

namespace data {

namespace {

// Interactive limits: a sign-in or a connection check must answer within a moment on the
// school's desktop.
const unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

}  // namespace

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray Argon2idHash(const QByteArray& secret) {
    if (!SodiumReady()) return {};
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.constData(), static_cast<unsigned long long>(secret.size()),
                          kOpsLimit, kMemLimit) != 0)
        return {};
    return QByteArray(out);
}

bool Argon2idVerify(const QByteArray& hash, const QByteArray& secret) {
    if (!SodiumReady()) return false;
    return crypto_pwhash_str_verify(hash.constData(), secret.constData(),
                                    static_cast<unsigned long long>(secret.size())) == 0;
}

bool Argon2idNeedsRehash(const QByteArray& hash) {
    if (!SodiumReady() || !hash.startsWith("$argon2id$")) return true;
    return crypto_pwhash_str_needs_rehash(hash.constData(), kOpsLimit, kMemLimit) != 0;
}

}  // namespace data
