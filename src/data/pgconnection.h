#pragma once

// The server engine's connections; the data module's own, like detail.h.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/failure.h"
#include "data/narrowing.h"

struct pg_conn;
struct pg_result;

namespace data {

class RowSet;

// The values of a statement's markers, in order: a text, or nothing for null.
using ServerValues = std::vector<std::optional<QByteArray>>;
ServerValues ServerTexts(const QStringList& values);

// A result of the server that clears itself.
struct ServerResultFree {
    void operator()(pg_result* result) const;
};
using ServerResult = std::unique_ptr<pg_result, ServerResultFree>;

// A connection of its own (not of the pool) that finishes itself.
struct ServerConnectionFree {
    void operator()(pg_conn* conn) const;
};
using OwnServerConnection = std::unique_ptr<pg_conn, ServerConnectionFree>;

// Sends one statement with its values bound as text: the result as the server gave it (the
// one place where a statement goes to the server).
ServerResult SendToServer(pg_conn* conn, const QByteArray& sql, const ServerValues& values);
// The same, and nothing on failure, with the failure's description in `error`.
ServerResult RunOnServer(pg_conn* conn, const QByteArray& sql, const ServerValues& values,
                         FailureSink error);
// Runs each statement in order, stopping at the first that fails.
bool ExecOnServer(pg_conn* conn, const QStringList& statements, FailureSink error);

// The server's connection string without any password, and without the settings of the
// connection itself: where the records are, to show the operator.
QString ServerShownName(const QString& server);

// The parts of a server connection text.
struct ServerParts {
    QString server;    // the libpq connection string or service
    QString password;  // DatabasePassword, used when nothing else gives one
};
bool ParseServerConnectionText(const QString& text, ServerParts& parts);

// Opens a connection of its own (not of the pool) to `server`, dates in ISO form and text in
// UTF-8. Nothing on failure, with the server's words in `error`.
pg_conn* OpenServer(const ServerParts& parts, FailureSink error);

// The statements a session of the server keeps prepared, by their text, and those it has run
// once.
struct ServerStatements {
    QHash<QByteArray, QByteArray> names;
    QSet<QByteArray> seen;
    qulonglong made = 0;  // the names given so far
};

class ServerConnection;

// A step a transaction takes just before it commits when a statement it ran asks for it: the
// find's keys of the students it wrote (find.h), which no trigger on the server can write.
// The server's Database sets it (database.cpp), so that the pool knows nothing of the find.
struct StepBeforeCommit {
    bool (*askedBy)(const QByteArray& sql) = nullptr;
    void (*run)(ServerConnection& server) = nullptr;
};
void SetStepBeforeCommit(StepBeforeCommit step);

// The way to the server for a statement or a transaction. Outside a transaction each
// statement takes an open connection from the process's small pool and gives it back when
// it has run, committed by itself: a row set kept open holds no connection. A transaction
// holds its connection from Begin to its end.
class ServerConnection {
  public:
    // The way to the server of `connectionText` ("DRIVER=PostgreSQL;...;PWD=..."); fails when
    // it cannot be reached.
    static std::shared_ptr<ServerConnection> Take(const QString& connectionText, FailureSink error);
    // Another way to the same server, of its own.
    std::shared_ptr<ServerConnection> Another(FailureSink error) const;

    explicit ServerConnection(QByteArray key) : key_(std::move(key)) {}
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Runs one statement (already in the server's dialect) with its values bound as text.
    // Outside a transaction a connection found lost under a reading statement is opened again
    // once and the statement read again. Inside one nothing is sent twice: a statement that
    // meets a serialization failure fails, and Collided() says so, so that the unit of work
    // that runs the transaction can run it again from its start (RunUnitOfWork).
    ServerResult Exec(const QByteArray& sql, const ServerValues& values, FailureSink error);
    // The same for a reading statement, each result handed to `rows` as it arrives: one per
    // row (libpq's single-row mode), then the empty one that ends them, which carries the
    // columns of a statement that found none. No result of every row is ever built. Before
    // the rows are given again from the first (a connection opened again) `restart` is called.
    using RowsHandler = std::function<void(const pg_result* rows)>;
    bool ExecRows(const QByteArray& sql, const ServerValues& values, const RowsHandler& rows,
                  const std::function<void()>& restart, FailureSink error);

    // An insert of one row (a value for every column of `table`, a name of the schema)
    // inside the transaction, sent together with the rows inserted after it into the
    // same table as one statement of many rows: before the transaction's next other statement,
    // at its commit, or when enough rows wait. Each row still meets the table's triggers. A
    // failure of the statement that carries the row is that statement's, or the commit's;
    // outside a transaction the row is inserted at once.
    bool Insert(const QByteArray& table, const ServerValues& row, FailureSink error);

    // A transaction at SERIALIZABLE isolation, so that a check and the write it allows are
    // one step for every other desktop.
    bool Begin(FailureSink error);
    bool Commit(FailureSink error);
    void Rollback();
    bool InTransaction() const { return inTransaction_; }
    // Whether a statement or the commit of the transaction begun last met a serialization
    // failure or a deadlock: another desk's transaction collided with it, and the same work
    // may succeed when run again on what that desk committed.
    bool Collided() const { return collision_.has_value(); }
    // That failure, as the server told it.
    const std::optional<Failure>& Collision() const { return collision_; }

  private:
    static std::shared_ptr<ServerConnection> TakeKey(const QByteArray& key, FailureSink error);
    pg_result* Run(const QByteArray& sql, const ServerValues& values) const;
    pg_result* RunPrepared(const QByteArray& sql, const ServerValues& values);
    // Exec's attempts, each statement sent by `send` (given the attempt's number).
    ServerResult ExecWith(const QByteArray& sql,
                          const std::function<ServerResult(int attempt)>& send, FailureSink error);
    bool Acquire(FailureSink error);
    void Release();
    bool Reopen(FailureSink error);

    bool Prepare(FailureSink error);
    bool SendInserts(FailureSink error);

    pg_conn* conn_ = nullptr;
    QByteArray key_;
    // The operator the history names on conn_'s session; nothing on a session not told yet.
    std::optional<QByteArray> operator_;
    ConnectionNarrowing narrowing_;  // conn_'s
    ServerStatements statements_;    // conn_'s
    bool inTransaction_ = false;
    std::optional<Failure> collision_;
    // Whether a statement of the transaction asked for the step before its commit.
    bool stepDue_ = false;
    // The rows that Insert holds back, all for one table.
    QByteArray insertTable_;
    std::size_t insertColumns_ = 0;
    ServerValues inserted_;
};

// The default time a desk waits for a connection and for one statement; a DatabaseServer
// value names its own with connect_timeout=N and options='-c statement_timeout=...'.
inline constexpr int kConnectTimeoutSeconds = 10;
inline constexpr int kStatementTimeoutMilliseconds = 30000;

// Whether a result is a success; otherwise leaves the server's words in `error`.
bool ServerSucceeded(pg_conn* conn, const pg_result* result, FailureSink error);

// The change history's table, indexes, functions and triggers on the server, as the file's.
QStringList ServerHistoryStatements();

// The statement that makes the table `name` (one of the eight or of the program's own, as
// schema.h lists them) on a server, when it is not there.
QString ServerTableStatement(const QString& name);

// Gives a server database made before the history its table, functions and triggers; does
// nothing when the table stands. Safe from several desks at once (one waits for the other).
bool UpgradeServerToHistory(pg_conn* conn, QString& error);

// Gives a server database whose tally updates one row per table the tally of a row per
// statement (pgschema.cpp); false when the role may not (the desks then go on with the old).
bool UpgradeServerTally(pg_conn* conn);
// The operators' roles on a server: their table, read by every role that reads the accounts.
QStringList ServerRolesStatements();
// Gives a server database made before the operators' roles their table, empty.
bool UpgradeServerToRoles(pg_conn* conn, QString& error);
// Gives one made before the sign-in log its table, empty, and the desks their right to add to it.
bool UpgradeServerToSignIns(pg_conn* conn, QString& error);

// The count of a tallied table: what the committed transactions left, read on a connection
// of its own so that no transaction that runs again ever depends on another's count, and the
// running transaction's own change. Nothing when the tally cannot be read.
std::optional<qint64> ServerTally(ServerConnection& running, const QString& table);

// PruneHistory on the server of `connectionText`: every change made before `day`, in one
// statement.
bool PruneServerHistory(const QString& connectionText, const QString& day, qint64& removed,
                        QString& error);

// The columns whose texts the file compares with NOCASE and the server with its collation
// quillon_nocase (the text columns of the eight tables, the tally's and the history's names),
// in lower case as the server folds names.
const QSet<QString>& ServerFoldedColumns();

// The statement as the server runs it. The statements are written once for both engines
// (those that differ give both forms, EngineStatement); only two things are the server's
// own: the "?" and "?N" markers are numbered "$N", and a comparison after "where" of a folded
// column with a marker also asks what the file's NOCASE asks (the ASCII letters folded alone
// decide). Quoted texts stay as they are.
QByteArray ServerStatement(const QString& statement);

// The statement that reads `sql` and at most `limit` rows of it.
QByteArray ServerLimited(const QByteArray& sql, qint64 limit);

// RunQuery on the server of `connectionText`: the same statement kinds and the same three
// status texts; with `whole`, a reading statement's rows are read at once (RunQueryWhole).
std::unique_ptr<RowSet> RunQueryOnServer(const QString& connectionText, const QString& statement,
                                         const QStringList& values, QString& status,
                                         Failure& failure, bool whole = false);

// Brings a session of the server `database` (its identity) to the current narrowing
// (narrowing.h): its temporary views made or dropped, the classes seen set.
bool NarrowServer(pg_conn* conn, const QByteArray& database, ConnectionNarrowing& state,
                  FailureSink error);

// Lets every kept server connection go (CloseServerConnections, database.cpp).
void CloseServerPool();

// The connection a server statement runs on: the running transaction's, or one of its own to
// the server of `connectionText` (defined with the file's twin in transaction.cpp).
std::shared_ptr<ServerConnection> ServerForStatement(const QString& connectionText,
                                                     FailureSink error);
void NoteFailure(const ServerConnection* connection);

}  // namespace data
