/*
 * Drives the text box in both its kinds through keys, mouse, clipboard and input method events,
 * and compares its text, selection and order of signals with what is expected. Each test row gets
 * a fresh window, and its boxes are placed in it one below the other. Tests about typing send keys
 * straight to the box without showing the window; those about focus first show the window and wait
 * until it is active. Handlers connected to the signals either record what they see in a list or
 * change the key, the character or the lock, as a screen would.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

#include "base/characters.h"
#include "fixture/entry.h"
#include "forms/messagebox.h"
#include "forms/textbox.h"

using namespace forms;
using Kind = TextBox::Kind;

class TestTextBox : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;

    // Places a new box below the earlier ones. The new box is already among the window's children
    // when they are counted, hence the minus one: the first gets top 10, the second 80. The step
    // of 70 leaves a gap even below a multi-line box, which is 60 high, so a click in the middle
    // of one box never lands on another.
    TextBox* addBox(Kind kind = Kind::SingleLine) {
        auto* box = new TextBox(window_.get(), kind);
        const int index = static_cast<int>(window_->findChildren<TextBox*>().size()) - 1;
        box->setGeometry(10, 10 + 70 * index, 200, kind == Kind::MultiLine ? 60 : 24);
        return box;
    }

    // Needed before a test relies on hasFocus() or focus signals: Qt gives the keyboard focus only
    // to a widget in the active window. The result must be checked, since activation can time out.
    bool showWindow() {
        window_->show();
        return QTest::qWaitForWindowActive(window_.get());
    }

    // Gives a test one row for each kind of box. The column name must stay "kind", because the
    // tests fetch it by that name.
    static void addKinds() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("single line") << Kind::SingleLine;
        QTest::newRow("multi-line") << Kind::MultiLine;
    }

  private Q_SLOTS:
    // Qt Test runs this before every data row, so no text, lock or handler carries over from one
    // row to the next.
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(320, 300);
    }
    // Runs after a failed row as well. Destroying the window destroys the boxes in it, so the
    // tests never delete a box themselves.
    void cleanup() { window_.reset(); }

    void codeSetTextIsNeverCut_data() { addKinds(); }
    void codeSetTextIsNeverCut() {
        QFETCH(Kind, kind);
        TextBox* box = addBox(kind);
        box->setMaxLength(4);
        box->setText("2024010001");
        QCOMPARE(box->text(), QStringLiteral("2024010001"));
        // Over the limit, the text may shrink but not grow.
        QTest::keyClick(box, Qt::Key_End);
        // Going from ten characters to nine is accepted although nine is still over the limit of
        // four. The "7" typed next would lead back to ten and is refused.
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QStringLiteral("202401000"));
        QTest::keyClicks(box, "7");
        QCOMPARE(box->text(), QStringLiteral("202401000"));
    }

    void typingStopsAtTheLimit_data() { addKinds(); }
    void typingStopsAtTheLimit() {
        QFETCH(Kind, kind);
        TextBox* box = addBox(kind);
        box->setMaxLength(3);
        QTest::keyClicks(box, "abcde");
        QCOMPARE(box->text(), QStringLiteral("abc"));
        // A limit of 0 means no limit: the box is full at "abc", and after this line "de" goes in
        // as well.
        box->setMaxLength(0);
        QTest::keyClicks(box, "de");
        QCOMPARE(box->text(), QStringLiteral("abcde"));
    }

    void pastingStopsAtTheLimit_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("expected");
        QTest::newRow("single line, fits") << Kind::SingleLine << "cd"
                                           << "abcd";
        QTest::newRow("single line, too long") << Kind::SingleLine << "cde"
                                               << "ab";
        QTest::newRow("multi-line, fits") << Kind::MultiLine << "cd"
                                          << "abcd";
        QTest::newRow("multi-line, too long") << Kind::MultiLine << "cde"
                                              << "ab";
    }
    // The box holds two of at most four characters. Pasting "cd" fills it exactly; pasting "cde"
    // would make five, and the box keeps "ab" instead of taking the part that fits.
    void pastingStopsAtTheLimit() {
        QFETCH(Kind, kind);
        QFETCH(QString, clip);
        QFETCH(QString, expected);
        TextBox* box = addBox(kind);
        box->setMaxLength(4);
        QTest::keyClicks(box, "ab");
        QApplication::clipboard()->setText(clip);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), expected);
    }

    // The length limit, the hidden characters and a box's own rule on every way in. Keys come
    // one by one, so typing keeps what fits; anything else comes whole and is taken or refused
    // whole.
    void everyWayInMeetsTheSameRules_data() {
        QTest::addColumn<int>("path");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("decimal");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("typed");
        // One entry to try: "before" is typed first, then "input" arrives by the way under test.
        // "whole" is the text expected when the input comes in one piece, "typed" when it comes
        // key by key. With limit 4, "ab" and then "cde" gives "ab" in one piece but "abcd" by
        // keys.
        struct Case {
            const char* name;
            Kind kind;
            bool decimal;
            int limit;
            QString before, input, whole, typed;
        };
        const Kind one = Kind::SingleLine;
        const Kind lines = Kind::MultiLine;
        // Where "whole" equals "before", a single refused character has sunk the entire input,
        // while "typed" loses just that character. The strings built from UTF-16 are given their
        // length because one of them holds a zero unit, at which a plain literal would end.
        const Case cases[] = {
            {"fits", one, false, 4, "ab", "cd", "abcd", "abcd"},
            {"too long", one, false, 4, "ab", "cde", "ab", "abcd"},
            {"too long, lines", lines, false, 4, "ab", "cde", "ab", "abcd"},
            {"Chinese", lines, false, 30, "", "张三路", "张三路", "张三路"},
            {"Chinese too long", lines, false, 2, "", "张三路", "", "张三"},
            {"emoji", one, false, 0, "a", "😀", "a😀", "a😀"},
            {"right-to-left mark", one, false, 0, "", "\u200fS001", "", "S001"},
            {"left-to-right mark", lines, false, 0, "", "S001\u200e", "", "S001"},
            {"override", one, false, 0, "", "\u202e三张", "", "三张"},
            {"isolate", lines, false, 0, "", "\u2067a\u2069", "", "a"},
            {"zero width", one, false, 0, "S", "\u200b1", "S", "S1"},
            {"joiner", lines, false, 0, "S", "\u200d1", "S", "S1"},
            {"byte order mark", one, false, 0, "", "a\ufeffb", "", "ab"},
            {"NUL", one, false, 0, "", QString::fromUtf16(u"a\u0001b\u0000c", 5), "", "abc"},
            {"control, lines", lines, false, 0, "", QString::fromUtf16(u"a\u0001b", 3), "", "ab"},
            {"tab", one, false, 0, "", "a\tb", "", "ab"},
            // A key that brings a tab but is not Tab types it in Qt's editor of several lines.
            {"tab, lines", lines, false, 0, "", "a\tb", "", "ab"},
            {"DEL and C1", one, false, 0, "", "a\u007f\u0085b", "", "ab"},
            {"line separator, lines", lines, false, 0, "", "a\u2028b", "", "ab"},
            {"word joiner", one, false, 0, "", "a\u2060b", "", "ab"},
            {"line break, one line", one, false, 0, "", "a\nb", "", "ab"},
            {"line break, lines", lines, false, 0, "", "a\nb", "a\nb", "a\nb"},
            {"decimal", one, true, 10, "8", "5.5", "85.5", "85.5"},
            {"decimal, letter", one, true, 10, "", "9x", "", "9"},
            {"decimal, letters", one, true, 10, "", "abc", "", ""},
            {"decimal, wide digits", one, true, 10, "", "９０", "", ""},
            {"decimal, emoji", one, true, 10, "", "9😀", "", "9"},
        };
        // Crosses each way of entry with each case, so a case added above is tried on every way.
        // The way's name leads the row name, which keeps the names distinct. The way travels as an
        // int and is cast back in the test.
        for (const auto& [path, pathName] : fixture::kEntryWays) {
            for (const Case& c : cases) {
                QTest::addRow("%s: %s", pathName, c.name)
                    << int(path) << c.kind << c.decimal << c.limit << c.before << c.input << c.whole
                    << c.typed;
            }
        }
    }
    void everyWayInMeetsTheSameRules() {
        QFETCH(int, path);
        QFETCH(Kind, kind);
        QFETCH(bool, decimal);
        QFETCH(int, limit);
        QFETCH(QString, before);
        QFETCH(QString, input);
        QFETCH(QString, whole);
        QFETCH(QString, typed);
        TextBox* box = addBox(kind);
        box->setMaxLength(limit);
        // The rule is set before "before" is typed, so that text has to satisfy it too, as the "8"
        // of the decimal case does.
        if (decimal) box->setCharacterRule(base::IsDecimalCharacter);
        // The box must really hold the focus before the text is entered, so that ways of entry
        // that depend on the focus reach it.
        QVERIFY(showWindow());
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClicks(box, before);
        // Puts the caret after the text already there, with nothing selected, so that the input is
        // added and replaces nothing: "8" and "5.5" give "85.5".
        box->setSelection(static_cast<int>(before.size()), 0);
        fixture::EnterText(box, fixture::EntryWay(path), input);
        // Only the way by keys is judged character by character; every other way is held to the
        // result for input that comes whole.
        QCOMPARE(box->text(), fixture::EntryWay(path) == fixture::EntryWay::Keys ? typed : whole);
    }

    // Text set from code is never filtered, and a box stays editable around what it holds.
    void codeSetTextKeepsHiddenCharacters_data() { addKinds(); }
    // The filter judges what is being entered, not what the box already holds. So "2" is accepted
    // beside the hidden mark set from code, while a hidden mark that is pasted is refused.
    void codeSetTextKeepsHiddenCharacters() {
        QFETCH(Kind, kind);
        TextBox* box = addBox(kind);
        box->setText("\u200fS001");
        QCOMPARE(box->text(), QStringLiteral("\u200fS001"));
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClicks(box, "2");
        QCOMPARE(box->text(), QStringLiteral("\u200fS0012"));
        QApplication::clipboard()->setText("\u200e");
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral("\u200fS0012"));
    }

    // A commit that names text to replace where there is none makes the text longer all the
    // same: the limit still holds.
    void commitReplacingNothingKeepsTheLimit_data() { addKinds(); }
    void commitReplacingNothingKeepsTheLimit() {
        QFETCH(Kind, kind);
        TextBox* box = addBox(kind);
        box->setMaxLength(1);
        QInputMethodEvent event;
        // Asks to replace one character before the caret, but the box is empty. Counting the
        // replaced length blindly gives 0 - 1 + 2 = 1, which seems to fit the limit of 1, while
        // the real result would be two characters.
        event.setCommitString("~x", -1, 1);
        QCoreApplication::sendEvent(box->editor(), &event);
        QCOMPARE(box->text(), QString());
    }

    // Neither an input method's commit nor a paste that a window's menu or shortcut starts
    // from code (Qt's editors take that even while read-only) reaches a locked box.
    void lockedBoxTakesNothing_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("commit");
        QTest::newRow("single line, input method") << Kind::SingleLine << true;
        QTest::newRow("multi-line, input method") << Kind::MultiLine << true;
        QTest::newRow("single line, paste from code") << Kind::SingleLine << false;
        QTest::newRow("multi-line, paste from code") << Kind::MultiLine << false;
    }
    void lockedBoxTakesNothing() {
        QFETCH(Kind, kind);
        QFETCH(bool, commit);
        TextBox* box = addBox(kind);
        box->setText("85");
        box->setLocked(true);
        if (commit) {
            QInputMethodEvent event;
            event.setCommitString("1");
            // Sent to the inner editor, since that is where Qt delivers input method events; the
            // lock has to hold there and not just on the outer box.
            QCoreApplication::sendEvent(box->editor(), &event);
        } else {
            QApplication::clipboard()->setText("1");
            // Exactly one of the two casts succeeds, depending on the kind. Calling paste()
            // directly skips the key handling, so a lock that only filtered keys would not pass.
            if (auto* line = qobject_cast<QLineEdit*>(box->editor())) line->paste();
            if (auto* plain = qobject_cast<QPlainTextEdit*>(box->editor())) plain->paste();
        }
        QCOMPARE(box->text(), QStringLiteral("85"));
        // Shows that the refusals came from the lock and left the box in working order: once
        // unlocked, it takes the next key at the end of the text.
        box->setLocked(false);
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClicks(box, "7");
        QCOMPARE(box->text(), QStringLiteral("857"));
    }

    void changeRaisedAtOnceOnRealChanges_data() { addKinds(); }
    // The handler reads the text while the signal is being raised, so the list also proves that
    // the new text is already in place by then. Setting "男" a second time adds nothing, and typing
    // "12" adds one entry for each character.
    void changeRaisedAtOnceOnRealChanges() {
        QFETCH(Kind, kind);
        TextBox* box = addBox(kind);
        QStringList seen;
        connect(box, &TextBox::changed, [&] { seen << box->text(); });
        box->setText("男");
        QCOMPARE(seen, QStringList{"男"});  // inside setText, before any event is handled
        box->setText("男");
        QCOMPARE(seen, QStringList{"男"});
        box->setText("");
        QTest::keyClicks(box, "12");
        QCOMPARE(seen, QStringList({"男", "", "1", "12"}));
    }

    // Key-down comes first with the key code, then key-press with the character, if any.
    void keyDownThenKeyPress_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QStringList>("events");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        QTest::newRow("letter") << int(Qt::Key_A) << none << QStringList{"down 65", "press 97"};
        QTest::newRow("digit") << int(Qt::Key_7) << none << QStringList{"down 55", "press 55"};
        QTest::newRow("keypad digit") << int(Qt::Key_7) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                      << QStringList{"down 103", "press 55"};
        // Key-down and key-press count on different scales: the point is 190 as a key but 46 as a
        // character.
        QTest::newRow("point") << int(Qt::Key_Period) << none
                               << QStringList{"down 190", "press 46"};
        QTest::newRow("Enter") << int(Qt::Key_Return) << none << QStringList{"down 13", "press 13"};
        QTest::newRow("Backspace")
            << int(Qt::Key_Backspace) << none << QStringList{"down 8", "press 8"};
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << QStringList{"down 27", "press 27"};
        // Keys without a character give a key-down alone. The 46 here is the key code of Delete,
        // the same number that key-press uses for the point, so a handler must know which signal
        // it is serving.
        QTest::newRow("Delete") << int(Qt::Key_Delete) << none << QStringList{"down 46"};
        QTest::newRow("left arrow") << int(Qt::Key_Left) << none << QStringList{"down 37"};
    }
    void keyDownThenKeyPress() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, events);
        TextBox* box = addBox();
        QStringList seen;
        connect(box, &TextBox::keyDown, [&](int& code) { seen << QString("down %1").arg(code); });
        connect(box, &TextBox::keyPress, [&](int& ch) { seen << QString("press %1").arg(ch); });
        // To the editor, as the keyboard does, and to the box, as tests do.
        QTest::keyClick(box->editor(), Qt::Key(key), modifiers);
        QTest::keyClick(box, Qt::Key(key), modifiers);
        // Each of the two clicks must give the list exactly once. If a key sent to the box were
        // reported by both the box and its editor, there would be extra entries here.
        QCOMPARE(seen, events + events);
    }

    void keyPressHandlerChoosesTheCharacter_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("upperCase");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0 swallows, single line") << Kind::SingleLine << false << "ab";
        QTest::newRow("0 swallows, multi-line") << Kind::MultiLine << false << "ab";
        QTest::newRow("another character, single line") << Kind::SingleLine << true << "AXB";
        QTest::newRow("another character, multi-line") << Kind::MultiLine << true << "AXB";
    }
    // The handler receives the character by reference, and what it leaves there is what gets
    // typed. Turning "x" into 0 makes "axb" arrive as "ab"; changing each character to upper case
    // gives "AXB".
    void keyPressHandlerChoosesTheCharacter() {
        QFETCH(Kind, kind);
        QFETCH(bool, upperCase);
        QFETCH(QString, expected);
        TextBox* box = addBox(kind);
        connect(box, &TextBox::keyPress, [&](int& ch) {
            if (upperCase) {
                ch = QChar(ch).toUpper().unicode();
            } else if (ch == 'x') {
                ch = 0;
            }
        });
        QTest::keyClicks(box, "axb");
        QCOMPARE(box->text(), expected);
    }

    // Setting the key code to 0 in key-down stops the key from acting. Home first puts the caret
    // before "a", where an uncancelled Delete would leave "bc". Delete raises no key-press, so
    // key-down is the only place to stop it.
    void keyDownHandlerCancelsDelete() {
        TextBox* box = addBox();
        box->setText("abc");
        connect(box, &TextBox::keyDown, [](int& code) {
            if (code == 46) code = 0;
        });
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->text(), QStringLiteral("abc"));
    }

    // The score boxes' filter: digits, Backspace and "." unlock the box, anything else locks
    // it before the character arrives.
    void lockingInKeyPressRefusesTheCharacter_data() { addKinds(); }
    void lockingInKeyPressRefusesTheCharacter() {
        QFETCH(Kind, kind);
        TextBox* box = addBox(kind);
        // The lock is set anew on every key-press, both ways, and must take effect for the very
        // character being handled. In "8a5" the "8" unlocks and enters, "a" locks and is refused,
        // and "5" unlocks again, which leaves "85".
        connect(box, &TextBox::keyPress, [box](int& ch) {
            const bool allowed = (ch >= '0' && ch <= '9') || ch == 8 || ch == '.';
            box->setLocked(!allowed);
        });
        QTest::keyClicks(box, "8a5");
        QCOMPARE(box->text(), QStringLiteral("85"));
        QTest::keyClick(box, Qt::Key_Return);  // refused too, even by a multi-line box
        QTest::keyClicks(box, "x");
        // The refused "x" leaves the box locked, which the next step needs: Delete has no
        // key-press to run the handler, so only the lock still standing protects the text.
        QVERIFY(box->locked());
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Delete);  // no key-press: the box stays locked
        QCOMPARE(box->text(), QStringLiteral("85"));
        // Home moved the caret to the front even though the box was locked, so the "4" that
        // unlocks it lands before "85".
        QTest::keyClicks(box, "4");
        QVERIFY(!box->locked());
        QCOMPARE(box->text(), QStringLiteral("485"));
    }

    // Here the paste comes by Ctrl+V, through the box's key handling, and not by a direct call on
    // the editor.
    void lockedBoxTakesNoPaste() {
        TextBox* box = addBox();
        box->setText("85");
        box->setLocked(true);
        QApplication::clipboard()->setText("1");
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral("85"));
    }

    // Keys go to whichever widget has the focus, as real ones do. Return has to enter a line
    // break, while Tab has to leave the text alone and move on to the box created next. The scroll
    // bar is expected even though the text is short.
    void multiLineTypesEnterAndTabsOn() {
        TextBox* notes = addBox(Kind::MultiLine);
        TextBox* next = addBox();
        QVERIFY(showWindow());
        notes->setFocus();
        QTRY_VERIFY(notes->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "ab");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), "c");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(notes->text(), QStringLiteral("ab\nc"));
        QVERIFY(next->hasFocus());
        auto* plain = qobject_cast<QPlainTextEdit*>(notes->editor());
        QVERIFY(plain);
        QCOMPARE(plain->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    // The stars are only what the editor displays, one for each of the six characters; text()
    // still returns what was typed, so callers can compare it.
    void passwordShowsStars() {
        TextBox* box = addBox();
        box->setPassword(true);
        QTest::keyClicks(box, "KT1975");
        QCOMPARE(box->text(), QStringLiteral("KT1975"));
        QCOMPARE(qobject_cast<QLineEdit*>(box->editor())->displayText(), QStringLiteral("******"));
    }

    void selection_data() { addKinds(); }
    void selection() {
        QFETCH(Kind, kind);
        TextBox* box = addBox(kind);
        box->setText("2024-09-01");
        // Start and length count from 0, so 5 and 2 select the "09" of the date. After selectAll()
        // the selection is 0 and 10, and typing "x" replaces the entire text.
        box->setSelection(5, 2);
        QCOMPARE(box->selStart(), 5);
        QCOMPARE(box->selLength(), 2);
        box->selectAll();
        QCOMPARE(box->selStart(), 0);
        QCOMPARE(box->selLength(), 10);
        QTest::keyClicks(box, "x");
        QCOMPARE(box->text(), QStringLiteral("x"));
    }

    // A caret placed from code between the halves of one character stands before it, and a
    // selection that ends there takes the whole character.
    void selectionNeverSplitsACharacter_data() { addKinds(); }
    void selectionNeverSplitsACharacter() {
        QFETCH(Kind, kind);
        TextBox* box = addBox(kind);
        // The first character takes two UTF-16 units, so the text is three units long and position
        // 1 lies between the halves. The caret goes back to 0, and "a" typed there leaves the pair
        // intact.
        box->setText("\U000AF3F7b");
        box->setSelection(1, 0);
        QCOMPARE(box->selStart(), 0);
        QTest::keyClicks(box, "a");
        QCOMPARE(box->text(), QString::fromUtf8("a\U000AF3F7b"));
        // The text is now "a", the two halves at 1 and 2, and "b" at 3. A selection of 0 to 2
        // would end between the halves, so its end moves to 3 and its length becomes 3.
        box->setSelection(0, 2);
        QCOMPARE(box->selLength(), 3);
        // This time the start falls between the halves and moves back from 2 to 1, while the end
        // stays at 3, so the length grows from 1 to 2. Typing "c" then replaces the pair as a
        // whole.
        box->setSelection(2, 1);
        QCOMPARE(box->selStart(), 1);
        QCOMPARE(box->selLength(), 2);
        QTest::keyClicks(box, "c");
        QCOMPARE(box->text(), QStringLiteral("acb"));
    }

    // Unlike Qt, Tab does not select the whole text: the screens decide on got-focus.
    void tabKeepsTheSelection() {
        TextBox* first = addBox();
        TextBox* second = addBox();
        second->setText("abc");
        // The caret is set before the box gets the focus. Had Tab selected the text, the length
        // would be 3 and not 0.
        second->setSelection(1, 0);
        QVERIFY(showWindow());
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QCOMPARE(second->selLength(), 0);
        QCOMPARE(second->selStart(), 1);
    }

    // Got-focus comes with the press, the click with the release: a click on a box runs its
    // got-focus handler first.
    void clickRaisesGotFocusThenClick_data() { addKinds(); }
    void clickRaisesGotFocusThenClick() {
        QFETCH(Kind, kind);
        TextBox* other = addBox();
        TextBox* box = addBox(kind);
        QVERIFY(showWindow());
        // The focus has to be on another box first; if the clicked box already had it, the click
        // would raise no got-focus.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QStringList seen;
        connect(box, &TextBox::gotFocus, [&] { seen << "got"; });
        connect(box, &TextBox::clicked, [&] { seen << "click"; });
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(seen, QStringList({"got", "click"}));
        auto* plain = qobject_cast<QPlainTextEdit*>(box->editor());
        // The multi-line editor takes its mouse events on its viewport, the single-line one on
        // itself. This second click goes straight to that surface and adds only "click", because
        // the box already has the focus.
        QWidget* surface = plain ? plain->viewport() : box->editor();
        QTest::mouseClick(surface, Qt::LeftButton);
        QCOMPARE(seen, QStringList({"got", "click", "click"}));
    }
    void focusEventsFollowTheFocus_data() {
        QTest::addColumn<QString>("move");
        QTest::newRow("Tab") << "Tab";
        QTest::newRow("setFocus") << "setFocus";
        QTest::newRow("click") << "click";
    }
    // Whichever way the focus moves, the old box reports its loss before the new one reports its
    // gain. The list is cleared once the first box has the focus, so that only the move itself is
    // compared.
    void focusEventsFollowTheFocus() {
        QFETCH(QString, move);
        TextBox* a = addBox();
        TextBox* b = addBox(Kind::MultiLine);
        QStringList seen;
        connect(a, &TextBox::gotFocus, [&] { seen << "a got"; });
        connect(a, &TextBox::lostFocus, [&] { seen << "a lost"; });
        connect(b, &TextBox::gotFocus, [&] { seen << "b got"; });
        connect(b, &TextBox::lostFocus, [&] { seen << "b lost"; });
        QVERIFY(showWindow());
        a->setFocus();
        QTRY_VERIFY(a->hasFocus());
        QCOMPARE(seen, QStringList{"a got"});
        seen.clear();
        if (move == "Tab") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } else if (move == "setFocus") {
            b->setFocus();
        } else {
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QVERIFY(b->hasFocus());
        QCOMPARE(seen, QStringList({"a lost", "b got"}));
    }

    void messageBoxLeavesTheFocusEventsAlone() {
        TextBox* a = addBox();
        TextBox* b = addBox();
        QStringList seen;
        connect(a, &TextBox::gotFocus, [&] { seen << "a got"; });
        connect(a, &TextBox::lostFocus, [&] { seen << "a lost"; });
        connect(b, &TextBox::gotFocus, [&] { seen << "b got"; });
        QVERIFY(showWindow());
        a->setFocus();
        QTRY_VERIFY(a->hasFocus());
        seen.clear();

        const auto showRealBox = [] {
            // Must be queued before MsgBox is called, because that call does not return until the
            // box is closed. The timer fires while the message box is up and closes it.
            QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
            MsgBox("学生编号不能为空!", "提示");
        };
        // Makes the test's window active again after a message box has taken the activation, and
        // waits for it, since focus is only settled in an active window.
        const auto reactivate = [this] {
            window_->activateWindow();
            return QTest::qWaitForWindowActive(window_.get());
        };
        showRealBox();
        QVERIFY(reactivate());
        QTRY_VERIFY(a->hasFocus());
        // The message box took the focus and gave it back, yet the box reports neither a loss nor
        // a gain. A screen whose lost-focus handler shows a message would otherwise be called
        // again by its own message.
        QCOMPARE(seen, QStringList());

        // A handler that moves the focus after its message box, before its window has the
        // activation back: the box that had the focus still loses it.
        showRealBox();
        // The window may still be inactive here, so the move is judged after it is active again.
        // The list was empty until now, so both entries belong to this move.
        b->setFocus();
        QVERIFY(reactivate());
        QTRY_VERIFY(b->hasFocus());
        QCOMPARE(seen, QStringList({"a lost", "b got"}));
    }
};

QTEST_MAIN(TestTextBox)
#include "test_textbox.moc"
