#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <array>

class QPainter;

namespace core {

// The program's own pictures, drawn once in code so the program carries no image files.
QPixmap LoginBanner();        // across the top of the login dialog
QPixmap UserPicture();        // beside the user name
QPixmap KeyPicture();         // beside the password
QPixmap WelcomeBackground();  // the welcome panel's stretched background
QPixmap WelcomeEmblem();      // the welcome panel's small picture, bottom right
// The program's icon, in the sizes the desktop's icon theme holds it in; the installed icons
// are drawn by the same code, so the windows and the desktop's menu show one picture.
inline constexpr std::array kIconSizes = {16, 32, 48, 64, 128, 256};
QIcon ApplicationIcon();
void DrawApplicationIcon(QPainter& p, const QRectF& box);

}  // namespace core
