// A question to the operator with two answers, run through the dialog seam (dialogs.h), so a
// test answers it as the operator would.
#pragma once

#include <QString>

class QWidget;

namespace forms {

// What the question shows and what its two buttons say. The dialog is named `name`; its
// buttons are "cmdYes" and "cmdNo", and "cmdNo" is the answer a stray Enter or Esc gives.
struct Question {
    QString name;
    QString title;
    QString text;
    QString yes;
    QString no;
};

// True when the operator answers yes.
bool Ask(QWidget* parent, const Question& question);

}  // namespace forms
