/*
 * Builds the parts that the frameless dialogs share, placed in twips on a dialog of fixed width. A
 * dialog calls BuildDialogFrame first, adds its labels, boxes and buttons, and passes the returned
 * frame to SendFrameToBack last. Each control is a child of the widget it is given, which deletes
 * it.
 */
#include "core/dialogframe.h"

#include <QDialog>

#include "core/pictures.h"
#include "forms/label.h"
#include "forms/palette.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/units.h"

namespace core {

namespace {

constexpr int kWidthTwips = 4305;
constexpr quint32 kTitleInk = 0x00400000;

}  // namespace

DialogFrame BuildDialogFrame(QDialog* dialog, const QString& caption, int heightTwips) {
    dialog->setWindowTitle(caption);
    // Qt hides a window whose flags change, so this has to come before the dialog is shown.
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    dialog->setFixedSize(forms::Twips(kWidthTwips), forms::Twips(heightTwips));
    forms::SetBackColor(dialog, forms::LayoutColor(forms::kLightGrey));

    auto* banner = new forms::Image(dialog);
    banner->setObjectName(QStringLiteral("Image3"));
    banner->setImage(LoginBanner());
    banner->setStretch(true);
    forms::SetTwipsGeometry(banner, 0, 0, 4290, 735);

    auto* border = new forms::Label(caption, dialog);
    border->setObjectName(QStringLiteral("Label1"));
    // The label lies over the banner too, so an opaque background would cover the picture.
    border->setTransparent(true);
    border->setBorder(true);
    border->setForeColor(forms::LayoutColor(kTitleInk));
    border->setFont(forms::LayoutFont(forms::kKai, 10.5, true));
    forms::SetTwipsGeometry(border, 0, 0, kWidthTwips + 2, heightTwips - 2);
    return {banner, border};
}

forms::Label* FieldLabel(QWidget* parent, int index, const QString& caption, int topTwips) {
    auto* label = new forms::Label(caption, parent);
    // The index becomes part of the object name: 1 gives "lblLabels(1)".
    label->setObjectName(QStringLiteral("lblLabels(%1)").arg(index));
    label->setBackColor(forms::LayoutColor(forms::kLightGrey));
    forms::SetTwipsGeometry(label, 840, topTwips, 960, 270);
    return label;
}

forms::PushButton* DialogButton(QWidget* parent, const QString& name, const QString& caption,
                                int leftTwips, int topTwips) {
    auto* button = new forms::PushButton(caption, parent);
    button->setObjectName(name);
    button->setFont(forms::LayoutFont(forms::kSong, 9));
    forms::SetTwipsGeometry(button, leftTwips, topTwips, 1215, 375);
    return button;
}

// The order matters: the banner is lowered last and so ends beneath the border label, whose
// caption and line stay visible over the picture.
void SendFrameToBack(const DialogFrame& frame) {
    frame.border->lower();
    frame.banner->lower();
}

}  // namespace core
