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
        // `typing`: the action is a keystroke's (a box's text changed), as a lookup as you
        // type runs; the outermost action decides.
        explicit Action(FailureNotice& notice, bool typing = false);
        ~Action();
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;

      private:
        FailureNotice& notice_;
    };

    // Shows `status` (RunQuery's text) in a box titled "警告" without an icon, unless the
    // running action has shown a failure already.
    void Report(const QString& status);

    // Whether the running action began with a keystroke rather than a click or a key that
    // asks for something (a button, Enter, a pick from a list).
    bool Typing() const { return typing_; }

  private:
    int depth_ = 0;
    bool reported_ = false;
    bool typing_ = false;
};

}  // namespace forms
