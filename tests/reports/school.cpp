/*
 * Writes the small school through the Exec of the database it is handed, in the order classes,
 * course lists, students, scores, so a class stands before the rows that name it. Nothing is
 * cleared first, so it expects a database without these rows.
 */
#include "reports/school.h"

#include <QStringList>

#include "fixture/testdb.h"

namespace school {

void FillSmallSchool(const fixture::TempDatabase& db) {
    for (const char* classNo : {"C1", "C2", "C3"})
        db.Exec("insert into class_Form values (?,?,?,?)", {classNo, "班", "师", ""});
    // The order of the pairs matters: the sheet tests expect each class's courses in it, 英语 first
    // for C2.
    const QList<QStringList> lists = {{"C1", "语文"}, {"C1", "数学"}, {"C1", "英语"},
                                      {"C2", "英语"}, {"C2", "语文"}, {"C2", "数学"},
                                      {"C3", "语文"}, {"C3", "数学"}};
    for (const QStringList& pair : lists) db.Exec("insert into class_Cour values (?,?)", pair);
    const QList<QStringList> students = {{"1001", "张一", "C1"}, {"1002", "李二", "C1"},
                                         {"1003", "王三", "C1"}, {"1004", "赵四", "C1"},
                                         {"1005", "孙五", "C1"}, {"2001", "周六", "C2"},
                                         {"2002", "吴七", "C2"}, {"3001", "郑八", "C3"}};
    for (const QStringList& s : students)
        db.Exec("insert into student_Form values (?,?,'男','2008-01-01',?,'','2024-09-01','','')",
                s);
    const QList<QStringList> scores = {
        {"C1", "1001", "语文", "90"},   {"C1", "1001", "数学", "95"},
        {"C1", "1001", "英语", "85"},   {"C1", "1002", "语文", "85"},
        {"C1", "1002", "数学", "75.5"}, {"C1", "1003", "语文", "70"},
        {"C1", "1003", "数学", "90"},   {"C1", "1003", "英语", "80"},
        {"C1", "1004", "语文", "60"},   {"C1", "1004", "数学", "100"},
        {"C1", "1004", "英语", "80"},   {"C1", "1005", "语文", "缺考"},
        {"C2", "2001", "语文", "80"},   {"C2", "2001", "数学", "80"},
        {"C2", "2001", "英语", "90"},   {"C2", "2001", "物理", "99"},
        {"C2", "2002", "语文", "100"},  {"C2", "2002", "数学", "100"},
        {"c2", "2002", "英语", "70"},   {"C3", "3001", "语文", "100"},
        {"C3", "3001", "数学", "100"},
    };
    // The 21 scores take the keys 10000 to 10020, clear of the 99999 below.
    int key = 0;
    for (const QStringList& s : scores)
        db.Exec("insert into score_Form values (?,?,?,?,?,?)",
                {QString::number(10000 + key++), kPeriod, s[0], s[1], s[2], s[3]});
    // Counted into C1's 语文 by mistake, this 10 would make the minimum 10 instead of 60 and the
    // count 5 instead of 4.
    db.Exec("insert into score_Form values ('99999','2023下','C1','1001','语文','10')");
}

}  // namespace school
