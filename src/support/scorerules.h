// What a score and an examination period may be, and how a score row is found and written:
// the same for every window that keeps scores, so that a mark typed in one is taken or
// refused in every other with the same words.
#pragma once

#include <QString>

#include "base/text.h"
#include "forms/textbox.h"

namespace screens::support {

// The period and the score boxes take at most this many characters.
inline constexpr int kScoreEntryLength = 10;

inline constexpr auto kPeriodMissing = "考试期号不能为空!";
inline constexpr auto kScoreMissing = "考试分数不能为空!";

// The words for a typed score that the score boxes would not have taken.
inline constexpr auto kScoreNotDecimal = "分数只能由数字和小数点组成";
inline constexpr auto kScoreTooLong = "分数最多 10 个字符";

inline constexpr auto kScoreTable = "score_Form";
inline constexpr auto kScoreByKey = "select * from score_Form where score_NO=?";
inline constexpr auto kDeleteScoreByKey = "delete from score_Form where score_NO=?";

// The fault of a score typed somewhere the score boxes' key filter does not stand (a grid
// cell), or nullptr when the boxes would have taken it: digits and points only, blanks at
// either end aside, and no longer than a box.
inline const char* ScoreFault(const QString& typed) {
    const QString score = base::TrimBlanks(typed);
    for (const QChar c : score)
        if (!forms::DecimalCharacter(c.unicode())) return kScoreNotDecimal;
    if (score.size() > kScoreEntryLength) return kScoreTooLong;
    return nullptr;
}

}  // namespace screens::support
