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

}  // namespace admin
