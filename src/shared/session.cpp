#include "shared/session.h"

namespace shared {

QString& CurrentUser() {
    static QString user;
    return user;
}

}  // namespace shared
