/*
 * Checks the helpers that build a named, placed control in one call: each test puts controls into
 * a fresh window and reads back things like parent, object name, text, look and pixel geometry.
 * Positions and sizes go in as twips and come out as pixels, 15 twips to a pixel. Several colours
 * and fonts are compared with what LayoutColor and LayoutFont return, so those checks follow the
 * converters rather than fixed values.
 */
#include <QtTest>
#include <memory>

#include "forms/build.h"
#include "forms/label.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"

using namespace forms;

class TestBuild : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;

  private Q_SLOTS:
    void init() { window_ = std::make_unique<QWidget>(); }
    // The window is the Qt parent of what was placed in it, so this deletes the controls too; no
    // test may keep their pointers.
    void cleanup() { window_.reset(); }

    void placeNamesAndPositionsInTwips() {
        auto* label = Place<Label>(window_.get(), QStringLiteral("Label3(0)"), 480, 240, 975, 255,
                                   QStringLiteral("班级编号"));
        QCOMPARE(label->parentWidget(), window_.get());
        QCOMPARE(label->objectName(), QStringLiteral("Label3(0)"));
        QCOMPARE(label->text(), QStringLiteral("班级编号"));
        // 480, 240, 975 and 255 twips, each divided by 15, give 32, 16, 65 and 17 pixels.
        QCOMPARE(label->geometry(), QRect(32, 16, 65, 17));

        auto* box = Place<TextBox>(window_.get(), QStringLiteral("Text1(3)"), 1440, 1680, 2100, 900,
                                   TextBox::Kind::MultiLine);
        QCOMPARE(box->parentWidget(), window_.get());
        QCOMPARE(box->geometry(), TwipsRect(1440, 1680, 2100, 900));
    }

    void titleLabelIsBorderedSeeThroughHighlight() {
        Label* title = TitleLabel(window_.get(), QStringLiteral("Label1"), QStringLiteral("列表"),
                                  240, 360, 6015, 375);
        QCOMPARE(title->objectName(), QStringLiteral("Label1"));
        QCOMPARE(title->text(), QStringLiteral("列表"));
        QVERIFY(title->isTransparent());
        QVERIFY(!title->autoFillBackground());
        QCOMPARE(title->frameShape(), QFrame::Box);
        QCOMPARE(title->palette().color(QPalette::WindowText), LayoutColor(0x8000000D));
        QCOMPARE(title->font(), LayoutFont(QStringLiteral("宋体"), 12));
        QCOMPARE(title->geometry(), QRect(16, 24, 401, 25));

        // The last argument is the point size; left out above, it gave 12. A fraction must
        // survive, hence pointSizeF below.
        Label* larger = TitleLabel(window_.get(), QStringLiteral("Label3"), QString(), 240, 600,
                                   8175, 375, 14.25);
        QCOMPARE(larger->font().pointSizeF(), 14.25);
    }

    void tabLabelIsOpaqueGrey() {
        Label* tab = TabLabel(window_.get(), QStringLiteral("Label2(1)"),
                              QStringLiteral("  修   改"), 7800, 360, 1335, 375);
        QCOMPARE(tab->text(), QStringLiteral("  修   改"));
        QVERIFY(tab->autoFillBackground());
        QCOMPARE(tab->frameShape(), QFrame::Box);
        QCOMPARE(tab->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
        QCOMPARE(tab->palette().color(QPalette::WindowText), LayoutColor(0x80000008));
        QCOMPARE(tab->geometry(), TwipsRect(7800, 360, 1335, 375));
    }

    void actionButtonWritesNinePointSong() {
        PushButton* button = ActionButton(window_.get(), QStringLiteral("Command1"),
                                          QStringLiteral("添  加"), 480, 3000, 1095, 495);
        QCOMPARE(button->objectName(), QStringLiteral("Command1"));
        QCOMPARE(button->text(), QStringLiteral("添  加"));
        QCOMPARE(button->font(), LayoutFont(QStringLiteral("宋体"), 9));
        // 480, 3000, 1095 and 495 twips over 15.
        QCOMPARE(button->geometry(), QRect(32, 200, 73, 33));
    }
};

QTEST_MAIN(TestBuild)
#include "test_build.moc"
