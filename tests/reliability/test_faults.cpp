// The file system failing under the screens: the Nth read, write or sync of an add, a modify
// or a delete fails, the disk fills up from the Nth write on, or the file turns read-only.
// Whatever N, the file stays whole, the operation is done wholly or not at all, and an
// operation that was not done shows the warning and never its success message.

#include <QApplication>
#include <QTest>

#include "fixture/gui.h"
#include "fixture/testdb.h"
#include "forms/messagebox.h"
#include "reliability/checks.h"
#include "reliability/faultvfs.h"
#include "reliability/operations.h"
#include "shared/passwords.h"
#include "shared/rowkey.h"

using proof::Fault;

namespace {

// Every Nth step of a kind in the suite's run, every step in the long run
// (QUILLON_FAULT_STRIDE=1): the first and last steps are always among them.
int Stride(int steps) {
    bool ok = false;
    const int stride = qEnvironmentVariableIntValue("QUILLON_FAULT_STRIDE", &ok);
    if (ok && stride > 0) return stride;
    return std::max(1, steps / 5);
}

struct Outcome {
    QString before;
    QString after;
    QString unsound;
    QList<forms::MessageRecorder::Entry> messages;
    proof::Counts counts;
    bool struck = false;
};

QString SeededSchool() {
    static const QString teach = shared::HashPassword(QLatin1String(proof::kTeachPassword));
    return QString::fromUtf8(proof::kSchool) +
           QStringLiteral("insert into user_Form values ('teach', '%1', '2006-01-01 00:00:00');")
               .arg(teach);
}

// One try of the operation on a fresh school with the fault armed for its last click only.
Outcome Try(const proof::Operation& operation, Fault fault, int nth) {
    Outcome outcome;
    // The same row keys on every try, so that a whole add leaves the very rows of the clean one.
    int draw = 10;
    shared::SetRowKeySources([] { return QDateTime(QDate(2006, 12, 21), QTime(14, 30, 52)); },
                             [&draw] { return draw++; });
    fixture::TempDatabase db;
    if (!proof::ExecAll(db.file(), SeededSchool())) qFatal("cannot seed the school");
    forms::MessageRecorder recorder;
    {
        std::unique_ptr<QWidget> window;
        const std::function<void()> click = operation.prepare(window, 0);
        recorder.clear();
        outcome.before = proof::Snapshot(db.file());
        proof::Arm(fault, nth);
        click();
        outcome.counts = proof::Seen();
        outcome.struck = proof::Disarm();
        outcome.messages = recorder.entries();
    }
    fixture::CloseAllWindows();
    outcome.after = proof::Snapshot(db.file());
    outcome.unsound = proof::Unsoundness(db.file());
    shared::SetRowKeySources({}, {});
    return outcome;
}

bool Shows(const Outcome& outcome, const QString& text) {
    for (const auto& message : outcome.messages)
        if (message.text == text) return true;
    return false;
}

bool Warned(const Outcome& outcome) {
    for (const auto& message : outcome.messages)
        if (message.title == QStringLiteral("警告") &&
            message.text.startsWith(QStringLiteral("查询错误: ")))
            return true;
    return false;
}

const char* KindName(Fault fault) {
    switch (fault) {
        case Fault::Read:
            return "read";
        case Fault::Write:
            return "write";
        case Fault::Sync:
            return "sync";
        case Fault::DiskFull:
            return "disk full";
        case Fault::ReadOnly:
            return "read-only";
        default:
            return "none";
    }
}

}  // namespace

class TestFaults : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        fixture::UseTemporaryEnvironment();
        proof::InstallFaultFileSystem();
        proof::KnownPasswords() = {QLatin1String(fixture::kPassword),
                                   QLatin1String(proof::kTeachPassword),
                                   QLatin1String(proof::kTeachNewPassword), QStringLiteral("pw")};
    }

    void everyFaultLeavesTheOperationWholeOrUndone_data() {
        QTest::addColumn<QString>("operation");
        for (const proof::Operation& operation : proof::Operations())
            QTest::newRow(operation.name) << QString::fromLatin1(operation.name);
    }
    void everyFaultLeavesTheOperationWholeOrUndone() {
        QFETCH(QString, operation);
        const proof::Operation& op = *proof::FindOperation(operation);
        const QString done = QString::fromUtf8(op.done);

        // Without a fault the operation writes, says so if it says anything, and warns of
        // nothing: the state it leaves is the "new" one.
        const Outcome clean = Try(op, Fault::None, 0);
        QVERIFY2(clean.unsound.isEmpty(), qPrintable(clean.unsound));
        QVERIFY(clean.after != clean.before);
        QVERIFY(!Warned(clean));
        QCOMPARE(Shows(clean, done), !done.isEmpty());
        QVERIFY(clean.counts.writes > 0 && clean.counts.syncs > 0);

        int tries = 0, undone = 0, whole = 0;
        const auto check = [&](Fault fault, int nth) {
            const Outcome o = Try(op, fault, nth);
            const QString where =
                QStringLiteral("%1, %2 %3").arg(operation, QLatin1String(KindName(fault))).arg(nth);
            ++tries;
            QVERIFY2(o.unsound.isEmpty(), qPrintable(where + ": " + o.unsound));
            QVERIFY2(o.before == clean.before, qPrintable(where));
            const bool old = o.after == clean.before;
            QVERIFY2(old || o.after == clean.after, qPrintable(where + ": a state half done"));
            if (old) {
                ++undone;
                QVERIFY2(!Shows(o, done) || done.isEmpty(), qPrintable(where + ": told done"));
                QVERIFY2(!o.struck || Warned(o), qPrintable(where + ": a fault not told"));
            } else {
                ++whole;
                QVERIFY2(done.isEmpty() || Shows(o, done), qPrintable(where + ": done, not told"));
            }
        };
        const std::pair<Fault, int> kinds[] = {{Fault::Read, clean.counts.reads},
                                               {Fault::Write, clean.counts.writes},
                                               {Fault::Sync, clean.counts.syncs},
                                               {Fault::DiskFull, clean.counts.writes}};
        for (const auto& [fault, steps] : kinds) {
            const int stride = Stride(steps);
            for (int nth = 1; nth <= steps; nth += stride) {
                check(fault, nth);
                if (QTest::currentTestFailed()) return;
            }
            if ((steps - 1) % stride != 0) check(fault, steps);
            if (QTest::currentTestFailed()) return;
        }
        // The file made read-only while the program runs: nothing is written, and it is told.
        const Outcome readOnly = Try(op, Fault::ReadOnly, 1);
        QVERIFY2(readOnly.unsound.isEmpty(), qPrintable(readOnly.unsound));
        QCOMPARE(readOnly.after, clean.before);
        QVERIFY(Warned(readOnly) && !Shows(readOnly, done));
        qInfo("%s: %d reads, %d writes, %d syncs; %d faults tried, %d left it undone, %d whole",
              op.name, clean.counts.reads, clean.counts.writes, clean.counts.syncs, tries + 1,
              undone + 1, whole);
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TestFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_faults.moc"
