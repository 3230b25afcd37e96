// quillon-admin print: the cards of the print windows, drawn by the same pages into a PDF file
// that takes its name only when complete and is readable by its owner only.

#include "admin_print.h"

#include <QDate>
#include <QPdfWriter>
#include <iostream>
#include <numeric>

#include "exchange/pendingfile.h"
#include "paper/cardpages.h"
#include "reports/cards.h"
#include "terminal.h"

namespace {

constexpr auto kReportCard = "report-card";
constexpr auto kReportNeeds = "--kind report-card 要给出 --period P 和 --class C";
constexpr auto kRegisterNeeds = "--kind register-card 要给出 --class C 或 --student S";
constexpr auto kNoCards = "没有要打印的学生（班级 %1%2）";
constexpr auto kStudentPart = "，学号 %1";
constexpr auto kPdfFailed = "写入失败";
constexpr auto kPrinted = "已把 %1 名学生的%2（%3 页）写到 %4";
constexpr auto kReportName = "成绩单";
constexpr auto kRegisterName = "学籍卡";

// A line that names no cards is wrong as a command line is, and told the same way.
int Wrong(const admin::CommandLine& line, const char* error) {
    admin::CommandLine wrong = line;
    wrong.action = admin::CommandLine::Action::Wrong;
    wrong.error = QString::fromUtf8(error);
    for (const admin::Form& form : admin::Forms())
        if (QLatin1String(form.command) == line.command) wrong.usage = admin::Synopsis(form);
    return admin::TellWrongCommandLine(wrong);
}

}  // namespace

int RunPrintCommand(const admin::CommandLine& line) {
    const bool report = line.Value("--kind") == QLatin1String(kReportCard);
    const QString period = line.Value("--period");
    const QString classNo = line.Value("--class");
    const QString student = line.Value("--student");
    const QString file = line.Value("--to");
    if (report && (period.isEmpty() || classNo.isEmpty())) return Wrong(line, kReportNeeds);
    if (!report && classNo.isEmpty() && student.isEmpty()) return Wrong(line, kRegisterNeeds);

    QString status;
    const reports::Reader read = reports::QueryReader(status);
    const reports::CardSettings settings = reports::StoredCardSettings();
    std::vector<reports::PrintedCard> printed;
    if (report) {
        // The rewards and penalties of the term the cards are printed in, as in the window.
        const auto cards = reports::ReportCards(
            {period, classNo, student, reports::TermOf(QDate::currentDate())}, read);
        if (!cards) return admin::Fail(status);
        for (const reports::ReportCard& card : *cards)
            printed.push_back(reports::PrintReportCard(card, settings));
    } else {
        const auto cards = reports::RegisterCards({classNo, student}, read);
        if (!cards) return admin::Fail(status);
        for (const reports::RegisterCard& card : *cards)
            printed.push_back(reports::PrintRegisterCard(card, settings));
    }
    if (printed.empty())
        return admin::Fail(QString::fromUtf8(kNoCards).arg(
            classNo, student.isEmpty() ? QString() : QString::fromUtf8(kStudentPart).arg(student)));

    const qsizetype students = qsizetype(printed.size());
    const paper::CardPages pages(std::move(printed));
    exchange::PendingFile pending(file);
    QString error;
    if (!pending.Create(error)) return admin::Fail(error);
    int pageCount = 0;
    {
        // The writer finishes the file when it goes, before the file takes its name.
        QPdfWriter writer(pending.TempPath());
        paper::SetUpPage(writer);
        writer.setResolution(300);
        writer.setTitle(QString::fromUtf8(report ? kReportName : kRegisterName));
        const std::vector<int> counts = pages.pageCounts(&writer);
        pageCount = std::accumulate(counts.begin(), counts.end(), 0);
        if (!pages.print(&writer))
            return admin::Fail(exchange::WriteFailure(file, QString::fromUtf8(kPdfFailed)));
    }
    if (!pending.Commit(error)) return admin::Fail(error);
    std::cout << QString::fromUtf8(kPrinted)
                     .arg(students)
                     .arg(QString::fromUtf8(report ? kReportName : kRegisterName))
                     .arg(pageCount)
                     .arg(file)
                     .toStdString()
              << "\n";
    return 0;
}
