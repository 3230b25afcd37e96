// The screens' write operations as an operator makes them on the real windows, each on a
// small school of its own, for the tests that break the file system or the program under them.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace proof {

// The school every operation starts from: two classes, three courses, one class course, two
// students, one score, one reward kind given once; the tests add the account "teach".
extern const char* const kSchool;

struct Operation {
    const char* name;
    // The message the window shows when the operation has written; empty when it shows none.
    const char* done;
    // Opens the window and fills it in for round `round` (an add takes a new key each round,
    // a modify alternates between two sets of values); returns the operator's last click.
    std::function<std::function<void()>(std::unique_ptr<QWidget>& window, int round)> prepare;
};

// Every operation by name: class add, modify and delete; student add, modify and delete;
// account add, password change and delete; score add, modify and delete; course add and
// delete; a reward given and taken away; every course to a class; a class's scores saved
// from the whole-class entry (a modify and an add in one transaction).
const QList<Operation>& Operations();
const Operation* FindOperation(const QString& name);

// The passwords "teach" can have: the seed's and the one a change alternates with.
inline constexpr auto kTeachPassword = "pw1";
inline constexpr auto kTeachNewPassword = "pw2";

}  // namespace proof
