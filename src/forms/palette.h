// The colours and faces the windows are drawn in, named once.
#pragma once

#include <QtGlobal>

namespace forms {

// Colours as the layouts give them (see LayoutColor): &H00BBGGRR& ...
inline constexpr quint32 kLightGrey = 0x00E0E0E0;  // windows, panels, frames, tabs at rest
inline constexpr quint32 kSilver = 0x00C0C0C0;     // the arrow labels, the option strip
inline constexpr quint32 kWhite = 0x00FFFFFF;      // the chosen tab, an arrow under the mouse
// ... and the system colours &H800000nn&, which follow the palette.
inline constexpr quint32 kWindowBackground = 0x80000005;
inline constexpr quint32 kWindowText = 0x80000008;
inline constexpr quint32 kTitleBarText = 0x80000009;
inline constexpr quint32 kWorkspace = 0x8000000C;
inline constexpr quint32 kHighlight = 0x8000000D;
inline constexpr quint32 kHighlightText = 0x8000000E;

// The two faces the layouts ask for by their Windows names; InstallFontSubstitutions maps them
// onto the Song and Kai faces installed here.
inline constexpr auto kSong = "宋体";
inline constexpr auto kKai = "楷体_GB2312";

}  // namespace forms
