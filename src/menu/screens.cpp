/*
 * Builds the list of management screens: each entry holds a menu name, its wording, two numbers
 * for where the window opens, a factory and, for some, a gate. No window is made while the list is
 * built; one comes into being when its factory is called.
 */
#include "menu/screens.h"

#include "menu/gates.h"
#include "screens/classes/frmclai.h"
#include "screens/courses/frmcoui.h"
#include "screens/lookup/frmsumi.h"
#include "screens/prizes/frmprpi.h"
#include "screens/scores/frmscoi.h"
#include "screens/students/frmstsi.h"
#include "screens/users/frmcusi.h"

namespace menu {

namespace {

// Each call of the returned function makes a new Screen on the heap and hands it over as a raw
// pointer.
template <typename Screen>
std::function<forms::Form*()> Make() {
    return [] { return new Screen; };
}

}  // namespace

// Three entries pass no gate and keep the entry type's default.
core::ScreenList Screens() {
    // The accounts window opens over the middle of the workspace; the others at its top left.
    return {
        {QStringLiteral("cusiMenu"), QStringLiteral("用户信息管理"), 4080, 3675,
         Make<screens::frmcusi>(), OpenTo(KeepsAccounts)},
        {QStringLiteral("claiMenu"), QStringLiteral("班级信息管理"), 45, 435,
         Make<screens::frmclai>(), OpenTo(ReadsEveryClass)},
        {QStringLiteral("stsiMenu"), QStringLiteral("学籍信息管理"), 45, 435,
         Make<screens::frmstsi>()},
        {QStringLiteral("couiMenu"), QStringLiteral("课程信息管理"), 45, 435,
         Make<screens::frmcoui>(), OpenTo(ReadsEveryClass)},
        {QStringLiteral("scoiMenu"), QStringLiteral("成绩信息管理"), 45, 435,
         Make<screens::frmscoi>()},
        {QStringLiteral("prpiMenu"), QStringLiteral("奖惩信息管理"), 45, 435,
         Make<screens::frmprpi>(), OpenTo(ReadsEveryClass)},
        {QStringLiteral("sumiMenu"), QStringLiteral("个人信息查询"), 45, 435,
         Make<screens::frmsumi>()},
    };
}

}  // namespace menu
