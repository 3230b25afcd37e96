// Paper and PDF: documents of details and tables, laid out on pages.
#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QPicture>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QImage;
class QPagedPaintDevice;
class QWidget;

namespace forms {

// The date that pages and proposed file names carry: today, or the date a test fixed.
QDate Today();

// For tests: while one is alive, Today() is `date`, so that a test compares with the date the
// program used and not with a second reading of the clock.
class FixedToday {
  public:
    explicit FixedToday(QDate date);
    ~FixedToday();
    FixedToday(const FixedToday&) = delete;
    FixedToday& operator=(const FixedToday&) = delete;

  private:
    QDate date_;
    FixedToday* previous_;
    friend QDate Today();
};

// A table to print: an optional title line, the captions (repeated at the top of every page
// the table runs on) and the rows. Widths in twips give the columns' proportions; the table
// spans the page's width.
struct PrintTable {
    QString title;
    QStringList captions;
    std::vector<int> widthsTwips;
    QList<QStringList> rows;
};

// A document: blocks of "label: value" lines, tables and pictures, one after the other. Every page
// carries the document's title and date at the top and "第 n 页 / 共 m 页" at the foot. A
// page breaks between rows, never inside one; a text wider than its column wraps within the
// row. Everything is set in the Song face (宋体), which the PDF engine embeds.
class PrintDocument {
  public:
    explicit PrintDocument(QString title, QDate date = Today());

    void addDetails(const QList<QPair<QString, QString>>& fields);
    void addTable(PrintTable table);
    // A drawing (a chart), scaled to the page's width, or to what is left of the page's
    // height when that is less; its texts stay texts in a PDF file.
    void addPicture(QPicture picture);
    // Landscape pages, for a table too wide for a portrait one.
    void setLandscape(bool landscape) { landscape_ = landscape; }
    bool landscape() const { return landscape_; }

    const QString& title() const { return title_; }
    const QDate& date() const { return date_; }
    const std::vector<PrintTable>& tables() const { return tables_; }

    // The number of pages the document takes on `device`.
    int pageCount(QPagedPaintDevice* device) const;
    // Lays the document out on `device` and paints every page; false when painting could not
    // start (no printer, a PDF file that cannot be written).
    bool print(QPagedPaintDevice* device) const;

  private:
    enum class BlockKind { Details, Table, Picture };
    struct Block {
        BlockKind kind;
        int index;  // into details_, tables_ or pictures_
    };
    struct Layout;
    Layout layOut(QPagedPaintDevice* device) const;

    QString title_;
    QDate date_;
    std::vector<Block> blocks_;
    std::vector<QList<QPair<QString, QString>>> details_;
    std::vector<PrintTable> tables_;
    std::vector<QPicture> pictures_;
    bool landscape_ = false;
};

// "第 n 页 / 共 m 页".
QString PageNumberText(int page, int pages);

// Pages that a layer below paints (the report and register cards): the preview and the PDF
// file take them as they take a PrintDocument. `print` paints every page on the device it is
// given, false when painting could not start.
struct PaintedPages {
    QString title;
    QDate date;
    std::function<bool(QPagedPaintDevice*)> print;
    bool landscape = false;
};

// Shows the print preview of `document` (a dialog named "printPreview"), from which the
// operator prints it ("printButton": the print dialog "printDialog", which offers no file) or
// saves it as a PDF file ("pdfButton", SaveAsPdf).
void PreviewAndPrint(QWidget* parent, const PrintDocument& document);
void PreviewAndPrint(QWidget* parent, const PaintedPages& pages);

// Asks for a PDF file (proposed: the caption of `parent`'s window and the document's date, as
// the exports name theirs) and writes `document` to it, readable by its owner only: it holds
// personal records. Tells the operator where it went, or why it did not; a cancel says
// nothing and leaves no file.
void SaveAsPdf(QWidget* parent, const PrintDocument& document);
void SaveAsPdf(QWidget* parent, const PaintedPages& pages);
// The same for a picture (a chart) as a PNG file, named as of today.
void SaveAsPng(QWidget* parent, const QImage& image);
// Writes `document` to `file` (A4, readable by its owner only), whole or not at all; false
// with the operator's words in `error` when it could not.
bool WritePdfFile(const PrintDocument& document, const QString& file, QString& error);

// For tests: while one is alive, PreviewAndPrint shows nothing and keeps the documents asked
// for, in order.
class PreviewRecorder {
  public:
    PreviewRecorder();
    ~PreviewRecorder();
    PreviewRecorder(const PreviewRecorder&) = delete;
    PreviewRecorder& operator=(const PreviewRecorder&) = delete;

    const std::vector<PrintDocument>& documents() const { return documents_; }
    const std::vector<PaintedPages>& paintedPages() const { return painted_; }

  private:
    friend void PreviewAndPrint(QWidget*, const PrintDocument&);
    friend void PreviewAndPrint(QWidget*, const PaintedPages&);

    std::vector<PrintDocument> documents_;
    std::vector<PaintedPages> painted_;
    PreviewRecorder* previous_;
};

}  // namespace forms
