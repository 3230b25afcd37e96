// The one way the program tells the operator something: a modal box with an OK button.
#pragma once

#include <QList>
#include <QString>

namespace forms {

enum class MsgIcon { None, Warning };

// Shows a modal message box with an OK button only and returns when the operator closes it.
// There is no icon unless Warning is asked for (Qt would otherwise pick one per call).
void MsgBox(const QString& text, const QString& title, MsgIcon icon = MsgIcon::None);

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
    void clear() { entries_.clear(); }

  private:
    friend void MsgBox(const QString&, const QString&, MsgIcon);

    QList<Entry> entries_;
    MessageRecorder* previous_;
};

}  // namespace forms
