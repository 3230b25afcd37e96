/*
 * Makes, stores and checks the verifier that decides whether a password opens a database file. A
 * check reads the verifier from the file each time, then looks for its digest with the password
 * among the pairs this process has accepted, and runs Argon2 only when the pair is new. Making a
 * verifier and passing a check both add to that set, which lasts as long as the process.
 */
#include "data/gate.h"

#include <sodium.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QSet>

#include "data/argon2.h"
#include "data/failure.h"

namespace data {

namespace {

constexpr auto kWrongPassword = "not a valid database password";
// An empty file, or another program's database, opens as a database all the same: what it
// lacks is the program's own gate. (The engine's own words for a file that is no database at
// all begin the same way, so the operator reads one message for both.)
constexpr auto kNotOurs = "file is not a database of this program (it holds no table gate_Form)";

// Asked only after the verifier's select failed to prepare, to choose between two errors: false
// gives kNotOurs, true the engine's own message.
bool HasGateTable(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select 1 from sqlite_master where type = 'table' and name = "
                           "'gate_Form' collate nocase",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return true;  // the engine's own failure says more than a guess would
    const bool found = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

// What a process remembers of verified passwords: a digest of verifier and password, never
// the password itself.
QSet<QByteArray>& AcceptedPairs() {
    static QSet<QByteArray> pairs;
    return pairs;
}

// The verifier is hashed with its terminating zero byte, which marks where the password begins:
// "ab" with "c" and "a" with "bc" would otherwise feed the same bytes and share a digest.
QByteArray PairDigest(const QByteArray& verifier, const QByteArray& password) {
    SodiumReady();
    QByteArray digest(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, digest.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(verifier.constData()),
                              static_cast<unsigned long long>(verifier.size()) + 1);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(password.constData()),
                              static_cast<unsigned long long>(password.size()));
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(digest.data()),
                             digest.size());
    return digest;
}

bool ReadVerifier(sqlite3* db, QByteArray& verifier, FailureSink error) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QByteArray("select gate_PWD from ") + kGateTable;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        error = HasGateTable(db) ? FileFailed(db)
                                 : Failure(FailureKind::NotDatabase, QString::fromLatin1(kNotOurs));
        return false;
    }
    // A gate table with no row, or with a null verifier, is refused with the same words as a wrong
    // password.
    const bool found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0);
    // The text belongs to the statement, so it is copied before the finalize frees it.
    if (found) verifier = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (!found) error = Failure(FailureKind::Password, QString::fromLatin1(kWrongPassword));
    return found;
}

}  // namespace

// Returns an empty string when hashing fails. The new pair is remembered at once, so the first
// check against this verifier, once written, skips the slow hash.
QString MakeGateVerifier(const QString& password) {
    const QByteArray secret = password.toUtf8();
    const QByteArray verifier = Argon2idHash(secret);
    if (verifier.isEmpty()) return {};
    AcceptedPairs().insert(PairDigest(verifier, secret));
    return QString::fromLatin1(verifier);
}

bool PasswordOpensGate(sqlite3* db, const QString& password, FailureSink error) {
    QByteArray verifier;
    if (!ReadVerifier(db, verifier, error)) return false;
    const QByteArray secret = password.toUtf8();
    // The verifier is part of the pair, so once the file's verifier is replaced, passwords
    // accepted under the old one no longer match here. Refusals are not remembered: each wrong
    // attempt runs the slow hash again.
    const QByteArray pair = PairDigest(verifier, secret);
    if (AcceptedPairs().contains(pair)) return true;
    if (!Argon2idVerify(verifier, secret)) {
        error = Failure(FailureKind::Password, QString::fromLatin1(kWrongPassword));
        return false;
    }
    AcceptedPairs().insert(pair);
    return true;
}

// The delete comes first so that the inserted row is the only one, since ReadVerifier takes the
// first row it meets, in no set order. The two statements succeed or fail as one only within a
// transaction of the caller's.
bool WriteGateVerifier(sqlite3* db, const QString& verifier, FailureSink error) {
    const QByteArray clear = QByteArray("delete from ") + kGateTable;
    const QByteArray insert = QByteArray("insert into ") + kGateTable + " (gate_PWD) values (?)";
    char* message = nullptr;
    if (sqlite3_exec(db, clear.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = FileFailed(db);
        // sqlite3_exec allocates its message and leaves it to the caller to free; the error
        // reported is taken from the connection instead.
        sqlite3_free(message);
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, insert.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        error = FileFailed(db);
        return false;
    }
    const QByteArray text = verifier.toLatin1();
    sqlite3_bind_text(stmt, 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    if (!ok) error = FileFailed(db);
    sqlite3_finalize(stmt);
    return ok;
}

}  // namespace data
