// sorvi-xls FILE.xls BYTEFILE RIGHE COLONNE CELLE [FOGLIO]: writes on standard
// output the sheet names of the workbook, or with FOGLIO (from 0) that sheet
// read whole, in the answer format of interchange/CartellaExcelXls.h. The
// workbook reader runs it in a child process with time and memory limits.
// Exit 0: done; 3: the workbook is refused, the reason the one line on
// standard output; 2: wrong use.
#include <unistd.h>

#include <charconv>
#include <exception>
#include <string>
#include <string_view>

#include "interchange/xls/LettoreXls.h"
#include "platform/FileEsterno.h"

namespace {

// Not 1: a sanitizer that stops the program answers 1.
constexpr int kRifiutata = 3;

// Writes testo whole on the descriptor the parent reads; answers codice.
int Rispondi(int uscita, int codice, const std::string& testo) {
    std::size_t fatto = 0;
    while (fatto < testo.size()) {
        const ssize_t n = ::write(uscita, testo.data() + fatto, testo.size() - fatto);
        if (n <= 0) return 2;
        fatto += static_cast<std::size_t>(n);
    }
    return codice;
}

// A decimal argument; false when it is not one.
bool Numero(std::string_view s, std::size_t& v) {
    const auto [fine, errore] = std::from_chars(s.data(), s.data() + s.size(), v);
    return errore == std::errc() && fine == s.data() + s.size();
}

}  // namespace

int main(int argc, char** argv) {
    // What the library prints goes to standard error: the real output carries our answer alone.
    const int uscita = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    sorvi::LimitiCartella limiti;
    std::size_t foglio = 0;
    if ((argc != 6 && argc != 7) || !Numero(argv[2], limiti.byteFile) || !Numero(argv[3], limiti.righe) ||
        !Numero(argv[4], limiti.colonne) || !Numero(argv[5], limiti.celle) || (argc == 7 && !Numero(argv[6], foglio)))
        return Rispondi(uscita, 2, "uso: sorvi-xls FILE.xls BYTEFILE RIGHE COLONNE CELLE [FOGLIO]\n");
    try {
        std::string dati;
        try {
            dati = sorvi::LeggiFileEsterno(argv[1], limiti.byteFile);
        } catch (const std::exception&) {
            throw sorvi::ErroreCartella(std::string("File Excel non trovato o non leggibile: ") + argv[1]);
        }
        auto cartella = sorvi::ApriXls(argv[1], dati, limiti);
        const auto nomi = cartella->NomiFogli();
        if (argc == 6) return Rispondi(uscita, 0, sorvi::RispostaNomiXls(nomi));
        if (foglio >= nomi.size()) throw sorvi::ErroreCartella("Foglio Excel non leggibile");
        return Rispondi(uscita, 0, sorvi::RispostaFoglioXls(cartella->Leggi(foglio)));
    } catch (const sorvi::ErroreCartella& e) {
        return Rispondi(uscita, kRifiutata, std::string(e.what()) + "\n");
    } catch (const std::exception& e) {
        return Rispondi(uscita, 2, std::string(e.what()) + "\n");
    }
}
