// The editor's writes, driven through its plain classes on the editor's own
// connection, each run with its Nth write, sync or truncate (then statement)
// failing until it completes: whole or not at all, and a failure never
// answered as success. The questions asked before writing get the same
// scripted answers in every run.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/UnitQrListino.h"
#include "platform/DialoghiScriptati.h"
#include "tests/editor/NodoProva.h"
#include "tests/guasti/Guasti.h"
#include "ui/editor/Anagrafica.h"
#include "ui/editor/Etichettatura.h"
#include "ui/editor/ListinoEditor.h"
#include "ui/editor/OperazioniComposti.h"

namespace sorvi::prova {
namespace {

using editor::EsitoComposto;
using editor::TOperazioniComposti;
using Domanda = DialoghiScriptati::Domanda;
using Domande = std::vector<Domanda>;
using OpEditor = std::function<bool(const ListinoEditor&)>;

Domanda Si(const char* contiene) { return {DialoghiScriptati::Tipo::Messaggio, contiene, Risposta::Si, true, {}}; }
Domanda Rispondi(const char* valore) { return {DialoghiScriptati::Tipo::Input, "", Risposta::Ok, true, valore}; }
// How an operation without an answer reports: true when it showed no failure
// (the scripted dialogs met nothing unexpected).
bool NessunAvviso() {
    const auto* d = dynamic_cast<const DialoghiScriptati*>(&Dialoghi());
    return d && d->Inattese().empty();
}

// One editing operation of a table: the answers it asks for, the codes it
// writes one by one (empty: the whole list goes in one change), and the kinds
// of fault it runs under.
struct CasoEditor {
    const char* nome;
    OpEditor op;
    Domande domande;
    V codici;
    Colpi colpi = kOgniColpo;
};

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
    void Ciclo(const OpEditor& op) { Ciclo({"", op, {}, {}, kOgniColpo}); }
    // The loop over one case, its questions answered as scripted.
    void Ciclo(const CasoEditor& k) {
        SCOPED_TRACE(k.nome);
        const auto apri = [&] {
            db_ = std::make_unique<TBraskConnection>(false);
            db_->SetConnectionString(Connessione());
            ASSERT_TRUE(db_->ConnettiConProvider());
        };
        const auto op = [&] {
            bool fatto = false;
            {
                DialoghiScriptati d;
                for (const Domanda& q : k.domande) d.Attendi(q);
                try {
                    fatto = k.op(ListinoEditor(*db_, "", VersioneTabelleProgramma, 1));
                } catch (...) {
                    ImpostaDialoghi(&dialoghi_);
                    throw;
                }
            }
            ImpostaDialoghi(&dialoghi_);
            return fatto;
        };
        const auto chiudi = [&] { db_.reset(); };
        if (k.codici.empty()) {
            CicloSuCopia(modello_, apri, op, chiudi, k.colpi);
        } else {
            CicloPerComposti(modello_, k.codici, apri, op, chiudi, k.colpi);
        }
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

// The registry on a list that adds to the model the empty group 2, the
// characteristic 3 (a filter of 12), A1 labelled 12 and 40 and ordered under
// them.
class GuastiRegistro : public GuastiEditor {
protected:
    void SetUp() override {
        GuastiEditor::SetUp();
        Ripristina(modello_);
        Sql("insert into gruppi (Codice, Descrizione) values (2, 'Vuoto');"
            "insert into caratt (Codice, Descrizione, Gruppo) values (3, 'Finitura', 1);"
            "insert into ragni (CodValore, CodCaratt) values (12, 3);"
            "insert into legami values ('A1', '_', 1, 12), ('A1', '_', 2, 40);"
            "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (12, 40, 'A1', 1)");
        modello_ = Cartella() + "modello-registro.sqlite";
        std::filesystem::copy_file(file_, modello_);
    }
};

TEST_F(GuastiRegistro, CharacteristicsAndValues) {
    const auto registro = [](auto f) { return [f](const ListinoEditor& l) { TAnagrafica a(l, false); return f(a); }; };
    std::array<std::string, MaxLingue> traduzioni;
    traduzioni[0] = "Glass";
    traduzioni[1] = "Verre";
    const CasoEditor casi[] = {
        {"new group", registro([](TAnagrafica& a) { return a.NuovoGruppo(); }), {Rispondi("Mobili")}, {}},
        {"new characteristic", registro([](TAnagrafica& a) { return a.NuovaCaratteristica(1, "Primario"); }),
         {Rispondi("Materiale")}, {}},
        // A new value whose next order cannot be read takes order 1, as the
        // registry defines: a failed statement there is no fault.
        {"new value", registro([](TAnagrafica& a) { return a.CreaValore(2, "Colore"); }), {Rispondi("Noce")}, {},
         {Colpo::File}},
        {"rename a characteristic",
         registro([](TAnagrafica& a) { return a.Rinomina(Nodo(NodoCaratt, 2, "Colore")).has_value(); }),
         {Rispondi("Tinta")}, {}},
        {"rename a value",
         registro([](TAnagrafica& a) { return a.Rinomina(Nodo(NodoValore, 40, "Vetro", false, 2)).has_value(); }),
         {Rispondi("Cristallo")}, {}},
        {"translate a value",
         registro([&](TAnagrafica& a) {
             return a.ScriviTraduzioni(Nodo(NodoValore, 40, "Vetro", false, 2), traduzioni);
         }),
         {}, {}},
        {"delete a group", registro([](TAnagrafica& a) { return a.Elimina(Nodo(NodoGruppo, 2, "Vuoto")); }),
         {Si("Elimino Vuoto")}, {}},
        {"delete a characteristic",
         registro([](TAnagrafica& a) { return a.Elimina(Nodo(NodoCaratt, 3, "Finitura")); }), {Si("Elimino Finitura")},
         {}},
        {"delete a value", registro([](TAnagrafica& a) { return a.Elimina(Nodo(NodoValore, 40, "Vetro", false, 2)); }),
         {Si("ATTENZIONE il valore")}, {}},
    };
    for (const CasoEditor& k : casi) Ciclo(k);
}

TEST_F(GuastiRegistro, Labelling) {
    const auto etichette = [](auto f) {
        return [f](const ListinoEditor& l) {
            TEtichettatura e(l);
            return f(e);
        };
    };
    const NodoScelto finitura = Nodo(NodoCaratt, 3, "Finitura"), ante = Nodo(NodoValore, 12, "Ante", false, 1),
                     vetro = Nodo(NodoValore, 40, "Vetro", false, 2), legno = Nodo(NodoValore, 41, "Legno", false, 2);
    const CasoEditor casi[] = {
        {"a label with its message", etichette([](TEtichettatura& e) { return e.InserisciEtichetta("B2", 40, true); }),
         {}, {}},
        {"generic labels", etichette([&](TEtichettatura& e) { return e.AggiungiGenerici(vetro, {"A1", "B2"}); }), {},
         {"A1", "B2"}},
        {"drop a folder",
         etichette([](TEtichettatura& e) {
             e.TrascinaCartella({12, 41}, {"A1", "B2"});
             return NessunAvviso();
         }),
         {}, {}},
        {"paste",
         etichette([](TEtichettatura& e) {
             e.Copia({13, 41});
             e.Incolla({"A1", "B2"});
             return NessunAvviso();
         }),
         {}, {}},
        {"delete labels", etichette([](TEtichettatura& e) { return e.EliminaEtichette("A1", {"A1", "B2"}, {12, 40}); }),
         {Si("Elimino le etichette")}, {}},
        {"replace a secondary",
         etichette([&](TEtichettatura& e) { return e.AggiungiSecondaria(finitura, ante, {12}); }),
         {Si("come secondaria")}, {}},
        {"delete a secondary", etichette([&](TEtichettatura& e) { return e.EliminaSecondaria(vetro, ante); }),
         {Si("come secondaria")}, {}},
        {"add a filter", etichette([&](TEtichettatura& e) { return e.AggiungiFiltro(finitura, legno); }),
         {Si("come filtro")}, {}},
        {"delete a filter", etichette([&](TEtichettatura& e) { return e.EliminaFiltro(finitura, ante); }),
         {Si("come filtro")}, {}},
    };
    for (const CasoEditor& k : casi) Ciclo(k);
}

}  // namespace
}  // namespace sorvi::prova
