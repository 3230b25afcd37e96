#include "imports/importer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/history.h"
#include "data/keyed.h"
#include "data/repeated.h"
#include "data/rowset.h"
#include "data/runquery.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "exchange/celltexts.h"
#include "exchange/tablereader.h"
#include "imports/foldedkeys.h"
#include "shared/access.h"
#include "shared/dates.h"
#include "shared/recordrules.h"
#include "shared/rowkey.h"

namespace imports {

namespace {

// A required cell of blanks alone is no entry in a file, whatever its box takes: a box typed
// full of blanks is the operator's own doing, a file's blank cell is a value left out, and a
// record stored with an empty number or name could never be found again.
bool BlanksAlone(const QString& cell) { return !cell.isEmpty() && base::OnlyBlanks(cell); }

using base::Text;

// ---- The reasons a row is refused. Where a screen refuses the same entry, its words.
// The box of a column takes no more, nor any other character; a file gets words for it.
constexpr auto kTooLong = "%1不能超过%2个字!";
constexpr auto kNotDecimal = "%1只能是数字!";
constexpr auto kNoSuchClass = "此班级编号不存在!";
constexpr auto kNoSuchStudent = "此学生编号不存在!";
constexpr auto kNotInClass = "该学生不在此班级!";
constexpr auto kNoSuchCourse = "此课程名称不存在!";
constexpr auto kCourseNotTaken = "该班级没有此课程!";
// The boxes take no hidden character (base/characters.h); a file may not bring one either,
// nor bytes of another character set, which would be stored as the replacement character.
constexpr auto kHiddenCharacter = "%1中有控制字符或不可见的字符 (文件第 %2 列)!";
constexpr auto kUndecodable = "文件第 %1 列中有无法按 %2 读取的字节!";

// ---- The report.
constexpr auto kCounts = "共 %1 行: 添加 %2 行, 更新 %3 行, 跳过 %4 行, 拒绝 %5 行";
// An import that kept nothing tells what it checked, not what it would have written.
constexpr auto kChecked = "已检查 %1 行: 通过 %2 行, 拒绝 %3 行";
constexpr auto kWritten = "导入完成。";
constexpr auto kDryRun = "试导入完成, 未写入任何数据。";
constexpr auto kRefused = "有行未通过检查, 未写入任何数据。";
constexpr auto kCancelled = "导入已取消, 未写入任何数据。";
constexpr auto kFailed = "导入失败, 未写入任何数据: %1";
constexpr auto kRefusalLine = "第 %1 行: %2";
constexpr auto kMoreRefused = "另有 %1 行被拒绝, 未列出";
constexpr auto kLineCaption = "行号";
constexpr auto kReasonCaption = "原因";
constexpr auto kRecordCaption = "记录";
constexpr auto kEarlierLine = "%1 (与第 %2 行重复)";
constexpr auto kNoSnapshot = "导入前无法备份数据库 (%1)";
constexpr auto kSnapshotReason = "import";

// ---- Statements. Values are always bound; the tables' columns in their order.
constexpr auto kClassByNumber = "select class_NO from class_Form where class_NO=? limit 1";
constexpr auto kClassRow = "select * from class_Form where class_NO=? limit 1";
constexpr auto kStudentClass = "select student_Cla from student_Form where student_NO=? limit 1";
constexpr auto kClassCourse =
    "select class_NO from class_Cour where class_NO=? and course_Name=? limit 1";
constexpr auto kCourseByName =
    "select course_Name, course_Rem from course_Form where course_Name=? limit 1";
constexpr auto kStudentRow = "select * from student_Form where student_NO=? limit 1";
constexpr auto kScoreByKey =
    "select * from score_Form where score_Per=? and score_Cla=? and score_Stu=? and "
    "score_Cou=? limit 1";
constexpr auto kStudentScored = "select score_Stu from score_Form where score_Stu=? limit 1";
constexpr auto kScoreNumbersBetween =
    "select count(*) from score_Form where score_NO>=? and score_NO<=?";
constexpr auto kScoreNumber = "select score_NO from score_Form where score_NO=? limit 1";
constexpr auto kAddStudent = "insert into student_Form values (?,?,?,?,?,?,?,?,?)";
constexpr auto kAddScore = "insert into score_Form values (?,?,?,?,?,?)";
constexpr auto kAddClass = "insert into class_Form values (?,?,?,?)";
constexpr auto kAddCourse = "insert into course_Form values (?,?)";
constexpr auto kAddClassCourse = "insert into class_Cour values (?,?)";
// An update is a modify as the screens make it: the old rows deleted, the new row appended,
// so that the change history keeps it as the one change it is.
constexpr auto kDeleteStudent = "delete from student_Form where student_NO=?";
constexpr auto kDeleteScore =
    "delete from score_Form where score_Per=? and score_Cla=? and score_Stu=? and score_Cou=?";
constexpr auto kDeleteClass = "delete from class_Form where class_NO=?";
constexpr auto kDeleteCourse = "delete from course_Form where course_Name=?";
// What the table holds under a row's key, every column of every row, for the dry run's notes.
constexpr auto kStudentRows = "select * from student_Form where student_NO=?";
constexpr auto kClassRows = "select * from class_Form where class_NO=?";
constexpr auto kScoreRows =
    "select * from score_Form where score_Per=? and score_Cla=? and score_Stu=? and score_Cou=?";
constexpr auto kCourseRows = "select * from course_Form where course_Name=?";
constexpr auto kClassCourseRows = "select * from class_Cour where class_NO=? and course_Name=?";

constexpr qint64 kProgressRows = 500;
// The reference lookups are remembered; a file of nothing but unknown numbers may not make
// the memory grow without end.
constexpr qsizetype kMostRemembered = 200000;

// The engine compares the eight tables' texts ignoring the letter case of A to Z only
// (COLLATE NOCASE); what the import remembers is compared the same way (FoldedKeys).
QString Folded(const QString& text) {
    // Most texts hold no capital: they are shared as they are, not copied.
    const auto capital = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    if (std::none_of(text.cbegin(), text.cend(), capital)) return text;
    QString folded = text;
    for (QChar& c : folded)
        if (capital(c)) c = QChar(c.unicode() + (u'a' - u'A'));
    return folded;
}

// The texts of a key, seen where they stand: one to four of a row's values.
class KeyParts {
  public:
    KeyParts(std::initializer_list<std::reference_wrapper<const QString>> parts)
        : size_(parts.size()) {
        Q_ASSERT(size_ <= views_.size());
        size_t at = 0;
        for (const QString& part : parts) Keep(at++, part);
    }
    explicit KeyParts(const QStringList& texts) : size_(static_cast<size_t>(texts.size())) {
        Q_ASSERT(size_ <= views_.size());
        for (size_t at = 0; at < size_; ++at) Keep(at, texts[static_cast<qsizetype>(at)]);
    }
    std::span<const QStringView> Span() const { return {views_.data(), size_}; }
    size_t size() const { return size_; }
    const QString& operator[](size_t at) const { return *texts_[at]; }
    QStringList Texts() const {
        QStringList texts;
        for (size_t at = 0; at < size_; ++at) texts << *texts_[at];
        return texts;
    }

  private:
    void Keep(size_t at, const QString& text) {
        texts_[at] = &text;
        views_[at] = text;
    }
    std::array<const QString*, 4> texts_{};
    std::array<QStringView, 4> views_;
    size_t size_;
};

// Two different seeds make one 64-bit hash out of Qt's hashes.
quint64 Hash64(const QString& joined) {
    return (static_cast<quint64>(qHash(joined, 0x9E3779B9U)) << 32) ^
           static_cast<quint64>(qHash(joined, 0x85EBCA6BU));
}

// The texts exactly, letter case included: another desk's change of case is a change.
quint64 ContentHash(const QStringList& parts) {
    const quint64 hash = Hash64(parts.join(QChar(0x1F)));
    return hash == 0 ? 1 : hash;
}

// The keys of new scores: the program's own form (yymmddhhmmss and a number from 10 to 99),
// 90 to a second, walking back from the second before the import began, so that a million
// of them are as unique as the screens' keys are. A second whose keys the table does not
// hold is used whole; in any other, each key is looked up.
class ScoreKeys {
  public:
    ScoreKeys() : second_(QDateTime::currentDateTime().addSecs(-1)) {}

    std::optional<QString> Next(QString& status) {
        for (;;) {
            if (number_ > 99) {
                second_ = second_.addSecs(-1);
                number_ = 10;
                checked_ = false;
            }
            if (!checked_) {
                const QString first = shared::RowKeyOf(second_, 10);
                QStringList count;
                if (!between_.Run({first, shared::RowKeyOf(second_, 99)}, status, &count))
                    return std::nullopt;
                free_ = !count.isEmpty() && count.first() == QLatin1String("0");
                checked_ = true;
                // The second's keys are its time and their number: the time's text is made
                // once for the second's 90 keys.
                secondText_ = first.chopped(2);
            }
            const QString key = secondText_ + QString::number(number_++);
            if (free_) return key;
            QStringList found;
            if (!byKey_.Run({key}, status, &found)) return std::nullopt;
            if (found.isEmpty()) return key;
        }
    }

  private:
    QDateTime second_;
    QString secondText_;
    int number_ = 10;
    bool checked_ = false;
    bool free_ = false;
    data::RepeatedStatement between_{Text(kScoreNumbersBetween)};
    data::RepeatedStatement byKey_{Text(kScoreNumber)};
};

// A lookup whose answers are remembered by the folded values asked.
class Lookup {
  public:
    explicit Lookup(const char* sql) : statement_(Text(sql)) {}

    // The first column of the first row found, nothing when none is; nullptr when the
    // statement failed. Valid until the next question.
    const std::optional<QString>* Ask(const KeyParts& values, QString& status) {
        // A file's rows come grouped (a class's students, a student's scores): the answer
        // asked last is most often the one asked again.
        if (!SameAsLast(values)) {
            if (const qint64* known = answers_.Find(values.Span())) {
                last_ = static_cast<size_t>(*known);
            } else {
                QStringList row;
                if (!statement_.Run(values.Texts(), status, &row)) return nullptr;
                last_ = Keep(values,
                             row.isEmpty() ? std::nullopt : std::optional<QString>(row.first()));
            }
            lastSize_ = values.size();
            for (size_t at = 0; at < lastSize_; ++at) lastAsked_[at] = values[at];
        }
        return &firsts_[last_];
    }

    // Whether the answer for `values` is remembered, and then whether it found a row.
    bool Remembered(const KeyParts& values, bool& found) const {
        const qint64* known = answers_.Find(values.Span());
        if (!known) return false;
        found = firsts_[static_cast<size_t>(*known)].has_value();
        return true;
    }

    // The values whose answer is not remembered, each once.
    void Unknown(const KeyParts& values, FoldedKeys& asked, QList<QStringList>& keys) const {
        if (answers_.Find(values.Span()) || !asked.Insert(values.Span(), 0).second) return;
        keys << values.Texts();
    }

    // The answers of a read of many keys at once (data::ReadUnderKeys): the first row under
    // each, as the statement's "limit 1" gives it, its column `column`.
    void Remember(const QList<QStringList>& keys, const std::vector<std::vector<QStringList>>& rows,
                  qsizetype column) {
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const auto& found = rows[static_cast<size_t>(k)];
            Keep(KeyParts(keys[k]), found.empty()
                                        ? std::nullopt
                                        : std::optional<QString>(found.front().value(column)));
        }
    }

  private:
    bool SameAsLast(const KeyParts& values) const {
        if (values.size() != lastSize_) return false;
        for (size_t at = 0; at < lastSize_; ++at)
            if (values[at] != lastAsked_[at]) return false;
        return true;
    }

    // The place the answer is kept at.
    size_t Keep(const KeyParts& values, std::optional<QString> answer) {
        if (answers_.size() >= kMostRemembered) {
            answers_.clear();
            firsts_.clear();
            // The answer asked last is gone with them.
            lastSize_ = 0;
        }
        const auto [at, added] =
            answers_.Insert(values.Span(), static_cast<qint64>(firsts_.size()));
        if (added) firsts_.push_back(std::move(answer));
        return static_cast<size_t>(at);
    }

    data::RepeatedStatement statement_;
    FoldedKeys answers_;  // the place of each answer in firsts_
    std::vector<std::optional<QString>> firsts_;
    // The values asked last (none yet: no values at all) and the place of their answer.
    std::array<QString, 4> lastAsked_;
    size_t lastSize_ = 0;
    size_t last_ = 0;
};

// A row of the file read and not yet taken: its line, its cells as given and as they would be
// stored, and the reason the columns' own rules refuse it.
struct ReadRow {
    qint64 line = 0;
    QStringList given;
    QStringList values;
    QString reason;
};

bool Found(data::RepeatedStatement& statement, const QStringList& values, QString& status,
           bool& found) {
    QStringList row;
    if (!statement.Run(values, status, &row)) return false;
    found = !row.isEmpty();
    return true;
}

// One import's statements and rules; made inside the import's transaction.
class Rules {
  public:
    // A dry run checks every row and counts what it would write, and writes nothing.
    Rules(Kind kind, const Mapping& mapping, const QString& encoding, bool dryRun)
        : kind_(kind),
          fields_(Fields(kind)),
          mapping_(mapping),
          encoding_(encoding),
          dryRun_(dryRun) {}

    // The reason a row is refused is first what the columns' own rules say of it, each rule
    // over every field, as the window that keeps the records has them (ColumnsReason), then
    // what the other tables must hold (CheckReferences). `given`: the cells as the file gives
    // them, `v`: what would be stored of them.
    // The columns' own rules alone: the reason, or an empty text.
    QString ColumnsReason(const QStringList& given, const QStringList& v) const {
        QString reason = CharacterProblem(v);
        if (!reason.isEmpty()) return reason;
        for (size_t f = 0; f < fields_.size(); ++f)
            if (Rule(f).missing && !shared::Entered(Rule(f), given[f]))
                return shared::MissingText(Rule(f));
        for (size_t f = 0; f < fields_.size(); ++f)
            if (!shared::FitsLength(Rule(f), v[f]))
                return Text(kTooLong).arg(Text(Rule(f).caption)).arg(Rule(f).length);
        for (size_t f = 0; f < fields_.size(); ++f)
            if (!shared::OfCharacters(Rule(f), v[f]))
                return Text(kNotDecimal).arg(Text(Rule(f).caption));
        for (size_t f = 0; f < fields_.size(); ++f)
            if (!shared::OfForm(Rule(f), v[f])) return Text(Rule(f).malformed);
        // Last of the columns' rules, so that a value the window refuses for its form is told
        // in the window's words.
        for (size_t f = 0; f < fields_.size(); ++f)
            if (Rule(f).missing && BlanksAlone(given[f])) return shared::MissingText(Rule(f));
        return {};
    }

    // What the other tables must hold, for a row the columns' rules let through: the reason
    // the row is refused, or an empty text; false when a lookup failed.
    bool CheckReferences(const QStringList& v, QString& status, QString& reason) {
        switch (kind_) {
            case Kind::Students:
                return ClassMustExist(v[4], status, reason);
            case Kind::Scores:
                return CheckScore(v, status, reason);
            case Kind::Classes:
                return true;
            case Kind::Courses:
                return v[2].isEmpty() || ClassMustExist(v[2], status, reason);
        }
        return true;
    }

    // The row's key, as the duplicate checks of the screens compare it.
    KeyParts Key(const QStringList& v) const {
        switch (kind_) {
            case Kind::Scores:
                return {v[0], v[1], v[2], v[3]};
            case Kind::Courses:
                return {v[0], v[2]};
            case Kind::Students:
            case Kind::Classes:
                break;
        }
        return {v[0]};
    }

    // What names the row to the operator: its key's values, then the name where the row has
    // one ("2024003 王五").
    QString Record(const QStringList& v) const {
        QStringList named = Key(v).Texts();
        if (kind_ == Kind::Students || kind_ == Kind::Classes) named << v[1];
        named.removeAll(QString());
        return named.join(u' ');
    }

    QString DuplicateReason() const {
        switch (kind_) {
            case Kind::Students:
                return Text(shared::kStudentNumberTaken);
            case Kind::Scores:
                return Text(shared::kScoreTaken);
            case Kind::Classes:
                return Text(shared::kClassNumberTaken);
            case Kind::Courses:
                break;
        }
        return Text(shared::kCourseNameTaken);
    }

    // What the table holds under the row's key, as a fingerprint of every column of every
    // row there (0: nothing), and whether a row stands there that the import would skip or
    // update rather than add. False when a read failed.
    bool FoundUnderKey(const QStringList& v, QString& status, quint64& found, bool& standing) {
        const QString rowEnd(QChar(0x1E));
        QStringList texts;
        standing = true;
        const auto read = [&](const char* sql, const QStringList& key, QStringList& into) {
            if (const std::vector<QStringList>* known = Prefetched(KeyParts(key))) {
                if (known->empty()) standing = false;
                for (const QStringList& row : *known) into << row << rowEnd;
                return true;
            }
            std::unique_ptr<data::RowSet> rows = data::RunQuery(Text(sql), key, status);
            if (!rows) return false;
            if (rows->AtEnd()) standing = false;
            for (; !rows->AtEnd(); rows->MoveNext()) {
                for (int c = 0; c < rows->FieldCount(); ++c) into << rows->Fields(c).Text();
                into << rowEnd;
            }
            const bool complete = !rows->ReadFailed();
            rows->Close();
            return complete;
        };
        bool complete = true;
        switch (kind_) {
            case Kind::Students:
                complete = read(kStudentRows, {v[0]}, texts);
                break;
            case Kind::Classes:
                complete = read(kClassRows, {v[0]}, texts);
                break;
            case Kind::Scores:
                complete = read(kScoreRows, v.mid(0, 4), texts);
                break;
            case Kind::Courses: {
                // The course and the class's list of it are two parts of one record here.
                QStringList course;
                complete = read(kCourseRows, {v[0]}, course);
                if (!complete) break;
                // The file's later rows of a course meet it as its earlier rows wrote it, which
                // a dry run does not write: the course counts as the first of them found it.
                const QString name = Folded(v[0]);
                auto first = firstCourses_.constFind(name);
                if (first == firstCourses_.constEnd()) {
                    if (firstCourses_.size() >= kMostRemembered) firstCourses_.clear();
                    first = firstCourses_.insert(name, course);
                }
                texts << *first << QString(QChar(0x1D));
                if (!v[2].isEmpty()) complete = read(kClassCourseRows, {v[2], v[0]}, texts);
                break;
            }
        }
        if (!complete) return false;
        found = texts.contains(rowEnd) ? ContentHash(texts) : 0;
        return true;
    }

    // Before the rows of a batch are taken one by one: what they will ask of the tables, read
    // for all of them at once, one statement per table. Each answer is what the row's own
    // statement would find when its turn comes: a row is written only under a key that no
    // earlier row of the file gave, the tables a row must find its references in are not the
    // one the import writes, and whether a student has scores is asked before any row of the
    // batch is written, as the student's first row would ask it (and remembered as it would
    // be). With `found` (the rows under each key noted or compared, as FoundUnderKey does for
    // every row), the keys of rows the columns' rules refuse are read as well.
    bool Prefetch(std::span<const ReadRow> batch, bool found, QString& status) {
        underKey_.clear();
        rowsUnderKey_.clear();
        // The classes, students, courses, class courses and students with scores asked.
        FoldedKeys asked[5];
        QList<QStringList> keys[5];
        for (const ReadRow& row : batch) {
            const QStringList& v = row.values;
            if (!row.reason.isEmpty()) continue;
            if (kind_ == Kind::Students) classes_.Unknown({v[4]}, asked[0], keys[0]);
            if (kind_ == Kind::Courses && !v[2].isEmpty())
                classes_.Unknown({v[2]}, asked[0], keys[0]);
            if (kind_ == Kind::Scores) {
                classes_.Unknown({v[1]}, asked[0], keys[0]);
                students_.Unknown({v[2]}, asked[1], keys[1]);
                courses_.Unknown({v[3]}, asked[2], keys[2]);
                classCourses_.Unknown({v[1], v[3]}, asked[3], keys[3]);
                scoredStudents_.Unknown({v[2]}, asked[4], keys[4]);
            }
        }
        const auto remember = [&](Lookup& lookup, const char* table, const QStringList& columns,
                                  const QList<QStringList>& wanted, const char* answer) {
            std::vector<std::vector<QStringList>> rows;
            if (!data::ReadUnderKeys(QLatin1String(table), columns, wanted, rows, status))
                return false;
            lookup.Remember(wanted, rows, ColumnOf(table, answer));
            return true;
        };
        const QString number = QStringLiteral("class_NO");
        const QString course = QStringLiteral("course_Name");
        const QString student = QStringLiteral("student_NO");
        if (!remember(classes_, "class_Form", {number}, keys[0], "class_NO") ||
            !remember(students_, "student_Form", {student}, keys[1], "student_Cla") ||
            !remember(courses_, "course_Form", {course}, keys[2], "course_Name") ||
            !remember(classCourses_, "class_Cour", {number, course}, keys[3], "class_NO") ||
            !remember(scoredStudents_, "score_Form", {QStringLiteral("score_Stu")}, keys[4],
                      "score_Stu"))
            return false;
        // The rows under each row's own key: those a write reads (a score only where its
        // student had scores, WriteScore), or with `found` those of every row.
        QList<QStringList> ownKeys;
        for (const ReadRow& row : batch) {
            if (kind_ == Kind::Courses || !(row.reason.isEmpty() || found)) continue;
            bool scored = true;
            if (!found && kind_ == Kind::Scores &&
                scoredStudents_.Remembered({row.values[2]}, scored) && !scored)
                continue;
            const KeyParts key = Key(row.values);
            if (underKey_.Insert(key.Span(), ownKeys.size()).second) ownKeys << key.Texts();
        }
        if (ownKeys.isEmpty()) return true;
        if (!data::ReadUnderKeys(QLatin1String(OwnTable()), OwnKeyColumns(), ownKeys, rowsUnderKey_,
                                 status))
            return false;
        return true;
    }

    enum class Done { Added, Updated, Skipped };

    // Writes an accepted row; false when a statement failed.
    bool Write(const QStringList& v, Existing existing, QString& status, Done& done) {
        switch (kind_) {
            case Kind::Students:
                return Put(kStudentRow, kDeleteStudent, {v[0]}, kAddStudent, StoredStudent(v),
                           existing, status, done);
            case Kind::Classes:
                return Put(kClassRow, kDeleteClass, {v[0]}, kAddClass, v, existing, status, done);
            case Kind::Scores:
                return WriteScore(v, existing, status, done);
            case Kind::Courses:
                break;
        }
        return WriteCourse(v, existing, status, done);
    }

  private:
    // The table the import writes, and the columns of its key as Key() gives them.
    const char* OwnTable() const {
        switch (kind_) {
            case Kind::Students:
                return "student_Form";
            case Kind::Classes:
                return "class_Form";
            case Kind::Scores:
                return "score_Form";
            case Kind::Courses:
                break;
        }
        return "course_Form";
    }
    QStringList OwnKeyColumns() const {
        switch (kind_) {
            case Kind::Students:
                return {QStringLiteral("student_NO")};
            case Kind::Scores:
                return {QStringLiteral("score_Per"), QStringLiteral("score_Cla"),
                        QStringLiteral("score_Stu"), QStringLiteral("score_Cou")};
            case Kind::Classes:
            case Kind::Courses:
                break;
        }
        return {QStringLiteral("class_NO")};
    }
    static qsizetype ColumnOf(const char* table, const char* column) {
        for (const data::TableShape& shape : data::Tables())
            if (qstrcmp(shape.name, table) == 0)
                return shape.columns.indexOf(QLatin1String(column));
        return -1;
    }

    // The rows of the written table under `key`, when the batch's read holds them.
    const std::vector<QStringList>* Prefetched(const KeyParts& key) const {
        if (kind_ == Kind::Courses) return nullptr;
        const qint64* known = underKey_.Find(key.Span());
        return known ? &rowsUnderKey_[static_cast<size_t>(*known)] : nullptr;
    }

    // The first row under `key` (`rowByKey`'s "limit 1"), or an empty list.
    bool StoredUnder(const char* rowByKey, const KeyParts& key, QString& status,
                     QStringList& stored) {
        if (const std::vector<QStringList>* known = Prefetched(key)) {
            stored = known->empty() ? QStringList() : known->front();
            return true;
        }
        return Statement(rowByKey).Run(key.Texts(), status, &stored);
    }

    const shared::Column& Rule(size_t field) const { return *fields_[field].column; }
    bool Mapped(size_t field) const {
        return field < mapping_.columns.size() && mapping_.columns[field] >= 0;
    }
    // The file's column of a field, counted from 1 as the preview shows it.
    int FileColumn(size_t field) const { return Mapped(field) ? mapping_.columns[field] + 1 : 0; }

    // The reason a value holds what the field's box would not take (a hidden character, a
    // line break where the box has one line, or the replacement character, which is what the
    // reader makes of bytes that are no character of the file's set), or an empty text.
    QString CharacterProblem(const QStringList& v) const {
        for (size_t f = 0; f < fields_.size(); ++f) {
            if (v[f].contains(QChar(QChar::ReplacementCharacter)))
                return Text(kUndecodable).arg(FileColumn(f)).arg(encoding_);
            if (!shared::ShowsEveryCharacter(Rule(f), v[f]))
                return Text(kHiddenCharacter).arg(Text(Rule(f).caption)).arg(FileColumn(f));
        }
        return {};
    }

    // The row an update leaves in the table: the file's values, and what the table holds for
    // a field the file does not give (an update of a file without remarks keeps them).
    // `offset`: the columns of the stored row before the first field's (the score's key).
    QStringList Updated(const QStringList& v, const QStringList& stored, qsizetype offset) const {
        QStringList row = v;
        for (size_t f = 0; f < fields_.size(); ++f) {
            const qsizetype at = static_cast<qsizetype>(f) + offset;
            if (!Mapped(f) && at < stored.size()) row[static_cast<qsizetype>(f)] = stored.at(at);
        }
        return row;
    }

    // Whether `lookup` finds a row for `values`, else `refusal` as the reason; false when it
    // failed.
    static bool MustFind(Lookup& lookup, const KeyParts& values, const char* refusal,
                         QString& status, QString& reason) {
        const std::optional<QString>* answer = lookup.Ask(values, status);
        if (!answer) return false;
        if (!answer->has_value()) reason = Text(refusal);
        return true;
    }

    bool ClassMustExist(const QString& number, QString& status, QString& reason) {
        return MustFind(classes_, {number}, kNoSuchClass, status, reason);
    }

    bool CheckScore(const QStringList& v, QString& status, QString& reason) {
        if (!ClassMustExist(v[1], status, reason)) return false;
        if (!reason.isEmpty()) return true;
        const std::optional<QString>* studentClass = students_.Ask({v[2]}, status);
        if (!studentClass) return false;
        if (!studentClass->has_value()) {
            reason = Text(kNoSuchStudent);
            return true;
        }
        // The scores screen offers the students of the class picked, from the register.
        if (!SameFolded(base::TrimBlanks(**studentClass), v[1])) {
            reason = Text(kNotInClass);
            return true;
        }
        if (!MustFind(courses_, {v[3]}, kNoSuchCourse, status, reason)) return false;
        if (!reason.isEmpty()) return true;
        return MustFind(classCourses_, {v[1], v[3]}, kCourseNotTaken, status, reason);
    }

    // The register stores its dates as yyyy-mm-dd, as the row set writes them for the screen.
    static QStringList StoredStudent(const QStringList& v) {
        QStringList row = v;
        row[3] = shared::FormatDate(v[3]);
        row[6] = shared::FormatDate(v[6]);
        return row;
    }

    // An update of a row that would stay as it is writes nothing: it is skipped, and the
    // history keeps only real changes.
    bool Put(const char* rowByKey, const char* remove, const QStringList& key, const char* add,
             const QStringList& added, Existing existing, QString& status, Done& done) {
        QStringList stored;
        if (!StoredUnder(rowByKey, KeyParts(key), status, stored)) return false;
        if (stored.isEmpty()) {
            done = Done::Added;
            return Change(add, added, status);
        }
        const QStringList updated = Updated(added, stored, 0);
        if (existing == Existing::Skip || updated == stored) {
            done = Done::Skipped;
            return true;
        }
        done = Done::Updated;
        return Change(remove, key, status) && Change(add, updated, status);
    }

    bool WriteScore(const QStringList& v, Existing existing, QString& status, Done& done) {
        // A student the table held no score of when the file reached them has none under any
        // key of the file: the file's own repeats are refused before they are written. Asked
        // once per student, not for every row; forgotten, asked again, the answer counts this
        // import's rows, and every row is looked up as before.
        const std::optional<QString>* scoredAnswer = scoredStudents_.Ask({v[2]}, status);
        if (!scoredAnswer) return false;
        const bool scored = scoredAnswer->has_value();
        QStringList found;
        if (scored && !StoredUnder(kScoreByKey, Key(v), status, found)) return false;
        if (!found.isEmpty()) {
            const QStringList updated = Updated(v, found, 1);
            if (existing == Existing::Skip || updated == found.mid(1)) {
                done = Done::Skipped;
                return true;
            }
            done = Done::Updated;
            // The score keeps its row key.
            return Change(kDeleteScore, v.mid(0, 4), status) &&
                   Change(kAddScore, QStringList{found.first()} << updated, status);
        }
        done = Done::Added;
        // A dry run writes no score, so it draws no key for one.
        if (dryRun_) return true;
        const std::optional<QString> key = scoreKeys_.Next(status);
        if (!key) return false;
        return Change(kAddScore, QStringList{*key} << v, status);
    }

    bool WriteCourse(const QStringList& v, Existing existing, QString& status, Done& done) {
        QStringList stored;
        bool pair = v[2].isEmpty();
        if (!Statement(kCourseByName).Run({v[0]}, status, &stored)) return false;
        const bool course = !stored.isEmpty();
        if (!pair && !Found(Statement(kClassCourse), {v[2], v[0]}, status, pair)) return false;
        if (course && pair) {
            const QStringList updated = Updated(v, stored, 0).mid(0, 2);
            if (existing == Existing::Skip || updated == stored) {
                done = Done::Skipped;
                return true;
            }
            done = Done::Updated;
            return Change(kDeleteCourse, {v[0]}, status) && Change(kAddCourse, updated, status);
        }
        done = Done::Added;
        if (!course && !Change(kAddCourse, {v[0], v[1]}, status)) return false;
        return pair || Change(kAddClassCourse, {v[2], v[0]}, status);
    }

    // A write of the import: in a dry run, none, so that it takes no write lock and another
    // desk's work goes on meanwhile. New scores wait and go to the table many to a statement
    // (each statement keeps a journal of every page it changes, the history's among them:
    // once per statement rather than once per row); every other write sends them first, so
    // that the table and the history take the rows in the file's order.
    bool Change(const char* sql, const QStringList& values, QString& status) {
        if (dryRun_) return true;
        if (sql == kAddScore) {
            waitingScores_ << values;
            return waitingScores_.size() < kScoresPerInsert * kScoreColumns || Flush(status);
        }
        return Flush(status) && Statement(sql).Run(values, status);
    }

  public:
    // Sends the scores still waiting; before the import's end.
    bool Flush(QString& status) {
        const QStringList waiting = std::exchange(waitingScores_, {});
        if (waiting.size() == kScoresPerInsert * kScoreColumns)
            return Statement(ManyScores()).Run(waiting, status);
        for (qsizetype at = 0; at < waiting.size(); at += kScoreColumns)
            if (!Statement(kAddScore).Run(waiting.mid(at, kScoreColumns), status)) return false;
        return true;
    }

  private:
    static constexpr qsizetype kScoreColumns = 6;
    static constexpr qsizetype kScoresPerInsert = 64;
    static const char* ManyScores() {
        static const QByteArray sql = QByteArray("insert into score_Form values ") +
                                      QByteArrayList(kScoresPerInsert, "(?,?,?,?,?,?)").join(',');
        return sql.constData();
    }

    data::RepeatedStatement& Statement(const char* sql) {
        auto& slot = statements_[sql];
        if (!slot) slot = std::make_unique<data::RepeatedStatement>(Text(sql));
        return *slot;
    }

    Kind kind_;
    const std::vector<Field>& fields_;
    const Mapping& mapping_;
    QString encoding_;
    bool dryRun_;
    // Each course's rows as the file's first row of it found them.
    QHash<QString, QStringList> firstCourses_;
    Lookup classes_{kClassByNumber};
    Lookup students_{kStudentClass};
    Lookup scoredStudents_{kStudentScored};
    Lookup classCourses_{kClassCourse};
    Lookup courses_{kCourseByName};
    ScoreKeys scoreKeys_;
    std::unordered_map<const char*, std::unique_ptr<data::RepeatedStatement>> statements_;
    QStringList waitingScores_;  // the values of the new scores not yet sent, row after row
    // The rows under the keys of the batch being taken (Prefetch): underKey_ gives a key's
    // place in rowsUnderKey_.
    FoldedKeys underKey_;
    std::vector<std::vector<QStringList>> rowsUnderKey_;
};

// The cells as they were written: a CSV file's texts without the formula guard its writer
// put before them.
QStringList WrittenCells(const exchange::TableReader& reader, QStringList cells) {
    if (reader.FormulaGuarded())
        for (QString& cell : cells) cell = exchange::WithoutFormulaGuard(cell);
    return cells;
}

// The cells of the fields as the file gives them, blanks and all, as the operator would have
// typed them into the boxes; a field no column gives is an empty cell.
void Given(const exchange::TableReader& reader, const QStringList& cells, const Mapping& mapping,
           size_t fields, QStringList& given) {
    given.clear();
    for (size_t f = 0; f < fields; ++f) {
        const int column = f < mapping.columns.size() ? mapping.columns[f] : -1;
        QString cell = column >= 0 && column < cells.size() ? cells.at(column) : QString();
        // The guard stands before a stored text, which has no blank around it.
        if (reader.FormulaGuarded()) cell = exchange::WithoutFormulaGuard(base::TrimBlanks(cell));
        given << std::move(cell);
    }
}

// What is stored of them: trimmed of blanks, as the screens trim what is typed, and nothing
// of a cell that is no entry (a remark left at its box's hint).
void Stored(const std::vector<Field>& fields, const QStringList& given, QStringList& values) {
    values.clear();
    for (size_t f = 0; f < fields.size(); ++f)
        values << shared::Stored(*fields[f].column, given.at(static_cast<qsizetype>(f)));
}

Report Failed(Report report, const QString& why) {
    report.outcome = Outcome::Failed;
    report.failure = why;
    return report;
}

// What is settled once, before the file is read: the operator's right, the mapping and the
// snapshot. False with the failed report in `report`.
bool BeforeReading(const Options& options, Report& report) {
    // Asked of the signed-in operator before the file is read: a role that may not import is
    // refused the dry run too. (The admin tool acts outside any account.)
    QString refusal;
    if (!shared::May(shared::Operation::Import, refusal)) {
        report = Failed(report, refusal);
        return false;
    }
    const QString problem = MappingProblem(options.kind, options.mapping);
    if (!problem.isEmpty()) {
        report = Failed(report, problem);
        return false;
    }
    // A server keeps its own backups: there the snapshot is nothing and names no file.
    if (!options.dryRun) {
        const data::BackupResult snapshot =
            data::SnapshotBeforeChange(QString::fromLatin1(kSnapshotReason));
        if (!snapshot.ok()) {
            report = Failed(report,
                            Text(kNoSnapshot)
                                .arg(snapshot.detail.isEmpty() ? snapshot.table : snapshot.detail));
            return false;
        }
        report.snapshot = snapshot.file;
    }
    return true;
}

data::Transaction::Lock LockOf(const Options& options) {
    return options.dryRun ? data::Transaction::Deferred : data::Transaction::Write;
}

// One pass over the rest of `reader`, reading and writing in one transaction; `report` holds
// what BeforeReading settled.
Report ReadAndWrite(exchange::TableReader& reader, const Options& options, Report report) {
    // The write lock from the first statement: every check and every write sees the same
    // tables, and no other desk writes in between. A dry run reads in a transaction of its
    // own, one state of the tables throughout, without that lock.
    data::Transaction transaction(LockOf(options));
    // A workbook's texts are the UTF-8 of its XML.
    const QString encoding =
        reader.Encoding() == QLatin1String("xlsx") ? QStringLiteral("UTF-8") : reader.Encoding();
    Rules rules(options.kind, options.mapping, encoding, options.dryRun);
    // The key of every row met so far, with its line.
    FoldedKeys seen;
    QString status;
    exchange::ReadRow row;
    bool header = options.mapping.headerRow;
    const bool noting = options.noteFound || options.foundByDryRun;
    // On a server the rows are taken a batch at a time, so that what they ask of the tables
    // is asked once for the batch, in one round trip; each row is then taken in turn exactly
    // as alone. A batch ends where the progress is told, so that it is told at the same rows
    // and places in the file. The database file answers each row's statement in a few
    // microseconds, less than a batch costs to gather and sort: there every row is taken as
    // it is read.
    const qsizetype batchRows = data::CurrentDatabase().HasFile() ? 1 : kProgressRows;
    // The rows of a batch; their lists are filled afresh for each batch.
    std::vector<ReadRow> batch(static_cast<size_t>(batchRows));
    const std::vector<Field>& fields = Fields(options.kind);
    bool more = true;
    while (more) {
        size_t taken = 0;
        while (taken < batch.size() && (more = reader.Next(row))) {
            if (header) {
                header = false;
                continue;
            }
            ReadRow& read = batch[taken++];
            read.line = row.line;
            Given(reader, row.cells, options.mapping, fields.size(), read.given);
            Stored(fields, read.given, read.values);
            read.reason = rules.ColumnsReason(read.given, read.values);
        }
        const std::span<const ReadRow> rows(batch.data(), taken);
        if (batchRows > 1 && !rules.Prefetch(rows, noting, status)) return Failed(report, status);
        for (const ReadRow& read : rows) {
            ++report.rows;
            const QStringList& values = read.values;
            QString reason = read.reason;
            // The key set of a large file is far out of the cache: its slot is fetched while
            // the references are looked up.
            if (reason.isEmpty()) seen.Expect(rules.Key(values).Span());
            if (reason.isEmpty() && !rules.CheckReferences(values, status, reason))
                return Failed(report, status);
            qint64 earlier = 0;
            if (reason.isEmpty()) {
                const auto [first, added] = seen.Insert(rules.Key(values).Span(), read.line);
                if (!added) {
                    earlier = first;
                    reason = rules.DuplicateReason();
                }
            }
            if (noting) {
                quint64 found = 0;
                bool standing = false;
                if (!rules.FoundUnderKey(values, status, found, standing))
                    return Failed(report, status);
                if (options.noteFound) report.found.push_back(found);
                const auto ordinal = static_cast<size_t>(report.rows - 1);
                const std::vector<quint64>* noted = options.foundByDryRun;
                // A row that will be skipped writes nothing, whatever stands under its key now.
                const bool writes = options.existing == Existing::Update || !standing;
                if (reason.isEmpty() && noted && writes &&
                    (ordinal >= noted->size() || (*noted)[ordinal] != found))
                    reason = Text(kChangedSinceDryRun);
            }
            if (!reason.isEmpty()) {
                ++report.refusedCount;
                if (static_cast<qint64>(report.refused.size()) < kMostRefusalsListed)
                    report.refused.push_back({read.line, reason, rules.Record(values), earlier});
            } else {
                Rules::Done done = Rules::Done::Skipped;
                if (!rules.Write(values, options.existing, status, done))
                    return Failed(report, status);
                if (done == Rules::Done::Added) ++report.added;
                if (done == Rules::Done::Updated) ++report.updated;
                if (done == Rules::Done::Skipped) ++report.skipped;
            }
            if (options.progress && report.rows % kProgressRows == 0 &&
                !options.progress(report.rows, reader.Position(), reader.Size())) {
                report.outcome = Outcome::Cancelled;
                return report;
            }
        }
    }
    if (!reader.Error().isEmpty()) return Failed(report, reader.Error());
    if (options.progress) options.progress(report.rows, reader.Size(), reader.Size());
    if (options.dryRun) {
        report.outcome = Outcome::DryRun;
        return report;
    }
    if (report.refusedCount > 0 && !options.skipRefused) {
        report.outcome = Outcome::Refused;
        return report;
    }
    if (!rules.Flush(status)) return Failed(report, status);
    // One entry in the history says what was done, by whom, besides each record's change; an
    // import that found every row as it stood changed nothing and writes nothing.
    if (report.added + report.updated > 0 &&
        !data::RecordHistoryNote(QLatin1String(data::kImportNote), options.source,
                                 {{QStringLiteral("table"), KindName(options.kind)},
                                  {QStringLiteral("rows"), report.rows},
                                  {QStringLiteral("added"), report.added},
                                  {QStringLiteral("updated"), report.updated},
                                  {QStringLiteral("skipped"), report.skipped},
                                  {QStringLiteral("refused"), report.refusedCount}},
                                 status))
        return Failed(report, status);
    if (!transaction.Commit(status)) return Failed(report, status);
    report.outcome = Outcome::Written;
    return report;
}

}  // namespace

Report RunImport(exchange::TableReader& reader, const Options& options) {
    Report report;
    if (!BeforeReading(options, report)) return report;
    return ReadAndWrite(reader, options, report);
}

Report ImportFile(const QString& file, const QString& encoding, const Options& options) {
    QString error;
    std::unique_ptr<exchange::TableReader> reader = exchange::OpenTable(file, encoding, error);
    if (!reader) return Failed(Report{}, error);
    Options named = options;
    if (named.source.isEmpty()) named.source = QFileInfo(file).absoluteFilePath();
    Report settled;
    if (!BeforeReading(named, settled)) return settled;
    // A run that another desk's transaction collided with reads the file again from its start,
    // on what that desk committed. The progress it told stands: the next run tells no less, so
    // the bar never goes back and the operator can still cancel while the rows are read again.
    qint64 toldRows = 0;
    qint64 toldPosition = 0;
    Options pass = named;
    if (named.progress)
        pass.progress = [&](qint64 rows, qint64 position, qint64 size) {
            toldRows = std::max(toldRows, rows);
            toldPosition = std::max(toldPosition, position);
            return named.progress(toldRows, toldPosition, size);
        };
    Report report;
    bool first = true;
    QString status;
    data::Failure failure;
    const bool kept = data::RunUnitOfWork(
        [&] {
            if (!std::exchange(first, false) &&
                !(reader = exchange::OpenTable(file, encoding, error))) {
                report = Failed(settled, error);
                return false;
            }
            report = ReadAndWrite(*reader, pass, settled);
            return report.outcome == Outcome::Written;
        },
        status, failure, LockOf(named));
    if (!kept) report.failureKind = failure.Kind();
    // Written by the last run but not committed: the commit's failure is the import's.
    if (report.outcome == Outcome::Written && !kept) return Failed(report, status);
    return report;
}

bool FirstRows(const QString& file, const QString& encoding, int count, QList<QStringList>& rows,
               QString& usedEncoding, QString& error) {
    rows.clear();
    std::unique_ptr<exchange::TableReader> reader = exchange::OpenTable(file, encoding, error);
    if (!reader) return false;
    usedEncoding = reader->Encoding();
    exchange::ReadRow row;
    while (rows.size() < count && reader->Next(row)) rows << WrittenCells(*reader, row.cells);
    error = reader->Error();
    return error.isEmpty();
}

QStringList BoundStatements() {
    QStringList statements;
    for (const char* sql : {kClassByNumber, kClassRow, kStudentClass, kClassCourse, kCourseByName,
                            kStudentRow, kScoreByKey, kStudentScored, kScoreNumbersBetween,
                            kScoreNumber, kDeleteStudent, kDeleteScore, kDeleteClass, kDeleteCourse,
                            kStudentRows, kClassRows, kScoreRows, kCourseRows, kClassCourseRows})
        statements << Text(sql);
    return statements;
}

QString Summary(const Report& report) {
    QString outcome;
    switch (report.outcome) {
        case Outcome::Written:
            outcome = Text(kWritten);
            break;
        case Outcome::DryRun:
            outcome = Text(kDryRun);
            break;
        case Outcome::Refused:
            outcome = Text(kRefused);
            break;
        case Outcome::Cancelled:
            outcome = Text(kCancelled);
            break;
        case Outcome::Failed:
            outcome = Text(kFailed).arg(report.failure);
            break;
    }
    if (report.outcome == Outcome::Failed || report.outcome == Outcome::Refused)
        return Text(kChecked)
                   .arg(report.rows)
                   .arg(report.added + report.updated + report.skipped)
                   .arg(report.refusedCount) +
               QLatin1Char('\n') + outcome;
    return Text(kCounts)
               .arg(report.rows)
               .arg(report.added)
               .arg(report.updated)
               .arg(report.skipped)
               .arg(report.refusedCount) +
           QLatin1Char('\n') + outcome;
}

namespace {

QString RefusalReason(const Refusal& refusal) {
    if (refusal.earlier == 0) return refusal.reason;
    return Text(kEarlierLine).arg(refusal.reason).arg(refusal.earlier);
}

}  // namespace

QStringList RefusalLines(const Report& report) {
    QStringList lines;
    for (const Refusal& refusal : report.refused)
        lines << Text(kRefusalLine).arg(refusal.line).arg(RefusalReason(refusal));
    const qint64 unlisted = report.refusedCount - static_cast<qint64>(report.refused.size());
    if (unlisted > 0) lines << Text(kMoreRefused).arg(unlisted);
    return lines;
}

QStringList RefusalCaptions() {
    return {Text(kLineCaption), Text(kRecordCaption), Text(kReasonCaption)};
}

QList<QStringList> RefusalRows(const Report& report) {
    QList<QStringList> rows;
    for (const Refusal& refusal : report.refused)
        rows << QStringList{QString::number(refusal.line), refusal.record, RefusalReason(refusal)};
    return rows;
}

}  // namespace imports
