// A SQLite file system over the default one (as it is when a connection
// opens) whose temporary files (the
// temporary database, sort files, statement journals, transient tables) stop
// growing at a limit: a write past it fails as a full disk. Every other file
// passes through unchanged. Connections that run SQL from outside (a list's
// views and triggers) open with it, so such SQL cannot fill the disk.
#pragma once

#include <cstdint>

namespace sorvi {

// The name to give sqlite3_open_v2: the wrapper of the current default file
// system, registered on first use (never as the default) and kept until this
// code is unloaded or the process ends; nothing when none can be made.
const char* VfsTemporaneiLimitati();

// The most bytes a temporary file opened on this thread from now on may hold
// (a file keeps the limit it was opened with); until set, LimiteTemporaneiIniziale.
void ImpostaLimiteTemporanei(std::int64_t byte);
inline constexpr std::int64_t LimiteTemporaneiIniziale = std::int64_t{256} << 20;

// Whether a temporary file refused a write on this thread since the last call
// (the flag is cleared by asking).
bool TemporaneiRifiutati();

}  // namespace sorvi
