/*
 * Lets separate statements share one transaction without passing it around. The outermost
 * Transaction only marks the shared state as active; the first statement that asks for a
 * connection opens it and begins, and later ones get the same connection. A Transaction made
 * inside another joins it and can only make it fail, while the outermost one commits or rolls
 * back. RunUnitOfWork wraps this and repeats the work when a server reports a collision.
 */
#include "data/transaction.h"

#include <optional>

#include "data/connection.h"
#include "data/detail.h"
#include "data/pgconnection.h"
#include "data/runquery.h"

namespace data {

namespace {

constexpr auto kLateWriteLock = "a write transaction joined one that had already begun";

// Once `failed` is set nothing clears it before the outermost transaction ends, so its Commit can
// only roll back.
struct RunningTransaction {
    std::shared_ptr<Connection> connection;    // opened with the first statement
    std::shared_ptr<ServerConnection> server;  // the same, when statements go to a server
    bool failed = false;
    bool active = false;
    Transaction::Lock lock = Transaction::Deferred;
    std::optional<Failure> failure;  // why it failed when no statement's status says so
};

// One state for the whole process, with no lock of its own: a transaction and its statements
// belong on one thread.
RunningTransaction& Running() {
    static RunningTransaction running;
    return running;
}

}  // namespace

std::shared_ptr<Connection> ConnectionForStatement(const QString& connectionText, FailureSink error,
                                                   StatementUse use) {
    RunningTransaction& running = Running();
    if (!running.active)
        return use == StatementUse::Reading ? Connection::OpenForReading(connectionText, error)
                                            : Connection::Open(connectionText, error);
    // Only a recorded `failure` turns statements away here. After an ordinary failed statement
    // later ones still run, and the rollback undoes them.
    if (running.failed && running.failure) {
        error = *running.failure;
        return nullptr;
    }
    if (running.connection) return running.connection;
    auto connection = Connection::Open(connectionText, error);
    // BEGIN IMMEDIATE takes the file's write lock now; a plain BEGIN takes no lock until a
    // statement needs one.
    const QString begin = running.lock == Transaction::Write ? QStringLiteral("BEGIN IMMEDIATE")
                                                             : QStringLiteral("BEGIN");
    if (!connection || !ExecAll(connection->handle(), {begin}, error)) {
        running.failed = true;
        return nullptr;
    }
    // Stored only once BEGIN has succeeded, so a connection found here is one that has to be
    // committed or rolled back.
    running.connection = connection;
    return connection;
}

// On a server every transaction is SERIALIZABLE: the isolation covers the check that comes
// before a write, whichever lock the caller asked for.
std::shared_ptr<ServerConnection> ServerForStatement(const QString& connectionText,
                                                     FailureSink error) {
    RunningTransaction& running = Running();
    if (!running.active) return ServerConnection::Take(connectionText, error);
    if (running.failed && running.failure) {
        error = *running.failure;
        return nullptr;
    }
    if (running.server) return running.server;
    auto server = ServerConnection::Take(connectionText, error);
    if (!server || !server->Begin(error)) {
        running.failed = true;
        return nullptr;
    }
    running.server = server;
    return server;
}

// A failure on another connection leaves the running transaction as it is.
void NoteFailure(const ServerConnection* connection) {
    RunningTransaction& running = Running();
    if (running.active && running.server.get() == connection) running.failed = true;
}

void NoteFailure(const Connection* connection) {
    connection->MarkFailed();
    RunningTransaction& running = Running();
    if (running.active && running.connection.get() == connection) running.failed = true;
}

// `joined_` is read before the body marks the state active; later it would be true for the
// outermost transaction too.
Transaction::Transaction(Lock lock) : joined_(Running().active) {
    RunningTransaction& running = Running();
    if (!joined_) {
        running = RunningTransaction{nullptr, nullptr, false, true, lock, {}};
        return;
    }
    if (lock != Write || running.lock == Write) return;
    if (!running.connection && !running.server) {
        running.lock = Write;  // nothing has run yet: the lock can still come first
        return;
    }
    // For example, a Deferred transaction has run a select and a Write one joins: the lock can no
    // longer precede that read, so the whole transaction fails, on a server as well.
    running.failed = true;
    running.failure = Failure(QString::fromLatin1(kLateWriteLock));
}

Transaction::~Transaction() {
    if (done_) return;
    if (joined_) {
        // The outer transaction must not keep what this part left unfinished.
        Running().failed = true;
        return;
    }
    // The state is cleared first and the copy keeps the connection alive for the rollback. With no
    // statement run, both pointers are null and there is nothing to undo.
    RunningTransaction running = Running();
    Running() = RunningTransaction{};
    QString ignored;
    if (running.connection)
        ExecAll(running.connection->handle(), {QStringLiteral("ROLLBACK")}, ignored);
    if (running.server) running.server->Rollback();
}

bool Transaction::Failed() const { return Running().failed; }

bool Transaction::Collided() const { return Collision().has_value(); }

// A joined transaction reports none, because only the outermost can run the whole work again.
// After Commit the shared state is gone, so the saved value answers.
std::optional<Failure> Transaction::Collision() const {
    if (joined_) return std::nullopt;
    if (done_) return collision_;
    const RunningTransaction& running = Running();
    return running.server ? running.server->Collision() : std::nullopt;
}

bool Transaction::Commit(QString& status) {
    Failure failure;
    return Commit(status, failure);
}

bool Transaction::Commit(QString& status, Failure& failure) {
    if (done_) return !Running().failed;
    done_ = true;
    // Nothing is written yet: the outermost Commit decides, and this only tells whether it still
    // can.
    if (joined_) return !Running().failed;
    RunningTransaction running = Running();
    Running() = RunningTransaction{};
    const auto fail = [&](const Failure& why) {
        failure = why;
        status = FailureStatus(why);
    };
    // When a statement failed, `status` is left as that statement set it; only a refused lock or a
    // failed commit is told here.
    if (running.failure) fail(*running.failure);
    Failure error;
    if (running.server) {
        if (!running.failed && running.server->Commit(error)) return true;
        if (!running.failed) fail(error);
        collision_ = running.server->Collision();
        running.server->Rollback();
        return false;
    }
    // No statement opened a connection: a success, unless opening one failed.
    if (!running.connection) return !running.failed;
    if (!running.failed && ExecAll(running.connection->handle(), {QStringLiteral("COMMIT")}, error))
        return true;
    if (!running.failed) fail(error);
    QString ignored;
    // A COMMIT refused because the file is busy leaves the transaction open, so it must be ended
    // here.
    ExecAll(running.connection->handle(), {QStringLiteral("ROLLBACK")}, ignored);
    return false;
}

bool RunUnitOfWork(const std::function<bool()>& work, QString& status, Transaction::Lock lock) {
    Failure failure;
    return RunUnitOfWork(work, status, failure, lock);
}

// `work` may run several times, so what it changes outside the database must bear repeating. A
// joined call runs it once, since the outermost unit does the repeating.
bool RunUnitOfWork(const std::function<bool()>& work, QString& status, Failure& failure,
                   Transaction::Lock lock) {
    for (int run = 1;; ++run) {
        Transaction transaction(lock);
        const bool keep = work();
        if (keep && transaction.Commit(status, failure)) return true;
        // Leaving the scope rolls back what the work left uncommitted before it runs again.
        const std::optional<Failure> collision = transaction.Collision();
        if (!collision) return false;
        // `run` counts from 1, so a limit of 3 would mean three runs in all, not three repeats.
        if (run >= kUnitOfWorkRuns) {
            // The collision is the failure, whichever of the work's statements met it.
            failure = *collision;
            return false;
        }
    }
}

}  // namespace data
