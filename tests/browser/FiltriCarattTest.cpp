// Characteristic filters over a list made by the structure script, and the
// lists a lookup or a filter passes over (web lists, lists not open).
#include <gmock/gmock.h>
#include <sqlite3.h>
#include <stdlib.h>

#include "tests/support/ServerWebFinto.h"
#include "tests/support/AlberoProva.h"
#include "browser/UFiltri.h"
#include "browser/USorviCodici.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "platform/CartellaTemp.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Opens its own SQLite connection on the file and runs the whole script, which may hold several
// statements, in one sqlite3_exec call. The tests use it to change the data after the engine has
// already read it, for example dropping legami or emptying ragni. If the open fails, ASSERT_EQ
// returns from the helper early.
void Esegui(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* errore = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &errore);
    EXPECT_EQ(rc, SQLITE_OK) << (errore ? errore : "");
    sqlite3_free(errore);
    sqlite3_close(db);
}

// Keeps the list's order, so ElementsAre checks both which codes are visible and the order they
// come in.
std::vector<std::string> Visibili(const TListaCodici& l) {
    std::vector<std::string> v;
    for (const TCodMdl* c : l.Codici())
        if (c->m_Visible) v.push_back(c->cod);
    return v;
}

// Filter characteristics by value (ragni): 12 (A, C) -> 5, 6; 40 (S1, S1') -> 5;
// 41 (S11) -> 5; 50 (S2) -> 6; 13 (B) -> 5, 6; 14 (D) none.
// Colore (5): Rosso 51 = A1, K; Blu 52 = "Caffè", A2#X; Verde 53 = nothing.
// Finitura (6): Lucido 61 = A1, "Caffè"; Opaco 62 = K.
constexpr const char* DatiFiltri =
    "insert into ragni (CodValore, CodCaratt) values (12, 5), (12, 6), (40, 5), (41, 5), (50, 6), (13, 5), "
    "(13, 6);"
    "insert into caratt (Codice, Descrizione, Gruppo, Vis, Descr2) values (5, 'Colore', 1, 1, 'Colour'), "
    "(6, 'Finitura', 1, 1, 'Finish');"
    "insert into valori (Codice, Descrizione, Caratt, Ordine, Descr2) values (51, 'Rosso', 5, 2, 'Red'), "
    "(52, 'Blu', 5, 1, 'Blue'), (53, 'Verde', 5, 3, 'Green'), (61, 'Lucido', 6, 1, 'Glossy'), "
    "(62, 'Opaco', 6, 2, 'Matt');"
    "insert into legami (Codice, Modello, CodCaratt, CodValori) values ('A1', '_', 5, 51), ('K', '_', 5, 51), "
    "('Caff\xC3\xA8', '_', 5, 52), ('A2#X', '_', 5, 52), ('A1', '_', 6, 61), ('Caff\xC3\xA8', '_', 6, 61), "
    "('K', '_', 6, 62);"
    "insert into lingue_lis (cod_lingua, desc_lingua, pos_lingua) values ('EN', 'English', 2);";

// Builds list 0 from the structure script plus DatiFiltri. It points the main alias at that file
// before Collega, then builds the two-list tree and connects the single main data module, so every
// test starts with filters readable from list 0.
class FiltriCaratt : public ConMotore {
protected:
    void SetUp() override {
        ConMotore::SetUp();
        file0 = cartella + "l0.sqlite";
        ASSERT_TRUE(CreaListinoSQLite(file0, false));
        Esegui(file0, DatiFiltri);
        ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + file0);
        Collega();
        t = std::make_unique<AlberoDueListini>();
        ASSERT_EQ(t->g->ContaDMMain(), 1);
        ASSERT_TRUE(t->g->GetDMMain(0)->Connetti());
    }
    void TearDown() override {
        // The tree is released first, and only then does the base fixture tear down.
        t.reset();
        ConMotore::TearDown();
    }

    std::string file0;
    std::unique_ptr<AlberoDueListini> t;
};

TEST_F(FiltriCaratt, AppliedNarrowedReplacedAndRemoved) {
    TGestore& g = *t->g;
    // Value 51 of characteristic 5 links A1 and K, so each tab offering characteristic 5 keeps
    // only those of its codes.
    g.AggAttFil(5, 51, "Colore", "Rosso");
    EXPECT_THAT(Visibili(t->S11->m_ListaCodici), ElementsAre("A1"));
    EXPECT_THAT(Visibili(t->B->m_ListaCodici), ElementsAre("K"));
    // A tab of list 1 is filtered with list 0's links.
    EXPECT_THAT(Visibili(t->S1c->m_ListaCodici), ElementsAre("A1"));
    // A tab with sub-tabs passes the filter down: A2#X is listed only by
    // tabs with sub-tabs and stays visible.
    EXPECT_THAT(Visibili(t->A->m_ListaCodici), ElementsAre("A1", "A2#X", "K"));
    // D offers no characteristics (ragni has none for 14), yet it records the filter too: the
    // applied list is kept for every tab, whatever the tab offers.
    for (TVistiPri* p : {t->A, t->B, t->C, t->D}) {
        ASSERT_EQ(p->m_lista_filtri_applicati.size(), 1u);
        EXPECT_EQ(p->m_lista_filtri_applicati[0].desV, "Rosso");
    }

    // A filter on another characteristic narrows what the first left.
    g.AggAttFil(6, 61, "Finitura", "Lucido");
    // Rosso left K on B, and Lucido (61) links only A1 and Caffè, so nothing remains.
    EXPECT_THAT(Visibili(t->B->m_ListaCodici), IsEmpty());
    EXPECT_THAT(Visibili(t->S11->m_ListaCodici), ElementsAre("A1"));  // 6 is no filter of S11

    // A new value for an applied characteristic re-applies all the tab's filters.
    g.AggAttFil(5, 52, "Colore nuovo", "Blu");
    // Blu (52) links Caffè and A2#X, and Lucido links A1 and Caffè, so only Caffè passes both on
    // B. S11 has none of Blu's codes.
    EXPECT_THAT(Visibili(t->B->m_ListaCodici), ElementsAre("Caff\xC3\xA8"));
    EXPECT_THAT(Visibili(t->S11->m_ListaCodici), IsEmpty());
    // The replaced filter keeps its place at the head of the list. Its code c and its description
    // desC stay the same, while v and desV take the new value.
    ASSERT_EQ(t->B->m_lista_filtri_applicati.size(), 2u);
    const TCoppia& primo = t->B->m_lista_filtri_applicati[0];
    EXPECT_EQ(primo.c, 5);
    EXPECT_EQ(primo.v, 52);
    EXPECT_EQ(primo.desC, "Colore");  // the characteristic's description stays
    EXPECT_EQ(primo.desV, "Blu");

    // Removing one re-applies the rest.
    g.ElAttFil("Colore", "Blu");
    // Only Lucido is left. B still shows just Caffè, and S11, which does not offer characteristic
    // 6, gets A1 back.
    EXPECT_THAT(Visibili(t->B->m_ListaCodici), ElementsAre("Caff\xC3\xA8"));
    EXPECT_THAT(Visibili(t->S11->m_ListaCodici), ElementsAre("A1"));
    ASSERT_EQ(t->B->m_lista_filtri_applicati.size(), 1u);

    // Removing a filter that is not applied changes nothing and re-applies nothing.
    t->B->TrovaCodice("Caff\xC3\xA8")->m_Visible = false;
    // Caffè was hidden by hand as a marker. Had either removal re-applied Lucido, it would be
    // visible again.
    g.ElAttFil("Colore", "Rosso");
    g.ElAttFilCod(6, 62);
    EXPECT_FALSE(t->B->TrovaCodice("Caff\xC3\xA8")->m_Visible);
    EXPECT_EQ(t->B->m_lista_filtri_applicati.size(), 1u);

    // Removing the last filter shows all of B's codes again, including the one hidden by hand.
    g.ElAttFilCod(6, 61);
    EXPECT_THAT(Visibili(t->B->m_ListaCodici), ElementsAre("K", "Caff\xC3\xA8"));
    EXPECT_TRUE(t->B->m_lista_filtri_applicati.empty());

    g.AggAttFil(5, 51, "Colore", "Rosso");
    g.AggAttFil(6, 61, "Finitura", "Lucido");
    // Clears every tab's applied list and shows every code. The check compares the visible count
    // with the list's full count.
    g.ElTuttiFil();
    for (TVistiPri* p : {t->A, t->B, t->C}) {
        EXPECT_TRUE(p->m_lista_filtri_applicati.empty());
        EXPECT_EQ(Visibili(p->m_ListaCodici).size(), static_cast<std::size_t>(p->m_ListaCodici.Count()));
    }
}

TEST_F(FiltriCaratt, ValueWithoutCodesHidesEveryTabWithThatCharacteristic) {
    TGestore& g = *t->g;
    // No tab offers characteristic 7, so the filter is recorded but hides nothing on B.
    g.AggAttFil(7, 70, "Altro", "x");  // no tab has characteristic 7
    EXPECT_THAT(Visibili(t->B->m_ListaCodici), ElementsAre("K", "Caff\xC3\xA8"));
    // Verde (53) has no rows in legami, so every tab offering characteristic 5 shows nothing. A,
    // the tab with sub-tabs, still keeps A2#X and K.
    g.AggAttFil(5, 53, "Colore", "Verde");
    EXPECT_THAT(Visibili(t->S11->m_ListaCodici), IsEmpty());
    EXPECT_THAT(Visibili(t->B->m_ListaCodici), IsEmpty());
    EXPECT_THAT(Visibili(t->S1c->m_ListaCodici), IsEmpty());
    EXPECT_THAT(Visibili(t->A->m_ListaCodici), ElementsAre("A2#X", "K"));
}

TEST_F(FiltriCaratt, UnreadableLinksHideTheCodes) {
    // The table is dropped after SetUp. When the link read fails, the tab is treated as having no
    // linked codes.
    Esegui(file0, "drop table legami");
    t->g->AggAttFil(6, 61, "Finitura", "Lucido");
    EXPECT_THAT(Visibili(t->B->m_ListaCodici), IsEmpty());
    // S11 does not offer characteristic 6, so the failed read leaves it untouched.
    EXPECT_THAT(Visibili(t->S11->m_ListaCodici), ElementsAre("A1"));
}

TEST_F(FiltriCaratt, CodesLookedUpByDescription) {
    TGestore& g = *t->g;
    // Both descriptions are resolved to their codes, 5 and 51, which is what the applied entry
    // stores.
    g.AggAttFilDes("Colore", "Rosso");
    EXPECT_THAT(Visibili(t->B->m_ListaCodici), ElementsAre("K"));
    ASSERT_EQ(t->B->m_lista_filtri_applicati.size(), 1u);
    EXPECT_EQ(t->B->m_lista_filtri_applicati[0].c, 5);
    EXPECT_EQ(t->B->m_lista_filtri_applicati[0].v, 51);

    // A description found nowhere, or with a quote in it, changes nothing.
    for (const auto& [car, val] : std::vector<std::pair<std::string, std::string>>{
             {"Colore", "Viola"}, {"Colorex", "Rosso"}, {"Colore' or '1'='1", "Rosso"}, {"Colore", "x' or 'a'='a"}}) {
        // The cases are an unknown value, an unknown characteristic, and two descriptions with a
        // quote. Each leaves the single applied filter as it was.
        g.AggAttFilDes(car, val);
        EXPECT_EQ(t->B->m_lista_filtri_applicati.size(), 1u) << car << "/" << val;
    }
    EXPECT_THAT(Visibili(t->B->m_ListaCodici), ElementsAre("K"));

    // With a language active only its column is searched.
    ASSERT_TRUE(g.GetDMMain(0)->SetIdLingua(2));
    // The Italian names no longer match, so v stays 51.
    g.AggAttFilDes("Colore", "Blu");
    EXPECT_EQ(t->B->m_lista_filtri_applicati[0].v, 51);
    // The English names resolve to 5 and 52, and replace the value of characteristic 5 in place.
    g.AggAttFilDes("Colour", "Blue");
    EXPECT_EQ(t->B->m_lista_filtri_applicati[0].v, 52);
    EXPECT_THAT(Visibili(t->B->m_ListaCodici), ElementsAre("Caff\xC3\xA8"));
}

TEST_F(FiltriCaratt, FilterCharacteristicsAreReadOnceFromListZero) {
    EXPECT_EQ(t->B->GetElencoFiltri(), "5,6");
    EXPECT_EQ(t->S11->GetElencoFiltri(), "5");
    EXPECT_EQ(t->S2->GetElencoFiltri(), "6");
    EXPECT_EQ(t->S1c->GetElencoFiltri(), "5");
    EXPECT_EQ(t->A->GetElencoFiltri(), "");  // a tab with sub-tabs offers none
    EXPECT_EQ(t->D->GetElencoFiltri(), "");
    // A lists no characteristics, yet it reports 6 as present, so IsFiltroPresente does not simply
    // follow GetElencoFiltri for a tab with sub-tabs.
    EXPECT_TRUE(t->A->IsFiltroPresente(6));
    // Emptying ragni shows that each tab reads its characteristics only once. B read them above
    // and keeps "5,6", while S1, asked for the first time after the delete, finds nothing.
    Esegui(file0, "delete from ragni");
    EXPECT_EQ(t->B->GetElencoFiltri(), "5,6");
    EXPECT_TRUE(t->B->IsFiltroPresente(5));
    EXPECT_FALSE(t->B->IsFiltroPresente(7));
    // Another tab reads now.
    EXPECT_FALSE(t->S1->IsFiltroPresente(5));
}

// ---- Filters for the host ---------------------------------------------------------------

struct RilasciaFiltri {
    // Crea hands out a counted object, so Filtri releases it instead of deleting it.
    void operator()(TSorviFiltri* f) const { f->Release(); }
};
using Filtri = std::unique_ptr<TSorviFiltri, RilasciaFiltri>;

// "code:name/language name" of each entry, its values in brackets.
std::string Descrivi(TSorviFiltri& f) {
    std::string s;
    // Entries are joined by spaces. The values of each characteristic are described recursively in
    // the same form, e.g. "5:Colore/Colore[52:Blu/Blu 51:Rosso/Rosso 53:Verde/Verde]".
    for (int i = 0; i < f.Conta(); ++i) {
        const TCodiceCaratt& c = *f.CodiceCaratt(i);
        if (i) s += " ";
        s += std::to_string(c.m_codice) + ":" + c.m_desprinc + "/" + c.m_deslingua;
        if (c.Valori().Conta()) s += "[" + Descrivi(c.Valori()) + "]";
    }
    return s;
}

TEST_F(FiltriCaratt, FilterCharacteristicsOfTheCurrentTabWithTheirValues) {
    TGestore& g = *t->g;
    // Selects the tab through settaAtt, then fills a fresh list. When the list is not empty, its
    // top level is marked as characteristics (1) and the entries below it as values (0).
    auto filtri = [&](std::int32_t idP, std::int32_t idS) {
        g.settaAtt(idP, idS, "");
        Filtri f(TSorviFiltri::Crea());
        g.DammiFiltriAtt(*f);
        if (f->Conta()) {
            EXPECT_EQ(f->IsCaratt(), 1);
            EXPECT_EQ(f->CodiceCaratt(0)->Valori().IsCaratt(), 0);
        }
        return Descrivi(*f);
    };
    // Values in their order.
    EXPECT_EQ(filtri(4, -1),
              "5:Colore/Colore[52:Blu/Blu 51:Rosso/Rosso 53:Verde/Verde] 6:Finitura/Finitura[61:Lucido/Lucido "
              "62:Opaco/Opaco]");
    // The pair (0, 2) offers only characteristic 5. Values follow their Ordine column (Blu 1,
    // Rosso 2, Verde 3), not their codes.
    EXPECT_EQ(filtri(0, 2), "5:Colore/Colore[52:Blu/Blu 51:Rosso/Rosso 53:Verde/Verde]");
    EXPECT_EQ(filtri(0, -1), "");  // a tab with sub-tabs
    EXPECT_EQ(filtri(7, -1), "");  // no filter characteristics
    EXPECT_EQ(filtri(999, -1), "");
    // In the active language, the untranslated name kept.
    ASSERT_TRUE(g.GetDMMain(0)->SetIdLingua(2));
    // Verde's translation is emptied, so its language name falls back to "Verde" while the others
    // show Descr2.
    Esegui(file0, "update valori set Descr2 = '' where Codice = 53");
    EXPECT_EQ(filtri(0, 2), "5:Colore/Colour[52:Blu/Blue 51:Rosso/Red 53:Verde/Verde]");
    // A user tab offers none.
    const std::int32_t n = g.AddLinguettaTemporanea("Mie", -1);
    // A temporary tab is addressed as DeltaLinguetteTemporanee plus the number
    // AddLinguettaTemporanea returned.
    EXPECT_EQ(filtri(DeltaLinguetteTemporanee + n, -1), "");
}

TEST_F(FiltriCaratt, AppliedFiltersThatConcernTheCurrentTab) {
    TGestore& g = *t->g;
    g.AggAttFil(6, 61, "Finitura", "Lucido");
    g.AggAttFil(5, 51, "Colore", "Rosso");
    // Characteristic 7 is applied even though no tab offers it.
    g.AggAttFil(7, 70, "Altro", "x");
    auto settati = [&](std::int32_t idP, std::int32_t idS) {
        g.settaAtt(idP, idS, "");
        Filtri f(TSorviFiltri::Crea());
        g.DammiFiltriSettatiAtt(*f);
        return Descrivi(*f);
    };
    // Entries come in the order they were applied (6 before 5), each holding only its applied
    // value. 7 never appears because the tab does not offer it.
    EXPECT_EQ(settati(4, -1), "6:Finitura/Finitura[61:Lucido/Lucido] 5:Colore/Colore[51:Rosso/Rosso]");
    EXPECT_EQ(settati(0, 2), "5:Colore/Colore[51:Rosso/Rosso]");
    // The tab with sub-tabs offers no characteristics of its own, yet it reports every applied
    // filter that any of its tabs offers.
    EXPECT_EQ(settati(0, -1), "6:Finitura/Finitura[61:Lucido/Lucido] 5:Colore/Colore[51:Rosso/Rosso]");
    EXPECT_EQ(settati(7, -1), "");
    EXPECT_EQ(settati(999, -1), "");
}

TEST_F(FiltriCaratt, SearchMatchesTheDescriptionInTheActiveLanguage) {
    ASSERT_TRUE(t->g->GetDMMain(0)->SetIdLingua(2));
    t->A->TrovaCodice("A1")->SetTraduzione(2, "Door one");
    TSorviCodici* r = TSorviCodici::Crea(nullptr);
    // Both searches add to r. "door*" finds A1 through its language-2 text. "anta*" finds only
    // list 1's code, because A1's own "Anta uno" is not searched while a language is active.
    t->g->FindCodici(r, "door*", true);
    // List 1 has no data module here: its code keeps its description.
    t->g->FindCodici(r, "anta*", true);
    ASSERT_EQ(r->Conta(), 2);
    EXPECT_EQ(r->CodiceListino(0)->m_descrizione, "Door one");
    EXPECT_EQ(r->CodiceListino(0)->m_descrizione_ori, "Anta uno");
    EXPECT_EQ(r->CodiceListino(0)->m_IdLinguetta, 2);
    EXPECT_EQ(r->CodiceListino(1)->m_descrizione, "Anta uno, secondo listino");
    EXPECT_EQ(r->CodiceListino(1)->m_IdLinguetta, 6);
    // Crea returned a raw counted object, so it must be released here.
    r->Release();
}

// ---- Web lists and lists not open ----------------------------------------------------

// List 0 is a web list, list 1 an open SQLite list, list 2 a SQLite list not open.
class ListiniMisti : public ConMotore {
protected:
    void SetUp() override {
        ConMotore::SetUp();
        // Keeps HTTP calls to the local fake server away from any proxy set in the environment.
        setenv("NO_PROXY", "127.0.0.1", 1);
        std::filesystem::create_directories(cartella + "tmp");
        ImpostaBaseCartellaTemp(cartella + "tmp");
        // The web list asks for its version when it connects; the fake server answers 1.
        server.SoapRisultato("GetIdVersione", "1");
        ctl->ImpostaNomeCollezione("Coll");
        const std::string f1 = cartella + "l1.sqlite", f2 = cartella + "l2.sqlite";
        ASSERT_TRUE(CreaListinoSQLite(f1, false));
        ASSERT_TRUE(CreaListinoSQLite(f2, false));
        Esegui(f1, DatiFiltri);
        Esegui(f1, "insert into composti (Codice, Modello, DescrEstesa) values ('Q', '_', 'Quadro')");
        Esegui(f2, "insert into composti (Codice, Modello, DescrEstesa) values ('R', '_', 'Ripiano')");
        ctl->ImpostaTesto("AliasListino", server.Base());
        ctl->ImpostaTesto("AliasListinoSecondario1", "Provider=sqlite;Database=" + f1);
        ctl->ImpostaTesto("AliasListinoSecondario2", "Provider=sqlite;Database=" + f2);
        Collega();
        // Three data modules are expected, in alias order. Only list 1 is connected, so list 2
        // stays not open.
        g = std::make_unique<TGestore>(nullptr, false, false, SorgentiListini{});
        ASSERT_EQ(g->ContaDMMain(), 3);
        ASSERT_EQ(g->GetDMMain(0)->GetTipoListino(), TL_WEB);
        ASSERT_TRUE(g->GetDMMain(1)->Connetti());
        // Clears the requests made during setup, so each test sees only its own.
        server.AzzeraRichieste();
    }
    void TearDown() override {
        g.reset();
        ImpostaBaseCartellaTemp("");
        ConMotore::TearDown();
    }

    sorvi::test::ServerWebFinto server;
    std::unique_ptr<TGestore> g;
};

TEST_F(ListiniMisti, LookUpPassesOverWebListsAndListsNotOpen) {
    TCodMdl* q = g->CercaCodice("Q", true);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetIdListino(), 1);
    EXPECT_EQ(q->Descr(), "Quadro");
    // A second lookup returns the same object rather than reading the code again.
    EXPECT_EQ(g->CercaCodice("Q", true), q);
    // List 2 holds R but is not open.
    EXPECT_EQ(g->CercaCodice("R", true), nullptr);
    EXPECT_EQ(g->m_ListaCodiciInvisibili.Count(), 2);
    // No request reached the server, so the web list 0 was passed over during the lookups.
    EXPECT_THAT(server.Richieste(), IsEmpty());
}

TEST_F(ListiniMisti, WebListZeroOffersNoFilterCharacteristics) {
    TVistiPri* pri = nullptr;
    TVistiSec* sec = nullptr;
    g->TrovaOInserisciPri(1, 13, -1, -1, 0, -1, "Basi", "", "", "", pri, sec, 1, {}, false);
    AlberoDueListini::Codice(*pri, "K", "");
    AlberoDueListini::Codice(*pri, "Caff\xC3\xA8", "");
    // Filter characteristics are read from list 0, which here is a web list, so the tab offers
    // none.
    EXPECT_EQ(pri->GetElencoFiltri(), "");
    g->AggAttFil(5, 51, "Colore", "Rosso");
    g->AggAttFilDes("Colore", "Blu");
    EXPECT_THAT(Visibili(pri->m_ListaCodici), ElementsAre("K", "Caff\xC3\xA8"));
    // Only the Rosso entry is recorded. The lookup by description found nothing to add, and the
    // codes stay visible.
    EXPECT_EQ(pri->m_lista_filtri_applicati.size(), 1u);
    EXPECT_THAT(server.Richieste(), IsEmpty());
}

}  // namespace
}  // namespace sorvi::prova
