#include "exchange/excelwriter.h"

#include <sys/stat.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "exchange/celltexts.h"
#include "exchange/pendingfile.h"

namespace exchange {

namespace {

constexpr auto kDefaultSheet = "Sheet1";
constexpr auto kTooManyRows = "行数超过 Excel 的上限 (%1 行)";
constexpr auto kCellTooLong = "第 %1 行有超过 32767 个字的格子";
constexpr int kMostSheetNameLength = 31;
// A number cell shows as many places after the point as its text has (a plain number has at
// most 15 characters), so that no column width rounds what it shows.
constexpr int kMostDecimalPlaces = 14;
// Excel measures widths in characters of its default face: one is about 7 pixels at 96 DPI,
// 105 twips.
constexpr double kTwipsPerCharacter = 105.0;

// The workbook being written. Close() assembles the file; a workbook given up (cancelled,
// failed) is only freed, since assembling a million rows that are about to be removed would
// hold the operator up for seconds.
class Workbook {
  public:
    Workbook(const QString& path, const QString& tmpdir)
        : path_(QFile::encodeName(path)), tmpdir_(QFile::encodeName(tmpdir)) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // Beside the target rather than in /tmp, which may be memory.
        options.tmpdir = tmpdir_.data();
        book_ = workbook_new_opt(path_.constData(), &options);
    }
    ~Workbook() {
        if (!book_) return;
        // The library frees its row stores' memory but leaves their files open.
        for (lxw_worksheet* sheet : sheets_) {
            if (sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
            }
        }
        lxw_workbook_free(book_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return book_; }
    lxw_worksheet* AddSheet(const QString& name) {
        lxw_worksheet* sheet = workbook_add_worksheet(book_, name.toUtf8().constData());
        if (sheet) sheets_.push_back(sheet);
        return sheet;
    }

    lxw_error Close() {
        struct Store {
            FILE* rows;
            int fd;
            struct stat before;
        };
        std::vector<Store> stores;
        for (lxw_worksheet* sheet : sheets_) {
            Store store{sheet->optimize_tmpfile, -1, {}};
            store.fd = store.rows ? fileno(store.rows) : -1;
            if (store.fd >= 0 && fstat(store.fd, &store.before) == 0) stores.push_back(store);
        }
        const lxw_error result = workbook_close(book_);
        book_ = nullptr;
        sheets_.clear();
        // A close that fails before it reads a row store leaves that file open: unlinked,
        // it would hold its disk space until the program ends. Still open on the same file
        // means nobody closed it.
        for (const Store& store : stores) {
            struct stat after {};
            if (result != LXW_NO_ERROR && fstat(store.fd, &after) == 0 &&
                after.st_dev == store.before.st_dev && after.st_ino == store.before.st_ino)
                std::fclose(store.rows);
        }
        return result;
    }

  private:
    QByteArray path_;
    QByteArray tmpdir_;
    lxw_workbook* book_ = nullptr;
    std::vector<lxw_worksheet*> sheets_;
};

QString LibraryFailure(const QString& file, lxw_error code, int systemError) {
    if (systemError != 0) return WriteFailure(file, SystemFailure(systemError));
    return WriteFailure(file, QString::fromUtf8(lxw_strerror(code)));
}

}  // namespace

QString SheetName(const QString& caption) {
    QString name;
    for (const QChar c : caption) {
        if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20) {
            name += QLatin1Char('_');
        } else {
            name += c;
        }
    }
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('\''))) name.remove(0, 1);
    // Counted in UTF-16 units, as Excel counts them.
    if (name.size() > kMostSheetNameLength) name.truncate(kMostSheetNameLength);
    if (name.size() > 0 && name.back().isHighSurrogate()) name.chop(1);
    while (name.endsWith(QLatin1Char('\''))) name.chop(1);
    return name.isEmpty() ? QString::fromUtf8(kDefaultSheet) : name;
}

Outcome WriteXlsx(const QString& file, const QString& sheetName, TableSource& source,
                  const Progress& progress, QString& error) {
    return WriteXlsxSheets(file, {{sheetName, &source}}, progress, error);
}

Outcome WriteXlsxSheets(const QString& file,
                        const std::vector<std::pair<QString, TableSource*>>& sheets,
                        const Progress& progress, QString& error) {
    PendingFile pending(file);
    if (!pending.Create(error)) return Outcome::Failed;
    errno = 0;
    Workbook book(pending.TempPath(), QFileInfo(file).absolutePath());
    if (!book.get()) {
        error = LibraryFailure(file, LXW_ERROR_CREATING_XLSX_FILE, errno);
        return Outcome::Failed;
    }
    lxw_format* bold = workbook_add_format(book.get());
    format_set_bold(bold);
    std::array<lxw_format*, kMostDecimalPlaces + 1> numberFormats{};
    const auto numberFormat = [&](int places) {
        lxw_format*& format = numberFormats[std::size_t(std::min(places, kMostDecimalPlaces))];
        if (!format) {
            format = workbook_add_format(book.get());
            const std::string code =
                places > 0 ? "0." + std::string(std::size_t(places), '0') : "0";
            format_set_num_format(format, code.c_str());
        }
        return format;
    };
    const auto failed = [&](lxw_error code, int systemError) {
        error = LibraryFailure(file, code, systemError);
        return Outcome::Failed;
    };
    qint64 written = 0;  // rows of every sheet so far, for the progress
    for (const auto& [sheetName, sourcePointer] : sheets) {
        TableSource& source = *sourcePointer;
        lxw_worksheet* sheet = book.AddSheet(SheetName(sheetName));
        if (!sheet) return failed(LXW_ERROR_MEMORY_MALLOC_FAILED, 0);

        const QStringList captions = source.Captions();
        const std::vector<int> widths = source.WidthsTwips();
        for (std::size_t c = 0; c < widths.size() && c < std::size_t(captions.size()); ++c) {
            if (widths[c] > 0)
                worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                     widths[c] / kTwipsPerCharacter, nullptr);
        }
        worksheet_freeze_panes(sheet, 1, 0);
        for (qsizetype c = 0; c < captions.size(); ++c) {
            const lxw_error code = worksheet_write_string(
                sheet, 0, lxw_col_t(c), captions.at(c).toUtf8().constData(), bold);
            if (code != LXW_NO_ERROR) return failed(code, 0);
        }

        const std::vector<bool> numbers = source.NumberColumns();
        std::vector<std::string_view> cells;
        std::string text;  // libxlsxwriter wants each text ended by a zero byte
        lxw_row_t row = 0;
        while (source.NextRow(cells)) {
            if (row + 1 >= LXW_ROW_MAX) {
                error = WriteFailure(file, QString::fromUtf8(kTooManyRows).arg(LXW_ROW_MAX));
                return Outcome::Failed;
            }
            ++row;
            ++written;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (cells[c].empty()) continue;
                if (c < numbers.size() && numbers[c]) {
                    if (const std::optional<double> value = PlainNumber(cells[c])) {
                        const lxw_error code =
                            worksheet_write_number(sheet, row, lxw_col_t(c), *value,
                                                   numberFormat(DecimalPlaces(cells[c])));
                        if (code != LXW_NO_ERROR) return failed(code, 0);
                        continue;
                    }
                }
                text = EscapedUnderscores(cells[c]);
                const lxw_error code =
                    worksheet_write_string(sheet, row, lxw_col_t(c), text.c_str(), nullptr);
                if (code == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
                    error = WriteFailure(file, QString::fromUtf8(kCellTooLong).arg(row + 1));
                    return Outcome::Failed;
                }
                if (code != LXW_NO_ERROR) return failed(code, 0);
            }
            if (written % kProgressStep == 0 && progress && !progress(written))
                return Outcome::Cancelled;
        }
        // libxlsxwriter keeps the rows in a temporary file and does not look at its writes: a
        // full disk there would otherwise give a workbook short of rows and no error.
        if (sheet->optimize_tmpfile &&
            (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile)))
            return failed(LXW_ERROR_CREATING_TMPFILE, errno);
    }
    if (progress && !progress(written)) return Outcome::Cancelled;
    errno = 0;
    if (const lxw_error code = book.Close(); code != LXW_NO_ERROR) return failed(code, errno);
    return pending.Commit(error) ? Outcome::Written : Outcome::Failed;
}

}  // namespace exchange
