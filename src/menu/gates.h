// Which roles each item of the main window's menus opens to.
#pragma once

#include "core/screenlist.h"
#include "shared/access.h"

namespace menu {

// Whether a role opens an item, asked of the operator's access.
using Opens = bool (*)(const shared::Access&);

// The gate of an item that opens to the roles for which `opens` holds: the others are told
// which roles it is kept for.
core::Gate OpenTo(Opens opens);

// The roles' reaches the menus are built from.
bool KeepsAccounts(const shared::Access& access);    // the accounts screen
bool ReadsEveryClass(const shared::Access& access);  // the windows of every class's records
bool KeepsScores(const shared::Access& access);      // the whole-class score entry
template <shared::Operation operation>
bool Performs(const shared::Access& access) {
    return shared::Allows(access, operation);
}

}  // namespace menu
