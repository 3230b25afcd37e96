/*
 * Checks both ways a message can go: into a MessageRecorder while one is alive, or into a real
 * modal box when there is none. MsgBox() is called the same way in both cases. The recorder tests
 * read the entries afterwards, while the real box has to be read and closed from a timer during
 * the call.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "fixture/gui.h"
#include "forms/messagebox.h"

using namespace forms;
using Entry = MessageRecorder::Entry;

class TestMessageBox : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void recorderKeepsMessagesInOrder() {
        MessageRecorder recorder;
        MsgBox("班级编号不能为空!", "提示");
        MsgBox("没有这个用户，请重新输入用户名!", "警告", MsgIcon::Warning);
        const QList<Entry> expected = {
            {"班级编号不能为空!", "提示", MsgIcon::None},
            {"没有这个用户，请重新输入用户名!", "警告", MsgIcon::Warning},
        };
        QCOMPARE(recorder.entries(), expected);
        // Clearing drops the entries but does not end the recording: the next message is kept as
        // the first entry.
        recorder.clear();
        QVERIFY(recorder.entries().isEmpty());
        MsgBox("x", "提示");
        QCOMPARE(recorder.entries(), QList<Entry>({{"x", "提示", MsgIcon::None}}));
    }

    void innerRecorderGivesBackToOuter() {
        MessageRecorder outer;
        {
            // The inner recorder takes the messages until its block ends. The outer one then gets
            // them again and never sees "inner".
            MessageRecorder inner;
            MsgBox("inner", "提示");
            QCOMPARE(inner.entries().size(), 1);
        }
        MsgBox("outer", "提示");
        QCOMPARE(outer.entries(), QList<Entry>({{"outer", "提示", MsgIcon::None}}));
    }

    // Without a recorder the box is real: modal, OK only, an icon only when asked for.
    void realBoxShowsOkOnly_data() {
        QTest::addColumn<MsgIcon>("icon");
        QTest::addColumn<QMessageBox::Icon>("shown");
        QTest::newRow("information") << MsgIcon::None << QMessageBox::NoIcon;
        QTest::newRow("warning") << MsgIcon::Warning << QMessageBox::Warning;
    }
    void realBoxShowsOkOnly() {
        QFETCH(MsgIcon, icon);
        QFETCH(QMessageBox::Icon, shown);
        QString text, title;
        // Starts at a value that neither row expects, so an icon that was never read fails the
        // comparison.
        QMessageBox::Icon seenIcon = QMessageBox::Critical;
        QMessageBox::StandardButtons buttons;
        // MsgBox() returns only after the box is closed, so the check is scheduled first and runs
        // in the box's own event loop. The click on OK is what ends the call.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            text = box->text();
            title = box->windowTitle();
            seenIcon = box->icon();
            buttons = box->standardButtons();
            box->button(QMessageBox::Ok)->click();
        });
        MsgBox("考试信息添加成功!", "提示", icon);
        QCOMPARE(text, QStringLiteral("考试信息添加成功!"));
        QCOMPARE(title, QStringLiteral("提示"));
        QCOMPARE(seenIcon, shown);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_messagebox.moc"
