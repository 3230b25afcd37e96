// How a screen tells the operator that a statement failed: one warning per operator action.
#pragma once

#include <QString>

namespace forms {

// Setting a box from code raises its change handler inside the running one, so one click or
// keystroke may run several handlers, each with its own statements. They all belong to the
// operator's one action, and the operator hears of its first failure only.
class FailureNotice {
  public:
    // Marks a handler's run for as long as it lives. The outermost one begins a new action, so
    // that action's first failure is shown again; nested ones join the running action.
    class Action {
      public:
        explicit Action(FailureNotice& notice);
        ~Action();
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;

      private:
        FailureNotice& notice_;
    };

    // Shows `status` (RunQuery's text) in a box titled "警告" without an icon, unless the
    // running action has shown a failure already.
    void Report(const QString& status);

  private:
    int depth_ = 0;
    bool reported_ = false;
};

}  // namespace forms
