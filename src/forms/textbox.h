// Text box: a single-line or multi-line entry box with the events the screens handle.
#pragma once

#include <QString>
#include <QStringView>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;

namespace forms {

template <class Base>
class TextEditor;
class PlainEditor;

// Wraps a QLineEdit (single line) or a QPlainTextEdit (several lines, vertical scroll bar)
// that fills the box and takes its focus. Where Qt behaves differently, the box behaves as
// the screens rely on:
//  - setText() raises changed() at once, inside the caller, whenever the text really changes;
//    typing raises it too.
//  - The length limit restricts typing and pasting only; text set from code is never cut.
//  - No box takes a hidden character (base/characters.h); a multi-line box takes line breaks.
//    A box may take fewer characters still (setCharacterRule). The limit, the hidden
//    characters and the rule hold alike for every way text comes in: keys, an input method's
//    commit, pasting by key or by the context menu, dropping. Input that breaks one of them
//    is refused whole, as a key the box does not take; text set from code is never filtered.
//  - keyDown(keyCode) comes before keyPress(keyAscii). A key-press handler may set keyAscii to 0
//    to swallow the character or to another character to type that one instead; locking the
//    box inside the handler refuses the character. A key-down handler may set keyCode to 0 to
//    cancel a key that types nothing (Delete, arrows).
//  - gotFocus()/lostFocus() run when the focus moves between controls, not when a message box
//    or another window takes the activation and gives it back.
//  - Tab always moves the focus on, also in a multi-line box, where Enter types a line break.
//  - Tab does not select the whole text (the screens that want that select it on gotFocus).
class TextBox : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { SingleLine, MultiLine };

    explicit TextBox(QWidget* parent = nullptr, Kind kind = Kind::SingleLine);

    QString text() const;
    void setText(const QString& text);

    // Read-only: the box still takes the focus and raises its key events.
    bool locked() const;
    void setLocked(bool locked);

    int maxLength() const { return maxLength_; }
    void setMaxLength(int length);  // 0: no limit

    // The characters the box takes besides line breaks; null: every character that is not
    // hidden. The score boxes take base::IsDecimalCharacter only.
    using CharacterRule = bool (*)(char32_t);
    void setCharacterRule(CharacterRule rule) { rule_ = rule; }

    // Whether the box takes `inserted` (typed, committed, pasted or dropped) for its characters.
    bool admits(QStringView inserted) const;

    // Shows "*" for every character (single-line boxes).
    void setPassword(bool on);

    void setBackColor(const QColor& color);
    void setForeColor(const QColor& color);

    int selStart() const;
    int selLength() const;
    void setSelection(int start, int length);
    void selectAll();

    bool isMultiLine() const { return plain_ != nullptr; }
    // The QLineEdit or QPlainTextEdit inside, for tests.
    QWidget* editor() const { return editor_; }

    QSize sizeHint() const override;

  Q_SIGNALS:
    void changed();
    void gotFocus();
    void lostFocus();
    void keyDown(int& keyCode);
    void keyPress(int& keyAscii);
    void clicked();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    template <class Base>
    friend class TextEditor;
    friend class PlainEditor;
    friend class EntryRule;

    // Runs the key handlers, then types the key (or the character a handler chose) with type,
    // unless a handler refused it.
    void handleKey(QKeyEvent* event, const std::function<void(QKeyEvent*)>& type);
    bool refusesLength(qsizetype newLength) const;
    // Whether text typed, committed, pasted or dropped in place of the selection would break
    // the length limit or take a character the box refuses.
    bool refusesInsertion(const QString& inserted) const;
    void noticeTextChange();
    void focusArrived();
    void focusLeft(Qt::FocusReason reason);

    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    QWidget* editor_ = nullptr;
    QString shown_;  // the text the last changed() was raised for
    int maxLength_ = 0;
    CharacterRule rule_ = nullptr;
    bool settingText_ = false;
};

}  // namespace forms
