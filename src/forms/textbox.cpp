#include "forms/textbox.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QValidator>

#include "base/characters.h"
#include "forms/keyboard.h"
#include "forms/units.h"

namespace forms {

// The editor inside a box: hands keys, focus changes and clicks to the box first.
template <class Base>
class TextEditor : public Base {
  public:
    explicit TextEditor(TextBox* box) : Base(box), box_(box) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        box_->handleKey(event, [this](QKeyEvent* key) { Base::keyPressEvent(key); });
        // The box has dealt with the key; Qt would pass Enter and Esc on to the window, where
        // a dialog would take them for its default button.
        event->accept();
    }

    void focusInEvent(QFocusEvent* event) override {
        // Qt selects the whole text when Tab brings the focus; keep the selection as it was.
        const int start = box_->selStart();
        const int length = box_->selLength();
        Base::focusInEvent(event);
        box_->setSelection(start, length);
        box_->focusArrived();
    }

    void focusOutEvent(QFocusEvent* event) override {
        Base::focusOutEvent(event);
        box_->focusLeft(event->reason());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        Base::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton) Q_EMIT box_->clicked();
    }

    // An input method's commit (how Chinese is typed) is input like any other. Both of Qt's
    // editors take a commit even while read-only, and the line editor's validation lets one
    // through there. The text a commit may replace counts as staying: Qt replaces nothing when
    // the range it names lies outside the text.
    void inputMethodEvent(QInputMethodEvent* event) override {
        const QString& commit = event->commitString();
        const bool refused =
            (box_->locked() && (!commit.isEmpty() || event->replacementLength() > 0)) ||
            box_->refusesInsertion(commit);
        if (!refused) {
            Base::inputMethodEvent(event);
            return;
        }
        // The composition ends and nothing of it is kept.
        QInputMethodEvent nothing;
        Base::inputMethodEvent(&nothing);
    }

    TextBox* box_;
};

class PlainEditor : public TextEditor<QPlainTextEdit> {
  public:
    using TextEditor::TextEditor;

  protected:
    // Pasting and dropping (by key, by the context menu, with the mouse): the length limit and
    // the characters apply as to typing.
    void insertFromMimeData(const QMimeData* source) override {
        if (box_->locked() || (source->hasText() && box_->refusesInsertion(source->text()))) return;
        QPlainTextEdit::insertFromMimeData(source);
    }
};

namespace {

// The part of `after` that an edit of `before` put in: what lies between the longest common
// beginning and end, never splitting a pair of halves.
QStringView InsertedPart(QStringView before, QStringView after) {
    const qsizetype most = qMin(before.size(), after.size());
    qsizetype head = 0;
    while (head < most && before.at(head) == after.at(head)) ++head;
    if (head > 0 && head < after.size() && after.at(head).isLowSurrogate()) --head;
    qsizetype tail = 0;
    while (tail < most - head &&
           before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    if (tail > 0 && after.at(after.size() - tail).isLowSurrogate()) --tail;
    return after.mid(head, after.size() - head - tail);
}

}  // namespace

// The entry rule of a single-line box, which every way of input passes through QLineEdit's
// validation. Unlike QLineEdit::setMaxLength, which also cuts text set from code, this refuses
// only input that makes a text too long or brings in a character the box does not take; a text
// set from code that holds one stays editable around it.
class EntryRule : public QValidator {
  public:
    explicit EntryRule(TextBox* box) : QValidator(box), box_(box) {}

    State validate(QString& input, int& pos) const override {
        if (box_->settingText_ || input == box_->shown_) return Acceptable;
        if (box_->locked()) {
            // Qt's line editor takes a paste from code even while read-only, and cannot take
            // it back there (its undo is off then): the text goes back to what it was.
            input = box_->shown_;
            pos = qMin(pos, static_cast<int>(input.size()));
            return Acceptable;
        }
        if (box_->refusesLength(input.size())) return Invalid;
        return box_->admits(InsertedPart(box_->shown_, input)) ? Acceptable : Invalid;
    }

  private:
    TextBox* box_;
};

namespace {

// Which text box of a window holds the focus as far as the screens are concerned. Qt's focus
// leaves a window whenever it loses the activation, and the box that gets it back may not be
// the one that lost it (code may move the focus while the window is inactive).
class FocusTracker : public QObject {
  public:
    QPointer<TextBox> current;
};

FocusTracker& TrackerOf(QWidget* window) {
    static const QString kName = QStringLiteral("forms::FocusTracker");
    auto* tracker =
        dynamic_cast<FocusTracker*>(window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    if (!tracker) {
        tracker = new FocusTracker;
        tracker->setObjectName(kName);
        tracker->setParent(window);
    }
    return *tracker;
}

// The key event that types character ch, for a key-press handler that changed the character.
QKeyEvent KeyEventFor(int ch) {
    switch (ch) {
        case 8:
            return QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier,
                             QStringLiteral("\b"));
        case 13:
            return QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                             QStringLiteral("\r"));
        default:
            break;
    }
    const QChar c(ch);
    const int key = c.toUpper().unicode() < 0x100 ? c.toUpper().unicode() : int(Qt::Key_unknown);
    return QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
}

bool TypesCharacter(int keyAscii) { return keyAscii == 13 || keyAscii >= 32; }

// The text a key types into a multi-line box: the character a key-press handler chose, Enter's
// line break, or the key's own text where Qt's editor would insert it (also for keys that raise
// no key-press, such as a joiner typed with a modifier); a control character inserts nothing.
QString TypedText(const QKeyEvent& event, int keyAscii, int typed) {
    if (keyAscii == 13) return QStringLiteral("\n");
    if (keyAscii != 0) {
        if (!TypesCharacter(keyAscii)) return {};  // Backspace, Esc, Ctrl with a letter
        if (keyAscii != typed) return QString(QChar(keyAscii));
    }
    // Tab moves the focus on; any other key that brings a tab types it, as Qt's editor does.
    const QString text = event.text();
    if (text.isEmpty() || event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) return {};
    const QChar first = text.at(0);
    const char16_t code = first.unicode();
    if ((code < 0x20 && code != u'\t') || (code >= 0x7F && code <= 0x9F)) return {};
    // As Qt's editor: Ctrl and Ctrl+Shift type nothing but a formatting character.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    if ((mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) &&
        first.category() != QChar::Other_Format)
        return {};
    return text;
}

}  // namespace

TextBox::TextBox(QWidget* parent, Kind kind) : QWidget(parent) {
    if (kind == Kind::MultiLine) {
        plain_ = new PlainEditor(this);
        plain_->setTabChangesFocus(true);
        plain_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        plain_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(plain_, &QPlainTextEdit::textChanged, this, &TextBox::noticeTextChange);
        editor_ = plain_;
    } else {
        line_ = new TextEditor<QLineEdit>(this);
        line_->setValidator(new EntryRule(this));
        connect(line_, &QLineEdit::textChanged, this, &TextBox::noticeTextChange);
        editor_ = line_;
    }
    setFocusPolicy(editor_->focusPolicy());
    setFocusProxy(editor_);
}

QString TextBox::text() const { return line_ ? line_->text() : plain_->toPlainText(); }

void TextBox::setText(const QString& text) {
    settingText_ = true;
    if (line_) {
        line_->setText(text);
    } else {
        plain_->setPlainText(text);
    }
    settingText_ = false;
}

bool TextBox::locked() const { return line_ ? line_->isReadOnly() : plain_->isReadOnly(); }

void TextBox::setLocked(bool locked) {
    if (line_) {
        line_->setReadOnly(locked);
    } else {
        plain_->setReadOnly(locked);
        // Qt's read-only text also stops the caret keys; a locked box still moves its caret.
        if (locked) {
            plain_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                            Qt::TextSelectableByKeyboard);
        }
    }
}

void TextBox::setMaxLength(int length) { maxLength_ = qMax(0, length); }

void TextBox::setPassword(bool on) {
    if (!line_) return;
    line_->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
    // Qt's own password character is a dot; the windows show "*".
    line_->setStyleSheet(on ? QStringLiteral("lineedit-password-character: 42") : QString());
}

void TextBox::setBackColor(const QColor& color) { SetBackColor(editor_, color); }

void TextBox::setForeColor(const QColor& color) { SetForeColor(editor_, color); }

int TextBox::selStart() const {
    if (line_) return line_->hasSelectedText() ? line_->selectionStart() : line_->cursorPosition();
    return plain_->textCursor().selectionStart();
}

int TextBox::selLength() const {
    if (line_) return line_->selectionLength();
    const QTextCursor cursor = plain_->textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TextBox::setSelection(int start, int length) {
    const QString current = text();
    const int size = static_cast<int>(current.size());
    start = qBound(0, start, size);
    int end = qBound(start, start + length, size);
    // No caret or selection edge stands between the two halves of one character (an emoji, a
    // rare Chinese character): what is typed there would leave half a character behind.
    const auto splitsPair = [&current, size](int at) {
        return at > 0 && at < size && current.at(at).isLowSurrogate() &&
               current.at(at - 1).isHighSurrogate();
    };
    const bool caret = end == start;
    if (splitsPair(start)) --start;
    if (caret) {
        end = start;
    } else if (splitsPair(end)) {
        ++end;
    }
    if (line_) {
        line_->setCursorPosition(start);
        if (end > start) line_->setSelection(start, end - start);
        return;
    }
    QTextCursor cursor = plain_->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    plain_->setTextCursor(cursor);
}

void TextBox::selectAll() { setSelection(0, static_cast<int>(text().size())); }

QSize TextBox::sizeHint() const { return editor_->sizeHint(); }

void TextBox::keyPressEvent(QKeyEvent* event) {
    // A key sent to the box itself (tests do that) belongs to its editor, which accepts every
    // key, so nothing comes back here.
    QCoreApplication::sendEvent(editor_, event);
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) Q_EMIT clicked();
}

void TextBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout: a layout would hold the box at the editor's minimum height, and the windows
    // give exact heights.
    editor_->setGeometry(rect());
}

void TextBox::handleKey(QKeyEvent* event, const std::function<void(QKeyEvent*)>& type) {
    const QPointer<TextBox> self(this);
    int keyCode = KeyDownCode(*event);
    bool cancelled = false;
    if (keyCode != 0) {
        Q_EMIT keyDown(keyCode);
        if (!self) return;
        cancelled = keyCode == 0;
    }

    int keyAscii = KeyPressCharacter(*event);
    if (keyAscii == 0) {
        // Delete, arrows and the like type no character; a key-down handler may cancel them.
        // A character Qt types without a key-press (a joiner, a mark) still meets the rules.
        if (cancelled) return;
        if (plain_ && refusesInsertion(TypedText(*event, 0, 0))) return;
        type(event);
        return;
    }
    const int typed = keyAscii;
    Q_EMIT keyPress(keyAscii);
    // The character reaches the editor only now: a handler that locked the box has made the
    // editor read-only, and it refuses the character.
    if (!self || keyAscii == 0) return;
    // The validator holds a single-line box to its limit and rule; a multi-line box is checked
    // here.
    if (plain_ && refusesInsertion(TypedText(*event, keyAscii, typed))) return;
    if (keyAscii == typed) {
        type(event);
        return;
    }
    QKeyEvent replaced = KeyEventFor(keyAscii);
    type(&replaced);
}

bool TextBox::refusesLength(qsizetype newLength) const {
    // Text set from code is never cut. Input may shorten a text that is over the limit, but
    // never make it longer.
    return !settingText_ && maxLength_ > 0 && newLength > maxLength_ && newLength >= shown_.size();
}

bool TextBox::admits(QStringView inserted) const {
    const bool lineBreaks = isMultiLine();
    return base::EveryCharacter(inserted, [this, lineBreaks](char32_t c) {
        if (lineBreaks && base::IsLineBreak(c)) return true;
        return !base::IsHiddenCharacter(c) && (!rule_ || rule_(c));
    });
}

bool TextBox::refusesInsertion(const QString& inserted) const {
    if (inserted.isEmpty()) return false;
    return refusesLength(text().size() - selLength() + inserted.size()) || !admits(inserted);
}

void TextBox::noticeTextChange() {
    // QPlainTextEdit signals a change also when the same text is set again.
    QString now = text();
    if (now == shown_) return;
    shown_ = std::move(now);
    Q_EMIT changed();
}

void TextBox::focusArrived() {
    FocusTracker& tracker = TrackerOf(window());
    if (tracker.current == this) return;  // the window got the activation back
    const QPointer<TextBox> previous = tracker.current;
    tracker.current = this;
    if (previous) Q_EMIT previous->lostFocus();
    Q_EMIT gotFocus();
}

void TextBox::focusLeft(Qt::FocusReason reason) {
    // The window lost the activation (a message box, another window, a menu): the box keeps
    // the focus within its window.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    FocusTracker& tracker = TrackerOf(window());
    if (tracker.current != this) return;
    tracker.current = nullptr;
    Q_EMIT lostFocus();
}

}  // namespace forms
