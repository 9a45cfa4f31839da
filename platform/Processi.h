// Running other programs: always by argument vector, never through a shell,
// so that no character of an argument can change what runs.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi {

// How a program run ended.
struct EsitoProcesso {
    bool avviato = false;  // false: the program could not be started (errore tells why)
    int codice = -1;       // exit code; 128 + the signal when a signal ended it
    std::string errore;
};

// Runs argomenti[0] (looked up on PATH when it holds no "/") with the others
// as its arguments, each passed literally, and waits for its end. While it
// runs, mentreAttende (when given) is called about every 50 ms, so that the
// caller can process its window messages. An empty vector does not start.
EsitoProcesso EseguiProgramma(const std::vector<std::string>& argomenti,
                              const std::function<void()>& mentreAttende = {});

// Opens a document with the desktop's program for it (xdg-open), without
// waiting for that program; false when the opener could not be started.
bool ApriDocumento(const std::string& file);

// Whether the system would run a file of this name when asked to open it: its
// extension (after trailing blanks and dots are dropped, any case) is that of
// a program, a script or a launcher. Such files are never opened nor written
// from stored data.
bool NomeFileEseguibile(std::string_view nome);

// Test hook: the pause between two looks at a running program (nullptr puts
// the real sleep back).
void ImpostaPausaProcessi(std::function<void(std::chrono::milliseconds)> pausa);

}  // namespace sorvi
