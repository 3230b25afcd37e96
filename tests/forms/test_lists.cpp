/*
 * Checks when the combo box, the list box and the option button change their choice and when they
 * signal a click. Handlers connected in each test count the clicks or note the text they see, and
 * the test compares that record with the index and text of the control. A choice made from code
 * clicks just as one made with the keyboard or mouse does, while adding items or emptying a combo
 * box does not. The controls live in a window that init() creates and cleanup() deletes.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QtTest>
#include <memory>

#include "forms/combobox.h"
#include "forms/listbox.h"
#include "forms/optionbutton.h"

using namespace forms;

class TestLists : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;

    bool showWindow() {
        window_->show();
        return QTest::qWaitForWindowActive(window_.get());
    }

    // Reads the items in index order, so a comparison also shows that they were not sorted: the
    // 2022 class added last stays last.
    static QStringList items(const ComboBox& combo) {
        QStringList texts;
        for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
        return texts;
    }

  private Q_SLOTS:
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 300);
    }
    void cleanup() { window_.reset(); }

    // Qt chooses the first item added to an empty list, and signals; the list does neither.
    void comboAddingChoosesNothing() {
        // The combo box is on the stack although the window is its parent. It is destroyed when
        // the test returns, before cleanup() deletes the window, and leaves its parent's children
        // then, so it is not deleted twice.
        ComboBox combo(window_.get());
        int clicks = 0;
        // Connected before the first addItem(), so a click caused by adding would be counted.
        connect(&combo, &ComboBox::clicked, [&] { ++clicks; });
        combo.addItem("2023级1班");
        combo.addItem("2023级2班");
        combo.addItem("2022级1班");
        QCOMPARE(combo.listIndex(), -1);
        QCOMPARE(combo.text(), QString());
        QCOMPARE(items(combo), QStringList({"2023级1班", "2023级2班", "2022级1班"}));
        QCOMPARE(clicks, 0);
    }

    void comboSetIndexAlwaysClicks_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("text");
        QTest::newRow("another index") << 0 << 2 << "c";
        QTest::newRow("the same index") << 1 << 1 << "b";
        // Index -1 takes the choice away; that clicks too, and the handler sees an empty text.
        QTest::newRow("none") << 1 << -1 << "";
    }
    void comboSetIndexAlwaysClicks() {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, text);
        ComboBox combo(window_.get());
        for (const char* item : {"a", "b", "c"}) combo.addItem(item);
        QStringList seen;  // the text as each click handler sees it
        // Reading the text inside the handler proves that the new choice is already in place when
        // the click is signalled.
        connect(&combo, &ComboBox::clicked, [&] { seen << combo.text(); });
        combo.setListIndex(first);
        combo.setListIndex(second);
        // For the row 1, 1 this expects "b" twice: setting the index it already has still clicks.
        QCOMPARE(seen, QStringList({combo.itemText(first), text}));
        QCOMPARE(combo.listIndex(), second);
    }

    void comboEmptyingLeavesNoText() {
        ComboBox combo(window_.get());
        combo.addItem("a");
        combo.setListIndex(0);
        int clicks = 0;
        // Connected after the item was chosen, so only a click from clear() could raise the count.
        connect(&combo, &ComboBox::clicked, [&] { ++clicks; });
        combo.clear();
        QCOMPARE(combo.text(), QString());
        QCOMPARE(combo.listIndex(), -1);
        QCOMPARE(clicks, 0);
    }

    void comboPickByTheOperatorClicks() {
        auto* combo = new ComboBox(window_.get());
        for (const char* item : {"a", "b", "c"}) combo->addItem(item);
        QStringList seen;
        connect(combo, &ComboBox::clicked, [&] { seen << combo->text(); });
        QVERIFY(showWindow());
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        // With nothing chosen, Down on the closed combo box picks the first item and clicks at
        // once.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(seen, QStringList{"a"});

        combo->showPopup();
        QAbstractItemView* view = combo->view();
        // The popup's view has to hold the focus before the keys are sent to it.
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        // The two Downs go from a over b to c without a click; only Return makes the choice, so
        // "b" is missing from the record.
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(seen, QStringList({"a", "c"}));
    }

    void comboKeyDownGivesTheKeyCode() {
        ComboBox combo(window_.get());
        QList<int> codes;
        connect(&combo, &ComboBox::keyDown, [&](int& code) { codes << code; });
        // The window is not shown; QTest sends the key directly to the combo box, so no focus is
        // needed.
        QTest::keyClick(&combo, Qt::Key_Return);
        QCOMPARE(codes, QList<int>{13});
    }

    void listBoxSelection() {
        auto* list = new ListBox(window_.get());
        list->setGeometry(10, 10, 200, 200);
        for (const char* item : {"奖学金", "三好学生", "警告"}) list->addItem(item);
        QStringList seen;
        connect(list, &ListBox::clicked, [&] { seen << list->text(); });
        QCOMPARE(list->listIndex(), -1);
        QCOMPARE(list->text(), QString());

        // The focus makes a row current in Qt; nothing is selected by it.
        QVERIFY(showWindow());
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->listIndex(), -1);
        QCOMPARE(list->text(), QString());
        // The first arrow key then chooses the first item, not the one after Qt's current row.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->listIndex(), 0);

        // Choosing from code clicks as the arrow key did, so the record now holds two texts.
        list->setListIndex(1);
        QCOMPARE(seen, (QStringList{"奖学金", "三好学生"}));
        // The item's rectangle is in viewport coordinates, so the click has to go to the viewport
        // and not to the list itself.
        const QRect itemRect = list->visualItemRect(list->item(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemRect.center());
        QCOMPARE(list->listIndex(), 2);
        // Up moves from item 2 back to item 1, whose text is therefore recorded a second time.
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(seen, QStringList({"奖学金", "三好学生", "警告", "三好学生"}));
        QCOMPARE(list->itemText(0), QStringLiteral("奖学金"));
    }

    void listBoxKeyDownGivesTheKeyCode() {
        ListBox list(window_.get());
        list.addItem("a");
        QList<int> codes;
        connect(&list, &ListBox::keyDown, [&](int& code) { codes << code; });
        QTest::keyClick(&list, Qt::Key_Return);
        QTest::keyClick(&list, Qt::Key_Escape);
        QCOMPARE(codes, QList<int>({13, 27}));
    }

    void optionButtonChosenFromCodeClicks() {
        std::array<OptionButton*, 2> options = {new OptionButton("添加", window_.get()),
                                                new OptionButton("查询", window_.get())};
        for (OptionButton* option : options) option->adjustSize();
        options[1]->move(0, 30);
        QList<int> clicks;
        for (int i = 0; i < 2; ++i) {
            // The index is captured by value, because the loop variable is gone by the time a
            // click arrives.
            connect(options[i], &OptionButton::clicked, [&clicks, i] { clicks << i; });
        }
        options[1]->setValue(true);
        QCOMPARE(clicks, QList<int>{1});
        // Choosing the first option turns the second off, and the one turned off does not click:
        // only 0 is added.
        options[0]->setValue(true);
        QCOMPARE(clicks, QList<int>({1, 0}));
        QVERIFY(!options[1]->value());
        QTest::mouseClick(options[1], Qt::LeftButton);
        QCOMPARE(clicks, QList<int>({1, 0, 1}));
        // Turning off the chosen option leaves neither chosen and adds no click, so the count
        // stays at three.
        options[1]->setValue(false);
        QVERIFY(!options[0]->value() && !options[1]->value());
        QCOMPARE(clicks.size(), 3);
    }
};

QTEST_MAIN(TestLists)
#include "test_lists.moc"
