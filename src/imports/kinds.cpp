/*
 * Ties the columns of an import file to the database columns of four kinds of record. A static
 * table for each kind lists its fields, and a field's place there is also its index in
 * Mapping::columns, so the tables, GuessMapping and MappingProblem depend on one order.
 * GuessMapping proposes a file column for each field from the first row's words, or by position
 * when no word fits. MappingProblem then tells whether a mapping, guessed or changed since, leaves
 * out a field that must be given.
 */
#include "imports/kinds.h"

#include "base/text.h"

namespace imports {

namespace {

using base::Text;

constexpr auto kUnmapped = "请指定“%1”在文件的哪一列!";

// The columns in the tables' order, each with the captions a school's file may give it.
const std::vector<Field> kStudentFields = {
    {&shared::kStudentNumber, {"学生学号"}},
    {&shared::kStudentName, {"学生姓名"}},
    {&shared::kStudentSex, {"学生性别"}},
    {&shared::kStudentBirth, {}},
    {&shared::kStudentClass, {"学生编号", "班号", "班级"}},
    {&shared::kStudentPhone, {"电话"}},
    {&shared::kStudentEnrolment, {}},
    {&shared::kStudentAddress, {"住址", "地址"}},
    {&shared::kStudentRemark, {"备注"}},
};

const std::vector<Field> kScoreFields = {
    {&shared::kScorePeriod, {"期号"}},
    {&shared::kScoreClass, {"班号", "班级编号", "班级"}},
    {&shared::kScoreStudent, {"学号", "学生学号"}},
    {&shared::kScoreCourse, {"课程", "课程名", "课程名称"}},
    {&shared::kScoreValue, {"分数", "成绩"}},
};

const std::vector<Field> kClassFields = {
    {&shared::kClassNumber, {"班号"}},
    {&shared::kClassName, {"班名"}},
    {&shared::kClassTeacher, {"导员"}},
    {&shared::kClassRemark, {"备注"}},
};

const std::vector<Field> kCourseFields = {
    {&shared::kCourseName, {"课程名称", "课程"}},
    {&shared::kCourseRemark, {"备注信息"}},
    {&shared::kCourseClass, {"班级编号", "学生班号", "班级"}},
};

QString Folded(const QString& text) { return base::TrimBlanks(text).toCaseFolded(); }

// `folded` must already have been through Folded; the caption, name and aliases are folded here,
// so both sides compare alike.
bool Names(const Field& field, const QString& folded) {
    if (folded == Folded(Text(field.column->caption)) || folded == Folded(Text(field.column->name)))
        return true;
    for (const char* alias : field.aliases)
        if (folded == Folded(Text(alias))) return true;
    return false;
}

}  // namespace

// Courses leaves the switch by `break` and shares the last return, so a kind added without a case
// of its own would be given the course fields.
const std::vector<Field>& Fields(Kind kind) {
    switch (kind) {
        case Kind::Students:
            return kStudentFields;
        case Kind::Scores:
            return kScoreFields;
        case Kind::Classes:
            return kClassFields;
        case Kind::Courses:
            break;
    }
    return kCourseFields;
}

QString KindName(Kind kind) {
    switch (kind) {
        case Kind::Students:
            return QStringLiteral("students");
        case Kind::Scores:
            return QStringLiteral("scores");
        case Kind::Classes:
            return QStringLiteral("classes");
        case Kind::Courses:
            break;
    }
    return QStringLiteral("courses");
}

// The match is exact, letter case included, and an unknown word gives nullopt. A new kind must be
// added to this list, or its name is not found.
std::optional<Kind> KindNamed(const QString& name) {
    for (Kind kind : {Kind::Students, Kind::Scores, Kind::Classes, Kind::Courses})
        if (KindName(kind) == name) return kind;
    return std::nullopt;
}

QString KindCaption(Kind kind) {
    switch (kind) {
        case Kind::Students:
            return Text("学生");
        case Kind::Scores:
            return Text("成绩");
        case Kind::Classes:
            return Text("班级");
        case Kind::Courses:
            break;
    }
    return Text("课程");
}

Mapping GuessMapping(Kind kind, const QStringList& firstRow) {
    const std::vector<Field>& fields = Fields(kind);
    Mapping mapping;
    // -1 marks a field without a column; the same list then shows which columns are already taken.
    mapping.columns.assign(fields.size(), -1);
    bool named = false;
    for (size_t f = 0; f < fields.size(); ++f) {
        // The leftmost free cell that fits wins, so a caption given twice leaves its second cell
        // to a later field that also accepts it, or to none.
        for (qsizetype c = 0; c < firstRow.size(); ++c) {
            // A caption names one field only: the first one it fits.
            if (!Names(fields[f], Folded(firstRow.at(c)))) continue;
            bool taken = false;
            for (int used : mapping.columns) taken = taken || used == c;
            if (taken) continue;
            mapping.columns[f] = static_cast<int>(c);
            named = true;
            break;
        }
    }
    if (named) return mapping;
    // With no caption recognised the first row is data, and field f takes column f as far as the
    // row reaches: for courses, a row of two cells gives 0, 1, -1.
    mapping.headerRow = false;
    for (size_t f = 0; f < fields.size(); ++f)
        mapping.columns[f] = static_cast<qsizetype>(f) < firstRow.size() ? static_cast<int>(f) : -1;
    return mapping;
}

// Only the first such field is reported. A column list shorter than the fields counts as leaving
// the rest out, and a field whose column has no `missing` text may stay unmapped.
QString MappingProblem(Kind kind, const Mapping& mapping) {
    const std::vector<Field>& fields = Fields(kind);
    for (size_t f = 0; f < fields.size(); ++f) {
        const bool mapped = f < mapping.columns.size() && mapping.columns[f] >= 0;
        if (!mapped && fields[f].column->missing)
            return Text(kUnmapped).arg(Text(fields[f].column->caption));
    }
    return {};
}

}  // namespace imports
