// The entry boxes' rules on any input: whichever way text comes in (keys, an input method's
// commit, a paste, a drop), a box never gains a hidden character, a line break where it has one
// line, a character its rule refuses, or length beyond its limit.

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/characters.h"
#include "forms/textbox.h"

namespace {

using forms::TextBox;

QWidget* window = nullptr;
TextBox* boxes[2] = {};

// How many characters of `text` the box may not take: hidden ones (line breaks apart in a box
// of several lines) and those its rule refuses.
qsizetype Refused(const QString& text, bool lineBreaks, bool decimal) {
    qsizetype refused = 0;
    base::EveryCharacter(text, [&](char32_t c) {
        if (lineBreaks && base::IsLineBreak(c)) return true;
        if (base::IsHiddenCharacter(c) || (decimal && !base::IsDecimalCharacter(c))) ++refused;
        return true;
    });
    return refused;
}

void Type(QWidget* editor, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        const int key = ch == u"\n" ? int(Qt::Key_Return) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(editor, &press);
    }
}

void Drop(QWidget* editor, const QString& text) {
    auto* plain = qobject_cast<QPlainTextEdit*>(editor);
    QWidget* target = plain ? plain->viewport() : editor;
    const QPoint at(target->width() / 2, target->height() / 2);
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's editors warn of a caret placed past the end, which arbitrary input does all along.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
    // Never destroyed: Qt takes its platform down in an order of its own when the program ends.
    new QApplication(*argc, *argv);
    window = new QWidget;
    window->resize(400, 200);
    boxes[0] = new TextBox(window, TextBox::Kind::SingleLine);
    boxes[1] = new TextBox(window, TextBox::Kind::MultiLine);
    boxes[0]->setGeometry(10, 10, 200, 24);
    boxes[1]->setGeometry(10, 50, 200, 80);
    return 0;
}

// The input: one byte for the box, its rule and the way in, one for the limit, one for where
// the caret stands, then the text the box holds (set from code), a zero byte, and the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // The program's longest limit is 60; longer input only types slower, key by key.
    if (size < 3 || size > 300) return -1;
    const uint8_t how = bytes[0];
    const int limit = bytes[1] % 40;
    const QByteArray rest(reinterpret_cast<const char*>(bytes + 3),
                          static_cast<qsizetype>(size - 3));
    const qsizetype split = rest.indexOf('\0');
    const QString before = QString::fromUtf8(split < 0 ? QByteArray() : rest.left(split));
    const QString input = QString::fromUtf8(split < 0 ? rest : rest.mid(split + 1));

    const bool multiLine = how & 1;
    const bool decimal = how & 2;
    TextBox* box = boxes[multiLine ? 1 : 0];
    box->setLocked(false);
    box->setMaxLength(0);
    box->setCharacterRule(nullptr);
    box->setText(before);
    const QString held = box->text();
    box->setMaxLength(limit);
    if (decimal) box->setCharacterRule(base::IsDecimalCharacter);
    box->setSelection(bytes[2] % (held.size() + 1), (bytes[2] >> 4) % 3);

    QWidget* editor = box->editor();
    switch ((how >> 2) % 5) {
        case 0:
            Type(editor, input);
            break;
        case 1: {
            QInputMethodEvent commit;
            commit.setCommitString(input, -((how >> 5) % 3), (how >> 5) % 3);
            QCoreApplication::sendEvent(editor, &commit);
            break;
        }
        case 2:
            QApplication::clipboard()->setText(input);
            if (auto* line = qobject_cast<QLineEdit*>(editor)) {
                line->paste();
            } else {
                qobject_cast<QPlainTextEdit*>(editor)->paste();
            }
            break;
        case 3:
            Drop(editor, input);
            break;
        default: {
            // Locked: nothing comes in at all.
            box->setLocked(true);
            QInputMethodEvent commit;
            commit.setCommitString(input);
            QCoreApplication::sendEvent(editor, &commit);
            QApplication::clipboard()->setText(input);
            if (auto* line = qobject_cast<QLineEdit*>(editor)) line->paste();
            if (box->text() != held) std::abort();
            break;
        }
    }
    const QString after = box->text();
    if (Refused(after, multiLine, decimal) > Refused(held, multiLine, decimal)) std::abort();
    if (limit > 0 && after.size() > limit && after.size() > held.size()) std::abort();
    return 0;
}
