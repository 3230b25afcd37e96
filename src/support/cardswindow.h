// What the two print windows of the cards share: the class and the student to print for,
// the preview, the PDF file and the dialog of the school's name and the remark caption.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "forms/printing.h"
#include "support/screen.h"

namespace forms {
class ComboBox;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens::support {

// The head of every card's pages besides the student: the school's name (empty: no line) and
// the caption of the remark line.
struct CardHead {
    QString schoolName;
    QString remarkCaption;
};

// The dialog "dlgCardSettings" (boxes txtSchoolName and txtRemarkCaption, buttons cmdOK and
// cmdCancel), filled with `head`; true and the boxes' texts, trimmed, in `head` when the
// operator presses 确定.
bool AskCardHead(QWidget* parent, CardHead& head);

class CardsWindow : public Screen {
    Q_OBJECT

  public:
    forms::ComboBox* cboClass = nullptr;
    forms::TextBox* txtStudent = nullptr;
    forms::PushButton* cmdSettings = nullptr;
    forms::PushButton* cmdPreview = nullptr;
    forms::PushButton* cmdPdf = nullptr;

  protected:
    // The class list and the student box from `topTwips` down, the buttons below them.
    CardsWindow(const ScreenWindow& window, QWidget* parent, int topTwips);

    // The cards asked for, painted; nothing after telling the operator why there are none.
    virtual std::optional<forms::PaintedPages> Pages() = 0;
    virtual CardHead StoredHead() const = 0;
    virtual void StoreHead(const CardHead& head) = 0;

    void loadScreen() override;

    // The class number picked, empty when none; the student number typed, trimmed.
    QString ChosenClass() const;
    QString ChosenStudent() const;
    // A hint box titled "提示".
    static void Hint(const QString& text);
    // The statements' reader that tells the operator of a failure once.
    auto Reader() {
        return
            [this](const QString& sql, const QStringList& values) { return ReadRows(sql, values); };
    }

  private:
    void FillClasses();

    QStringList classNos_;
};

}  // namespace screens::support
