// The editor's pictures page, objects page and body editor, without a list:
// the picture box and the lists are filled by hand.
#include <QTreeWidget>

#include "foundation/DecodificaImmagini.h"
#include "foundation/ImageDB.h"
#include "tests/schermate/Schermate.h"
#include "ui/ImageDBWidget.h"
#include "ui/editor/EditCmp.h"
#include "ui/editor/PagineImmagini.h"

namespace sorvi::schermate {
namespace {

SORVI_SCHERMATA("editor_immagini", [] {
    auto* p = new TPaginaImmagini(FornitoreImmagini{});
    ImmagineRGBA im;
    im.Ridimensiona(160, 100, 0xFF3070C0u);
    TPicture pic;
    pic.Carica(imdbPNG, *CodificaPng(im));
    p->Riquadro()->Modello().AssegnaPicture(pic);
    p->Riquadro()->Modello().AdattaImmagine();
    p->resize(520, 420);
    return p;
});

SORVI_SCHERMATA("editor_oggetti", [] {
    auto* p = new TPaginaOggetti(FornitoreImmagini{});
    new QTreeWidgetItem(p->Lista(), {"Disegno", ".dwg", "12"});
    new QTreeWidgetItem(p->Lista(), {"Manuale", ".pdf", "340"});
    p->resize(520, 200);
    return p;
});

SORVI_SCHERMATA("editor_corpo", [] {
    auto* e = new TEditCmp();
    e->Apri("A1", "Anta uno", "COMPONENDO 0\r\nVAR_SET d=\"Caff\xC3\xA8\"\r\nFINE\r\n");
    e->resize(640, 360);
    return e;
});

}  // namespace
}  // namespace sorvi::schermate
