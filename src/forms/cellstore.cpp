#include "forms/cellstore.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QByteArray>
#include <limits>
#include <stdexcept>

namespace forms {
namespace {

// Slack below this is not worth a copy to give back.
constexpr std::size_t kSmallSlackBytes = std::size_t{1} << 20;

// Record lengths are written 7 bits to a byte, low bits first; short texts take one byte.
void AppendLength(std::string& pool, std::size_t length) {
    while (length >= 0x80) {
        pool.push_back(static_cast<char>((length & 0x7F) | 0x80));
        length >>= 7;
    }
    pool.push_back(static_cast<char>(length));
}

// Reads the length at pool[offset]; returns it and moves offset past it.
std::size_t ReadLength(const std::string& pool, std::size_t& offset) {
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(pool[offset++]);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return length;
    }
}

}  // namespace

CellStore::CellStore() : pool_(1, '\0') {}

void CellStore::resize(int rows, int cols) {
    rows = qMax(0, rows);
    cols = qMax(0, cols);
    if (cols != cols_) {
        std::vector<std::uint32_t> cells(static_cast<std::size_t>(rows) * cols, 0);
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < cols_; ++c) {
                const std::uint32_t offset = cells_[static_cast<std::size_t>(r) * cols_ + c];
                if (r < rows && c < cols) {
                    cells[static_cast<std::size_t>(r) * cols + c] = offset;
                } else {
                    release(offset);
                }
            }
        }
        cells_.swap(cells);
    } else {
        const std::size_t keep = static_cast<std::size_t>(rows) * cols;
        if (keep * 2 < cells_.size()) {
            // Most texts go (a grid emptied for a new fill): rebuilding the pool from the cells
            // that stay is cheaper than measuring every record that leaves.
            cells_.resize(keep);
            compact();
        } else {
            for (std::size_t i = keep; i < cells_.size(); ++i) release(cells_[i]);
            cells_.resize(keep, 0);
        }
    }
    rows_ = rows;
    cols_ = cols;
    compactIfWasteful();
    giveBackSlack();
}

QString CellStore::text(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return QString();
    std::size_t offset = cells_[static_cast<std::size_t>(row) * cols_ + col];
    const std::size_t length = ReadLength(pool_, offset);
    return QString::fromUtf8(pool_.data() + offset, static_cast<qsizetype>(length));
}

std::string_view CellStore::utf8(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return {};
    std::size_t offset = cells_[static_cast<std::size_t>(row) * cols_ + col];
    const std::size_t length = ReadLength(pool_, offset);
    return std::string_view(pool_.data() + offset, length);
}

void CellStore::setText(int row, int col, QStringView text) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
    std::uint32_t& cell = cells_[static_cast<std::size_t>(row) * cols_ + col];
    release(cell);
    cell = store(text);
    compactIfWasteful();
}

void CellStore::appendRow(const QStringList& texts) {
    for (int c = 0; c < cols_; ++c) {
        cells_.push_back(c < texts.size() ? store(texts[c]) : 0);
    }
    ++rows_;
}

void CellStore::appendRow(std::span<const std::string_view> texts) {
    for (int c = 0; c < cols_; ++c) {
        cells_.push_back(static_cast<std::size_t>(c) < texts.size() ? store(texts[c]) : 0);
    }
    ++rows_;
}

void CellStore::reserve(int rows, std::size_t textBytes) {
    const std::size_t cells = static_cast<std::size_t>(qMax(0, rows)) * cols_;
    cells_.reserve(cells_.size() + cells);
    // One length byte per cell: longer texts are rare enough to grow the pool themselves.
    pool_.reserve(pool_.size() + textBytes + cells);
}

void CellStore::clearTexts() {
    std::string(1, '\0').swap(pool_);
    cells_.assign(cells_.size(), 0);
    garbage_ = 0;
    giveBackSlack();
}

std::uint32_t CellStore::store(QStringView text) {
    if (text.isEmpty()) return 0;
    const QByteArray bytes = text.toUtf8();
    return store(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::uint32_t CellStore::store(std::string_view utf8) {
    if (utf8.empty()) return 0;
    const std::size_t offset = pool_.size();
    if (offset + utf8.size() + 5 > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("grid texts exceed 4 GB");
    }
    AppendLength(pool_, utf8.size());
    pool_.append(utf8);
    return static_cast<std::uint32_t>(offset);
}

std::size_t CellStore::recordSize(std::uint32_t offset) const {
    std::size_t end = offset;
    const std::size_t length = ReadLength(pool_, end);
    return end - offset + length;
}

void CellStore::release(std::uint32_t offset) {
    if (offset != 0) garbage_ += recordSize(offset);
}

void CellStore::compactIfWasteful() {
    if (garbage_ < 4096 || garbage_ * 2 < pool_.size()) return;
    compact();
}

void CellStore::compact() {
    // Measured, not taken from garbage_, which does not count the records of dropped rows.
    std::size_t liveBytes = 1;
    for (const std::uint32_t cell : cells_)
        if (cell != 0) liveBytes += recordSize(cell);
    std::string live(1, '\0');
    live.reserve(liveBytes);
    for (std::uint32_t& cell : cells_) {
        if (cell == 0) continue;
        const std::size_t size = recordSize(cell);
        const std::size_t offset = live.size();
        live.append(pool_, cell, size);
        cell = static_cast<std::uint32_t>(offset);
    }
    pool_.swap(live);
    garbage_ = 0;
}

// The cells of a grid emptied for a new fill must be gone before the new rows come, or the
// two fills would stand in memory side by side.
void CellStore::giveBackSlack() {
    std::size_t freed = 0;
    const std::size_t cellSlack = (cells_.capacity() - cells_.size()) * sizeof(std::uint32_t);
    if (cellSlack > kSmallSlackBytes && cells_.capacity() > 2 * cells_.size()) {
        freed += cellSlack;
        cells_.shrink_to_fit();
    }
    const std::size_t poolSlack = pool_.capacity() - pool_.size();
    if (poolSlack > kSmallSlackBytes && pool_.capacity() > 2 * pool_.size()) {
        freed += poolSlack;
        pool_.shrink_to_fit();
    }
#ifdef __GLIBC__
    // glibc keeps freed blocks of the main heap for later use; a million rows' worth would
    // stay counted against the program until it ended.
    if (freed > 16 * kSmallSlackBytes) malloc_trim(0);
#else
    Q_UNUSED(freed);
#endif
}

}  // namespace forms
