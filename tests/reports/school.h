// A small school whose score figures, totals and ranks the tests of the reports and of their
// windows work out by hand.
#pragma once

namespace fixture {
class TempDatabase;
}

namespace school {

inline constexpr auto kPeriod = "2024上";

// Three classes: C1 and C2 take 语文, 数学 and 英语 (C2 lists them in another order), C3 only
// 语文 and 数学, so C3 is of another grade.
//
//   C1      语文   数学   英语   total  class  grade
//   1001    90     95     85     270    1      1
//   1002    85     75.5   -      160.5  4      6      (英语 missing)
//   1003    70     90     80     240    2      4
//   1004    60     100    80     240    2      4
//   1005    缺考   -      -      -      -      -      (no number at all)
//   C2
//   2001    80     80     90     250    2      3      (and 物理 99, no course of C2's)
//   2002    100    100    70     270    1      1      (英语 stored under "c2")
//   C3
//   3001    100    100           200
//
// Another period's score of 1001 counts nowhere.
void FillSmallSchool(const fixture::TempDatabase& db);

}  // namespace school
