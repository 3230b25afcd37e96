// The screens meet only through the tables: what one writes, the next one shows at once.

#include <QAction>
#include <QMdiSubWindow>
#include <QTest>

#include "core/main/frmMain.h"
#include "fixture/gui.h"
#include "fixture/testdb.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/optionbutton.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "menu/screens.h"

using fixture::Find;

namespace {

// Triggers the menu action and then asks the main window for the subwindow under the same name.
// OpenScreen returns null for a screen that is not open, and the result is used unchecked here, so
// menuName must belong to a screen that really gets built.
QWidget* Open(core::frmMain& main, const QString& menuName) {
    Find<QAction>(&main, menuName)->trigger();
    return main.OpenScreen(menuName)->widget();
}

// Picks by text, not by position, so the tests do not depend on the order in which a screen fills
// its list.
void Pick(QWidget* screen, const QString& list, const QString& item) {
    auto* combo = Find<forms::ComboBox>(screen, list);
    combo->setListIndex(combo->findText(item));
}

void Click(QWidget* screen, const QString& button) {
    QTest::mouseClick(Find<forms::PushButton>(screen, button), Qt::LeftButton);
}

}  // namespace

class TestFlow : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void cleanup() { fixture::CloseAllWindows(); }

    void aClassMadeHereCarriesAScoreThatTheLookupShows() {
        fixture::TempDatabase db;
        forms::MessageRecorder messages;
        core::frmMain main(menu::Screens());
        QVERIFY(fixture::ShowActive(&main));

        QWidget* classes = Open(main, "claiMenu");
        Find<forms::TextBox>(classes, "Text1(0)")->setText("C9");
        Find<forms::TextBox>(classes, "Text1(1)")->setText("九班");
        Find<forms::TextBox>(classes, "Text1(2)")->setText("王老师");
        Click(classes, "Command1");
        QCOMPARE(messages.entries(), fixture::Messages{fixture::Msg("班级信息添加成功!", "提示")});

        // The student and the course go straight into the tables; only the class and the score are
        // made through screens. Both rows name C9, the class the first screen has just saved.
        db.Exec(
            "insert into student_Form values ('S9', '李九', '男', '1990-01-01', 'C9', '', "
            "'2006-09-01', '', '')");
        db.Exec("insert into class_Cour values ('C9', '数学')");
        // Emptied so that the next comparison sees the score's message alone, and the count at the
        // end stays at 1.
        messages.clear();

        QWidget* scores = Open(main, "scoiMenu");
        QTest::mouseClick(Find<forms::OptionButton>(scores, "Option1(0)"), Qt::LeftButton);
        Find<forms::TextBox>(scores, "Text1(1)")->setText("2006-1");
        Pick(scores, "Combo1(0)", "C9");
        Pick(scores, "Combo1(1)", "S9");
        Pick(scores, "Combo1(2)", "数学");
        Find<forms::TextBox>(scores, "Text1(2)")->setText("88");
        Click(scores, "Command1");
        QCOMPARE(messages.entries(), fixture::Messages{fixture::Msg("考试信息添加成功!", "提示")});

        QWidget* lookup = Open(main, "sumiMenu");
        // No button follows: setting the student number is enough to make the lookup fill the name
        // and the grid.
        Find<forms::TextBox>(lookup, "Text1(0)")->setText("S9");
        QCOMPARE(Find<forms::TextBox>(lookup, "Text1(1)")->text(), "李九");
        auto* grid = Find<forms::FlexGrid>(lookup, "MSFlexGrid2");
        // Row 0 and column 0 hold no data, so one score makes two rows and the record is read from
        // row 1, column 1 onwards.
        QCOMPARE(grid->rows(), 2);
        QStringList row;
        for (int c = 1; c < grid->cols(); ++c) row << grid->textMatrix(1, c);
        QCOMPARE(row, (QStringList{"2006-1", "C9", "S9", "数学", "88"}));
        QCOMPARE(messages.entries().size(), 1);
    }
};

QTEST_MAIN(TestFlow)
#include "test_flow.moc"
