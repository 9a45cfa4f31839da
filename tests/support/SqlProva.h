// Statements run by tests straight on a SQLite list file.
#pragma once

#include <string>

namespace sorvi::prova {

// Runs sql (one or more statements) on the SQLite file; a failure to open or
// to run is a failure of the running test, naming the statement.
void EseguiSql(const std::string& file, const std::string& sql);

}  // namespace sorvi::prova
