/*
 * Keeps the catalogue of courses and the list of courses each class takes. The class chosen in
 * Combo1 decides what List1 shows, List2 shows the catalogue, and the four arrows between them
 * write or delete rows of class_Cour. After an arrow the class's list is read again from the
 * table, so the window holds no copy of its own to keep in step. Adding and deleting catalogue
 * courses is left to support::CatalogueEditor, which is given the list, the two boxes, the two
 * buttons and the statements.
 */
#include "screens/courses/frmcoui.h"

#include "base/text.h"
#include "forms/build.h"
#include "forms/combobox.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/listbox.h"
#include "forms/messagebox.h"
#include "forms/palette.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "shared/recordrules.h"
#include "support/catalogue.h"
#include "support/fills.h"
#include "support/required.h"

namespace screens {

namespace {

constexpr auto kCaption = "课程信息";
constexpr auto kLoadedCaption = "课程信息->设  置";
constexpr auto kCatalogueTitle = "  课  程  列  表";
constexpr auto kEditorFrame = "此块位课程信息列表添加或删除内容";
constexpr auto kAddCaption = "添  加";
constexpr auto kDeleteCaption = "删  除";
// The index is the action in ArrowAction: 0 gives the class the selected course, 1 the whole
// catalogue, 2 takes the selected course away, 3 takes all of them. The captions point to the list
// that gains or loses, with List1 on the left.
const char* const kArrowCaptions[] = {"< <", "<<<", "> >", ">>>"};

constexpr auto kNoClasses = "请先进行班级设置!";
constexpr auto kCourseAdded = "课程信息添加成功!";
constexpr auto kCourseDeleted = "课程信息已经删除!";
constexpr auto kAllClasses = "select * from class_Form";
constexpr auto kAllCourses = "select * from course_Form";
constexpr auto kCourseByName = "select * from course_Form where course_Name=?";
constexpr auto kDeleteCourse = "delete from course_Form where course_Name=?";
constexpr auto kClassCourses = "select * from class_Cour where class_NO=?";
constexpr auto kDeleteClassCourse = "delete from class_Cour where class_NO=? and course_Name=?";
constexpr auto kDeleteClassCourses = "delete from class_Cour where class_NO=?";
constexpr auto kCourseTable = "course_Form";
constexpr auto kClassCourseTable = "class_Cour";

// Filled by position. Several neighbours are plain texts, so two of them exchanged would still
// compile and the editor would run or show the wrong one.
constexpr support::CatalogueTexts kCatalogue = {
    kCourseTable,  &shared::kCourseName,     &shared::kCourseRemark, kAllCourses,    kCourseByName,
    kDeleteCourse, shared::kCourseNameTaken, kCourseAdded,           kCourseDeleted,
};

// Lies outside the arrow indexes 0 to 3, so in PaintArrows it matches no arrow and paints none
// white.
constexpr int kNoSelection = -1;

}  // namespace

frmcoui::frmcoui(QWidget* parent) : support::Screen({"frmcoui", kCaption, 8355, 5580}, parent) {
    BuildControls();
    ConnectHandlers();
}

frmcoui::~frmcoui() = default;

void frmcoui::BuildControls() {
    // The frames come first so that the lists and boxes they enclose lie above them.
    const int frameLefts[] = {120, 3000, 5520};
    const char* frameCaptions[] = {"", "", kEditorFrame};
    for (int i = 0; i < 3; ++i) {
        Label7[i] = forms::PlainLabel(this, QStringLiteral("Label7(%1)").arg(i),
                                      Text(frameCaptions[i]), frameLefts[i], 240, 2415, 5175);
        Label7[i]->setBorder(true);
        Label7[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Label7[i]->setWordWrap(true);
    }
    Label7[2]->setForeColor(forms::LayoutColor(forms::kWhite));

    Label2 = forms::PlainLabel(this, QStringLiteral("Label2"), Text(shared::kCourseClass.caption),
                               240, 360, 735, 255);

    Combo1 = forms::Place<forms::ComboBox>(this, QStringLiteral("Combo1"), 960, 360, 1455, 300);
    List1 = forms::Place<forms::ListBox>(this, QStringLiteral("List1"), 240, 720, 2175, 4530);

    for (int i = 0; i < 4; ++i) {
        Label3[i] = forms::PlainLabel(this, QStringLiteral("Label3(%1)").arg(i),
                                      Text(kArrowCaptions[i]), 2520, 1920 + 480 * i, 495, 255);
        // The arrows need a filled background, because PaintArrows marks the one under the mouse
        // by its back colour alone.
        Label3[i]->setTransparent(false);
        Label3[i]->setBackColor(forms::LayoutColor(forms::kSilver));
        Label3[i]->setForeColor(forms::LayoutColor(forms::kWindowText));
        Label3[i]->setFont(forms::LayoutFont(forms::kSong, 12, true));
    }

    Label1 = forms::TitleLabel(this, QStringLiteral("Label1"), Text(kCatalogueTitle), 3120, 360,
                               2175, 375);
    List2 = forms::Place<forms::ListBox>(this, QStringLiteral("List2"), 3120, 720, 2175, 4530);

    Label4 = forms::PlainLabel(this, QStringLiteral("Label4"), Text(shared::kCourseName.caption),
                               5640, 840, 615, 255);

    Text1[0] =
        forms::Place<forms::TextBox>(this, QStringLiteral("Text1(0)"), 5640, 1200, 1980, 300);

    Label5 = forms::PlainLabel(this, QStringLiteral("Label5"), Text(shared::kCourseRemark.caption),
                               5640, 1680, 615, 255);

    Text1[1] = forms::Place<forms::TextBox>(this, QStringLiteral("Text1(1)"), 5640, 2040, 1995,
                                            1260, forms::TextBox::Kind::MultiLine);
    Text1[1]->setLocked(true);
    for (forms::TextBox* box : Text1) box->setBackColor(forms::LayoutColor(forms::kHighlightText));

    Command1 = forms::ActionButton(this, QStringLiteral("Command1"), Text(kAddCaption), 6720, 3960,
                                   1095, 375);
    Command2 = forms::ActionButton(this, QStringLiteral("Command2"), Text(kDeleteCaption), 6720,
                                   4680, 1095, 375);

    // The arrows are missing here because they are labels, handled through mouse moves and clicks
    // only.
    forms::SetTabOrder({List1, List2, Combo1, Text1[0], Text1[1], Command1, Command2});
}

void frmcoui::ConnectHandlers() {
    // A move over the form itself puts all arrows back to silver; a move over an arrow reports to
    // that label and turns it white.
    connect(this, &forms::Form::mouseMoved, this, [this] { PaintArrows(kNoSelection); });
    for (int i = 0; i < 4; ++i) {
        connect(Label3[i], &forms::Label::mouseMove, this, [this, i] { PaintArrows(i); });
        On(Label3[i], &forms::Label::clicked, [this, i] { ArrowAction(i); });
    }
    On(Combo1, &forms::ComboBox::clicked, [this] { LoadClassCourses(); });
    On(List2, &forms::ListBox::clicked, [this] { Text1[0]->setText(List2->text()); });
    for (forms::TextBox* box : Text1) {
        connect(box, &forms::TextBox::gotFocus, this,
                [box] { box->setSelection(0, static_cast<int>(box->text().size())); });
        connect(box, &forms::TextBox::keyDown, this,
                [](int& keyCode) { forms::AdvanceOnEnter(keyCode); });
    }
    // Command1 and Command2 get no handler in this class; their work belongs to the editor. It is
    // created here, after BuildControls, because it needs the finished controls, and before
    // loadScreen, which calls its Reload.
    catalogue_ = new support::CatalogueEditor(this, List2, Text1[0], Text1[1], Command1, Command2,
                                              kCatalogue);
}

void frmcoui::loadScreen() {
    setWindowTitle(Text(kLoadedCaption));
    std::unique_ptr<data::RowSet> classes = ReadRows(Text(kAllClasses));
    if (!classes || classes->AtEnd()) {
        support::Hint(kNoClasses);
    } else {
        // The list is filled before index 0 is chosen. This branch is reached only with at least
        // one row read, so there is an entry to choose.
        support::FillList(Combo1, classes.get(), QStringLiteral("class_NO"));
        Combo1->setListIndex(0);
    }
    // Done with or without classes, so the catalogue can be filled before the first class exists.
    catalogue_->Reload();
    List1->setFocus();
}

void frmcoui::LoadClassCourses() {
    std::unique_ptr<data::RowSet> courses =
        ReadRows(Text(kClassCourses), {base::TrimBlanks(Combo1->text())});
    support::FillList(List1, courses.get(), QStringLiteral("course_Name"));
}

void frmcoui::ArrowAction(int index) {
    const QString classNo = base::TrimBlanks(Combo1->text());
    // Without a class none of the four actions writes, since there would be no class_NO to write
    // for. The two single-course arrows also need a selection in the list they take the course
    // from.
    const bool haveClass = !Combo1->text().isEmpty();
    switch (index) {
        case 0:
            if (!List2->text().isEmpty() && haveClass) GiveSelectedCourse(classNo);
            break;
        case 1:
            if (haveClass) GiveEveryCourse(classNo);
            break;
        case 2:
            if (!List1->text().isEmpty() && haveClass)
                RunAction(Text(kDeleteClassCourse), {classNo, base::TrimBlanks(List1->text())});
            break;
        case 3:
            if (haveClass) RunAction(Text(kDeleteClassCourses), {classNo});
            break;
        default:
            break;
    }
    // Runs after every arrow, whether or not the action succeeded, so List1 shows what the table
    // really holds.
    LoadClassCourses();
}

void frmcoui::GiveSelectedCourse(const QString& classNo) {
    // Giving a course the class already has leaves one row, not two: the old pair goes and the
    // same pair is written. For a new course the delete simply finds nothing.
    const QString course = base::TrimBlanks(List2->text());
    // The pair is deleted and appended again; together, so a failed append keeps the old row.
    ReplaceRows(Text(kDeleteClassCourse), {classNo, course}, Text(kClassCourseTable),
                {classNo, course});
}

void frmcoui::GiveEveryCourse(const QString& classNo) {
    // Set inside the transaction and read after it, because the message has to wait until Write
    // has returned.
    bool catalogueEmpty = false;
    // The class's old list survives unless the whole new one is written.
    const bool given = Write([&] {
        // Any false returned from here on makes the whole write fail. With three courses in the
        // catalogue and a failure at the second append, the third is not tried and the class keeps
        // its former list.
        if (!RunAction(Text(kDeleteClassCourses), {classNo})) return false;
        std::unique_ptr<data::RowSet> catalogue = ReadRows(Text(kAllCourses));
        if (!catalogue) return false;
        // Has to be asked before the loop: once the loop has run through, the rows are at their
        // end for a full catalogue too. An empty catalogue is no failure; the class's list is then
        // emptied and the operator told.
        catalogueEmpty = catalogue->AtEnd();
        bool appended = true;
        for (; appended && !catalogue->AtEnd(); catalogue->MoveNext())
            appended =
                AppendRow(Text(kClassCourseTable),
                          {classNo, catalogue->Fields(QStringLiteral("course_Name")).Value()});
        catalogue->Close();
        return appended;
    });
    if (!given) return;
    // Told once the transaction has ended, so no write lock is held while the box is open.
    if (catalogueEmpty) support::Hint(kNoClasses);
}

void frmcoui::PaintArrows(int white) {
    for (int i = 0; i < 4; ++i) {
        // With an arrow's index only that arrow is touched: PaintArrows(2) turns Label3[2] white
        // and leaves the other three. With kNoSelection all four are painted, and as no i equals
        // -1 they all become silver.
        if (white == kNoSelection || i == white)
            Label3[i]->setBackColor(
                forms::LayoutColor(i == white ? forms::kWhite : forms::kSilver));
    }
}

QStringList frmcoui::BoundStatements() {
    QStringList statements;
    // kCourseByName and kDeleteCourse are listed although this class only passes them to the
    // editor through kCatalogue. The two statements that read a whole table bind no value and are
    // left out.
    for (const char* statement :
         {kCourseByName, kDeleteCourse, kClassCourses, kDeleteClassCourse, kDeleteClassCourses})
        statements << Text(statement);
    return statements;
}

}  // namespace screens
