// The keys an import meets, of one to four texts each, compared as the database file compares
// the tables' texts: the letters A to Z as a to z, every other character as it is.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <span>
#include <vector>

namespace imports {

// Whether two texts are one under that rule.
bool SameFolded(QStringView a, QStringView b);

// A table from keys to numbers (a line of the file, a place in a list). Every row of a
// million-row file is looked up in several of them, so a look-up makes no copy of its texts:
// they are folded while they are hashed. Each key is kept, folded, in one block of bytes, and a
// key is found only where its texts are the same: two keys that share a hash are two keys.
class FoldedKeys {
  public:
    using Hash = quint64 (*)(QByteArrayView);
    // `hash`: the hash of a key's folded bytes (the tests give a poor one, to make keys meet).
    explicit FoldedKeys(Hash hash = &DefaultHash);

    // The number kept under the key, or nullptr.
    const qint64* Find(std::span<const QStringView> parts) const;
    const qint64* Find(std::initializer_list<QStringView> parts) const {
        return Find(std::span(parts.begin(), parts.size()));
    }

    // Keeps `value` under the key unless the key is kept already. The number kept under the
    // key, and whether it was new.
    std::pair<qint64, bool> Insert(std::span<const QStringView> parts, qint64 value);
    std::pair<qint64, bool> Insert(std::initializer_list<QStringView> parts, qint64 value) {
        return Insert(std::span(parts.begin(), parts.size()), value);
    }

    // Says that the key is about to be inserted: its slot, likely far out of the cache in a
    // large table, is fetched while other work goes on.
    void Expect(std::span<const QStringView> parts) const;

    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    void clear();

    static quint64 DefaultHash(QByteArrayView bytes);

  private:
    struct Entry {
        qsizetype offset;  // of the key's bytes in keys_
        qint64 value;
    };
    // A slot holds the high half of its key's hash, to pass most other keys by without
    // reading their bytes, and the entry's index plus one (0: free).
    struct Slot {
        quint32 tag = 0;
        quint32 entry = 0;
    };

    // The folded bytes of the key into scratch_, and their hash.
    quint64 Encode(std::span<const QStringView> parts) const;
    QByteArrayView KeyOf(size_t entry) const;
    // The slot the key of scratch_ is in, or the free slot it would take.
    size_t Probe(quint64 hash) const;
    void Grow();

    Hash hash_;
    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
    QByteArray keys_;
    mutable QByteArray scratch_;
};

}  // namespace imports
