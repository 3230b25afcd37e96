#include "support/links.h"

#include <utility>

namespace screens::support {

namespace {

StudentHistoryLink& StudentHistory() {
    static StudentHistoryLink link;
    return link;
}

}  // namespace

void SetStudentHistoryLink(StudentHistoryLink link) { StudentHistory() = std::move(link); }

void ShowStudentHistory(QWidget* from, const QString& studentNumber) {
    if (StudentHistory()) StudentHistory()(from, studentNumber);
}

}  // namespace screens::support
