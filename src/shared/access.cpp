/*
 * Decides whether the signed-in operator may write a table, add a row or run an operation. These
 * checks read the account's role afresh through AccessOf, hold it against fixed rules for the
 * role, and on refusal leave the words for the operator in `why`. A role that could not be read
 * refuses as well, while an account without a row counts as an administrator. Once ActOutsideRoles
 * has set its process-wide flag, they no longer read roles.
 */
#include "shared/access.h"

#include <QRegularExpression>
#include <QSet>

#include "base/text.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/narrowing.h"
#include "data/runquery.h"
#include "data/schema.h"
#include "data/tables.h"
#include "shared/session.h"

namespace shared {

namespace {

constexpr auto kAdministrator = "管理员";
constexpr auto kRegistrar = "教务";
constexpr auto kTeacher = data::kTeacherRole;
constexpr auto kReader = "查询";

constexpr auto kRoleOfUser = "select role_Name, role_Classes from role_Form where role_User = ?";
// An account is an administrator unless a row gives it another role.
constexpr auto kAnAdministrator =
    "select user_ID from user_Form where not exists (select 1 from role_Form where role_User = "
    "user_ID and trim(role_Name) <> '管理员') limit 1";
constexpr auto kAccountsTable = "user_Form";

// The records the registrar keeps: every one of the eight but the accounts.
constexpr const char* kRecordTables[] = {"class_Form", "student_Form", "course_Form", "class_Cour",
                                         "score_Form", "prize_Form",   "prize_Stud"};
constexpr auto kScoreTable = "score_Form";

// Returns false so that a check can end in `|| Refuse(why)`: `why` gets these words just when the
// test before it failed, and the whole expression is then false.
bool Refuse(QString& why) {
    why = base::Text(kNotPermitted);
    return false;
}

// Whether the current database holds role_Form; false with `status` empty when it does not,
// with the failure in `status` when that could not be asked. Once found it stays (nothing of
// the program removes it), so each database is asked until then only.
bool RolesTableStands(QString& status) {
    // Keyed by connection text, so that a switch to another database asks again instead of taking
    // over the first one's answer.
    static QSet<QString> found;
    status.clear();
    const QString database = data::DatabaseConnectionText();
    if (found.contains(database)) return true;
    bool holds = false;
    QString answer;
    if (!data::DatabaseHoldsTable(QLatin1String(data::kRolesTable), holds, answer)) {
        status = answer;
        return false;
    }
    if (holds) found.insert(database);
    return holds;
}

bool& OutsideRoles() {
    static bool outside = false;
    return outside;
}

// Null means the role could not be read, and the caller must refuse. The result points at one
// static object that the next call overwrites, so it is for use at once, not for keeping.
Access* CurrentAccess(QString& why) {
    static Access access;
    if (OutsideRoles()) {
        access = Access{};
        return &access;
    }
    return AccessOf(CurrentUser(), access, why) ? &access : nullptr;
}

}  // namespace

QString RoleName(Role role) {
    switch (role) {
        case Role::Administrator:
            return base::Text(kAdministrator);
        case Role::Registrar:
            return base::Text(kRegistrar);
        case Role::Teacher:
            return base::Text(kTeacher);
        case Role::Reader:
            break;
    }
    return base::Text(kReader);
}

Role RoleNamed(const QString& name) {
    // The reader is left out because it is the fallback: " 教务 " gives Registrar, an empty or
    // misspelt name gives Reader.
    for (Role role : {Role::Administrator, Role::Registrar, Role::Teacher})
        if (name.trimmed() == RoleName(role)) return role;
    return Role::Reader;
}

bool AllowsWrite(const Access& access, const QString& table) {
    switch (access.role) {
        case Role::Administrator:
            return true;
        case Role::Registrar:
            // Letter case aside, "SCORE_FORM" passes; user_Form and role_Form do not.
            for (const char* record : kRecordTables)
                if (table.compare(QLatin1String(record), Qt::CaseInsensitive) == 0) return true;
            return false;
        case Role::Teacher:
            return table.compare(QLatin1String(kScoreTable), Qt::CaseInsensitive) == 0;
        case Role::Reader:
            break;
    }
    return false;
}

bool Allows(const Access& access, Operation operation) {
    if (access.role == Role::Administrator) return true;
    return access.role == Role::Registrar && operation == Operation::Import;
}

bool AccessOf(const QString& user, Access& access, QString& status) {
    // Reset first, because CurrentAccess passes the same object each time and a role left from the
    // last read must not survive. The early returns below leave this default, an administrator,
    // standing.
    access = Access{};
    const QString name = user.trimmed();
    if (name.isEmpty()) return true;
    // An empty status means the table is absent, so the administrator default holds; a filled one
    // is a failed question and gives false.
    if (!RolesTableStands(status)) return status.isEmpty();
    std::unique_ptr<data::RowSet> rows = data::RunQuery(base::Text(kRoleOfUser), {name}, status);
    if (!rows) return false;
    if (!rows->AtEnd()) {
        access.role = RoleNamed(rows->Fields(0).Trimmed());
        access.classes = data::ClassNumbers(rows->Fields(1).Text());
    }
    // A failed read must not pass for an account without a row, which would be an administrator.
    const bool failed = rows->ReadFailed();
    rows->Close();
    // What the operator's statements see follows the role as read now.
    if (!failed && name == CurrentUser().trimmed())
        data::NoteRoleRead(name, access.role == Role::Teacher
                                     ? std::optional<QStringList>(access.classes)
                                     : std::nullopt);
    return !failed;
}

bool MayWrite(const QString& table, QString& why) {
    const Access* access = CurrentAccess(why);
    if (!access) return false;
    return AllowsWrite(*access, table) || Refuse(why);
}

bool AllowsRow(const Access& access, const QString& table, const QVariantList& row) {
    // Only the class is judged here; whether the role may write the table at all is for
    // AllowsWrite, which MayAddRow asks first.
    if (access.role != Role::Teacher) return true;
    const QString column = data::ClassColumnOf(table);
    const QString named = data::TableNamed(table);
    if (column.isEmpty()) return true;
    for (const data::TableShape& shape : data::Tables()) {
        if (QLatin1String(shape.name) != named) continue;
        // The row follows the table's column order, so the column's index finds the class number.
        // With classes "A1" and "A2", a row holding " a1 " passes and one holding "A3" ends in
        // false.
        const QString classNo = row.value(shape.columns.indexOf(column)).toString().trimmed();
        for (const QString& given : access.classes)
            if (given.compare(classNo, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool MayAddRow(const QString& table, const QVariantList& row, QString& why) {
    const Access* access = CurrentAccess(why);
    if (!access) return false;
    return (AllowsWrite(*access, table) && AllowsRow(*access, table, row)) || Refuse(why);
}

bool May(Operation operation, QString& why) {
    const Access* access = CurrentAccess(why);
    if (!access) return false;
    return Allows(*access, operation) || Refuse(why);
}

bool AdministratorRemains(QString& why) {
    QString status;
    if (!RolesTableStands(status)) {
        // An empty status means there is no roles table and every account is an administrator: the
        // answer is true, with `why` empty.
        why = status;
        return status.isEmpty();
    }
    std::unique_ptr<data::RowSet> rows = data::RunQuery(base::Text(kAnAdministrator), {}, status);
    if (!rows) {
        why = status;
        return false;
    }
    const bool found = !rows->AtEnd();
    const bool failed = rows->ReadFailed();
    rows->Close();
    if (failed) {
        why = status;
        return false;
    }
    if (!found) why = base::Text(kLastAdministrator);
    return found;
}

bool ConcernsAdministrators(const QString& table) {
    return table.compare(QLatin1String(data::kRolesTable), Qt::CaseInsensitive) == 0 ||
           table.compare(QLatin1String(kAccountsTable), Qt::CaseInsensitive) == 0;
}

void ActOutsideRoles() {
    OutsideRoles() = true;
    data::NarrowNothing();
}

bool ActsOutsideRoles() { return OutsideRoles(); }

QString WrittenTable(const QString& sql) {
    // Captures the first word after the verb: "update score_Form set ..." gives "score_Form", a
    // select gives the empty text.
    static const QRegularExpression written(
        QStringLiteral(R"(^\s*(?:insert\s+into|update|delete\s+from)\s+(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = written.match(sql);
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace shared
