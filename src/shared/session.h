#pragma once

#include <QString>

namespace shared {

// The trimmed user name of the signed-in operator; empty until a sign-in succeeds. The login
// dialog sets it, the user accounts screen reads it.
QString& CurrentUser();

}  // namespace shared
