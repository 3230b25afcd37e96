#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "data/failure.h"

namespace data {

class Connection;

// A write is a unit of work: a callable that runs inside one transaction.
//
//     QString status;
//     const bool kept = data::RunUnitOfWork([&] {
//         RunQuery("delete from class_Form where class_NO=?", {number}, status);
//         ... append the new row ...
//         return !data::IsFailure(status);  // false: keep nothing
//     }, status, data::Transaction::Write);
//
// The work's statements share one connection and one transaction, committed when the work
// returns true and every statement succeeded, rolled back otherwise. On a server every
// transaction is SERIALIZABLE, and another desk's transaction may collide with it (a
// serialization failure or a deadlock, in a statement or at the commit): the transaction is
// then rolled back and the work runs again from its start, on what the other desk committed,
// at most kUnitOfWorkRuns times in all; after the last the collision is the failure, in
// `status`. So the work must do nothing but the transaction's statements and what depends on
// them alone: what it tells the operator or shows in a window waits until the unit of work
// has ended, or a run that is given up would show it too. The file takes its write lock
// instead, and runs the work once.
//
// A unit of work started while a transaction runs joins it and runs once: the outermost one
// runs everything again.
inline constexpr int kUnitOfWorkRuns = 8;

// Transaction below is the thin form, a unit of work without a callable: the same transaction
// around the statements made while it lives, run once. A collision fails it like any failure.
//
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
    // The same, and the failure that `status` tells of in `failure` (set wherever this sets
    // `status`), for a caller that decides on its kind.
    bool Commit(QString& status, Failure& failure);
    bool Failed() const;
    // Whether another desk's transaction collided with this one (see RunUnitOfWork); always
    // false for a joined one, whose outermost transaction decides.
    bool Collided() const;
    // That collision's failure, as the server told it; nothing when there was none.
    std::optional<Failure> Collision() const;

  private:
    bool joined_;
    bool done_ = false;
    // When done: the collision the commit was given up for.
    std::optional<Failure> collision_;
};

// Runs `work` as one unit of work, `lock` taken as a Transaction takes it; true when what it
// wrote was kept. When not, `status` holds what the failed statement left there (the work's
// statements are given the same status to fill) or why the commit failed.
bool RunUnitOfWork(const std::function<bool()>& work, QString& status,
                   Transaction::Lock lock = Transaction::Deferred);
// The same, and the failure that `status` tells of in `failure`: the work's statements fill
// it beside `status` (the RunQuery that takes one), and a failed commit sets both.
bool RunUnitOfWork(const std::function<bool()>& work, QString& status, Failure& failure,
                   Transaction::Lock lock = Transaction::Deferred);

}  // namespace data
