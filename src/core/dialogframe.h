#pragma once

#include <QString>

#include "base/text.h"

class QDialog;
class QWidget;

namespace forms {
class Image;
class Label;
class PushButton;
}  // namespace forms

namespace core {

// The dialogs keep their captions and messages as UTF-8 constants at the top of their files and
// spell their QString as Text(kCaption), as the screens do.
using base::Text;

// The look the login and first-run dialogs share: no border or title bar, light grey, the
// banner across the top and one bordered caption label around the whole dialog.
struct DialogFrame {
    forms::Image* banner;  // Image3
    forms::Label* border;  // Label1
};
DialogFrame BuildDialogFrame(QDialog* dialog, const QString& caption, int heightTwips);

// The caption left of an entry ("用户名称:"), at the given top.
forms::Label* FieldLabel(QWidget* parent, int index, const QString& caption, int topTwips);

// "确   定" and "取   消" along the bottom.
forms::PushButton* DialogButton(QWidget* parent, const QString& name, const QString& caption,
                                int leftTwips, int topTwips);

// Once every control exists: the banner and the border go to the back, so the border label
// that lies over the whole dialog takes none of the clicks meant for the boxes.
void SendFrameToBack(const DialogFrame& frame);

}  // namespace core
