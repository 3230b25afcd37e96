/*
 * Draws the login, welcome and icon pictures with QPainter. A picture starts as a transparent
 * pixmap, is painted back to front and is returned by value, so nothing is kept between calls but
 * the constant colours. The login banner, the welcome emblem and the icon share one mark, drawn in
 * a 100 by 100 grid and scaled to the box it is given. The icon drawing takes its painter from the
 * caller, so it works on other paint devices too.
 */
#include "core/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace core {

namespace {

const QColor kInk(0x00, 0x00, 0x40);
const QColor kSky(0x3a, 0x6e, 0xa5);
const QColor kPaper(0xf4, 0xf1, 0xe8);
const QColor kGold(0xc8, 0x9b, 0x3c);

// A new QPixmap holds undefined pixels, so the fill is what keeps unpainted areas see-through.
QPixmap Blank(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A quill over an open book: the program's mark.
void DrawMark(QPainter& p, const QRectF& box) {
    p.save();
    // Translate must come before scale. For the login banner's box at x 234, 45 wide, scaling by
    // 0.45 first would put the mark at 105.3. The pen scales as well: its width of 3 becomes 1.35
    // pixels there.
    p.translate(box.topLeft());
    p.scale(box.width() / 100.0, box.height() / 100.0);
    p.setPen(QPen(kInk, 3));
    p.setBrush(kPaper);
    QPainterPath book;
    book.moveTo(10, 70);
    book.quadTo(30, 60, 50, 72);
    book.quadTo(70, 60, 90, 70);
    book.lineTo(90, 90);
    book.quadTo(70, 80, 50, 92);
    book.quadTo(30, 80, 10, 90);
    book.closeSubpath();
    p.drawPath(book);
    p.drawLine(QPointF(50, 72), QPointF(50, 92));
    QPainterPath quill;
    quill.moveTo(48, 68);
    quill.cubicTo(55, 40, 70, 20, 88, 8);
    quill.cubicTo(80, 30, 66, 50, 48, 68);
    p.setBrush(kGold);
    p.drawPath(quill);
    p.restore();
}

}  // namespace

QPixmap LoginBanner() {
    QPixmap pixmap = Blank(286, 49);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, pixmap.width(), 0);
    sky.setColorAt(0, kSky);
    sky.setColorAt(1, QColor(0xd8, 0xe6, 0xf3));
    p.fillRect(pixmap.rect(), sky);
    DrawMark(p, QRectF(pixmap.width() - 52, 2, 45, 45));
    return pixmap;
}

QPixmap UserPicture() {
    QPixmap pixmap = Blank(32, 32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kSky);
    p.drawEllipse(QRectF(10, 3, 12, 12));
    p.drawRoundedRect(QRectF(5, 17, 22, 13), 6, 6);
    return pixmap;
}

QPixmap KeyPicture() {
    QPixmap pixmap = Blank(32, 32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kGold);
    p.drawEllipse(QRectF(3, 9, 13, 13));
    p.drawRect(QRectF(15, 14, 14, 4));
    p.drawRect(QRectF(23, 18, 3, 5));
    p.drawRect(QRectF(27, 18, 2, 4));
    return pixmap;
}

QPixmap WelcomeBackground() {
    QPixmap pixmap = Blank(320, 200);
    QPainter p(&pixmap);
    QLinearGradient wash(0, 0, 0, pixmap.height());
    wash.setColorAt(0, QColor(0x1f, 0x3b, 0x5c));
    wash.setColorAt(1, QColor(0x4f, 0x7f, 0xaf));
    p.fillRect(pixmap.rect(), wash);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    // Each line leans 200 pixels to the right over the full height, so starting at -200 lets the
    // first one end in the top left corner. Starting at 0 would leave a bare triangle on the left.
    for (int x = -200; x < pixmap.width(); x += 16)
        p.drawLine(QPointF(x, pixmap.height()), QPointF(x + 200, 0));
    return pixmap;
}

QPixmap WelcomeEmblem() {
    QPixmap pixmap = Blank(92, 91);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(46, 46, 46);
    glow.setColorAt(0, QColor(255, 255, 255, 200));
    // Alpha reaches 0 at the radius, so the glow fades out without a visible rim.
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(pixmap.rect());
    DrawMark(p, QRectF(8, 8, 76, 76));
    return pixmap;
}

void DrawApplicationIcon(QPainter& p, const QRectF& box) {
    // The painter belongs to the caller; save and restore give back its pen, brush and render
    // hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kSky);
    p.drawRoundedRect(box, box.width() / 6.0, box.height() / 6.0);
    DrawMark(p, box);
    p.restore();
}

QIcon ApplicationIcon() {
    QIcon icon;
    // Each size is drawn afresh rather than scaled from one bitmap.
    for (int size : kIconSizes) {
        QPixmap pixmap = Blank(size, size);
        QPainter p(&pixmap);
        DrawApplicationIcon(p, QRectF(0, 0, size, size));
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace core
