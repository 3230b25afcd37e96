/*
 * Lists the tables with their columns as literals and turns them, on first use, into the shapes
 * the rest of the program reads. Tables() and OwnTables() each keep their result in a function
 * static, so a reference to a list or to a shape inside it stays good until the process ends. The
 * lookups by name search these same lists.
 */
#include "data/tables.h"

#include <vector>

namespace data {

namespace {

struct ColumnDef {
    const char* name;
    ColumnKind kind;
};

// The name must be a literal or live as long as one: ShapesOf copies the pointer, not the text.
struct TableDef {
    const char* name;
    std::vector<ColumnDef> columns;
};

constexpr ColumnKind kTextColumn = ColumnKind::Text;

// A column's place here becomes its index in the shape: in student_Form the two dates, student_Bir
// and student_Esd, are at 3 and 6 of nine columns.
const std::vector<TableDef>& TableDefs() {
    static const std::vector<TableDef> defs = {
        {"user_Form",
         {{"user_ID", kTextColumn},
          {"user_PWD", kTextColumn},
          {"user_Date", ColumnKind::DateTime}}},
        {"class_Form",
         {{"class_NO", kTextColumn},
          {"class_Name", kTextColumn},
          {"class_Tea", kTextColumn},
          {"class_Rem", kTextColumn}}},
        {"student_Form",
         {{"student_NO", kTextColumn},
          {"student_Name", kTextColumn},
          {"student_Sex", kTextColumn},
          {"student_Bir", ColumnKind::Date},
          {"student_Cla", kTextColumn},
          {"student_Tel", kTextColumn},
          {"student_Esd", ColumnKind::Date},
          {"student_Adr", kTextColumn},
          {"student_Rem", kTextColumn}}},
        {"course_Form", {{"course_Name", kTextColumn}, {"course_Rem", kTextColumn}}},
        {"class_Cour", {{"class_NO", kTextColumn}, {"course_Name", kTextColumn}}},
        {"score_Form",
         {{"score_NO", kTextColumn},
          {"score_Per", kTextColumn},
          {"score_Cla", kTextColumn},
          {"score_Stu", kTextColumn},
          {"score_Cou", kTextColumn},
          {"score_Val", kTextColumn}}},
        {"prize_Form", {{"prize_Name", kTextColumn}, {"prize_Rem", kTextColumn}}},
        {"prize_Stud",
         {{"prize_No", kTextColumn},
          {"prize_Stu", kTextColumn},
          {"prize_Date", ColumnKind::Date},
          {"prize_Kind", kTextColumn}}},
    };
    return defs;
}

// Kept apart from the eight, so that code walking Tables() does not meet these.
const std::vector<TableDef>& OwnTableDefs() {
    static const std::vector<TableDef> defs = {
        {kFindTable,
         {{"find_Stu", kTextColumn},
          {"find_Key", ColumnKind::Key},
          {"find_Rank", ColumnKind::Count}}},
        {kRolesTable,
         {{"role_User", kTextColumn}, {"role_Name", kTextColumn}, {"role_Classes", kTextColumn}}},
        {kSignInTable,
         {{"signin_No", ColumnKind::Count},
          {"signin_Time", ColumnKind::DateTime},
          {"signin_User", kTextColumn},
          {"signin_Outcome", kTextColumn},
          {"signin_Desk", kTextColumn},
          {"signin_Role", kTextColumn}}},
    };
    return defs;
}

// Name and kind are appended in the same turn, so columns[i] and kinds[i] describe one column and
// both lists have the same length.
QList<TableShape> ShapesOf(const std::vector<TableDef>& defs) {
    QList<TableShape> list;
    for (const TableDef& def : defs) {
        TableShape shape{def.name, {}, {}};
        for (const ColumnDef& column : def.columns) {
            shape.columns << QString::fromLatin1(column.name);
            shape.kinds << column.kind;
        }
        list << shape;
    }
    return list;
}

}  // namespace

const QList<TableShape>& Tables() {
    static const QList<TableShape> shapes = ShapesOf(TableDefs());
    return shapes;
}

const QList<TableShape>& OwnTables() {
    static const QList<TableShape> shapes = ShapesOf(OwnTableDefs());
    return shapes;
}

// kRolesTable must stay in OwnTableDefs: without it the loop runs out and reaches Q_UNREACHABLE,
// which is undefined behaviour.
const TableShape& RolesShape() {
    for (const TableShape& shape : OwnTables())
        if (QLatin1String(shape.name) == QLatin1String(kRolesTable)) return shape;
    Q_UNREACHABLE();
}

// "USER_FORM" gives "user_Form". The whole name must match, blanks included; kTallyTable stands in
// neither list and so gives the empty string.
QString TableNamed(const QString& name) {
    for (const auto* shapes : {&Tables(), &OwnTables()})
        for (const TableShape& shape : *shapes)
            if (name.compare(QLatin1String(shape.name), Qt::CaseInsensitive) == 0)
                return QLatin1String(shape.name);
    return {};
}

}  // namespace data
