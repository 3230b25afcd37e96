// quillon-admin's command line: the commands, the options each one takes, and the one reading
// of a command line against them, so that every wrong line is told alike (what is wrong, then
// the usage of that command) and exits 2, and the commands only see lines they understand.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

namespace admin {

struct Option {
    const char* name;             // "--data-dir"
    const char* value = nullptr;  // the value as the usage names it ("DIR"); null for a switch
    bool required = false;
    // The value must be one of the words of `value` between its "|" ("students|scores|...").
    bool oneOf = false;
};

// One way of calling a command. A command with several (init on a file and on a server, copy in
// its two directions) tells them apart by the option each one starts from, its selector.
struct Form {
    const char* command;
    const char* selector = nullptr;  // null: the command's only form, or the one without one
    const char* operand = nullptr;   // an operand the form may take ("FILE"), shown first
    std::vector<Option> options;
};

// Every form of every command, in the order of --help.
const std::vector<Form>& Forms();

// "quillon-admin export --table TABLE --format csv|xlsx --to FILE [--data-dir DIR]".
QString Synopsis(const Form& form);

struct CommandLine {
    enum class Action { Run, Help, Version, Wrong };
    Action action = Action::Run;
    QString command;               // Run
    QMap<QString, QString> given;  // Run: each option given, a switch with an empty value
    QString operand;               // Run
    QString error;                 // Wrong: what is wrong with the line
    QString usage;                 // Wrong, and Help: the usage of the command, or the whole help

    bool Has(const char* option) const { return given.contains(QLatin1String(option)); }
    QString Value(const char* option) const { return given.value(QLatin1String(option)); }
};

// `args` without the program's own name.
CommandLine ReadCommandLine(const QStringList& args);

// The text of --help.
QString HelpText();

// The one end of a wrong command line: "quillon-admin: <error>" and the usage on standard
// error; returns 2, which scripts tell from a refusal (1).
int TellWrongCommandLine(const CommandLine& line);

}  // namespace admin
