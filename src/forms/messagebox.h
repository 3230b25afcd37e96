// The one way the program tells the operator something: a modal box with an OK button.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace forms {

enum class MsgIcon { None, Warning };

// The titles of the boxes, the same in every window: a hint, and a warning.
inline constexpr auto kHintTitle = "提示";
inline constexpr auto kWarningTitle = "警告";

// Shows a modal message box with an OK button only and returns when the operator closes it.
// There is no icon unless Warning is asked for (Qt would otherwise pick one per call).
// The box stands over `over`'s window; without one, over the modal dialog that is open, or
// else the active window. A dialog passes itself: before the desktop has activated it (or
// after the operator clicked elsewhere) a box without a parent lands at the screen's corner.
void MsgBox(const QString& text, const QString& title, MsgIcon icon = MsgIcon::None,
            QWidget* over = nullptr);

// For tests: while one is alive, MsgBox shows nothing and answers at once; the recorder keeps
// every message in order so a test can compare the exact messages of an action.
class MessageRecorder {
  public:
    struct Entry {
        QString text;
        QString title;
        MsgIcon icon = MsgIcon::None;
        bool operator==(const Entry&) const = default;
    };

    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const QList<Entry>& entries() const { return entries_; }
    // The window each box would have stood over, in the order of entries(): kept apart from
    // the words, which the tests of an action compare on their own.
    const QList<QPointer<QWidget>>& owners() const { return owners_; }
    void clear() {
        entries_.clear();
        owners_.clear();
    }

  private:
    friend void MsgBox(const QString&, const QString&, MsgIcon, QWidget*);

    QList<Entry> entries_;
    QList<QPointer<QWidget>> owners_;
    MessageRecorder* previous_;
};

}  // namespace forms
