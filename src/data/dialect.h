#pragma once

// The statements are written once for both engines, in the words both read alike: "?"
// markers, texts compared as their columns compare them, and the byte order named "C", the
// server's name for it, which every file connection knows as well. The few statements the
// engines must still spell differently (a list of distinct texts, which the server's
// collation would merge further than the file's) give both forms side by side, and the data
// layer runs the one of the engine in use.

#include <QString>

struct sqlite3;

namespace data {

struct EngineStatement {
    const char* file;
    const char* server;
};

// The form of `statement` for the engine of the current database (the façade, database.cpp).
QString ForEngine(const EngineStatement& statement);

// Gives a file connection the collation "C": the bytes in order, as its BINARY.
void RegisterByteOrder(sqlite3* db);

}  // namespace data
