#include "shared/passwords.h"

#include <sodium.h>

#include "shared/text.h"

namespace shared {

namespace {

const unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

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
    return sodium_memcmp(da.constData(), db.constData(), static_cast<size_t>(da.size())) == 0;
}

}  // namespace

QString HashPassword(const QString& password) {
    if (!SodiumReady()) return {};
    const QByteArray secret = TrimBlanks(password).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.constData(), static_cast<unsigned long long>(secret.size()),
                          kOpsLimit, kMemLimit) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& typed, const QVariant& stored) {
    if (stored.isNull() || !SodiumReady()) return false;
    const QString value = stored.toString();
    if (IsHashForm(value)) {
        const QByteArray hash = value.toLatin1();
        const QByteArray secret = TrimBlanks(typed).toUtf8();
        return crypto_pwhash_str_verify(hash.constData(), secret.constData(),
                                        static_cast<unsigned long long>(secret.size())) == 0;
    }
    return SameTextInConstantTime(TrimBlanks(typed), TrimBlanks(value));
}

bool NeedsRehash(const QVariant& stored) {
    if (stored.isNull() || !SodiumReady()) return true;
    const QString value = stored.toString();
    if (!value.startsWith(QLatin1String("$argon2id$"))) return true;
    const QByteArray hash = value.toLatin1();
    return crypto_pwhash_str_needs_rehash(hash.constData(), kOpsLimit, kMemLimit) != 0;
}

}  // namespace shared
