#include "shared/session.h"

#include "data/history.h"

namespace shared {

// One text with the data layer's operator, so that every change the history records carries
// the name of whoever is signed in, with nothing to keep in step.
QString& CurrentUser() { return data::CurrentOperator(); }

}  // namespace shared
