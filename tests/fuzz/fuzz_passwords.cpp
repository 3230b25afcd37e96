// VerifyPassword and NeedsRehash on any stored value: a text that is no hash is compared as a
// trimmed plain text, a hash-form text that is damaged, costlier than the program's own or cut
// short verifies nothing and never brings the program down.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <cstdlib>

#include "base/text.h"
#include "shared/passwords.h"

namespace {

bool IsHashForm(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2id$")) ||
           stored.startsWith(QLatin1String("$argon2i$"));
}

}  // namespace

// The input is the typed password, a zero byte, then the stored value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\0');
    const QString typed = QString::fromUtf8(split < 0 ? QByteArray() : input.left(split));
    const QByteArray rest = split < 0 ? input : input.mid(split + 1);
    const QString stored = QString::fromUtf8(rest);

    const bool verified = shared::VerifyPassword(typed, QVariant(stored));
    if (!IsHashForm(stored) && verified != (base::TrimBlanks(typed) == base::TrimBlanks(stored)))
        std::abort();
    // A stored value read as bytes (a BLOB) verifies as its text does.
    if (shared::VerifyPassword(typed, QVariant(rest)) != verified) std::abort();
    if (shared::VerifyPassword(typed, QVariant()) || !shared::NeedsRehash(QVariant())) std::abort();
    // Plain text is always written again as a hash.
    if (!IsHashForm(stored) && !shared::NeedsRehash(QVariant(stored))) std::abort();
    return 0;
}
