/*
 * Checks the arguments of quillon-admin against one table of command forms and makes the usage
 * lines from that same table. ReadCommandLine finds the command in Forms(), picks the form that
 * fits, and tests each argument against that form's options. The first mistake ends the reading
 * with a line marked Wrong, carrying its message and usage, which TellWrongCommandLine prints. An
 * option added to the table is therefore accepted and shown in the usage at once, but the long
 * help text is written by hand and has to be kept in step.
 */
#include "adminoptions.h"

#include <algorithm>
#include <iostream>

namespace admin {
namespace {

// The commands in the order of a school's work: making the database, looking after it,
// bringing records in and out, the history, the server, the password.
constexpr auto kHelp =
    "用法：quillon-admin <命令> [选项]\n"
    "\n"
    "建立数据库：\n"
    "  init [--data-dir DIR] [--user NAME] [--password-stdin]\n"
    "      建立 DIR/Data/Status.db（默认在程序的数据文件夹里）：数据表、数据库密码的校验值\n"
    "      和第一个操作员帐户。程序询问用户名和密码（密码输入两次，不显示）；--user 给出\n"
    "      用户名，--password-stdin 从标准输入的一行读密码。已有的数据库文件从不覆盖。\n"
    "  generate --students N [--seed S] [--data-dir DIR] [--user NAME] [--password-stdin]\n"
    "      像 init 一样建立新数据库，再填入一所生成的学校：N 个学生（每 250 人一个班，\n"
    "      每人 20 个成绩，约 4 条奖惩）。同样的 seed 得到同样的学校。各表的行数写到标准\n"
    "      输出。\n"
    "\n"
    "备份和检查：\n"
    "  backup [--data-dir DIR] [--to FILE]\n"
    "      把数据库的快照写到 FILE 并检查，默认写到\n"
    "      DIR/Data/Backups/Status-YYYYMMDD-HHMMSS.db（那里保留最新的 14 个）。\n"
    "  restore --from FILE [--data-dir DIR] [--yes]\n"
    "      FILE 通过 verify 的检查后，用它替换数据库。先列出它和现在的数据库的日期和\n"
    "      记录数，再询问（--yes 不问）。替换前现在的数据库先存一份快照到\n"
    "      DIR/Data/Backups。\n"
    "  verify [FILE] [--data-dir DIR]\n"
    "      检查 FILE（默认是数据库本身）：完整性、八个数据表和它们的列、数据库密码；\n"
    "      然后列出记录数，以及每个不是程序建立的对象（拒绝）和程序打开文件时会补上的\n"
    "      对象（只列出）。\n"
    "\n"
    "导入和导出：\n"
    "  import --kind students|scores|classes|courses --from FILE [--encoding E] [--dry-run]\n"
    "         [--update] [--skip-refused] [--data-dir DIR]\n"
    "      按各窗口添加记录时的规则检查 CSV、文本或 .xlsx 文件的每一行，先存一份快照，\n"
    "      再在一个事务里写入。编号已有的行跳过（--update：更新）。报告写到标准输出；\n"
    "      有被拒绝的行时退出码是 1，这时什么也不写，除非给了 --skip-refused。\n"
    "  export --table TABLE --format csv|xlsx --to FILE [--data-dir DIR]\n"
    "      把八个数据表之一写成 CSV 文件（UTF-8，CRLF）或 Excel 文件。文件写完整后才\n"
    "      出现。\n"
    "  report --period P [--class C] --to FILE [--data-dir DIR]\n"
    "      考试期号 P 的成绩统计（和\"成绩统计\"窗口算法相同，及格分和优秀分用窗口里最后\n"
    "      设的），给了 --class 时是班级 C 的统计和它的成绩总表。FILE 以 .xlsx（统计和总表\n"
    "      各一个工作表）、.csv（一个接一个，中间空一行）或 .pdf（横放的 A4）结尾。\n"
    "\n"
    "成绩单和学籍卡：\n"
    "  print --kind report-card|register-card [--period P] [--class C] [--student S]\n"
    "        [--data-dir DIR] --to FILE\n"
    "      把打印窗口里的成绩单（report-card：考试期号 P、班级 C，名次和成绩总表一样）或\n"
    "      学籍卡（register-card：班级 C 或学号 S）写成一个 PDF 文件（A4，每个学生从新的\n"
    "      一页开始）。给了 --student 只打这一个学生。文件写完整后才出现，只有自己能读。\n"
    "\n"
    "变更记录：\n"
    "  history --prune-before YYYY-MM-DD [--data-dir DIR]\n"
    "      先给整个数据库存一份快照，再删去那一天以前的变更记录；说明删去了多少条。\n"
    "\n"
    "数据库服务器（PostgreSQL）：\n"
    "  init --server CONN [--owner ROLE] [--desks ROLE] [--user NAME] [--password-stdin]\n"
    "      在空的 PostgreSQL 数据库里建立数据表和第一个操作员帐户。CONN 是 libpq 的\n"
    "      连接字符串或服务（\"host=... dbname=... user=...\"，\"service=quillon\"）；不要\n"
    "      在里面写密码：密码来自 ~/.pgpass 或 DatabasePassword 设置。--owner 让 ROLE\n"
    "      成为数据表的所有者（CONN 的用户要能成为它）；--desks 给各台电脑登录用的角色\n"
    "      ROLE 读写记录的权限，它不拥有任何对象，不能改动数据表和变更记录。\n"
    "  copy --from-file DIR --to-server CONN [--owner ROLE] [--desks ROLE]\n"
    "      在一个事务里把 DIR/Data/Status.db 搬进空的服务器数据库（或者只有 init --server\n"
    "      建立的第一个帐户的数据库），提交前比较每个表。--owner 和 --desks 同 init。\n"
    "  copy --from-server CONN --to-file DIR\n"
    "      反过来：用服务器上各表的所有行建立新的 DIR/Data/Status.db。\n"
    "\n"
    "数据库密码：\n"
    "  set-database-password [--data-dir DIR] [--password-stdin] [--yes]\n"
    "      同时更改 DatabasePassword 设置和数据库文件的校验值。这个设置属于整个用户帐户\n"
    "      （~/.config/Quillon/Quillon.conf），不只属于一所学校：这个帐户的其他数据库文件\n"
    "      （其他 --data-dir 的学校）和 Data/Backups 里的备份以后都要用新密码才能打开，\n"
    "      在改过它们自己的密码以前打不开。命令先列出这些，再询问（--yes 不问）。\n"
    "      --password-stdin 从标准输入的两行读旧密码和新密码。在连接数据库服务器的电脑上\n"
    "      没有数据库文件：服务器要先接受新密码，才把它写进设置。\n"
    "\n"
    "  --help\n"
    "      显示这段说明。\n"
    "  <命令> --help\n"
    "      只显示这个命令的用法。\n"
    "  --version\n"
    "      显示版本。\n"
    "\n"
    "退出码：0 完成，1 被拒绝或失败（backup、restore 和 verify 被拒绝时什么也没有改），\n"
    "2 命令行不对（不认识的命令或选项、选项缺少值、缺少必须给出的选项、同一个选项给了两次）：\n"
    "这时什么也不做，只写出哪里不对和这个命令的用法。\n";

// The places are filled by number, so a reworded text may change their order but must keep the
// numbers.
constexpr auto kNoCommand = "没有给出命令";
constexpr auto kUnknownCommand = "不认识的命令：%1";
constexpr auto kUnknownOption = "%1 不认识选项 %2";
constexpr auto kMissingValue = "选项 %1 后面要给出 %2";
constexpr auto kMissingOption = "%1 要给出 %2";
constexpr auto kNoForm = "%1 要给出 %2";
constexpr auto kOr = " 或 ";
constexpr auto kNotOneOf = "%1 只能是 %2，不能是 %3";
constexpr auto kGivenTwice = "选项 %1 给了两次";
constexpr auto kStray = "%1 不认识参数 %2";
constexpr auto kUsageLead = "用法：";
// As wide as the lead on a terminal, so that a command's forms stand one above the other.
constexpr auto kUsageIndent = "      ";
constexpr auto kEveryCommand =
    "用法：quillon-admin <命令> [选项]\n命令：%1\nquillon-admin --help 说明每一个。";
constexpr auto kListSeparator = "、";

// Names for the bare bools in the table of forms. They fill an Option by position, the required
// flag before the one-of flag.
constexpr bool kRequired = true;
constexpr bool kOneOf = true;

// Options that several forms share, kept once so that they are spelled alike everywhere. One
// without a value word, such as --yes, is a plain flag.
const Option kDataDir{"--data-dir", "DIR"};
const Option kUser{"--user", "NAME"};
const Option kPasswordStdin{"--password-stdin"};
const Option kYes{"--yes"};

// The messages are Chinese in UTF-8, which QLatin1String would turn into one wrong character per
// byte. Commands and option names are ASCII and can go through it.
QString Words(const char* text) { return QString::fromUtf8(text); }

bool IsHelp(const QString& arg) {
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

// What an option looks like in a usage: "--to FILE", or "--yes".
QString Spelled(const Option& option) {
    QString text = QLatin1String(option.name);
    if (option.value) text += u' ' + QLatin1String(option.value);
    return text;
}

// init and copy have two forms each, so a name already in the list is passed over. The order is
// that of the table.
QStringList CommandNames() {
    QStringList names;
    for (const Form& form : Forms())
        if (!names.contains(QLatin1String(form.command))) names << QLatin1String(form.command);
    return names;
}

// Gives every form of the command, one per line: for copy, the first line starts with the lead and
// the second with the indent. There is no line break at the end; TellWrongCommandLine adds it.
QString UsageOf(const QString& command) {
    QStringList lines;
    for (const Form& form : Forms())
        if (command == QLatin1String(form.command))
            lines << (lines.isEmpty() ? Words(kUsageLead) : Words(kUsageIndent)) + Synopsis(form);
    return lines.join(u'\n');
}

// Starts from a fresh CommandLine, so the command and options read before the mistake don't travel
// with the error.
CommandLine Wrong(const QString& error, const QString& usage) {
    CommandLine line;
    line.action = CommandLine::Action::Wrong;
    line.error = error;
    line.usage = usage;
    return line;
}

CommandLine WrongForCommand(const QString& command, const QString& error) {
    return Wrong(error, UsageOf(command));
}

// The comparison is exact and minds case, so "--TO" and "--to=FILE" are not found. The pointer
// leads into the form's own options and is good as long as the form is.
const Option* Find(const Form& form, const QString& name) {
    const auto found =
        std::find_if(form.options.begin(), form.options.end(),
                     [&](const Option& option) { return name == QLatin1String(option.name); });
    return found == form.options.end() ? nullptr : &*found;
}

// The form of `command` that the line is: the one whose selector it gives, else the one
// without a selector; null when the command has no form that fits.
const Form* ChosenForm(const QString& command, const QStringList& args) {
    const Form* plain = nullptr;
    for (const Form& form : Forms()) {
        if (command != QLatin1String(form.command)) continue;
        if (!form.selector) {
            plain = &form;
        } else if (args.contains(QLatin1String(form.selector))) {
            // Returning at once lets a selector win over the plain form: "init --server CONN" is
            // the server form, though the plain init stands earlier in the table. If a copy line
            // gives both selectors, the first form in the table is taken, and the other selector
            // is then refused as an unknown option.
            return &form;
        }
    }
    return plain;
}

// "copy 要给出 --from-file DIR 或 --from-server CONN".
QString NoFormError(const QString& command) {
    QStringList selectors;
    // A selector must also stand among its own form's options, because the result of Find is used
    // here without a test for null.
    for (const Form& form : Forms())
        if (command == QLatin1String(form.command) && form.selector)
            selectors << Spelled(*Find(form, QLatin1String(form.selector)));
    return Words(kNoForm).arg(command, selectors.join(Words(kOr)));
}

}  // namespace

// Built on the first call and shared from then on; ChosenForm and Find hand out pointers into it,
// so it must stay unchanged. Each entry gives the command, the selector, the operand and the
// options, in that order. A command may have several forms, but at most one without a selector, as
// ChosenForm keeps only the last of those it meets.
const std::vector<Form>& Forms() {
    static const std::vector<Form> forms = {
        {"init", nullptr, nullptr, {kDataDir, kUser, kPasswordStdin}},
        {"generate",
         nullptr,
         nullptr,
         {{"--students", "N", kRequired}, {"--seed", "S"}, kDataDir, kUser, kPasswordStdin}},
        {"backup", nullptr, nullptr, {kDataDir, {"--to", "FILE"}}},
        {"restore", nullptr, nullptr, {{"--from", "FILE", kRequired}, kDataDir, kYes}},
        {"verify", nullptr, "FILE", {kDataDir}},
        {"import",
         nullptr,
         nullptr,
         {{"--kind", "students|scores|classes|courses", kRequired, kOneOf},
          {"--from", "FILE", kRequired},
          {"--encoding", "E"},
          {"--dry-run"},
          {"--update"},
          {"--skip-refused"},
          kDataDir}},
        {"export",
         nullptr,
         nullptr,
         {{"--table", "TABLE", kRequired},
          {"--format", "csv|xlsx", kRequired, kOneOf},
          {"--to", "FILE", kRequired},
          kDataDir}},
        {"report",
         nullptr,
         nullptr,
         {{"--period", "P", kRequired}, {"--class", "C"}, {"--to", "FILE", kRequired}, kDataDir}},
        {"print",
         nullptr,
         nullptr,
         {{"--kind", "report-card|register-card", kRequired, kOneOf},
          {"--period", "P"},
          {"--class", "C"},
          {"--student", "S"},
          kDataDir,
          {"--to", "FILE", kRequired}}},
        {"history", nullptr, nullptr, {{"--prune-before", "YYYY-MM-DD", kRequired}, kDataDir}},
        {"init",
         "--server",
         nullptr,
         {{"--server", "CONN", kRequired},
          {"--owner", "ROLE"},
          {"--desks", "ROLE"},
          kUser,
          kPasswordStdin}},
        {"copy",
         "--from-file",
         nullptr,
         {{"--from-file", "DIR", kRequired},
          {"--to-server", "CONN", kRequired},
          {"--owner", "ROLE"},
          {"--desks", "ROLE"}}},
        {"copy",
         "--from-server",
         nullptr,
         {{"--from-server", "CONN", kRequired}, {"--to-file", "DIR", kRequired}}},
        {"set-database-password", nullptr, nullptr, {kDataDir, kPasswordStdin, kYes}},
    };
    return forms;
}

// Options follow in table order, with brackets round those that may be left out: restore gives
// "quillon-admin restore --from FILE [--data-dir DIR] [--yes]". An operand is always bracketed,
// since ReadCommandLine doesn't insist on one.
QString Synopsis(const Form& form) {
    QString text = QStringLiteral("quillon-admin ") + QLatin1String(form.command);
    if (form.operand) text += QStringLiteral(" [%1]").arg(QLatin1String(form.operand));
    for (const Option& option : form.options)
        text +=
            option.required ? u' ' + Spelled(option) : QStringLiteral(" [%1]").arg(Spelled(option));
    return text;
}

// Expects the command as the first argument, without the program's name. The command is settled
// first, then its form, then the options one by one, and last the required ones, so each step can
// rely on those before it. Only the wording of the line is judged; whether a file or a class
// exists is for the command to find out.
CommandLine ReadCommandLine(const QStringList& args) {
    const QString everyCommand =
        Words(kEveryCommand).arg(CommandNames().join(Words(kListSeparator)));
    // Must come before args.first(), which needs a list that isn't empty.
    if (args.isEmpty()) return Wrong(Words(kNoCommand), everyCommand);
    const QString& command = args.first();
    CommandLine line;
    // What follows --help or --version in first place is not looked at.
    if (IsHelp(command)) {
        line.action = CommandLine::Action::Help;
        line.usage = HelpText();
        return line;
    }
    if (command == QLatin1String("--version")) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    if (!CommandNames().contains(command))
        return Wrong(Words(kUnknownCommand).arg(command), everyCommand);
    // Asking for a command's usage wins over anything else wrong on its line.
    if (std::any_of(args.begin() + 1, args.end(), IsHelp)) {
        line.action = CommandLine::Action::Help;
        line.usage = UsageOf(command);
        return line;
    }
    const Form* form = ChosenForm(command, args);
    // Happens only to copy, the one command whose forms all have a selector: "copy --to-server
    // CONN" alone doesn't say where the records come from.
    if (!form) return WrongForCommand(command, NoFormError(command));
    line.command = command;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const Option* option = Find(*form, arg);
        if (!option) {
            // A word that is no option is the form's operand, once.
            if (form->operand && !arg.startsWith(u'-') && line.operand.isNull()) {
                // The test for null above lets one operand through: in "verify a.db b.db" the
                // first name lands here, and the second is refused as a stray argument.
                line.operand = arg;
                continue;
            }
            return WrongForCommand(
                command, Words(arg.startsWith(u'-') ? kUnknownOption : kStray).arg(command, arg));
        }
        // Holds for flags too, so "--yes --yes" is refused. Without this test the insert below
        // would replace the first value with the second, and nobody would be told.
        if (line.given.contains(arg)) return WrongForCommand(command, Words(kGivenTwice).arg(arg));
        // Stays empty for a flag, whose presence in the map is all that counts.
        QString value;
        if (option->value) {
            // An option in the place of the value is the next option, not a value: the value
            // was left out. So was an empty one, which a script gives for a variable it never
            // set: no option means anything by it, and the default it might fall back on (the
            // usual school, libpq's own server) is not the one meant.
            if (i + 1 >= args.size() || args.at(i + 1).isEmpty() ||
                args.at(i + 1).startsWith(QLatin1String("--")))
                return WrongForCommand(command,
                                       Words(kMissingValue).arg(arg, QLatin1String(option->value)));
            // Moves past the value, so that the next round starts at the next option. Only a
            // leading "--" was refused above, so a value with a single dash, such as "-5", is
            // accepted.
            value = args.at(++i);
            // The word shown in the usage is also the list of choices: "csv|xlsx" splits into csv
            // and xlsx, and "--format pdf" is refused with both named. Case counts, so "CSV" is
            // refused as well. RunImportCommand relies on this check when it takes its kind
            // without testing it.
            const QStringList choices = QString::fromLatin1(option->value).split(u'|');
            if (option->oneOf && !choices.contains(value))
                return WrongForCommand(
                    command, Words(kNotOneOf).arg(arg, choices.join(Words(kListSeparator)), value));
        }
        line.given.insert(arg, value);
    }
    // Waits until all arguments are read, because options may come in any order. The first one
    // missing in table order is named, so a bare "import" asks for --kind. A need that depends on
    // another option can't be told by this table: print tests for itself whether --class or
    // --student was given.
    for (const Option& option : form->options)
        if (option.required && !line.Has(option.name))
            return WrongForCommand(command, Words(kMissingOption).arg(command, Spelled(option)));
    return line;
}

QString HelpText() { return QString::fromUtf8(kHelp); }

// Expects the error and the usage to be filled in already. The 2 is meant as the exit status,
// which lets a script tell a wrong command line from a command that was refused or failed, which
// ends in 1.
int TellWrongCommandLine(const CommandLine& line) {
    std::cerr << "quillon-admin: " << line.error.toStdString() << "\n"
              << line.usage.toStdString() << "\n";
    return 2;
}

}  // namespace admin
