// The steps from a described window to a window of the program's own that it does not know:
// the list of screens above (menu/) says where each one leads. A window that stands alone, as
// in a window's own test, leads nowhere.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace screens::support {

// Shows the change history of one student, from the window `from` stands in.
using StudentHistoryLink = std::function<void(QWidget* from, const QString& studentNumber)>;
void SetStudentHistoryLink(StudentHistoryLink link);
void ShowStudentHistory(QWidget* from, const QString& studentNumber);

// Shows the personal record of one student, the number filled in, from the window `from`
// stands in.
using PersonalRecordLink = std::function<void(QWidget* from, const QString& studentNumber)>;
void SetPersonalRecordLink(PersonalRecordLink link);
void ShowPersonalRecord(QWidget* from, const QString& studentNumber);

}  // namespace screens::support
