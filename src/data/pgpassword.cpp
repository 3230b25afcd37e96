// Whether a password lets this desk in, asked of the server before the setting takes it.

#include <libpq-fe.h>

#include "data/engine.h"
#include "data/pgconnection.h"

namespace data {

bool ServerAcceptsPassword(const QString& password, QString& error) {
    PGconn* conn = OpenServer({DatabaseServer(), password}, error);
    if (!conn) return false;
    PQfinish(conn);
    return true;
}

}  // namespace data
