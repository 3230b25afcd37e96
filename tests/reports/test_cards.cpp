// The contents of report and register cards on the small school of fixture/cardschool.h,
// worked out by hand there, on the engine the test runs on.

#include <QSettings>
#include <QTest>
#include <memory>

#include "fixture/cardschool.h"
#include "fixture/enginedb.h"
#include "fixture/testdb.h"
#include "reports/cards.h"

namespace {

// The term that bounds the rewards on a report card. Register cards are asked for without one and
// show rewards of any date.
reports::Term CardTerm() {
    return reports::TermOf(QDate::fromString(fixture::kCardTermDay, Qt::ISODate));
}

// One text per prize, in the order given, so a single comparison checks dates, kinds and order
// together.
QStringList PrizeTexts(const std::vector<reports::CardPrize>& prizes) {
    QStringList texts;
    for (const reports::CardPrize& prize : prizes) texts << prize.dateText + ' ' + prize.kind;
    return texts;
}

// Label and value joined by "=", so a caption that slips to another value fails the comparison as
// surely as a wrong value.
QStringList Texts(const QList<QPair<QString, QString>>& pairs) {
    QStringList texts;
    for (const auto& [label, value] : pairs) texts << label + '=' + value;
    return texts;
}

}  // namespace

// QueryReader is given only the status text and never db_, so these tests rely on the live
// TempDatabase being the one the program's queries reach.
class TestCards : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { fixture::UseTemporaryEnvironment(); }
    void init() {
        // QTest calls init() before each data row as well as each plain test, so no case sees rows
        // that another one wrote.
        db_ = std::make_unique<fixture::TempDatabase>(fixture::OnServer());
        fixture::FillCardSchool(*db_);
    }
    // Releases the database before the next init(). Without this, make_unique would build the new
    // one while the old one still existed.
    void cleanup() { db_.reset(); }

    // Terms change on 1 February and 1 August, and the rows stand on both sides of these bounds.
    // January belongs to the autumn begun the year before: 2025-01-31 gives 2024-08-01 to
    // 2025-01-31.
    void termOf_data() {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("autumn") << "2024-11-20"
                                << "2024-08-01"
                                << "2025-01-31";
        QTest::newRow("autumn's January") << "2025-01-31"
                                          << "2024-08-01"
                                          << "2025-01-31";
        QTest::newRow("spring's first day") << "2025-02-01"
                                            << "2025-02-01"
                                            << "2025-07-31";
        QTest::newRow("spring's last day") << "2025-07-31"
                                           << "2025-02-01"
                                           << "2025-07-31";
        QTest::newRow("autumn's first day") << "2025-08-01"
                                            << "2025-08-01"
                                            << "2026-01-31";
    }
    void termOf() {
        QFETCH(QString, day);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const reports::Term term = reports::TermOf(QDate::fromString(day, Qt::ISODate));
        // Compared as text, so a failure prints the dates; an invalid date becomes an empty text
        // and fails too.
        QCOMPARE(term.from.toString(Qt::ISODate), from);
        QCOMPARE(term.to.toString(Qt::ISODate), to);
    }

    // Every student of the class in number order, with the sheet's totals and ranks (a tie
    // of 240 shares the second place, the next is fourth) and the term's rewards by date.
    void reportCardsOfAClass() {
        QString status;
        // The empty third field asks for the whole class; a student's number there narrows the
        // result to one card.
        const auto cards = reports::ReportCards({fixture::kCardPeriod, "C1", {}, CardTerm()},
                                                reports::QueryReader(status));
        QVERIFY2(cards, qPrintable(status));
        QStringList lines;
        for (const reports::ReportCard& card : *cards) {
            QStringList marks;
            // A course without a stored score shows as "-", while a stored text that is no number,
            // such as 缺考, is kept as it stands.
            for (const auto& score : card.scores) marks << score.value_or("-");
            lines << QStringList{card.number,
                                 card.name,
                                 marks.join(','),
                                 card.total ? QString::number(*card.total) : "-",
                                 reports::FigureText(card.average),
                                 QString("%1/%2").arg(card.classRank).arg(card.classRanked),
                                 QString("%1/%2").arg(card.gradeRank).arg(card.gradeRanked)}
                         .join(' ');
        }
        // The average is taken over the numeric marks alone: 1002 has 85 + 75.5 = 160.5 over two
        // courses, so 80.25. 1005 has no number, hence no total, an empty average (the two blanks
        // in a row) and rank 0, and is left out of the 4 and 5 ranked.
        QCOMPARE(lines, QStringList({"1001 张一 90,95,85 270 90.00 1/4 1/5",
                                     "1002 李二 85,75.5,- 160.5 80.25 4/4 5/5",
                                     "1003 王三 70,90,80 240 80.00 2/4 3/5",
                                     "1004 赵四 60,100,80 240 80.00 2/4 3/5",
                                     "1005 孙五 缺考,-,- -  0/4 0/5"}));
        QCOMPARE(cards->front().courses, QStringList({"语文", "数学", "英语"}));
        QCOMPARE(cards->front().className, "一班");
        // 1001 also has a 记过 of 2024-03-01, which the register card shows; it lies before this
        // term and must not appear here.
        QCOMPARE(PrizeTexts(cards->front().prizes),
                 QStringList({"2024-09-01 三好学生", "2024-10-08 警告", "2025-01-15 优秀干部"}));
        QCOMPARE(PrizeTexts(cards->at(2).prizes), QStringList({"2024-12-01 三好学生"}));
        QVERIFY(cards->at(1).prizes.empty());
    }

    // A number that is unknown or belongs to another class gives an empty list, not a failure.
    void reportCardOfOneStudent_data() {
        QTest::addColumn<QString>("student");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("one of the class") << "1004" << QStringList{"1004"};
        QTest::newRow("of another class") << "2001" << QStringList{};
        QTest::newRow("no such student") << "9999" << QStringList{};
    }
    // One student's card keeps the ranks of the whole class.
    void reportCardOfOneStudent() {
        QFETCH(QString, student);
        QFETCH(QStringList, numbers);
        QString status;
        const auto cards = reports::ReportCards({fixture::kCardPeriod, "C1", student, CardTerm()},
                                                reports::QueryReader(status));
        QVERIFY2(cards, qPrintable(status));
        QStringList got;
        for (const reports::ReportCard& card : *cards) got << card.number;
        QCOMPARE(got, numbers);
        // 1004 shares second place with 1003. Ranked among the cards returned, it would be first
        // of one.
        if (!cards->empty()) QCOMPARE(cards->front().classRank, 2);
    }

    // The printed report card: the head, the marks, the figures, the term's rewards and the
    // remark line under the caption of the settings.
    void printedReportCard() {
        QString status;
        const auto cards = reports::ReportCards({fixture::kCardPeriod, "C1", "1001", CardTerm()},
                                                reports::QueryReader(status));
        QVERIFY2(cards && cards->size() == 1, qPrintable(status));
        const reports::PrintedCard printed =
            reports::PrintReportCard(cards->front(), {"第一中学", "班主任评语及签名"});
        QCOMPARE(printed.title, "成绩单");
        QCOMPARE(printed.school, "第一中学");
        QCOMPARE(Texts(printed.head),
                 QStringList({"学号=1001", "姓名=张一", "班级=C1 一班", "考试期号=2024上"}));
        // Checked before the blocks are indexed: QCOMPARE leaves the test when it fails, so a
        // shorter card is never read past its end.
        QCOMPARE(printed.blocks.size(), size_t(4));
        QCOMPARE(printed.blocks[0].table.rows,
                 QList<QStringList>({{"语文", "90"}, {"数学", "95"}, {"英语", "85"}}));
        QCOMPARE(Texts(printed.blocks[1].fields),
                 QStringList({"总分=270", "平均分=90.00", "班级名次=1 / 4", "年级名次=1 / 5"}));
        QCOMPARE(printed.blocks[2].table.rows, QList<QStringList>({{"2024-09-01", "三好学生"},
                                                                   {"2024-10-08", "警告"},
                                                                   {"2025-01-15", "优秀干部"}}));
        QCOMPARE(printed.blocks[3].kind, reports::CardBlock::Kind::Remark);
        QCOMPARE(printed.blocks[3].caption, "班主任评语及签名");
    }

    // The register card: every column of the register, every mark of every period in order
    // of period then course, every reward and penalty by date.
    void registerCardOfOneStudent() {
        QString status;
        // With the class left empty, the student's number alone finds the card.
        const auto cards = reports::RegisterCards({{}, "1001"}, reports::QueryReader(status));
        QVERIFY2(cards && cards->size() == 1, qPrintable(status));
        const reports::RegisterCard& card = cards->front();
        QCOMPARE(card.fields, QStringList({"1001", "张一", "男", "2008-05-06", "C1", "13800000001",
                                           "2023-09-01", "北京市海淀区学院路 1 号", "转学而来"}));
        QCOMPARE(card.className, "一班");
        // This count also guards the fixed indexes 0 to 4 and 56 to 58 used below.
        QCOMPARE(card.scores.size(), size_t(59));
        // The order is that of the code points, not of pinyin: 物理 (U+7269) comes before 生物
        // (U+751F), though wuli would follow shengwu. The fifth entry is the first of the next
        // period, which shows that the period is compared before the course.
        QStringList first;
        for (size_t i = 0; i < 5; ++i)
            first << card.scores[i].period + ' ' + card.scores[i].course + ' ' +
                         card.scores[i].score;
        // 上 sorts before 下, and the courses by their names' order.
        QCOMPARE(first, QStringList({"2013上 化学 73", "2013上 历史 73", "2013上 物理 73",
                                     "2013上 生物 73", "2013下 化学 73"}));
        // The same period on the report card runs 语文, 数学, 英语, after the class's list; the register
        // card sorts by name instead.
        QStringList last;
        for (size_t i = 56; i < 59; ++i)
            last << card.scores[i].period + ' ' + card.scores[i].course + ' ' +
                        card.scores[i].score;
        QCOMPARE(last, QStringList({"2024上 数学 95", "2024上 英语 85", "2024上 语文 90"}));
        QCOMPARE(PrizeTexts(card.prizes), QStringList({"2024-03-01 记过", "2024-09-01 三好学生",
                                                       "2024-10-08 警告", "2025-01-15 优秀干部"}));
        // Empty settings leave the school's name off the card, as the last check of this test
        // expects.
        const reports::PrintedCard printed = reports::PrintRegisterCard(card, {});
        QCOMPARE(Texts(printed.blocks[0].fields),
                 QStringList({"学号=1001", "姓名=张一", "性别=男", "出生日期=2008-05-06", "班级=C1",
                              "联系电话=13800000001", "入学日期=2023-09-01",
                              "家庭住址=北京市海淀区学院路 1 号", "备注=转学而来"}));
        // The table takes as many rows as there are marks, so a long history is not cut short in
        // print.
        QCOMPARE(printed.blocks[1].table.rows.size(), 59);
        QVERIFY(printed.school.isEmpty());
    }

    void registerCardsOfAClass() {
        QString status;
        const auto cards = reports::RegisterCards({"C1", {}}, reports::QueryReader(status));
        QVERIFY2(cards, qPrintable(status));
        QStringList numbers;
        // Each text is number, marks, rewards. 1005 counts one mark because the register keeps 缺考
        // as a record, number or not.
        for (const reports::RegisterCard& card : *cards)
            numbers << card.fields[0] + ':' + QString::number(card.scores.size()) + ':' +
                           QString::number(card.prizes.size());
        QCOMPARE(numbers,
                 QStringList({"1001:59:4", "1002:2:0", "1003:3:1", "1004:3:0", "1005:1:0"}));
        // A student without marks or rewards says so rather than printing empty tables.
        const reports::PrintedCard printed = reports::PrintRegisterCard(cards->at(1), {});
        // Card 1 is 1002, with two marks and no rewards, so the rewards block carries this one
        // field in place of a table.
        QCOMPARE(Texts(printed.blocks[2].fields), QStringList({"奖惩记录=无"}));
    }

    // The keys are removed first so that the defaults are what is read: no school name, and the
    // caption 班主任评语.
    void settingsAreRemembered() {
        QSettings().remove("SchoolName");
        QSettings().remove("CardRemarkCaption");
        QVERIFY(reports::StoredCardSettings().schoolName.isEmpty());
        QCOMPARE(reports::StoredCardSettings().remarkCaption, "班主任评语");
        reports::StoreCardSettings({"第一中学", "评语"});
        QCOMPARE(reports::StoredCardSettings().schoolName, "第一中学");
        // Read by its key, past StoredCardSettings: a key renamed in both the store and the load
        // would pass the other checks but lose the names already saved.
        QCOMPARE(QSettings().value("SchoolName").toString(), "第一中学");
        QCOMPARE(reports::StoredCardSettings().remarkCaption, "评语");
        QSettings().remove("SchoolName");
        QSettings().remove("CardRemarkCaption");
    }

  private:
    // Holds a database only between init() and cleanup().
    std::unique_ptr<fixture::TempDatabase> db_;
};

// Runs under a QCoreApplication, so a test that needs widgets cannot be added here. The include
// after it is needed because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestCards)
#include "test_cards.moc"
