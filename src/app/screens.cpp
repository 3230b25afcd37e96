/*
 * Builds the list that main hands to the application, tying each menu name to two numbers and a
 * function that makes its screen. Building the list creates no screen: a screen comes into being
 * when its function is called, and a second call makes a second one.
 */
#include "screens.h"

// Each management screen adds its header here and its entry below.
#include "screens/classes/frmclai.h"
#include "screens/courses/frmcoui.h"
#include "screens/lookup/frmsumi.h"
#include "screens/prizes/frmprpi.h"
#include "screens/scores/frmscoi.h"
#include "screens/students/frmstsi.h"
#include "screens/users/frmcusi.h"

namespace app {

core::ScreenList Screens() {
    core::ScreenList list;
    list.push_back({"couiMenu", 45, 435, [] { return new screens::frmcoui; }});
    list.push_back({"sumiMenu", 45, 435, [] { return new screens::frmsumi; }});
    list.push_back({"stsiMenu", 45, 435, [] { return new screens::frmstsi; }});
    list.push_back({"prpiMenu", 45, 435, [] { return new screens::frmprpi; }});
    list.push_back({"scoiMenu", 45, 435, [] { return new screens::frmscoi; }});
    list.push_back({"claiMenu", 45, 435, [] { return new screens::frmclai; }});
    list.push_back({"cusiMenu", 4080, 3675, [] { return new screens::frmcusi; }});
    return list;
}

}  // namespace app
