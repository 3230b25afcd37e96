/*
 * Sets cards on pages in two steps. LayOut runs down a card's blocks, measures them with the
 * target device's font metrics and records where the items stand on which page; PaintHead and
 * PaintItem then draw from that record. CardPages::print lays the cards out once to count the
 * pages and again to paint them, so both runs need the same cards, fonts and device to agree. The
 * page has to be set up on the device beforehand, since its width and height bound the layout.
 */
#include "paper/cardpages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <memory>
#include <numeric>

#include "base/text.h"

namespace paper {

namespace {

constexpr auto kCardPage = "第 %1 页 / 共 %2 页";
constexpr auto kDocumentPage = "总第 %1 页 / 共 %2 页";
constexpr auto kContinued = "（续）";
constexpr auto kFieldSeparator = "：";
constexpr auto kSignature = "签名：＿＿＿＿＿＿＿＿　　日期：＿＿＿＿年＿＿月＿＿日";
// The program's Song face (宋体) by the names the installed faces carry, so that the pages
// come out alike with or without the windows' font substitutions in place.
constexpr const char* kSongFamilies[] = {"宋体", "AR PL UMing CN", "Noto Serif CJK SC"};
constexpr double kSchoolPoints = 16;
constexpr double kTitlePoints = 18;
constexpr double kTextPoints = 10.5;
constexpr double kFootPoints = 9;
// Read both by LayOut, to reserve the box's height, and by PaintItem, to draw it.
constexpr int kRemarkLines = 5;
// LayOut measures with the same flags that PaintItem draws table cells with; flags that wrapped
// differently would give rows whose height does not match their text.
constexpr int kCellFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere;
// The grey behind a table's captions, as on the other printed pages.
constexpr QRgb kCaptionShade = 0xFFE8E8E8;

// Qt tries the families in order, so the first one installed is used. The size is in points and
// becomes pixels through the device it is measured or painted on.
QFont Song(double points, bool bold) {
    QFont font;
    QStringList families;
    for (const char* family : kSongFamilies) families << base::Text(family);
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Built afresh by pageCounts and by print; both get equal fonts from the constants above, which
// keeps the counted pages equal to the painted ones.
struct Fonts {
    QFont school = Song(kSchoolPoints, true);
    QFont title = Song(kTitlePoints, true);
    QFont text = Song(kTextPoints, false);
    QFont bold = Song(kTextPoints, true);
    QFont foot = Song(kFootPoints, false);
};

using reports::CardBlock;
using reports::PrintedCard;

// Where one card's items stand on its pages, in device pixels from the body's top.
struct Layout {
    enum class Kind { Heading, FieldRow, Captions, Row, Remark };
    struct Item {
        Kind kind;
        // Index into the card's blocks, and into labelWidths and columnLefts too.
        int block;
        // For a FieldRow the index of its left field, for a Row the table row; 0 for the other
        // kinds.
        int row;
        qreal top;
        qreal height;
        bool continued = false;  // a heading of a table that runs on from the page before
    };
    // The device's whole drawing area from (0, 0); body is the part of it between head and foot.
    QRectF page;
    QRectF body;
    qreal line = 0;
    qreal pad = 0;
    // This list and columnLefts grow by one entry for every block, whatever its kind, so that a
    // block's index fits both; a kind that has no use for the entry leaves it 0 or empty.
    std::vector<qreal> labelWidths;               // per block of fields
    std::vector<std::vector<qreal>> columnLefts;  // per block: lefts, then the right edge
    std::vector<std::vector<Item>> pages;
};

QString Labelled(const QString& label) { return label + base::Text(kFieldSeparator); }

qreal HeadHeight(const PrintedCard& card, const Fonts& fonts, QPaintDevice* device) {
    const QFontMetricsF text(fonts.text, device);
    qreal height =
        QFontMetricsF(fonts.title, device).lineSpacing() * 1.4 + text.lineSpacing() * 1.6;
    if (!card.school.isEmpty()) height += QFontMetricsF(fonts.school, device).lineSpacing() * 1.3;
    return height;
}

// Keeps a running height y on the current page. Each block works out the height of its next item,
// starts a new page if that does not fit, then places it.
Layout LayOut(const PrintedCard& card, const Fonts& fonts, QPagedPaintDevice* device) {
    Layout layout;
    const QFontMetricsF text(fonts.text, device);
    const QFontMetricsF bold(fonts.bold, device);
    layout.line = text.lineSpacing();
    layout.pad = layout.line / 4;
    const qreal pad = layout.pad;
    layout.page = QRectF(0, 0, device->width(), device->height());
    // Two lines of the foot's font: the page numbers stand at the bottom, the rest keeps them off
    // the body.
    const qreal foot = 2 * QFontMetricsF(fonts.foot, device).lineSpacing();
    layout.body = layout.page.adjusted(0, HeadHeight(card, fonts, device), 0, -foot);
    const qreal bodyHeight = layout.body.height();
    const qreal width = layout.body.width();

    // The wrapped height of a text in a width.
    const auto wrapped = [](const QFontMetricsF& metrics, const QString& cell, qreal within) {
        // Text that fits on one line skips the costlier boundingRect; a line break in the text
        // rules this out, however short it is.
        if (!cell.contains(u'\n') && metrics.horizontalAdvance(cell) <= within)
            return metrics.lineSpacing();
        // The height of 1e9 is in effect unlimited, so only the width shapes the wrapping.
        return metrics.boundingRect(QRectF(0, 0, within, 1e9), kCellFlags, cell).height();
    };

    // The first page exists before any block is seen, so a card without blocks still gets a page
    // with its head and foot.
    layout.pages.emplace_back();
    qreal y = 0;
    const auto newPage = [&] {
        layout.pages.emplace_back();
        y = 0;
    };
    using Kind = Layout::Kind;
    // Records the item at y and moves y below it. It does not check the room left: the callers do
    // that first.
    const auto place = [&](Kind kind, int block, int row, qreal height, bool continued = false) {
        layout.pages.back().push_back({kind, block, row, y, height, continued});
        y += height;
    };
    for (int b = 0; b < int(card.blocks.size()); ++b) {
        const CardBlock& block = card.blocks[b];
        layout.labelWidths.push_back(0);
        layout.columnLefts.emplace_back();
        // A blank line parts a block from the one above it; at the top of a page there is none.
        if (y > 0) y += layout.line;
        switch (block.kind) {
            case CardBlock::Kind::Fields: {
                // Two fields a line, each a label and its value, the value wrapped in its half.
                qreal& labelWidth = layout.labelWidths.back();
                // The widest label sets the column for the whole block, so the values line up. It
                // is measured in bold with its separator, as it is painted.
                for (const auto& field : block.fields)
                    labelWidth =
                        std::max(labelWidth, bold.horizontalAdvance(Labelled(field.first)));
                // PaintItem gives the value the same width; the two expressions have to change
                // together.
                const qreal valueWidth = width / 2 - labelWidth - 2 * pad;
                for (int f = 0; f < int(block.fields.size()); f += 2) {
                    qreal height = wrapped(text, block.fields.at(f).second, valueWidth);
                    // The taller of the two values sets the line's height. With an odd number of
                    // fields the last line has a left half only.
                    if (f + 1 < int(block.fields.size()))
                        height = std::max(height,
                                          wrapped(text, block.fields.at(f + 1).second, valueWidth));
                    height += 2 * pad;
                    // At y = 0 no page is started even for an item taller than the body: a fresh
                    // page would offer no more room and leave an empty one behind.
                    if (y > 0 && y + height > bodyHeight) newPage();
                    place(Kind::FieldRow, b, f, height);
                }
                break;
            }
            case CardBlock::Kind::Table: {
                const reports::CardTable& table = block.table;
                std::vector<qreal>& lefts = layout.columnLefts.back();
                // The widths are shares, not pixels. With shares 2, 1, 1 on a body 800 wide, parts
                // is 4 and the lefts become 0, 400, 600, 800. The floor of 1 keeps the division
                // valid when there are no widths.
                const int parts =
                    std::max(1, std::accumulate(table.widths.begin(), table.widths.end(), 0));
                lefts.push_back(layout.body.left());
                for (qsizetype c = 0; c < table.captions.size(); ++c) {
                    const int part = c < qsizetype(table.widths.size()) ? table.widths[c] : 1;
                    lefts.push_back(lefts.back() + width * part / parts);
                }
                // The tallest wrapped cell decides, with at least one line even for an empty row.
                // The padding taken off both sides of a column is what PaintItem leaves around the
                // text.
                const auto rowHeight = [&](const QStringList& cells, const QFontMetricsF& metrics) {
                    qreal height = metrics.lineSpacing();
                    for (qsizetype c = 0; c + 1 < qsizetype(lefts.size()) && c < cells.size(); ++c)
                        height = std::max(height, wrapped(metrics, cells.at(c),
                                                          lefts[c + 1] - lefts[c] - 2 * pad));
                    return height + 2 * pad;
                };
                const qreal heading = bold.lineSpacing() + pad;
                const qreal captions = rowHeight(table.captions, bold);
                // Measured ahead for the page check and used again for row 0 in the loop below.
                const qreal first = table.rows.isEmpty() ? 0 : rowHeight(table.rows.first(), text);
                // The heading and the captions stay with the first row.
                if (y > 0 && y + heading + captions + first > bodyHeight) newPage();
                place(Kind::Heading, b, 0, heading);
                place(Kind::Captions, b, 0, captions);
                for (int r = 0; r < int(table.rows.size()); ++r) {
                    const qreal height = r == 0 ? first : rowHeight(table.rows.at(r), text);
                    // The second test holds only if something stands below the captions. With
                    // heading 25, captions 30 and a body of 500, a row of 40 at y = 470 moves to
                    // the next page and stands at 55; a row too tall for any page stays at 55
                    // instead of leaving a page of captions alone.
                    if (y + height > bodyHeight && y > heading + captions) {
                        newPage();
                        place(Kind::Heading, b, 0, heading, true);
                        place(Kind::Captions, b, 0, captions);
                    }
                    place(Kind::Row, b, r, height);
                }
                break;
            }
            case CardBlock::Kind::Remark: {
                // The caption, the box the teacher writes in and the signature line, whole.
                const qreal height =
                    bold.lineSpacing() + pad + kRemarkLines * layout.line + 2 * layout.line;
                // The height is checked as one piece, so the signature is not parted from its box.
                if (y > 0 && y + height > bodyHeight) newPage();
                place(Kind::Remark, b, 0, height);
                break;
            }
        }
    }
    return layout;
}

// Walks down the same steps as HeadHeight, including the test for an empty school; a change to a
// factor here needs the same change there, or the head and the body drift apart.
void PaintHead(QPainter& painter, const PrintedCard& card, const Layout& layout, const Fonts& fonts,
               bool continued, QPaintDevice* device) {
    qreal y = layout.page.top();
    const QRectF& page = layout.page;
    if (!card.school.isEmpty()) {
        const qreal height = QFontMetricsF(fonts.school, device).lineSpacing() * 1.3;
        painter.setFont(fonts.school);
        painter.drawText(QRectF(page.left(), y, page.width(), height), Qt::AlignCenter,
                         card.school);
        y += height;
    }
    const qreal titleHeight = QFontMetricsF(fonts.title, device).lineSpacing() * 1.4;
    painter.setFont(fonts.title);
    painter.drawText(QRectF(page.left(), y, page.width(), titleHeight), Qt::AlignCenter,
                     continued ? card.title + base::Text(kContinued) : card.title);
    y += titleHeight;
    // The student's fields in one line, spread over the width.
    const int count = std::max(1, int(card.head.size()));
    const qreal column = page.width() / count;
    for (int h = 0; h < int(card.head.size()); ++h) {
        const QRectF cell(page.left() + h * column, y, column, layout.line * 1.3);
        const QString label = Labelled(card.head.at(h).first);
        painter.setFont(fonts.bold);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.setFont(fonts.text);
        // The value starts where its bold label ends, so the values here are not aligned in a
        // column as the block fields are.
        painter.drawText(
            cell.adjusted(QFontMetricsF(fonts.bold, device).horizontalAdvance(label), 0, 0, 0),
            Qt::AlignLeft | Qt::AlignVCenter, card.head.at(h).second);
    }
    // A fifth of a line above the body, which leaves a tenth between the student's line and the
    // rule.
    const qreal rule = layout.body.top() - layout.line * 0.2;
    painter.drawLine(QPointF(page.left(), rule), QPointF(page.right(), rule));
}

// Takes position and height from the item and decides nothing about page breaks. The painter must
// be on the device the layout was measured for.
void PaintItem(QPainter& painter, const PrintedCard& card, const Layout& layout,
               const Layout::Item& item, const Fonts& fonts) {
    const CardBlock& block = card.blocks[item.block];
    const qreal top = layout.body.top() + item.top;
    const qreal pad = layout.pad;
    const QRectF& body = layout.body;
    switch (item.kind) {
        case Layout::Kind::FieldRow: {
            const qreal labelWidth = layout.labelWidths[item.block];
            // Draws one or two fields: with 5 fields, the item whose row is 4 draws field 4 in the
            // left half and stops.
            for (int f = item.row; f < std::min(item.row + 2, int(block.fields.size())); ++f) {
                const qreal left = body.left() + (f - item.row) * body.width() / 2;
                const QRectF label(left, top + pad, labelWidth, item.height - 2 * pad);
                painter.setFont(fonts.bold);
                painter.drawText(label, Qt::AlignLeft | Qt::AlignTop,
                                 Labelled(block.fields.at(f).first));
                painter.setFont(fonts.text);
                painter.drawText(QRectF(label.right(), label.top(),
                                        body.width() / 2 - labelWidth - 2 * pad, label.height()),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere,
                                 block.fields.at(f).second);
            }
            break;
        }
        case Layout::Kind::Heading:
            painter.setFont(fonts.bold);
            painter.drawText(
                QRectF(body.left(), top, body.width(), item.height),
                Qt::AlignLeft | Qt::AlignVCenter,
                item.continued ? block.table.title + base::Text(kContinued) : block.table.title);
            break;
        case Layout::Kind::Captions:
        case Layout::Kind::Row: {
            const bool captions = item.kind == Layout::Kind::Captions;
            const QStringList& cells =
                captions ? block.table.captions : block.table.rows.at(item.row);
            const std::vector<qreal>& lefts = layout.columnLefts[item.block];
            painter.setFont(captions ? fonts.bold : fonts.text);
            // Goes by columns, not by cells, so a row with fewer cells than captions still gets
            // its empty boxes.
            for (qsizetype c = 0; c + 1 < qsizetype(lefts.size()); ++c) {
                const QRectF cell(lefts[c], top, lefts[c + 1] - lefts[c], item.height);
                // The shade goes down before the frame and the text, which it would otherwise
                // cover.
                if (captions) painter.fillRect(cell, QColor::fromRgba(kCaptionShade));
                painter.drawRect(cell);
                if (c < cells.size())
                    painter.drawText(cell.adjusted(pad, pad, -pad, -pad), kCellFlags, cells.at(c));
            }
            break;
        }
        case Layout::Kind::Remark: {
            // The same caption height as in LayOut; box and signature line below it then fill
            // exactly the height reserved there.
            const qreal caption = QFontMetricsF(fonts.bold, painter.device()).lineSpacing() + pad;
            painter.setFont(fonts.bold);
            painter.drawText(QRectF(body.left(), top, body.width(), caption),
                             Qt::AlignLeft | Qt::AlignVCenter, Labelled(block.caption));
            const QRectF box(body.left(), top + caption, body.width(), kRemarkLines * layout.line);
            painter.drawRect(box);
            painter.setFont(fonts.text);
            painter.drawText(QRectF(body.left(), box.bottom(), body.width(), 2 * layout.line),
                             Qt::AlignRight | Qt::AlignVCenter, base::Text(kSignature));
            break;
        }
    }
}

}  // namespace

// To be called before pages are counted or printed, because LayOut reads the device's width and
// height; print does not call it.
void SetUpPage(QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
}

QString CardPageText(int page, int pages) { return base::Text(kCardPage).arg(page).arg(pages); }

QString DocumentPageText(int page, int pages) {
    return base::Text(kDocumentPage).arg(page).arg(pages);
}

CardPages::CardPages(std::vector<reports::PrintedCard> cards) : cards_(std::move(cards)) {}

// Lays out every card in full and keeps just the number of pages, at least 1 for each card. The
// counts hold for this device and its page setup.
std::vector<int> CardPages::pageCounts(QPagedPaintDevice* device) const {
    const Fonts fonts;
    std::vector<int> counts;
    counts.reserve(cards_.size());
    for (const PrintedCard& card : cards_)
        counts.push_back(int(LayOut(card, fonts, device).pages.size()));
    return counts;
}

bool CardPages::print(QPagedPaintDevice* device, const std::function<bool(int)>& progress) const {
    // The document's page count first, from the cards' layouts; then each card laid out
    // again as it is painted, so that only one card's layout is kept at a time.
    const std::vector<int> counts = pageCounts(device);
    const int pages = std::accumulate(counts.begin(), counts.end(), 0);
    QPainter painter;
    if (!painter.begin(device)) return false;
    const Fonts fonts;
    QPen rule(Qt::black);
    // About 1/150 inch, but no thinner than one pixel: 8 pixels at 1200 dpi, while 96 dpi would
    // give 0.64 and is raised to 1.
    rule.setWidthF(std::max(1.0, device->logicalDpiX() / 150.0));
    int page = 0;
    for (size_t c = 0; c < cards_.size(); ++c) {
        const PrintedCard& card = cards_[c];
        const Layout layout = LayOut(card, fonts, device);
        for (size_t p = 0; p < layout.pages.size(); ++p) {
            // Beginning the painter already opens the first page, so a page is asked for before
            // every later one. As page runs on across the cards, this also starts each card on a
            // new page.
            if (page > 0) device->newPage();
            ++page;
            painter.setPen(rule);
            PaintHead(painter, card, layout, fonts, p > 0, device);
            for (const Layout::Item& item : layout.pages[p])
                PaintItem(painter, card, layout, item, fonts);
            painter.setFont(fonts.foot);
            // Both page numbers share this strip: the card's in the middle, the document's at the
            // right.
            const QRectF foot(layout.page.left(), layout.body.bottom(), layout.page.width(),
                              layout.page.bottom() - layout.body.bottom());
            painter.drawText(foot, Qt::AlignHCenter | Qt::AlignBottom,
                             CardPageText(int(p) + 1, int(layout.pages.size())));
            painter.drawText(foot, Qt::AlignRight | Qt::AlignBottom, DocumentPageText(page, pages));
        }
        // Asked after the last card too, so a false there also makes print return false. Pages
        // painted before the stop are not taken back.
        if (progress && !progress(int(c) + 1)) {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

// The copies of the returned function share one CardPages through the pointer, so copying it does
// not copy the cards. It passes no progress, so painting is not stopped between cards.
std::function<bool(QPagedPaintDevice*)> Painting(std::vector<reports::PrintedCard> cards) {
    auto pages = std::make_shared<const CardPages>(std::move(cards));
    return [pages](QPagedPaintDevice* device) { return pages->print(device); };
}

}  // namespace paper
