// The process-wide values that start-up and unload reset, and the hooks the
// units that arrive later plug in. Kept below the plug-in so that the lists
// and the article library read them; the plug-in (plugin/Avvio.h) resets them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sorvi {

// ---- Process-wide values ----------------------------------------------------------------

// Set to these at start-up and at unload. Read and written by the units named.
struct ValoriProcesso {
    bool SorviCreato = false;             // the created state (createSorvi .. destroySorvi)
    bool EscludiSist = false;             // from CMP_ESCLUDISIST (container; script writer)
    bool NascondiCodici = false;          // from CMP_NASCONDICODICI (container; code lists)
    std::int32_t ContatoreSchede = 1;     // numbers the editor's temporary sheet files
    std::string ModalitaCorrente;         // cached "modalita" of the host's settings file
    std::string NomeNonGraficato;         // set by each container; default creation script
    bool ComponentiInizializzati = false; // the editor's component initialisation ran
};
ValoriProcesso& Processo();

// The eleven technical fields of a compound, in order (read by queryListino).
inline constexpr std::array<std::string_view, 11> CampiTecnici = {
    "CodProduttore", "XReale", "YReale", "ZReale", "Prezzo", "CodLavorazione",
    "XLav", "YLav", "ZLav", "FileSat", "Nota"};

// ---- Units that arrive later --------------------------------------------------------------

// What the editor window and the article library plug in; an empty function
// means that unit is not there. Installed by those units; kept across unload.
struct ModuliEsterni {
    // Opens the editor window, making it when there is none; false when it
    // cannot be shown (logged). May throw.
    std::function<bool()> MostraEditor;
    // Frees the editor window when it exists (the next MostraEditor makes a new one).
    std::function<void()> LiberaEditor;
    // Unloads the article library when it is loaded.
    std::function<void()> ScaricaLibreriaArticoli;
    // Sends an event to the host's event sink (set by the plug-in at start-up).
    std::function<void(std::int32_t ttype, const std::string& msg)> NotificaEvento;
};
ModuliEsterni& Moduli();

}  // namespace sorvi
