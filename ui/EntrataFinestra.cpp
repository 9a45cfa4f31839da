/*
 * Reports the failure of a window entry: one host-log line, then, unless mostra is false, an error
 * box with the window's translated words and the cause.
 */
#include "ui/EntrataFinestra.h"

#include <algorithm>

#include "foundation/UnitTraduciMdb.h"
#include "platform/Dialoghi.h"

namespace sorvi {

void SegnalaErroreEntrata(const char* sezione, const std::string& errore, bool mostra) noexcept {
    try {
        std::string riga = errore.empty() ? std::string("errore sconosciuto") : errore;
        // Newlines become spaces for the log line only; the box below keeps the cause's own line
        // breaks.
        std::replace(riga.begin(), riga.end(), '\n', ' ');
        LogHost(std::string(sezione) + ": operazione interrotta: " + riga);
        if (!mostra) return;
        std::string testo = TraduciTesto(sezione, "Operazione non riuscita");
        if (!errore.empty()) testo += ":\n" + errore;
        Dialoghi().Messaggio(TitoloProdotto, testo, IconaDialogo::Errore, Pulsanti::Ok);
    } catch (...) {
        // Nothing more can be told: the entry still must not throw.
    }
}

}  // namespace sorvi
