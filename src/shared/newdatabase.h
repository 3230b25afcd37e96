#pragma once

#include <QString>

#include "shared/recordrules.h"

namespace shared {

// What can be wrong with the first operator account of a new database.
enum class AccountProblem { None, EmptyName, NameTooLong, EmptyPassword, PasswordsDiffer };

inline constexpr int kUserNameWidth = kUserName.length;

AccountProblem CheckFirstAccount(const QString& name, const QString& password,
                                 const QString& confirmation);

// Creates the database file with the schema, the verifier of the DatabasePassword setting and
// the first account (name trimmed, password hashed). The admin tool and the program's
// first-run dialog both make new databases through this one function.
bool CreateNewDatabase(const QString& file, const QString& name, const QString& password,
                       QString& error);

}  // namespace shared
