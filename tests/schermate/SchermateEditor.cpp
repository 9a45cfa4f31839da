// The price-list editor on the demo host's sample list, with a tab chosen
// and a record shown; the stand-in engine plays the host.
#include <QTabWidget>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/Host.h"
#include "host/demo/ListinoEsempio.h"
#include "host/engine/OrvaneControllo.h"
#include "tests/schermate/Schermate.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/GrigliaRecord.h"
#include "ui/editor/ListaCodici.h"

namespace sorvi::schermate {
namespace {

// A private folder with the sample list, removed at the end of the run.
struct CartellaEsempio {
    std::string percorso;
    CartellaEsempio() {
        std::string modello = (std::filesystem::temp_directory_path() / "sorvi-schermate-XXXXXX").string();
        if (::mkdtemp(modello.data())) percorso = modello;
    }
    ~CartellaEsempio() {
        std::error_code ec;
        if (!percorso.empty()) std::filesystem::remove_all(percorso, ec);
    }
};

}  // namespace

bool ApriListinoEsempio() {
    static CartellaEsempio cartella;
    ControlloMotore* ctl = CaricaControlloMotore();
    if (cartella.percorso.empty() || !ctl) return false;
    const std::string lista = cartella.percorso + "/listino-esempio.sqlite";
    demo::CreaListinoEsempio(lista);
    ctl->Azzera();
    ctl->ImpostaCartellaConfigurazione(cartella.percorso + "/");
    ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + lista);
    CaricaHost();
    return true;
}

namespace {

SORVI_SCHERMATA("editor", []() -> QWidget* {
    if (!ApriListinoEsempio()) return nullptr;
    auto* f = new editor::TFormEdit;
    f->resize(1280, 760);
    f->show();  // opens the host's main list
    f->SelezionaLinguetta({{10, 20}, false, 0});
    f->SelezionaRighe({1});
    if (f->ModelloCodici().rowCount() > 1) f->MostraDatiComposto(f->ModelloCodici().Righe()[1].codice);
    f->PagineRecord()->setCurrentIndex(0);
    f->Griglia()->expandAll();
    return f;
});

// The record with a photo in its "Foto" row: the compound's own picture assigned to it.
SORVI_SCHERMATA("editor_foto", []() -> QWidget* {
    if (!ApriListinoEsempio()) return nullptr;
    auto* f = new editor::TFormEdit;
    f->resize(1280, 760);
    f->show();
    f->SelezionaLinguetta({{10, 20}, false, 0});
    if (f->ModelloCodici().rowCount() > 1) {
        f->SelezionaRighe({1});
        f->MostraDatiComposto(f->ModelloCodici().Righe()[1].codice);
        const Variant immagine = f->RecordBuffer().Valore("BitMap");
        if (immagine.tipo() == Variant::Tipo::Blob) f->GridDatiCompostoFotoEditPropertiesAssignPicture(immagine.Bytes());
    }
    f->PagineRecord()->setCurrentIndex(0);
    f->Griglia()->scrollTo(f->Griglia()->IndiceValore("Foto"));
    return f;
});

}  // namespace
}  // namespace sorvi::schermate
