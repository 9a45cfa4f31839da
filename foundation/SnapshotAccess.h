// Access lists (.mdb) reach the connection layer as a private read-only
// SQLite snapshot. The Access file is parsed by the helper program sorvi-mdb,
// installed beside the plug-in, in a child process with time and memory
// limits: a damaged file can crash or hang it, never the host.
#pragma once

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

// How the reader runs. Tests change it (a program standing in for the
// reader, shorter limits); the defaults serve the largest real lists.
struct LettoreAccessEsterno {
    std::string programma;  // empty: "sorvi-mdb" in the folder of the code running now
    LimitiProcesso limiti{std::size_t{2} << 30, std::chrono::seconds(120), std::chrono::seconds(300)};
};
LettoreAccessEsterno& LettoreAccess();

// Makes a read-only SQLite snapshot of every user table of the Access file
// `fileMdb` through the reader program. It is written in `cartella` (empty:
// the user's private temporary folder, CartellaTemp) under a new name, left
// with mode 0400, and its path is answered; the caller removes it when done.
// Throws ErroreAccess: with the reader's reason for a missing, unreadable or
// damaged file it recognised, with MessaggioAperturaFallita alone when the
// reader crashed, hit a limit or could not run (the details go to the host
// log). Throws std::runtime_error when the snapshot cannot be written.
// Nothing is left behind on failure.
std::string CreaSnapshotAccess(const std::string& fileMdb, const std::string& cartella = {});

}  // namespace sorvi
