// The characteristics registry: tree, reordering, creating, renaming,
// deleting with every refusal, translations, and the dialog tables.
#include <gmock/gmock.h>

#include "ListinoEtichette.h"
#include "NodoProva.h"
#include "ui/editor/Anagrafica.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Tipo = DialoghiScriptati::Tipo;

// Builds order rows from pairs, where a negative order means no order (nullopt).
std::vector<RigaOrdine> R(std::initializer_list<std::pair<int, int>> righe) {
    std::vector<RigaOrdine> r;
    for (auto [c, o] : righe) r.push_back({c, o < 0 ? std::nullopt : std::optional<std::int64_t>(o)});
    return r;
}

// One case: the rows before the call, moved and target codes, the expected return and the rows
// afterwards.
struct CasoSposta {
    const char* nome;
    std::vector<RigaOrdine> righe;
    std::int32_t spostato, bersaglio;
    bool esito;
    std::vector<RigaOrdine> dopo;
};

TEST(SpostaValore, Table) {
    // In the first case, moving 4 onto 2 gives 4 the order 2 and shifts every other row ordered 2
    // or more up by one (2→3, 3→4, 5→6), leaving a gap. In "target missing" the unordered row is
    // numbered even though the call fails, and a target ordered 0 is refused with nothing changed.
    const CasoSposta casi[] = {
        {"fourth of five onto the second", R({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}), 4, 2, true,
         R({{1, 1}, {2, 3}, {3, 4}, {4, 2}, {5, 6}})},
        {"onto the first", R({{1, 1}, {2, 2}, {3, 3}}), 3, 1, true, R({{1, 2}, {2, 3}, {3, 1}})},
        {"down onto the last", R({{1, 1}, {2, 2}, {3, 3}}), 1, 3, true, R({{1, 3}, {2, 2}, {3, 4}})},
        {"rows without order numbered first", R({{1, -1}, {2, 1}, {3, -1}}), 3, 2, true,
         R({{1, 3}, {2, 2}, {3, 1}})},
        {"all without order", R({{1, -1}, {2, -1}}), 2, 1, true, R({{1, 3}, {2, 2}})},
        {"target missing", R({{1, 1}, {2, -1}}), 1, 9, false, R({{1, 1}, {2, 2}})},
        {"target ordered 0", R({{1, 0}, {2, 1}}), 2, 1, false, R({{1, 0}, {2, 1}})},
        {"moved missing", R({{1, 1}, {2, 2}}), 9, 1, false, R({{1, 1}, {2, 2}})},
    };
    for (const CasoSposta& c : casi) {
        std::vector<RigaOrdine> r = c.righe;
        // The case name is streamed with each check so a failing row is identified.
        EXPECT_EQ(SpostaValore(r, c.spostato, c.bersaglio), c.esito) << c.nome;
        EXPECT_EQ(r, c.dopo) << c.nome;
    }
}

class Registro : public ListinoEtichette {};

// Texts only, in pre-order, indented two spaces per level.
std::vector<std::string> Testi(const std::vector<NodoAlbero>& nodi, int livello = 0) {
    std::vector<std::string> r;
    for (const NodoAlbero& n : nodi) {
        r.push_back(std::string(2 * livello, ' ') + n.testo);
        for (const std::string& f : Testi(n.figli, livello + 1)) r.push_back(f);
    }
    return r;
}

TEST_F(Registro, TreeOfGroupsCharacteristicsAndValuesWithIdsOnDemand) {
    Crea();
    const ListinoEditor l = Principale();
    const auto tutto = Testi(TAnagrafica(l, false).Carica());
    EXPECT_EQ(tutto.front(), "Generale");
    EXPECT_THAT(std::vector<std::string>(tutto.begin() + 1, tutto.begin() + 5),
                ElementsAre("  Tipo", "    Armadi", "    Tavoli", "    Sedie"));
    // With the flag set, the id is appended in brackets after the text rather than placed in
    // front.
    EXPECT_EQ(TAnagrafica(l, true).Carica()[0].testo, "Generale (1)");
    const ListinoEditor aux = Ausiliario();
    EXPECT_THAT(Testi(TAnagrafica(aux, false).Carica()), ElementsAre("Aux", "  Linea", "    Base", "    Top"));
}

TEST_F(Registro, ReorderingWritesTheNewOrder) {
    Crea();
    // Sedie loses its order, so the move also has to number unordered rows.
    Sql("update valori set Ordine = null where Codice = 12");
    const ListinoEditor l = Principale();
    TAnagrafica a(l, false);
    // The arguments are characteristic, moved value and target value: Sedie moved onto Armadi
    // takes first place.
    EXPECT_TRUE(a.SpostaValore(1, 12, 10));
    EXPECT_THAT(Testi(a.CaricaValoriCaratt(1)), ElementsAre("Sedie", "Armadi", "Tavoli"));
    // Value 20 belongs to characteristic 2, so it cannot be a target within characteristic 1.
    EXPECT_FALSE(a.SpostaValore(1, 12, 20));  // a value of another characteristic
}

TEST_F(Registro, CreatingGroupsCharacteristicsAndValues) {
    Crea();
    // Starts from empty tables so the new codes and orders are predictable.
    Sql("delete from gruppi; delete from caratt; delete from valori;");
    const ListinoEditor l = Principale();
    TAnagrafica a(l, false);
    // Dialogs are answered in queue order; an empty description creates nothing and returns false.
    dialoghi_.Attendi({Tipo::Input, "Inserire la descrizione", Risposta::Ok, true, ""});  // empty: nothing
    dialoghi_.Attendi({Tipo::Input, "Inserire la descrizione", Risposta::Ok, true, "Mobili"});
    EXPECT_FALSE(a.NuovoGruppo());
    EXPECT_TRUE(a.NuovoGruppo());
    dialoghi_.Attendi({Tipo::Input, "", Risposta::Ok, true, "Tipo"});
    // A second "Tipo" under the same group is refused with the uniqueness message.
    dialoghi_.Attendi({Tipo::Input, "", Risposta::Ok, true, "Tipo"});
    dialoghi_.AttendiMessaggio("La descrizione della caratteristica deve essere univoca");
    EXPECT_TRUE(a.NuovaCaratteristica(1, "Mobili"));
    EXPECT_FALSE(a.NuovaCaratteristica(1, "Mobili"));
    for (const char* v : {"Armadi", "Armadi"}) {
        dialoghi_.Attendi({Tipo::Input, "", Risposta::Ok, true, v});
        // Both calls succeed; the values get codes 1 and 2 and orders 1 and 2.
        EXPECT_TRUE(a.CreaValore(1, "Tipo"));  // value descriptions need not be unique
    }
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_THAT(Righe("select Codice, Descrizione from gruppi"), ElementsAre("1|Mobili"));
    EXPECT_THAT(Righe("select Codice, Descrizione, Gruppo, Vis from caratt"), ElementsAre("1|Tipo|1|1"));
    EXPECT_THAT(Righe("select Codice, Caratt, Ordine from valori order by Codice"), ElementsAre("1|1|1", "2|1|2"));
    // Index 2 is the first characteristic prompt, posted after the two group prompts.
    EXPECT_EQ(dialoghi_.Poste()[2].titolo, "Nuovo caratteristica sul gruppo Mobili");
}

TEST_F(Registro, RenamingAsksAgainPastThirtyCharacters) {
    Crea();
    const ListinoEditor l = Principale();
    TAnagrafica a(l, true);
    // 31 characters, one past the limit, triggers the message and a second prompt.
    const std::string lungo(31, 'x');
    dialoghi_.Attendi({Tipo::Input, "Descrizione", Risposta::Ok, true, lungo});
    dialoghi_.AttendiMessaggio("Descrizione max 30 char");
    dialoghi_.Attendi({Tipo::Input, "Descrizione", Risposta::Ok, true, "Colore è"});
    // Rinomina returns the stored description; the id suffix on the node text is not part of it.
    EXPECT_EQ(a.Rinomina(Nodo(NodoCaratt, 2, "Colore (2)")), "Colore è");
    EXPECT_THAT(Righe("select Descrizione from caratt where Codice = 2"), ElementsAre("Colore è"));
    // A cancelled prompt returns nullopt and writes nothing.
    dialoghi_.Attendi({Tipo::Input, "Descrizione", Risposta::Ok, false, ""});
    EXPECT_EQ(a.Rinomina(Nodo(NodoValore, 20, "Bianco (20)")), std::nullopt);
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Registro, DeletionRefusals) {
    Crea();
    const ListinoEditor l = Principale();
    TAnagrafica a(l, false);
    dialoghi_.AttendiMessaggio("Si possono cancellare solo elementi vuoti");
    // A group that still has contents is refused before any confirmation is asked.
    EXPECT_FALSE(a.Elimina(Nodo(NodoGruppo, 1, "Generale", true)));
    // Emptying characteristic 1 gets it past the emptiness check, so the primary refusal is
    // reached only after the user confirms.
    Sql("delete from valori where Caratt = 1");
    dialoghi_.AttendiMessaggio("Elimino Tipo. Confermi?", Risposta::Si);
    dialoghi_.AttendiMessaggio("Primaria non cancellabile");
    EXPECT_FALSE(a.Elimina(Nodo(NodoCaratt, 1, "Tipo")));
    // Answering No leaves the value in place.
    dialoghi_.AttendiMessaggio("Elimino Nero. Confermi?", Risposta::No);
    EXPECT_FALSE(a.Elimina(Nodo(NodoValore, 21, "Nero")));
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_THAT(Righe("select Codice from caratt where Codice = 1"), ElementsAre("1"));
    EXPECT_THAT(Righe("select Codice from valori where Codice = 21"), ElementsAre("21"));
}

TEST_F(Registro, DeletingACharacteristicCleansItsLinks) {
    Crea();
    const ListinoEditor l = Principale();
    TAnagrafica a(l, false);
    dialoghi_.AttendiMessaggio("Elimino Finitura", Risposta::Si);
    // Adds a link to characteristic 4 so the deletion must also clear legami, not just ragni and
    // caratt.
    Sql("insert into legami values ('T1','_',4,40)");
    EXPECT_TRUE(a.Elimina(Nodo(NodoCaratt, 4, "Finitura")));
    EXPECT_THAT(Righe("select * from ragni where CodCaratt = 4"), IsEmpty());
    EXPECT_THAT(Righe("select * from legami where CodCaratt = 4"), IsEmpty());
    EXPECT_THAT(Righe("select * from caratt where Codice = 4"), IsEmpty());
}

class EliminaValore : public ListinoEtichette, public ::testing::WithParamInterface<int> {};

TEST_P(EliminaValore, RemovesLabelsFiltersSecondariesOrderingsAndGenericLabels) {
    const int v = GetParam();
    Crea(v);
    // Value 31 is referenced in ragni, ragni2, and in OrdineCodici as both ValPri and ValSec.
    Sql("insert into ragni values (31, 4); insert into ragni2 values (31, 4);"
        "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (31, 0, 'A2', 1), (10, 31, 'A2', 1),"
        " (10, 20, 'A1', 1);");
    // Only version 17 and later have the Val2 column, so that reference is added only there.
    if (v >= 17) Sql("insert into OrdineCodici (ValPri, ValSec, Codice, Ordine, Val2) values (10, 20, 'A2', 2, 31);");
    // legami_generici exists only from version 21.
    if (v >= 21) Sql("insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values ('A2','_',3,31), ('A1','_',3,30);");
    const ListinoEditor l = Principale();
    TAnagrafica a(l, false);
    dialoghi_.AttendiMessaggio("ATTENZIONE il valore", Risposta::Si);
    EXPECT_TRUE(a.Elimina(Nodo(NodoValore, 31, "Grande")));
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_THAT(Righe("select * from legami where CodValori = 31"), IsEmpty());
    EXPECT_THAT(Righe("select * from ragni where CodValore = 31"), IsEmpty());
    EXPECT_THAT(Righe("select * from ragni2 where CodValore = 31"), IsEmpty());
    EXPECT_THAT(Righe("select * from valori where Codice = 31"), IsEmpty());
    // Every ordering row naming 31 in any value column is gone; the A1 row (10, 20) is kept.
    EXPECT_THAT(Righe("select Codice from OrdineCodici"), ElementsAre("A1"));
    if (v >= 21) {
        EXPECT_THAT(Righe("select Codice from legami_generici"), ElementsAre("A1"));
    }
}

INSTANTIATE_TEST_SUITE_P(Versioni, EliminaValore, ::testing::Values(16, 17, 21));

TEST_F(Registro, TranslationsAreReadAndWrittenBack) {
    Crea();
    const ListinoEditor l = Principale();
    TAnagrafica a(l, false);
    // MaxLingue slots; the unset ones stay empty strings.
    std::array<std::string, MaxLingue> t{};
    t[0] = "White";
    t[1] = "Blanc";
    EXPECT_TRUE(a.ScriviTraduzioni(Nodo(NodoValore, 20, "Bianco"), t));
    EXPECT_EQ(a.LeggiTraduzioni(Nodo(NodoValore, 20, "Bianco")), t);
    // Slots 0 and 1 are stored in Descr1 and Descr2.
    EXPECT_THAT(Righe("select Descr1, Descr2 from valori where Codice = 20"), ElementsAre("White|Blanc"));
    // A group has no translations, so every slot comes back empty.
    EXPECT_EQ(a.LeggiTraduzioni(Nodo(NodoGruppo, 1, "Generale")), (std::array<std::string, MaxLingue>{}));
}

TEST_F(Registro, CodesUsingAValue) {
    Crea();
    const ListinoEditor l = Principale();
    EXPECT_THAT(TAnagrafica(l, false).CodiciValore(10),
                ElementsAre(std::pair<std::string, std::string>{"A1", "Armadio uno"},
                            std::pair<std::string, std::string>{"A2", "Armadio due"},
                            std::pair<std::string, std::string>{"A3", "Armadio; tre"}));
}

TEST_F(Registro, DialogRecordsAreWrittenBackByPosition) {
    Crea();
    Sql("insert into lingue_lis values ('it','Italiano',1,''), ('en','Inglese',2,'E')");
    {
        // Inner scope so the dialog is destroyed before the table is checked.
        TLingueDialogo d(*db_);
        ASSERT_EQ(d.Righe(), 2);
        EXPECT_EQ(d.IdRecord(1), 2);
        d.Imposta(1, d.Colonna("desc_lingua"), Variant("English"));
        d.Registra(1);
        const int r = d.AggiungiLingua();
        // A new row gets record id 3, one past the two existing records.
        EXPECT_EQ(d.IdRecord(r), 3);
        d.Imposta(r, d.Colonna("cod_lingua"), Variant("fr"));
        d.Imposta(r, d.Colonna("desc_lingua"), Variant("Francese"));
        d.Registra(r);
        // A refused record changes nothing and can be corrected.
        const int dup = d.AggiungiLingua();
        d.Imposta(dup, d.Colonna("cod_lingua"), Variant("it"));
        d.Imposta(dup, d.Colonna("desc_lingua"), Variant("Doppio"));
        // A duplicate "it" code is refused with EDatabaseError; the final check shows neither
        // "Doppio" nor a second "it" row was stored.
        EXPECT_THROW(d.Registra(dup), EDatabaseError);
    }
    EXPECT_THAT(Righe("select cod_lingua, desc_lingua, pos_lingua from lingue_lis order by cod_lingua"),
                ElementsAre("en|English|2", "fr|Francese|1", "it|Italiano|1"));
    Sql("insert into attributi (Codice, Descrizione, FontBold) values ('N','Nuovo',1)");
    TAttributiDialogo at(*db_);
    ASSERT_EQ(at.Righe(), 1);
    at.Imposta(0, at.Colonna("FontSize"), Variant(12));
    at.Registra(0);
    // Setting FontSize keeps the FontBold already stored for the row.
    EXPECT_THAT(Righe("select Codice, FontSize, FontBold from attributi"), ElementsAre("N|12|1"));
}

}  // namespace
}  // namespace sorvi::prova
