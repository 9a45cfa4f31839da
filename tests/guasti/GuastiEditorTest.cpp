// The editor's writes, driven through its plain classes on the editor's own
// connection, each run with its Nth write, sync or truncate failing until it
// completes: whole or not at all, and a failure never answered as success.
#include <functional>
#include <memory>
#include <string>

#include "foundation/UnitQrListino.h"
#include "tests/guasti/Guasti.h"
#include "ui/editor/Anagrafica.h"
#include "ui/editor/Etichettatura.h"
#include "ui/editor/ListinoEditor.h"
#include "ui/editor/OperazioniComposti.h"

namespace sorvi::prova {
namespace {

using editor::EsitoComposto;
using editor::TOperazioniComposti;

class GuastiEditor : public Guasti {
protected:
    void SetUp() override {
        Guasti::SetUp();
        modello_ = ListaModello();
    }
    void TearDown() override {
        db_.reset();
        Guasti::TearDown();
    }

    // The loop over op on the editor's connection to a copy of the list.
    void Ciclo(const std::function<bool(const ListinoEditor&)>& op) {
        CicloSuCopia(
            modello_,
            [&] {
                db_ = std::make_unique<TBraskConnection>(false);
                db_->SetConnectionString(Connessione());
                ASSERT_TRUE(db_->ConnettiConProvider());
            },
            [&] { return op(ListinoEditor(*db_, "", VersioneTabelleProgramma, 1)); }, [&] { db_.reset(); });
    }
    TOperazioniComposti Op() { return TOperazioniComposti(*db_, VersioneTabelleProgramma, ""); }

    std::string modello_;
    std::unique_ptr<TBraskConnection> db_;
};

TEST_F(GuastiEditor, CreateACompound) {
    Ciclo([&](const ListinoEditor&) { return Op().CreaCompostoVuoto("N1", {12, 40}) == EsitoComposto::Fatto; });
}

TEST_F(GuastiEditor, CopyACompound) {
    Ciclo([&](const ListinoEditor&) { return Op().CopiaComposto("A1", "C1") == EsitoComposto::Fatto; });
}

TEST_F(GuastiEditor, RenameACompound) {
    Ciclo([&](const ListinoEditor&) { return Op().RinominaComposto("A1", "R1") == EsitoComposto::Fatto; });
}

TEST_F(GuastiEditor, DeleteACompound) {
    Ciclo([&](const ListinoEditor&) { return Op().EliminaComposto("A1"); });
}

TEST_F(GuastiEditor, LabelTheSelectedCodes) {
    NodoScelto vetro;
    vetro.tipo = NodoValore;
    vetro.id = 40;
    Ciclo([&](const ListinoEditor& l) { return TEtichettatura(l).AggiungiValoreAiCodici(vetro, {"A1", "B2"}); });
}

TEST_F(GuastiEditor, ReorderTheValues) {
    Ciclo([&](const ListinoEditor& l) { return TAnagrafica(l, false).SpostaValore(1, 13, 12); });
}

}  // namespace
}  // namespace sorvi::prova
