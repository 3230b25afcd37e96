// The import's table of keys: a key is found again only where its texts are the same as the
// file's NOCASE compares them, however the hashes of different keys meet.

#include <QTest>

#include "imports/foldedkeys.h"

namespace {

using imports::FoldedKeys;

// Every key one hash: each look-up meets every key kept before it.
quint64 OneHash(QByteArrayView) { return 42; }
// Two keys in three share the high half of their hash and the slot they start at.
quint64 FewHashes(QByteArrayView bytes) { return (bytes.size() % 3) * 0x100000001ULL; }

using Key = QStringList;

std::vector<QStringView> Views(const Key& key) { return {key.cbegin(), key.cend()}; }

}  // namespace

Q_DECLARE_METATYPE(FoldedKeys::Hash)

class TestFoldedKeys : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Keys kept one after the other: for each, the place of the first key it is the same as,
    // or -1 when it is new.
    void aKeyIsFoundOnlyUnderTheSameTexts_data() {
        QTest::addColumn<FoldedKeys::Hash>("hash");
        QTest::addColumn<QList<Key>>("keys");
        QTest::addColumn<QList<int>>("first");
        const QList<std::pair<const char*, FoldedKeys::Hash>> hashes = {
            {"hashed", &FoldedKeys::DefaultHash}, {"one hash", &OneHash}, {"few", &FewHashes}};
        for (const auto& [hashName, hash] : hashes) {
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s, %s", hashName, name) << hash;
            };
            row("student numbers")
                << QList<Key>{{"2024001"}, {"2024002"}, {"2024001"}} << QList<int>{-1, -1, 0};
            row("A to Z folded") << QList<Key>{{"C1"}, {"c1"}, {"c2"}, {"C2"}}
                                 << QList<int>{-1, 0, -1, 2};
            // A full-width letter, a Latin letter with its mark: no other case is folded.
            row("only A to Z") << QList<Key>{{"Ｃ1"}, {"ｃ1"}, {"É"}, {"é"}, {"c1"}}
                               << QList<int>{-1, -1, -1, -1, -1};
            row("texts cut elsewhere")
                << QList<Key>{{"ab", "c"}, {"a", "bc"}, {"abc", ""}} << QList<int>{-1, -1, -1};
            row("an empty text is a text")
                << QList<Key>{{"", "x"}, {"x", ""}, {"", "X"}} << QList<int>{-1, -1, 0};
            row("scores") << QList<Key>{{"2024-1", "C1", "2024001", "语文"},
                                        {"2024-1", "C1", "2024001", "数学"},
                                        {"2024-2", "C1", "2024001", "语文"},
                                        {"2024-1", "c1", "2024001", "语文"}}
                          << QList<int>{-1, -1, -1, 0};
            row("characters beyond the basic plane")
                << QList<Key>{{"𠀀"}, {"𠀁"}, {"\xF0\xA0\x80\x80"}} << QList<int>{-1, -1, 0};
        }
    }
    void aKeyIsFoundOnlyUnderTheSameTexts() {
        QFETCH(FoldedKeys::Hash, hash);
        QFETCH(QList<Key>, keys);
        QFETCH(QList<int>, first);
        FoldedKeys table(hash);
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const std::vector<QStringView> key = Views(keys[k]);
            const qint64* found = table.Find(key);
            QCOMPARE(found ? *found : -1, qint64{first[k]});
            const auto [kept, added] = table.Insert(key, k);
            QCOMPARE(added, first[k] < 0);
            QCOMPARE(kept, static_cast<qint64>(first[k] < 0 ? k : first[k]));
        }
    }

    // Many keys, the table grown many times over, each hash shared by a third of them: each
    // is found under its own texts and no other.
    void aGrownTableKeepsEveryKeyApart() {
        FoldedKeys table(&FewHashes);
        constexpr int kKeys = 3000;
        for (int i = 0; i < kKeys; ++i)
            QVERIFY(table.Insert({QStringLiteral("S%1").arg(i)}, i).second);
        QCOMPARE(table.size(), qsizetype{kKeys});
        for (int i = 0; i < kKeys; ++i) {
            const QString key = QStringLiteral("s%1").arg(i);
            const qint64* found = table.Find({key});
            QVERIFY(found);
            QCOMPARE(*found, qint64{i});
            QCOMPARE(table.Insert({key}, -1), std::make_pair(qint64{i}, false));
        }
        QVERIFY(!table.Find({QStringLiteral("S%1").arg(kKeys)}));
        table.clear();
        QVERIFY(!table.Find({QStringLiteral("S1")}));
        QVERIFY(table.Insert({QStringLiteral("S1")}, 7).second);
    }

    void sameFolded_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << "C1"
                               << "C1" << true;
        QTest::newRow("A to Z") << "C1"
                                << "c1" << true;
        QTest::newRow("full-width") << "Ｃ1"
                                    << "ｃ1" << false;
        QTest::newRow("longer") << "C1"
                                << "C10" << false;
        QTest::newRow("empty") << ""
                               << "" << true;
    }
    void sameFolded() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(imports::SameFolded(a, b), same);
        QCOMPARE(imports::SameFolded(b, a), same);
    }
};

QTEST_GUILESS_MAIN(TestFoldedKeys)
#include "test_foldedkeys.moc"
