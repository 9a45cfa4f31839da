// The windows that host-facing verbs open, bound when the plug-in loads: the
// verbs live below the windows layer and reach them only through these.
#include <string>

#include "browser/ImplItfComando.h"
#include "platform/Dialoghi.h"
#include "ui/guidata/ImportazioneGuidata.h"

namespace {

const bool finestreLegate = [] {
    sorvi::Comando::ImpostaImportazioneGuidata(
        [](const std::string& connessione) {
            return sorvi::MostraImportazioneGuidata(connessione, sorvi::FinestraAttiva());
        });
    return true;
}();

}  // namespace
