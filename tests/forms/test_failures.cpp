#include <QtTest>

#include "fixture/gui.h"
#include "forms/failures.h"
#include "forms/messagebox.h"

using namespace forms;
using Entry = MessageRecorder::Entry;

class TestFailures : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // A handler raised from code inside another joins its action: the first failure is shown,
    // whichever handler met it, and nothing after it until the outermost handler ends.
    void nestedHandlersShowTheFirstFailureOnly() {
        MessageRecorder recorder;
        FailureNotice notice;
        {
            FailureNotice::Action outer(notice);
            {
                FailureNotice::Action inner(notice);
                notice.Report("查询错误: inner");
            }
            notice.Report("查询错误: outer");
            FailureNotice::Action later(notice);
            notice.Report("查询错误: later");
        }
        QCOMPARE(recorder.entries(), QList<Entry>({{"查询错误: inner", "警告", MsgIcon::None}}));
    }

    // The operator's next action is told of its own first failure again.
    void nextActionShowsAgain() {
        MessageRecorder recorder;
        FailureNotice notice;
        for (const char* status : {"查询错误: first", "查询错误: second"}) {
            FailureNotice::Action action(notice);
            notice.Report(status);
            notice.Report("查询错误: repeated");
        }
        const QList<Entry> expected = {
            {"查询错误: first", "警告", MsgIcon::None},
            {"查询错误: second", "警告", MsgIcon::None},
        };
        QCOMPARE(recorder.entries(), expected);
    }
};

QTEST_MAIN(TestFailures)
#include "test_failures.moc"
