/*
 * Sets up the pictures of the report card and register card windows, each as a function that
 * drives the real screen through the main window's menu and returns the widget to grab. Both
 * report card scenes choose their class through one helper; the preview scene then clicks the
 * preview button, captures the painted pages and shows them in a window of its own. A scene whose
 * screen does not open returns the main window, so the caller still has a widget to grab.
 */
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QVBoxLayout>
#include <memory>

#include "core/main/frmMain.h"
#include "fixture/gui.h"
#include "forms/combobox.h"
#include "forms/printing.h"
#include "forms/pushbutton.h"
#include "reports/cards.h"
#include "screens/registercards/frmregistercards.h"
#include "screens/reportcards/frmreportcards.h"
#include "screenshots/scenes.h"

namespace screenshots {

namespace {

// The sample school's rewards were given in the autumn term of 2006: the cards are printed
// at its end, so that they show.
constexpr auto kPrintedOn = "2006-12-25";

// The report cards' window with the first examination and 软件1班 picked.
screens::frmreportcards* ChooseClass(core::frmMain& main) {
    // The window is looked up right after the trigger, as the workspace's active one; the cast
    // gives null if another screen is in front, and callers must check for that.
    fixture::Find<QAction>(&main, QStringLiteral("reportCardMenu"))->trigger();
    QMdiSubWindow* window = main.Workspace()->activeSubWindow();
    auto* cards = window ? qobject_cast<screens::frmreportcards*>(window->widget()) : nullptr;
    if (!cards) return nullptr;
    cards->cboPeriod->setListIndex(cards->cboPeriod->findText(QStringLiteral("2006-1")));
    cards->cboClass->setListIndex(cards->cboClass->findText(QStringLiteral("20060101 软件1班")));
    return cards;
}

// The preview's pages as the print window's preview shows them, one page in view.
class PagesInView : public QWidget {
  public:
    // Takes the pages by value and keeps them, because the preview asks for them through
    // paintRequested whenever it lays itself out, which can be after the constructor has returned.
    explicit PagesInView(forms::PaintedPages pages, QWidget* parent)
        : QWidget(parent), pages_(std::move(pages)), printer_(QPrinter::HighResolution) {
        printer_.setPageSize(QPageSize(QPageSize::A4));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* preview = new QPrintPreviewWidget(&printer_, this);
        connect(preview, &QPrintPreviewWidget::paintRequested, this,
                [this](QPrinter* printer) { pages_.print(printer); });
        layout->addWidget(preview);
        // With a parent a widget would be drawn inside it; this flag makes it a separate window
        // while the parent still owns it.
        setWindowFlag(Qt::Window);
        resize(620, 860);
        preview->fitInView();
    }

  private:
    forms::PaintedPages pages_;
    QPrinter printer_;
};

}  // namespace

std::vector<Scene> CardsScenes() {
    return {
        {QStringLiteral("frmreportcards"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             screens::frmreportcards* cards = ChooseClass(main);
             // The form's parent is the MDI subwindow, so the picture includes the frame and
             // title.
             return cards ? cards->parentWidget() : &main;
         }},
        // 张三's report card with the school's name set, as the preview shows it.
        {QStringLiteral("frmreportcards-preview"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             // Held by name until the scene returns, so that the date covers the preview click as
             // well as the Settle below.
             const forms::FixedToday printedOn(
                 QDate::fromString(QLatin1String(kPrintedOn), Qt::ISODate));
             reports::StoreCardSettings({QStringLiteral("第一中学"), QStringLiteral("班主任评语")});
             screens::frmreportcards* cards = ChooseClass(main);
             if (!cards) return &main;
             // Must exist before the click, since it is what receives the painted pages.
             forms::PreviewRecorder previews;
             cards->cmdPreview->click();
             // Stores an empty school name, so that this scene's name does not stay in the
             // settings for later scenes. It stands before the check below so that both ways out
             // pass it.
             reports::StoreCardSettings({{}, QStringLiteral("班主任评语")});
             if (previews.paintedPages().empty()) return &main;
             // The view gets its own copy of the pages, as the recorder ends with this scene and
             // the view is grabbed afterwards.
             auto* view = new PagesInView(previews.paintedPages().front(), &main);
             view->show();
             fixture::Settle();
             return view;
         }},
        {QStringLiteral("frmregistercards"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             fixture::Find<QAction>(&main, QStringLiteral("registerCardMenu"))->trigger();
             QMdiSubWindow* window = main.Workspace()->activeSubWindow();
             auto* cards =
                 window ? qobject_cast<screens::frmregistercards*>(window->widget()) : nullptr;
             if (!cards) return &main;
             cards->cboClass->setListIndex(
                 cards->cboClass->findText(QStringLiteral("20060101 软件1班")));
             return window;
         }},
    };
}

}  // namespace screenshots
