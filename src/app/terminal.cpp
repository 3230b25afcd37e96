#include "terminal.h"

#include <pwd.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "base/characters.h"
#include "shared/newdatabase.h"

namespace admin {

namespace {

// Why a first account is refused.
// Why a first account is refused.
QString AccountProblemText(shared::AccountProblem problem) {
    switch (problem) {
        case shared::AccountProblem::EmptyName:
            return QStringLiteral("用户名称是空的");
        case shared::AccountProblem::NameTooLong:
            return QStringLiteral("用户名称不能超过%1个字符").arg(shared::kUserNameWidth);
        case shared::AccountProblem::EmptyPassword:
            return QStringLiteral("密码是空的");
        case shared::AccountProblem::PasswordsDiffer:
            return QStringLiteral("两次输入的密码不同");
        case shared::AccountProblem::None:
            break;
    }
    return {};
}

}  // namespace

int Fail(const QString& message, int code) {
    std::cerr << "quillon-admin: " << message.toStdString() << "\n";
    return code;
}

QString ReadLine() {
    std::string line;
    if (!std::getline(std::cin, line)) return {};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

QString Ask(const char* prompt) {
    std::cerr << prompt << std::flush;
    return ReadLine();
}

QString AskSecret(const char* prompt) {
    std::cerr << prompt << std::flush;
    termios old{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (terminal) {
        termios quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const QString secret = ReadLine();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::cerr << "\n";
    }
    return secret;
}

QString OperatorName() {
    // The account's own entry, not $USER, which any caller may set to another name.
    const uid_t uid = geteuid();
    const passwd* entry = getpwuid(uid);
    const QString name = entry && entry->pw_name && *entry->pw_name
                             ? QString::fromLocal8Bit(entry->pw_name)
                             : QString::number(uid);
    return QStringLiteral("quillon-admin:") + name;
}

bool AskFirstAccount(const CommandLine& line, FirstAccount& account, QString& why) {
    account.name = line.Has("--user") ? line.Value("--user") : Ask("用户名称：");
    // A name that looks like another (a mark that turns it round, an unseen space) or that other
    // tools cut short (a NUL) is never an account; the program's own boxes refuse them too.
    if (!base::HoldsNoHiddenCharacter(account.name)) {
        why = QStringLiteral("用户名称里有控制字符或看不见的字符");
        return false;
    }
    QString confirmation;
    if (line.Has("--password-stdin")) {
        account.password = confirmation = ReadLine();
    } else {
        account.password = AskSecret("密码：");
        confirmation = AskSecret("再输入一次密码：");
    }
    why =
        AccountProblemText(shared::CheckFirstAccount(account.name, account.password, confirmation));
    return why.isEmpty();
}

QString CountsText(const data::RecordCounts& counts) {
    return QStringLiteral("班级 %1，学生 %2，成绩 %3，奖惩 %4")
        .arg(counts.classes)
        .arg(counts.students)
        .arg(counts.scores)
        .arg(counts.prizes);
}

}  // namespace admin
