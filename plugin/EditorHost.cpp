/*
 * Binds the editor to the plug-in: InstallaEditorHost fills the seams the editor calls through
 * (showing, freeing, pages, guided import, component state, connection names, latest container),
 * and RimuoviEditorHost empties the three seams set through Imposta calls.
 */
#include "plugin/EditorHost.h"

#include "plugin/Avvio.h"
#include "plugin/ImplItfContainer.h"
#include "plugin/ImplItfOggetti.h"
#include "platform/RifCom.h"
#include "ui/DialoghiQt.h"
#include "ui/editor/ConnessioniListino.h"
#include "ui/editor/ContainerRecente.h"
#include "ui/editor/EditorEtichette.h"
#include "ui/editor/EditorGlobale.h"
#include "ui/editor/ImmaginiEditor.h"
#include "ui/editor/PagineImmaginiEditor.h"
#include "ui/guidata/ImportazioneGuidata.h"

namespace sorvi {

namespace {

// The most recent container, with a reference of its own for one command.
class ContainerRecenteHost final : public editor::IContainerRecente {
public:
    // AddRef pairs with the Release that RifCom's deleter makes when the wrapper goes, so the
    // container stays alive for the command even if the export replaces it.
    explicit ContainerRecenteHost(TSorviContainer* c) : c_(c) { c_->AddRef(); }
    bool IsLinguettaNascosta(const std::string& descrizione) override { return c_->IsLinguettaNascosta(descrizione); }
    std::string IsVisibilePerFiltri(const std::string& codice) override { return c_->IsVisibilePerFiltri(codice); }

private:
    RifCom<TSorviContainer> c_;
};

// The container the export made last, when it is one of ours.
std::unique_ptr<editor::IContainerRecente> ApriContainerRecente() {
    // dynamic_cast gives null for a container of another type, and then nothing is answered.
    auto* c = dynamic_cast<TSorviContainer*>(UltimoContainer());
    if (!c) return nullptr;
    return std::make_unique<ContainerRecenteHost>(c);
}

}  // namespace

void InstallaEditorHost() {
    ModuliEsterni& m = Moduli();
    m.MostraEditor = [] { return editor::MostraEditor(); };
    m.LiberaEditor = [] { editor::LiberaEditor(); };
    RegistraPagineEtichette();
    editor::RegistraPagineImmagini();
    // "Importa, Confronta, Esporta " opens the guided window on the editor's list.
    ImpostaApriGuidata([](const std::string& conn) { MostraImportazioneGuidata(conn, FinestraAttiva()); });
    // The editor keeps a pointer to the process-wide flag, which destroySorvi clears so the next
    // opening initialises components again.
    editor::ImpostaStatoComponenti(&Processo().ComponentiInizializzati);
    editor::ImpostaFonteOgivo([] {
        std::array<std::string, 11> a;
        const auto& o = ConnessioniOgivo();
        // The editor takes exactly 11 names: extra connections are dropped, missing ones stay
        // empty strings.
        for (std::size_t i = 0; i < a.size() && i < o.size(); ++i) a[i] = o[i];
        return a;
    });
    editor::ImpostaFonteContainerRecente(ApriContainerRecente);
}

void RimuoviEditorHost() {
    ImpostaApriGuidata(nullptr);
    editor::ImpostaFonteOgivo({});
    editor::ImpostaFonteContainerRecente({});
}

}  // namespace sorvi
