/*
 * Drives the program's real windows through their write operations, one table entry for each. An
 * entry's prepare opens a window with Show, fills it in with clicks, keys and direct settings, and
 * returns the last click as a function, so that a caller can take a snapshot or arm a fault
 * between the filling in and the write. The entries rely on the rows of kSchool, and the account
 * ones also on a user "teach" that the caller adds. Operations builds the table once, and
 * FindOperation looks an entry up by name.
 */
#include "reliability/operations.h"

#include <QApplication>
#include <QTest>

#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/listbox.h"
#include "forms/optionbutton.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "screens/classes/frmclai.h"
#include "screens/courses/frmcoui.h"
#include "screens/entry/frmentry.h"
#include "screens/prizes/frmprpi.h"
#include "screens/scores/frmscoi.h"
#include "screens/students/frmstsi.h"
#include "screens/users/frmcusi.h"

namespace proof {

// Several operations lean on what is absent here: C2 has no students, 体育 is in no class and no
// score, and S2 has no score yet. Check the entries in Make before changing a row.
const char* const kSchool =
    "insert into class_Form values ('C1', '一班', '王', ''), ('C2', '二班', '李', '');"
    "insert into course_Form values ('高数', ''), ('英语', ''), ('体育', '');"
    "insert into class_Cour values ('C1', '英语');"
    "insert into student_Form values ('S1', '张三', '男', '1990-01-01', 'C1', '', "
    "'2006-09-01', '合肥', ''), ('S2', '李四', '女', '1990-02-02', 'C1', '', '2006-09-01', "
    "'', '');"
    "insert into score_Form values ('K1', '2006-1', 'C1', 'S1', '英语', '90');"
    "insert into prize_Form values ('三好学生', '');"
    "insert into prize_Stud values ('P1', 'S1', '2006-12-01', '三好学生');";

namespace {

// The holder owns the window, and the click that prepare returns keeps a bare pointer into it, so
// the holder has to outlive that click. Ownership passes before the window is shown, and a window
// that does not become active ends the whole run.
template <class Window>
Window* Show(std::unique_ptr<QWidget>& holder) {
    auto* window = new Window;
    holder.reset(window);
    if (!fixture::ShowActive(window)) qFatal("the window did not become active");
    return window;
}

void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

bool Pick(forms::ComboBox* list, const QString& item) {
    const int index = list->findText(item);
    // A missing item leaves the selection as it was and answers false.
    if (index < 0) return false;
    list->setListIndex(index);
    return true;
}

// Two values a modify alternates between, so that every state is the old one or the new one.
QString Alternate(int round, const char* even, const char* odd) {
    // Round 0 gives `even`, round 1 `odd`, round 2 `even` again, so successive rounds on one
    // school always change the value.
    return QString::fromUtf8(round % 2 == 0 ? even : odd);
}

void TypeInto(forms::TextBox* box, const QString& text) {
    box->setFocus(Qt::TabFocusReason);
    box->setText({});
    bool ascii = true;
    // QTest::keyClicks sends keys for plain characters only, so a single character from 128 up
    // makes the whole text go in through setText. "N0" is typed key by key, 王小明 is set at once,
    // and an empty text just leaves the box cleared.
    for (QChar c : text) ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(box->editor(), text);
    else
        box->setText(text);
}

// Each lambda does everything but the deciding click, which it wraps in the returned function.
// Work moved into that function would fall under an armed fault, and work moved out of it would be
// over before the fault is armed.
QList<Operation> Make() {
    using Prepared = std::function<void()>;
    QList<Operation> all;
    // The key carries the round, N0, N1 and so on, so rounds on the same school do not collide.
    all.append({"class add", "班级信息添加成功!", [](std::unique_ptr<QWidget>& h, int round) {
                    auto* w = Show<screens::frmclai>(h);
                    QTest::keyClicks(w->Text1[0]->editor(), QStringLiteral("N%1").arg(round));
                    w->Text1[1]->setText(QStringLiteral("新班"));
                    w->Text1[2]->setText(QStringLiteral("张"));
                    return Prepared([w] { Click(w->Command1); });
                }});
    // Both values differ from the seeded 一班 and 王 in either round, so even round 0 makes a real
    // change.
    all.append({"class modify", "班级信息修改成功!", [](std::unique_ptr<QWidget>& h, int round) {
                    auto* w = Show<screens::frmclai>(h);
                    Click(w->Label2[1]);
                    QTest::keyClicks(w->Text1[4]->editor(), QStringLiteral("C1"));
                    w->Text1[5]->setText(Alternate(round, "甲班", "乙班"));
                    w->Text1[6]->setText(Alternate(round, "赵", "钱"));
                    return Prepared([w] { Click(w->Command3); });
                }});
    // Takes no round: C2 can be deleted once, so a repeat needs a newly seeded school.
    all.append({"class delete", "班级信息以经删除!", [](std::unique_ptr<QWidget>& h, int) {
                    auto* w = Show<screens::frmclai>(h);
                    Click(w->Label2[2]);
                    QTest::keyClicks(w->Text1[8]->editor(), QStringLiteral("C2"));
                    return Prepared([w] { Click(w->Command5); });
                }});
    all.append({"student add", "学籍信息添加成功!", [](std::unique_ptr<QWidget>& h, int round) {
                    auto* w = Show<screens::frmstsi>(h);
                    Click(w->Label1[0]);
                    TypeInto(w->Text1[0], QStringLiteral("N%1").arg(round));
                    TypeInto(w->Text1[1], QStringLiteral("王小明"));
                    w->Text1[2]->setFocus(Qt::TabFocusReason);
                    Click(w->Text1[2]->editor());
                    TypeInto(w->Text1[3], QStringLiteral("1990-3-5"));
                    Pick(w->Combo1, QStringLiteral("C1"));
                    TypeInto(w->Text1[5], QStringLiteral("0551-123"));
                    TypeInto(w->Text1[6], QStringLiteral("2006-9-1"));
                    TypeInto(w->Text1[7], QStringLiteral("合肥"));
                    return Prepared([w] { Click(w->Command1); });
                }});
    // The two fields change together, 东街 with 111 and 西街 with 222, so a mixture of the pairs would
    // show a modify done by halves.
    all.append({"student modify", "学籍信息修改成功!", [](std::unique_ptr<QWidget>& h, int round) {
                    auto* w = Show<screens::frmstsi>(h);
                    Click(w->Command2);
                    Click(w->Label1[2]);
                    fixture::ClickCell(*w->MSFlexGrid1, 1, 0);
                    TypeInto(w->Text1[7], Alternate(round, "东街", "西街"));
                    TypeInto(w->Text1[5], Alternate(round, "111", "222"));
                    return Prepared([w] { Click(w->Command3); });
                }});
    all.append({"student delete", "学籍信息已经删除!", [](std::unique_ptr<QWidget>& h, int) {
                    auto* w = Show<screens::frmstsi>(h);
                    Click(w->Command2);
                    Click(w->Label1[3]);
                    fixture::ClickCell(*w->MSFlexGrid1, 2, 0);
                    return Prepared([w] { Click(w->Command4); });
                }});
    // The new hash shows in a snapshot as "pw" only if that password is in KnownPasswords;
    // otherwise it stands as "<another password>".
    all.append({"account add", "用户信息添加成功!", [](std::unique_ptr<QWidget>& h, int round) {
                    auto* w = Show<screens::frmcusi>(h);
                    QTest::keyClicks(w->Text1[0]->editor(), QStringLiteral("u%1").arg(round));
                    QTest::keyClicks(w->Text1[1]->editor(), QStringLiteral("pw"));
                    QTest::keyClicks(w->Text1[2]->editor(), QStringLiteral("pw"));
                    return Prepared([w] { Click(w->Command1); });
                }});
    // Round 0 goes from pw1 to pw2 and round 1 back from pw2 to pw1. The old password typed has to
    // be the stored one, so on one school the rounds must run in order from 0, each of them having
    // succeeded.
    all.append({"password change", "用户信息修改成功!", [](std::unique_ptr<QWidget>& h, int round) {
                    auto* w = Show<screens::frmcusi>(h);
                    Click(w->Label2[1]);
                    // kSchool does not create "teach"; without the account indexOf gives -1 and no
                    // entry is found to select.
                    w->List1->setListIndex(static_cast<int>(
                        fixture::ListItems(*w->List1).indexOf(QStringLiteral("teach"))));
                    const bool even = round % 2 == 0;
                    const QString from = QLatin1String(even ? kTeachPassword : kTeachNewPassword);
                    const QString to = QLatin1String(even ? kTeachNewPassword : kTeachPassword);
                    QTest::keyClicks(w->Text1[4]->editor(), from);
                    QTest::keyClicks(w->Text1[5]->editor(), to);
                    QTest::keyClicks(w->Text1[6]->editor(), to);
                    return Prepared([w] { Click(w->Command3); });
                }});
    // Types the seed's password, so it fits a school where the password is unchanged or has been
    // changed back.
    all.append({"account delete", "用户信息已经删除!", [](std::unique_ptr<QWidget>& h, int) {
                    auto* w = Show<screens::frmcusi>(h);
                    Click(w->Label2[2]);
                    w->List1->setListIndex(static_cast<int>(
                        fixture::ListItems(*w->List1).indexOf(QStringLiteral("teach"))));
                    QTest::keyClicks(w->Text1[8]->editor(), QLatin1String(kTeachPassword));
                    return Prepared([w] { Click(w->Command5); });
                }});
    // The period holds the round, 2007-0, 2007-1 and so on, which keeps each score apart from the
    // last and from the seeded one of 2006-1.
    all.append({"score add", "考试信息添加成功!", [](std::unique_ptr<QWidget>& h, int round) {
                    auto* w = Show<screens::frmscoi>(h);
                    Click(w->Option1[0]);
                    fixture::TypeOver(w->Text1[1], QStringLiteral("2007-%1").arg(round));
                    Pick(w->Combo1[0], QStringLiteral("C1"));
                    Pick(w->Combo1[1], QStringLiteral("S2"));
                    Pick(w->Combo1[2], QStringLiteral("英语"));
                    fixture::TypeOver(w->Text1[2], QStringLiteral("75"));
                    return Prepared([w] { Click(w->Command1); });
                }});
    // 61 and 62 both differ from the seeded 90, so the first round already changes the row.
    all.append({"score modify", "考试信息修改成功!", [](std::unique_ptr<QWidget>& h, int round) {
                    auto* w = Show<screens::frmscoi>(h);
                    Click(w->Option1[1]);
                    Click(w->Command3);
                    Click(w->Option1[2]);
                    fixture::ClickCell(*w->MSFlexGrid1, 1, 1);
                    fixture::TypeOver(w->Text3[2], Alternate(round, "61", "62"));
                    return Prepared([w] { Click(w->Command5); });
                }});
    all.append({"score delete", "考试信息修改成功!", [](std::unique_ptr<QWidget>& h, int) {
                    auto* w = Show<screens::frmscoi>(h);
                    Click(w->Option1[1]);
                    Click(w->Command3);
                    Click(w->Option1[3]);
                    fixture::ClickCell(*w->MSFlexGrid1, 1, 1);
                    return Prepared([w] { Click(w->Command7); });
                }});
    all.append({"course add", "课程信息添加成功!", [](std::unique_ptr<QWidget>& h, int round) {
                    auto* w = Show<screens::frmcoui>(h);
                    // Set directly, since QTest cannot type these characters as keys.
                    w->Text1[0]->setText(QStringLiteral("物理%1").arg(round));
                    return Prepared([w] { Click(w->Command1); });
                }});
    all.append({"course delete", "课程信息已经删除!", [](std::unique_ptr<QWidget>& h, int) {
                    auto* w = Show<screens::frmcoui>(h);
                    const QList<QListWidgetItem*> found =
                        w->List2->findItems(QStringLiteral("体育"), Qt::MatchExactly);
                    // Stops the run here, as first() on an empty list is not allowed.
                    if (found.isEmpty()) qFatal("no course to delete");
                    // visualItemRect gives viewport coordinates, so the click has to go to the
                    // viewport and not to the list widget.
                    QTest::mouseClick(w->List2->viewport(), Qt::LeftButton, {},
                                      w->List2->visualItemRect(found.first()).center());
                    return Prepared([w] { Click(w->Command2); });
                }});
    // S1 already holds this reward from 2006-12-01; the other date makes this a second one. With
    // no message to wait for, a caller can tell success only from the data.
    all.append({"reward give", "", [](std::unique_ptr<QWidget>& h, int) {
                    auto* w = Show<screens::frmprpi>(h);
                    fixture::TypeOver(w->Text2, QStringLiteral("S1"));
                    fixture::TypeOver(w->Text3[1], QStringLiteral("2006-12-2"));
                    for (int i = 0; i < w->List1->count(); ++i)
                        if (w->List1->itemText(i) == QStringLiteral("三好学生"))
                            w->List1->setListIndex(i);
                    return Prepared([w] { Click(w->Label6[0]); });
                }});
    // P1 is the only reward in kSchool, so a second run needs a newly seeded school or a reward
    // given first.
    all.append({"reward remove", "", [](std::unique_ptr<QWidget>& h, int) {
                    auto* w = Show<screens::frmprpi>(h);
                    fixture::TypeOver(w->Text2, QStringLiteral("S1"));
                    fixture::ClickCell(*w->MSFlexGrid1, 1, 3);
                    return Prepared([w] { Click(w->Label6[1]); });
                }});
    all.append({"every course", "", [](std::unique_ptr<QWidget>& h, int round) {
                    auto* w = Show<screens::frmcoui>(h);
                    // "<<<" gives the class every course, ">>>" takes them all away again.
                    forms::Label* arrow = w->Label3[round % 2 == 0 ? 1 : 3];
                    // The arrow is chosen while the round is known; the label is used only at the
                    // click, when the window must still be open.
                    return Prepared([arrow] { Click(arrow); });
                }});
    // The message holds exact counts, so it fits only while S1 has a 英语 score for 2006-1 and S2
    // has none, as in kSchool. In round 0, S1 goes from 90 to 61, the one modify, and S2 gets 75,
    // the one add.
    all.append({"class scores save", "成绩保存成功: 添加 1 条, 修改 1 条, 删除 0 条!",
                [](std::unique_ptr<QWidget>& h, int round) {
                    auto* w = Show<screens::frmentry>(h);
                    w->cboPeriod->setEditText(QStringLiteral("2006-1"));
                    // This list shows key and name together, unlike the class lists of the other
                    // screens, which are picked by "C1" alone.
                    Pick(w->cboClass, QStringLiteral("C1 一班"));
                    Pick(w->cboCourse, QStringLiteral("英语"));
                    Click(w->cmdLoad);
                    // S1's stored score typed over, then a first one for S2: a modify and an
                    // add in one save.
                    QTest::keyClicks(w->grdScores, Alternate(round, "61", "62"));
                    QTest::keyClick(w->grdScores, Qt::Key_Return);
                    QTest::keyClicks(w->grdScores, QStringLiteral("75"));
                    QTest::keyClick(w->grdScores, Qt::Key_Return);
                    return Prepared([w] { Click(w->cmdSave); });
                }});
    return all;
}

}  // namespace

const QList<Operation>& Operations() {
    // Built on first use and never changed afterwards, so the pointers FindOperation gives out
    // stay valid until the program ends.
    static const QList<Operation> all = Make();
    return all;
}

const Operation* FindOperation(const QString& name) {
    for (const Operation& operation : Operations())
        if (QLatin1String(operation.name) == name) return &operation;
    // The comparison is exact, including case: "class add" is found, "Class add" gives null, which
    // a caller must not dereference.
    return nullptr;
}

}  // namespace proof
