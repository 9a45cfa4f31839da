#include "plugin/EditorHost.h"

#include "plugin/Avvio.h"
#include "plugin/ImplItf.h"
#include "ui/DialoghiQt.h"
#include "ui/editor/ConnessioniListino.h"
#include "ui/editor/EditorEtichette.h"
#include "ui/editor/EditorGlobale.h"
#include "ui/editor/ImmaginiEditor.h"
#include "ui/editor/PagineImmaginiEditor.h"
#include "ui/guidata/ImportazioneGuidata.h"

namespace sorvi {

void InstallaEditorHost() {
    ModuliEsterni& m = Moduli();
    m.MostraEditor = [] { editor::MostraEditor(); };
    m.LiberaEditor = [] { editor::LiberaEditor(); };
    RegistraPagineEtichette();
    editor::RegistraPagineImmagini();
    // "Importa, Confronta, Esporta " opens the guided window on the editor's list.
    ImpostaApriGuidata([](const std::string& conn) { MostraImportazioneGuidata(conn, FinestraAttiva()); });
    editor::ImpostaStatoComponenti(&Processo().ComponentiInizializzati);
    editor::ImpostaFonteOgivo([] {
        std::array<std::string, 11> a;
        const auto& o = ConnessioniOgivo();
        for (std::size_t i = 0; i < a.size() && i < o.size(); ++i) a[i] = o[i];
        return a;
    });
}

}  // namespace sorvi
