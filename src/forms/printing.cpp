/*
 * Lays out fields, tables and pictures on A4 pages and paints them to a preview, a printer or a
 * PDF; images are saved as PNG. layOut measures for the target device and gives each item a page
 * and an offset, and print paints from that, so the two must agree on fonts, padding and text
 * flags. PagesOf wraps a PrintDocument as PaintedPages, which lets one preview and one PDF path
 * serve both. Files are committed only after their content was written. While alive, a
 * PreviewRecorder takes the place of the preview and a FixedToday that of the clock.
 */
#include "forms/printing.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <numeric>

#include "base/text.h"
#include "exchange/pendingfile.h"
#include "forms/dialogs.h"
#include "forms/gridexport.h"
#include "forms/messagebox.h"
#include "forms/palette.h"

namespace forms {

namespace {

constexpr auto kPageNumber = "第 %1 页 / 共 %2 页";
constexpr auto kFieldSeparator = "：";
constexpr auto kDateFormat = "yyyy-MM-dd";
constexpr auto kFitWidth = "适合宽度";
constexpr auto kFitPage = "整页";
constexpr auto kZoomIn = "放大";
constexpr auto kZoomOut = "缩小";
constexpr auto kPreviousPage = "上一页";
constexpr auto kNextPage = "下一页";
constexpr auto kPrint = "打印...";
constexpr auto kSavePdf = "保存为 PDF...";
constexpr auto kClose = "关闭";
constexpr auto kPdfTitle = "保存为 PDF 文件";
constexpr auto kPdfFilter = "PDF 文件 (*.pdf)";
constexpr auto kPdfSuffix = "pdf";
constexpr auto kPdfSaved = "已保存到 %1";
constexpr auto kPngTitle = "保存为图片";
constexpr auto kPngFilter = "PNG 图片 (*.png)";
constexpr auto kPngSuffix = "png";
constexpr auto kPngFormat = "PNG";
// Goes into the error of any failed write in WriteWhole, so a PNG reports it as well.
constexpr auto kPdfFailed = "写入失败";
constexpr double kTitlePoints = 14;
constexpr double kTextPoints = 10;
// The grey behind the caption row: the grids' fixed row, lighter for paper.
constexpr QRgb kCaptionShade = 0xFFE8E8E8;

// The newest living recorder, or null, in which case PreviewAndPrint opens the dialog.
PreviewRecorder* g_previews = nullptr;
FixedToday* g_today = nullptr;

// The size is in points, so each device turns it into its own pixels: 10 points are about 42
// pixels at 300 dpi. Metrics must therefore be made for the device that will be painted on.
QFont SongFont(double points, bool bold) {
    QFont font(base::Text(kSong));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Shared by the measuring in layOut and the drawing in print: with different flags the text would
// wrap differently from the height reserved for it. Wrapping anywhere also breaks text without
// spaces, such as long numbers.
constexpr int kCellFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;

// A4 with margins of 15 mm, for paper and PDF alike.
void SetUpPage(QPagedPaintDevice& device, const PaintedPages& document) {
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(document.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

// Declared ahead because the preview's PDF button calls it.
void SaveAsPdfNamed(QWidget* parent, const PaintedPages& document, const QString& caption);
bool WritePdfPages(const PaintedPages& document, const QString& file, QString& error);

// The print function keeps `document` by reference, so the result must not outlive it. The callers
// here use the pages up before they return.
PaintedPages PagesOf(const PrintDocument& document) {
    return {document.title(), document.date(),
            [&document](QPagedPaintDevice* device) { return document.print(device); },
            document.landscape()};
}
// Writes `file` through `write`, given the temporary path the file stands at until it is
// complete; false (and `error` for the operator) when it could not, leaving no file.
bool WriteWhole(const QString& file, const std::function<bool(const QString&)>& write,
                QString& error);
// Tells the operator where a file went, or why it did not.
void TellSaved(const QString& file, bool written, const QString& error);

// The program's own preview: Qt's preview dialog offers printing to a file through a file
// dialog of its own, which writes the file readable by all and asks outside the program's
// file questions. Here a file is only ever written by SaveAsPdf.
class PrintPreview : public QDialog {
  public:
    // The caption is read from the parent and kept, because this dialog's own title is the
    // document's. The printer gets its paper before anything is painted, since the layout depends
    // on the page size.
    PrintPreview(QWidget* parent, const PaintedPages& document)
        : QDialog(parent),
          document_(document),
          caption_(WindowCaption(parent)),
          printer_(QPrinter::HighResolution) {
        setObjectName(QStringLiteral("printPreview"));
        setWindowTitle(document.title);
        SetUpPage(printer_, document);
        printer_.setDocName(document.title);
        auto* layout = new QVBoxLayout(this);
        auto* tools = new QToolBar(this);
        preview_ = new QPrintPreviewWidget(&printer_, this);
        preview_->setObjectName(QStringLiteral("previewPages"));
        // The widget asks for painting whenever it needs its pages, so the document is laid out
        // and painted again each time, by the same function that serves the real print.
        connect(preview_, &QPrintPreviewWidget::paintRequested, this,
                [this](QPrinter* target) { document_.print(target); });
        const auto add = [&](const char* text, const char* name, auto handler) {
            QAction* action = tools->addAction(base::Text(text));
            action->setObjectName(QLatin1String(name));
            connect(action, &QAction::triggered, this, handler);
        };
        add(kFitWidth, "fitWidthButton", [this] { preview_->fitToWidth(); });
        add(kFitPage, "fitPageButton", [this] { preview_->fitInView(); });
        add(kZoomIn, "zoomInButton", [this] { preview_->zoomIn(); });
        add(kZoomOut, "zoomOutButton", [this] { preview_->zoomOut(); });
        add(kPreviousPage, "previousPageButton",
            [this] { preview_->setCurrentPage(preview_->currentPage() - 1); });
        add(kNextPage, "nextPageButton",
            [this] { preview_->setCurrentPage(preview_->currentPage() + 1); });
        tools->addSeparator();
        add(kPrint, "printButton", [this] { Print(); });
        // Calling SaveAsPdf with this dialog would take the file name's caption from the preview;
        // passing caption_ proposes the same name as saving straight from the window.
        add(kSavePdf, "pdfButton", [this] { SaveAsPdfNamed(this, document_, caption_); });
        add(kClose, "closeButton", [this] { reject(); });
        layout->addWidget(tools);
        layout->addWidget(preview_);
        resize(800, 900);
    }

  private:
    // Cancelling the print dialog leaves the preview open, while printing closes it. The dialog
    // changes printer_ itself, and a PrintDocument lays itself out anew in print, so paper chosen
    // there is taken into account.
    void Print() {
        QPrintDialog dialog(&printer_, this);
        dialog.setObjectName(QStringLiteral("printDialog"));
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        if (ExecDialog(dialog) != QDialog::Accepted) return;
        document_.print(&printer_);
        // Should a printer driver still have written a file, it holds personal records too.
        if (printer_.outputFormat() == QPrinter::PdfFormat && !printer_.outputFileName().isEmpty())
            QFile::setPermissions(printer_.outputFileName(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        accept();
    }

    // A reference, so the pages must live longer than the dialog; both PreviewAndPrint overloads
    // see to that.
    const PaintedPages& document_;
    QString caption_;  // the window's, which names the PDF file
    QPrinter printer_;
    QPrintPreviewWidget* preview_ = nullptr;
};

}  // namespace

QDate Today() { return g_today ? g_today->date_ : QDate::currentDate(); }

FixedToday::FixedToday(QDate date) : date_(date), previous_(g_today) { g_today = this; }

// Restores the date that was fixed before, or the real one. Nested objects must therefore end in
// reverse order of creation.
FixedToday::~FixedToday() { g_today = previous_; }

// Page 2 of 5 gives "第 2 页 / 共 5 页"; the page counts from 1, so print passes its index plus one.
QString PageNumberText(int page, int pages) { return base::Text(kPageNumber).arg(page).arg(pages); }

// Where everything stands, in device pixels: the body's rectangle, and per page the items
// at their offsets from the body's top.
struct PrintDocument::Layout {
    // Finer than BlockKind: a table block becomes a heading, captions and rows, the captions once
    // more on each page it continues on, and a details block becomes one Field per entry.
    enum class Kind { Heading, Field, Captions, Row, Picture };
    struct Item {
        Kind kind;
        int block;  // into blocks_
        int row;    // the field or row within the block
        qreal top;
        qreal height;
    };
    QRectF page;
    QRectF body;
    qreal pad = 0;
    // One width for all details blocks, so that the values line up throughout the document.
    qreal labelWidth = 0;
    std::vector<std::vector<qreal>> columnLefts;  // per table: lefts, then the right edge
    std::vector<std::vector<Item>> pages;
};

PrintDocument::PrintDocument(QString title, QDate date) : title_(std::move(title)), date_(date) {}

// blocks_ keeps the order of adding, while the content goes into a list per kind. The index is
// taken before the push: details, table, details get the indices 0, 0 and 1.
void PrintDocument::addDetails(const QList<QPair<QString, QString>>& fields) {
    blocks_.push_back({BlockKind::Details, int(details_.size())});
    details_.push_back(fields);
}

void PrintDocument::addTable(PrintTable table) {
    blocks_.push_back({BlockKind::Table, int(tables_.size())});
    tables_.push_back(std::move(table));
}

void PrintDocument::addPicture(QPicture picture) {
    blocks_.push_back({BlockKind::Picture, int(pictures_.size())});
    pictures_.push_back(std::move(picture));
}

namespace {

// The height a picture takes at `width`, its proportions kept.
qreal PictureHeight(const QPicture& picture, qreal width) {
    const QRect bounds = picture.boundingRect();
    // A picture of 400 by 300 at width 800 takes 600. One without width takes 0, which also avoids
    // dividing by zero.
    return bounds.width() > 0 ? width * bounds.height() / bounds.width() : 0;
}

}  // namespace

// Works in two passes: first the label width and the columns of every table, then the blocks from
// top to bottom, opening pages as needed. Nothing is painted. All sizes come from the device's
// metrics, so a page count found for one device need not hold for another.
PrintDocument::Layout PrintDocument::layOut(QPagedPaintDevice* device) const {
    Layout layout;
    const QFontMetricsF title(SongFont(kTitlePoints, true), device);
    const QFontMetricsF text(SongFont(kTextPoints, false), device);
    const QFontMetricsF bold(SongFont(kTextPoints, true), device);
    const qreal line = text.lineSpacing();
    layout.pad = line / 4;
    layout.page = QRectF(0, 0, device->width(), device->height());
    // The title line and a rule above the body; the page number below it.
    const qreal headerHeight = title.lineSpacing() + line;
    // The page number stands at the bottom of these two lines, which leaves a blank line's space
    // under the body.
    const qreal footerHeight = 2 * line;
    layout.body = layout.page.adjusted(0, headerHeight, 0, -footerHeight);
    const qreal bodyHeight = layout.body.height();
    const qreal gap = line;

    // Measured in bold and with the separator, exactly as print draws the label; otherwise a label
    // could run into its value.
    for (const auto& fields : details_) {
        for (const auto& field : fields)
            layout.labelWidth =
                std::max(layout.labelWidth,
                         bold.horizontalAdvance(field.first + base::Text(kFieldSeparator)));
    }
    for (const PrintTable& table : tables_) {
        std::vector<qreal> widths;
        // The captions decide the number of columns. A width that is absent, zero or negative
        // counts as 1000 twips: three captions with widths 2000 and 0 give 2000, 1000 and 1000.
        for (qsizetype c = 0; c < table.captions.size(); ++c) {
            const int twips = c < qsizetype(table.widthsTwips.size()) ? table.widthsTwips[c] : 0;
            widths.push_back(twips > 0 ? twips : 1000);
        }
        const qreal sum = std::accumulate(widths.begin(), widths.end(), qreal(0));
        // Only the proportions of the twips matter, as the table always fills the body. Widths of
        // 2000, 1000 and 1000 on a body 800 wide give 0, 400, 600 and 800: one entry more than
        // there are columns.
        std::vector<qreal> lefts{layout.body.left()};
        for (const qreal width : widths)
            lefts.push_back(lefts.back() + width / std::max(sum, qreal(1)) * layout.body.width());
        layout.columnLefts.push_back(std::move(lefts));
    }

    // The height of a row of cells: its tallest cell, wrapped to its column.
    const auto rowHeight = [&](const QStringList& cells, const std::vector<qreal>& lefts,
                               const QFontMetricsF& metrics) {
        // Starting at one line keeps a row of empty cells visible. With a line of 40 the pad is
        // 10, so a single-line row is 60 high.
        qreal height = line;
        for (qsizetype c = 0; c + 1 < qsizetype(lefts.size()) && c < cells.size(); ++c) {
            const QString& cell = cells.at(c);
            const qreal width = lefts[c + 1] - lefts[c] - 2 * layout.pad;
            // Wrapping is measured only where it can happen. A line break needs its own test,
            // because the advance tells nothing about the number of lines. The huge height leaves
            // the text unlimited downwards.
            if (cell.contains(QLatin1Char('\n')) || metrics.horizontalAdvance(cell) > width) {
                height = std::max(
                    height,
                    metrics.boundingRect(QRectF(0, 0, width, 1e9), kCellFlags, cell).height());
            }
        }
        return height + 2 * layout.pad;
    };

    using Kind = Layout::Kind;
    // The first page exists before any block, so a document without blocks still prints its title
    // and page number.
    layout.pages.emplace_back();
    qreal y = 0;
    const auto newPage = [&] {
        layout.pages.emplace_back();
        y = 0;
    };
    // Does not test whether the item fits: each caller opens a new page first where one is needed.
    const auto place = [&](Kind kind, int block, int row, qreal height) {
        layout.pages.back().push_back({kind, block, row, y, height});
        y += height;
    };
    for (int b = 0; b < int(blocks_.size()); ++b) {
        // The gap goes between blocks, not at the top of a page. If the block then moves to a new
        // page, newPage resets y and the gap is dropped.
        if (y > 0) y += gap;
        if (blocks_[b].kind == BlockKind::Picture) {
            const qreal wanted = PictureHeight(pictures_[blocks_[b].index], layout.body.width());
            // With a body of 1000 and y at 700, a picture wanting 400 moves to the next page. One
            // wanting 1300 moves too and gets 1000, and print shrinks it to that height.
            if (y > 0 && y + wanted > bodyHeight) newPage();
            place(Kind::Picture, b, 0, std::min(wanted, bodyHeight - y));
            continue;
        }
        if (blocks_[b].kind == BlockKind::Details) {
            const auto& fields = details_[blocks_[b].index];
            for (int f = 0; f < int(fields.size()); ++f) {
                if (y > 0 && y + line + layout.pad > bodyHeight) newPage();
                place(Kind::Field, b, f, line + layout.pad);
            }
            continue;
        }
        const int t = blocks_[b].index;
        const PrintTable& table = tables_[t];
        const auto& lefts = layout.columnLefts[t];
        const qreal headingHeight = table.title.isEmpty() ? 0 : bold.lineSpacing() + layout.pad;
        const qreal captionHeight = rowHeight(table.captions, lefts, bold);
        // Needed before the loop for the page break below, and reused there for row 0 so that it
        // is not measured twice.
        const qreal firstHeight =
            table.rows.isEmpty() ? 0 : rowHeight(table.rows.first(), lefts, text);
        // The title and the captions stay with the first row.
        if (y > 0 && y + headingHeight + captionHeight + firstHeight > bodyHeight) newPage();
        if (headingHeight > 0) place(Kind::Heading, b, 0, headingHeight);
        place(Kind::Captions, b, 0, captionHeight);
        for (int r = 0; r < int(table.rows.size()); ++r) {
            const qreal height = r == 0 ? firstHeight : rowHeight(table.rows.at(r), lefts, text);
            // With a body of 1000, captions of 60 and rows of 200, four rows end at 860; the fifth
            // opens a page, where the captions are repeated and it stands at 60. The second test
            // keeps a row too tall for any page on a page that holds only captions, as another
            // page would offer no more room.
            if (y + height > bodyHeight && y > captionHeight) {
                newPage();
                place(Kind::Captions, b, 0, captionHeight);
            }
            place(Kind::Row, b, r, height);
        }
    }
    return layout;
}

// Runs the whole layout on each call. The device must already have the page setup that print will
// use.
int PrintDocument::pageCount(QPagedPaintDevice* device) const {
    return int(layOut(device).pages.size());
}

// The layout comes first because every page shows the total number of pages. False means that
// painting could not begin or end.
bool PrintDocument::print(QPagedPaintDevice* device) const {
    const Layout layout = layOut(device);
    QPainter painter;
    if (!painter.begin(device)) return false;
    const QFont titleFont = SongFont(kTitlePoints, true);
    const QFont textFont = SongFont(kTextPoints, false);
    const QFont boldFont = SongFont(kTextPoints, true);
    const int pages = int(layout.pages.size());
    const qreal pad = layout.pad;
    QPen rule(Qt::black);
    // Two pixels at 300 dpi, and never less than one on coarse devices.
    rule.setWidthF(std::max(1.0, device->logicalDpiX() / 150.0));

    for (int p = 0; p < pages; ++p) {
        // The device starts on its first page, so a new one is asked for only from the second on.
        if (p > 0) device->newPage();
        painter.setPen(rule);
        // The title and the date, a rule below them.
        painter.setFont(titleFont);
        const QFontMetricsF titleMetrics(titleFont, device);
        const QRectF titleLine(layout.page.left(), layout.page.top(), layout.page.width(),
                               titleMetrics.lineSpacing());
        painter.drawText(titleLine, Qt::AlignLeft | Qt::AlignVCenter, title_);
        painter.setFont(textFont);
        painter.drawText(titleLine, Qt::AlignRight | Qt::AlignVCenter,
                         date_.toString(base::Text(kDateFormat)));
        // A quarter of a text line below the title; the remaining three quarters separate the rule
        // from the body.
        const qreal ruleY = titleLine.bottom() + pad;
        painter.drawLine(QPointF(layout.page.left(), ruleY), QPointF(layout.page.right(), ruleY));
        painter.drawText(QRectF(layout.page.left(), layout.body.bottom(), layout.page.width(),
                                layout.page.bottom() - layout.body.bottom()),
                         Qt::AlignHCenter | Qt::AlignBottom, PageNumberText(p + 1, pages));

        painter.save();
        // Keeps the items out of the title and the page number. The restore after the loop lifts
        // the clip, without which the next page's header would be cut off.
        painter.setClipRect(layout.body);
        for (const Layout::Item& item : layout.pages[p]) {
            const Block& block = blocks_[item.block];
            const qreal top = layout.body.top() + item.top;
            if (block.kind == BlockKind::Picture) {
                const QPicture& picture = pictures_[block.index];
                const QRect bounds = picture.boundingRect();
                if (bounds.isEmpty()) continue;
                // Scaled into its place whole, its proportions kept. A picture plays itself
                // scaled from the resolution it was drawn at to the device's: that part of
                // the scale is its own.
                const qreal own = qreal(device->logicalDpiX()) / picture.logicalDpiX();
                // The smaller ratio fits the picture both ways. At 400 by 300 in a place of 800 by
                // 600 it is 2; drawn at 96 dpi for a device of 300, own is 3.125, so the painter
                // is scaled by 0.64 and playing the picture brings it back to 2.
                const qreal scale =
                    std::min(layout.body.width() / bounds.width(), item.height / bounds.height()) /
                    own;
                painter.save();
                painter.translate(layout.body.left(), top);
                painter.scale(scale, scale);
                painter.drawPicture(-bounds.topLeft(), picture);
                painter.restore();
                continue;
            }
            if (block.kind == BlockKind::Details) {
                const auto& field = details_[block.index].at(item.row);
                painter.setFont(boldFont);
                painter.drawText(QRectF(layout.body.left(), top, layout.labelWidth, item.height),
                                 Qt::AlignLeft | Qt::AlignVCenter,
                                 field.first + base::Text(kFieldSeparator));
                painter.setFont(textFont);
                painter.drawText(QRectF(layout.body.left() + layout.labelWidth, top,
                                        layout.body.width() - layout.labelWidth, item.height),
                                 Qt::AlignLeft | Qt::AlignVCenter, field.second);
                continue;
            }
            const PrintTable& table = tables_[block.index];
            // layOut adds one entry per table in the order of tables_, so the same index serves
            // both.
            const auto& lefts = layout.columnLefts[block.index];
            if (item.kind == Layout::Kind::Heading) {
                painter.setFont(boldFont);
                painter.drawText(QRectF(layout.body.left(), top, layout.body.width(), item.height),
                                 Qt::AlignLeft | Qt::AlignTop, table.title);
                continue;
            }
            const bool captions = item.kind == Layout::Kind::Captions;
            const QStringList& cells = captions ? table.captions : table.rows.at(item.row);
            painter.setFont(captions ? boldFont : textFont);
            // Runs over the columns, not the cells, so a row with too few cells still gets all its
            // boxes and surplus cells are not drawn. The shade is filled before the border, which
            // it would otherwise partly cover.
            for (qsizetype c = 0; c + 1 < qsizetype(lefts.size()); ++c) {
                const QRectF cell(lefts[c], top, lefts[c + 1] - lefts[c], item.height);
                if (captions) painter.fillRect(cell, QColor::fromRgba(kCaptionShade));
                painter.drawRect(cell);
                if (c < cells.size())
                    painter.drawText(cell.adjusted(pad, pad, -pad, -pad), kCellFlags, cells.at(c));
            }
        }
        painter.restore();
    }
    return painter.end();
}

void PreviewAndPrint(QWidget* parent, const PrintDocument& document) {
    // The recorder gets the document itself and no PagesOf wrapper, whose reference would dangle
    // once the caller's document is gone.
    if (g_previews) {
        g_previews->documents_.push_back(document);
        return;
    }
    const PaintedPages pages = PagesOf(document);
    PrintPreview preview(parent, pages);
    ExecDialog(preview);
}

void PreviewAndPrint(QWidget* parent, const PaintedPages& pages) {
    if (g_previews) {
        g_previews->painted_.push_back(pages);
        return;
    }
    PrintPreview preview(parent, pages);
    ExecDialog(preview);
}

void SaveAsPdf(QWidget* parent, const PrintDocument& document) {
    SaveAsPdfNamed(parent, PagesOf(document), WindowCaption(parent));
}

void SaveAsPdf(QWidget* parent, const PaintedPages& pages) {
    SaveAsPdfNamed(parent, pages, WindowCaption(parent));
}

// An image carries no date of its own, so the proposed name uses Today(). An empty answer ends the
// matter without a message.
void SaveAsPng(QWidget* parent, const QImage& image) {
    const QString suffix = base::Text(kPngSuffix);
    const QString file =
        AskForFile(parent, FileKind::Pdf,
                   SaveQuestion(base::Text(kPngTitle),
                                ProposedFileName(WindowCaption(parent), Today(), u'.' + suffix),
                                base::Text(kPngFilter), suffix));
    if (file.isEmpty()) return;
    QString error;
    const bool written = WriteWhole(
        file, [&](const QString& temp) { return image.save(temp, kPngFormat); }, error);
    TellSaved(file, written, error);
}

// Asks and tells nothing: the caller supplies the path and deals with `error`.
bool WritePdfFile(const PrintDocument& document, const QString& file, QString& error) {
    return WritePdfPages(PagesOf(document), file, error);
}

namespace {

bool WritePdfPages(const PaintedPages& document, const QString& file, QString& error) {
    return WriteWhole(
        file,
        [&](const QString& temp) {
            // The writer finishes the file when it goes, before the file takes its name.
            QPdfWriter writer(temp);
            SetUpPage(writer, document);
            // Must be set before print, which lays out in device pixels. The margins are in
            // millimetres and keep their size: 15 mm are about 177 pixels here.
            writer.setResolution(300);
            writer.setTitle(document.title);
            return document.print(&writer);
        },
        error);
}

bool WriteWhole(const QString& file, const std::function<bool(const QString&)>& write,
                QString& error) {
    // Create and Commit receive `error` themselves, but `write` returns only a bool, so its
    // failure is put into words here. After any failure Commit is not reached.
    exchange::PendingFile pending(file);
    bool written = pending.Create(error);
    if (written) {
        written = write(pending.TempPath());
        if (!written) error = exchange::WriteFailure(file, base::Text(kPdfFailed));
    }
    return written && pending.Commit(error);
}

// MsgBox gets no window, so it stands over the open modal dialog, such as the preview, or else the
// active window.
void TellSaved(const QString& file, bool written, const QString& error) {
    if (written) {
        MsgBox(base::Text(kPdfSaved).arg(QDir::toNativeSeparators(file)), base::Text(kHintTitle));
    } else {
        MsgBox(error, base::Text(kWarningTitle), MsgIcon::Warning);
    }
}

// The name is proposed from the document's own date rather than Today(), and from the caption
// handed in, which from the preview is that of the window behind it.
void SaveAsPdfNamed(QWidget* parent, const PaintedPages& document, const QString& caption) {
    const QString suffix = base::Text(kPdfSuffix);
    const QString file = AskForFile(
        parent, FileKind::Pdf,
        SaveQuestion(base::Text(kPdfTitle), ProposedFileName(caption, document.date, u'.' + suffix),
                     base::Text(kPdfFilter), suffix));
    if (file.isEmpty()) return;
    QString error;
    const bool written = WritePdfPages(document, file, error);
    TellSaved(file, written, error);
}

}  // namespace

PreviewRecorder::PreviewRecorder() : previous_(g_previews) { g_previews = this; }

// Brings back the recorder that was active before, or the real preview if there was none; nested
// recorders must end in reverse order.
PreviewRecorder::~PreviewRecorder() { g_previews = previous_; }

}  // namespace forms
