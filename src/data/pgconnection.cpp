#include "data/pgconnection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/text.h"
#include "data/engine.h"
#include "data/history.h"

namespace data {

namespace {

// A few open connections per process: a statement seldom waits for another, and a desk
// holds no more of the server's connections than it uses.
constexpr std::size_t kKeptConnections = 4;
constexpr auto kBegin = "BEGIN ISOLATION LEVEL SERIALIZABLE";
// The statements a session keeps prepared, and the texts it remembers having run once.
constexpr qsizetype kPreparedStatements = 64;
constexpr qsizetype kSeenStatements = 256;
// The rows an insert of many carries at most, and the values a statement takes at most.
constexpr std::size_t kInsertedRows = 1000;
constexpr std::size_t kMostValues = 65535;

// The server's words in one line: libpq breaks its messages with new lines and tabs.
QString OneLine(const char* message) {
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\n\\t]+\\s*"));
    return QString::fromUtf8(message ? message : "").replace(breaks, QStringLiteral(" ")).trimmed();
}

bool IsReading(const QByteArray& sql) {
    const QByteArray start = sql.trimmed().left(6).toLower();
    return start == "select" || start.startsWith("with");
}

bool IsSerializationFailure(const PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state && (qstrcmp(state, "40001") == 0 || qstrcmp(state, "40P01") == 0);
}

StepBeforeCommit& TheStepBeforeCommit() {
    static StepBeforeCommit step;
    return step;
}

// Servers whose connections asked for a password: the next connection gives it at once
// instead of being refused first.
QSet<QString>& NeedPassword() {
    static QSet<QString> servers;
    return servers;
}

// A kept connection, the operator its session names, what it was brought to of a teacher's
// narrowing and the statements it keeps prepared.
struct Kept {
    QByteArray key;
    PGconn* conn;
    std::optional<QByteArray> operatorName;
    ConnectionNarrowing narrowing;
    ServerStatements statements;
};

class Pool {
  public:
    ~Pool() { Clear(); }
    PGconn* Take(const QByteArray& key, std::optional<QByteArray>& operatorName,
                 ConnectionNarrowing& narrowing, ServerStatements& statements) {
        for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
            if (it->key != key) continue;
            PGconn* conn = it->conn;
            operatorName = it->operatorName;
            narrowing = it->narrowing;
            statements = std::move(it->statements);
            idle_.erase(std::next(it).base());
            // A server that restarted or ended the session has closed the socket: reading
            // what waits there notices it now, before a statement is sent on it.
            if (PQconsumeInput(conn) == 1 && PQstatus(conn) == CONNECTION_OK &&
                PQtransactionStatus(conn) == PQTRANS_IDLE)
                return conn;
            PQfinish(conn);
            return Take(key, operatorName, narrowing, statements);
        }
        operatorName.reset();
        narrowing = {};
        statements = {};
        return nullptr;
    }
    void Give(const QByteArray& key, PGconn* conn, const std::optional<QByteArray>& operatorName,
              const ConnectionNarrowing& narrowing, ServerStatements statements) {
        if (idle_.size() >= kKeptConnections) {
            PQfinish(idle_.front().conn);
            idle_.erase(idle_.begin());
        }
        idle_.push_back({key, conn, operatorName, narrowing, std::move(statements)});
    }
    void Clear() {
        for (Kept& kept : idle_) PQfinish(kept.conn);
        idle_.clear();
    }

  private:
    std::vector<Kept> idle_;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

QByteArray KeyOf(const ServerParts& parts) {
    return parts.server.toUtf8() + '\0' + parts.password.toUtf8();
}

}  // namespace

QString ServerShownName(const QString& setting) {
    const QByteArray server = setting.toUtf8();
    char* parseError = nullptr;
    PQconninfoOption* given = PQconninfoParse(server.constData(), &parseError);
    PQfreemem(parseError);
    if (!given) return {};
    QStringList shown;
    for (PQconninfoOption* o = given; o->keyword; ++o) {
        if (!o->val || !*o->val || qstrcmp(o->keyword, "password") == 0) continue;
        // Settings of the connection itself (timeouts, options) say nothing of where.
        static const char* const kWhere[] = {"service", "host",   "hostaddr",
                                             "port",    "dbname", "user"};
        if (std::none_of(std::begin(kWhere), std::end(kWhere),
                         [&](const char* k) { return qstrcmp(o->keyword, k) == 0; }))
            continue;
        shown << QStringLiteral("%1=%2").arg(QLatin1String(o->keyword), QString::fromUtf8(o->val));
    }
    PQconninfoFree(given);
    return shown.join(u' ');
}

void CloseServerPool() { ThePool().Clear(); }

bool ParseServerConnectionText(const QString& text, ServerParts& parts) {
    const QString driver = QStringLiteral("DRIVER=%1;").arg(QLatin1String(kServerEngineName));
    const QString pwd = QStringLiteral(";PWD=");
    if (!text.startsWith(driver)) return false;
    const qsizetype pwdStart = text.lastIndexOf(pwd);
    if (pwdStart < driver.size()) return false;
    parts.server = text.mid(driver.size(), pwdStart - driver.size());
    parts.password = text.mid(pwdStart + pwd.size());
    return !parts.server.isEmpty();
}

// --- connections ---

namespace {

// The SQLSTATE in a message libpq wrote with PQERRORS_VERBOSE ("FATAL:  3D000: ..."), the one
// part of a refused connection's words that no translation changes.
QByteArray StateInMessage(const char* message) {
    // Every code holds a digit; a severity ("FATAL") of five letters is none.
    static const QRegularExpression state(QStringLiteral(":\\s+((?=[A-Z]*[0-9])[0-9A-Z]{5}):\\s"));
    const auto m = state.match(QString::fromUtf8(message ? message : ""));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

// The server's words of a refused connection, without the verbose form's code and place.
QString ConnectionWords(const char* message) {
    static const QRegularExpression place(QStringLiteral("\\n\\s*(LOCATION|位置)[^\\n]*"));
    static const QRegularExpression code(QStringLiteral(":\\s+(?=[A-Z]*[0-9])[0-9A-Z]{5}:\\s"));
    QString words = QString::fromUtf8(message ? message : "");
    words.replace(place, QString()).replace(code, QStringLiteral(":  "));
    return OneLine(words.toUtf8().constData());
}

FailureKind ConnectionFault(PGconn* conn, const QByteArray& state) {
    if (state == "28P01" || PQconnectionNeedsPassword(conn)) return FailureKind::Password;
    if (state == "3D000") return FailureKind::NoDatabase;
    if (state == "42501") return FailureKind::NoPermission;
    if (state == "57P03") return FailureKind::Starting;
    if (state == "53300") return FailureKind::Crowded;
    if (!state.isEmpty()) return FailureKind::Refused;
    return FailureKind::Unreachable;
}

// Connects within `seconds` (no limit when 0 or less), the whole exchange until the server
// is ready included: a server that takes the connection and never answers is given up. The
// clock is our own, so a timeout is told by itself, not by libpq's (translated) words.
PGconn* ConnectWithin(const char* const* keywords, const char* const* values, int seconds,
                      bool& timedOut) {
    timedOut = false;
    PGconn* conn = PQconnectStartParams(keywords, values, 1);
    if (!conn || PQstatus(conn) == CONNECTION_BAD) return conn;
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    QElapsedTimer clock;
    clock.start();
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        const qint64 left = seconds > 0 ? qint64(seconds) * 1000 - clock.elapsed() : -1;
        if (seconds > 0 && left <= 0) {
            timedOut = true;
            break;
        }
        pollfd socket{PQsocket(conn), short(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT),
                      0};
        const int ready = poll(&socket, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;  // the clock decides on the next turn
        polling = PQconnectPoll(conn);
    }
    PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
    return conn;
}

}  // namespace

PGconn* OpenServer(const ServerParts& parts, FailureSink error) {
    const QByteArray server = parts.server.toUtf8();
    char* parseError = nullptr;
    PQconninfoOption* given = PQconninfoParse(server.constData(), &parseError);
    if (!given) {
        error = Failure(FailureKind::Setting, OneLine(parseError ? parseError : "DatabaseServer"));
        PQfreemem(parseError);
        return nullptr;
    }
    bool passwordGiven = false;
    int seconds = kConnectTimeoutSeconds;
    // Every statement ends within the desk's statement timeout unless the setting's own
    // options, which come after it, name another.
    QByteArray options =
        "-c statement_timeout=" + QByteArray::number(kStatementTimeoutMilliseconds) + ' ';
    for (PQconninfoOption* o = given; o->keyword; ++o) {
        if (!o->val) continue;
        if (qstrcmp(o->keyword, "password") == 0) passwordGiven = true;
        if (qstrcmp(o->keyword, "options") == 0) options += QByteArray(o->val) + ' ';
        if (qstrcmp(o->keyword, "connect_timeout") == 0 && *o->val)
            seconds = QByteArray(o->val).toInt();
    }
    PQconninfoFree(given);
    // Dates travel as yyyy-mm-dd whatever the server's own style.
    options += "-c DateStyle=ISO,YMD";
    const QByteArray password = parts.password.toUtf8();

    bool timedOut = false;
    auto connect = [&](bool withPassword) {
        std::vector<const char*> keywords{"dbname", "client_encoding", "options",
                                          "fallback_application_name"};
        std::vector<const char*> values{server.constData(), "UTF8", options.constData(), "quillon"};
        if (withPassword) {
            keywords.push_back("password");
            values.push_back(password.constData());
        }
        keywords.push_back(nullptr);
        values.push_back(nullptr);
        return ConnectWithin(keywords.data(), values.data(), seconds, timedOut);
    };
    // The password of the setting goes only where neither the connection string nor
    // ~/.pgpass gives one, and only to a server that asks for it.
    bool withPassword = !passwordGiven && NeedPassword().contains(parts.server);
    PGconn* conn = connect(withPassword);
    if (!timedOut && PQstatus(conn) != CONNECTION_OK && !passwordGiven && !withPassword &&
        PQconnectionNeedsPassword(conn) && !password.isEmpty()) {
        PQfinish(conn);
        NeedPassword().insert(parts.server);
        conn = connect(true);
    }
    if (timedOut) {
        error = Failure(FailureKind::TimedOut, QStringLiteral("connect_timeout=%1").arg(seconds));
        PQfinish(conn);
        return nullptr;
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        const char* message = PQerrorMessage(conn);
        error = Failure(ConnectionFault(conn, StateInMessage(message)), ConnectionWords(message));
        PQfinish(conn);
        return nullptr;
    }
    // The server's notices ("already exists, skipping") are for a console, never for the
    // operator or the tool's output.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    // The history's times are the desk's local time, as on the file; a zone the server does
    // not know leaves the server's own.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty()) {
        const char* values[] = {zone.constData()};
        PQclear(PQexecParams(conn, "select set_config('TimeZone', $1, false)", 1, nullptr, values,
                             nullptr, nullptr, 0));
    }
    return conn;
}

void ServerResultFree::operator()(pg_result* result) const { PQclear(result); }

void ServerConnectionFree::operator()(pg_conn* conn) const { PQfinish(conn); }

namespace {

// The values of a statement as libpq takes them: a pointer and a length each, null for null.
struct Bound {
    explicit Bound(const ServerValues& values) {
        texts.reserve(values.size());
        lengths.reserve(values.size());
        for (const auto& value : values) {
            texts.push_back(value ? value->constData() : nullptr);
            lengths.push_back(value ? static_cast<int>(value->size()) : 0);
        }
    }
    int count() const { return static_cast<int>(texts.size()); }
    std::vector<const char*> texts;
    std::vector<int> lengths;
};

}  // namespace

ServerResult SendToServer(pg_conn* conn, const QByteArray& sql, const ServerValues& values) {
    const Bound bound(values);
    return ServerResult(PQexecParams(conn, sql.constData(), bound.count(), nullptr,
                                     bound.texts.data(), bound.lengths.data(), nullptr, 0));
}

namespace {

// Sends a reading statement and hands every result of it to `rows` as it comes, a row at a
// time: the one that ends them too when it is a success. Returns that last one.
ServerResult StreamFromServer(pg_conn* conn, const QByteArray& sql, const ServerValues& values,
                              const ServerConnection::RowsHandler& rows) {
    const Bound bound(values);
    if (!PQsendQueryParams(conn, sql.constData(), bound.count(), nullptr, bound.texts.data(),
                           bound.lengths.data(), nullptr, 0))
        return nullptr;
    PQsetSingleRowMode(conn);
    ServerResult last;
    while (PGresult* result = PQgetResult(conn)) {
        if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
            rows(result);
            PQclear(result);
        } else if (!last) {
            last.reset(result);
        } else {
            PQclear(result);
        }
    }
    if (last && PQresultStatus(last.get()) == PGRES_TUPLES_OK) rows(last.get());
    return last;
}

}  // namespace

ServerResult RunOnServer(pg_conn* conn, const QByteArray& sql, const ServerValues& values,
                         FailureSink error) {
    ServerResult result = SendToServer(conn, sql, values);
    if (!ServerSucceeded(conn, result.get(), error)) return nullptr;
    return result;
}

bool ExecOnServer(pg_conn* conn, const QStringList& statements, FailureSink error) {
    for (const QString& sql : statements)
        if (!RunOnServer(conn, sql.toUtf8(), {}, error)) return false;
    return true;
}

ServerValues ServerTexts(const QStringList& values) {
    ServerValues texts;
    texts.reserve(static_cast<std::size_t>(values.size()));
    for (const QString& value : values) texts.emplace_back(value.toUtf8());
    return texts;
}

namespace {

// The kind of a statement's failure, by its SQLSTATE and the connection's state.
FailureKind StatementFault(pg_conn* conn, const QByteArray& state) {
    if (PQstatus(conn) == CONNECTION_BAD || state.startsWith("08") || state == "57P01" ||
        state == "57P02")
        return FailureKind::Unreachable;
    if (state == "57014") return FailureKind::SlowStatement;
    if (state == "57P03") return FailureKind::Starting;
    if (state == "42501") return FailureKind::NoPermission;
    if (state == "44000") return FailureKind::NotPermitted;
    if (state == "40001" || state == "40P01") return FailureKind::Collided;
    if (state == "25006") return FailureKind::ReadOnly;
    if (state == "53100") return FailureKind::DiskFull;
    if (state == "55P03") return FailureKind::Busy;
    if (state.startsWith("23")) return FailureKind::Constraint;
    return FailureKind::Other;
}

}  // namespace

bool ServerSucceeded(pg_conn* conn, const pg_result* result, FailureSink error) {
    if (!result) {
        error = Failure(FailureKind::Unreachable, OneLine(PQerrorMessage(conn)));
        return false;
    }
    switch (PQresultStatus(result)) {
        case PGRES_COMMAND_OK:
        case PGRES_TUPLES_OK:
            return true;
        case PGRES_EMPTY_QUERY:
            error = Failure(QStringLiteral("the statement is empty"));
            return false;
        default:
            break;
    }
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    QString words = OneLine(primary ? primary : PQresultErrorMessage(result));
    if (words.isEmpty()) words = OneLine(PQerrorMessage(conn));
    error = Failure(StatementFault(conn, QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE))),
                    words);
    return false;
}

std::shared_ptr<ServerConnection> ServerConnection::Take(const QString& connectionText,
                                                         FailureSink error) {
    ServerParts parts;
    if (!ParseServerConnectionText(connectionText, parts)) {
        error = Failure(QStringLiteral("malformed connection text"));
        return nullptr;
    }
    return TakeKey(KeyOf(parts), error);
}

std::shared_ptr<ServerConnection> ServerConnection::Another(FailureSink error) const {
    return TakeKey(key_, error);
}

std::shared_ptr<ServerConnection> ServerConnection::TakeKey(const QByteArray& key,
                                                            FailureSink error) {
    auto connection = std::make_shared<ServerConnection>(key);
    // An unreachable server fails here, as a missing file fails at its opening.
    if (!connection->Acquire(error)) return nullptr;
    connection->Release();
    return connection;
}

ServerConnection::~ServerConnection() {
    if (inTransaction_) Rollback();
    Release();
}

bool ServerConnection::Acquire(FailureSink error) {
    if (conn_) return true;
    conn_ = ThePool().Take(key_, operator_, narrowing_, statements_);
    if (!conn_) {
        const qsizetype split = key_.indexOf('\0');
        const ServerParts parts{QString::fromUtf8(key_.left(split)),
                                QString::fromUtf8(key_.mid(split + 1))};
        conn_ = OpenServer(parts, error);
        operator_.reset();
        narrowing_ = {};
        if (!conn_) return false;
    }
    if (Prepare(error)) return true;
    PQfinish(conn_);
    conn_ = nullptr;
    return false;
}

// Before anything runs on the session, outside any transaction so that no rollback takes it
// back: the session names the signed-in operator for the history's triggers, and shows a
// teacher only the teacher's classes. Its prepared statements go when its views come or go: a
// statement prepared on a table would go on reading the table.
bool ServerConnection::Prepare(FailureSink error) {
    const QByteArray name = CurrentOperator().toUtf8();
    if (operator_ != name) {
        ServerResult result(Run("select set_config('quillon.operator', $1, false)", {name}));
        if (!ServerSucceeded(conn_, result.get(), error)) return false;
        operator_ = name;
    }
    const bool views = narrowing_.views;
    if (!NarrowServer(conn_, key_, narrowing_, error)) return false;
    if (narrowing_.views != views) {
        PQclear(PQexec(conn_, "DEALLOCATE ALL"));
        statements_ = {};
    }
    return true;
}

// Nothing is carried to the next statement: a connection goes back only when idle.
void ServerConnection::Release() {
    if (!conn_) return;
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE)
        ThePool().Give(key_, conn_, operator_, narrowing_, std::exchange(statements_, {}));
    else
        PQfinish(conn_);
    conn_ = nullptr;
    operator_.reset();
    narrowing_ = {};
    statements_ = {};
}

pg_result* ServerConnection::Run(const QByteArray& sql, const ServerValues& values) const {
    return SendToServer(conn_, sql, values).release();
}

// A reading statement outside a transaction that comes again (a lookup at every keystroke)
// is prepared on the session at its second run, so that the server parses and plans it once
// instead of every time; one that came once is sent as it is. Inside a transaction every
// statement is sent as it is: a prepared one whose table changed since fails, and would take
// the transaction with it, where here it is simply sent again as it is.
pg_result* ServerConnection::RunPrepared(const QByteArray& sql, const ServerValues& values) {
    auto name = statements_.names.constFind(sql);
    if (name == statements_.names.constEnd()) {
        if (!statements_.seen.contains(sql)) {
            if (statements_.seen.size() >= kSeenStatements) statements_.seen.clear();
            statements_.seen.insert(sql);
            return Run(sql, values);
        }
        if (statements_.names.size() >= kPreparedStatements) {
            PQclear(PQexec(conn_, "DEALLOCATE ALL"));
            statements_.names.clear();
        }
        const QByteArray made = "quillon_" + QByteArray::number(++statements_.made);
        ServerResult prepared(
            PQprepare(conn_, made.constData(), sql.constData(), int(values.size()), nullptr));
        if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) return Run(sql, values);
        name = statements_.names.insert(sql, made);
    }
    const Bound bound(values);
    PGresult* result = PQexecPrepared(conn_, name->constData(), bound.count(), bound.texts.data(),
                                      bound.lengths.data(), nullptr, 0);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // A table changed since ("cached plan must not change result type"), or the statement
    // gone from the session: it is made again at its next run.
    if (state && (qstrcmp(state, "0A000") == 0 || qstrcmp(state, "26000") == 0)) {
        PQclear(result);
        PQclear(PQexec(conn_, ("DEALLOCATE " + *name).constData()));
        statements_.names.erase(name);
        return Run(sql, values);
    }
    return result;
}

bool ServerConnection::Reopen(FailureSink error) {
    PQfinish(conn_);
    conn_ = nullptr;
    narrowing_ = {};
    statements_ = {};
    // Every kept connection went the same way.
    ThePool().Clear();
    return Acquire(error);
}

ServerResult ServerConnection::Exec(const QByteArray& sql, const ServerValues& values,
                                    FailureSink error) {
    return ExecWith(
        sql,
        [&](int) {
            return ServerResult(!inTransaction_ && IsReading(sql) ? RunPrepared(sql, values)
                                                                  : Run(sql, values));
        },
        error);
}

bool ServerConnection::ExecRows(const QByteArray& sql, const ServerValues& values,
                                const RowsHandler& rows, const std::function<void()>& restart,
                                FailureSink error) {
    const auto send = [&](int attempt) {
        if (attempt > 0) restart();
        return StreamFromServer(conn_, sql, values, rows);
    };
    return ExecWith(sql, send, error) != nullptr;
}

ServerResult ServerConnection::ExecWith(const QByteArray& sql,
                                        const std::function<ServerResult(int attempt)>& send,
                                        FailureSink error) {
    if (!Acquire(error) || !SendInserts(error)) return nullptr;
    for (int attempt = 0;; ++attempt) {
        ServerResult result = send(attempt);
        Failure failed;
        if (ServerSucceeded(conn_, result.get(), failed)) {
            if (!inTransaction_)
                Release();
            else if (!stepDue_ && TheStepBeforeCommit().askedBy &&
                     TheStepBeforeCommit().askedBy(sql))
                stepDue_ = true;
            return result;
        }
        error = failed;
        if (inTransaction_) {
            if (IsSerializationFailure(result.get())) collision_ = failed;
            return nullptr;
        }
        // A connection lost under a reading statement is opened again once and the statement
        // read again. A write is not sent twice: the server may have kept it before the line
        // broke, so it fails and is told.
        if (attempt > 0 || PQstatus(conn_) != CONNECTION_BAD || !IsReading(sql)) {
            Release();
            return nullptr;
        }
        QString reopenError;
        if (!Reopen(reopenError)) return nullptr;
    }
}

bool ServerConnection::Insert(const QByteArray& table, const ServerValues& row, FailureSink error) {
    if (row.empty()) {
        error = Failure(QStringLiteral("a row of no values"));
        return false;
    }
    if (!insertTable_.isEmpty() && (insertTable_ != table || insertColumns_ != row.size()) &&
        !SendInserts(error))
        return false;
    insertTable_ = table;
    insertColumns_ = row.size();
    inserted_.insert(inserted_.end(), row.begin(), row.end());
    // A statement takes at most 65,535 values; a few thousand rows already make the round
    // trip's share small.
    const std::size_t rows = inserted_.size() / insertColumns_;
    if (inTransaction_ && rows < kInsertedRows && inserted_.size() + row.size() <= kMostValues)
        return true;
    return SendInserts(error);
}

// The rows held back, in one statement.
bool ServerConnection::SendInserts(FailureSink error) {
    if (inserted_.empty()) return true;
    const QByteArray table = std::exchange(insertTable_, {});
    const ServerValues values = std::exchange(inserted_, {});
    const std::size_t columns = std::exchange(insertColumns_, 0);
    QByteArray sql = "insert into " + table + " values ";
    sql.reserve(sql.size() + static_cast<qsizetype>(values.size() * 8));
    for (std::size_t v = 0; v < values.size(); ++v) {
        sql += v % columns == 0 ? (v == 0 ? "($" : "),($") : ",$";
        sql += QByteArray::number(static_cast<qulonglong>(v + 1));
    }
    sql += ')';
    return Exec(sql, values, error) != nullptr;
}

void SetStepBeforeCommit(StepBeforeCommit step) { TheStepBeforeCommit() = step; }

bool ServerConnection::Begin(FailureSink error) {
    if (!Acquire(error)) return false;
    ServerResult begin(Run(kBegin, {}));
    // A kept connection lost meanwhile is opened again here, before anything has run.
    if (!ServerSucceeded(conn_, begin.get(), error) && PQstatus(conn_) == CONNECTION_BAD &&
        Reopen(error))
        begin.reset(Run(kBegin, {}));
    if (!ServerSucceeded(conn_, begin.get(), error)) {
        Release();
        return false;
    }
    inTransaction_ = true;
    collision_.reset();
    stepDue_ = false;
    return true;
}

bool ServerConnection::Commit(FailureSink error) {
    if (!inTransaction_) return true;
    if (!SendInserts(error)) {
        Rollback();
        return false;
    }
    // In the same transaction: the students written get their keys for the find.
    if (stepDue_ && TheStepBeforeCommit().run) TheStepBeforeCommit().run(*this);
    ServerResult result(Run("COMMIT", {}));
    Failure failed;
    if (!ServerSucceeded(conn_, result.get(), failed)) {
        error = failed;
        // A SERIALIZABLE transaction may learn of its collision only at its commit.
        if (IsSerializationFailure(result.get())) collision_ = failed;
        Rollback();
        return false;
    }
    // A transaction that had failed ends in ROLLBACK even when asked to commit.
    const bool committed = qstrcmp(PQcmdStatus(result.get()), "COMMIT") == 0;
    inTransaction_ = false;
    Release();
    if (!committed) error = Failure(QStringLiteral("the transaction was rolled back"));
    return committed;
}

void ServerConnection::Rollback() {
    insertTable_.clear();
    inserted_.clear();
    insertColumns_ = 0;
    if (!inTransaction_) return;
    inTransaction_ = false;
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) PQclear(Run("ROLLBACK", {}));
    Release();
}

// A teacher's narrowing on a server session (narrowing.h): the session's temporary views,
// which PostgreSQL finds before the records' tables, writable through their check option.
namespace {

// The role_Form row of `user` on the session; nothing when the database has no role_Form yet.
RoleRead ServerRoleRead(pg_conn* conn) {
    return [conn](const QString& user, std::optional<QStringList>& classes, QString& error) {
        classes.reset();
        ServerResult stands =
            RunOnServer(conn, "select to_regclass('role_form') is not null", {}, error);
        if (!stands) return false;
        if (qstrcmp(PQgetvalue(stands.get(), 0, 0), "t") != 0) return true;
        ServerResult role = RunOnServer(
            conn, "select role_Name, role_Classes from role_Form where role_User = $1 limit 1",
            ServerTexts({user}), error);
        if (!role) return false;
        if (PQntuples(role.get()) == 0) return true;
        const auto text = [&](int column) {
            return QString::fromUtf8(PQgetvalue(role.get(), 0, column));
        };
        if (text(0).trimmed() == QString::fromUtf8(kTeacherRole)) classes = ClassNumbers(text(1));
        return true;
    };
}

// The schema of the records' tables as the session finds them before its own views stand.
bool RecordsSchema(pg_conn* conn, QString& schema, FailureSink error) {
    ServerResult found =
        RunOnServer(conn,
                    "select relnamespace::regnamespace::text from pg_class where oid = "
                    "to_regclass('score_form')",
                    {}, error);
    if (!found) return false;
    if (PQntuples(found.get()) != 1) {
        error = Failure(QStringLiteral("the records' tables cannot be found"));
        return false;
    }
    schema = QString::fromUtf8(PQgetvalue(found.get(), 0, 0));
    return true;
}

}  // namespace

bool NarrowServer(pg_conn* conn, const QByteArray& database, ConnectionNarrowing& state,
                  FailureSink error) {
    Narrowing wanted;
    QString unread;
    if (!NarrowingFor(QString::fromUtf8(database), ServerRoleRead(conn), wanted, unread)) {
        error = Failure(unread);
        return false;
    }
    if (state.generation == wanted.generation) return true;
    if (wanted.narrowed && !state.views) {
        QString schema;
        if (!RecordsSchema(conn, schema, error) ||
            !ExecOnServer(conn, NarrowingStatements(true, schema), error))
            return false;
        state.views = true;
    } else if (!wanted.narrowed && state.views) {
        if (!ExecOnServer(conn, UnnarrowingStatements(true), error)) return false;
        state.views = false;
    }
    if (wanted.narrowed) {
        if (!RunOnServer(conn, kNoClassSeen, {}, error)) return false;
        // A class given twice is seen once.
        for (const QString& number : wanted.classes)
            if (!RunOnServer(conn,
                             "insert into seen_Form (seen_Cla) values ($1) on conflict do nothing",
                             ServerTexts({number}), error))
                return false;
    }
    state.generation = wanted.generation;
    return true;
}

}  // namespace data
