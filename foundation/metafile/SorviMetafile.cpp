// sorvi-metafile FILE W H X Y RW RH: draws the Windows metafile (WMF or EMF)
// FILE on a transparent W x H canvas, stretched into the rectangle at X, Y of
// RW x RH, and writes the answer of foundation/metafile/RispostaMetafile.h
// on standard output. The picture control runs it in a child process with
// time and memory limits, so that the converters parse the file here and
// never in the host. Exit 0: done; 3: the metafile is refused, the reason
// the one line on standard output; 2: wrong use.
#include <unistd.h>

#include <QGuiApplication>
#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>

#include "foundation/metafile/ConvertiMetafile.h"
#include "foundation/metafile/RispostaMetafile.h"
#include "platform/FileEsterno.h"

namespace {

// The largest canvas drawn (as the picture control's): 64 Mpixel.
constexpr std::int64_t kMaxPixel = std::int64_t{1} << 26;

// Writes n bytes whole on the descriptor the parent reads.
bool Scrivi(int uscita, const char* dati, std::size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(uscita, dati, n);
        if (k <= 0) return false;
        dati += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// Ends the process at once with codice: what the libraries keep goes with it,
// and no leak report of theirs changes the exit code.
[[noreturn]] void Fine(int uscita, int codice, const std::string& testo) {
    Scrivi(uscita, testo.data(), testo.size());
    ::_exit(codice);
}

// A decimal argument within [minimo, massimo]; false when it is not one.
bool Numero(std::string_view s, int& v, int minimo, int massimo) {
    const auto [fine, errore] = std::from_chars(s.data(), s.data() + s.size(), v);
    return errore == std::errc() && fine == s.data() + s.size() && v >= minimo && v <= massimo;
}

}  // namespace

int main(int argc, char** argv) {
    // What the libraries print goes to standard error: the real output carries our answer alone.
    const int uscita = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    int W = 0, H = 0, x = 0, y = 0, rw = 0, rh = 0;
    if (argc != 8 || !Numero(argv[2], W, 1, kMax) || !Numero(argv[3], H, 1, kMax) || !Numero(argv[4], x, kMin, kMax) ||
        !Numero(argv[5], y, kMin, kMax) || !Numero(argv[6], rw, 0, kMax) || !Numero(argv[7], rh, 0, kMax) ||
        std::int64_t{W} * H > kMaxPixel)
        Fine(uscita, 2, "uso: sorvi-metafile FILE W H X Y RW RH\n");
    try {
        std::string dati;
        try {
            dati = sorvi::LeggiFileEsterno(argv[1], sorvi::LimiteFileEsterno);
        } catch (const std::exception& e) {
            Fine(uscita, sorvi::kMetafileRifiutato, std::string(e.what()) + "\n");
        }
        const auto svg = sorvi::MetafileInSvg(reinterpret_cast<const std::uint8_t*>(dati.data()), dati.size());
        if (!svg) Fine(uscita, sorvi::kMetafileRifiutato, "Metafile non valido\n");
        // Nothing is shown: the fonts and the painting need an application, no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int qtArgc = 1;
        char* qtArgv[] = {argv[0], nullptr};
        QGuiApplication app(qtArgc, qtArgv);
        const auto im = sorvi::DisegnaSvg(*svg, W, H, QRect(x, y, rw, rh));
        if (!im) Fine(uscita, sorvi::kMetafileRifiutato, "Disegno del metafile non riuscito\n");
        const std::string testa =
            std::string(sorvi::kTestaRispostaMetafile) + std::to_string(W) + " " + std::to_string(H) + "\n";
        if (!Scrivi(uscita, testa.data(), testa.size())) ::_exit(2);
        for (int r = 0; r < H; ++r)
            if (!Scrivi(uscita, reinterpret_cast<const char*>(im->constScanLine(r)), static_cast<std::size_t>(W) * 4))
                ::_exit(2);
        ::_exit(0);
    } catch (const std::exception& e) {
        Fine(uscita, 2, std::string(e.what()) + "\n");
    }
}
