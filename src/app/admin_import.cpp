#include "admin_import.h"

#include <unistd.h>

#include <iostream>

#include "data/connection.h"
#include "imports/importer.h"

namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr qint64 kProgressEvery = 50000;

int Usage(const QString& message) {
    std::cerr << "quillon-admin: " << message.toStdString()
              << "\n用法：quillon-admin import --kind students|scores|classes|courses --from FILE"
                 " [--encoding E] [--dry-run] [--update] [--skip-refused] [--data-dir DIR]\n";
    return kUsage;
}

}  // namespace

int RunImportCommand(const QStringList& args) {
    imports::Options options;
    QString kind;
    QString file;
    QString encoding;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--kind") && hasValue) {
            kind = args.at(++i);
        } else if (arg == QLatin1String("--from") && hasValue) {
            file = args.at(++i);
        } else if (arg == QLatin1String("--encoding") && hasValue) {
            encoding = args.at(++i).toUpper();
        } else if (arg == QLatin1String("--data-dir") && hasValue) {
            data::SetDataFolder(args.at(++i));
        } else if (arg == QLatin1String("--dry-run")) {
            options.dryRun = true;
        } else if (arg == QLatin1String("--update")) {
            options.existing = imports::Existing::Update;
        } else if (arg == QLatin1String("--skip-refused")) {
            options.skipRefused = true;
        } else {
            return Usage(QStringLiteral("不认识的选项或选项缺少值：%1").arg(arg));
        }
    }
    const std::optional<imports::Kind> chosen = imports::KindNamed(kind);
    if (!chosen) return Usage(QStringLiteral("--kind 要给出 students、scores、classes 或 courses"));
    if (file.isEmpty()) return Usage(QStringLiteral("要给出 --from FILE"));
    options.kind = *chosen;

    QList<QStringList> first;
    QString used;
    QString error;
    if (!imports::FirstRows(file, encoding, 1, first, used, error)) {
        std::cerr << "quillon-admin: " << error.toStdString() << "\n";
        return kRefused;
    }
    options.mapping = imports::GuessMapping(options.kind, first.value(0));
    if (isatty(STDERR_FILENO)) {
        options.progress = [](qint64 rows, qint64, qint64) {
            if (rows % kProgressEvery == 0) std::cerr << "已检查 " << rows << " 行\r" << std::flush;
            return true;
        };
    }
    const imports::Report report = imports::ImportFile(file, used, options);
    std::cout << imports::Summary(report).toStdString() << "\n";
    for (const QString& line : imports::RefusalLines(report))
        std::cout << line.toStdString() << "\n";
    const bool clean = (report.outcome == imports::Outcome::Written ||
                        report.outcome == imports::Outcome::DryRun) &&
                       report.refusedCount == 0;
    return clean ? 0 : kRefused;
}
