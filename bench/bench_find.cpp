// Typing into the find window's box on the generated school: each keystroke's query through
// the data layer (data::FindStudents, the best 200 and the count of all), against the same
// statement with the same values through the raw engine: sqlite3 opened for it on the file,
// libpq on one kept connection on the server. The school is copied into a throwaway cluster
// first (scripts/test-server), or QUILLON_BENCH_SERVER names a server database that holds it.

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "data/engine.h"
#include "data/find.h"
#include "data/server.h"
#include "support/raw.h"
#include "support/report.h"
#include "support/school.h"
#include "support/server.h"

namespace {

QString g_file;
QString g_server;
PGconn* g_kept = nullptr;

constexpr int kShown = 200;

// What a clerk types, keystroke by keystroke, and the least each must find: a surname's
// pinyin letter by letter (the first letter finds thousands), initials, a character and a
// letter, a given name's characters, and a student number's digits.
struct Keystroke {
    const char* typed;
    long long least;
};
const Keystroke kKeystrokes[] = {
    {"z", kShown},      {"zh", kShown}, {"zha", kShown},  {"zhang", kShown}, {"zhangw", 10},
    {"zw", kShown},     {"zwm", 1},     {"张", kShown},   {"张w", 10},       {"伟", kShown},
    {"ouyang", kShown}, {"2", kShown},  {"2003", kShown}, {"2003000001", 1},
};

long long ProgramFind(const QString& typed) {
    data::FoundStudents found;
    QString error;
    if (!data::FindStudents(typed, kShown, found, error)) return -1;
    for (const data::FoundStudent& s : found.shown) benchmark::DoNotOptimize(s.name.size());
    return found.shown.size();
}

long long FileFloor(const QString& typed) {
    return bench::RawRead(g_file, data::FindStatement(false, typed).constData(),
                          data::FindValues(typed, kShown));
}

long long ServerFloor(const QString& typed) {
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    for (const QString& value : data::FindValues(typed, kShown)) texts.push_back(value.toUtf8());
    for (const QByteArray& text : texts) pointers.push_back(text.constData());
    PGresult* result = PQexecParams(g_kept, data::FindStatement(true, typed).constData(),
                                    static_cast<int>(pointers.size()), nullptr, pointers.data(),
                                    nullptr, nullptr, 0);
    size_t bytes = 0;
    const int rows = PQntuples(result);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < PQnfields(result); ++c)
            bytes += static_cast<size_t>(PQgetlength(result, r, c));
    benchmark::DoNotOptimize(bytes);
    PQclear(result);
    return rows;
}

void Register(const Keystroke& k, bool server) {
    const std::string name = std::string(server ? "server" : "file") + " keystroke: " + k.typed;
    const QString typed = QString::fromUtf8(k.typed);
    bench::Register(name + "/program", [=](benchmark::State& state) {
        data::SetDatabaseServer(server ? g_server : QString());
        for (auto _ : state)
            if (!bench::ReadEnough(state, ProgramFind(typed), k.least)) break;
        data::SetDatabaseServer({});
    });
    bench::Register(name + "/floor", [=](benchmark::State& state) {
        for (auto _ : state)
            if (!bench::ReadEnough(state, server ? ServerFloor(typed) : FileFloor(typed), k.least))
                break;
    });
}

// A school generated before the keys gets them once, as the find window would write them.
bool KeysWritten() {
    QString error;
    const qint64 waiting = data::StudentsWithoutFindKeys(error);
    if (waiting < 0) {
        std::fprintf(stderr, "cannot read the find keys: %s\n", qPrintable(error));
        return false;
    }
    if (waiting == 0) return true;
    std::fprintf(stderr, "writing the find keys of %lld students\n", waiting);
    return data::FillFindKeys(data::CurrentFindTarget(), {}, error);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_file = bench::UseGeneratedSchool();
    if (!KeysWritten()) return 2;
    const QString state =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench-find-server");
    const char* given = std::getenv("QUILLON_BENCH_SERVER");
    g_server = given ? QString::fromUtf8(given) : bench::StartServerWithSchool(g_file, state);
    if (g_server.isEmpty()) return 2;
    g_kept = PQconnectdb(g_server.toUtf8().constData());
    if (PQstatus(g_kept) != CONNECTION_OK) {
        std::fprintf(stderr, "cannot reach the server: %s\n", PQerrorMessage(g_kept));
        return 2;
    }
    PQclear(PQexec(g_kept, "ANALYZE"));
    for (const Keystroke& k : kKeystrokes) Register(k, false);
    for (const Keystroke& k : kKeystrokes) Register(k, true);
    const int rc = bench::RunAndReport(argc, argv);
    PQfinish(g_kept);
    data::CloseServerConnections();
    if (!given) bench::StopServer(state);
    return rc;
}
