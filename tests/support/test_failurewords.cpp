// The operator's words for a database out of reach, whatever language the desk speaks: the
// failures are told by the engines' codes, and libpq translates its own words into the
// desk's language. Each case runs under C and under a Chinese locale made for the test.

#include <sqlite3.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

#include "data/engine.h"
#include "data/runquery.h"
#include "fixture/gui.h"
#include "fixture/testdb.h"
#include "forms/messagebox.h"
#include "forms/textbox.h"
#include "support/screen.h"

namespace {

// A screen with nothing on it, to reach the toolkit's reads.
class Bare : public screens::support::Screen {
  public:
    using Screen::failure_;
    using Screen::ReadRows;
    // Runs `work` as a keystroke's action: the handler of a box whose text changed.
    template <class Work>
    void Type(Work work) {
        forms::TextBox box(this);
        On(&box, &forms::TextBox::changed, [&work] { work(); });
        QTest::keyClicks(box.editor(), "1");
    }
};

// Nothing listens on port 1: the connection is refused at once.
const QString kNowhere = QStringLiteral("host=127.0.0.1 port=1 dbname=quillon connect_timeout=5");

}  // namespace

class TestFailureWords : public QObject {
    Q_OBJECT

    QTemporaryDir locales_;
    std::unique_ptr<fixture::TempDatabase> db_;
    std::unique_ptr<forms::MessageRecorder> recorder_;

    // Types three keys into a lookup: the operator is warned once, in the program's words.
    void TypeThreeKeys(const QString& words, data::FailureKind kind) {
        Bare screen;
        for (int key = 0; key < 3; ++key)
            screen.Type(
                [&] { QVERIFY(!screen.ReadRows(QStringLiteral("select * from class_Form"))); });
        QCOMPARE(recorder_->entries().size(), 1);
        const QString told = recorder_->entries().at(0).text;
        QVERIFY2(told.startsWith(QStringLiteral("查询错误: ") + words), qPrintable(told));
        QCOMPARE(screen.failure_.Kind(), kind);
        QVERIFY2(screen.failure_.MakesUnreachable(), qPrintable(told));
    }

  private Q_SLOTS:
    void initTestCase() {
        // The Chinese locale, made from the system's sources into a folder of the test's own.
        QVERIFY(locales_.isValid());
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {"-i", "zh_CN", "-f", "UTF-8", locales_.filePath("zh_CN.UTF-8")});
        QVERIFY2(localedef.waitForFinished(60000), "localedef did not finish");
        QVERIFY2(localedef.exitCode() == 0, localedef.readAllStandardError().constData());
        qputenv("LOCPATH", QFile::encodeName(locales_.path()));
        qunsetenv("LANGUAGE");
        fixture::UseTemporaryEnvironment();
    }
    void init() {
        db_ = std::make_unique<fixture::TempDatabase>();
        recorder_ = std::make_unique<forms::MessageRecorder>();
    }
    void cleanup() {
        recorder_.reset();
        db_.reset();
        data::SetDatabaseServer(QString());
        std::setlocale(LC_ALL, "C");
    }

    void unreachableServerIsToldOnce_data() { Locales(); }
    void unreachableServerIsToldOnce() {
        QFETCH(QString, locale);
        QFETCH(bool, translated);
        QVERIFY2(std::setlocale(LC_ALL, locale.toLatin1().constData()), qPrintable(locale));
        QVERIFY(data::SetDatabaseServer(kNowhere));
        // libpq's own words are in the desk's language; the program's are its own.
        QString status;
        data::RunQuery(QStringLiteral("select 1"), {}, status);
        QCOMPARE(HasChinese(status.mid(status.indexOf(u'('))), translated);
        TypeThreeKeys(QStringLiteral("无法连接数据库服务器"), data::FailureKind::Unreachable);
    }

    void lockedFileIsToldOnce_data() { Locales(); }
    void lockedFileIsToldOnce() {
        QFETCH(QString, locale);
        QVERIFY2(std::setlocale(LC_ALL, locale.toLatin1().constData()), qPrintable(locale));
        // Another program holds the file: an exclusive lock it keeps.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(db_->file()).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other,
                              "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                              "delete from class_Form; COMMIT",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        TypeThreeKeys(QStringLiteral("数据库正被其他程序使用"), data::FailureKind::Busy);
        sqlite3_close(other);
    }

  private:
    static bool HasChinese(const QString& text) {
        return std::any_of(text.begin(), text.end(),
                           [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
    }
    static void Locales() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("translated");
        QTest::newRow("C") << "C" << false;
        QTest::newRow("zh_CN") << "zh_CN.UTF-8" << true;
    }
};

QTEST_MAIN(TestFailureWords)
#include "test_failurewords.moc"
