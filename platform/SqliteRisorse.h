// Owners of raw SQLite handles: a connection closed and a statement finalized
// when their owner goes, on every path out.
#pragma once

#include <sqlite3.h>

#include <memory>

namespace sorvi {

struct ChiudiSqlite {
    // Closes db; with statements still open the close waits for them.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizzaSqlite {
    // Finalizes st.
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};

using SqliteDb = std::unique_ptr<sqlite3, ChiudiSqlite>;
using SqliteStmt = std::unique_ptr<sqlite3_stmt, FinalizzaSqlite>;

}  // namespace sorvi
