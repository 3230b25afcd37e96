// RunQuery on any statement and values: it never fails on one, leaves exactly one of its three
// status texts, and classifies a statement by its first word as the screens rely on: an action
// statement returns no row set, a reading statement returns one that holds as many records as
// its status says.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "data/runquery.h"
#include "fixture/testdb.h"

namespace {

fixture::TempDatabase* database = nullptr;

QString FirstWord(const QString& statement) {
    const qsizetype space = statement.indexOf(u' ');
    return space < 0 ? statement : statement.left(space);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Never destroyed: the data layer keeps connections until the program ends.
    new QCoreApplication(*argc, *argv);
    fixture::UseTemporaryEnvironment();
    database = new fixture::TempDatabase;
    // A statement that names a file (ATTACH, VACUUM INTO) makes it in the scratch folder.
    QDir::setCurrent(database->folder());
    database->Exec(
        QStringLiteral("insert into student_Form (student_NO, student_Name, student_Cla) values "
                       "('S001', '张三', 'C1'), ('S002', '李四', 'C1')"));
    return 0;
}

// The input is the statement, then after each zero byte one value to bind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    const QList<QByteArray> parts = input.split('\0');
    const QString statement = QString::fromUtf8(parts.first());
    QStringList values;
    for (qsizetype i = 1; i < parts.size(); ++i) values << QString::fromUtf8(parts.at(i));

    QString status;
    std::unique_ptr<data::RowSet> rows = data::RunQuery(statement, values, status);
    const QString firstWord = FirstWord(statement);
    const bool action = QStringLiteral("INSERT,DELETE,UPDATE").contains(firstWord.toUpper());
    if (data::IsFailure(status)) {
        if (rows || !status.startsWith(QString::fromUtf8(data::kFailurePrefix))) std::abort();
        return 0;
    }
    if (action) {
        if (rows || status != firstWord + QStringLiteral(" query successful")) std::abort();
        return 0;
    }
    if (!rows) std::abort();
    const qint64 count = rows->RecordCount();
    if (status != QStringLiteral("查询到%1 条记录 ").arg(count)) std::abort();
    // Every row as counted, or none at all with the failure told once: never a shorter list.
    int told = 0;
    rows->OnReadFailure([&told](const QString& failure) {
        if (!data::IsFailure(failure)) std::abort();
        ++told;
    });
    qint64 seen = 0;
    for (; !rows->AtEnd(); rows->MoveNext()) ++seen;
    if (rows->ReadFailed() ? (seen != 0 || told != 1) : (seen != count || told != 0)) std::abort();
    return 0;
}
