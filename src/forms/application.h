// The look of the whole program, set once before the first window is built.
#pragma once

#include "forms/palette.h"

namespace forms {

// The face every control without one of its own draws in: the layouts' widths were made for
// it, and a student number in the system's sans face overflows its column.
inline constexpr auto kDefaultFamily = kSong;
inline constexpr double kDefaultPointSize = 9;

// Maps the Chinese family names onto the installed faces, makes 宋体 9 pt the default face,
// and loads Qt's own Chinese texts, so that the standard buttons read "确定" and "取消".
// Call after the application object exists.
void InstallProgramLook();

}  // namespace forms
