/*
 * Tests the grid from its widget down to the store that holds its cell texts: filling, clearing,
 * scrolling, column widths, editing and memory use. Row numbers come in two kinds: the grid and
 * the store count the header as row 0, while the Qt model counts data rows only, so grid row 1 is
 * model row 0. Cells written to row 0 become the column captions. Bulk loads go between beginFill
 * and endFill, which tell the view about the new rows with a single reset.
 */
#include <unistd.h>

#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

#include "forms/cellstore.h"
#include "forms/grid.h"
#include "forms/gridmodel.h"

using namespace forms;

namespace {

// Resident memory of this process, from /proc.
qint64 ResidentBytes() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    // The fields of statm are counted in pages. The second is the resident size, so it is
    // multiplied by the page size to get bytes. A failed open gives -1, which the caller rejects.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// A row whose second cell tells its number: Row(2) holds 240100002. The last four cells are the
// same in each row, and the mix of ASCII and Chinese gives texts of different byte lengths.
QStringList Row(int i) {
    return {QString::number(i), QString::number(240100000 + i), "张三", "男", "2005-09-01",
            "2023级1班"};
}

// Appends below what is already there; the caller sets up the columns and header first.
void Fill(FlexGrid& grid, int rows) {
    grid.beginFill();
    for (int i = 0; i < rows; ++i) grid.addRow(Row(i));
    grid.endFill();
}

// Reads the captions through the model, as the header view does, and not through textMatrix, so it
// checks the path the operator sees.
QStringList Header(const FlexGrid& grid) {
    QStringList texts;
    for (int c = 0; c < grid.cols(); ++c) {
        texts << grid.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return texts;
}

}  // namespace

class TestGrid : public QObject {
    Q_OBJECT

    static void prepare(FlexGrid& grid) {
        // Columns come before the header texts, which need their cells to exist. One row means the
        // header alone, so the first row added becomes grid row 1.
        grid.setCols(6);
        grid.setRows(1);
        const QStringList header = {"", "学生编号", "姓名", "性别", "出生日期", "班级"};
        for (int c = 0; c < 6; ++c) grid.setTextMatrix(0, c, header[c]);
    }

  private Q_SLOTS:
    void headerRowIsTheColumnCaptions() {
        FlexGrid grid;
        prepare(grid);
        QCOMPARE(grid.rows(), 1);
        QCOMPARE(grid.cols(), 6);
        QCOMPARE(grid.model()->rowCount(), 0);
        QCOMPARE(Header(grid), QStringList({"", "学生编号", "姓名", "性别", "出生日期", "班级"}));
        grid.addRow(Row(1));
        QCOMPARE(grid.rows(), 2);
        // The same cell twice: row 1 for the grid, row 0 for the model.
        QCOMPARE(grid.textMatrix(1, 2), QStringLiteral("张三"));
        QCOMPARE(grid.model()->index(0, 2).data().toString(), QStringLiteral("张三"));
    }

    void setRowsOneDropsEveryDataRow() {
        FlexGrid grid;
        prepare(grid);
        Fill(grid, 5);
        grid.setRows(1);
        QCOMPARE(grid.rows(), 1);
        QCOMPARE(grid.model()->rowCount(), 0);
        QCOMPARE(grid.textMatrix(0, 1), QStringLiteral("学生编号"));
        // Growing again brings empty rows, not the dropped ones.
        grid.setRows(3);
        QCOMPARE(grid.rows(), 3);
        QCOMPARE(grid.textMatrix(1, 1), QString());
        QCOMPARE(grid.textMatrix(2, 2), QString());
        grid.setTextMatrix(2, 2, "李四");
        QCOMPARE(grid.textMatrix(2, 2), QStringLiteral("李四"));
    }

    void setColsKeepsTheTexts() {
        FlexGrid grid;
        prepare(grid);
        Fill(grid, 2);
        grid.setCols(3);
        QCOMPARE(grid.textMatrix(1, 2), QStringLiteral("张三"));
        QCOMPARE(grid.textMatrix(1, 3), QString());
        // Column 3 held the sex before it was cut off. Bringing the column back must give blank
        // cells and a blank caption, not the old texts.
        grid.setCols(4);
        QCOMPARE(grid.textMatrix(1, 3), QString());
        QCOMPARE(Header(grid), QStringList({"", "学生编号", "姓名", ""}));
    }

    // Unlike setRows(1), clear() keeps the rows and wipes the header texts too: three data rows
    // and the header still make four.
    void clearEmptiesEveryCellAndKeepsTheCounts() {
        FlexGrid grid;
        prepare(grid);
        Fill(grid, 3);
        grid.clear();
        QCOMPARE(grid.rows(), 4);
        QCOMPARE(grid.cols(), 6);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 6; ++c) QCOMPARE(grid.textMatrix(r, c), QString());
        }
        QCOMPARE(Header(grid), QStringList(6, QString()));
    }

    void columnWidths_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("hidden");
        // 1550 / 15 is 103.33, which becomes 103 pixels; 6000 / 15 is exactly 400. A width of 0
        // hides the column.
        QTest::newRow("1550 twips") << 1550 << 103 << false;
        QTest::newRow("6000 twips") << 6000 << 400 << false;
        QTest::newRow("0 hides") << 0 << 0 << true;
    }
    void columnWidths() {
        QFETCH(int, twips);
        QFETCH(int, pixels);
        QFETCH(bool, hidden);
        FlexGrid grid;
        prepare(grid);
        grid.setColWidth(1, twips);
        // The width is given back in twips as it was set. Worked back from 103 pixels it would be
        // 1545, not 1550.
        QCOMPARE(grid.colWidth(1), twips);
        QCOMPARE(grid.isColumnHidden(1), hidden);
        QCOMPARE(grid.columnWidth(1), pixels);
        // A fill resets the model; the widths stay.
        Fill(grid, 2);
        grid.setCols(7);
        QCOMPARE(grid.isColumnHidden(1), hidden);
        QCOMPARE(grid.columnWidth(1), pixels);
        // A new width must also bring back a column that a width of 0 had hidden.
        grid.setColWidth(1, 1500);
        QVERIFY(!grid.isColumnHidden(1));
        QCOMPARE(grid.columnWidth(1), 100);
        // New columns come at the default width.
        grid.setCols(12);
        // Starts at 7 because columns 0 to 6 were there before the growth to twelve.
        for (int c = 7; c < 12; ++c) {
            QVERIFY(!grid.isColumnHidden(c));
            QCOMPARE(grid.columnWidth(c), grid.horizontalHeader()->defaultSectionSize());
        }
    }

    void fixedColumnIsGrey() {
        FlexGrid grid;
        prepare(grid);
        Fill(grid, 1);
        // One fixed column is the default. Only cells of fixed columns have a background of their
        // own, and with setFixedCols(0) the first column loses it.
        QVERIFY(grid.model()->index(0, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(!grid.model()->index(0, 1).data(Qt::BackgroundRole).isValid());
        grid.setFixedCols(0);
        QVERIFY(!grid.model()->index(0, 0).data(Qt::BackgroundRole).isValid());
    }

    void clickMakesADataRowCurrent() {
        FlexGrid grid;
        prepare(grid);
        QCOMPARE(grid.row(), 0);
        grid.resize(500, 300);
        grid.setColWidth(0, 0);
        Fill(grid, 5);
        // Filling must not select a row; 0, the header's number, means that no data row is
        // current.
        QCOMPARE(grid.row(), 0);
        QList<int> rowsClicked;
        // Reads row() inside the handler, which shows that the current row has already moved when
        // clicked is emitted. Handlers depend on that order.
        connect(&grid, &FlexGrid::clicked, [&] { rowsClicked << grid.row(); });
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Model row 2 is grid row 3, filled by Row(2), hence the 3 and the 240100002 expected
        // below. Column 1 is used because column 0 is hidden and has no area to click.
        const QRect cell = grid.visualRect(grid.model()->index(2, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(rowsClicked, QList<int>{3});
        QCOMPARE(grid.textMatrix(grid.row(), 1), QString::number(240100002));
        grid.setRows(1);
        // The row that was current has gone, so the number must fall back to 0 and not point past
        // the end.
        QCOMPARE(grid.row(), 0);
    }

    void topRowScrolls() {
        FlexGrid grid;
        prepare(grid);
        grid.resize(500, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // With no data rows there is nothing to scroll, and the top row is reported as 0. Once
        // filled, the first data row is 1.
        QCOMPARE(grid.topRow(), 0);
        Fill(grid, 100);
        QCOMPARE(grid.topRow(), 1);
        grid.setTopRow(50);
        QCOMPARE(grid.topRow(), 50);
        // A row added after scrolling must not upset later scrolling; the grid now holds 101 data
        // rows, enough for row 90 to stand at the top.
        grid.addRow(Row(100));
        grid.setTopRow(90);
        QCOMPARE(grid.topRow(), 90);
        grid.setTopRow(0);  // the header row: back to the first data row
        QCOMPARE(grid.topRow(), 1);
    }

    // A long fill tells the view once, not once per row.
    void fillTellsTheViewOnce() {
        FlexGrid grid;
        prepare(grid);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy inserted(grid.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(grid.model(), &QAbstractItemModel::modelReset);
        Fill(grid, 50000);
        QCOMPARE(inserted.count(), 0);
        // A reset lets the view lay itself out once. With a rowsInserted for each of the 50000
        // rows, it would do that work 50000 times.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(grid.rows(), 50001);
        QCOMPARE(grid.model()->rowCount(), 50000);
        // Row() counts from 0 and the header takes grid row 0, so grid row 50000 holds Row(49999).
        QCOMPARE(grid.textMatrix(50000, 1), QString::number(240100000 + 49999));
        // Outside a fill, rows arrive one by one.
        grid.addRow(Row(50000));
        QCOMPARE(inserted.count(), 1);
    }

    void millionRowsStayCompact() {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the address sanitizer's own memory hides the grid's");
#endif
        // Taken before the grid exists, so that the difference is what the grid adds. The check
        // that follows also catches the -1 of a failed read.
        const qint64 before = ResidentBytes();
        QVERIFY(before > 0);
        {
            FlexGrid grid;
            prepare(grid);
            Fill(grid, 1000000);
            const qint64 growth = ResidentBytes() - before;
            qInfo("1,000,000 rows x 6 cells: %lld MB", growth >> 20);
            // The shift binds tighter than the comparison: the limit is 150 * 1048576 bytes, about
            // 157 for a row or 26 for a cell, bookkeeping included. The texts of a late row take
            // about 45 bytes in UTF-8.
            QVERIFY2(growth < 150ll << 20, qPrintable(QString::number(growth >> 20) + " MB"));
            QCOMPARE(grid.textMatrix(1000000, 1), QString::number(240100000 + 999999));
            QCOMPARE(grid.textMatrix(500000, 5), QStringLiteral("2023级1班"));
        }
    }

    // The fast fill of UTF-8 texts reads back as the texts themselves, a length of more than
    // one byte's worth and missing cells included.
    void utf8RowsReadBack_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("ascii and Chinese") << QStringList{"0601", "2003-2004-1", "离散数学", "58"};
        QTest::newRow("empty cells") << QStringList{"", "x", "", ""};
        // 300 characters of three bytes each make 900 bytes, so neither the character count nor
        // the byte count fits in one byte.
        QTest::newRow("a long text") << QStringList{QString(300, QChar(u'长')), "a", "b", "c"};
        QTest::newRow("missing cells") << QStringList{"only"};
    }
    void utf8RowsReadBack() {
        QFETCH(QStringList, texts);
        CellStore store;
        // One header row of four columns, so the two rows appended below are rows 1 and 2.
        store.resize(1, 4);
        std::vector<QByteArray> bytes;
        std::vector<std::string_view> cells;
        for (const QString& text : texts) bytes.push_back(text.toUtf8());
        // The views point into the byte arrays, so these must stay alive and unchanged until
        // appendRow has taken the cells.
        for (const QByteArray& b : bytes) cells.emplace_back(b.constData(), b.size());
        store.appendRow(cells);
        // The same texts through the other overload, so both ways in must read back alike.
        store.appendRow(texts);
        for (int c = 0; c < 4; ++c) {
            // A row may be shorter than the store is wide; the cells it leaves out read as empty.
            const QString text = c < texts.size() ? texts[c] : QString();
            QCOMPARE(store.text(1, c), text);
            QCOMPARE(store.text(2, c), text);
        }
    }

    // A grid emptied for a new query gives its rows' memory back before the new rows come,
    // however it was filled; the header row stays.
    void emptiedGridGivesItsMemoryBack_data() {
        QTest::addColumn<bool>("reserved");
        QTest::newRow("grown row by row") << false;
        QTest::newRow("reserved for the fill") << true;
    }
    void emptiedGridGivesItsMemoryBack() {
        QFETCH(bool, reserved);
        CellStore store;
        store.resize(1, 6);
        store.setText(0, 2, QStringLiteral("学生班号"));
        // Room for 200000 rows and 12 bytes of text a cell, 14,400,000 bytes in all. The reserved
        // room must be given back as well, not only what was used.
        if (reserved) store.reserve(200000, 200000 * 6 * 12);
        for (int r = 1; r <= 200000; ++r) store.appendRow(Row(r));
        const std::size_t full = store.heldBytes();
        // Makes sure the store really held something, at least 4 bytes a cell or 4,800,000 in all.
        // Otherwise the comparison with a hundredth of it would prove little.
        QVERIFY(full > 200000u * 6 * 4);
        store.resize(1, 6);
        QCOMPARE(store.rows(), 1);
        QCOMPARE(store.text(0, 2), QStringLiteral("学生班号"));
        QVERIFY2(store.heldBytes() < full / 100, qPrintable(QString::number(store.heldBytes())));
    }

    // Marking rows (the "已删除" of deleted records) and rewriting cells keeps the pool small.
    void rewrittenCellsDoNotPileUp() {
        CellStore store;
        store.resize(1, 6);
        for (int r = 1; r <= 1000; ++r) store.appendRow(Row(r));
        // 50 rounds over 6000 cells make 300000 writes of 10 or 11 UTF-8 bytes, over 3 MB if
        // replaced texts were never reclaimed. The limit below is 216,000 bytes, about three times
        // the 66,000 that the last round's texts need.
        for (int round = 0; round < 50; ++round) {
            for (int r = 1; r <= 1000; ++r) {
                for (int c = 0; c < 6; ++c) store.setText(r, c, QString("已删除%1").arg(round));
            }
        }
        QCOMPARE(store.text(1000, 5), QStringLiteral("已删除49"));
        QCOMPARE(store.text(1, 0), QStringLiteral("已删除49"));
        QVERIFY2(store.poolBytes() < 3 * 1000 * 6 * 12,
                 qPrintable(QString::number(store.poolBytes())));
    }

    // One editable column: keys as the operator presses them, then what the cells hold, which
    // rows raised an edit and where the current row stands. "Esc" "Ret" "Up" "Down" "Del" are
    // keys; anything else is typed.
    void editableColumnKeys_data() {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QList<int>>("edited");
        QTest::addColumn<int>("current");
        const QStringList stored{"a", "b", "c"};
        // From row 1, "75" replaces "a" without any key to open the editor. Enter stores it,
        // raises one edit for row 1 and moves to row 2.
        QTest::newRow("typing replaces, Enter moves down")
            << 1 << QStringList{"75", "Ret"} << QStringList{"75", "b", "c"} << QList<int>{1} << 2;
        QTest::newRow("the down arrow ends the edit too")
            << 1 << QStringList{"7", "Down"} << QStringList{"7", "b", "c"} << QList<int>{1} << 2;
        QTest::newRow("the up arrow ends it and goes back")
            << 2 << QStringList{"7", "Up"} << QStringList{"a", "7", "c"} << QList<int>{2} << 1;
        // The last Enter finds no row below and stays on row 3, but it still stores the mark.
        QTest::newRow("a column of marks")
            << 1 << QStringList{"1", "Ret", "2", "Ret", "3", "Ret"} << QStringList{"1", "2", "3"}
            << QList<int>{1, 2, 3} << 3;
        // Moving on without typing raises no edit, so the list of edited rows stays empty.
        QTest::newRow("Enter alone moves on")
            << 1 << QStringList{"Ret", "Ret"} << stored << QList<int>{} << 3;
        // Delete works without opening an editor, counts as an edit and leaves the current row
        // where it is.
        QTest::newRow("Delete empties the cell")
            << 2 << QStringList{"Del"} << QStringList{"a", "", "c"} << QList<int>{2} << 2;
        QTest::newRow("Esc drops the edit")
            << 1 << QStringList{"9", "Esc"} << stored << QList<int>{} << 1;
    }
    void editableColumnKeys() {
        QFETCH(int, startRow);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, cells);
        QFETCH(QList<int>, edited);
        QFETCH(int, current);
        FlexGrid grid;
        grid.setCols(3);
        grid.setRows(1);
        for (const char* text : {"a", "b", "c"}) grid.addRow({QString::fromLatin1(text), "x", "y"});
        grid.setEditableCol(0);
        grid.show();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        grid.setEditRow(startRow);
        // Created after the grid is filled and placed, so it records only what the keys cause.
        QSignalSpy spy(&grid, &FlexGrid::cellEdited);
        const QMap<QString, Qt::Key> named{{"Esc", Qt::Key_Escape},
                                           {"Ret", Qt::Key_Return},
                                           {"Up", Qt::Key_Up},
                                           {"Down", Qt::Key_Down},
                                           {"Del", Qt::Key_Delete}};
        for (const QString& key : keys) {
            if (named.contains(key)) {
                // Keys are sent to the grid itself, also while a cell editor is open, so the grid
                // has to see that they reach the editor.
                QTest::keyClick(&grid, named.value(key));
            } else {
                QTest::keyClicks(&grid, key);
            }
        }
        QStringList texts;
        for (int row = 1; row < grid.rows(); ++row) texts << grid.textMatrix(row, 0);
        QCOMPARE(texts, cells);
        QList<int> rows;
        for (const QList<QVariant>& args : spy) {
            // The signal carries the grid row, then the column, which must be the editable one.
            rows << args.at(0).toInt();
            QCOMPARE(args.at(1).toInt(), 0);
        }
        QCOMPARE(rows, edited);
        QCOMPARE(grid.row(), current);
        // The other columns take no typing.
        QCOMPARE(grid.textMatrix(1, 1), "x");
    }

    // Whichever cell of the row the operator stands on, typing goes into the editable one;
    // texts set from code raise no edit; the editor takes no hidden character.
    void typingGoesToTheEditableCell() {
        FlexGrid grid;
        grid.setCols(3);
        grid.setRows(1);
        grid.addRow({"k", "S001", "90"});
        grid.setEditableCol(2);
        grid.show();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        QSignalSpy edits(&grid, &FlexGrid::cellEdited);
        QSignalSpy typing(&grid, &FlexGrid::cellTyping);
        grid.setTextMatrix(1, 2, "91");
        QVERIFY(edits.isEmpty());
        // Model row 0 is grid row 1, and column 1 holds "S001", which is not editable. The typing
        // must land in column 2 all the same.
        grid.setCurrentIndex(grid.model()->index(0, 1));
        QTest::keyClicks(&grid, "8");
        QVERIFY(grid.cellEditor());
        // U+200B is a space of zero width, which would be stored unseen. It goes straight to the
        // editor, between the two visible digits.
        QTest::sendKeyEvent(QTest::Click, grid.cellEditor(), Qt::Key_unknown,
                            QString(QChar(0x200B)), Qt::NoModifier);
        QTest::keyClicks(&grid, "5");
        // The third argument is the text so far. It is "85", so the "91" was replaced and the
        // hidden character dropped.
        QCOMPARE(typing.last().at(2).toString(), "85");
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.textMatrix(1, 1), "S001");
        QCOMPARE(grid.textMatrix(1, 2), "85");
        // Two digits were typed, but the edit is reported once, when Enter ends it.
        QCOMPARE(edits.size(), 1);
    }

    void markedCellsGoWithTheirRows() {
        FlexGrid grid;
        grid.setCols(2);
        grid.setRows(1);
        grid.addRow({"a", "1"});
        grid.addRow({"b", "2"});
        grid.setCellMarked(2, 1, true);
        QVERIFY(grid.cellMarked(2, 1));
        QVERIFY(!grid.cellMarked(1, 1));
        // Grid row 2 is model row 1. The mark must show as a background, and one that differs from
        // that of the unmarked cell above it.
        const QVariant paint = grid.model()->data(grid.model()->index(1, 1), Qt::BackgroundRole);
        QVERIFY(paint.isValid());
        QVERIFY(paint != grid.model()->data(grid.model()->index(0, 1), Qt::BackgroundRole));
        // Drops grid row 2 with its mark. The row added next gets the same number, so a mark kept
        // by number alone would turn up on it.
        grid.setRows(2);
        grid.addRow({"c", "3"});
        QVERIFY(!grid.cellMarked(2, 1));
    }
};

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
