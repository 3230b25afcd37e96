/*
 * Checks the conversion of layout values into Qt's terms: lengths in twips into pixels, colour
 * numbers into QColor, and font names into installed faces. The lengths rest on one fixed ratio of
 * 15 twips to a pixel, and the colours partly on the application's palette. Font substitutions are
 * installed once, before the first test, since the font test depends on them.
 */
#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <QtTest>

#include "forms/units.h"

using namespace forms;

class TestUnits : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { InstallFontSubstitutions(); }

    // An inch is 1440 twips and 96 pixels, so a pixel is 15 twips and 300 twips are 20 pixels.
    void twipsToPixels_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("one inch") << 1440 << 96;
        QTest::newRow("one pixel") << 15 << 1;
        QTest::newRow("box height") << 300 << 20;
        QTest::newRow("zero") << 0 << 0;
    }
    void twipsToPixels() {
        QFETCH(int, twips);
        QFETCH(int, pixels);
        QCOMPARE(Twips(twips), pixels);
        // The way back gives a double. It matches exactly because each row is a whole multiple of
        // 15.
        QCOMPARE(PixelsToTwips(pixels), double(twips));
    }

    void geometryInTwips() {
        QWidget parent;
        QWidget child(&parent);
        SetTwipsGeometry(&child, 1440, 720, 2880, 300);
        // Each value is divided by 15: 1440, 720, 2880 and 300 become 96, 48, 192 and 20. The
        // later calls must change only their own part, so the width stays 192 when the height
        // becomes 40.
        QCOMPARE(child.geometry(), QRect(96, 48, 192, 20));
        QCOMPARE(TwipsRect(1440, 720, 2880, 300), child.geometry());
        SetTwipsHeight(&child, 600);
        QCOMPARE(child.size(), QSize(192, 40));
        QCOMPARE(TwipsHeight(&child), 600);
        MoveTwips(&child, 150, 15);
        QCOMPARE(child.pos(), QPoint(10, 1));
    }

    void layoutColor_data() {
        const QPalette palette = QGuiApplication::palette();
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QColor>("color");
        QTest::newRow("light grey") << quint32(0x00E0E0E0) << QColor(0xE0, 0xE0, 0xE0);
        // Red is in the lowest byte and blue in the third, the reverse of Qt's order, so
        // 0x00400000 is a dark blue and 0x000000FF is red.
        QTest::newRow("dark blue: the low byte is red")
            << quint32(0x00400000) << QColor(0, 0, 0x40);
        QTest::newRow("red") << quint32(0x000000FF) << QColor(0xFF, 0, 0);
        QTest::newRow("white") << quint32(0x00FFFFFF) << QColor(Qt::white);
        // With the top bit set, the number names a system colour and no longer holds red, green
        // and blue. Most of these rows follow the application's palette; the workspace grey is
        // fixed.
        QTest::newRow("window background") << quint32(0x80000005) << palette.color(QPalette::Base);
        QTest::newRow("window text") << quint32(0x80000008) << palette.color(QPalette::Text);
        QTest::newRow("highlight") << quint32(0x8000000D) << palette.color(QPalette::Highlight);
        QTest::newRow("highlighted text")
            << quint32(0x8000000E) << palette.color(QPalette::HighlightedText);
        QTest::newRow("application workspace") << quint32(0x8000000C) << QColor(0xAB, 0xAB, 0xAB);
    }
    void layoutColor() {
        QFETCH(quint32, value);
        QFETCH(QColor, color);
        QCOMPARE(LayoutColor(value), color);
    }

    // Checks only that the colour is light, on a scale that ends at 255, and not an exact shade.
    void titleBarTextIsLight() { QVERIFY(LayoutColor(0x80000009).lightness() > 200); }

    // The colour goes into both Window and Base, because plain widgets paint their background from
    // the first and text fields from the second. Without the automatic fill, a plain child widget
    // would not paint it.
    void backColorPaintsTheWidget() {
        QWidget widget;
        SetBackColor(&widget, LayoutColor(0x00E0E0E0));
        QVERIFY(widget.autoFillBackground());
        QCOMPARE(widget.palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
        QCOMPARE(widget.palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
    }

    void chineseFamiliesResolveToInstalledFaces_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("faces");
        const QStringList song = {"Noto Serif CJK SC", "AR PL UMing CN"};
        QTest::newRow("Song") << QStringLiteral("宋体") << song;
        QTest::newRow("Kai") << QStringLiteral("楷体_GB2312") << QStringList{"AR PL UKai CN"};
    }
    void chineseFamiliesResolveToInstalledFaces() {
        QFETCH(QString, family);
        QFETCH(QStringList, faces);
        const QFont font = LayoutFont(family, 9, true);
        QVERIFY(font.bold());
        QCOMPARE(font.pointSizeF(), 9.0);
        // QFont::family() would only repeat the name asked for; QFontInfo tells which face was
        // really chosen. Any face in the row's list will do.
        const QString resolved = QFontInfo(font).family();
        QVERIFY2(faces.contains(resolved), qPrintable(family + " -> " + resolved));
    }
};

QTEST_MAIN(TestUnits)
#include "test_units.moc"
