// What a score may be where no score box stands, and how a score row is found and written:
// the same for every window that keeps scores, so that a mark typed in one is taken or
// refused in every other with the same words. The columns' rules themselves are the
// records' (shared/recordrules.h).
#pragma once

#include <QString>

#include "base/text.h"
#include "shared/recordrules.h"

namespace screens::support {

// The words for a typed score that the score boxes would not have taken.
inline constexpr auto kScoreNotDecimal = "分数只能由数字和小数点组成";
inline constexpr auto kScoreTooLong = "分数最多 10 个字符";
static_assert(shared::kScoreValue.length == 10, "kScoreTooLong names the score box's length");

inline constexpr auto kScoreTable = "score_Form";
inline constexpr auto kScoreByKey = "select * from score_Form where score_NO=?";
inline constexpr auto kDeleteScoreByKey = "delete from score_Form where score_NO=?";

// The fault of a score typed somewhere the score boxes' key filter does not stand (a grid
// cell), or nullptr when the boxes would have taken it: the score's characters only, blanks
// at either end aside, and no longer than a box.
inline const char* ScoreFault(const QString& typed) {
    const QString score = base::TrimBlanks(typed);
    if (!shared::OfCharacters(shared::kScoreValue, score)) return kScoreNotDecimal;
    if (!shared::FitsLength(shared::kScoreValue, score)) return kScoreTooLong;
    return nullptr;
}

}  // namespace screens::support
