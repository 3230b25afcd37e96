// The texts by which a clerk finds a student: the name itself from any of its characters,
// and its pinyin (from ICU's Han-Latin transliterator) as full syllables, initials or a mix of
// both, from any syllable on. Each is a key the find looks up by its beginning, so that a
// keystroke reads an index range and never transliterates.
#pragma once

#include <QString>
#include <vector>

namespace data {

// How a key stands in its name: from the name's start, or from a later character or syllable.
enum class FindPlace { Start = 1, Within = 2 };

struct FindKey {
    QString key;  // lower case, without blanks
    FindPlace place;
    bool operator==(const FindKey&) const = default;
};

// Every key of a name, each once (its place the better one when it stands in both):
// - the name's characters from each character on ("张小明", "小明", "明");
// - its syllables from each one on, each syllable written out or as its first letter, the
//   last one written out ("zhangxiaoming", "zxm" as the start of "zxming", "xming", "ming");
// - its characters up to a syllable, then the rest in letters as above ("张xiaoming",
//   "张xming", "张小ming"), so that "张s" finds 张三.
// A surname whose reading as a surname differs from the character's common one (曾 zeng, 单
// shan, 尉迟 yuchi) is read both ways in the first place. A ü is written both u and v. A word
// of Latin letters or digits ("Tom") is one syllable of its own; blanks and the middle dot
// part the syllables.
std::vector<FindKey> FindKeysOfName(const QString& name);

// The typed text as the keys are written: blanks removed, letters in lower case, every form
// of the middle dot as "·" (dropped when the text mixes characters and letters, as the mixed
// keys have none).
QString FindTextOf(const QString& typed);

// The first text after every text that starts with `prefix`, for an index range.
QString PastPrefix(const QString& prefix);

}  // namespace data
