#include <QImage>
#include <QLabel>
#include <QPdfWriter>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "fixture/gui.h"
#include "forms/printing.h"
#include "forms/textbox.h"
#include "screenshots/scenes.h"

namespace screenshots {

namespace {

// The first page of a document as paper shows it: printed to a PDF file, then drawn by
// poppler's pdftoppm, so that the picture is what a PDF reader shows.
QWidget* PrintedPage(const forms::PrintDocument& document) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        document.print(&writer);
    }
    QProcess::execute(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
         QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    auto* page = new QLabel;
    page->setAttribute(Qt::WA_DeleteOnClose);
    const QPixmap picture = QPixmap::fromImage(QImage(dir.filePath(QStringLiteral("page.png"))));
    page->setPixmap(picture);
    page->setFixedSize(picture.size());
    page->show();
    return page;
}

}  // namespace

std::vector<Scene> LookupScenes() {
    return {
        {QStringLiteral("frmsumi"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             QWidget* window = OpenFromMenu(main, QStringLiteral("sumiMenu"));
             // A student with a register entry, two rewards and two scores.
             fixture::Find<forms::TextBox>(window, QStringLiteral("Text1(0)"))
                 ->setText(QStringLiteral("2006010101"));
             fixture::Settle();
             return window;
         }},
        {QStringLiteral("frmsumi_record"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             QWidget* window = OpenFromMenu(main, QStringLiteral("sumiMenu"));
             fixture::Find<forms::TextBox>(window, QStringLiteral("Text1(0)"))
                 ->setText(QStringLiteral("2006010101"));
             fixture::Settle();
             // Ctrl+P, as the operator prints the record; the preview is caught.
             forms::PreviewRecorder previews;
             QTest::keyClick(
                 fixture::Find<forms::TextBox>(window, QStringLiteral("Text1(0)"))->editor(),
                 Qt::Key_P, Qt::ControlModifier);
             fixture::Settle();
             if (previews.documents().empty()) return window;
             return PrintedPage(previews.documents().front());
         }},
    };
}

}  // namespace screenshots
