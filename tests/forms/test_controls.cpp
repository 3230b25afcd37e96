/*
 * Drives the form window and its controls as an operator would, with simulated mouse, keys and
 * status tips, and reads back geometry, colours, signals and visibility. Most tests put controls
 * into one shared Form that is made anew before each test and deleted after it; a test shows that
 * form itself when it needs real events, focus or layout. The last tests cover the life of a form:
 * loading before the first show, living as a child of a workspace, and running modally until
 * hidden.
 */
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusTipEvent>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "forms/combobox.h"
#include "forms/form.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/listbox.h"
#include "forms/optionbutton.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/statusbar.h"
#include "forms/textbox.h"
#include "forms/units.h"

using namespace forms;

namespace {

// Counts the calls of load() and notes whether the form was already on screen at that moment. The
// flag starts as true so that a load() that never ran cannot pass for one that ran while hidden.
class LoadingForm : public Form {
  public:
    int loads = 0;
    bool visibleWhileLoading = true;

  protected:
    void load() override {
        ++loads;
        visibleWhileLoading = isVisible();
        // Set during loading, so a test can tell that a title given here reaches the window and,
        // in a workspace, the frame around it.
        setWindowTitle("班级信息->添   加");
    }
};

}  // namespace

class TestControls : public QObject {
    Q_OBJECT

    std::unique_ptr<Form> form_;

    // Returns false when the window does not become active in time. Callers wrap it in QVERIFY,
    // since focus and key tests mean nothing in an inactive window.
    bool showForm() {
        form_->show();
        return QTest::qWaitForWindowActive(form_.get());
    }

  private Q_SLOTS:
    void init() {
        form_ = std::make_unique<Form>();
        // 6000 by 4500 twips is 400 by 300 pixels; the tests below place their controls within
        // that area.
        form_->setClientSize(6000, 4500);
    }
    void cleanup() { form_.reset(); }

    void formClientSizeIsInTwips() {
        QCOMPARE(form_->size(), QSize(400, 300));
        form_->setBackColor(LayoutColor(0x00E0E0E0));
        QCOMPARE(form_->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    }

    // Grey windows and panels hold white boxes, lists and grids, as the screens show them.
    void surfaceColourStaysOffTheControlsInside() {
        form_->setBackColor(LayoutColor(0x00E0E0E0));
        auto* panel = new Panel(form_.get());
        panel->setBackColor(LayoutColor(0x00E0E0E0));
        auto* frame = new Frame(QString(), form_.get());
        frame->setBackColor(LayoutColor(0x00E0E0E0));
        const QColor white = QApplication::palette().color(QPalette::Base);
        // If the platform's own base colour were this grey, the loop below would pass even with
        // the grey leaking into the controls.
        QVERIFY(white != QColor(0xE0, 0xE0, 0xE0));
        // Made after the colours were set, so this covers children that join an already coloured
        // parent, both directly in the form and inside a panel or frame.
        const QList<QWidget*> inside = {new TextBox(panel), new ListBox(form_.get()),
                                        new FlexGrid(frame), new TextBox(form_.get())};
        for (QWidget* control : inside) QCOMPARE(control->palette().color(QPalette::Base), white);
        QCOMPARE(panel->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
        QCOMPARE(frame->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    }

    // The window's own surface reports mouse moves; a label over it reports its own, also
    // when transparent, and the window does not take them for moves over itself.
    void mouseMovesOverTheWindowAndItsLabels_data() {
        QTest::addColumn<bool>("transparent");
        QTest::newRow("opaque label") << false;
        QTest::newRow("transparent label") << true;
    }
    void mouseMovesOverTheWindowAndItsLabels() {
        QFETCH(bool, transparent);
        auto* arrow = new Label("→", form_.get());
        SetTwipsGeometry(arrow, 1500, 1500, 600, 300);
        arrow->setTransparent(transparent);
        QCOMPARE(arrow->autoFillBackground(), !transparent);
        QStringList seen;
        connect(form_.get(), &Form::mouseMoved, [&] { seen << "form"; });
        connect(arrow, &Label::mouseMove, [&] { seen << "label"; });
        connect(arrow, &Label::clicked, [&] { seen << "click"; });
        QVERIFY(showForm());
        QTest::mouseMove(form_.get(), QPoint(20, 20));
        // The try form keeps the event loop turning until the move has arrived. Waiting here also
        // fixes the order, so the next move can only append to a list that already holds "form".
        QTRY_COMPARE(seen, QStringList{"form"});
        QTest::mouseMove(form_.get(), arrow->geometry().center());
        // Exactly one "form" entry: had the label passed its move up to the window, a second one
        // would stand here.
        QTRY_COMPARE(seen, QStringList({"form", "label"}));
        QTest::mouseClick(arrow, Qt::LeftButton);
        QCOMPARE(seen, QStringList({"form", "label", "click"}));
    }

    // Moves over the controls are not moves over the window's own surface.
    void mouseMovesOverControlsStayWithThem() {
        const QList<QWidget*> controls = {
            new TextBox(form_.get()),
            new TextBox(form_.get(), TextBox::Kind::MultiLine),
            new ComboBox(form_.get()),
            new ListBox(form_.get()),
            new FlexGrid(form_.get()),
            new OptionButton("添加", form_.get()),
            new PushButton("添  加", form_.get()),
            new Panel(form_.get()),
            new Frame("", form_.get()),
        };
        // Steps of 28 pixels with a height of 26 leave a gap of 2, so no control covers the next
        // one's centre. The ninth starts at 10 + 28 * 8 = 234 and ends within the 300 pixel high
        // form.
        for (int i = 0; i < controls.size(); ++i)
            controls[i]->setGeometry(10, 10 + 28 * i, 150, 26);
        QStringList leaked;
        QWidget* current = nullptr;
        // Records the class name of the control under the pointer, so a failure names the culprit.
        // While current is null, as during the showing of the form, moves are ignored.
        connect(form_.get(), &Form::mouseMoved, [&] {
            if (current) leaked << current->metaObject()->className();
        });
        QVERIFY(showForm());
        for (QWidget* control : controls) {
            current = control;
            QTest::mouseMove(form_.get(), control->geometry().center());
            // There is no signal to wait for when nothing should happen, so the events get a fixed
            // time to arrive before current moves on to the next control.
            QTest::qWait(20);
        }
        current = nullptr;
        QCOMPARE(leaked.join(","), QString());
    }

    void labelColoursAndBorder() {
        // On the stack but with form_ as parent: it is destroyed at the end of the test, before
        // cleanup() deletes the form, and takes itself off the form's child list.
        Label label("此块位课程信息列表添加或删除内容", form_.get());
        label.setBackColor(LayoutColor(0x00C0C0C0));
        label.setForeColor(LayoutColor(0x00FFFFFF));
        QCOMPARE(label.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::white));
        QVERIFY(label.autoFillBackground());
        label.setTransparent(true);
        // Setting a colour on a transparent label must not switch its background fill back on,
        // which is why the colour is set after the transparency.
        label.setBackColor(LayoutColor(0x00FFFFFF));
        QVERIFY(!label.autoFillBackground());
        label.setBorder(true);
        QCOMPARE(label.frameShape(), QFrame::Box);
    }

    void labelWritesFromTheTopUnlessOnlyOneLineHigh_data() {
        QTest::addColumn<int>("heightTwips");
        QTest::addColumn<int>("vertical");
        // 375 twips are 25 pixels, too little for two lines of the 12 point font, so the text is
        // centred. 2758 twips are about 184 pixels, so there it starts at the top.
        QTest::newRow("one line high") << 375 << int(Qt::AlignVCenter);
        QTest::newRow("whole dialog") << 2758 << int(Qt::AlignTop);
    }
    void labelWritesFromTheTopUnlessOnlyOneLineHigh() {
        QFETCH(int, heightTwips);
        QFETCH(int, vertical);
        auto* label = new Label(QStringLiteral("登录"), form_.get());
        label->setFont(LayoutFont(QStringLiteral("宋体"), 12));
        SetTwipsGeometry(label, 0, 0, 4305, heightTwips);
        QVERIFY(showForm());
        // The alignment holds the vertical and horizontal flags in one value; each mask picks out
        // its own half for the comparison.
        QCOMPARE(int(label->alignment() & Qt::AlignVertical_Mask), vertical);
        QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), int(Qt::AlignLeft));
    }

    void autoSizedLabelFitsItsText() {
        Label label("", form_.get());
        label.setAutoSize(true);
        // The size must follow a change of text and, further down, a change of font, with no call
        // from the test to adjust it.
        label.setText("学生编号");
        const QSize shortSize = label.size();
        QCOMPARE(shortSize, label.sizeHint());
        label.setText("学生编号学生编号学生编号");
        QVERIFY(label.width() > shortSize.width());
        SetFontSize(&label, 20);
        QVERIFY(label.height() > shortSize.height());
        QCOMPARE(label.size(), label.sizeHint());
    }

    void pushButtonClicks_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        // Three clicks come from three ways to press: the mouse, Space and Return. A disabled
        // button must ignore each of them.
        QTest::newRow("enabled") << true << 3;
        QTest::newRow("disabled") << false << 0;
    }
    void pushButtonClicks() {
        QFETCH(bool, enabled);
        QFETCH(int, clicks);
        auto* button = new PushButton("添  加", form_.get());
        button->setFont(LayoutFont("宋体", 9));
        int seen = 0;
        connect(button, &QPushButton::clicked, [&] { ++seen; });
        button->setEnabled(enabled);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(seen, clicks);
    }

    // A disabled panel still shows its boxes and their texts, but they take no input.
    void disabledPanelShowsButTakesNoInput() {
        auto* panel = new Panel(form_.get());
        SetTwipsGeometry(panel, 0, 0, 4500, 900);
        auto* box = new TextBox(panel);
        SetTwipsGeometry(box, 0, 480, 1500, 300);
        box->setText("张三");
        // Only the panel is disabled; the box takes the state from its parent, and gets it back
        // when the panel is enabled again below.
        panel->setEnabled(false);
        QVERIFY(showForm());
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("张三"));
        // The click goes to the inner editor, the widget that would receive a real one, while
        // focus is asked of the box around it.
        QTest::mouseClick(box->editor(), Qt::LeftButton);
        QVERIFY(!box->hasFocus());
        QTest::keyClicks(box, "x");
        QCOMPARE(box->text(), QStringLiteral("张三"));
        // Its text is drawn as in an enabled box, not greyed out.
        const QPalette look = box->editor()->palette();
        // Qt keeps a separate colour for each state of a widget, so the disabled text colour has
        // to be set equal to the active one or the style would grey the text.
        QCOMPARE(look.color(QPalette::Disabled, QPalette::Text),
                 look.color(QPalette::Active, QPalette::Text));
        panel->setEnabled(true);
        QTest::mouseClick(box->editor(), Qt::LeftButton);
        QVERIFY(box->hasFocus());
    }

    void frameAndImage() {
        Frame frame("", form_.get());
        frame.setBorder(false);
        QVERIFY(!frame.border());
        QPixmap picture(40, 30);
        picture.fill(Qt::blue);
        Image image(form_.get());
        image.setImage(picture);
        // Without stretch the control takes the size of its picture.
        QCOMPARE(image.size(), QSize(40, 30));
        SetTwipsGeometry(&image, 0, 0, 1500, 1500);
        image.setStretch(true);
        // 1500 twips are 100 pixels. Stretching scales the picture to the control, so the size
        // must stay at 100 by 100 and not fall back to 40 by 30.
        QCOMPARE(image.size(), QSize(100, 100));
        QVERIFY(image.hasScaledContents());
    }

    // A menu's status tip clears a QStatusBar message; the panel keeps its text.
    void statusBarPanelKeepsItsText() {
        QMainWindow main;
        auto* bar = new StatusBar;
        main.setStatusBar(bar);
        bar->setPanelText("Status");
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QStatusTipEvent tip("");
        // An empty tip is what Qt sends when the pointer leaves a menu entry, and a non-empty one
        // when it enters. sendEvent handles both before it returns, so no wait is needed.
        QCoreApplication::sendEvent(&main, &tip);
        QStatusTipEvent other("打开班级信息");
        QCoreApplication::sendEvent(&main, &other);
        QCOMPARE(bar->panelText(), QStringLiteral("Status"));
        // panelText() alone could return a stored string that is no longer on screen, so a visible
        // label with that text is looked for as well.
        const QList<QLabel*> labels = bar->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
            return label->isVisible() && label->text() == "Status";
        }));
    }

    void loadRunsOnceBeforeTheFirstShow() {
        LoadingForm form;
        form.show();
        form.hide();
        // The second show is the one that would load again if loading were tied to showing.
        form.show();
        QCOMPARE(form.loads, 1);
        QVERIFY(!form.visibleWhileLoading);
        QCOMPARE(form.windowTitle(), QStringLiteral("班级信息->添   加"));
    }

    void childWindowInTheWorkspace() {
        QMdiArea area;
        area.resize(800, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // Made without a parent: the sub window takes it over and deletes it when closed, so it
        // must not be deleted here or live on the stack.
        auto* form = new LoadingForm;
        form->setClientSize(7095, 4425);
        int resizes = 0;
        // Connected before the form is shown, since the resize to be counted happens inside
        // ShowMdiChild.
        connect(form, &Form::resized, [&] { ++resizes; });
        QMdiSubWindow* sub = ShowMdiChild(&area, form, 450, 300);
        QCOMPARE(form->loads, 1);
        QVERIFY(resizes >= 1);
        QCOMPARE(sub->windowTitle(), QStringLiteral("班级信息->添   加"));
        // 450 and 300 twips are 30 and 20 pixels, counted from the workspace's corner.
        QCOMPARE(sub->pos(), QPoint(30, 20));
        QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(sub->windowFlags() & Qt::WindowCloseButtonHint);
        // Equal minimum and maximum sizes mean the child cannot be resized by its border.
        QCOMPARE(sub->minimumSize(), sub->maximumSize());
        QVERIFY(sub->testAttribute(Qt::WA_DeleteOnClose));

        form->setWindowTitle("班级信息->修   改");
        QCOMPARE(sub->windowTitle(), QStringLiteral("班级信息->修   改"));

        // Shown again: the same child, brought to the front.
        auto* other = new Form;
        // Showing another child takes the front away from the first, so the activeSubWindow check
        // below has something to prove.
        ShowMdiChild(&area, other);
        QCOMPARE(ShowMdiChild(&area, form), sub);
        QCOMPARE(area.subWindowList().size(), 2);
        QCOMPARE(area.activeSubWindow(), sub);

        // Turns null by itself once the form is deleted. A close with WA_DeleteOnClose deletes
        // later, from the event loop, so the check has to wait for it.
        const QPointer<Form> gone(form);
        sub->close();
        QTRY_VERIFY(gone.isNull());
    }

    void modalShowReturnsWhenTheWindowHides() {
        bool visibleInside = false;
        // Set before ShowModal, because that call blocks until the form hides; the timer fires
        // inside its event loop. Without it the test would hang.
        QTimer::singleShot(50, [&] {
            visibleInside = form_->isVisible();
            form_->hide();
        });
        ShowModal(form_.get());
        QVERIFY(visibleInside);
        QVERIFY(!form_->isVisible());
    }
};

QTEST_MAIN(TestControls)
#include "test_controls.moc"
