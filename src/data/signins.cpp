#include "data/signins.h"

namespace data {

namespace {

// The window reads the newest first and narrows by name and by day; the next number is the
// greatest one's successor.
constexpr const char* kIndexStatements[] = {
    "CREATE INDEX IF NOT EXISTS signin_Form_signin_Time ON signin_Form (signin_Time)",
    "CREATE INDEX IF NOT EXISTS signin_Form_signin_User ON signin_Form (signin_User)",
    "CREATE INDEX IF NOT EXISTS signin_Form_signin_No ON signin_Form (signin_No)",
};

// The desks add attempts and read them; none may change or remove one (the prune runs as the
// tables' owner). The desks are the roles the owner let read the history; a database made
// before the log gets the grant when its owner first runs the program or the admin tool.
constexpr auto kDesksGrant =
    "DO $$ DECLARE r regrole; BEGIN FOR r IN SELECT DISTINCT a.grantee::regrole FROM pg_class "
    "c, aclexplode(c.relacl) a WHERE c.oid = to_regclass('history_form') AND a.privilege_type "
    "= 'SELECT' AND a.grantee <> c.relowner AND a.grantee <> 0 LOOP EXECUTE format('GRANT "
    "SELECT, INSERT ON signin_Form TO %s', r); END LOOP; END $$";

QStringList IndexStatements() {
    QStringList statements;
    for (const char* statement : kIndexStatements) statements << QString::fromLatin1(statement);
    return statements;
}

}  // namespace

QStringList SignInStatements() { return IndexStatements(); }

QStringList ServerSignInStatements() {
    return IndexStatements() + QStringList{QString::fromLatin1(kDesksGrant)};
}

}  // namespace data
