// Statements run by tests straight on a SQLite list file.
#pragma once

#include <string>

#include "platform/SqliteRisorse.h"
#include <vector>

namespace sorvi::prova {

// Runs sql (one or more statements) on the SQLite file; a failure to open or
// to run is a failure of the running test, naming the statement.
void EseguiSql(const std::string& file, const std::string& sql);

// Every row of sql on the SQLite file, its columns joined by "|" ("NULL" for
// Null, any other value as its bytes); a failure to open or to prepare is a
// failure of the running test, naming the statement.
std::vector<std::string> RigheSql(const std::string& file, const std::string& sql);

// Opens the existing SQLite file for reading and writing; std::runtime_error when it cannot.
SqliteDb ApriDb(const std::string& file);

// The rows of sql on an open handle, each cell as text ("NULL" for Null);
// std::runtime_error with SQLite's message when the statement cannot be prepared.
std::vector<std::vector<std::string>> RigheDb(sqlite3* db, const std::string& sql);

}  // namespace sorvi::prova
