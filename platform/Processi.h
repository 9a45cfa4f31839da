// Running other programs: always by argument vector, never through a shell,
// so that no character of an argument can change what runs.
#pragma once

#include <chrono>
#include <cstddef>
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
    bool scaduto = false;  // killed for outliving LimitiProcesso::durata
    std::string uscita;    // what it wrote on its standard output (EseguiProgrammaLimitato)
    std::string errori;    // the start of what it wrote on its standard error (EseguiProgrammaLimitato)
};

// Limits for a program that reads data nobody vouches for. Zero: no limit.
struct LimitiProcesso {
    std::size_t memoria = 0;                // address space, bytes (RLIMIT_AS)
    std::chrono::seconds cpu{0};            // processor time (RLIMIT_CPU)
    std::chrono::milliseconds durata{0};    // wall clock: then it is killed
};

// Runs argomenti[0] (looked up on PATH when it holds no "/") with the others
// as its arguments, each passed literally, and waits for its end. While it
// runs, mentreAttende (when given) is called about every 50 ms, so that the
// caller can process its window messages. An empty vector does not start.
EsitoProcesso EseguiProgramma(const std::vector<std::string>& argomenti,
                              const std::function<void()>& mentreAttende = {});

// Runs the program at the path argomenti[0] (no PATH look-up) with the
// others as its arguments, in a child that takes the limits (and no core
// dump) before the program starts, reads /dev/null as standard input, and
// whose standard output is kept in esito.uscita (at most maxUscita bytes) and
// standard error in esito.errori (at most maxErrori bytes); the rest of each
// is read and dropped, so that nothing of it reaches this process's own
// streams. Waits for its end; past limiti.durata the child is killed with
// SIGKILL (esito.scaduto).
EsitoProcesso EseguiProgrammaLimitato(const std::vector<std::string>& argomenti, const LimitiProcesso& limiti,
                                      std::size_t maxUscita = 64 * 1024, std::size_t maxErrori = 4 * 1024);

// The program nome in the folder of the file holding this code (the plug-in,
// or a test program), where helper programs are installed; empty when unknown.
std::string ProgrammaAccanto(const std::string& nome);

// How a program run ended, in words for a log.
std::string DescriviEsito(const EsitoProcesso& e);

// Opens a document with the desktop's program for it (xdg-open), without
// waiting for that program; false when the opener could not be started.
bool ApriDocumento(const std::string& file);

// Whether the system would run a file of this name when asked to open it: its
// extension (after trailing blanks and dots are dropped, any case) is that of
// a program, a script or a launcher. Such files are never opened nor written
// from stored data.
bool NomeFileEseguibile(std::string_view nome);

}  // namespace sorvi
