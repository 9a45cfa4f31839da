// Compaction of a SQLite list file: checked first, then rebuilt in place.
#pragma once

#include <string>

namespace sorvi {

enum class EsitoCompressione { Fatto, FileDiRete, IntegritaFallita, Errore };

// Checks the list file (integrity check) on a list connection of its own
// and, only when it is sound, compacts it in place (VACUUM): the file stays
// the one other connections hold open, with its mode and links, and a
// failure leaves it as it was. A list another connection is reading or
// writing meanwhile fails as locked. A network path ("\\" or "//") is
// refused untouched. messaggio receives the check's report or the error.
EsitoCompressione ComprimiListinoSQLite(const std::string& file, std::string& messaggio);

}  // namespace sorvi
