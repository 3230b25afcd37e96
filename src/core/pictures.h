#pragma once

#include <QIcon>
#include <QPixmap>

namespace core {

// The program's own pictures, drawn once in code so the program carries no image files.
QPixmap LoginBanner();        // across the top of the login dialog
QPixmap UserPicture();        // beside the user name
QPixmap KeyPicture();         // beside the password
QPixmap WelcomeBackground();  // the welcome panel's stretched background
QPixmap WelcomeEmblem();      // the welcome panel's small picture, bottom right
QIcon ApplicationIcon();

}  // namespace core
