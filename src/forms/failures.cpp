/*
 * Limits failure boxes to one per operator action by counting nested Action objects and
 * remembering whether one was shown.
 */
#include "forms/failures.h"

#include "forms/messagebox.h"

namespace forms {

FailureNotice::Action::Action(FailureNotice& notice, bool typing) : notice_(notice) {
    if (notice_.depth_++ > 0) return;
    notice_.reported_ = false;
    notice_.typing_ = typing;
}

FailureNotice::Action::~Action() { --notice_.depth_; }

void FailureNotice::Report(const QString& status) {
    if (reported_) return;
    // Set before the box appears, so another failure of the same action arriving meanwhile is
    // dropped.
    reported_ = true;
    MsgBox(status, QString::fromUtf8(kWarningTitle));
}

}  // namespace forms
