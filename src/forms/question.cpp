/*
 * Builds a two-button dialog on the stack, runs it through ExecDialog and reduces its result to a
 * bool; the child widgets go with the dialog on return.
 */
#include "forms/question.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/dialogs.h"

namespace forms {

bool Ask(QWidget* parent, const Question& question) {
    QDialog dialog(parent);
    dialog.setObjectName(question.name);
    dialog.setWindowTitle(question.title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(question.text, &dialog);
    text->setObjectName(QStringLiteral("lblQuestion"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* yes = new QPushButton(question.yes, &dialog);
    yes->setObjectName(QStringLiteral("cmdYes"));
    auto* no = new QPushButton(question.no, &dialog);
    no->setObjectName(QStringLiteral("cmdNo"));
    // Giving up typed work, or anything else asked this way, is never the answer of a stray key.
    yes->setAutoDefault(false);
    // Even with the focus on cmdYes, Enter clicks cmdNo: a button without autoDefault does not
    // become the default on focus.
    no->setDefault(true);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    layout->addLayout(buttons);
    QObject::connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(no, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Esc and the window's close button reject a QDialog, so both count as no.
    return ExecDialog(dialog) == QDialog::Accepted;
}

}  // namespace forms
