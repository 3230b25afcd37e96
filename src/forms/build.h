// Building a window's controls.
#pragma once

#include <QString>
#include <QWidget>
#include <type_traits>
#include <utility>

#include "forms/textbox.h"
#include "forms/units.h"

namespace forms {

class Label;
class PushButton;

// Creating, naming and placing a control always go together; the text box takes its parent first.
template <class T, class... Args>
T* Place(QWidget* parent, const QString& name, int left, int top, int width, int height,
         Args&&... args) {
    T* control;
    if constexpr (std::is_constructible_v<T, QWidget*, Args...>)
        control = new T(parent, std::forward<Args>(args)...);
    else
        control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(name);
    SetTwipsGeometry(control, left, top, width, height);
    return control;
}

// A caption on the surface it stands on: see-through, as every plain label of the layouts is.
Label* PlainLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                  int width, int height);

// An entry box of the screens: the highlight-text colour and a limit on what can be typed.
TextBox* EntryBox(QWidget* parent, const QString& name, int left, int top, int width, int height,
                  int maxLength, TextBox::Kind kind = TextBox::Kind::SingleLine);

// Every grid and list is headed alike: bordered, see-through, highlight colour, Song type.
Label* TitleLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                  int width, int height, double pointSize = 12);

// Grey and single-bordered, as every tab stands until the strip paints the chosen one white.
Label* TabLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                int width, int height);

// The buttons of the screens write their captions in 9-point Song, whatever the window's font.
PushButton* ActionButton(QWidget* parent, const QString& name, const QString& caption, int left,
                         int top, int width, int height);

}  // namespace forms
