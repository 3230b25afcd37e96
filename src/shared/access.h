// Who may do what: the operators' roles and the one check every write asks, below the
// windows, with the signed-in operator.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace shared {

enum class Role {
    Administrator,  // everything: accounts, roles, backup, restore, import, the sign-in log
    Registrar,      // the records and imports; the change history read only
    Teacher,        // the scores of the classes given to the account
    Reader,         // reads, prints and exports; writes nothing
};

// What the operator is told when the role does not allow what was asked; nothing is written.
inline constexpr auto kNotPermitted = "当前操作员没有此权限";

// The roles' names as the roles window shows them and role_Form keeps them.
QString RoleName(Role role);
// The role named `name`; an unknown name is the reader's, which writes nothing.
Role RoleNamed(const QString& name);

// What an account may do: its role and, for a teacher, the class numbers given to it.
struct Access {
    Role role = Role::Administrator;
    QStringList classes;
};

// The operations besides writing a table that a role may be refused.
enum class Operation {
    Import,   // an import of students, scores, classes or courses
    Backup,   // a backup of the database to a file
    Restore,  // a restore over the database
    Prune,    // the removal of old history and sign-in rows
    Roles,    // the roles window
    SignIns,  // the sign-in log
};

// Whether `access` may write rows of the table `table` (one of the eight or of the program's
// own), and may perform `operation`.
bool AllowsWrite(const Access& access, const QString& table);
bool Allows(const Access& access, Operation operation);

// The access of the account `user` as role_Form holds it: an account without a row (and the
// empty name of a tool acting outside any sign-in) is an administrator, and so is every account
// of a database that has no role_Form yet (a server database made before the roles whose desks
// may not add tables): no role can have been given there. False, with the failed statement's
// status in `status`, when role_Form stands but could not be read: it may hold roles, which
// must not be taken for none.
bool AccessOf(const QString& user, Access& access, QString& status);

// The checks of the signed-in operator (CurrentUser): true when allowed; otherwise false with
// what to tell the operator in `why` (kNotPermitted, or the failure of the read).
bool MayWrite(const QString& table, QString& why);
// The same for adding `row` (a value for each column of `table`, in order): a teacher adds only
// rows of the classes given to the account (the data layer refuses any other as well; this
// check says so before a statement is made).
bool MayAddRow(const QString& table, const QVariantList& row, QString& why);
bool AllowsRow(const Access& access, const QString& table, const QVariantList& row);
bool May(Operation operation, QString& why);

// What the operator is told when a change would leave the school without an administrator:
// nobody could then give roles, change accounts, back up or restore.
inline constexpr auto kLastAdministrator =
    "这是最后一个管理员帐户，不能删除或改为其他角色：请先让另一个帐户成为管理员";

// Whether the records, as the running transaction sees them, hold at least one account that is
// an administrator; false with kLastAdministrator (or the failure of the read) in `why`. Asked
// inside the write that removes or demotes an account, after its statements, so that two desks
// removing the last two administrators at once cannot both succeed (the file's write lock, the
// server's serializable transaction).
bool AdministratorRemains(QString& why);

// Whether a write of `table` may leave the school without an administrator (the accounts, the
// roles): a write of the screen toolkit that wrote one asks AdministratorRemains before it
// keeps anything.
bool ConcernsAdministrators(const QString& table);

// From now on this process acts as the machine's administrator, outside the operators' roles:
// the admin tool, whose user holds the database itself (its file, or the server's owner) and
// is named in the history by the machine's account. Whatever name the history gives it, no row
// of role_Form applies to it.
void ActOutsideRoles();
bool ActsOutsideRoles();

// The table a writing statement (insert, update, delete) writes; empty for any other.
QString WrittenTable(const QString& sql);

}  // namespace shared
