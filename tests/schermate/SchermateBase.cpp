// The windows of the first layers: progress, favourites, code search,
// enlarged picture, sizes of a preconfigured part.
#include <QTreeWidget>
#include <QWidget>
#include <memory>

#include "browser/IngombsLogica.h"
#include "browser/UPreferiti.h"
#include "browser/filtroNew.h"
#include "foundation/DecodificaImmagini.h"
#include "foundation/ImageDB.h"
#include "tests/schermate/Schermate.h"
#include "ui/Ingombs.h"
#include "ui/Ingrands.h"
#include "ui/Splash1.h"
#include "ui/UPreferitiForm.h"
#include "ui/URicercaCodici.h"

namespace sorvi::schermate {
namespace {

// A one-list tree with two tabs and three codes, kept for the whole run.
TGestore& Albero() {
    // The static is built once by the lambda and kept until exit, so every screenshot shares the
    // same tree and any favourites added to it.
    static std::unique_ptr<TGestore> g = [] {
        auto nuovo = std::make_unique<TGestore>(nullptr, true, false, SorgentiListini{});
        TVistiPri* a = nullptr;
        TVistiPri* b = nullptr;
        TVistiSec* nessuna = nullptr;
        const TTraduzioni vuote;
        // a and b receive the tabs found or inserted for ids 12 and 13; the loop below adds codes
        // to them.
        nuovo->TrovaOInserisciPri(1, 12, -1, -1, 0, -1, "Ante", "", "", "", a, nessuna, 0, vuote, false);
        nuovo->TrovaOInserisciPri(1, 13, -1, -1, 1, -1, "Basi", "", "", "", b, nessuna, 0, vuote, false);
        // A1 and A2 go under "Ante" and B1 under "Basi"; each code's description is passed twice.
        for (auto [tab, cod, des] : {std::tuple{a, "A1", "Anta uno"}, {a, "A2", "Anta due"}, {b, "B1", "Base"}})
            tab->AddCarvalNoCheck(cod, des, "", "", false, false, TUser{}, "", TTraduzioni{}, "", des, false, false);
        return nuovo;
    }();
    return *g;
}

SORVI_SCHERMATA("progresso", [] {
    auto* f = new TOpenSplash(nullptr, 10, "Salvataggio file composti");
    f->Step(4);
    return f;
});

SORVI_SCHERMATA("preferiti", [] {
    // Two folders, the second chosen with its codes: every button enabled.
    TLinguetteTemporanee& p = Albero().LinguettePreferiti();
    // Because the tree lives for the run, the folders are only added the first time, so a repeated
    // capture does not duplicate them.
    if (p.Count() == 0) {
        p.Add("Preferiti", -1);
        p.Add("Cucina", 0);
        p.Add("Ante", 1);
        // A1 and A2 go into the folder at position 2, "Ante".
        for (const char* cod : {"A1", "A2"}) p.AddCodice(2, Albero().CercaCodice(cod, false));
    }
    auto* f = new TFormPreferiti();
    f->Init(Albero(), nullptr);
    auto* albero = f->findChild<QTreeWidget*>("TVLinguette");
    // The first child of the first child of the top item is the nested "Ante" folder holding the
    // codes, so every button is enabled.
    albero->setCurrentItem(albero->topLevelItem(0)->child(0)->child(0));
    return f;
});

SORVI_SCHERMATA("ricerca_codici", [] { return new TFormRicercaCodici(Albero()); });

SORVI_SCHERMATA("ingrandimento", [] {
    ImmagineRGBA im;
    // A 160x100 image in one colour, then an 80x40 block of a second colour at x 40..119, y
    // 30..69.
    im.Ridimensiona(160, 100, 0xFF3070C0u);
    for (int y = 30; y < 70; ++y)
        for (int x = 40; x < 120; ++x) im.SetPixel(x, y, 0xFFF0C040u);
    TPicture pic;
    // The image is encoded to PNG and loaded as a PNG picture.
    pic.Carica(imdbPNG, *CodificaPng(im));
    auto* w = new TIngr();
    w->AssegnaImmagine(pic);
    return w;
});

SORVI_SCHERMATA("ingombro", [] {
    // Static, so there is one object for the run; its three sizes are set again on every call.
    static TIngombLogica logica;
    logica.X = "600";
    logica.Y = "720";
    logica.Z = "0";
    return new TIngomb(logica);
});

}  // namespace
}  // namespace sorvi::schermate
