/*
 * Keeps a small table in memory as UTF-8, converted once by the constructor, and hands it out row
 * by row as views into the stored bytes. The position only moves forward, so one source serves one
 * pass.
 */
#include "exchange/table.h"

namespace exchange {

ListSource::ListSource(QStringList captions, const QList<QStringList>& rows)
    : captions_(std::move(captions)) {
    rows_.reserve(static_cast<std::size_t>(rows.size()));
    for (const QStringList& row : rows) {
        std::vector<QByteArray> texts;
        texts.reserve(static_cast<std::size_t>(captions_.size()));
        // Fits each row to the captions: with three captions, a row of two texts gets an empty
        // third, and a row of five loses its last two.
        for (qsizetype c = 0; c < captions_.size(); ++c)
            texts.push_back(c < row.size() ? row.at(c).toUtf8() : QByteArray());
        rows_.push_back(std::move(texts));
    }
}

bool ListSource::NextRow(std::vector<std::string_view>& cells) {
    if (next_ >= rows_.size()) return false;
    cells.clear();
    for (const QByteArray& text : rows_[next_])
        cells.emplace_back(text.constData(), static_cast<std::size_t>(text.size()));
    ++next_;
    return true;
}

}  // namespace exchange
