/*
 * Keeps a grid's texts as UTF-8 records, each a length followed by its bytes, appended to one
 * string pool, with a row-major table of 32-bit offsets pointing into it. Offset 0 stands for the
 * empty text: the pool's first byte is a zero length that empty cells share. Replacing a text
 * appends a new record and adds the old one's size to garbage_; compaction later copies the live
 * records to a fresh pool and rewrites the offsets.
 */
#include "core/forms/cellstore.h"

#include <QByteArray>
#include <limits>
#include <stdexcept>

namespace forms {
namespace {

// Record lengths are written 7 bits to a byte, low bits first; short texts take one byte.
void AppendLength(std::string& pool, std::size_t length) {
    // The high bit says another byte follows: a length of 300 becomes 0xAC, 0x02.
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
        // A new column count shifts the index of cells past the first row, so the table is
        // rebuilt; only offsets move, the texts stay in the pool.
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
        for (std::size_t i = static_cast<std::size_t>(rows) * cols; i < cells_.size(); ++i) {
            release(cells_[i]);
        }
        cells_.resize(static_cast<std::size_t>(rows) * cols, 0);
    }
    rows_ = rows;
    cols_ = cols;
    // Compaction walks cells_, so it must wait until released offsets are gone from the table, or
    // it would copy them as live.
    compactIfWasteful();
}

QString CellStore::text(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return QString();
    std::size_t offset = cells_[static_cast<std::size_t>(row) * cols_ + col];
    const std::size_t length = ReadLength(pool_, offset);
    return QString::fromUtf8(pool_.data() + offset, static_cast<qsizetype>(length));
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

void CellStore::clearTexts() {
    pool_.assign(1, '\0');
    cells_.assign(cells_.size(), 0);
    garbage_ = 0;
}

std::uint32_t CellStore::store(QStringView text) {
    if (text.isEmpty()) return 0;
    const QByteArray bytes = text.toUtf8();
    const std::size_t offset = pool_.size();
    // Five bytes is the longest prefix a 32-bit length needs, at 7 bits each.
    if (offset + bytes.size() + 5 > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("grid texts exceed 4 GB");
    }
    AppendLength(pool_, static_cast<std::size_t>(bytes.size()));
    pool_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return static_cast<std::uint32_t>(offset);
}

std::size_t CellStore::recordSize(std::uint32_t offset) const {
    std::size_t end = offset;
    const std::size_t length = ReadLength(pool_, end);
    return end - offset + length;
}

// Offset 0 is shared, so giving it up frees nothing.
void CellStore::release(std::uint32_t offset) {
    if (offset != 0) garbage_ += recordSize(offset);
}

void CellStore::compactIfWasteful() {
    // Garbage must reach 4096 bytes and half the pool: 5000 in a pool of 12000 is left alone, 5000
    // in 10000 is compacted.
    if (garbage_ < 4096 || garbage_ * 2 < pool_.size()) return;
    std::string live(1, '\0');
    live.reserve(pool_.size() - garbage_);
    for (std::uint32_t& cell : cells_) {
        // Empty cells keep offset 0, which the new pool's first byte already serves.
        if (cell == 0) continue;
        const std::size_t size = recordSize(cell);
        const std::size_t offset = live.size();
        live.append(pool_, cell, size);
        cell = static_cast<std::uint32_t>(offset);
    }
    pool_.swap(live);
    garbage_ = 0;
}

}  // namespace forms
