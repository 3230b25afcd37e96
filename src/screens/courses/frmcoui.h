#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>

#include "core/forms/failures.h"
#include "core/forms/form.h"
#include "data/rowset.h"

namespace forms {
class ComboBox;
class Label;
class ListBox;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens {

// The course catalogue and the courses each class takes. The left side shows the chosen
// class's courses, the middle the whole catalogue, the right the editor of one catalogue
// entry; the four arrows between the lists hand courses to the class or take them away.
class frmcoui : public forms::Form {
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

protected:
    void load() override;

private:
    void BuildControls();
    void ConnectHandlers();

    void LoadCourseCatalogue();
    void LoadClassCourses();
    void LookUpNote();
    void AddCourse();
    void DeleteCourse();
    void ArrowAction(int index);
    void GiveSelectedCourse(const QString& classNo);
    void GiveEveryCourse(const QString& classNo);
    void PaintArrows(int white);

    // Every statement's row set (or nothing) lands in rs_. A failed statement is told once
    // per handler, the first time; a read that failed then counts as one without rows.
    bool Query(const QString& statement, const QStringList& values);
    bool Execute(const QString& statement, const QStringList& values);
    bool AppendRow(const QString& table, const QVariantList& values);
    // Runs one handler; handlers raised from inside it (a list refill by a code-set choice)
    // share its single warning.
    template <class F>
    void Handle(F&& handler) {
        forms::FailureNotice::Action action(failures_);
        handler();
    }

    std::unique_ptr<data::RowSet> rs_;
    QString status_;
    forms::FailureNotice failures_;
};

}  // namespace screens
