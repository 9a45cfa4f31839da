// The editor after its two highlight commands, on the demo host's sample
// list: hidden folders flagged in the label tree and each code's reason in
// the codes list's third column, answered by a stand-in of the host's most
// recent container. Also the editor with its registry and translations.
#include <QTreeWidget>
#include <map>
#include <string>

#include "tests/schermate/Schermate.h"
#include "ui/editor/ContainerRecente.h"
#include "ui/editor/EditorEtichette.h"
#include "ui/editor/FormEdit.h"

namespace sorvi::schermate {
namespace {

// Hides two folders and gives the kitchen base units mixed reasons.
class ContainerEsempio final : public editor::IContainerRecente {
public:
    bool IsLinguettaNascosta(const std::string& descrizione) override {
        return descrizione == "Pensili" || descrizione == "Specchiere";
    }
    std::string IsVisibilePerFiltri(const std::string& codice) override {
        static const std::map<std::string, std::string> motivi = {
            {"B45", ""}, {"B45C", "FILTRO DLL"}, {"B60", ""}, {"B60C", "FILTRO MODELLO"}, {"B60L", ""}, {"B90", ""}};
        const auto it = motivi.find(codice);
        return it == motivi.end() ? "NON TROVATO" : it->second;
    }
};

SORVI_SCHERMATA("editor_evidenzia", []() -> QWidget* {
    if (!ApriListinoEsempio()) return nullptr;
    editor::ImpostaFonteContainerRecente([] { return std::make_unique<ContainerEsempio>(); });
    auto* f = new editor::TFormEdit;
    auto* pagina = new TEditorEtichette(f);
    pagina->InserisciIn(*f);
    f->resize(1280, 760);
    f->show();  // opens the host's main list and fills the label trees
    pagina->TVMain()->expandAll();
    f->SelezionaLinguetta({{10, 20}, false, 0});
    pagina->EvidenziaNascoste();
    f->EvidenziaVisibilit1Click();
    editor::ImpostaFonteContainerRecente({});
    return f;
});

// The registry page beside the codes, with the translations of the chosen
// tab's value in its grid; the window's settings are fresh, as at a first run.
SORVI_SCHERMATA("editor_traduzioni", []() -> QWidget* {
    if (!ApriListinoEsempio()) return nullptr;
    auto* f = new editor::TFormEdit;
    auto* pagina = new TEditorEtichette(f);
    pagina->InserisciIn(*f);
    f->resize(1280, 760);
    f->show();
    f->PagineRecord()->setCurrentWidget(pagina->PaginaAnagrafica());
    QTreeWidget* albero = pagina->TVMain();
    albero->expandAll();
    const auto basi = albero->findItems("Basi", Qt::MatchExactly | Qt::MatchRecursive);
    if (!basi.isEmpty()) albero->setCurrentItem(basi.front());
    return f;
});

}  // namespace
}  // namespace sorvi::schermate
