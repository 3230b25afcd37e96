#pragma once

#include <QString>
#include <array>

#include "support/screen.h"

namespace forms {
class ComboBox;
class Label;
class ListBox;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens {

namespace support {
class CatalogueEditor;
}

// The course catalogue and the courses each class takes. The left side shows the chosen
// class's courses, the middle the whole catalogue, the right the editor of one catalogue
// entry; the four arrows between the lists hand courses to the class or take them away.
class frmcoui : public support::Screen {
    Q_OBJECT

  public:
    explicit frmcoui(QWidget* parent = nullptr);
    ~frmcoui() override;

    // The three frames: class side, catalogue list, catalogue editor.
    std::array<forms::Label*, 3> Label7{};
    forms::Label* Label2 = nullptr;
    forms::ComboBox* Combo1 = nullptr;
    forms::ListBox* List1 = nullptr;
    // "< <", "<<<", "> >", ">>>".
    std::array<forms::Label*, 4> Label3{};
    forms::Label* Label1 = nullptr;
    forms::ListBox* List2 = nullptr;
    forms::Label* Label4 = nullptr;
    forms::Label* Label5 = nullptr;
    // Course name, course note.
    std::array<forms::TextBox*, 2> Text1{};
    forms::PushButton* Command1 = nullptr;
    forms::PushButton* Command2 = nullptr;

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;

  private:
    void BuildControls();
    void ConnectHandlers();

    void LoadClassCourses();
    void ArrowAction(int index);
    void GiveSelectedCourse(const QString& classNo);
    void GiveEveryCourse(const QString& classNo);
    void PaintArrows(int white);

    support::CatalogueEditor* catalogue_ = nullptr;
};

}  // namespace screens
