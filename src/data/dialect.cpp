/*
 * Gives SQLite a collation that orders UTF-8 texts by their bytes alone.
 */
#include "data/dialect.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace data {

namespace {

int CompareBytes(void*, int leftSize, const void* left, int rightSize, const void* right) {
    const int common = std::min(leftSize, rightSize);
    const int order = common > 0 ? std::memcmp(left, right, static_cast<size_t>(common)) : 0;
    // When the common bytes agree, the shorter sorts first: "ab" against "abc" gives 2 - 3 = -1.
    return order != 0 ? order : leftSize - rightSize;
}

}  // namespace

void RegisterByteOrder(sqlite3* db) {
    sqlite3_create_collation_v2(db, "C", SQLITE_UTF8, nullptr, &CompareBytes, nullptr);
}

}  // namespace data
