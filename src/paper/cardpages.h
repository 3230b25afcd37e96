// Report and register cards on A4 pages: each card from a new page, its head (the school,
// the title, the student) on every page it runs on and "续" on the pages after its first;
// a table's captions repeated where it runs on, a row or the remark box never cut; the
// pages numbered per card and through the document. Set in the Song face, which the PDF
// engine embeds.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "reports/cards.h"

class QPagedPaintDevice;

namespace paper {

// A4 portrait with margins of 15 mm, for paper and PDF alike.
void SetUpPage(QPagedPaintDevice& device);

// "第 n 页 / 共 m 页" of one card; "总第 n 页 / 共 m 页" of the document.
QString CardPageText(int page, int pages);
QString DocumentPageText(int page, int pages);

class CardPages {
  public:
    explicit CardPages(std::vector<reports::PrintedCard> cards);

    const std::vector<reports::PrintedCard>& cards() const { return cards_; }

    // The number of pages of each card on `device`.
    std::vector<int> pageCounts(QPagedPaintDevice* device) const;

    // Paints every card on `device`, one card laid out at a time. `progress`, when given,
    // hears the number of cards painted after each; false from it stops the painting.
    // False when painting could not start or was stopped.
    bool print(QPagedPaintDevice* device,
               const std::function<bool(int painted)>& progress = {}) const;

  private:
    std::vector<reports::PrintedCard> cards_;
};

// The cards' painting as a preview or a PDF file asks for it, keeping the cards while any
// copy of it lives.
std::function<bool(QPagedPaintDevice*)> Painting(std::vector<reports::PrintedCard> cards);

}  // namespace paper
