#include "data/pinyin.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <memory>

namespace data {

namespace {

// Surnames whose reading differs from the character's common one, or that ICU's names
// transliterator does not know; read so in the first place, beside the common reading. The
// two-character ones are looked for first.
struct SurnameReading {
    const char* surname;
    const char* reading;  // one syllable per character, parted by blanks
};
constexpr SurnameReading kSurnames[] = {
    {"尉迟", "yu chi"},  {"万俟", "mo qi"}, {"单于", "chan yu"}, {"长孙", "zhang sun"},
    {"澹台", "tan tai"}, {"曾", "zeng"},    {"单", "shan"},      {"解", "xie"},
    {"区", "ou"},        {"仇", "qiu"},     {"朴", "piao"},      {"查", "zha"},
    {"盖", "ge"},        {"乐", "yue"},     {"覃", "qin"},       {"缪", "miao"},
    {"翟", "zhai"},      {"召", "shao"},    {"秘", "bi"},        {"种", "chong"},
    {"折", "she"},       {"繁", "po"},      {"句", "gou"},       {"阚", "kan"},
    {"员", "yun"},       {"莘", "shen"},    {"宓", "fu"},        {"黑", "he"},
    {"隗", "wei"},       {"能", "nai"},     {"冼", "xian"},      {"过", "guo"},
    {"牟", "mou"},       {"纪", "ji"},      {"燕", "yan"},       {"华", "hua"},
    {"任", "ren"},       {"沈", "shen"},    {"蕃", "pi"},        {"射", "ye"},
    {"朝", "chao"},      {"尉", "yu"},      {"薄", "bo"},        {"祭", "zhai"},
};

// No name needs more: the keys of a longer one are cut at this many per syllable it starts at.
constexpr int kKeysPerStart = 64;

bool IsHan(char32_t c) { return QChar::script(c) == QChar::Script_Han; }

bool IsDot(char32_t c) {
    switch (c) {
        case 0x00B7:  // middle dot
        case 0x2022:  // bullet
        case 0x2027:  // hyphenation point
        case 0x2219:  // bullet operator
        case 0x30FB:  // katakana middle dot
        case 0xFF0E:  // full-width full stop
        case 0xFF65:  // half-width katakana middle dot
        case u'.':
            return true;
        default:
            return false;
    }
}

constexpr char32_t kDot = 0x00B7;

// ICU's transliterators, made once; one caller at a time (a transliterator keeps state while
// it runs), each character's readings kept once found.
class Readings {
  public:
    static Readings& Instance() {
        static Readings readings;
        return readings;
    }

    // The character's common reading in letters ("zhang"), or nothing when ICU has none.
    QStringList Common(char32_t c) {
        QMutexLocker lock(&mutex_);
        auto found = common_.constFind(c);
        if (found != common_.constEnd()) return *found;
        const QStringList readings =
            Spelled(common_transliterator_.get(), QString::fromUcs4(&c, 1));
        common_.insert(c, readings);
        return readings;
    }

    // The first characters of a name read as a surname by ICU's names transliterator, one
    // syllable each ("曾" zeng); the common reading where it has no other.
    QStringList AsSurname(const QString& characters) {
        QMutexLocker lock(&mutex_);
        return Spelled(names_transliterator_.get(), characters);
    }

  private:
    Readings() {
        UErrorCode status = U_ZERO_ERROR;
        common_transliterator_.reset(
            icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
        status = U_ZERO_ERROR;
        names_transliterator_.reset(
            icu::Transliterator::createInstance("Han-Latin/Names", UTRANS_FORWARD, status));
        status = U_ZERO_ERROR;
        ascii_.reset(icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
    }

    // The transliteration of `text` as lower-case ASCII syllables, one per word it gives;
    // nothing when it gives back a character that is no letter (ICU has no reading).
    QStringList Spelled(icu::Transliterator* transliterator, const QString& text) {
        if (!transliterator || !ascii_) return {};
        icu::UnicodeString spelled(reinterpret_cast<const UChar*>(text.utf16()),
                                   static_cast<int32_t>(text.size()));
        transliterator->transliterate(spelled);
        const QString latin = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(spelled.getBuffer()), spelled.length());
        QStringList syllables;
        for (const QString& word : latin.split(u' ', Qt::SkipEmptyParts)) {
            QString plain;
            bool umlaut = false;
            for (const QChar c : word) {
                // ü with any tone: written u, and v as a clerk types it.
                const QString bare = QString(c).normalized(QString::NormalizationForm_D);
                if (bare.startsWith(u'u') && bare.contains(QChar(0x0308))) umlaut = true;
            }
            icu::UnicodeString ascii(reinterpret_cast<const UChar*>(word.utf16()),
                                     static_cast<int32_t>(word.size()));
            ascii_->transliterate(ascii);
            const QString asciiText = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(ascii.getBuffer()), ascii.length());
            for (const QChar c : asciiText) {
                if (c.unicode() >= u'a' && c.unicode() <= u'z')
                    plain += c;
                else if (c.unicode() >= u'A' && c.unicode() <= u'Z')
                    plain += QChar(c.unicode() + (u'a' - u'A'));
                else
                    return {};  // not transliterated: a character ICU cannot read
            }
            if (plain.isEmpty()) return {};
            syllables << plain;
            if (umlaut)
                syllables.last() += QStringLiteral("|") + QString(plain).replace(u'u', u'v');
        }
        return syllables;
    }

    QMutex mutex_;
    std::unique_ptr<icu::Transliterator> common_transliterator_;
    std::unique_ptr<icu::Transliterator> names_transliterator_;
    std::unique_ptr<icu::Transliterator> ascii_;
    QHash<char32_t, QStringList> common_;
};

// One syllable of a name: the characters it is written with and each way it may be read.
struct Syllable {
    QString literal;
    QStringList readings;
};

void AddReadings(Syllable& syllable, const QString& spelled) {
    for (const QString& reading : spelled.split(u'|', Qt::SkipEmptyParts))
        if (!syllable.readings.contains(reading)) syllable.readings << reading;
}

// The literal form of a name's character in the keys: letters in lower case, every dot as
// one, blanks gone.
QString LiteralOf(char32_t c) {
    if (QChar::isSpace(c)) return {};
    if (IsDot(c)) return QString::fromUcs4(&kDot, 1);
    return QString::fromUcs4(&c, 1).toLower();
}

std::vector<Syllable> SyllablesOf(const QList<uint>& characters) {
    std::vector<Syllable> syllables;
    QString word;
    const auto endWord = [&] {
        if (word.isEmpty()) return;
        Syllable syllable{word, {}};
        // A word of Latin letters reads as itself, accents dropped.
        const QStringList spelled = Readings::Instance().AsSurname(word);
        if (spelled.size() == 1) AddReadings(syllable, spelled.first());
        if (syllable.readings.isEmpty()) syllable.readings << word;
        syllables.push_back(syllable);
        word.clear();
    };
    for (const uint c : characters) {
        if (IsHan(c)) {
            endWord();
            syllables.push_back({QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1), {}});
        } else if (QChar::isLetterOrNumber(c)) {
            word += LiteralOf(c);
        } else {
            endWord();
        }
    }
    endWord();
    return syllables;
}

// The readings of each Han syllable; the first ones, when the name starts with them, also as
// a surname.
void ReadSyllables(std::vector<Syllable>& syllables, bool startsWithHan) {
    size_t surnameLength = 0;
    if (startsWithHan) {
        const QString firstTwo =
            syllables.size() >= 2 ? syllables[0].literal + syllables[1].literal : QString();
        for (const SurnameReading& surname : kSurnames) {
            const QString text = QString::fromUtf8(surname.surname);
            if (text != firstTwo && text != syllables[0].literal) continue;
            const QStringList readings =
                QString::fromUtf8(surname.reading).split(u' ', Qt::SkipEmptyParts);
            for (qsizetype i = 0; i < readings.size(); ++i) AddReadings(syllables[i], readings[i]);
            surnameLength = static_cast<size_t>(readings.size());
            break;
        }
        if (surnameLength == 0) surnameLength = 1;
        QString surname;
        for (size_t i = 0; i < surnameLength; ++i) surname += syllables[i].literal;
        const QStringList asSurname = Readings::Instance().AsSurname(surname);
        if (static_cast<size_t>(asSurname.size()) == surnameLength)
            for (size_t i = 0; i < surnameLength; ++i)
                AddReadings(syllables[i], asSurname[static_cast<qsizetype>(i)]);
    }
    for (Syllable& syllable : syllables) {
        const QList<uint> characters = syllable.literal.toUcs4();
        if (characters.size() != 1 || !IsHan(characters.first())) continue;
        const QStringList common = Readings::Instance().Common(characters.first());
        if (common.size() == 1) AddReadings(syllable, common.first());
        // A character ICU cannot read is found by itself only.
        if (syllable.readings.isEmpty()) syllable.readings << syllable.literal;
    }
}

// The keys that hold `prefix` and then the syllables from `from` on in letters: each one
// written out or as its first letter, the last one written out.
void Spell(const std::vector<Syllable>& syllables, size_t from, const QString& prefix,
           QStringList& out, int& budget) {
    for (const QString& reading : syllables[from].readings) {
        if (budget <= 0) return;
        if (from + 1 == syllables.size()) {
            out << prefix + reading;
            --budget;
            continue;
        }
        Spell(syllables, from + 1, prefix + reading, out, budget);
        Spell(syllables, from + 1, prefix + reading.left(1), out, budget);
    }
}

class KeySet {
  public:
    void Add(const QString& key, FindPlace place) {
        if (key.isEmpty()) return;
        auto found = index_.constFind(key);
        if (found == index_.constEnd()) {
            index_.insert(key, keys_.size());
            keys_.push_back({key, place});
        } else if (place == FindPlace::Start) {
            keys_[*found].place = FindPlace::Start;
        }
    }
    std::vector<FindKey> Take() { return std::move(keys_); }

  private:
    QHash<QString, size_t> index_;
    std::vector<FindKey> keys_;
};

}  // namespace

std::vector<FindKey> FindKeysOfName(const QString& name) {
    KeySet keys;
    const QList<uint> characters = name.toUcs4();
    QString literal;
    for (const uint c : characters) literal += LiteralOf(c);
    const QList<uint> literalCharacters = literal.toUcs4();
    for (qsizetype i = 0; i < literalCharacters.size(); ++i)
        keys.Add(
            QString::fromUcs4(reinterpret_cast<const char32_t*>(literalCharacters.constData()) + i,
                              literalCharacters.size() - i),
            i == 0 ? FindPlace::Start : FindPlace::Within);

    std::vector<Syllable> syllables = SyllablesOf(characters);
    if (syllables.empty()) return keys.Take();
    qsizetype first = 0;
    while (first < characters.size() && QChar::isSpace(characters[first])) ++first;
    ReadSyllables(syllables, first < characters.size() && IsHan(characters[first]));
    for (size_t start = 0; start < syllables.size(); ++start) {
        const FindPlace place = start == 0 ? FindPlace::Start : FindPlace::Within;
        QStringList spelled;
        int budget = kKeysPerStart;
        Spell(syllables, start, QString(), spelled, budget);
        QString written;
        for (size_t letters = start + 1; letters < syllables.size(); ++letters) {
            written += syllables[letters - 1].literal;
            Spell(syllables, letters, written, spelled, budget);
        }
        for (const QString& key : spelled) keys.Add(key, place);
    }
    return keys.Take();
}

QString FindTextOf(const QString& typed) {
    QString text;
    bool han = false;
    bool letters = false;
    for (const uint c : typed.toUcs4()) {
        if (IsHan(c)) han = true;
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) letters = true;
        text += LiteralOf(c);
    }
    if (han && letters) text.remove(QChar(kDot));
    return text;
}

QString PastPrefix(const QString& prefix) {
    QList<uint> characters = prefix.toUcs4();
    if (characters.isEmpty()) return {};
    ++characters.last();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()),
                             characters.size());
}

}  // namespace data
