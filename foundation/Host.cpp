// Placeholder binding: no engine yet.
#include "foundation/Host.h"

#include <memory>

#include "platform/Dialoghi.h"
#include "platform/Libreria.h"

namespace sorvi {

void CaricaHost() {}
bool HostAttivo() { return false; }

TIniFile& GetIniFile() {
    static TIniFile ini(CartellaProgramma() + "sorvi.ini");
    return ini;
}

void LogHost(const std::string&) {}

void Messaggio(const std::string& testo) {
    Dialoghi().Messaggio("Sorvi", testo, IconaDialogo::Nessuna, Pulsanti::Ok);
}

std::optional<std::string> VariabileTesto(const std::string&) { return std::nullopt; }
std::optional<double> VariabileNumero(const std::string&) { return std::nullopt; }
bool FlagHost(const std::string& nome) {
    auto v = VariabileNumero(nome);
    return v && *v > 0.5;
}

}  // namespace sorvi
