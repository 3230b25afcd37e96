// Two copies of the program on one file, racing: the same student added by both, the same
// score key drawn by both, a modify against a delete of the same score.

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "data/connection.h"
#include "fixture/testdb.h"
#include "forms/messagebox.h"
#include "support/screen.h"

using screens::support::AddOutcome;
using screens::support::ModifyOutcome;

namespace {

// A hundred rounds in every run of the suite; the long run sets QUILLON_RACE_ROUNDS.
constexpr int kDefaultRounds = 100;
const char* const kChildFlag = "--race-child";
// The score a modify gives the seeded scores (they are seeded with 50).
constexpr auto kModifiedValue = "99";

int Rounds() {
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("QUILLON_RACE_ROUNDS", &ok);
    return ok && rounds > 0 ? rounds : kDefaultRounds;
}

class Desk : public screens::support::Screen {
  public:
    using Screen::AddUnlessTaken;
    using Screen::AppendRow;
    using Screen::FreeKey;
    using Screen::ModifyRows;
    using Screen::ReadRows;
    using Screen::RunAction;
    using Screen::status_;
    using Screen::Write;
};

QString Student(int round) { return QStringLiteral("R%1").arg(round, 4, 10, QLatin1Char('0')); }
QString Key(int round) {
    return QStringLiteral("2612220000%1").arg(round, 4, 10, QLatin1Char('0'));
}

// The desk that modifies the round's seeded score while the other deletes it: the roles take
// turns, so that whichever desk runs ahead, the modify comes first in some rounds and second
// in others.
int ModifyingDesk(int round) { return round % 2; }

// One desk's run: for every round, the add of the same student, a score with the same
// prepared key, and a modify or a delete of that round's seeded score.
// Prints one letter per add: A added, T taken, F failed; then, on a line of its own, one
// letter per modify (M modified, G gone, F failed) or per delete (what it removed: m the
// modified score, o the seeded one, n nothing, F failed); then one letter per score (A stored,
// F not stored) and, on the last line, the status of each step that failed.
int RunDesk(const QString& folder, int desk) {
    const int kRounds = Rounds();
    data::SetDataFolder(folder);
    // A failure is an outcome here ("F"), not a box waiting for a click.
    forms::MessageRecorder quiet;
    Desk screen;
    QString outcomes;
    QString scores;
    QString failures;
    QString changes;
    for (int round = 0; round < kRounds; ++round) {
        const QString number = Student(round);
        const AddOutcome added = screen.AddUnlessTaken(
            QStringLiteral("select * from student_Form where student_NO=?"), {number},
            QStringLiteral("student_Form"),
            {number, QStringLiteral("n"), QStringLiteral("男"), QStringLiteral("2005-01-01"),
             QStringLiteral("c"), QString(), QStringLiteral("2020-09-01"), QString(), QString()});
        outcomes += added == AddOutcome::Added ? u'A' : added == AddOutcome::Taken ? u'T' : u'F';
        if (added == AddOutcome::Failed)
            failures += QStringLiteral("%1 add: %2; ").arg(round).arg(screen.status_);
        {
            const bool stored = screen.Write([&] {
                const std::optional<QString> key = screen.FreeKey(
                    QStringLiteral("select * from score_Form where score_NO=?"), Key(round));
                return key &&
                       screen.AppendRow(QStringLiteral("score_Form"),
                                        {*key, QStringLiteral("p"), QStringLiteral("c"), number,
                                         QStringLiteral("k%1").arg(desk), QStringLiteral("90")});
            });
            scores += stored ? u'A' : u'F';
            // Why a score was not stored, for the parent to show.
            if (!stored)
                failures += QStringLiteral("%1 score: %2; ").arg(round).arg(screen.status_);
        }
        const QString seeded = QStringLiteral("S%1").arg(round);
        if (desk == ModifyingDesk(round)) {
            const ModifyOutcome modified = screen.ModifyRows(
                QStringLiteral("select * from score_Form where score_NO=?"), {seeded},
                screens::support::LoadedRow::Texts({seeded, QStringLiteral("p"),
                                                    QStringLiteral("c"), QStringLiteral("x"),
                                                    QStringLiteral("m"), QStringLiteral("50")}),
                QStringLiteral("delete from score_Form where score_NO=?"), {seeded},
                QStringLiteral("score_Form"),
                {seeded, QStringLiteral("p"), QStringLiteral("c"), QStringLiteral("x"),
                 QStringLiteral("m"), QString::fromLatin1(kModifiedValue)});
            changes += modified == ModifyOutcome::Modified ? u'M'
                       : modified == ModifyOutcome::Gone   ? u'G'
                                                           : u'F';
            if (modified == ModifyOutcome::Failed)
                failures += QStringLiteral("%1 modify: %2; ").arg(round).arg(screen.status_);
        } else {
            // What the delete removes, read under the same lock.
            QChar removed = u'F';
            const bool deleted = screen.Write([&] {
                std::unique_ptr<data::RowSet> found = screen.ReadRows(
                    QStringLiteral("select score_Val from score_Form where score_NO=?"), {seeded});
                if (!found) return false;
                removed = found->AtEnd()                                             ? u'n'
                          : found->Fields(0).Text() == QLatin1String(kModifiedValue) ? u'm'
                                                                                     : u'o';
                found->Close();
                return screen.RunAction(QStringLiteral("delete from score_Form where score_NO=?"),
                                        {seeded});
            });
            if (!deleted) removed = u'F';
            if (removed == u'F')
                failures += QStringLiteral("%1 delete: %2; ").arg(round).arg(screen.status_);
            changes += removed;
        }
    }
    std::fputs(outcomes.toLatin1().constData(), stdout);
    std::fputs("\n", stdout);
    std::fputs(changes.toLatin1().constData(), stdout);
    std::fputs("\n", stdout);
    std::fputs(scores.toLatin1().constData(), stdout);
    std::fputs("\n", stdout);
    std::fputs(failures.toUtf8().constData(), stdout);
    return 0;
}

}  // namespace

class TestRace : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void twoDesksNeverStoreARecordTwice() {
        const int kRounds = Rounds();
        fixture::TempDatabase db;
        for (int round = 0; round < kRounds; ++round)
            db.Exec("insert into score_Form values (?, 'p', 'c', 'x', 'm', '50')",
                    {QStringLiteral("S%1").arg(round)});
        QProcess desks[2];
        for (int desk = 0; desk < 2; ++desk) {
            desks[desk].start(
                QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kChildFlag), db.folder(), QString::number(desk)});
        }
        QString outcomes[2];
        QString changes[2];
        QString scores[2];
        QString failures[2];
        for (int desk = 0; desk < 2; ++desk) {
            QVERIFY(desks[desk].waitForFinished(600000));
            QCOMPARE(desks[desk].exitCode(), 0);
            const QStringList lines =
                QString::fromLatin1(desks[desk].readAllStandardOutput()).split(u'\n');
            outcomes[desk] = lines.value(0);
            changes[desk] = lines.value(1);
            scores[desk] = lines.value(2);
            failures[desk] = QString::fromUtf8(lines.value(3).toLatin1());
            QCOMPARE(outcomes[desk].size(), kRounds);
            QCOMPARE(changes[desk].size(), kRounds);
            QCOMPARE(scores[desk].size(), kRounds);
            qInfo("desk %d: %s", desk, qPrintable(changes[desk]));
        }
        // Every student once, added by one desk and refused to the other, never both told
        // "added".
        QCOMPARE(db.Value("select count(*) from student_Form"), QString::number(kRounds));
        QCOMPARE(db.Value("select count(*) from (select student_NO from student_Form "
                          "group by student_NO having count(*) > 1)"),
                 "0");
        for (int round = 0; round < kRounds; ++round) {
            const QString pair = QString(outcomes[0][round]) + outcomes[1][round];
            QVERIFY2(pair == "AT" || pair == "TA",
                     qPrintable(QStringLiteral("round %1: %2 (%3%4)")
                                    .arg(round)
                                    .arg(pair, failures[0], failures[1])));
        }
        // Both desks' scores stand, each under a key of its own; a score that one desk could
        // not store is named with its failure rather than only missing from the count (every
        // failed step is named with its status, in the checks of the pairs as well).
        for (int desk = 0; desk < 2; ++desk)
            QVERIFY2(!scores[desk].contains(u'F'),
                     qPrintable(QStringLiteral("desk %1: %2").arg(desk).arg(failures[desk])));
        QCOMPARE(db.Value("select count(*) from score_Form where score_Stu like 'R%'"),
                 QString::number(2 * kRounds));
        QCOMPARE(db.Value("select count(*) from (select score_NO from score_Form "
                          "group by score_NO having count(*) > 1)"),
                 "0");
        // A modify racing a delete leaves the score once or not at all, never twice.
        QCOMPARE(db.Value("select count(*) from (select score_NO from score_Form where "
                          "score_NO like 'S%' group by score_NO having count(*) > 1)"),
                 "0");
        // The delete wins every round: a modify that came first was deleted after it, and a
        // modify that came second found its score gone, wrote nothing and was told so.
        for (int round = 0; round < kRounds; ++round) {
            const int modifying = ModifyingDesk(round);
            const QString pair = QString(changes[modifying][round]) + changes[1 - modifying][round];
            QVERIFY2(pair == "Mm" || pair == "Go",
                     qPrintable(QStringLiteral("round %1: %2 (%3%4)")
                                    .arg(round)
                                    .arg(pair, failures[0], failures[1])));
        }
        QCOMPARE(db.Value("select count(*) from score_Form where score_NO like 'S%'"), "0");
    }
};

int main(int argc, char* argv[]) {
    if (argc == 4 && qstrcmp(argv[1], kChildFlag) == 0) {
        QApplication app(argc, argv);
        fixture::UseTemporaryEnvironment();
        return RunDesk(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]).toInt());
    }
    QApplication app(argc, argv);
    TestRace test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_race.moc"
