// The texts of a grid, stored compactly.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

// A table of texts, rows x columns, for grids of up to millions of rows: one 32-bit offset
// per cell into a pool of UTF-8 records (a length, then the bytes), no QString per cell.
// Writing a cell appends a new record; records left behind are reclaimed once they make up
// half the pool. Rows that go give their memory back, so an emptied grid holds no more than
// its remaining cells.
class CellStore {
  public:
    CellStore();

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // Keeps the texts of the cells that remain; new cells are empty.
    void resize(int rows, int cols);

    QString text(int row, int col) const;
    // The same as stored, without a copy; valid until the store next changes.
    std::string_view utf8(int row, int col) const;
    void setText(int row, int col, QStringView text);
    // Appends a row: one text per column, missing ones empty, extra ones dropped.
    void appendRow(const QStringList& texts);
    // The same from UTF-8 texts, which go into the pool as they are.
    void appendRow(std::span<const std::string_view> texts);
    // Room for `rows` more rows holding `textBytes` bytes of text in all, so that a long fill
    // neither copies the table while it grows nor leaves the slack of growing behind.
    void reserve(int rows, std::size_t textBytes);
    // Empties every cell; the numbers of rows and columns stay.
    void clearTexts();

    std::size_t poolBytes() const { return pool_.size(); }
    // The memory held for cells and texts, slack included.
    std::size_t heldBytes() const {
        return cells_.capacity() * sizeof(std::uint32_t) + pool_.capacity();
    }

  private:
    std::uint32_t store(QStringView text);
    std::uint32_t store(std::string_view utf8);
    void giveBackSlack();
    std::size_t recordSize(std::uint32_t offset) const;
    void release(std::uint32_t offset);
    void compactIfWasteful();
    void compact();

    int rows_ = 0;
    int cols_ = 0;
    std::vector<std::uint32_t> cells_;  // row-major, offsets into pool_
    std::string pool_;                  // pool_[0] is the empty record every empty cell shares
    std::size_t garbage_ = 0;           // bytes of records no cell refers to any more
};

}  // namespace forms
