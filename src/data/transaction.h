#pragma once

#include <QString>
#include <memory>

namespace data {

class Connection;

// While a Transaction lives, every RunQuery call and every row-set append share one
// connection and one transaction. A modify is a delete followed by an append: inside a
// transaction a failed append rolls the delete back, so the old row survives.
//
//     data::Transaction transaction;
//     RunQuery("delete from class_Form where class_NO=?", {number}, status);
//     ... append the new row ...
//     if (!transaction.Commit(status)) { /* nothing changed; status says why */ }
//
// Nothing is kept unless Commit is called: a transaction that ends without it (an early
// return, a forgotten step) rolls back, so a half-done change never reaches the file.
//
// A check followed by a write (is the key free? then append) needs the write lock before
// the check, or another desk may write the same key in between:
//
//     data::Transaction transaction(data::Transaction::Write);
//     auto taken = RunQuery("select * from score_Form where score_NO=?", {key}, status);
//     ... append only when nothing was found ...
//     transaction.Commit(status);
//
// A Write transaction starts with BEGIN IMMEDIATE, so the lock is held from its first
// statement, the check, to its end; every other writer waits for it (each connection has a
// busy timeout) instead of slipping in. The plain form starts with BEGIN and takes the lock
// with its first write: right for work that begins by writing, such as delete-then-append.
//
// A transaction started while another one runs joins it: its Commit only reports, and the
// outermost one commits. A joined one that ends without Commit makes the whole transaction
// roll back. A Write transaction cannot join a plain one that has already run a statement
// (the lock can no longer come before its check): the whole transaction then fails.
class Transaction {
  public:
    enum Lock {
        Deferred,  // BEGIN: the write lock comes with the first write
        Write,     // BEGIN IMMEDIATE: the write lock comes before the first statement
    };

    explicit Transaction(Lock lock = Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits when every step succeeded, otherwise rolls back. False when anything was
    // rolled back; `status` then holds the failure message (a failed step's own message is
    // kept).
    bool Commit(QString& status);
    bool Failed() const;

  private:
    bool joined_;
    bool done_ = false;
};

}  // namespace data
