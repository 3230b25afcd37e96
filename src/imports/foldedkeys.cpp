#include "imports/foldedkeys.h"

#include <QHashFunctions>
#include <cstring>

namespace imports {

namespace {

char16_t Fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Ends each text of a key; the bytes of a character are never 0xFF, so keys of different
// texts never make the same bytes ("ab" + "c" is not "a" + "bc").
constexpr char kPartEnd = '\xFF';

}  // namespace

bool SameFolded(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (Fold(a[i].unicode()) != Fold(b[i].unicode())) return false;
    return true;
}

FoldedKeys::FoldedKeys(Hash hash) : hash_(hash) {}

quint64 FoldedKeys::DefaultHash(QByteArrayView bytes) { return qHash(bytes, 0x9E3779B9U); }

quint64 FoldedKeys::Encode(std::span<const QStringView> parts) const {
    qsizetype most = 0;
    for (const QStringView part : parts) most += part.size() * 3 + 1;
    scratch_.resize(most);
    char* out = scratch_.data();
    // Each UTF-16 unit as UTF-8 writes a character (a pair's halves each on their own, which
    // keeps the bytes one to one with the units): short, and cheap to make.
    for (const QStringView part : parts) {
        for (const QChar qc : part) {
            const char16_t c = Fold(qc.unicode());
            if (c < 0x80) {
                *out++ = static_cast<char>(c);
            } else if (c < 0x800) {
                *out++ = static_cast<char>(0xC0 | (c >> 6));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                *out++ = static_cast<char>(0xE0 | (c >> 12));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        *out++ = kPartEnd;
    }
    scratch_.resize(out - scratch_.data());
    return hash_(scratch_);
}

QByteArrayView FoldedKeys::KeyOf(size_t entry) const {
    const qsizetype from = entries_[entry].offset;
    const qsizetype to = entry + 1 < entries_.size() ? entries_[entry + 1].offset : keys_.size();
    return QByteArrayView(keys_.constData() + from, to - from);
}

size_t FoldedKeys::Probe(quint64 hash) const {
    const size_t mask = slots_.size() - 1;
    const auto tag = static_cast<quint32>(hash >> 32);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.entry == 0) return i;
        if (slot.tag == tag && KeyOf(slot.entry - 1) == QByteArrayView(scratch_)) return i;
    }
}

const qint64* FoldedKeys::Find(std::span<const QStringView> parts) const {
    if (entries_.empty()) return nullptr;
    const Slot& slot = slots_[Probe(Encode(parts))];
    return slot.entry == 0 ? nullptr : &entries_[slot.entry - 1].value;
}

void FoldedKeys::Expect(std::span<const QStringView> parts) const {
    if (slots_.empty()) return;
    __builtin_prefetch(&slots_[Encode(parts) & (slots_.size() - 1)]);
}

std::pair<qint64, bool> FoldedKeys::Insert(std::span<const QStringView> parts, qint64 value) {
    // At most half of the slots taken: a probe passes few others.
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
    const quint64 hash = Encode(parts);
    Slot& slot = slots_[Probe(hash)];
    if (slot.entry != 0) return {entries_[slot.entry - 1].value, false};
    entries_.push_back({keys_.size(), value});
    keys_.append(scratch_);
    slot = {static_cast<quint32>(hash >> 32), static_cast<quint32>(entries_.size())};
    return {value, true};
}

void FoldedKeys::Grow() {
    slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (size_t e = 0; e < entries_.size(); ++e) {
        const quint64 hash = hash_(KeyOf(e));
        size_t i = hash & mask;
        while (slots_[i].entry != 0) i = (i + 1) & mask;
        slots_[i] = {static_cast<quint32>(hash >> 32), static_cast<quint32>(e + 1)};
    }
}

void FoldedKeys::clear() {
    slots_.clear();
    entries_.clear();
    keys_.clear();
}

}  // namespace imports
