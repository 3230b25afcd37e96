// The import's row checks on any rows, on a real database: every row is counted once (added,
// updated, skipped or refused), refused rows are listed in order with a reason, nothing is
// kept unless the import is written, a written import adds exactly the rows it says and stores
// no text past its column's width, no character an entry box refuses and no date in another
// form, and importing the same rows again adds nothing.
//
// The input: one byte of choices (the kind of records, update or skip, dry run, skip refused
// rows, a guessed header or the columns in order), then rows as lines of tab-separated cells.

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/characters.h"
#include "data/schema.h"
#include "exchange/tablereader.h"
#include "fixture/testdb.h"
#include "imports/importer.h"

namespace {

fixture::TempDatabase* database = nullptr;

// A school to check against: two classes, two courses (one taken by a class), two students
// and a score.
const char* const kSchool[] = {
    "insert into class_Form values ('C1', '一班', '王老师', '')",
    "insert into class_Form values ('C2', '二班', '李老师', '')",
    "insert into course_Form values ('数学', '')",
    "insert into course_Form values ('语文', '')",
    "insert into class_Cour values ('C1', '数学')",
    "insert into student_Form values ('S1', '张三', '男', '2008-01-05', 'C1', '1', '2024-09-01', "
    "'合肥', '')",
    "insert into student_Form values ('S2', '李四', '女', '2008-02-15', 'C2', '2', '2024-09-01', "
    "'芜湖', '')",
    "insert into score_Form values ('24010112000010', '2024A', 'C1', 'S1', '数学', '90')",
};

// The rows a test gives, as a file would.
class GivenRows : public exchange::TableReader {
  public:
    explicit GivenRows(QList<exchange::ReadRow> rows) : rows_(std::move(rows)) {}
    bool Next(exchange::ReadRow& row) override {
        if (next_ >= rows_.size()) return false;
        row = rows_[next_++];
        return true;
    }
    qint64 Position() const override { return next_; }
    qint64 Size() const override { return rows_.size(); }

  private:
    QList<exchange::ReadRow> rows_;
    qsizetype next_ = 0;
};

// One connection of the target's own, straight through sqlite3 as another desk would write,
// without waiting for the disk: the school is put back after every import that wrote, with
// the change history of that import, or the history would grow with every input.
sqlite3* raw = nullptr;

QList<QStringList> Rows(const QString& sql) {
    QList<QStringList> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        std::abort();
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
        rows << row;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) std::abort();
    return rows;
}

void ResetSchool() {
    QString script = QStringLiteral("begin;");
    for (const data::TableShape& table : data::Tables())
        script += QStringLiteral("delete from %1;").arg(QLatin1String(table.name));
    script += QStringLiteral("delete from history_Form;");
    for (const char* sql : kSchool) script += QString::fromUtf8(sql) + u';';
    script += QStringLiteral("commit;");
    if (sqlite3_exec(raw, script.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

QList<QStringList> Everything() {
    QList<QStringList> all;
    for (const data::TableShape& table : data::Tables()) {
        QList<QStringList> rows =
            Rows(QStringLiteral("select * from %1").arg(QLatin1String(table.name)));
        std::sort(rows.begin(), rows.end());
        all << QStringList{QString::fromLatin1(table.name)} << rows;
    }
    return all;
}

QList<QStringList>* school = nullptr;  // Everything() of the school as it is put back

qint64 Count(const char* table) {
    return Rows(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)))
        .value(0)
        .value(0)
        .toLongLong();
}

const char* TableOf(imports::Kind kind) {
    switch (kind) {
        case imports::Kind::Students:
            return "student_Form";
        case imports::Kind::Scores:
            return "score_Form";
        case imports::Kind::Classes:
            return "class_Form";
        case imports::Kind::Courses:
            break;
    }
    return "course_Form";
}

// Every stored row of the kind's table keeps the widths and the date form of its fields.
void CheckStored(imports::Kind kind) {
    const std::vector<imports::Field>& fields = imports::Fields(kind);
    const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // A score's table begins with its row key; the course catalogue has two of the fields.
    const int offset = kind == imports::Kind::Scores ? 1 : 0;
    const size_t stored = kind == imports::Kind::Courses ? 2 : fields.size();
    for (const QStringList& row :
         Rows(QStringLiteral("select * from %1").arg(QLatin1String(TableOf(kind))))) {
        for (size_t f = 0; f < stored; ++f) {
            const QString value = row.value(static_cast<qsizetype>(f) + offset);
            const shared::Column& rule = *fields[f].column;
            if (rule.length > 0 && value.size() > rule.length) std::abort();
            // The entry boxes' character rule, and no stand-in for bytes that did not decode.
            if (!base::HoldsNoHiddenCharacter(value,
                                              rule.characters == shared::Characters::Lines) ||
                value.contains(QChar::ReplacementCharacter))
                std::abort();
            const QString column = QString::fromLatin1(rule.name);
            if ((column == QLatin1String("student_Bir") ||
                 column == QLatin1String("student_Esd")) &&
                !day.match(value).hasMatch())
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Never destroyed: the data layer keeps connections until the program ends.
    new QCoreApplication(*argc, *argv);
    fixture::UseTemporaryEnvironment();
    database = new fixture::TempDatabase;
    if (sqlite3_open(QFile::encodeName(database->file()).constData(), &raw) != SQLITE_OK ||
        sqlite3_exec(raw, "pragma synchronous=off", nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_busy_timeout(raw, 10000);
    ResetSchool();
    school = new QList<QStringList>(Everything());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    const uint8_t choices = bytes[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes + 1),
                                           static_cast<qsizetype>(size - 1));
    QList<exchange::ReadRow> rows;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) rows << exchange::ReadRow{i + 1, lines[i].split(u'\t')};

    imports::Options options;
    options.kind = static_cast<imports::Kind>(choices & 3);
    options.existing = (choices & 4) != 0 ? imports::Existing::Update : imports::Existing::Skip;
    options.dryRun = (choices & 8) != 0;
    options.skipRefused = (choices & 16) != 0;
    if ((choices & 32) != 0 && !rows.isEmpty()) {
        options.mapping = imports::GuessMapping(options.kind, rows.first().cells);
    } else {
        options.mapping.headerRow = false;
        for (size_t f = 0; f < imports::Fields(options.kind).size(); ++f)
            options.mapping.columns.push_back(static_cast<int>(f));
    }
    const QList<QStringList>& before = *school;
    const qint64 countBefore = Count(TableOf(options.kind));

    GivenRows reader(rows);
    const imports::Report report = imports::RunImport(reader, options);
    const qint64 records = rows.size() - (options.mapping.headerRow && !rows.isEmpty() ? 1 : 0);
    switch (report.outcome) {
        case imports::Outcome::Failed:
            // Only a mapping that leaves a needed field out fails on rows like these.
            if (report.failure.isEmpty() ||
                imports::MappingProblem(options.kind, options.mapping).isEmpty())
                std::abort();
            if (Everything() != before) std::abort();
            return 0;
        case imports::Outcome::Cancelled:
            std::abort();  // nobody asked
        case imports::Outcome::Written:
        case imports::Outcome::DryRun:
        case imports::Outcome::Refused:
            break;
    }
    if (report.rows != records ||
        report.added + report.updated + report.skipped + report.refusedCount != records)
        std::abort();
    if (static_cast<qint64>(report.refused.size()) !=
        std::min(report.refusedCount, imports::kMostRefusalsListed))
        std::abort();
    qint64 lastLine = 0;
    for (const imports::Refusal& refusal : report.refused) {
        if (refusal.line <= lastLine || refusal.reason.isEmpty()) std::abort();
        lastLine = refusal.line;
    }
    if (options.dryRun != (report.outcome == imports::Outcome::DryRun)) std::abort();
    if (report.outcome == imports::Outcome::Refused &&
        (options.skipRefused || report.refusedCount == 0))
        std::abort();
    if (report.outcome != imports::Outcome::Written) {
        if (Everything() != before) std::abort();
        return 0;
    }
    // Courses add a pairing of a class and a course without a new catalogue row.
    if (options.kind != imports::Kind::Courses &&
        Count(TableOf(options.kind)) != countBefore + report.added)
        std::abort();
    CheckStored(options.kind);

    // The same rows again, as a dry run: everything is there already.
    const QList<QStringList> written = Everything();
    options.dryRun = true;
    GivenRows again(rows);
    const imports::Report second = imports::RunImport(again, options);
    if (second.outcome != imports::Outcome::DryRun || second.added != 0) std::abort();
    if (Everything() != written) std::abort();
    ResetSchool();
    return 0;
}
