// Access lists (.mdb) reach the connection layer as a private read-only
// SQLite snapshot. The Access file is parsed by the helper program sorvi-mdb,
// installed beside the plug-in, in a child process with time and memory
// limits: a damaged file can crash or hang it, never the host.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/Processi.h"

namespace sorvi {

// An Access file that is missing, unreadable or damaged.
class ErroreAccess : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole message when the reader crashed or hit a limit.
inline constexpr const char* MessaggioAperturaFallita = "Apertura listino fallita";

// The reader's limits for an Access file of `byte` bytes: processor time 3 s
// plus 1 s per megabyte begun, wall clock 5 s plus 1 s per megabyte begun,
// memory eight times the file and never under 512 MiB. The reader takes well
// under a tenth of that (about 0.1 s per megabyte), so the largest real
// lists open, while a damaged file that sends it into a loop fails within
// seconds (a 3 MB file: 6 s of processor, 8 s in all).
LimitiProcesso LimitiLettoreAccess(std::uintmax_t byte);

// How the reader runs. Tests change it (a program standing in for the
// reader, fixed limits).
struct LettoreAccessEsterno {
    std::string programma;  // empty: "sorvi-mdb" in the folder of the code running now
    std::optional<LimitiProcesso> limiti;  // empty: LimitiLettoreAccess of the file's size
};
LettoreAccessEsterno& LettoreAccess();

// Makes a read-only SQLite snapshot of every user table of the Access file
// `fileMdb` through the reader program. It is written in `cartella` (empty:
// the user's private temporary folder, CartellaTemp) under a new name, left
// with mode 0400, and its path is answered; the caller removes it when done.
// Throws ErroreAccess: with the reader's reason for a missing, unreadable or
// damaged file it recognised, with MessaggioAperturaFallita alone when the
// reader crashed, hit a limit or could not run (the details go to the host
// log). Throws std::runtime_error when the snapshot cannot be written. The
// first lines the reader wrote on its standard error go to the host log;
// nothing of it reaches the host's own streams.
// Nothing is left behind on failure.
std::string CreaSnapshotAccess(const std::string& fileMdb, const std::string& cartella = {});

}  // namespace sorvi
