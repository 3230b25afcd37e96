// The text-file reader on any bytes, in the character set it finds and in each one the
// import offers (the first byte picks): it never fails on a file, keeps its promises on every
// row, and narrower limits only make it stop sooner.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "exchange/encoding.h"
#include "tablecheck.h"

namespace {

QTemporaryDir* scratch = nullptr;
QString* file = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    new QCoreApplication(*argc, *argv);
    scratch = new QTemporaryDir;  // kept for the run
    file = new QString(scratch->filePath(QStringLiteral("input.csv")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    const QStringList encodings = exchange::Encodings();
    const qsizetype pick = bytes[0] % (encodings.size() + 1);
    const QString encoding = pick == 0 ? QString() : encodings.at(pick - 1);
    {
        QFile out(*file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        out.write(reinterpret_cast<const char*>(bytes + 1), static_cast<qint64>(size - 1));
    }
    const fuzzcheck::Whole full = fuzzcheck::ReadAndCheck(*file, encoding, {}, false);
    const fuzzcheck::Whole narrow =
        fuzzcheck::ReadAndCheck(*file, encoding, fuzzcheck::Narrow(), false);
    fuzzcheck::CheckNarrowed(narrow, full);
    return 0;
}
