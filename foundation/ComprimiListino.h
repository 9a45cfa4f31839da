// Compaction of a SQLite list file: checked first, rebuilt aside, put in place.
#pragma once

#include <string>

namespace sorvi {

enum class EsitoCompressione { Fatto, FileDiRete, IntegritaFallita, Errore };

// Checks the list file (integrity check) and, only when it is sound, writes
// a compacted copy beside it ("VACUUM INTO" a temporary name in the same
// folder) that replaces the file by a rename. A network path ("\\" or "//")
// is refused untouched. messaggio receives the check's report or the error.
// Nothing may hold the file open for writing meanwhile.
EsitoCompressione ComprimiListinoSQLite(const std::string& file, std::string& messaggio);

}  // namespace sorvi
