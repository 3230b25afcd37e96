#pragma once

#include <QString>

namespace bench {

// Starts a PostgreSQL cluster of the benchmark's own in the folder `state` (the project's
// throwaway-server script) and copies the school's `file` into it, its find keys with it.
// Returns the server's connection text; empty, with the reason on stderr, when either fails.
QString StartServerWithSchool(const QString& file, const QString& state);

// Stops the cluster that StartServerWithSchool started in `state`.
void StopServer(const QString& state);

}  // namespace bench
