/*
 * Checks how key events become key codes and characters, and how Enter and Tab move the focus
 * between controls. Each test gets a new window with four text boxes; the focus tests show it and
 * wait until it is active before they send keys. AdvanceOnEnter() is called from a key-down
 * handler or directly, and the move it causes comes later, so the tests poll for the new focus
 * instead of reading it at once. The order of the moves comes from SetTabOrder() or, where that is
 * not called, from the order in which the boxes were created.
 */
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QTimer>
#include <QtTest>
#include <array>
#include <memory>

#include "forms/form.h"
#include "forms/keyboard.h"
#include "forms/listbox.h"
#include "forms/textbox.h"

using namespace forms;

class TestKeyboard : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;
    // The window owns the boxes. The pointers are valid from init() to cleanup(), and the next
    // init() replaces all four.
    std::array<TextBox*, 4> boxes_{};

    // Widgets get the keyboard focus only in an active window, so a test stops here if activation
    // fails, not later at a puzzling focus check.
    bool showWindow() {
        window_->show();
        return QTest::qWaitForWindowActive(window_.get());
    }

    // The focus may arrive only after events have been processed, so this waits for it and returns
    // false if it does not come in time.
    bool focusOn(QWidget* widget) {
        widget->setFocus();
        return QTest::qWaitFor([widget] { return widget->hasFocus(); });
    }

    // Gives -1 when the focus is on something outside the array, such as a list or an extra box,
    // so a Tab that lands there shows up in the comparison.
    int focusedBox() const {
        for (int i = 0; i < int(boxes_.size()); ++i) {
            if (boxes_[i]->hasFocus()) return i;
        }
        return -1;
    }

  private Q_SLOTS:
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 300);
        for (int i = 0; i < int(boxes_.size()); ++i) {
            // Box 1 takes several lines, so an Enter that reaches it leaves a newline in its text,
            // which a test can check.
            boxes_[i] = new TextBox(window_.get(),
                                    i == 1 ? TextBox::Kind::MultiLine : TextBox::Kind::SingleLine);
            boxes_[i]->setGeometry(10, 10 + 50 * i, 200, 40);
        }
    }
    // Deleting the window also deletes the children that a test added to it, such as a list or a
    // label.
    void cleanup() { window_.reset(); }

    // The key code names the key and the character code names what it types, so the two columns
    // often differ. A key that types no character for the handler has 0 in the second.
    void keyCodes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("keyAscii");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
        // The key code of a letter is that of its capital, with or without Shift: 65 for A, while
        // the character typed is 97.
        QTest::newRow("a") << int(Qt::Key_A) << none << "a" << 65 << 97;
        QTest::newRow("shift Z") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << "Z" << 90 << 90;
        QTest::newRow("0") << int(Qt::Key_0) << none << "0" << 48 << 48;
        // The keypad modifier changes only the key code: 9 gives 105 here, but the character is 57
        // as on the main keys.
        QTest::newRow("keypad 9") << int(Qt::Key_9) << keypad << "9" << 105 << 57;
        QTest::newRow("point") << int(Qt::Key_Period) << none << "." << 190 << 46;
        QTest::newRow("keypad point") << int(Qt::Key_Period) << keypad << "." << 110 << 46;
        QTest::newRow("Enter") << int(Qt::Key_Return) << none << "\r" << 13 << 13;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << keypad << "\r" << 13 << 13;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << "\t" << 9 << 0;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << "\x1b" << 27 << 27;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "\b" << 8 << 8;
        // Key code 46 is Delete, while character 46 is the point above. Delete and Tab carry text
        // in the event and still must give character 0.
        QTest::newRow("Delete") << int(Qt::Key_Delete) << none << "\x7f" << 46 << 0;
        QTest::newRow("F1") << int(Qt::Key_F1) << none << "" << 112 << 0;
        QTest::newRow("ctrl V") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << "\x16" << 86 << 22;
        // A character with no key of its own gives key code 0, and its character code is the full
        // Unicode value, not cut to a byte.
        QTest::newRow("Chinese character") << int(Qt::Key_unknown) << none << "男" << 0 << 0x7537;
    }
    void keyCodes() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(int, keyCode);
        QFETCH(int, keyAscii);
        // The event is built by hand and passed straight to the two functions, so this test needs
        // neither a shown window nor the focus.
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCOMPARE(KeyDownCode(event), keyCode);
        QCOMPARE(KeyPressCharacter(event), keyAscii);
    }

    // Enter moves the focus on once, after the handlers of the Enter key have run; the box
    // still gets the Enter itself.
    void enterAdvancesAfterTheHandler() {
        QVERIFY(showWindow());
        QVERIFY(focusOn(boxes_[1]));
        QStringList seen;
        // The text is recorded after AdvanceOnEnter() has run, so "down 13 in 1" shows both that
        // the code is left at 13 and that the focus has not moved yet.
        connect(boxes_[1], &TextBox::keyDown, [&](int& code) {
            AdvanceOnEnter(code);
            seen << QString("down %1 in %2").arg(code).arg(focusedBox());
        });
        connect(boxes_[1], &TextBox::keyPress,
                [&](int& ch) { seen << QString("press %1 in %2").arg(ch).arg(focusedBox()); });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(seen, QStringList({"down 13 in 1", "press 13 in 1"}));
        QCOMPARE(focusedBox(), 1);
        // The move comes from the event loop, so the check has to poll. Right after the key click,
        // box 1 still has the focus.
        QTRY_COMPARE(focusedBox(), 2);
        // Gives a second move time to happen; it would take the focus on to box 3.
        QTest::qWait(50);
        QCOMPARE(focusedBox(), 2);
        QCOMPARE(boxes_[1]->text(), QStringLiteral("\n"));
    }

    // The lists pass their key-down on too: Enter leaves the list for the next box.
    void enterAdvancesFromAList() {
        auto* list = new ListBox(window_.get());
        list->addItem("奖学金");
        list->setGeometry(220, 10, 70, 100);
        // The list was created after the boxes, so without this order Enter would not lead from it
        // to box 2.
        SetTabOrder({list, boxes_[2]});
        connect(list, &ListBox::keyDown, [](int& code) { AdvanceOnEnter(code); });
        QVERIFY(showWindow());
        QVERIFY(focusOn(list));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(focusedBox(), 2);
    }

    void otherKeyCodesDoNothing_data() {
        QTest::addColumn<int>("keyCode");
        QTest::newRow("Tab") << 9;
        QTest::newRow("Esc") << 27;
        QTest::newRow("A") << 65;
        // The one case that moves the focus. It proves that the setup can show a move, so the
        // cases that stay put mean something.
        QTest::newRow("13, which does move") << 13;
    }
    void otherKeyCodesDoNothing() {
        QFETCH(int, keyCode);
        QVERIFY(showWindow());
        QVERIFY(focusOn(boxes_[0]));
        // Called without a key event: the code passed in alone decides whether the focus moves.
        AdvanceOnEnter(keyCode);
        // A move would come late, so checking at once would pass even for a code that wrongly
        // moves the focus.
        QTest::qWait(50);
        QCOMPARE(focusedBox(), keyCode == 13 ? 1 : 0);
    }

    // The Tab goes to the control that has the focus once the handler is done, also when the
    // handler ran an event loop of its own (a message box does) and moved the focus after it.
    void theTabWaitsForTheHandlersOwnEventLoop() {
        QVERIFY(showWindow());
        QVERIFY(focusOn(boxes_[0]));
        connect(boxes_[0], &TextBox::keyDown, [](int& code) { AdvanceOnEnter(code); });
        connect(boxes_[0], &TextBox::keyPress, [this](int& ch) {
            if (ch != 13) return;
            // The inner loop runs for 50 ms, long enough for a Tab sent too early to be delivered
            // inside it. The focus would then be set to box 2 afterwards and never reach box 3.
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
            boxes_[2]->setFocus();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focusedBox(), 2);
        // The Tab starts from box 2, where the handler put the focus, and not from box 0, where
        // Enter was pressed.
        QTRY_COMPARE(focusedBox(), 3);
    }

    void tabOrderFollowsTheGivenOrder() {
        auto* label = new QLabel("班级编号", window_.get());
        new TextBox(window_.get());  // a box left out of the order
        // The label takes no focus, so Tab goes from box 1 past it to box 0. The extra box would
        // show up as -1 in the visited list.
        SetTabOrder({boxes_[3], boxes_[1], label, boxes_[0], boxes_[2]});
        QVERIFY(showWindow());
        QVERIFY(focusOn(boxes_[3]));
        QList<int> visited;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusedBox();
        }
        QCOMPARE(visited, QList<int>({1, 0, 2}));

        // Hidden and disabled boxes are passed over.
        boxes_[1]->hide();
        // With box 1 hidden and box 0 disabled, the first one after box 3 that can take the focus
        // is box 2.
        boxes_[0]->setEnabled(false);
        QVERIFY(focusOn(boxes_[3]));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedBox(), 2);
    }

    // The screens set their order while building the window, before it goes into the main
    // window's workspace.
    void tabOrderSurvivesTheMoveIntoTheWorkspace() {
        auto* form = new Form;
        std::array<TextBox*, 3> boxes{};
        for (int i = 0; i < 3; ++i) {
            boxes[i] = new TextBox(form);
            boxes[i]->setGeometry(10, 10 + 30 * i, 100, 24);
        }
        // Set while the form has no parent yet; ShowMdiChild() below puts it into the area, and
        // the Tabs must still go from 2 to 0 to 1.
        SetTabOrder({boxes[2], boxes[0], boxes[1]});
        QMdiArea area;
        area.resize(400, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        ShowMdiChild(&area, form);
        boxes[2]->setFocus();
        QTRY_VERIFY(boxes[2]->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(boxes[0]->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(boxes[1]->hasFocus());
    }
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
