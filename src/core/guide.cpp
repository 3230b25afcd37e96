#include "core/guide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "base/text.h"
#include "core/pictures.h"
#include "forms/messagebox.h"
#include "forms/units.h"

namespace core {

namespace {

constexpr auto kGuideCaption = "Quillon 使用指南";
constexpr auto kNoGuide = "找不到使用指南：\n%1";
using forms::kHintTitle;

QPointer<QWidget>& OpenGuide() {
    static QPointer<QWidget> window;
    return window;
}

}  // namespace

QString GuideFile(const QString& programFolder) {
    const QString installed =
        QDir(programFolder).filePath(QStringLiteral(QUILLON_GUIDE_FROM_PROGRAM "/zh_CN.md"));
    for (const QString& file : {installed, QStringLiteral(QUILLON_GUIDE_IN_SOURCES)}) {
        if (QFileInfo(file).isFile()) return QDir::cleanPath(file);
    }
    return {};
}

void ShowGuide(QWidget* over) {
    if (QWidget* open = OpenGuide()) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString file = GuideFile(programFolder);
    if (file.isEmpty()) {
        const QString expected = QDir::cleanPath(
            QDir(programFolder).filePath(QStringLiteral(QUILLON_GUIDE_FROM_PROGRAM "/zh_CN.md")));
        forms::MsgBox(base::Text(kNoGuide).arg(QDir::toNativeSeparators(expected)),
                      base::Text(kHintTitle), forms::MsgIcon::None, over);
        return;
    }
    // A window of its own, not a screen: it stays open beside the screens, and closing the
    // main window (its parent) closes it.
    auto* window = new QWidget(over ? over->window() : nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("frmGuide"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(base::Text(kGuideCaption));
    window->setWindowIcon(ApplicationIcon());
    auto* browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("Guide"));
    // The guide's links to the web open in the desktop's browser; its pictures are read
    // beside it (../screenshots/), relative to the file's own address.
    browser->setOpenExternalLinks(true);
    browser->setSource(QUrl::fromLocalFile(file), QTextDocument::MarkdownResource);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    forms::SetTwipsGeometry(window, 1200, 600, 12000, 9600);
    OpenGuide() = window;
    window->show();
    window->activateWindow();
}

}  // namespace core
