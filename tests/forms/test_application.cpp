/*
 * Checks the look that InstallProgramLook sets up, as it reaches the user: the font of a plain
 * control, texts cut off in a grid, its tooltips and the caption of a message box button.
 * initTestCase runs before the other tests, which count on the look being in place. The grid tests
 * each fill their own FlexGrid through Prepare, with one row that fits in two columns and
 * overflows the third.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include "forms/application.h"
#include "forms/grid.h"
#include "forms/messagebox.h"

using namespace forms;

// The program's look: the face the layouts were made for, and Qt's own texts in Chinese.
class TestApplication : public QObject {
    Q_OBJECT

    // A register-like grid: a student number column of 1000 twips, a telephone column of
    // 1200 and a narrow one that cannot hold its text.
    static void Prepare(FlexGrid& grid) {
        grid.setRows(1);
        grid.setCols(3);
        grid.setColWidth(0, 1000);
        grid.setColWidth(1, 1200);
        grid.setColWidth(2, 300);
        grid.addRow({"20240101", "13800138000", "家庭住址很长"});
        grid.resize(400, 200);
    }

  private Q_SLOTS:
    void initTestCase() { InstallProgramLook(); }

    void controlsWithoutAFaceDrawInSong9() {
        QLineEdit box;
        // QFontInfo tells the face really matched, which may differ from the one the font asks
        // for.
        const QFontInfo info(box.font());
        QVERIFY2(info.family().contains(QStringLiteral("UMing")) ||
                     info.family().contains(QStringLiteral("Serif CJK")),
                 qPrintable(info.family()));
        QCOMPARE(box.font().pointSizeF(), kDefaultPointSize);
    }

    // Student numbers and telephones are what tells rows apart: their columns show them whole.
    void keyColumnsShowTheirTextWhole() {
        FlexGrid grid;
        Prepare(grid);
        for (int col : {0, 1})
            QVERIFY2(
                grid.cutOffText(1, col).isEmpty(),
                qPrintable(QStringLiteral("%1 px of text in a %2 px column")
                               .arg(grid.fontMetrics().horizontalAdvance(grid.textMatrix(1, col)))
                               .arg(grid.columnWidth(col))));
        QCOMPARE(grid.cutOffText(1, 2), QStringLiteral("家庭住址很长"));
    }

    void tooltipShowsACutOffCellWhole() {
        FlexGrid grid;
        Prepare(grid);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const auto tipAt = [&grid](int col) {
            // Model row 0 is the row that cutOffText counts as 1, below the headings.
            const QPoint pos = grid.visualRect(grid.model()->index(0, col)).center();
            QHelpEvent event(QEvent::ToolTip, pos, grid.viewport()->mapToGlobal(pos));
            QApplication::sendEvent(grid.viewport(), &event);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // Column 0 goes first, as a tip still showing from column 2 would be taken for its own.
        QCOMPARE(tipAt(0), QString());
        QCOMPARE(tipAt(2), QStringLiteral("家庭住址很长"));
    }

    void standardButtonsReadChinese() {
        QString okText;
        // MsgBox blocks until the box is closed, so the click is queued beforehand and runs inside
        // the box's own event loop. Without it the test would wait forever.
        QTimer::singleShot(0, [&okText] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            okText = box->button(QMessageBox::Ok)->text();
            box->button(QMessageBox::Ok)->click();
        });
        MsgBox(QStringLiteral("班级信息添加成功!"), QStringLiteral("提示"));
        QCOMPARE(okText, QStringLiteral("确定"));
    }
};

QTEST_MAIN(TestApplication)
#include "test_application.moc"
