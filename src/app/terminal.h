// What every quillon-admin command says and asks on its terminal.
#pragma once

#include <QString>

namespace admin {

// Writes "quillon-admin: <message>" to standard error and returns `code` as the exit code:
// 1 for a refusal, 2 for a wrong command line.
int Fail(const QString& message, int code = 1);
// One line of standard input without its line end; empty at the end of the input.
QString ReadLine();
// The prompt on standard error, then one line.
QString Ask(const char* prompt);
// As Ask, with the terminal's echo off while the password is typed.
QString AskSecret(const char* prompt);

// The operator the change history names for what the tool changes: "quillon-admin:" and the
// login name of the account that runs it (its user number when it has no name).
QString OperatorName();

}  // namespace admin
