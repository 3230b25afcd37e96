#include "imports/kinds.h"

#include "base/text.h"

namespace imports {

namespace {

using base::Text;

constexpr auto kUnmapped = "请指定“%1”在文件的哪一列!";

// The register's messages for a box left at its hint: "请", the hint, "!"; the class box is
// a picker there, and its hint says so.
const std::vector<Field> kStudentFields = {
    {"student_NO", "学号", {"学生学号"}, 10, "请在此输入学生学号!"},
    {"student_Name", "姓名", {"学生姓名"}, 8, "请在此输入学生姓名!"},
    {"student_Sex", "性别", {"学生性别"}, 1, "请在此选择学生性别!"},
    {"student_Bir", "出生日期", {}, 0, "请在此输入出生日期!"},
    {"student_Cla", "班级编号", {"学生编号", "班号", "班级"}, 10, "请在此选择学号!"},
    {"student_Tel", "联系电话", {"电话"}, 13, "请在此输入联系电话!"},
    {"student_Esd", "入学日期", {}, 0, "请在此输入入学日期!"},
    {"student_Adr", "家庭住址", {"住址", "地址"}, 30, "请在此输入家庭住址!", true},
    {"student_Rem", "备注信息", {"备注"}, 60, nullptr, true},
};

const std::vector<Field> kScoreFields = {
    {"score_Per", "考试期号", {"期号"}, 10, "考试期号不能为空!"},
    {"score_Cla", "学生班号", {"班号", "班级编号", "班级"}, 10, "学生班号不能为空!"},
    {"score_Stu", "学生编号", {"学号", "学生学号"}, 10, "学生编号不能为空!"},
    {"score_Cou", "考试课程", {"课程", "课程名", "课程名称"}, 10, "考试课程不能为空!"},
    {"score_Val", "考试分数", {"分数", "成绩"}, 10, "考试分数不能为空!"},
};

const std::vector<Field> kClassFields = {
    {"class_NO", "班级编号", {"班号"}, 10, "班级编号不能为空!"},
    {"class_Name", "班级名称", {"班名"}, 5, "班级名称不能为空!"},
    {"class_Tea", "导员姓名", {"导员"}, 5, "导员姓名不能为空!"},
    {"class_Rem", "备注信息", {"备注"}, 30, nullptr, true},
};

// The courses screen's own message begins with a blank.
const std::vector<Field> kCourseFields = {
    {"course_Name", "课程名", {"课程名称", "课程"}, 10, " 课程名称不能为空!"},
    {"course_Rem", "备注", {"备注信息"}, 30, nullptr, true},
    {"class_NO", "班号", {"班级编号", "学生班号", "班级"}, 10, nullptr},
};

QString Folded(const QString& text) { return base::TrimBlanks(text).toCaseFolded(); }

bool Names(const Field& field, const QString& folded) {
    if (folded == Folded(Text(field.caption)) || folded == Folded(Text(field.column))) return true;
    for (const char* alias : field.aliases)
        if (folded == Folded(Text(alias))) return true;
    return false;
}

}  // namespace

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
    mapping.columns.assign(fields.size(), -1);
    bool named = false;
    for (size_t f = 0; f < fields.size(); ++f) {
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
    mapping.headerRow = false;
    for (size_t f = 0; f < fields.size(); ++f)
        mapping.columns[f] = static_cast<qsizetype>(f) < firstRow.size() ? static_cast<int>(f) : -1;
    return mapping;
}

QString MappingProblem(Kind kind, const Mapping& mapping) {
    const std::vector<Field>& fields = Fields(kind);
    for (size_t f = 0; f < fields.size(); ++f) {
        const bool mapped = f < mapping.columns.size() && mapping.columns[f] >= 0;
        if (!mapped && fields[f].missing) return Text(kUnmapped).arg(Text(fields[f].caption));
    }
    return {};
}

}  // namespace imports
