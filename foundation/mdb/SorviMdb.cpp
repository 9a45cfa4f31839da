// sorvi-mdb FILE.mdb SNAPSHOT.sqlite: writes every user table of the Access
// file into the existing, empty SQLite file. The plug-in runs it in a child
// process with time and memory limits, so that the Access file is parsed here
// and never in the host. Exit 0: done; 1: the Access file is missing or
// damaged; 2: the snapshot could not be written. On failure the reason is
// the one line on standard output.
#include <unistd.h>

#include <cstring>
#include <exception>
#include <string>

#include "foundation/mdb/LettoreMdb.h"

namespace {

// Writes the reason on the descriptor the parent reads; answers codice.
int Rispondi(int uscita, int codice, const std::string& motivo) {
    const std::string riga = motivo + "\n";
    const ssize_t n = ::write(uscita, riga.data(), riga.size());
    (void)n;
    return codice;
}

}  // namespace

int main(int argc, char** argv) {
    // What the library prints goes to standard error: the real output carries our answer alone.
    const int uscita = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    if (argc != 3) return Rispondi(uscita, 2, "uso: sorvi-mdb FILE.mdb SNAPSHOT.sqlite");
    try {
        sorvi::ScriviSnapshotAccess(argv[1], argv[2]);
        return 0;
    } catch (const sorvi::ErroreAccess& e) {
        return Rispondi(uscita, 1, e.what());
    } catch (const std::exception& e) {
        return Rispondi(uscita, 2, e.what());
    }
}
