#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSettings>
#include <QStringEncoder>

#include "core/main/frmMain.h"
#include "exchange/readback.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/optionbutton.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "menu/commands.h"
#include "menu/screens.h"
#include "screens/imports/frmimport.h"

using fixture::Msg;
using screens::frmimport;

namespace {

// Saved by an office program in the local code page, the name column before the number; the
// last student's class does not exist.
constexpr auto kFile =
    "姓名,学号,性别,出生日期,学生编号,联系电话,入学日期,家庭住址,备注信息\r\n"
    "张三,2024001,男,2008-1-5,C1,138,2024-09-01,合肥,\"班长\r\n第二行\"\r\n"
    "李四,2024002,女,2008-02-15,C1,139,2024-09-01,芜湖,\r\n"
    "王五,2024003,男,2008-03-01,C9,137,2024-09-01,安庆,\r\n";

frmimport* OpenImport(core::frmMain& main, const char* menuName) {
    fixture::Find<QAction>(&main, QString::fromLatin1(menuName))->trigger();
    QMdiSubWindow* window = main.Workspace()->activeSubWindow();
    return window ? qobject_cast<frmimport*>(window->widget()) : nullptr;
}

}  // namespace

class TestFrmimport : public fixture::ScreenTest {
    Q_OBJECT

    void SetUp() override {
        db_->Exec("insert into class_Form values ('C1', '一班', '王明', '')");
        QSettings().remove(QStringLiteral("Import"));
    }

    QString WriteFile() {
        const QString path = db_->folder() + QStringLiteral("/students.csv");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        QStringEncoder encoder("GB18030");
        file.write(encoder(QString::fromUtf8(kFile)));
        return path;
    }

    // The students' import window alone, shown and active.
    static std::unique_ptr<frmimport> OpenStudents() {
        auto window =
            std::make_unique<frmimport>(std::vector<imports::Kind>{imports::Kind::Students});
        if (!fixture::ShowActive(window.get())) qFatal("the import window did not become active");
        return window;
    }

  private Q_SLOTS:
    void theDataMenuOffersTheImports() {
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QStringList items;
        for (QAction* action :
             fixture::Find<QAction>(&main, QStringLiteral("dataMenu"))->menu()->actions())
            items << action->text();
        const qsizetype restore = items.indexOf(QStringLiteral("恢复数据库..."));
        QVERIFY(restore >= 0);
        QCOMPARE(items.mid(restore + 1, 3),
                 (QStringList{"导入学生...", "导入成绩...", "导入班级和课程..."}));
        QCOMPARE(items.value(restore + 4), QStringLiteral("变更记录..."));
    }

    // Preview, mapping, dry run and import in the main window; then the register finds them.
    void importStudentsThroughTheMainWindow() {
        const QString path = WriteFile();
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        frmimport* w = OpenImport(main, "importStudentsMenu");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), "导入学生");
        QVERIFY(!w->dryRunButton->isEnabled());

        answers_->open(path);
        fixture::Click(w->chooseButton);
        QCOMPARE(answers_->fileQuestions().size(), 1);
        QCOMPARE(answers_->fileQuestions().first().mode, forms::FileMode::Open);
        QCOMPARE(answers_->fileQuestions().first().title, "选择要导入的文件");
        QCOMPARE(answers_->fileQuestions().first().filter,
                 "表格文件 (*.csv *.txt *.xlsx);;所有文件 (*)");
        QCOMPARE(w->fileBox->text(), path);
        QCOMPARE(w->encodingList->text(), "GB18030");
        // The header row and the three records, the line break inside its cell.
        QCOMPARE(w->previewGrid->rows(), 5);
        QCOMPARE(w->previewGrid->textMatrix(1, 0), "姓名");
        QCOMPARE(w->previewGrid->textMatrix(2, 8), "班长\r\n第二行");
        QCOMPARE(w->previewGrid->textMatrix(3, 0), "李四");
        // The operator may read it in another character set, and back.
        w->encodingList->setListIndex(w->encodingList->findText("UTF-8"));
        QCOMPARE(w->encodingList->text(), "UTF-8");
        QVERIFY(w->previewGrid->textMatrix(3, 0) != "李四");
        w->encodingList->setListIndex(w->encodingList->findText("GB18030"));
        QCOMPARE(w->previewGrid->textMatrix(3, 0), "李四");
        // The number is guessed from the second column, the name from the first.
        QCOMPARE(w->fieldLabels[0]->text(), "学号");
        QCOMPARE(w->mapLists[0]->text(), "第2列: 学号");
        QCOMPARE(w->mapLists[1]->text(), "第1列: 姓名");
        QCOMPARE(w->mapLists[4]->text(), "第5列: 学生编号");
        QVERIFY(!w->mapLists[8]->isHidden());

        // The remark is left out by the operator.
        w->mapLists[8]->setListIndex(0);
        QVERIFY(!w->importButton->isEnabled());
        fixture::Click(w->dryRunButton);
        QCOMPARE(w->countsLabel->text(), "共 3 行: 添加 2 行, 更新 0 行, 跳过 0 行, 拒绝 1 行");
        QCOMPARE(fixture::GridRows(*w->reportGrid),
                 (QList<QStringList>{{"5", "2024003 王五", "此班级编号不存在!"}}));
        QVERIFY(!w->importButton->isEnabled());  // a refused row keeps the file out
        QCOMPARE(db_->Value("select count(*) from student_Form"), "0");

        // The report goes out through the export's writers.
        const QString reportFile = db_->folder() + QStringLiteral("/report.csv");
        answers_->save(reportFile);
        fixture::Click(w->exportButton);
        QCOMPARE(answers_->fileQuestions().size(), 2);
        const forms::FileQuestion& asked = answers_->fileQuestions().last();
        QCOMPARE(asked.mode, forms::FileMode::Save);
        QCOMPARE(asked.title, "导出检查报告");
        QCOMPARE(asked.proposed, "导入检查报告.xlsx");
        QCOMPARE(asked.filter, "Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)");
        QCOMPARE(recorder_->entries(), fixture::Messages{Msg("报告已导出。", "提示")});
        recorder_->clear();
        QFile report(reportFile);
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(report.readAll(),
                 QByteArray("\xEF\xBB\xBF"
                            "行号,记录,原因\r\n5,2024003 王五,此班级编号不存在!\r\n"));

        w->skipRefusedBox->setChecked(true);
        QVERIFY(!w->importButton->isEnabled());  // a new choice needs a new dry run
        fixture::Click(w->dryRunButton);
        QVERIFY(w->importButton->isEnabled());
        QVERIFY(recorder_->entries().isEmpty());
        fixture::Click(w->importButton);
        QCOMPARE(recorder_->entries(),
                 fixture::Messages{Msg(
                     "共 3 行: 添加 2 行, 更新 0 行, 跳过 0 行, 拒绝 1 行\n导入完成。", "提示")});
        QCOMPARE(db_->Rows("select student_NO, student_Name, student_Bir, student_Rem from "
                           "student_Form order by student_NO"),
                 (QList<QStringList>{{"2024001", "张三", "2008-01-05", ""},
                                     {"2024002", "李四", "2008-02-15", ""}}));
        QCOMPARE(QDir(db_->folder() + QStringLiteral("/Data/Backups"))
                     .entryList({QStringLiteral("*-import.db")})
                     .size(),
                 1);

        // The register's own query finds an imported student.
        fixture::Find<QAction>(&main, QStringLiteral("stsiMenu"))->trigger();
        QWidget* register_ = main.OpenScreen(QStringLiteral("stsiMenu"))->widget();
        fixture::TypeOver(fixture::Find<forms::TextBox>(register_, QStringLiteral("Text1(0)")),
                          QStringLiteral("2024002"));
        fixture::Click(fixture::Find<forms::PushButton>(register_, QStringLiteral("Command2")));
        const QList<QStringList> found = fixture::GridRows(
            *fixture::Find<forms::FlexGrid>(register_, QStringLiteral("MSFlexGrid1")));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).mid(0, 5), (QStringList{"2024002", "李四", "女", "2008-02-15", "C1"}));

        // The operator's mapping is remembered for the next file of students.
        for (QMdiSubWindow* window : main.Workspace()->subWindowList())
            if (window->widget() == w) window->close();
        QTRY_VERIFY(!main.Workspace()->findChild<frmimport*>());
        frmimport* again = OpenImport(main, "importStudentsMenu");
        QVERIFY(again);
        QVERIFY(again->fileBox->text().isEmpty());
        again->UseFile(path);
        QCOMPARE(again->mapLists[0]->text(), "第2列: 学号");
        QCOMPARE(again->mapLists[8]->listIndex(), 0);
    }

    // A report says what the import of that file with those choices would do: another file
    // or another choice takes it off the screen, with the word that a new dry run is due.
    void theReportGoesWhenTheFileOrAChoiceChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("counts");
        const QString again = QStringLiteral("选择已改变, 请重新试导入。");
        QTest::newRow("another file") << "file"
                                      << "";
        QTest::newRow("the character set") << "encoding" << again;
        QTest::newRow("a column") << "column" << again;
        QTest::newRow("existing records updated") << "update" << again;
        QTest::newRow("refused rows skipped") << "skip" << again;
    }
    void theReportGoesWhenTheFileOrAChoiceChanges() {
        QFETCH(QString, change);
        QFETCH(QString, counts);
        const QString path = WriteFile();
        auto w = OpenStudents();
        w->UseFile(path);
        fixture::Click(w->dryRunButton);
        QCOMPARE(w->reportGrid->rows(), 2);
        QVERIFY(w->exportButton->isEnabled());

        if (change == "file") {
            const QString other = db_->folder() + QStringLiteral("/other.csv");
            QVERIFY(QFile::copy(path, other));
            answers_->open(other);
            fixture::Click(w->chooseButton);
            QCOMPARE(w->fileBox->text(), other);
        } else if (change == "encoding") {
            w->encodingList->setListIndex(w->encodingList->findText("UTF-8"));
        } else if (change == "column") {
            w->mapLists[8]->setListIndex(0);
        } else if (change == "update") {
            fixture::Click(w->updateOption);
        } else {
            fixture::Click(w->skipRefusedBox);
            QVERIFY(w->skipRefusedBox->isChecked());
        }
        QCOMPARE(w->countsLabel->text(), counts);
        QCOMPARE(w->reportGrid->rows(), 1);
        QVERIFY(!w->exportButton->isEnabled());
        QVERIFY(!w->importButton->isEnabled());
        QVERIFY(recorder_->entries().isEmpty());
    }

    // The report file holds what the report grid shows, in either format, whatever name the
    // operator gives; every cell text, as the import window's own writing kept it.
    void theReportIsExportedInEitherFormat_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("CSV") << "report.CSV"
                             << "report.CSV";
        QTest::newRow("a workbook") << "report.xlsx"
                                    << "report.xlsx";
        QTest::newRow("no suffix: a workbook") << "report"
                                               << "report.xlsx";
    }
    void theReportIsExportedInEitherFormat() {
        QFETCH(QString, name);
        QFETCH(QString, written);
        auto w = OpenStudents();
        w->UseFile(WriteFile());
        fixture::Click(w->dryRunButton);
        const QList<QStringList> report = {{"行号", "记录", "原因"},
                                           {"5", "2024003 王五", "此班级编号不存在!"}};
        QCOMPARE(fixture::GridRows(*w->reportGrid), report.mid(1));
        recorder_->clear();

        answers_->save(db_->folder() + u'/' + name);
        fixture::Click(w->exportButton);
        QCOMPARE(recorder_->entries(), fixture::Messages{Msg("报告已导出。", "提示")});
        const QString file = db_->folder() + u'/' + written;
        if (written.endsWith(QLatin1String(".CSV"))) {
            const readback::CsvFile csv = readback::ReadCsv(file);
            QVERIFY(csv.parsed && csv.byteOrderMark && csv.crlfRecords);
            QCOMPARE(csv.rows, report);
        } else {
            const readback::Workbook book = readback::ReadXlsx(file);
            QVERIFY(book.opened);
            QCOMPARE(book.sheetName, w->windowTitle());
            QCOMPARE(book.rows, report);
            // Every cell a text, the line numbers too.
            QVERIFY(!book.cellTypes.contains(QString()));
            // The columns as wide as the grid shows them, as every grid's workbook has them.
            QCOMPARE(book.widths.size(), 3);
            QVERIFY(book.widths[0] < book.widths[1] && book.widths[1] < book.widths[2]);
        }
    }

    // Each refused row names the record it holds; a key given twice names the line that gave
    // it first (a record spread over two lines counts from its first).
    void aRefusedRowNamesItsRecordAndAnEarlierKey() {
        const QString path = db_->folder() + QStringLiteral("/twice.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "学号,姓名,性别,出生日期,学生编号,联系电话,入学日期,家庭住址,备注信息\n"
            "S1,赵六,男,2008-1-1,C1,1,2024-9-1,合肥,\"两\n行\"\n"
            "S2,钱七,男,2008-1-1,C9,1,2024-9-1,合肥,\n"
            "s1,孙八,女,2008-1-1,C1,1,2024-9-1,合肥,\n"
            ",李九,女,2008-1-1,C1,1,2024-9-1,合肥,\n");
        file.close();
        auto w = OpenStudents();
        w->UseFile(path);
        fixture::Click(w->dryRunButton);
        QCOMPARE(fixture::GridRows(*w->reportGrid),
                 (QList<QStringList>{{"4", "S2 钱七", "此班级编号不存在!"},
                                     {"5", "s1 孙八", "学号不能重复! (与第 2 行重复)"},
                                     {"6", "李九", "请在此输入学生学号!"}}));
    }

    // The file comes from the file dialog only, and its box looks so: greyed like the window,
    // not white like a box that takes typing, and typing changes nothing.
    void theFileBoxTakesNoTyping() {
        const QString path = WriteFile();
        auto w = OpenStudents();
        w->UseFile(path);
        const QColor box = w->fileBox->editor()->palette().color(QPalette::Base);
        QCOMPARE(box, w->palette().color(QPalette::Window));
        QVERIFY(box != QApplication::palette().color(QPalette::Base));
        w->fileBox->editor()->setFocus();
        QTest::keyClicks(w->fileBox->editor(), QStringLiteral("x.csv"));
        QCOMPARE(w->fileBox->text(), path);
    }

    // The import rests on its dry run: a student that another desk deleted in between is not
    // made again, and the report says why.
    void aRecordChangedAfterTheDryRunIsRefused() {
        db_->Exec(
            "insert into student_Form values ('2024002', '李四', '女', '2008-02-15', 'C1', "
            "'139', '2024-09-01', '芜湖', '')");
        const QString path = WriteFile();
        auto w = OpenStudents();
        w->UseFile(path);
        w->skipRefusedBox->setChecked(true);
        fixture::Click(w->dryRunButton);
        QCOMPARE(w->countsLabel->text(), "共 3 行: 添加 1 行, 更新 0 行, 跳过 1 行, 拒绝 1 行");
        QVERIFY(w->importButton->isEnabled());

        db_->Exec("delete from student_Form where student_NO='2024002'");
        fixture::Click(w->importButton);
        QCOMPARE(recorder_->entries(),
                 fixture::Messages{Msg(
                     "共 3 行: 添加 1 行, 更新 0 行, 跳过 0 行, 拒绝 2 行\n导入完成。", "提示")});
        QCOMPARE(fixture::GridRows(*w->reportGrid),
                 (QList<QStringList>{
                     {"4", "2024002 李四", "试导入之后此记录已被其他用户修改，请重新试导入!"},
                     {"5", "2024003 王五", "此班级编号不存在!"}}));
        QCOMPARE(db_->Rows("select student_NO from student_Form"),
                 (QList<QStringList>{{"2024001"}}));
    }

    // The progress dialog's cancel rolls the whole import back.
    void cancellingTheProgressWritesNothing() {
        const QString path = db_->folder() + QStringLiteral("/many.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("学号,姓名,性别,出生日期,学生编号,联系电话,入学日期,家庭住址,备注信息\n");
        for (int i = 0; i < 1200; ++i)
            file.write(
                QStringLiteral("S%1,学生,女,2008-1-1,C1,1,2024-9-1,合肥,\n").arg(i).toUtf8());
        file.close();
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        frmimport* w = OpenImport(main, "importStudentsMenu");
        QVERIFY(w);
        w->UseFile(path);
        fixture::Click(w->dryRunButton);
        QVERIFY(w->importButton->isEnabled());

        // The operator cancels while the import runs: it stops at its first look at the cancel.
        answers_->answer("importProgress",
                         [](QDialog& dialog) { static_cast<QProgressDialog&>(dialog).cancel(); });
        fixture::Click(w->importButton);
        QCOMPARE(recorder_->entries(),
                 fixture::Messages{Msg("共 500 行: 添加 500 行, 更新 0 行, 跳过 0 行, 拒绝 0 行\n"
                                       "导入已取消, 未写入任何数据。",
                                       "警告")});
        QCOMPARE(db_->Value("select count(*) from student_Form"), "0");
    }

    // Classes and courses share one window; the operator picks which the file holds.
    void classesAndCoursesShareAWindow() {
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        frmimport* w = OpenImport(main, "importClassesMenu");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), "导入班级和课程");
        QCOMPARE(fixture::ListItems(*w->kindList), (QStringList{"班级", "课程"}));
        QVERIFY(w->kindList->isEnabled());
        const QString path = db_->folder() + QStringLiteral("/courses.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("课程名,备注,班号\n数学,,C1\n");
        file.close();
        w->UseFile(path);
        QCOMPARE(w->kindList->text(), "课程");  // what the header names
        QCOMPARE(w->fieldLabels[0]->text(), "课程名");
        QVERIFY(w->mapLists[3]->isHidden());
        fixture::Click(w->dryRunButton);
        fixture::Click(w->importButton);
        QCOMPARE(db_->Rows("select * from class_Cour"), (QList<QStringList>{{"C1", "数学"}}));
    }

    // A file with a line past any record is refused with its reason: when the preview meets
    // it, and when only the dry run reaches it; nothing is written either way.
    void aLineTooLongRefusesTheFile_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("inPreview");
        QTest::newRow("in the preview") << 2 << true;
        QTest::newRow("past the preview") << 40 << false;
    }
    void aLineTooLongRefusesTheFile() {
        QFETCH(int, line);
        QFETCH(bool, inPreview);
        QByteArray bytes = "学号,姓名,性别,出生日期,学生编号,联系电话,入学日期,家庭住址\n";
        for (int l = 2; l < line; ++l)
            bytes += "S" + QByteArray::number(l) + ",张三,男,2008-1-5,C1,138,2024-09-01,合肥\n";
        bytes += "S0," + QByteArray(2 << 20, 'x') + "\n";
        const QString path = db_->folder() + QStringLiteral("/long.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        frmimport* w = OpenImport(main, "importStudentsMenu");
        QVERIFY(w);
        w->UseFile(path);
        const QString reason =
            QStringLiteral("文件第 %1 行起的一行超过 1 MB, 此文件不予读取").arg(line);
        if (inPreview) {
            QCOMPARE(recorder_->entries(), fixture::Messages{Msg(reason, "警告")});
            QCOMPARE(w->previewGrid->rows(), 1);
            QVERIFY(!w->dryRunButton->isEnabled());
        } else {
            QCOMPARE(recorder_->entries(), fixture::Messages{});
            fixture::Click(w->dryRunButton);
            QCOMPARE(recorder_->entries(),
                     fixture::Messages{Msg("导入失败, 未写入任何数据: " + reason, "警告")});
            QVERIFY(!w->importButton->isEnabled());
        }
        QCOMPARE(db_->Value("select count(*) from student_Form"), "0");
    }

    // The window keeps its choices in the settings file, which holds the database password
    // too: a settings file that this makes is its owner's alone, whatever the umask.
    void choicesMakeAnOwnerOnlySettingsFile() {
        const QString settings = QSettings().fileName();
        QFile::remove(settings);
        const mode_t umask = ::umask(022);
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        frmimport* w = OpenImport(main, "importStudentsMenu");
        QVERIFY(w);
        w->UseFile(WriteFile());
        w->skipRefusedBox->setChecked(true);
        fixture::Click(w->dryRunButton);
        fixture::Click(w->importButton);
        ::umask(umask);
        QCOMPARE(recorder_->entries(),
                 fixture::Messages{Msg(
                     "共 3 行: 添加 2 行, 更新 0 行, 跳过 0 行, 拒绝 1 行\n导入完成。", "提示")});
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(settings).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }
};

QTEST_MAIN(TestFrmimport)
#include "test_frmimport.moc"
