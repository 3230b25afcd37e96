/*
 * Holds one replaceable function for each of the two windows in a function-local static, built at
 * first use; the setters overwrite it, and a Show call made while none is set does nothing.
 */
#include "support/links.h"

#include <utility>

namespace screens::support {

namespace {

StudentHistoryLink& StudentHistory() {
    static StudentHistoryLink link;
    return link;
}

PersonalRecordLink& PersonalRecord() {
    static PersonalRecordLink link;
    return link;
}

}  // namespace

void SetPersonalRecordLink(PersonalRecordLink link) { PersonalRecord() = std::move(link); }

void ShowPersonalRecord(QWidget* from, const QString& studentNumber) {
    if (PersonalRecord()) PersonalRecord()(from, studentNumber);
}

void SetStudentHistoryLink(StudentHistoryLink link) { StudentHistory() = std::move(link); }

void ShowStudentHistory(QWidget* from, const QString& studentNumber) {
    if (StudentHistory()) StudentHistory()(from, studentNumber);
}

}  // namespace screens::support
