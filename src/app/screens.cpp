#include "screens.h"

// Each management screen adds its header here and its entry below.
#include "screens/courses/frmcoui.h"
#include "screens/lookup/frmsumi.h"
#include "screens/students/frmstsi.h"

namespace app {

core::ScreenList Screens() {
    core::ScreenList list;
    list.push_back({"couiMenu", 45, 435, [] { return new screens::frmcoui; }});
    list.push_back({"sumiMenu", 45, 435, [] { return new screens::frmsumi; }});
    list.push_back({"stsiMenu", 45, 435, [] { return new screens::frmstsi; }});
    return list;
}

}  // namespace app
