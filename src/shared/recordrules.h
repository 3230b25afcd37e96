// The rules of the records' columns, once for every way a record comes in: the caption a
// column goes by, the most characters it takes, which characters, and the words for it left
// out. The windows build their boxes from these and check what is typed with them; an import
// checks a file's cells with the same ones, so that a row one of them takes the other takes,
// and one it refuses the other refuses, in the same words where both have words for it.
#pragma once

#include <QString>
#include <QStringView>

namespace shared {

// What an entry may hold besides its length. No column takes a hidden character
// (base/characters.h).
enum class Characters {
    Line,     // one line of text
    Lines,    // text with line breaks (a box of several lines)
    Decimal,  // the digits 0 to 9 and the point, as a score is written
};

// What an entry must be beyond its characters.
enum class Form {
    Text,  // any text
    Date,  // a text the date test takes (shared/dates.h)
    Sex,   // kMale or kFemale
};

inline constexpr auto kMale = "男";
inline constexpr auto kFemale = "女";

// The register's boxes show a hint while they hold no entry, and tell one left out as "请",
// the hint, "!".
inline constexpr auto kAskForHint = "请%1!";

struct Column {
    const char* name;     // the table's column
    const char* caption;  // what the windows and the import call it
    // The most characters its box takes; 0: no limit (a date is checked as a date).
    int length = 0;
    Characters characters = Characters::Line;
    // The words for it left out ("%1": its hint); nullptr when it may be left out.
    const char* missing = nullptr;
    // The hint its box shows while empty; a text equal to it is no entry.
    const char* hint = nullptr;
    // Whether blanks alone are no entry: a picked value (a list holds no blank item, nor a
    // stored value one around it), a box that takes no blank, or a name that, stored empty,
    // could never be chosen again. Elsewhere blanks are an entry, stored as the empty text.
    bool blanksAreNone = false;
    Form form = Form::Text;
    const char* malformed = nullptr;  // the words for an entry not of its form
};

// ---- student_Form, the register (frmstsi), in the table's order.
inline constexpr Column kStudentNumber{.name = "student_NO",
                                       .caption = "学号",
                                       .length = 10,
                                       .missing = kAskForHint,
                                       .hint = "在此输入学生学号"};
inline constexpr Column kStudentName{.name = "student_Name",
                                     .caption = "姓名",
                                     .length = 8,
                                     .missing = kAskForHint,
                                     .hint = "在此输入学生姓名"};
// Clicks set the sex; its box is locked against typing.
inline constexpr Column kStudentSex{.name = "student_Sex",
                                    .caption = "性别",
                                    .length = 1,
                                    .missing = kAskForHint,
                                    .hint = "在此选择学生性别",
                                    .form = Form::Sex,
                                    .malformed = "性别只能是男或女!"};
inline constexpr Column kStudentBirth{.name = "student_Bir",
                                      .caption = "出生日期",
                                      .missing = kAskForHint,
                                      .hint = "在此输入出生日期",
                                      .form = Form::Date,
                                      .malformed = "出生日期应为日期格式(yyyy-mm-dd)!"};
// Picked from the class numbers; the hint is the picker's, and says so.
inline constexpr Column kStudentClass{.name = "student_Cla",
                                      .caption = "班级编号",
                                      .length = 10,
                                      .missing = kAskForHint,
                                      .hint = "在此选择学号",
                                      .blanksAreNone = true};
inline constexpr Column kStudentPhone{.name = "student_Tel",
                                      .caption = "联系电话",
                                      .length = 13,
                                      .missing = kAskForHint,
                                      .hint = "在此输入联系电话"};
inline constexpr Column kStudentEnrolment{.name = "student_Esd",
                                          .caption = "入学日期",
                                          .missing = kAskForHint,
                                          .hint = "在此输入入学日期",
                                          .form = Form::Date,
                                          .malformed = "入学日期应为日期格式(yyyy-mm-dd)!"};
inline constexpr Column kStudentAddress{.name = "student_Adr",
                                        .caption = "家庭住址",
                                        .length = 30,
                                        .characters = Characters::Lines,
                                        .missing = kAskForHint,
                                        .hint = "在此输入家庭住址"};
inline constexpr Column kStudentRemark{.name = "student_Rem",
                                       .caption = "备注信息",
                                       .length = 60,
                                       .characters = Characters::Lines,
                                       .hint = "在此输入备注信息"};
// A student number the register holds already (letter case aside, as every key).
inline constexpr auto kStudentNumberTaken = "学号不能重复!";
inline constexpr const Column* kStudentColumns[] = {
    &kStudentNumber, &kStudentName,      &kStudentSex,     &kStudentBirth, &kStudentClass,
    &kStudentPhone,  &kStudentEnrolment, &kStudentAddress, &kStudentRemark};

// ---- class_Form (frmclai).
inline constexpr Column kClassNumber{
    .name = "class_NO", .caption = "班级编号", .length = 10, .missing = "班级编号不能为空!"};
inline constexpr Column kClassName{
    .name = "class_Name", .caption = "班级名称", .length = 5, .missing = "班级名称不能为空!"};
inline constexpr Column kClassTeacher{
    .name = "class_Tea", .caption = "导员姓名", .length = 5, .missing = "导员姓名不能为空!"};
inline constexpr Column kClassRemark{
    .name = "class_Rem", .caption = "备注信息", .length = 30, .characters = Characters::Lines};
inline constexpr auto kClassNumberTaken = "此班级编号已存在!";
inline constexpr const Column* kClassColumns[] = {&kClassNumber, &kClassName, &kClassTeacher,
                                                  &kClassRemark};

// ---- course_Form and class_Cour (frmcoui). The screen's message begins with a blank.
inline constexpr Column kCourseName{.name = "course_Name",
                                    .caption = "课程名",
                                    .length = 10,
                                    .missing = " 课程名称不能为空!",
                                    .blanksAreNone = true};
inline constexpr Column kCourseRemark{
    .name = "course_Rem", .caption = "备注", .length = 30, .characters = Characters::Lines};
inline constexpr auto kCourseNameTaken = "此课程名称已经存在!";
// The class that takes a course, picked from the class numbers.
inline constexpr Column kCourseClass{
    .name = "class_NO", .caption = "班号", .length = 10, .blanksAreNone = true};

// ---- score_Form (frmscoi, frmentry), after its row key. The class, the student and the
// course are picked; the score box takes no blank.
inline constexpr Column kScorePeriod{
    .name = "score_Per", .caption = "考试期号", .length = 10, .missing = "考试期号不能为空!"};
inline constexpr Column kScoreClass{.name = "score_Cla",
                                    .caption = "学生班号",
                                    .length = 10,
                                    .missing = "学生班号不能为空!",
                                    .blanksAreNone = true};
inline constexpr Column kScoreStudent{.name = "score_Stu",
                                      .caption = "学生编号",
                                      .length = 10,
                                      .missing = "学生编号不能为空!",
                                      .blanksAreNone = true};
inline constexpr Column kScoreCourse{.name = "score_Cou",
                                     .caption = "考试课程",
                                     .length = 10,
                                     .missing = "考试课程不能为空!",
                                     .blanksAreNone = true};
inline constexpr Column kScoreValue{.name = "score_Val",
                                    .caption = "考试分数",
                                    .length = 10,
                                    .characters = Characters::Decimal,
                                    .missing = "考试分数不能为空!",
                                    .blanksAreNone = true};
// A score's key is its period, class, student and course together.
inline constexpr auto kScoreTaken = "同次同人同科只能添加一次";
inline constexpr const Column* kScoreColumns[] = {&kScorePeriod, &kScoreClass, &kScoreStudent,
                                                  &kScoreCourse, &kScoreValue};

// ---- prize_Form, the kinds of reward and penalty, and prize_Stud, those given (frmprpi).
// The screen's messages begin with a blank.
inline constexpr Column kPrizeName{
    .name = "prize_Name", .caption = "奖惩名称", .length = 10, .missing = " 奖惩名称不能为空!"};
inline constexpr auto kPrizeNameTaken = "此奖惩名称已经存在!";
inline constexpr Column kPrizeRemark{
    .name = "prize_Rem", .caption = "备注信息", .length = 30, .characters = Characters::Lines};
inline constexpr Column kPrizeStudent{
    .name = "prize_Stu", .caption = "学号", .length = 10, .missing = " 请输入学号!"};
inline constexpr Column kPrizeDate{.name = "prize_Date",
                                   .caption = "奖惩日期",
                                   .length = 10,
                                   .missing = " 请输入奖惩日期!",
                                   .form = Form::Date,
                                   .malformed = "奖惩日期应为日期格式(yyyy-mm-dd)!"};
// Picked from the list of kinds.
inline constexpr Column kPrizeKind{.name = "prize_Kind",
                                   .caption = "奖惩名称",
                                   .length = 10,
                                   .missing = " 请选择奖惩名称!",
                                   .blanksAreNone = true};

// ---- user_Form, the operators (frmcusi): the name; a password is kept as its hash.
inline constexpr Column kUserName{
    .name = "user_ID", .caption = "用户名称", .length = 10, .missing = "用户名称不能为空!"};
inline constexpr auto kUserNameTaken = "此用户名已经存在!";

// The character rule of a column's box (forms::TextBox::setCharacterRule): nullptr when it
// takes every character that is not hidden.
using CharacterRule = bool (*)(char32_t);
CharacterRule RuleOf(const Column& column);

// Whether `typed` (as typed, or as a file's cell holds it: blanks and all) is an entry of
// the column: not empty, not its hint, and not blanks alone where those are none.
bool Entered(const Column& column, const QString& typed);
// What is stored for `typed`: the text trimmed of blanks, or the empty text when it is no
// entry (a remark box left at its hint).
QString Stored(const Column& column, const QString& typed);
// The words for the column left out; empty when it may be.
QString MissingText(const Column& column);

// The checks of an entry, each on the text as it is stored.
// No hidden character; line breaks only where the column has several lines.
bool ShowsEveryCharacter(const Column& column, QStringView text);
bool FitsLength(const Column& column, QStringView text);
// Every character the column's rule takes (the digits and the point of a score).
bool OfCharacters(const Column& column, QStringView text);
// A date for a date, "男" or "女" for the sex (blanks typed alone are stored empty, which is
// neither).
bool OfForm(const Column& column, const QString& text);

}  // namespace shared
