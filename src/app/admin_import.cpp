/*
 * Turns a command line into one import and its exit status. The first row is read on its own
 * beforehand, since the column mapping is guessed from it, and the encoding found then is handed
 * to the import itself. The report goes to standard output, errors and progress to standard error,
 * so a redirected report holds nothing else.
 */
#include "admin_import.h"

#include <unistd.h>

#include <iostream>

#include "data/connection.h"
#include "imports/importer.h"

namespace {

constexpr int kRefused = 1;
constexpr qint64 kProgressEvery = 50000;

}  // namespace

int RunImportCommand(const admin::CommandLine& line) {
    imports::Options options;
    const QString file = line.Value("--from");
    const QString encoding = line.Value("--encoding").toUpper();
    options.dryRun = line.Has("--dry-run");
    if (line.Has("--update")) options.existing = imports::Existing::Update;
    options.skipRefused = line.Has("--skip-refused");
    // The command line admits only the kinds' own names.
    options.kind = imports::KindNamed(line.Value("--kind")).value();

    QList<QStringList> first;
    QString used;
    QString error;
    if (!imports::FirstRows(file, encoding, 1, first, used, error)) {
        std::cerr << "quillon-admin: " << error.toStdString() << "\n";
        return kRefused;
    }
    // For a file without rows, value(0) gives an empty list, where at(0) would need one.
    options.mapping = imports::GuessMapping(options.kind, first.value(0));
    if (isatty(STDERR_FILENO)) {
        options.progress = [](qint64 rows, qint64, qint64) {
            if (rows % kProgressEvery == 0) std::cerr << "已检查 " << rows << " 行\r" << std::flush;
            return true;
        };
    }
    const imports::Report report = imports::ImportFile(file, used, options);
    std::cout << imports::Summary(report).toStdString() << "\n";
    for (const QString& refusal : imports::RefusalLines(report))
        std::cout << refusal.toStdString() << "\n";
    // Rows refused under --skip-refused still make this 1, though the others were written.
    const bool clean = (report.outcome == imports::Outcome::Written ||
                        report.outcome == imports::Outcome::DryRun) &&
                       report.refusedCount == 0;
    return clean ? 0 : kRefused;
}
