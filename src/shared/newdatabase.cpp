/*
 * Checks the first account of a new database and creates the file with it; CreateNewDatabase does
 * not repeat the checks, so callers run CheckFirstAccount first.
 */
#include "shared/newdatabase.h"

#include "base/text.h"
#include "data/connection.h"
#include "data/schema.h"
#include "shared/passwords.h"

namespace shared {

AccountProblem CheckFirstAccount(const QString& name, const QString& password,
                                 const QString& confirmation) {
    const QString user = base::TrimBlanks(name);
    if (user.isEmpty()) return AccountProblem::EmptyName;
    if (user.size() > kUserNameWidth) return AccountProblem::NameTooLong;
    if (base::TrimBlanks(password).isEmpty()) return AccountProblem::EmptyPassword;
    // Compared untrimmed: "abc" and "abc " differ here, although both would be hashed as "abc".
    if (password != confirmation) return AccountProblem::PasswordsDiffer;
    return AccountProblem::None;
}

bool CreateNewDatabase(const QString& file, const QString& name, const QString& password,
                       QString& error) {
    const QString hash = HashPassword(password);
    // An empty hash means hashing failed; stopping here keeps an account without a usable password
    // from being created.
    if (hash.isEmpty()) {
        error = QStringLiteral("内存不足，无法计算密码的散列值");
        return false;
    }
    return data::CreateDatabase(file, base::TrimBlanks(name), hash, data::DatabasePassword(),
                                error);
}

}  // namespace shared
