#include "data/transaction.h"

#include "data/connection.h"
#include "data/detail.h"

namespace data {

namespace {

struct RunningTransaction {
    std::shared_ptr<Connection> connection;  // opened with the first statement
    bool failed = false;
    bool active = false;
};

RunningTransaction& Running() {
    static RunningTransaction running;
    return running;
}

}  // namespace

std::shared_ptr<Connection> ConnectionForStatement(QString& error) {
    RunningTransaction& running = Running();
    if (!running.active) return Connection::Open(DatabaseConnectionText(), error);
    if (running.connection) return running.connection;
    auto connection = Connection::Open(DatabaseConnectionText(), error);
    if (!connection || !connection->Exec("BEGIN IMMEDIATE", error)) {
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

Transaction::Transaction() : joined_(Running().active) {
    if (!joined_) Running() = RunningTransaction{nullptr, false, true};
}

Transaction::~Transaction() {
    QString ignored;
    if (!done_) Commit(ignored);
}

bool Transaction::Failed() const { return Running().failed; }

bool Transaction::Commit(QString& status) {
    if (joined_ || done_) return !Running().failed;
    done_ = true;
    RunningTransaction running = Running();
    Running() = RunningTransaction{};
    if (!running.connection) return !running.failed;
    QString error;
    if (!running.failed && running.connection->Exec("COMMIT", error)) return true;
    if (!running.failed) status = QStringLiteral("查询错误: ") + error;
    running.connection->Exec("ROLLBACK", error);
    return false;
}

}  // namespace data
