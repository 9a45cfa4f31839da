// The mask search over the tab tree: masks, limits, the filters a found code
// must pass, hidden tabs, and what each found entry carries.
#include <gmock/gmock.h>

#include "tests/support/AlberoProva.h"
#include "browser/Maschera.h"
#include "browser/USorviCodici.h"
#include "foundation/ModNB.h"
#include "host/inoutdll/InOutDllControllo.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

struct RilasciaCodici {
    void operator()(TSorviCodici* c) const { c->Release(); }
};
using Codici = std::unique_ptr<TSorviCodici, RilasciaCodici>;

// The tree of AlberoDueListini with its two lists declared (never opened;
// list 1 is of the object product), and in D (list 1, id 7) the codes ABC,
// abx, ac, abc.
struct AlberoRicerca : AlberoDueListini {
    AlberoRicerca() {
        g->AggiungiDMMain("Provider=sqlite;Database=/nonesiste/l0.sqlite", "", false);
        g->AggiungiDMMain("Provider=sqlite;Database=/nonesiste/l1.sqlite", "", true);
        for (const char* c : {"ABC", "abx", "ac", "abc"}) Codice(*D, c, std::string("des ") + c, true);
    }
    // "code@tab" of each code found.
    std::vector<std::string> Trova(const std::string& maschera, bool suDescrizione = false) {
        Codici r(TSorviCodici::Crea(nullptr));
        g->FindCodici(r.get(), maschera, suDescrizione);
        return Elenco(*r);
    }
    static std::vector<std::string> Elenco(const TSorviCodici& r) {
        std::vector<std::string> v;
        for (int i = 0; i < r.Conta(); ++i)
            v.push_back(r.CodiceListino(i)->m_codice + "@" + std::to_string(r.CodiceListino(i)->m_IdLinguetta));
        return v;
    }
};

// The process-wide settings go back to their defaults after each test.
class Ricerca : public ::testing::Test {
protected:
    void TearDown() override {
        MassimoRicerca = 0;
        CercaSuUser = false;
    }
};

TEST_F(Ricerca, MasksOverCodesDescriptionsAndUserFields) {
    AlberoRicerca t;
    t.D->TrovaCodice("ac")->SetUser(3, "Rosso");
    t.B->TrovaCodice("K")->SetUser(5, "rovere");
    struct Caso {
        const char* maschera;
        bool suDescrizione;
        bool suUser;
        std::vector<std::string> attesi;
    };
    const Caso casi[] = {
        // Tabs with sub-tabs list no codes of their own: A's K and A2#X are never tried.
        {"*", false, false, {"A1@2", "K@4", "Caff\xC3\xA8@4", "A1@6", "ABC@7", "abx@7", "ac@7", "abc@7"}},
        {"ab*", false, false, {"ABC@7", "abx@7", "abc@7"}},
        {"a?c", false, false, {"ABC@7", "abc@7"}},
        {"caff?", false, false, {"Caff\xC3\xA8@4"}},
        {"[a-b]?", false, false, {"A1@2", "A1@6", "ac@7"}},
        {"[!a]*", false, false, {"K@4", "Caff\xC3\xA8@4"}},
        {"anta uno*", true, false, {"A1@2", "A1@6"}},
        {"A1", true, false, {}},
        {"r*", false, false, {}},
        {"r*", false, true, {"K@4", "ac@7"}},
        {"ros*", true, true, {"ac@7"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.maschera);
        CercaSuUser = c.suUser;
        EXPECT_THAT(t.Trova(c.maschera, c.suDescrizione), ElementsAreArray(c.attesi));
    }
}

TEST_F(Ricerca, TheMaximumStopsTheSearch) {
    AlberoRicerca t;
    MassimoRicerca = 5;
    EXPECT_THAT(t.Trova("*"), ElementsAre("A1@2", "K@4", "Caff\xC3\xA8@4", "A1@6", "ABC@7"));
    MassimoRicerca = 1;
    EXPECT_THAT(t.Trova("a*"), ElementsAre("A1@2"));
    MassimoRicerca = 0;
    EXPECT_EQ(t.Trova("*").size(), 8u);
    // Codes already in the result count.
    Codici r(TSorviCodici::Crea(nullptr));
    r->Aggiungi(std::make_unique<TCodiceListino>(0, nullptr));
    MassimoRicerca = 3;
    t.g->FindCodici(r.get(), "*", false);
    EXPECT_EQ(r->Conta(), 3);
    t.g->FindCodici(r.get(), "*", false);
    EXPECT_EQ(r->Conta(), 3);
}

TEST_F(Ricerca, NoResultNoSearchAndAMalformedMaskEndsIt) {
    AlberoRicerca t;
    t.g->FindCodici(nullptr, "*", true);
    EXPECT_EQ(t.g->m_Impronta, "");
    EXPECT_EQ(t.g->m_CodiciTrovati, nullptr);
    Codici r(TSorviCodici::Crea(nullptr));
    t.g->FindCodici(r.get(), "K", true);
    EXPECT_EQ(t.g->m_Impronta, "K");
    EXPECT_TRUE(t.g->m_SuDes);
    EXPECT_EQ(t.g->m_CodiciTrovati, r.get());
    EXPECT_THROW(t.g->FindCodici(r.get(), "[a", false), ErroreMaschera);
    EXPECT_EQ(r->Conta(), 0);
}

TEST_F(Ricerca, ModelAndExtendedFiltersDropCodes) {
    AlberoRicerca t;
    TGestore& g = *t.g;
    AlberoDueListini::Codice(*t.B, "Z#1", "");
    t.B->TrovaCodice("K")->filtro = "CD";
    t.B->TrovaCodice("Z#1")->filtro = "CD";
    t.B->TrovaCodice("Caff\xC3\xA8")->filtro = "AB(E=FOO)";
    t.D->TrovaCodice("ABC")->filtro = "CD(E=FOO)";  // object product: exempt from both
    g.m_filtroAtt = "AB";
    EXPECT_THAT(t.Trova("*"), ElementsAre("A1@2", "Caff\xC3\xA8@4", "A1@6", "ABC@7", "abx@7", "ac@7", "abc@7"));

    // Kept when asked for, inactive in the model, unless the code has a "#".
    g.m_CercaNonVisibiliSuModello = true;
    Codici r(TSorviCodici::Crea(nullptr));
    g.FindCodici(r.get(), "?", false);
    ASSERT_THAT(AlberoRicerca::Elenco(*r), ElementsAre("K@4"));
    EXPECT_FALSE(r->CodiceListino(0)->m_is_attivo_in_modello);
    EXPECT_THAT(t.Trova("Z*"), IsEmpty());

    // A list exempt from the model filter keeps its codes active.
    g.GetDMMain(0)->m_EsclusoDaFiltroMod = true;
    Codici r2(TSorviCodici::Crea(nullptr));
    g.FindCodici(r2.get(), "K", false);
    ASSERT_EQ(r2->Conta(), 1);
    EXPECT_TRUE(r2->CodiceListino(0)->m_is_attivo_in_modello);

    // The extended filter drops a failing code whatever the other settings.
    g.m_con_filtro_esteso = true;
    g.m_filtro_extra = "BAR";
    EXPECT_THAT(t.Trova("C*"), IsEmpty());
    g.GetDMMain(0)->m_EsclusoDaFiltroEsteso = true;
    EXPECT_THAT(t.Trova("C*"), ElementsAre("Caff\xC3\xA8@4"));
}

TEST_F(Ricerca, CharacteristicFiltersDoNotHideFromTheSearch) {
    AlberoRicerca t;
    t.B->TrovaCodice("K")->m_Visible = false;
    EXPECT_THAT(t.Trova("K"), ElementsAre("K@4"));
}

TEST_F(Ricerca, HiddenTabsHideTheirCodesAndTheirSubTabsCodes) {
    AlberoRicerca t;
    t.g->m_LinguetteNascoste.Aggiungi(0, "Vetro");
    EXPECT_THAT(t.Trova("A1"), ElementsAre("A1@6"));  // S1' of list 1 is not hidden
    t.g->m_LinguetteNascoste.Clear();
    t.g->m_LinguetteNascoste.AggiungiPath(-1, "12");
    EXPECT_THAT(t.Trova("A1"), IsEmpty());
    t.g->m_LinguetteNascoste.Clear();
    t.g->m_LinguetteNascoste.Aggiungi(1, "Basi");  // Basi is of list 0
    EXPECT_THAT(t.Trova("K"), ElementsAre("K@4"));
}

TEST_F(Ricerca, AFoundEntryCarriesTheCode) {
    AlberoRicerca t;
    TCodMdl* cm = t.B->TrovaCodice("Caff\xC3\xA8");
    cm->filtro = "F";
    cm->ha_foto = true;
    cm->SetUser(4, "u4");
    cm->SetAzioni("AZ");
    cm->SetAttributo("AT");
    cm->m_isgenerico = true;
    cm->SetTraduzione(3, "Coffee");
    cm->SetDescrizioneOri("Macchina");
    Codici r(TSorviCodici::Crea(nullptr));
    t.g->FindCodici(r.get(), "caff*", false);
    ASSERT_EQ(r->Conta(), 1);
    const TCodiceListino& e = *r->CodiceListino(0);
    EXPECT_EQ(e.m_codice, "Caff\xC3\xA8");
    EXPECT_EQ(e.m_descrizione, "Macchina del caff\xC3\xA8");
    EXPECT_EQ(e.m_descrizione_ori, "Macchina");
    EXPECT_EQ(e.m_IdLinguetta, 4);
    EXPECT_EQ(e.m_id_listino, 0);
    EXPECT_EQ(e.m_filtro, "F");
    EXPECT_TRUE(e.m_ha_foto);
    EXPECT_FALSE(e.m_ha_scheda);
    EXPECT_EQ(e.m_user[4], "u4");
    EXPECT_EQ(e.m_azioni, "AZ");
    EXPECT_EQ(e.m_attributo, "AT");
    EXPECT_TRUE(e.m_isgenerico);
    EXPECT_FALSE(e.m_isogivo);
    EXPECT_TRUE(e.m_is_attivo_in_modello);
    EXPECT_EQ(e.m_traduzioni[3], "Coffee");
    // A code of the object product's list.
    t.g->FindCodici(r.get(), "abx", false);
    ASSERT_EQ(r->Conta(), 2);
    EXPECT_TRUE(r->CodiceListino(1)->m_isogivo);
    EXPECT_EQ(r->CodiceListino(1)->m_id_listino, 1);
}

// ---- The filter library in the search -------------------------------------------------

class RicercaConLibreria : public ConMotore {
protected:
    void TearDown() override {
        MassimoRicerca = 0;
        ConMotore::TearDown();
    }
};

TEST_F(RicercaConLibreria, LibraryAnswerZeroDropsTheCodeAndMaySetItsAttribute) {
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    ctl->ImpostaNumero("CMP_FILTRO_DLL", 1);
    ctl->ImpostaTesto("LST_FILTRO", "ZZ");  // not tested while the library is on
    ControlloInOutDll* dll = CaricaControlloInOutDll();
    ASSERT_NE(dll, nullptr);
    dll->Azzera();
    dll->ImpostaRispostaCodice("K", 0);
    dll->ImpostaAttributo("Caff\xE8", "ROSSO");
    Collega();
    AlberoRicerca t;
    ASSERT_TRUE(t.g->m_con_filtro_dll);
    EXPECT_THAT(t.Trova("*"), ElementsAre("A1@2", "Caff\xC3\xA8@4", "A1@6", "ABC@7", "abx@7", "ac@7", "abc@7"));
    EXPECT_EQ(t.B->TrovaCodice("Caff\xC3\xA8")->Attributo(), "ROSSO");
    // The object product's list is not asked.
    for (const ChiamataFiltro& c : dll->Chiamate()) EXPECT_NE(c.cod, "abx");

    t.g->m_CercaNonVisibiliSuModello = true;
    Codici r(TSorviCodici::Crea(nullptr));
    t.g->FindCodici(r.get(), "K", false);
    ASSERT_EQ(r->Conta(), 1);
    EXPECT_FALSE(r->CodiceListino(0)->m_is_attivo_in_modello);
}

}  // namespace
}  // namespace sorvi::prova
