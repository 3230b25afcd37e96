/*
 * Gathers the data of report cards and register cards through a Reader the caller supplies, then
 * turns a card into titled blocks of text ready for printing. ReportCards builds on ScoreSheet and
 * adds the class name and the term's prizes; RegisterCards starts from the student_Form rows and
 * attaches class names, scores and prizes to them. Rows of different tables are joined in memory
 * by folded student number. A statement reported as failed gives up the whole result as nullopt.
 * The two Print functions run no statements and work from a filled card and the CardSettings
 * alone.
 */
#include "reports/cards.h"

#include <QHash>
#include <QSettings>
#include <algorithm>

#include "base/text.h"
#include "reports/sheet.h"

namespace reports {

namespace {

constexpr auto kClassName = "select class_Name from class_Form where class_NO=?";
constexpr auto kStudentsOfClass =
    "select * from student_Form where student_Cla=? order by student_NO";
constexpr auto kStudent = "select * from student_Form where student_NO=?";
// Prizes are picked through the register, by the students whose student_Cla is the class; no class
// is read from prize_Stud itself.
constexpr auto kPrizesOfClass =
    "select prize_Stu, prize_Date, prize_Kind from prize_Stud where prize_Stu in "
    "(select student_NO from student_Form where student_Cla=?)";
constexpr auto kPrizesOfStudent =
    "select prize_Stu, prize_Date, prize_Kind from prize_Stud where prize_Stu=?";
// Picks by the student's class in the register, not by score_Cla, so marks stored under another
// class stay in the history and score_Cla can differ from row to row.
constexpr auto kScoresOfClass =
    "select score_Stu, score_Per, score_Cla, score_Cou, score_Val from score_Form where "
    "score_Stu in (select student_NO from student_Form where student_Cla=?)";
constexpr auto kScoresOfStudent =
    "select score_Stu, score_Per, score_Cla, score_Cou, score_Val from score_Form where "
    "score_Stu=?";

constexpr auto kSchoolNameKey = "SchoolName";
constexpr auto kRemarkCaptionKey = "CardRemarkCaption";
constexpr auto kRemarkCaption = "班主任评语";

constexpr auto kReportTitle = "成绩单";
constexpr auto kRegisterTitle = "学籍卡";
constexpr auto kNumber = "学号";
constexpr auto kName = "姓名";
constexpr auto kClass = "班级";
constexpr auto kPeriod = "考试期号";
constexpr auto kCourse = "课程";
constexpr auto kScore = "成绩";
constexpr auto kMarksTitle = "各科成绩";
constexpr auto kTotal = "总分";
constexpr auto kAverage = "平均分";
constexpr auto kClassRank = "班级名次";
constexpr auto kGradeRank = "年级名次";
constexpr auto kRankOf = "%1 / %2";
constexpr auto kTermPrizesTitle = "本学期奖惩";
constexpr auto kPrizesTitle = "奖惩记录";
constexpr auto kScoresTitle = "历次成绩";
constexpr auto kPrizeDate = "日期";
constexpr auto kPrizeKind = "奖惩名称";
constexpr auto kNone = "无";
// The captions of student_Form's nine columns, as the register window names them.
constexpr const char* kRegisterCaptions[] = {"学号",     "姓名",     "性别",     "出生日期", "班级",
                                             "联系电话", "入学日期", "家庭住址", "备注"};
// Positions from 0 in student_Form's column order, which `select *` hands over as it stands and
// kRegisterCaptions follows. A column added or moved in the table means changing these indexes and
// the captions together.
constexpr int kBirthColumn = 3;
constexpr int kClassColumn = 4;
constexpr int kEnrolmentColumn = 6;

// Only the first ten characters are parsed, so "2024-03-05 00:00:00" becomes "2024-03-05". Text
// that is no ISO date, such as "2024.3.5", comes back whole, so the card still shows what was
// stored.
QString DateText(const QString& stored) {
    const QDate date = QDate::fromString(stored.left(10), Qt::ISODate);
    return date.isValid() ? date.toString(Qt::ISODate) : stored;
}

// Reads every row of a statement into `row`, one call per row; false when it failed.
template <typename RowFn>
bool ReadAll(const Reader& read, const char* sql, const QStringList& values, RowFn row) {
    // A null row set counts as a failure, and ReadFailed tells of a read that broke off midway, so
    // reaching the end of the loop alone proves nothing. `row` may already have seen some rows
    // when this returns false, which is why the callers drop what they collected.
    std::unique_ptr<data::RowSet> rows = read(base::Text(sql), values);
    if (!rows) return false;
    for (; !rows->AtEnd(); rows->MoveNext()) row(*rows);
    const bool failed = rows->ReadFailed();
    rows->Close();
    return !failed;
}

// Keeps apart the two ways of having no name: nullopt when the statement failed, an empty string
// when no row matches or the name is blank. Of several rows the first name that is not empty wins.
std::optional<QString> ClassName(const Reader& read, const QString& classNo) {
    QString name;
    if (!ReadAll(read, kClassName, {classNo}, [&](data::RowSet& rows) {
            if (name.isEmpty()) name = rows.Fields(0).Trimmed();
        }))
        return std::nullopt;
    return name;
}

// The rewards and penalties of a class's students (or of one), by folded student number,
// each student's by date; only those within `term` when one is given.
std::optional<QHash<QString, std::vector<CardPrize>>> Prizes(const Reader& read,
                                                             const QString& classNo,
                                                             const QString& student,
                                                             const std::optional<Term>& term) {
    QHash<QString, std::vector<CardPrize>> prizes;
    // An empty student selects the class-wide statement, and the bound value follows the same
    // test, so that statement and value stay in step.
    const bool read_ = ReadAll(
        read, student.isEmpty() ? kPrizesOfClass : kPrizesOfStudent,
        {student.isEmpty() ? classNo : student}, [&](data::RowSet& rows) {
            CardPrize prize;
            prize.dateText = DateText(rows.Fields(1).Trimmed());
            prize.date = QDate::fromString(prize.dateText, Qt::ISODate);
            prize.kind = rows.Fields(2).Trimmed();
            // With a term, both its end days count, and a prize whose date cannot be read is
            // dropped because it cannot be placed. Without a term such a prize is kept and shows
            // its stored text.
            if (term && (!prize.date.isValid() || prize.date < term->from || prize.date > term->to))
                return;
            prizes[Folded(rows.Fields(0).Trimmed())].push_back(prize);
        });
    if (!read_) return std::nullopt;
    for (std::vector<CardPrize>& list : prizes)
        std::stable_sort(list.begin(), list.end(), [](const CardPrize& a, const CardPrize& b) {
            // Text in the form yyyy-mm-dd sorts in date order, so comparing the text is enough and
            // also gives unreadable dates a fixed place. Prizes of one day go by kind, so their
            // order does not hang on how the rows arrived.
            return a.dateText != b.dateText ? a.dateText < b.dateText : a.kind < b.kind;
        });
    return prizes;
}

// Rank 0 stands for no rank and gives empty text; rank 3 of 42 gives "3 / 42".
QString RankText(int rank, int of) {
    return rank > 0 ? base::Text(kRankOf).arg(rank).arg(of) : QString();
}

QPair<QString, QString> Pair(const char* label, const QString& value) {
    return {base::Text(label), value};
}

// Without prizes the block keeps its default kind, Fields, and carries the title as a label with 无
// beside it, instead of a table with no rows.
CardBlock PrizeBlock(const char* title, const std::vector<CardPrize>& prizes) {
    CardBlock block;
    if (prizes.empty()) {
        block.fields << Pair(title, base::Text(kNone));
        return block;
    }
    block.kind = CardBlock::Kind::Table;
    block.table.title = base::Text(title);
    block.table.captions = QStringList{base::Text(kPrizeDate), base::Text(kPrizeKind)};
    block.table.widths = {1, 3};
    for (const CardPrize& prize : prizes)
        block.table.rows << QStringList{prize.dateText, prize.kind};
    return block;
}

QString ClassText(const QString& classNo, const QString& className) {
    return className.isEmpty() ? classNo : classNo + u' ' + className;
}

}  // namespace

// January belongs to the term that began the August before: 10 January 2025 gives start 2024, so 1
// August 2024 to 31 January 2025, while 15 March 2025 gives 1 February to 31 July 2025.
Term TermOf(QDate day) {
    const int year = day.year();
    if (day.month() >= 2 && day.month() <= 7) return {QDate(year, 2, 1), QDate(year, 7, 31)};
    const int start = day.month() >= 8 ? year : year - 1;
    return {QDate(start, 8, 1), QDate(start + 1, 1, 31)};
}

std::optional<std::vector<ReportCard>> ReportCards(const ReportCardChoice& choice,
                                                   const Reader& read) {
    // The sheet of the whole class is read even for one chosen student, since the ranks and the
    // number of ranked students depend on the others.
    const std::optional<Sheet> sheet = ScoreSheet({choice.period, choice.classNo}, read);
    if (!sheet) return std::nullopt;
    const std::optional<QString> className = ClassName(read, choice.classNo);
    if (!className) return std::nullopt;
    const auto prizes = Prizes(read, choice.classNo, {}, choice.term);
    if (!prizes) return std::nullopt;
    // Students without a total have no rank, so they are left out of the "of" figure: 40 students
    // of whom 2 have no numeric score give 38. It is counted over the full sheet, before a chosen
    // student narrows the loop below.
    const int classRanked = static_cast<int>(std::count_if(
        sheet->rows.begin(), sheet->rows.end(), [](const SheetRow& row) { return row.total; }));
    std::vector<ReportCard> cards;
    for (const SheetRow& row : sheet->rows) {
        // A chosen number that is not on the sheet leaves `cards` empty, which is a valid answer
        // and not a failure.
        if (!choice.student.isEmpty() && Folded(row.number) != Folded(choice.student)) continue;
        ReportCard card;
        card.period = choice.period;
        card.classNo = choice.classNo;
        card.className = *className;
        card.number = row.number;
        card.name = row.name;
        // Courses and scores run side by side: entry c of one belongs to entry c of the other, and
        // PrintReportCard pairs them by that index.
        card.courses = sheet->courses;
        card.scores = row.scores;
        card.total = row.total;
        card.average = row.average;
        card.classRank = row.classRank;
        card.classRanked = classRanked;
        card.gradeRank = row.gradeRank;
        card.gradeRanked = sheet->gradeStudents;
        card.prizes = prizes->value(Folded(row.number));
        cards.push_back(std::move(card));
    }
    return cards;
}

std::optional<std::vector<RegisterCard>> RegisterCards(const RegisterCardChoice& choice,
                                                       const Reader& read) {
    // With a student chosen, choice.classNo selects nothing: register row, scores and prizes are
    // all read by student number, and the class shown comes from the student's own row.
    const bool one = !choice.student.isEmpty();
    std::vector<RegisterCard> cards;
    QHash<QString, size_t> cardOf;  // by folded student number
    if (!ReadAll(read, one ? kStudent : kStudentsOfClass, {one ? choice.student : choice.classNo},
                 [&](data::RowSet& rows) {
                     RegisterCard card;
                     for (int c = 0; c < rows.FieldCount(); ++c)
                         card.fields << rows.Fields(c).Trimmed();
                     // A number the register holds twice is one card, the first row's.
                     const QString key = Folded(card.fields.value(0));
                     if (cardOf.contains(key)) return;
                     // Writing through fields[] needs the index to exist, unlike value(), so a
                     // student_Form row must have at least seven columns by the time it gets here.
                     card.fields[kBirthColumn] = DateText(card.fields[kBirthColumn]);
                     card.fields[kEnrolmentColumn] = DateText(card.fields[kEnrolmentColumn]);
                     // The index is taken before the push, while size() is still the place the
                     // card is about to get. Indexes stay valid as the vector grows, where
                     // pointers to its cards would not.
                     cardOf.insert(key, cards.size());
                     cards.push_back(std::move(card));
                 }))
        return std::nullopt;
    QHash<QString, QString> classNames;
    // Names are looked up once the register rows have been read and closed, with one statement per
    // distinct class number: 45 students of one class cost one lookup. An empty name is remembered
    // too, so an unknown class is not asked for again.
    for (RegisterCard& card : cards) {
        const QString classNo = card.fields.value(kClassColumn);
        if (!classNames.contains(Folded(classNo))) {
            const std::optional<QString> name = ClassName(read, classNo);
            if (!name) return std::nullopt;
            classNames.insert(Folded(classNo), *name);
        }
        card.className = classNames.value(Folded(classNo));
    }
    if (!ReadAll(read, one ? kScoresOfStudent : kScoresOfClass,
                 {one ? choice.student : choice.classNo}, [&](data::RowSet& rows) {
                     const auto found = cardOf.constFind(Folded(rows.Fields(0).Trimmed()));
                     // The scores come from a later statement than the register rows, so a student
                     // entered in between can have scores but no card; those are passed over.
                     if (found == cardOf.constEnd()) return;
                     cards[*found].scores.push_back(
                         {rows.Fields(1).Trimmed(), rows.Fields(2).Trimmed(),
                          rows.Fields(3).Trimmed(), rows.Fields(4).Trimmed()});
                 }))
        return std::nullopt;
    // No term is given, so the register card lists prizes of any date, where the report card keeps
    // to its term.
    const auto prizes = Prizes(read, choice.classNo, choice.student, std::nullopt);
    if (!prizes) return std::nullopt;
    for (RegisterCard& card : cards) {
        // Periods in the order their names sort, then courses: the same order on either
        // engine, whatever order the rows came in.
        std::stable_sort(card.scores.begin(), card.scores.end(),
                         [](const RegisterScore& a, const RegisterScore& b) {
                             if (a.period != b.period) return a.period < b.period;
                             return a.course < b.course;
                         });
        card.prizes = prizes->value(Folded(card.fields.value(0)));
    }
    return cards;
}

CardSettings StoredCardSettings() {
    const QSettings settings;
    // A caption that was never stored falls back to the default, but one stored as empty stays
    // empty. The school name has no default and is empty until stored.
    return {settings.value(base::Text(kSchoolNameKey)).toString(),
            settings.value(base::Text(kRemarkCaptionKey), base::Text(kRemarkCaption)).toString()};
}

// Both keys are written each time, so a default caption handed back in is stored as a value of its
// own and no longer follows kRemarkCaption.
void StoreCardSettings(const CardSettings& settings) {
    QSettings stored;
    stored.setValue(base::Text(kSchoolNameKey), settings.schoolName);
    stored.setValue(base::Text(kRemarkCaptionKey), settings.remarkCaption);
}

PrintedCard PrintReportCard(const ReportCard& card, const CardSettings& settings) {
    PrintedCard printed;
    printed.title = base::Text(kReportTitle);
    printed.school = settings.schoolName;
    printed.head << Pair(kNumber, card.number) << Pair(kName, card.name)
                 << Pair(kClass, ClassText(card.classNo, card.className))
                 << Pair(kPeriod, card.period);
    CardBlock marks;
    marks.kind = CardBlock::Kind::Table;
    marks.table.title = base::Text(kMarksTitle);
    marks.table.captions = QStringList{base::Text(kCourse), base::Text(kScore)};
    marks.table.widths = {3, 1};
    // at() throws when `scores` is shorter than `courses`, so a card filled elsewhere needs one
    // entry per course too. A score that is not stored becomes a blank cell, while a text such as
    // 缺考 is shown as it stands.
    for (qsizetype c = 0; c < card.courses.size(); ++c)
        marks.table.rows << QStringList{card.courses.at(c),
                                        card.scores.at(size_t(c)).value_or(QString())};
    printed.blocks.push_back(std::move(marks));
    CardBlock figures;
    // A missing figure keeps its label with an empty value. The total drops trailing zeros
    // ("172.5"), while the average keeps two decimals ("86.00").
    figures.fields << Pair(kTotal, card.total ? ScoreText(*card.total) : QString())
                   << Pair(kAverage, FigureText(card.average))
                   << Pair(kClassRank, RankText(card.classRank, card.classRanked))
                   << Pair(kGradeRank, RankText(card.gradeRank, card.gradeRanked));
    printed.blocks.push_back(std::move(figures));
    printed.blocks.push_back(PrizeBlock(kTermPrizesTitle, card.prizes));
    CardBlock remark;
    remark.kind = CardBlock::Kind::Remark;
    remark.caption = settings.remarkCaption;
    printed.blocks.push_back(std::move(remark));
    return printed;
}

PrintedCard PrintRegisterCard(const RegisterCard& card, const CardSettings& settings) {
    PrintedCard printed;
    printed.title = base::Text(kRegisterTitle);
    printed.school = settings.schoolName;
    printed.head << Pair(kNumber, card.fields.value(0)) << Pair(kName, card.fields.value(1))
                 << Pair(kClass, ClassText(card.fields.value(kClassColumn), card.className));
    CardBlock register_;
    // value(c) gives empty text past the end, so each caption appears even for a shorter field
    // list; columns beyond the captions are not printed.
    for (int c = 0; c < int(std::size(kRegisterCaptions)); ++c)
        register_.fields << Pair(kRegisterCaptions[c], card.fields.value(c));
    printed.blocks.push_back(std::move(register_));
    CardBlock scores;
    if (card.scores.empty()) {
        scores.fields << Pair(kScoresTitle, base::Text(kNone));
    } else {
        scores.kind = CardBlock::Kind::Table;
        scores.table.title = base::Text(kScoresTitle);
        // Captions, widths and the cells of each row share one column order, so a column added to
        // one has to be added to all three.
        scores.table.captions = QStringList{base::Text(kPeriod), base::Text(kClass),
                                            base::Text(kCourse), base::Text(kScore)};
        scores.table.widths = {2, 2, 3, 1};
        for (const RegisterScore& score : card.scores)
            scores.table.rows << QStringList{score.period, score.classNo, score.course,
                                             score.score};
    }
    printed.blocks.push_back(std::move(scores));
    printed.blocks.push_back(PrizeBlock(kPrizesTitle, card.prizes));
    return printed;
}

// Starts from the sheet's statements because ReportCards runs those through ScoreSheet. A
// statement added to the constants above has to be added to this list by hand.
QStringList CardStatements() {
    QStringList statements = SheetStatements();
    for (const char* sql : {kClassName, kStudentsOfClass, kStudent, kPrizesOfClass,
                            kPrizesOfStudent, kScoresOfClass, kScoresOfStudent})
        statements << base::Text(sql);
    return statements;
}

}  // namespace reports
