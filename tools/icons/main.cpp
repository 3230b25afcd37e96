// quillon-icons: draws the program's icon into an icon theme folder, as the desktop wants it:
// <folder>/hicolor/<n>x<n>/apps/<name>.png for each size and .../scalable/apps/<name>.svg.
//
//     quillon-icons <folder> <icon name>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

#include "core/pictures.h"

namespace {

// QDir::mkpath makes any missing parent folders and succeeds when the folder is already there, so
// a second run into the same theme folder works.
QString AppsFolder(const QString& root, const QString& size) {
    const QString folder = root + QStringLiteral("/hicolor/") + size + QStringLiteral("/apps");
    QDir().mkpath(folder);
    return folder;
}

bool WritePng(const QString& root, const QString& name, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first; whatever the icon leaves
    // unpainted stays transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    core::DrawApplicationIcon(p, QRectF(0, 0, size, size));
    // Painting ends before the save, so the file gets the finished image.
    p.end();
    // Both places of %1 take the one argument: 48 gives 48x48.
    const QString folder = AppsFolder(root, QStringLiteral("%1x%1").arg(size));
    return image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool WriteSvg(const QString& root, const QString& name) {
    constexpr int kSide = 256;
    QSvgGenerator svg;
    svg.setFileName(AppsFolder(root, QStringLiteral("scalable")) + QLatin1Char('/') + name +
                    QStringLiteral(".svg"));
    svg.setSize(QSize(kSide, kSide));
    svg.setViewBox(QRect(0, 0, kSide, kSide));
    svg.setTitle(QStringLiteral("Quillon"));
    QPainter p;
    // begin is called by hand, not through the constructor, because its result tells whether the
    // generator could open its file.
    if (!p.begin(&svg)) return false;
    core::DrawApplicationIcon(p, QRectF(0, 0, kSide, kSide));
    return p.end();
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the application object, which picks its platform plugin as it is built; no
    // display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fputs("usage: quillon-icons <folder> <icon name>\n", stderr);
        return 2;
    }
    bool written = WriteSvg(args[1], args[2]);
    // WritePng stands left of && so that it runs even after a failure: the other sizes are still
    // written, and one false keeps the result false.
    for (int size : core::kIconSizes) written = WritePng(args[1], args[2], size) && written;
    if (!written) std::fputs("quillon-icons: an icon could not be written\n", stderr);
    return written ? 0 : 1;
}
