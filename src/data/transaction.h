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
// A transaction started while another one runs joins it. One that ends without Commit
// commits unless a step failed.
class Transaction {
public:
    Transaction();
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
