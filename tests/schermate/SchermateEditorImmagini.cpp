// The editor's pictures page, objects page and body editor, without a list:
// the picture box and the lists are filled by hand.
#include <QTreeWidget>

#include "foundation/DecodificaImmagini.h"
#include "foundation/ImageDB.h"
#include "tests/schermate/Schermate.h"
#include "tests/support/BmpProva.h"
#include "tests/support/MetafileProva.h"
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

// The pictures page showing a picture of the given kind and bytes.
QWidget* PaginaCon(TTypeImageDB tipo, const std::vector<std::uint8_t>& dati) {
    auto* p = new TPaginaImmagini(FornitoreImmagini{});
    TPicture pic;
    pic.Carica(tipo, dati);
    p->Riquadro()->Modello().AssegnaPicture(pic);
    p->Riquadro()->Modello().AdattaImmagine();
    p->resize(520, 420);
    return p;
}

// A Windows metafile (1.5 x 1 inches), drawn by the helper program.
SORVI_SCHERMATA("editor_immagini_wmf",
                [] { return PaginaCon(imdbMetafile, prova::WmfProva(2160, 1440, 1440, 0x3070C0)); });

// A run-length bitmap: a diagonal between two colours, in runs of each row.
QWidget* PaginaRle() {
    constexpr int w = 120, h = 80;
    std::vector<std::uint8_t> rle;
    for (int riga = 0; riga < h; ++riga) {  // bottom row first
        const int confine = riga * w / h;
        if (confine > 0) rle.insert(rle.end(), {static_cast<std::uint8_t>(confine), 0});
        rle.insert(rle.end(), {static_cast<std::uint8_t>(w - confine), 1, 0, 0});
    }
    rle.insert(rle.end(), {0, 1});
    return PaginaCon(imdbBMP, prova::BmpRleProva(w, h, 8, rle, {0xF0C040, 0x3070C0}));
}
SORVI_SCHERMATA("editor_immagini_rle", PaginaRle);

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
