#include "menu/gates.h"

#include <QStringList>

#include "base/text.h"

namespace menu {

namespace {

// The tooltip of an item the operator's role does not open.
constexpr auto kClosed = "%1不能使用此项, 仅限%2";
constexpr auto kRolesSeparator = "、";

constexpr shared::Role kRoles[] = {shared::Role::Administrator, shared::Role::Registrar,
                                   shared::Role::Teacher, shared::Role::Reader};

}  // namespace

core::Gate OpenTo(Opens opens) {
    return [opens](const shared::Access& access) -> QString {
        if (opens(access)) return {};
        // The roles named are worked out from the same test, so the words cannot drift from
        // what the menu does.
        QStringList openTo;
        for (shared::Role role : kRoles)
            if (opens(shared::Access{role, access.classes})) openTo << shared::RoleName(role);
        return base::Text(kClosed).arg(shared::RoleName(access.role),
                                       openTo.join(base::Text(kRolesSeparator)));
    };
}

bool KeepsAccounts(const shared::Access& access) {
    return shared::AllowsWrite(access, QStringLiteral("user_Form"));
}

bool ReadsEveryClass(const shared::Access& access) { return access.role != shared::Role::Teacher; }

bool KeepsScores(const shared::Access& access) {
    return shared::AllowsWrite(access, QStringLiteral("score_Form"));
}

}  // namespace menu
