#include "data/argon2.h"

#include <sodium.h>

#include <QRegularExpression>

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

// Whether the string form asks for no more work or memory than the program's own setting.
// A stored form that asks for more (written by hand, or damaged) would stall the check for
// minutes; it verifies nothing.
bool WithinOwnCost(const QByteArray& hash) {
    static const QRegularExpression cost(
        QStringLiteral("^\\$argon2id\\$v=\\d+\\$m=(\\d+),t=(\\d+),p=\\d+\\$"));
    const QRegularExpressionMatch match = cost.match(QString::fromLatin1(hash));
    if (!match.hasMatch()) return false;
    bool memoryRead = false, passesRead = false;
    const qulonglong kibibytes = match.captured(1).toULongLong(&memoryRead);
    const qulonglong passes = match.captured(2).toULongLong(&passesRead);
    return memoryRead && passesRead && kibibytes <= kMemLimit / 1024 && passes <= kOpsLimit;
}

bool Argon2idVerify(const QByteArray& hash, const QByteArray& secret) {
    if (!SodiumReady() || !WithinOwnCost(hash)) return false;
    return crypto_pwhash_str_verify(hash.constData(), secret.constData(),
                                    static_cast<unsigned long long>(secret.size())) == 0;
}

bool Argon2idNeedsRehash(const QByteArray& hash) {
    if (!SodiumReady() || !hash.startsWith("$argon2id$")) return true;
    return crypto_pwhash_str_needs_rehash(hash.constData(), kOpsLimit, kMemLimit) != 0;
}

}  // namespace data
