// The workbook reader on any workbook. An input that begins as a zip archive does ("PK") is
// the file itself; any other is a flags byte and the parts of a workbook, separated by zero
// bytes (sheet, shared strings, styles, workbook, its links; an empty one left out), packed
// here, so that the XML inside is what the fuzzing varies. The reader never fails on one,
// keeps its promises on every row and cell, words its refusals for the operator, and
// narrower limits only make it stop sooner.

#include <zip.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "tablecheck.h"

namespace {

QTemporaryDir* scratch = nullptr;
QString* file = nullptr;

constexpr const char* kParts[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",
                                  "xl/styles.xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels"};

void Pack(const QByteArray& input) {
    QFile::remove(*file);
    int code = 0;
    zip* archive = zip_open(QFile::encodeName(*file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) std::abort();
    const bool stored = (input.at(0) & 1) != 0;
    const QList<QByteArray> parts = input.mid(1).split('\0');
    for (qsizetype i = 0; i < parts.size() && i < qsizetype{std::size(kParts)}; ++i) {
        if (parts[i].isEmpty()) continue;
        // libzip reads the buffer when the archive is closed, below.
        zip_source_t* source = zip_source_buffer(archive, parts[i].constData(),
                                                 static_cast<zip_uint64_t>(parts[i].size()), 0);
        const zip_int64_t index = zip_file_add(archive, kParts[i], source, ZIP_FL_OVERWRITE);
        if (index < 0) std::abort();
        if (stored)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) std::abort();
    // An archive of no parts is not written at all.
    if (!QFile::exists(*file)) {
        QFile empty(*file);
        if (!empty.open(QIODevice::WriteOnly)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    new QCoreApplication(*argc, *argv);
    scratch = new QTemporaryDir;  // kept for the run
    file = new QString(scratch->filePath(QStringLiteral("input.xlsx")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    const QByteArray input(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    if (input.startsWith("PK")) {
        QFile out(*file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        out.write(input);
    } else {
        Pack(input);
    }
    const fuzzcheck::Whole full = fuzzcheck::ReadAndCheck(*file, QString(), {}, true);
    const fuzzcheck::Whole narrow =
        fuzzcheck::ReadAndCheck(*file, QString(), fuzzcheck::Narrow(), true);
    fuzzcheck::CheckNarrowed(narrow, full);
    return 0;
}
