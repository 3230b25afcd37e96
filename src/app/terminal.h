// What every quillon-admin command says and asks on its terminal.
#pragma once

#include <QString>

#include "adminoptions.h"
#include "data/backup.h"

namespace admin {

// Every command speaks the office's language, Chinese; the engine's or the server's own words
// follow only as the detail of a failure the tool has no word of its own for.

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
struct FirstAccount {
    QString name;  // as given: the database keeps it trimmed
    QString password;
};

// The first account of a new database (init, generate, init --server): the name from --user
// or asked for, the password from a line of standard input (--password-stdin) or asked twice
// without echo, checked as the first-run dialog checks it. False with the refusal in `why`.
bool AskFirstAccount(const CommandLine& line, FirstAccount& account, QString& why);
// "班级 N，学生 N，成绩 N，奖惩 N".
QString CountsText(const data::RecordCounts& counts);

}  // namespace admin
