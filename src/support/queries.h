#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>

#include "base/text.h"

namespace screens::support {

// A screen's query: the statement of all rows narrowed by each condition whose criterion the
// operator gave, joined by "and" in the order of the conditions.
template <std::size_t N>
QString Narrowed(const char* allRows, const std::array<const char*, N>& conditions,
                 const std::array<bool, N>& used) {
    QStringList chosen;
    for (std::size_t c = 0; c < N; ++c)
        if (used[c]) chosen << base::Text(conditions[c]);
    QString statement = base::Text(allRows);
    if (!chosen.isEmpty())
        statement += QStringLiteral(" where ") + chosen.join(QStringLiteral(" and "));
    return statement;
}

// The same, each condition used when its value is not empty; those values in `bound`, in the
// order of the conditions.
template <std::size_t N>
QString NarrowedBy(const char* allRows, const std::array<const char*, N>& conditions,
                   const std::array<QString, N>& values, QStringList& bound) {
    std::array<bool, N> used{};
    bound.clear();
    for (std::size_t c = 0; c < N; ++c) {
        used[c] = !values[c].isEmpty();
        if (used[c]) bound << values[c];
    }
    return Narrowed(allRows, conditions, used);
}

// Every query Narrowed makes of the conditions that binds a value: one per non-empty choice.
template <std::size_t N>
QStringList EveryNarrowing(const char* allRows, const std::array<const char*, N>& conditions) {
    QStringList statements;
    for (unsigned mask = 1; mask < (1u << N); ++mask) {
        std::array<bool, N> used{};
        for (std::size_t c = 0; c < N; ++c) used[c] = (mask >> c) & 1u;
        statements << Narrowed(allRows, conditions, used);
    }
    return statements;
}

}  // namespace screens::support
