#include "data/transaction.h"

#include "data/connection.h"
#include "data/detail.h"
#include "data/runquery.h"

namespace data {

namespace {

constexpr auto kLateWriteLock = "a write transaction joined one that had already begun";

struct RunningTransaction {
    std::shared_ptr<Connection> connection;  // opened with the first statement
    bool failed = false;
    bool active = false;
    Transaction::Lock lock = Transaction::Deferred;
    QString failure;  // why the transaction failed when no statement's status says so
};

RunningTransaction& Running() {
    static RunningTransaction running;
    return running;
}

}  // namespace

std::shared_ptr<Connection> ConnectionForStatement(QString& error) {
    RunningTransaction& running = Running();
    if (!running.active) return Connection::Open(DatabaseConnectionText(), error);
    if (running.failed && !running.failure.isEmpty()) {
        error = running.failure;
        return nullptr;
    }
    if (running.connection) return running.connection;
    auto connection = Connection::Open(DatabaseConnectionText(), error);
    const char* begin = running.lock == Transaction::Write ? "BEGIN IMMEDIATE" : "BEGIN";
    if (!connection || !connection->Exec(begin, error)) {
        running.failed = true;
        return nullptr;
    }
    running.connection = connection;
    return connection;
}

void NoteFailure(const Connection* connection) {
    RunningTransaction& running = Running();
    if (running.active && running.connection.get() == connection) running.failed = true;
}

Transaction::Transaction(Lock lock) : joined_(Running().active) {
    RunningTransaction& running = Running();
    if (!joined_) {
        running = RunningTransaction{nullptr, false, true, lock, {}};
        return;
    }
    if (lock != Write || running.lock == Write) return;
    if (!running.connection) {
        running.lock = Write;  // nothing has run yet: the lock can still come first
        return;
    }
    running.failed = true;
    running.failure = QString::fromLatin1(kLateWriteLock);
}

Transaction::~Transaction() {
    if (done_) return;
    if (joined_) {
        // The outer transaction must not keep what this part left unfinished.
        Running().failed = true;
        return;
    }
    RunningTransaction running = Running();
    Running() = RunningTransaction{};
    QString ignored;
    if (running.connection) running.connection->Exec("ROLLBACK", ignored);
}

bool Transaction::Failed() const { return Running().failed; }

bool Transaction::Commit(QString& status) {
    if (done_) return !Running().failed;
    done_ = true;
    if (joined_) return !Running().failed;
    RunningTransaction running = Running();
    Running() = RunningTransaction{};
    if (!running.failure.isEmpty()) status = FailureStatus(running.failure);
    if (!running.connection) return !running.failed;
    QString error;
    if (!running.failed && running.connection->Exec("COMMIT", error)) return true;
    if (!running.failed) status = FailureStatus(error);
    running.connection->Exec("ROLLBACK", error);
    return false;
}

}  // namespace data
