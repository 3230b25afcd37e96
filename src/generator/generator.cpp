/*
 * Fills a database with invented school records through one SQLite connection. GenerateSchool
 * drives the work: a Writer prepares one insert at a time and commits in batches, while a single
 * Random supplies the drawn values, so adding, dropping or reordering a draw changes the records
 * after it. Classes and courses are written first, because the student and score loops read the
 * class numbers and course lists they leave in School. Students, scores and prizes follow, tied
 * together by the student's index, from which the class, the year of entry and the student number
 * are worked out anew wherever they are needed.
 */
#include "generator/generator.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <array>
#include <random>
#include <vector>

#include "data/history.h"

namespace generator {

namespace {

// Index divided by this gives the class: students 0 to 249 are in class 0, and student 250 opens
// class 1.
constexpr int kStudentsPerClass = 250;
constexpr int kCoursesPerClass = 12;
// The second period starts two courses further on, so 10 + 2 covers the 12 of a class. More than
// 12 here would give a student the same course twice in a period.
constexpr int kCoursesPerPeriod = 10;
constexpr int kRowsPerTransaction = 100000;

const std::array kSurnames = {"王", "李", "张", "刘",   "陈",   "杨",  "黄", "赵", "吴",
                              "周", "徐", "孙", "马",   "朱",   "胡",  "郭", "何", "高",
                              "林", "罗", "郑", "梁",   "谢",   "宋",  "唐", "许", "韩",
                              "冯", "邓", "曹", "欧阳", "司马", "诸葛"};
const std::array kGivenChars = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "平",
                                "刚", "桂", "英", "华", "建", "文", "玉", "兰", "晨", "浩",
                                "宇", "欣", "怡", "俊", "婷", "雪", "琳", "鹏", "飞", "辉"};
const std::array kMajors = {"软件", "计科", "网络", "信管", "电子", "通信",
                            "数学", "物理", "化学", "英语", "会计", "金融"};
const std::array kCourses = {"高等数学",      "大学英语",       "线性代数",     "概率统计",
                             "C语言程序设计", "数据结构",       "操作系统",     "计算机网络",
                             "数据库原理",    "软件工程",       "大学物理",     "离散数学",
                             "编译原理",      "计算机组成原理", "电路分析",     "数字逻辑",
                             "专业英语",      "体育",           "思想道德修养", "毛泽东思想概论"};
const std::array kPrizes = {"三好学生",   "优秀学生干部", "一等奖学金", "二等奖学金",
                            "三等奖学金", "优秀团员",     "竞赛获奖",   "通报批评",
                            "警告处分",   "严重警告处分", "记过处分",   "留校察看"};
const std::array kProvinces = {"北京市",       "上海市",       "安徽省合肥市", "江苏省南京市",
                               "浙江省杭州市", "山东省济南市", "湖北省武汉市", "四川省成都市",
                               "广东省广州市", "河南省郑州市"};
const std::array kRoads = {"人民路", "长江路", "黄山路", "解放路",
                           "和平路", "建设路", "中山路", "朝阳路"};

class Random {
  public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    // A number from 0 to n - 1; n must be above zero. The C++ standard fixes the engine's sequence
    // for a seed but not what its distributions make of it, hence the plain remainder.
    int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }
    template <typename Array>
    QString Pick(const Array& items) {
        return QString::fromUtf8(items[static_cast<size_t>(Below(static_cast<int>(items.size())))]);
    }

  private:
    std::mt19937_64 engine_;
};

// Holds one prepared insert at a time and counts rows across all of them. It borrows the
// connection, which must outlive it.
class Writer {
  public:
    explicit Writer(sqlite3* db) : db_(db) {}
    ~Writer() { sqlite3_finalize(stmt_); }

    // Replaces the current statement. The pointer is cleared after finalizing, so the destructor
    // does not finalize the old statement twice; finalizing null does nothing.
    bool Begin(const char* sql, QString& error) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) return Fail(error);
        return true;
    }
    // Binds every value as text, and an empty or null QString as empty text, not SQL NULL. The
    // list must fill all the statement's parameters, since a reset keeps the previous row's
    // bindings.
    bool Row(const QStringList& values, QString& error) {
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray text = values.at(i).toUtf8();
            // Parameters count from 1. SQLite must take its own copy, because the bytes are gone
            // at the end of this pass, before the step runs.
            sqlite3_bind_text(stmt_, i + 1, text.constData(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
        if (sqlite3_step(stmt_) != SQLITE_DONE) return Fail(error);
        // A statement that has been stepped takes no new bindings until it is reset.
        sqlite3_reset(stmt_);
        // Row 100000, 200000 and so on closes the batch and opens the next, so a transaction must
        // already be open. After a later failure the batches committed so far stay in the file.
        if (++rows_ % kRowsPerTransaction == 0) return Exec("COMMIT; BEGIN", error);
        return true;
    }
    bool Exec(const char* sql, QString& error) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(error);
        return true;
    }

  private:
    // Reads the connection's latest error, so it has to run before another SQLite call replaces
    // the message.
    bool Fail(QString& error) {
        error = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    qint64 rows_ = 0;
};

// Both vectors are indexed by class: classCourses[c] belongs to classes[c].
struct School {
    std::vector<QString> classes;
    std::vector<std::vector<int>> classCourses;  // course indexes per class
};

// Moves the caller's clock on one second before using it, so the time part advances from key to
// key: a clock at midnight on 2006-01-01 gives 060101000001 and then two digits from 10 to 99.
QString Key(QDateTime& clock, Random& random) {
    clock = clock.addSecs(1);
    return clock.toString(QStringLiteral("yyMMddHHmmss")) + QString::number(10 + random.Below(90));
}

QString ChineseName(Random& random) {
    QString name = random.Pick(kSurnames) + random.Pick(kGivenChars);
    // Two names in three get a second given character.
    if (random.Below(3) != 0) name += random.Pick(kGivenChars);
    return name;
}

// Days stop at 28, so the date exists in every month, February included.
QString Date(int year, Random& random) {
    return QDate(year, 1 + random.Below(12), 1 + random.Below(28))
        .toString(QStringLiteral("yyyy-MM-dd"));
}

// One number in four is a landline, 0551-6 and seven digits; the others are 13 and nine digits.
// Zero padding keeps both lengths fixed.
QString Telephone(Random& random) {
    if (random.Below(4) == 0)
        return QStringLiteral("0551-6%1").arg(random.Below(10000000), 7, 10, QLatin1Char('0'));
    return QStringLiteral("13%1%2")
        .arg(random.Below(10))
        .arg(random.Below(100000000), 8, 10, QLatin1Char('0'));
}

bool WriteClassesAndCourses(Writer& w, Random& random, int classCount, School& school,
                            QString& error) {
    if (!w.Begin("insert into course_Form values (?, ?)", error)) return false;
    for (const char* course : kCourses)
        if (!w.Row({QString::fromUtf8(course), QString()}, error)) return false;
    if (!w.Begin("insert into class_Form values (?, ?, ?, ?)", error)) return false;
    for (int c = 0; c < classCount; ++c) {
        // The same cycle of four entry years is worked out in StudentNumber, WriteStudent and the
        // score and prize loops; they must change together.
        const int year = 2003 + c % 4;
        // Class 0 becomes 20030001 and class 5 becomes 20040006. The running part keeps numbers
        // apart when years repeat.
        const QString number = QStringLiteral("%1%2").arg(year).arg(c + 1, 4, 10, QLatin1Char('0'));
        const QString name = random.Pick(kMajors) + QString::number(c % 100) + QStringLiteral("班");
        if (!w.Row({number, name, ChineseName(random), QString()}, error)) return false;
        school.classes.push_back(number);
    }
    if (!w.Begin("insert into class_Cour values (?, ?)", error)) return false;
    for (int c = 0; c < classCount; ++c) {
        std::vector<int> courses;
        // A run of neighbours that wraps round: starting at 15 it takes 15 to 19, then 0 to 6.
        // With 12 out of 20, no course comes twice.
        const int first = random.Below(static_cast<int>(kCourses.size()));
        for (int k = 0; k < kCoursesPerClass; ++k)
            courses.push_back((first + k) % static_cast<int>(kCourses.size()));
        for (int course : courses)
            if (!w.Row({school.classes[static_cast<size_t>(c)],
                        QString::fromUtf8(kCourses[static_cast<size_t>(course)])},
                       error))
                return false;
        school.classCourses.push_back(courses);
    }
    return true;
}

// A school year's two terms, in the ten characters the scores screen's period box takes:
// "2003-2004上", "2003-2004下".
QString Period(int year, int term) {
    return QStringLiteral("%1-%2%3").arg(year).arg(year + 1).arg(term == 0 ? QStringLiteral("上")
                                                                           : QStringLiteral("下"));
}

bool WriteStudent(Writer& students, int index, const School& school, Random& random,
                  QString& error) {
    // Must lie within school.classes, which holds because the class count is rounded up from the
    // number of students.
    const size_t classIndex = static_cast<size_t>(index / kStudentsPerClass);
    const int year = 2003 + static_cast<int>(classIndex % 4);
    const QString address = random.Pick(kProvinces) + random.Pick(kRoads) +
                            QString::number(1 + random.Below(300)) + QStringLiteral("号");
    // The values follow the table's nine columns. Birth years lie 18 to 20 before entry: 1985 to
    // 1987 for 2005.
    return students.Row({StudentNumber(index), ChineseName(random),
                         random.Below(2) ? QStringLiteral("男") : QStringLiteral("女"),
                         Date(year - 18 - random.Below(3), random), school.classes[classIndex],
                         Telephone(random), QStringLiteral("%1-09-01").arg(year), address,
                         random.Below(20) == 0 ? QStringLiteral("转专业") : QString()},
                        error);
}

}  // namespace

// The year of entry and six digits, and past a million students the year's last two digits
// and eight, which no number of the first form begins with.
QString StudentNumber(int index) {
    // Index 0 gives 2003000001 and index 250 gives 2004000251. Index 999999 is in class 3999,
    // entry year 2006, and gives 0601000000.
    const int year = 2003 + (index / kStudentsPerClass) % 4;
    if (index + 1 < 1000000)
        return QStringLiteral("%1%2").arg(year).arg(index + 1, 6, 10, QLatin1Char('0'));
    return QStringLiteral("%1%2")
        .arg(year % 100, 2, 10, QLatin1Char('0'))
        .arg(index + 1, 8, 10, QLatin1Char('0'));
}

// Returns false with the message in `error` when a step reports failure. `progress` is called
// without a check, so it must hold a function.
bool GenerateSchool(const QString& file, const SchoolSize& size,
                    const std::function<void(const QString&)>& progress, QString& error) {
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        // A failed open normally still leaves a handle, which carries the message and has to be
        // closed.
        error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return false;
    }
    Random random(size.seed);
    School school;
    // Rounded up: 1000 students make 4 classes, 1001 make 5. No students still make one class.
    const int classCount = std::max(1, (size.students + kStudentsPerClass - 1) / kStudentsPerClass);
    bool ok;
    {
        Writer w(db);
        // A generated school is the records as they stand, not changes anybody made.
        ok = w.Exec("PRAGMA synchronous=OFF; BEGIN", error) && data::SuspendHistory(db, error) &&
             WriteClassesAndCourses(w, random, classCount, school, error);
        if (ok)
            progress(QStringLiteral("%1 个班级，%2 门课程").arg(classCount).arg(kCourses.size()));

        ok = ok && w.Begin("insert into student_Form values (?, ?, ?, ?, ?, ?, ?, ?, ?)", error);
        for (int i = 0; ok && i < size.students; ++i)
            ok = WriteStudent(w, i, school, random, error);
        if (ok) progress(QStringLiteral("%1 个学生").arg(size.students));

        QDateTime clock(QDate(2006, 1, 1), QTime(0, 0));
        qint64 scores = 0;
        ok = ok && w.Begin("insert into score_Form values (?, ?, ?, ?, ?, ?)", error);
        // `ok` stands in the condition of all three loops, so a failed row ends them at once and
        // its message is kept.
        for (int i = 0; ok && i < size.students; ++i) {
            const size_t c = static_cast<size_t>(i / kStudentsPerClass);
            const int year = 2003 + static_cast<int>(c % 4);
            const auto& courses = school.classCourses[c];
            for (int period = 0; ok && period < 2; ++period) {
                const QString name = Period(year, period);
                for (int k = 0; ok && k < kCoursesPerPeriod; ++k) {
                    // Period 0 takes places 0 to 9 of the class's list and period 1 places 2 to
                    // 11, so over the two every course of the class is scored.
                    const int course =
                        courses[static_cast<size_t>((k + period * 2) % kCoursesPerClass)];
                    ok = w.Row({Key(clock, random), name, school.classes[c], StudentNumber(i),
                                QString::fromUtf8(kCourses[static_cast<size_t>(course)]),
                                QString::number(40 + random.Below(61))},
                               error);
                    ++scores;
                }
            }
            // Told every 10000 students, which is every 200000 scores.
            if (ok && (i + 1) % 10000 == 0) progress(QStringLiteral("%1 个成绩").arg(scores));
        }
        if (ok) progress(QStringLiteral("%1 个成绩").arg(scores));

        if (ok && w.Begin("insert into prize_Form values (?, ?)", error))
            for (const char* prize : kPrizes)
                ok = ok && w.Row({QString::fromUtf8(prize), QString()}, error);
        qint64 prizes = 0;
        QDateTime prizeClock(QDate(2007, 1, 1), QTime(0, 0));
        ok = ok && w.Begin("insert into prize_Stud values (?, ?, ?, ?)", error);
        for (int i = 0; ok && i < size.students; ++i) {
            const int count = 2 + random.Below(5);  // 2..6, about 4
            const int year = 2003 + (i / kStudentsPerClass) % 4;
            // Prizes are dated one to three calendar years after the year of entry.
            for (int k = 0; ok && k < count; ++k, ++prizes)
                ok = w.Row({Key(prizeClock, random), StudentNumber(i),
                            Date(year + 1 + random.Below(3), random), random.Pick(kPrizes)},
                           error);
        }
        if (ok) progress(QStringLiteral("%1 条奖惩").arg(prizes));
        // History is resumed inside the last transaction, so it is committed with the final rows.
        // The checkpoint must follow COMMIT, as SQLite cannot run one inside a transaction; in WAL
        // mode it moves the log into the database file and empties it.
        ok = ok && data::ResumeHistory(db, error) &&
             w.Exec("COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", error);
    }
    sqlite3_close_v2(db);
    return ok;
}

}  // namespace generator
