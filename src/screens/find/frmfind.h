// Finding a student the way a clerk at the counter hears of one: by some digits of the
// number, a part of the name, the name's pinyin or its initials, or a mix ("张s"). The
// students found show as the text is typed, the best first.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "support/screen.h"

class QMdiArea;
class QThread;

namespace forms {
class FlexGrid;
class Label;
class TextBox;
}  // namespace forms

namespace screens {

// Enter or a double click opens the student's personal record with the number filled in, F6
// the student's change history. A database whose students wait for their pinyin keys gets
// them in the background while the window stands, the progress on a line of its own; the
// digits and the characters of a name find meanwhile.
class frmfind : public support::Screen {
    Q_OBJECT

  public:
    explicit frmfind(QWidget* parent = nullptr);
    ~frmfind() override;

    // Shows the find window of the workspace, made when there is none, with the box ready for
    // typing.
    static frmfind* Open(QMdiArea* workspace);

    forms::TextBox* txtFind = nullptr;
    forms::FlexGrid* grdFound = nullptr;
    forms::Label* lblFound = nullptr;     // how many were found, how many are shown
    forms::Label* lblProgress = nullptr;  // the keys being written, while they are

    // The grid's columns.
    enum Column { NumberCol, NameCol, SexCol, ClassCol, TelephoneCol, ColCount };

    // At most this many students are shown; the count line tells how many there are.
    static constexpr int kShown = 200;

    // The student number of the grid's current row, empty when there is none.
    QString CurrentNumber() const;
    // Waits until the background work on the keys has ended and its last report is shown
    // (for tests and for the window's closing).
    void WaitForKeys();

  protected:
    void loadScreen() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void FindStudents();
    void OpenRecord();
    void ShowHistory();
    void MoveCurrent(int delta);
    // Starts writing the keys of the students that wait for them, unless that runs already.
    void FillKeys();
    void ShowProgress(qint64 done, qint64 total);
    void KeysFilled(bool ok);

    QThread* filler_ = nullptr;
    std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace screens
