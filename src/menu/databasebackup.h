#pragma once

#include <QDate>

class QWidget;

namespace data {
class Database;
}

namespace screens {

// "备份数据库...": asks where to write (proposing a name with `today`'s date), writes a
// snapshot of the database there and tells the operator, saying it is done only once the
// snapshot was checked.
// On a server there is no file to write: the operator is told so and nothing is asked.
void BackUpDatabase(data::Database& database, QWidget* parent,
                    const QDate& today = QDate::currentDate());

// "恢复数据库...": asks for a file (the first time in the folder of the automatic snapshots,
// then in the folder of the last file restored), shows
// its date and counts beside the database's own, and on the operator's word puts it in place
// of the database. True when the database was replaced.
bool RestoreDatabase(data::Database& database, QWidget* parent);

// Whether the signed-in operator's account is in the database (after a restore it may not be).
bool SignedInAccountRemains();

}  // namespace screens
