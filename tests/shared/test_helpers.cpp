/*
 * Checks the small text, key and password helpers against tables of inputs and expected results,
 * and the two ways of turning a record's cells into text against each other. The row key tests
 * replace the clock and number sources, which outlive a single call, and put the defaults back
 * when they finish. The cell tests create a temporary database and then read it through RunQuery.
 */
#include <QRegularExpression>
#include <QTest>

#include "base/text.h"
#include "data/runquery.h"
#include "fixture/testdb.h"
#include "shared/celltext.h"
#include "shared/dates.h"
#include "shared/passwords.h"
#include "shared/rowkey.h"

// Each _data slot fills the table for the slot of the same name, which runs once for each row. No
// window is opened.
class TestHelpers : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void dateTest_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formatted");  // empty: no date
        QTest::newRow("yyyy-m-d") << "2006-3-5"
                                  << "2006-03-05";
        QTest::newRow("yyyy-mm-dd") << "2006-03-05"
                                    << "2006-03-05";
        QTest::newRow("slashes") << "2006/3/5"
                                 << "2006-03-05";
        QTest::newRow("points") << "2006.03.5"
                                << "2006-03-05";
        QTest::newRow("chinese") << "2006年3月5日"
                                 << "2006-03-05";
        QTest::newRow("blanks around") << " 2006-3-5 "
                                       << "2006-03-05";
        QTest::newRow("leap day") << "2008-02-29"
                                  << "2008-02-29";
        // 2007 is not a leap year, so the day is refused although the pattern fits.
        QTest::newRow("no leap day") << "2007-02-29"
                                     << "";
        QTest::newRow("february 30") << "2006-02-30"
                                     << "";
        QTest::newRow("month 13") << "2006-13-01"
                                  << "";
        QTest::newRow("day 0") << "2006-01-00"
                               << "";
        QTest::newRow("two-digit year") << "06-3-5"
                                        << "";
        // Each separator is accepted in other rows, but one date may not mix two of them.
        QTest::newRow("mixed separators") << "2006-3/5"
                                          << "";
        QTest::newRow("words") << "出生日期"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("trailing text") << "2006-3-5x"
                                       << "";
    }
    void dateTest() {
        QFETCH(QString, text);
        QFETCH(QString, formatted);
        QCOMPARE(shared::IsDate(text), !formatted.isEmpty());
        // A text that is no date comes back unchanged: "2006-3-5x" gives "2006-3-5x", not an empty
        // string.
        QCOMPARE(shared::FormatDate(text), formatted.isEmpty() ? text : formatted);
    }

    void trimming_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("blanks") << "  ab c  "
                                << "ab c";
        // Only the ordinary space is trimmed. QString::trimmed() would also take tabs, line breaks
        // and the ideographic space, and so fail this row and others below.
        QTest::newRow("tab stays") << "\tab\t"
                                   << "\tab\t";
        // The outer spaces go, and trimming then stops at the line break, which protects what
        // stands before it.
        QTest::newRow("line break stays") << " ab\r\n "
                                          << "ab\r\n";
        QTest::newRow("only blanks") << "   "
                                     << "";
        QTest::newRow("ideographic space stays") << "　ab"
                                                 << "　ab";
    }
    void trimming() {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(base::TrimBlanks(text), trimmed);
    }

    void rowKeyFormat_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("key");
        // The key is yyMMddHHmmss followed by the two-digit number: 06 03 05, 14 07 09, then 10.
        QTest::newRow("afternoon")
            << QDateTime(QDate(2006, 3, 5), QTime(14, 7, 9)) << 10 << "06030514070910";
        // Midnight keeps its zeros, so the key stays 14 characters long.
        QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0)) << 99
                                  << "26123100000099";
    }
    void rowKeyFormat() {
        QFETCH(QDateTime, now);
        QFETCH(int, number);
        QFETCH(QString, key);
        shared::SetRowKeySources([now] { return now; }, [number] { return number; });
        QCOMPARE(shared::NewRowKey(), key);
        // Empty functions restore the defaults, which rowKeysOfOneSecondShareTheirTime needs in
        // order to compare a key with the real clock.
        shared::SetRowKeySources({}, {});
    }

    void rowKeyDrawsTenToNinetyNine() {
        const QDateTime now(QDate(2006, 3, 5), QTime(14, 7, 9));
        // Only the clock is fixed; the empty second source leaves the number to the built-in
        // generator under test.
        shared::SetRowKeySources([now] { return now; }, {});
        QSet<int> seen;
        // With 90 possible numbers, 5000 even draws leave practically no chance of missing one, so
        // the check for all 90 below does not fail by luck.
        for (int i = 0; i < 5000; ++i) {
            const QString key = shared::NewRowKey();
            QCOMPARE(key.size(), 14);
            QCOMPARE(key.left(12), "060305140709");
            const int number = key.mid(12).toInt();
            QVERIFY(number >= 10 && number <= 99);
            seen << number;
        }
        // One generator seeded once spreads keys drawn in the same second over the range.
        QCOMPARE(seen.size(), 90);
        shared::SetRowKeySources({}, {});
    }

    void rowKeysOfOneSecondShareTheirTime() {
        const QRegularExpression form("^\\d{14}$");
        QString a;
        QString b;
        // Two keys drawn across the turn of a second differ in their time part, so the pair is
        // drawn again until both fall within one second.
        do {
            a = shared::NewRowKey();
            b = shared::NewRowKey();
        } while (a.left(12) != b.left(12));  // retry when the second turned in between
        QVERIFY(form.match(a).hasMatch());
        // The clock is compared down to the minute only. The seconds, at positions 10 and 11, are
        // taken from the key itself, so a second passing since the draw does not matter.
        QCOMPARE(a.left(12),
                 QDateTime::currentDateTime().toString("yyMMddHHmmss").left(10) + a.mid(10, 2));
    }

    void passwords_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("verifies");
        // One hash serves the five rows below, so they differ only in what is typed.
        const QString hash = shared::HashPassword("Secret1");
        QTest::newRow("hash, same") << "Secret1" << QVariant(hash) << true;
        QTest::newRow("hash, spaces around typed") << "  Secret1 " << QVariant(hash) << true;
        QTest::newRow("hash, wrong case") << "secret1" << QVariant(hash) << false;
        QTest::newRow("hash, other") << "Secret2" << QVariant(hash) << false;
        QTest::newRow("hash, empty") << "" << QVariant(hash) << false;
        QTest::newRow("plain, same") << "abc" << QVariant("abc") << true;
        // For plain text both sides are trimmed: " abc " and "abc  " each become "abc".
        QTest::newRow("plain, spaces both sides") << " abc " << QVariant("abc  ") << true;
        QTest::newRow("plain, wrong case") << "ABC" << QVariant("abc") << false;
        QTest::newRow("plain, prefix") << "ab" << QVariant("abc") << false;
        // A missing password matches nothing, not even an empty entry.
        QTest::newRow("null") << "" << QVariant() << false;
        QTest::newRow("null, typed") << "abc" << QVariant() << false;
    }
    void passwords() {
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(bool, verifies);
        QCOMPARE(shared::VerifyPassword(typed, stored), verifies);
    }

    void hashFormIsSaltedArgon2id() {
        const QString a = shared::HashPassword(" pw ");
        const QString b = shared::HashPassword("pw");
        QVERIFY(a.startsWith("$argon2id$"));
        // Both inputs trim to "pw", so the difference comes from the salt. Two hashes can
        // therefore not be compared as text; VerifyPassword has to be used.
        QVERIFY(a != b);
        QVERIFY(shared::VerifyPassword("pw", a));
        QVERIFY(!shared::NeedsRehash(a));
        // Plain text and a missing password both ask for a new hash, while a fresh hash does not.
        QVERIFY(shared::NeedsRehash(QVariant("pw")));
        QVERIFY(shared::NeedsRehash(QVariant()));
    }

    void cellText() {
        // Created before the query, which is given no database of its own to read.
        fixture::TempDatabase db;
        db.Exec(
            "insert into student_Form values ('1', NULL, '男', '2006-3-5', 'C', '', "
            "'2006-09-01', '', '')");
        QString status;
        auto rs = data::RunQuery("select * from student_Form", {}, status);
        QCOMPARE(shared::CellText(rs->Fields(0)), "1");
        QCOMPARE(shared::CellText(rs->Fields(1)), QString());
        QCOMPARE(shared::CellText(rs->Fields(3)), "2006-03-05");
        // The field still holds the text as stored; the padding to 2006-03-05 happens in CellText
        // alone.
        QCOMPARE(rs->Fields(3).Text(), "2006-3-5");
        QCOMPARE(shared::CellText(rs->Fields(6)), "2006-09-01");
    }

    // The grids' fast copy writes exactly what CellText gives, every row and every column,
    // rewriting only the dates that are not stored as yyyy-mm-dd.
    void cellUtf8IsCellText() {
        fixture::TempDatabase db;
        // The rows mirror each other: the first has its unpadded date in column 3 and a padded one
        // in column 6, the second the reverse. Both also hold a NULL and Chinese text.
        db.Exec(
            "insert into student_Form values ('1', NULL, '男', '2006-3-5', 'C', '', "
            "'2006-09-01', '合肥', ''), ('2', '张三', '女', '1988-12-01', 'C', '1', "
            "'2006-9-1', NULL, '班长')");
        QString status;
        QList<QStringList> expected;
        auto rs = data::RunQuery("select * from student_Form", {}, status);
        for (; !rs->AtEnd(); rs->MoveNext()) {
            QStringList row;
            for (int c = 0; c < rs->FieldCount(); ++c) row << shared::CellText(rs->Fields(c));
            expected << row;
        }
        QList<QStringList> copied;
        // The loop above ran the first record set to its end, so the query is run again for the
        // copy.
        rs = data::RunQuery("select * from student_Form", {}, status);
        shared::CopyRowsUtf8(*rs, [&copied](std::span<const std::string_view> cells) {
            QStringList row;
            // A view does not own its characters and need not end in a zero byte, so each is
            // copied by its length while the callback runs.
            for (std::string_view cell : cells)
                row << QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
            copied << row;
        });
        QCOMPARE(copied, expected);
        QVERIFY(rs->AtEnd());
        // The literal dates catch a mistake shared by both paths, which comparing them with each
        // other would miss.
        QCOMPARE(copied.at(0).at(3), "2006-03-05");
        QCOMPARE(copied.at(1).at(6), "2006-09-01");
    }
};

// No widget is used, so the tests run without a GUI application or a display.
QTEST_GUILESS_MAIN(TestHelpers)
#include "test_helpers.moc"
