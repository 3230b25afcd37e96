// Key codes and characters as the screens' key handlers see them, the queued Tab of
// AdvanceOnEnter, and tab order.
#pragma once

#include <QList>

class QKeyEvent;
class QWidget;

namespace forms {

// The key code a key-down handler receives: letters 65-90 whatever the shift state, digits
// 48-57, keypad digits 96-105, Enter 13, Tab 9, Esc 27, Backspace 8, Delete 46, "." 190, ...
// 0 for keys without a code.
int KeyDownCode(const QKeyEvent& event);

// The character a key-press handler receives: the typed character's code, 13 for Enter, 8 for
// Backspace, 27 for Esc, 1-26 for Ctrl with a letter; 0 for keys that type nothing (Delete,
// arrows, function keys).
int KeyPressCharacter(const QKeyEvent& event);

// For key code 13, queues one Tab keystroke: once the running handler (and any message box it
// opens) has finished, the Tab goes to whichever control has the focus then, and moves the
// focus on in tab order exactly as the Tab key does. Any other code does nothing. The key code
// is left alone, so the control still gets its Enter.
void AdvanceOnEnter(int keyCode);

// Sets the order in which Tab visits the controls of one window. Controls that never take the
// focus (labels) may be listed; they are left out. Hidden and disabled controls stay in the
// order and are skipped while tabbing.
void SetTabOrder(const QList<QWidget*>& order);

}  // namespace forms
