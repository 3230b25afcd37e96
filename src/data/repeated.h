#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "data/failure.h"

namespace data {

class Connection;
struct StatementTarget;

// One statement run many times with different values, prepared once: what a bulk change (an
// import of a million rows) needs, where RunQuery would prepare the same text a million times.
// Make it while a Transaction lives, and let it go before that transaction ends; every run
// then shares the transaction's connection, and a failed run makes the transaction roll back
// as a failed RunQuery does.
//
//     data::Transaction transaction(data::Transaction::Write);
//     data::RepeatedStatement taken("select 1 from student_Form where student_NO=?");
//     data::RepeatedStatement add("insert into student_Form values (?,?,?,?,?,?,?,?,?)");
//     ... per row: taken.Run({number}, status, &row); add.Run(values, status); ...
//     transaction.Commit(status);
//
// On the database file the statement is prepared once; on a server it goes through RunQuery
// each time, which speaks the server's dialect, except an insert of one row
// ("insert into <table> values (?,...)"): inside a transaction its row waits for the rows
// inserted after it, and they go to the server in one statement before the transaction's next
// other statement or its commit. A failure to write them is then that statement's, or the
// commit's.
class RepeatedStatement {
  public:
    // On the current database (the façade, database.cpp), asked once when it is made.
    explicit RepeatedStatement(QString sql);
    RepeatedStatement(const StatementTarget& target, QString sql);
    ~RepeatedStatement();
    RepeatedStatement(const RepeatedStatement&) = delete;
    RepeatedStatement& operator=(const RepeatedStatement&) = delete;

    // Runs the statement once with every value bound as text. A reading statement leaves the
    // texts of its first row in `firstRow` (Null as the empty text), or an empty list when
    // it found none. False on failure, with the failure status ("查询错误: ...") in `status`.
    bool Run(const QStringList& values, QString& status, QStringList* firstRow = nullptr);

  private:
    bool Prepare(FailureSink error);

    QString sql_;
    std::unique_ptr<StatementTarget> target_;
    std::shared_ptr<Connection> connection_;
    void* stmt_ = nullptr;  // sqlite3_stmt, kept out of the header like every engine type
};

}  // namespace data
