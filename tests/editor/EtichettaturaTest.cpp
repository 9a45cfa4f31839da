// Labels of codes, copy and paste, deletion, secondary characteristics with
// the loop refusals, and filters.
#include <gmock/gmock.h>

#include "ListinoEtichette.h"
#include "ui/editor/Etichettatura.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds a value node from the label tree or the registry. A zero caratt and an empty testoCaratt
// mean no characteristic is given, and figli marks a node with children, which the leaf-only
// commands refuse.
NodoScelto Valore(std::int32_t id, std::string testo, std::int32_t caratt = 0, std::string testoCaratt = {},
                  bool figli = false) {
    NodoScelto n;
    n.tipo = NodoValore;
    n.id = id;
    n.testo = std::move(testo);
    n.idCaratt = caratt;
    n.testoCaratt = std::move(testoCaratt);
    n.haFigli = figli;
    return n;
}
// Builds a characteristic node with only its type, id and text set, as a registry characteristic
// is chosen.
NodoScelto Caratt(std::int32_t id, std::string testo) {
    NodoScelto n;
    n.tipo = NodoCaratt;
    n.id = id;
    n.testo = std::move(testo);
    return n;
}

class Etichette : public ListinoEtichette {
protected:
    // Returns the code's primary labels as "characteristic/value" ordered by value id, for example
    // "1/11" for value 11 of characteristic 1.
    std::vector<std::string> Legami(const std::string& cod) {
        return Righe("select CodCaratt || '/' || CodValori from legami where Codice = '" + cod + "' order by CodValori");
    }
};

// Specific labels come from legami in path order (10, 20, 30), and generic ones come from
// legami_generici, so the row added here shows only in the generic list.
TEST_F(Etichette, LabelListsOfACode) {
    Crea();
    Sql("insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values ('A1','_',4,40)");
    const ListinoEditor l = Principale();
    TEtichettatura e(l);
    EXPECT_THAT(e.CaricaEtichetteCodice("A1"), ElementsAre(Etichetta{"Tipo", "Armadi", 10},
                                                           Etichetta{"Colore", "Bianco", 20},
                                                           Etichetta{"Misura", "Piccolo", 30}));
    EXPECT_THAT(e.CaricaEtichetteGenerici("A1"), ElementsAre(Etichetta{"Finitura", "Lucida", 40}));
    // A code holding a quote and SQL text is looked up as a plain code, so it matches no row
    // instead of every row.
    EXPECT_THAT(e.CaricaEtichetteCodice("x' or 1=1 --"), IsEmpty());
}

TEST_F(Etichette, AddingDroppingAndPastingLabels) {
    Crea();
    const ListinoEditor l = Principale();
    TEtichettatura e(l);
    // A group or characteristic of the registry is refused.
    dialoghi_.AttendiMessaggio("Nodo non selezionato correttamente");
    // Only a value node can be added to codes, so a characteristic is refused with a message and
    // returns false.
    EXPECT_FALSE(e.AggiungiValoreAiCodici(Caratt(4, "Finitura"), {"A1"}));
    // A code that already has the value keeps one row; no message.
    EXPECT_TRUE(e.AggiungiValoreAiCodici(Valore(40, "Lucida", 4), {"A1", "T1"}));
    // Adding Lucida to A1 a second time still succeeds and leaves one 4/40 row, as the next check
    // on T1's rows and the later check on A1 show.
    EXPECT_TRUE(e.AggiungiValoreAiCodici(Valore(40, "Lucida", 4), {"A1"}));
    EXPECT_THAT(Legami("T1"), ElementsAre("1/11", "4/40"));
    // A folder dropped from the label tree: the value and every value above it.
    e.TrascinaCartella({31, 20, 10}, {"T1", "A1"});
    EXPECT_THAT(Legami("T1"), ElementsAre("1/10", "1/11", "2/20", "3/31", "4/40"));
    EXPECT_THAT(Legami("A1"), ElementsAre("1/10", "2/20", "3/30", "3/31", "4/40"));
    // Paste with nothing copied does nothing; then copies onto another code.
    e.Incolla({"A3"});
    EXPECT_THAT(Legami("A3"), ElementsAre("1/10", "2/21"));
    e.Copia({40, 41});
    // A3 is named twice but gets each copied value once.
    e.Incolla({"A3", "A3"});
    EXPECT_THAT(Legami("A3"), ElementsAre("1/10", "2/21", "4/40", "4/41"));
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Etichette, GenericLabelsShowTheRefusalAndGoOn) {
    Crea();
    Sql("insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values ('A1','_',4,40)");
    const ListinoEditor l = Principale();
    TEtichettatura e(l);
    // An empty substring matches any message. A1 already has value 40, so one refusal is shown,
    // and A2 still gets its row.
    dialoghi_.AttendiMessaggio("");  // A1 has it already
    EXPECT_TRUE(e.AggiungiGenerici(Valore(40, "Lucida", 4), {"A1", "A2"}));
    EXPECT_EQ(Righe("select Codice from legami_generici order by Codice"), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Etichette, DeletingRemovesEverySelectedValueFromEverySelectedCode) {
    Crea();
    const ListinoEditor l = Principale();
    TEtichettatura e(l);
    dialoghi_.AttendiMessaggio("Nodi non selezionati correttamente");
    // An empty value selection is refused before any question is asked.
    EXPECT_FALSE(e.EliminaEtichette("A1", {"A1"}, {}));
    dialoghi_.AttendiMessaggio("Confermi", Risposta::No);
    // Answering No to the confirmation deletes nothing, so the same call can succeed next.
    EXPECT_FALSE(e.EliminaEtichette("A1", {"A1", "A2"}, {20, 30}));
    dialoghi_.AttendiMessaggio("Elimino le etichette da tutti i codici selezionati", Risposta::Si);
    // Values 20 and 30 go from both selected codes. A2 keeps 1/10 and 3/31 because only the chosen
    // values are removed.
    EXPECT_TRUE(e.EliminaEtichette("A1", {"A1", "A2"}, {20, 30}));
    EXPECT_THAT(Legami("A1"), ElementsAre("1/10"));
    EXPECT_THAT(Legami("A2"), ElementsAre("1/10", "3/31"));
    EXPECT_TRUE(dialoghi_.Completo());
}

// Each case: characteristic k (with its registry node) under label-tree value
// L whose path is given; whether it is refused as a loop.
struct CasoCiclo {
    // The case's name, printed when its check fails.
    const char* nome;
    // The characteristic id being placed under L.
    std::int32_t k;
    // Value ids from L up to the root of the label tree.
    std::vector<std::int32_t> percorso;
    // The expected result of CreaCiclo.
    bool ciclo;
};

TEST_F(Etichette, LoopRefusals) {
    Crea();
    // Characteristic 5 has a value whose further characteristic is Colore.
    Sql("insert into caratt (Codice, Descrizione, Gruppo, Vis) values (5,'Extra',1,1);"
        "insert into valori (Codice, Descrizione, Caratt, Ordine) values (60,'Ex',5,1);"
        "insert into ragni2 values (60, 2);");
    const ListinoEditor l = Principale();
    TEtichettatura e(l);
    const CasoCiclo casi[] = {
        {"own characteristic of the value", 1, {10}, true},
        {"characteristic of a value above", 2, {30, 20, 10}, true},
        {"primary below a further value", 1, {31, 20, 10}, true},
        {"reaches a characteristic on the path downward", 5, {31, 20, 10}, true},
        {"reaches a characteristic on the path two levels down", 5, {30}, true},
        {"unrelated characteristic", 4, {31, 20, 10}, false},
        {"reaches nothing on the path", 3, {10}, false},
    };
    // Each case is checked on its own and reported by name.
    for (const CasoCiclo& c : casi) EXPECT_EQ(e.CreaCiclo(c.k, c.percorso), c.ciclo) << c.nome;

    // Through the operation: refused with its message, nothing written.
    const auto prima = Righe("select * from ragni2 order by CodValore");
    dialoghi_.AttendiMessaggio("Operazione non ammissibile");
    // Value 60 stands for characteristic 5 under Grande, whose path passes through Bianco of
    // Colore. Since 5 reaches Colore, this is the loop case refused with the message.
    EXPECT_FALSE(e.AggiungiSecondaria(Valore(60, "Ex", 5, "Extra"), Valore(31, "Grande"), {31, 20, 10}));
    EXPECT_EQ(Righe("select * from ragni2 order by CodValore"), prima);
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Etichette, SecondaryReplacesTheOldOneAndAsksOnOldVersions) {
    // Each round starts from a fresh fixture through TearDown and SetUp, so version 19's writes
    // cannot reach version 20.
    for (int versione : {19, 20}) {
        TearDown();
        SetUp();
        Crea(versione);
        const ListinoEditor l = Principale();
        TEtichettatura e(l);
        // Misura is already secondary of Bianco: asked before version 20 only.
        if (versione < 20) dialoghi_.AttendiMessaggio("è già secondaria di", Risposta::Si);
        dialoghi_.AttendiMessaggio("Aggiunta di Misura come secondaria di Armadi", Risposta::Si);
        EXPECT_TRUE(e.AggiungiSecondaria(Caratt(3, "Misura"), Valore(10, "Armadi"), {10})) << versione;
        // Armadi ends with Misura (3) as its only secondary, so the old one is replaced rather
        // than kept beside it.
        EXPECT_EQ(Righe("select CodCaratt from ragni2 where CodValore = 10"), std::vector<std::string>{"3"});
        EXPECT_TRUE(dialoghi_.Completo()) << versione;
    }
}

TEST_F(Etichette, FailedSecondaryReplacementKeepsTheOldOne) {
    Crea();
    // The trigger aborts any insert of characteristic 4 into ragni2, so the replacement fails at
    // its insert.
    Sql("create trigger rifiuta before insert on ragni2 when new.CodCaratt = 4 begin select raise(abort, 'no'); end;");
    const ListinoEditor l = Principale();
    TEtichettatura e(l);
    dialoghi_.AttendiMessaggio("Aggiunta di", Risposta::Si);
    dialoghi_.AttendiMessaggio("");  // the statement's error
    EXPECT_FALSE(e.AggiungiSecondaria(Caratt(4, "Finitura"), Valore(10, "Armadi"), {10}));
    // Armadi keeps its old secondary, Colore (2), after the failed insert.
    EXPECT_EQ(Righe("select CodCaratt from ragni2 where CodValore = 10"), std::vector<std::string>{"2"});
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Etichette, RemovingASecondaryAndTheSelectionRefusals) {
    Crea();
    const ListinoEditor l = Principale();
    TEtichettatura e(l);
    dialoghi_.AttendiMessaggio("Selezionare un nodo foglia");
    // Bianco has children, so a leaf is asked for and nothing is removed.
    EXPECT_FALSE(e.EliminaSecondaria(Valore(20, "Bianco", 0, {}, true), Valore(10, "Armadi")));
    // Sedie with an empty parent node returns false without any message, since no dialog is
    // expected here.
    EXPECT_FALSE(e.EliminaSecondaria(Valore(12, "Sedie"), NodoScelto{}));  // a primary value: nothing
    dialoghi_.AttendiMessaggio("Elimino Misura come secondaria di Bianco", Risposta::Si);
    EXPECT_TRUE(e.EliminaSecondaria(Valore(31, "Grande"), Valore(20, "Bianco")));
    // No value keeps Misura (3) as a secondary after the removal.
    EXPECT_THAT(Righe("select CodValore from ragni2 where CodCaratt = 3"), IsEmpty());
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Etichette, FiltersAreAddedAndRemovedForTheCharacteristic) {
    Crea();
    const ListinoEditor l = Principale();
    TEtichettatura e(l);
    // A group node with every other field left at its default.
    NodoScelto gruppo;
    gruppo.tipo = NodoGruppo;
    dialoghi_.AttendiMessaggio("Nodi non selezionati correttamente");
    EXPECT_FALSE(e.AggiungiFiltro(gruppo, Valore(31, "Grande")));
    dialoghi_.AttendiMessaggio("Nodi non selezionati correttamente");
    // The target Bianco has children, so the filter is refused with the same message as for the
    // group.
    EXPECT_FALSE(e.AggiungiFiltro(Caratt(4, "Finitura"), Valore(20, "Bianco", 0, {}, true)));
    // A registry value stands for its characteristic.
    dialoghi_.AttendiMessaggio("Aggiunta di Finitura come filtro di Grande", Risposta::Si);
    // Value 41 of Finitura adds characteristic 4 as Grande's filter in ragni.
    EXPECT_TRUE(e.AggiungiFiltro(Valore(41, "Opaca", 4, "Finitura"), Valore(31, "Grande")));
    EXPECT_EQ(Righe("select CodCaratt from ragni where CodValore = 31"), std::vector<std::string>{"4"});
    dialoghi_.AttendiMessaggio("Elimino Finitura come filtro di Grande", Risposta::Si);
    EXPECT_TRUE(e.EliminaFiltro(Caratt(4, "Finitura"), Valore(31, "Grande")));
    EXPECT_THAT(Righe("select CodCaratt from ragni where CodValore = 31"), IsEmpty());
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Etichette, AuxiliaryListWritesPrefixedTablesButSharedGenericLabels) {
    Crea();
    const ListinoEditor l = Ausiliario();
    TEtichettatura e(l);
    EXPECT_TRUE(e.AggiungiValoreAiCodici(Valore(51, "Top", 1), {"T1"}));
    // The auxiliary list writes its labels to the prefixed AUX_legami table.
    EXPECT_EQ(Righe("select CodValori from AUX_legami where Codice = 'T1'"), std::vector<std::string>{"51"});
    // T1's rows in the main legami table are unchanged.
    EXPECT_THAT(Legami("T1"), ElementsAre("1/11"));
    EXPECT_TRUE(e.AggiungiGenerici(Valore(51, "Top", 1), {"T1"}));
    // Generic labels go to the unprefixed legami_generici table even from the auxiliary list.
    EXPECT_EQ(Righe("select CodValori from legami_generici"), std::vector<std::string>{"51"});
}

}  // namespace
}  // namespace sorvi::prova
