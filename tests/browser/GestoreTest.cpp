/*
 * Tests the TGestore tree of primary tabs and sub-tabs, the TCodMdl codes and TListaCodici lists
 * they hold, and how the manager builds its list connections from the settings. Most tests use the
 * AlberoDueListini fixture, a tree over two lists whose tabs take the ids 0 to 7 in pre-order.
 * They look tabs up by id, by value path, or through the current-tab state that settaAtt sets. The
 * Listini fixture writes settings through ctl and calls Collega before a TGestore is made, because
 * the manager reads its lists and filter settings when it is built. SettaFiltro reads the filter
 * settings again on an existing manager.
 */
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <functional>

#include "tests/support/AlberoProva.h"
#include "browser/UPreferiti.h"
#include "foundation/LimiteCodice.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "foundation/Utility.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;

// ---- Ids -----------------------------------------------------------------------------

TEST(IdLinguetta, DecodesTheUserTabRanges) {
    struct Caso {
        std::int32_t id;
        TTipoLin tipo;
        std::int32_t numero;
    };
    // Each kind of user tab takes a band of 100000 ids. The ids 100000 to 199999 are temporary
    // tabs numbered from 0, and 200000 to 299999 are favourites. Ids below 100000, negative ids
    // and ids from 300000 up are normal and keep the id as their number. For example, 199999
    // decodes as temporary number 99999.
    const Caso casi[] = {
        {-1, LIN_NORMALE, -1},          {0, LIN_NORMALE, 0},
        {99999, LIN_NORMALE, 99999},    {100000, LIN_TEMPORANEE, 0},
        {199999, LIN_TEMPORANEE, 99999}, {200000, LIN_PREFERITI, 0},
        {299999, LIN_PREFERITI, 99999}, {300000, LIN_NORMALE, 300000},
    };
    for (const Caso& k : casi) {
        const IdLinguettaDecodificato d = DecodificaIdLinguetta(k.id);
        EXPECT_EQ(d.tipo, k.tipo) << k.id;
        EXPECT_EQ(d.numero, k.numero) << k.id;
    }
}

TEST(Albero, IdsFollowPreOrderAcrossTheLists) {
    AlberoDueListini t;
    // The tree walked in pre-order gives the ids 0, 1, 2 ... without a gap.
    std::vector<std::int32_t> ids;
    // std::function lets the lambda call itself on the children of each sub-tab.
    std::function<void(const std::vector<std::unique_ptr<TVistiSec>>&)> visita = [&](const auto& figli) {
        for (const auto& s : figli) {
            ids.push_back(s->getIdSec());
            visita(s->Figli());
        }
    };
    // Starting, testing and reading the iteration over primary tabs take three separate calls.
    // After the loop ends, the current object is null, as the check below shows.
    t.g->iteraStartValoriPri();
    while (t.g->iteraOKValoriPri()) {
        TVistiPri* p = t.g->iteraValoriPriOgg();
        ids.push_back(p->getIdPri());
        visita(p->Figli());
    }
    EXPECT_EQ(t.g->iteraValoriPriOgg(), nullptr);
    EXPECT_THAT(ids, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7));

    struct Caso {
        std::int32_t id;
        TVistiPri* pri;
        TVistiSec* sec;
    };
    // Ids 0 to 3 are tab A and its sub-tabs, 4 is B, 5 and 6 are C of the second list and its
    // sub-tab, and 7 is D. The ids 8, -1 and a temporary-tab id name no tree tab.
    const Caso casi[] = {{0, t.A, nullptr}, {1, t.A, t.S1}, {2, t.A, t.S11}, {3, t.A, t.S2},  {4, t.B, nullptr},
                         {5, t.C, nullptr}, {6, t.C, t.S1c}, {7, t.D, nullptr}, {8, nullptr, nullptr},
                         {-1, nullptr, nullptr}, {100000, nullptr, nullptr}};
    for (const Caso& k : casi) {
        // pri and sec start non-null, so the checks show that a failed lookup sets both to null
        // and that a hit on a primary tab sets sec to null.
        TVistiPri* pri = t.A;
        TVistiSec* sec = t.S1;
        EXPECT_EQ(t.g->getLinguettaPerId(k.id, pri, sec), k.pri != nullptr) << k.id;
        EXPECT_EQ(pri, k.pri) << k.id;
        EXPECT_EQ(sec, k.sec) << k.id;
    }
}

TEST(Albero, TabsKnowTheirParentsListAndDescriptions) {
    AlberoDueListini t;
    EXPECT_EQ(t.S11->Padre(), t.A);
    EXPECT_EQ(t.S11->PadreSec(), t.S1);
    EXPECT_EQ(t.S1->PadreSec(), nullptr);
    EXPECT_EQ(t.C->GetIdListino(), 1);
    EXPECT_TRUE(t.C->m_isogivo);
    EXPECT_TRUE(t.A->m_MettiCartelleVuote);
    // getDesPri gives the translated text while getDesPriOri keeps the original.
    EXPECT_EQ(t.A->getDesPri(), "Doors");
    EXPECT_EQ(t.A->getDesPriOri(), "Ante");
    EXPECT_EQ(t.B->getDesPri(), "Basi");
    EXPECT_EQ(t.S1->getDesSec(), "Vetro");
    // Codes made in a tab belong to the tab's list.
    EXPECT_EQ(t.C->TrovaCodice("A1")->GetIdListino(), 1);
    EXPECT_EQ(t.A->TrovaCodice("A1")->GetIdListino(), 0);
    // Codview drops the part from '#' on.
    EXPECT_EQ(t.A->TrovaCodice("A2#X")->Codview(), "A2");
}

TEST(Albero, FindOrInsertReusesTheTabOfTheSameListOnly) {
    AlberoDueListini t;
    TVistiPri* pri = nullptr;
    TVistiSec* sec = nullptr;
    // Met again in list 0: the existing tab, no new id registered.
    EXPECT_EQ(t.g->TrovaOInserisciPri(1, 12, -1, -1, 20, -1, "x", "", "", "", pri, sec, 0, {}, false), t.A);
    EXPECT_EQ(pri, t.A);
    EXPECT_EQ(sec, nullptr);
    // No primary tab was added, and id 20 was never registered.
    EXPECT_EQ(t.g->Primarie().size(), 4u);
    TVistiPri* p20;
    EXPECT_FALSE(t.g->getLinguettaPerId(20, p20, sec));
    // With a sub-tab asked for (carS above 0) it is added below the tab found.
    t.g->TrovaOInserisciPri(1, 13, 9, 90, 21, 22, "", "", "Nuova", "", pri, sec, 0, {}, false);
    EXPECT_EQ(pri, t.B);
    ASSERT_NE(sec, nullptr);
    EXPECT_EQ(sec->Padre(), t.B);
    // The new sub-tab can be reached by its value path and has the sub-tab id 22. The primary id
    // 21 is not used because B already exists.
    EXPECT_EQ(t.g->getIdLinguettaPerPelmor("13\\90"), 22);
    // A sub-tab with a negative id is not made.
    EXPECT_EQ(t.B->InsSec(9, 91, -1, "", "", {}), nullptr);
    EXPECT_EQ(t.B->Figli().size(), 1u);
}

// Two tabs registered with the same id 5: the lookup answers the one met first when walking the
// tree, not the one made first.
TEST(Albero, RepeatedIdAnswersTheFirstTabInPreOrder) {
    TGestore g(nullptr, false, false, SorgentiListini{});
    TVistiPri *p1, *p2;
    TVistiSec* sec = nullptr;
    g.TrovaOInserisciPri(1, 1, -1, -1, 0, -1, "", "", "", "", p1, sec, 0, {}, false);
    g.TrovaOInserisciPri(1, 2, -1, -1, 5, -1, "", "", "", "", p2, sec, 0, {}, false);
    // Made after the second primary tab, but first in pre-order.
    TVistiSec* s = p1->InsSec(2, 3, 5, "", "", {});
    TVistiPri* pri;
    ASSERT_TRUE(g.getLinguettaPerId(5, pri, sec));
    EXPECT_EQ(pri, p1);
    EXPECT_EQ(sec, s);
}

TEST(Albero, CodesAndParentCodesOfATab) {
    AlberoDueListini t;
    struct Caso {
        std::int32_t id;
        std::int32_t car, vlr;
        std::int32_t carP, vlrP, idP;
    };
    const Caso casi[] = {
        {0, 1, 12, -1, -1, -1},  // a primary tab has no parent
        {1, 2, 40, 1, 12, 0},    // a first-level sub-tab: its primary tab
        {2, 3, 41, 2, 40, 1},    // deeper: the parent sub-tab
        {6, 2, 40, 1, 12, 5},
        {99, -1, -1, -1, -1, -1},
    };
    for (const Caso& k : casi) {
        // When the id names no tab, or the tab has no parent, every output is -1, as cases 99 and
        // 0 show. Case 6 shows the same values as case 1 but with C's id 5 as its parent.
        std::int32_t car = 0, vlr = 0, idP = 0;
        t.g->getCodLinguetta(k.id, car, vlr);
        EXPECT_EQ(car, k.car) << k.id;
        EXPECT_EQ(vlr, k.vlr) << k.id;
        t.g->getCodPadreLinguetta(k.id, car, vlr, idP);
        EXPECT_EQ(car, k.carP) << k.id;
        EXPECT_EQ(vlr, k.vlrP) << k.id;
        EXPECT_EQ(idP, k.idP) << k.id;
    }
}

// ---- Value paths -------------------------------------------------------------------------

TEST(Albero, ValuePathsNameTabs) {
    AlberoDueListini t;
    // A path joins the values from the primary tab down, separated by backslashes. S1c, in the
    // second list, has the same values as S1.
    EXPECT_EQ(t.S11->GetPathLinguetta(), "12\\40\\41");
    EXPECT_EQ(t.S1c->GetPathLinguetta(), "12\\40");

    struct Caso {
        std::string path;
        std::int32_t id;
    };
    const std::string lungo = "40\\41" + std::string(95, ' ');  // 100 characters after the first "\"
    // Lookup trims spaces around each segment, ignores an empty last segment, and fails on a value
    // no tab has there or on one segment too many. Only 100 characters after the first backslash
    // are read, so both long paths stop at 40\41 followed by spaces, and the trailing \7 or 7 is
    // dropped.
    const Caso casi[] = {
        {"12", 0},  // the value is in both lists: the first list's tab
        {"12\\40", 1},
        {"12\\40\\41", 2},
        {"12\\50", 3},
        {"13", 4},
        {"14", 7},  // only in the second list
        {" 12 \\ 40 ", 1},
        {"12\\", 0},
        {"99", -1},
        {"12\\99", -1},
        {"12\\40\\41\\1", -1},
        {"12\\abc", -1},  // looks for value 0
        {"", -1},
        {"12\\" + lungo + "\\7", 2},  // the rest is cut after 100 characters
        {"12\\" + lungo + "7", 2},
    };
    for (const Caso& k : casi) EXPECT_EQ(t.g->getIdLinguettaPerPelmor(k.path), k.id) << k.path;
}

TEST(Albero, PathSegmentThatIsNotANumberLooksForValueZero) {
    AlberoDueListini t;
    // A sub-tab of B with value 0 and id 30 gives a non-numeric segment something to match. An
    // empty segment after the backslash still stops at B.
    TVistiSec* zero = t.B->InsSec(5, 0, 30, "Zero", "", {});
    EXPECT_EQ(t.g->getIdLinguettaPerPelmor("13\\abc"), 30);
    EXPECT_EQ(t.g->getIdLinguettaPerPelmor("13\\"), 4);
    EXPECT_EQ(zero->GetPathLinguetta(), "13\\0");
}

// ---- Current tab and counts ---------------------------------------------------------------

TEST(Albero, SettaAttChoosesTheTabAndTheExternalFilter) {
    AlberoDueListini t;
    // A leading '!' marks the filter as excluded and is stripped; without it the filter is
    // included.
    t.g->settaAtt(0, 2, "!ABC");
    EXPECT_FALSE(t.g->m_InclusoFiltroEsterno);
    EXPECT_EQ(t.g->m_FiltroEsterno, "ABC");
    EXPECT_EQ(t.g->m_pAttualePri, t.A);
    EXPECT_EQ(t.g->m_pAttualeSec, t.S11);
    EXPECT_FALSE(t.g->m_AttualeIsTemporanea);

    t.g->settaAtt(4, -1, "XY");
    EXPECT_TRUE(t.g->m_InclusoFiltroEsterno);
    EXPECT_EQ(t.g->m_FiltroEsterno, "XY");
    EXPECT_EQ(t.g->m_pAttualePri, t.B);
    EXPECT_EQ(t.g->m_pAttualeSec, nullptr);

    // A user tab leaves the current tree tab as it was.
    t.g->settaAtt(100003, -1, "");
    EXPECT_TRUE(t.g->m_AttualeIsTemporanea);
    EXPECT_FALSE(t.g->m_AttualeIsPreferita);
    // The tab number is the id minus the base of its band, so 100003 gives 3.
    EXPECT_EQ(t.g->m_AttualeLinguettaId, 3);
    EXPECT_EQ(t.g->m_pAttualePri, t.B);
    // The favourite id works as the second argument. A lone '!' gives an excluded, empty filter.
    t.g->settaAtt(-1, 200001, "!");
    EXPECT_TRUE(t.g->m_AttualeIsPreferita);
    EXPECT_EQ(t.g->m_AttualeLinguettaId, 1);
    EXPECT_FALSE(t.g->m_InclusoFiltroEsterno);
    EXPECT_EQ(t.g->m_FiltroEsterno, "");

    // An id of no tab: no current tab.
    t.g->settaAtt(77, -1, "");
    EXPECT_EQ(t.g->m_pAttualePri, nullptr);
    EXPECT_EQ(t.g->m_pAttualeSec, nullptr);
}

TEST(Albero, CountsOfATab) {
    AlberoDueListini t;
    // Hiding A2#X makes the visible count of S1 one less than its total.
    t.A->TrovaCodice("A2#X")->m_Visible = false;
    struct Caso {
        std::int32_t idP, idS;
        int tot, visibili;
    };
    const Caso casi[] = {
        {0, -1, 0, 0},  // a primary tab with sub-tabs
        {0, 1, 2, 1},   // the sub-tab's own list, even with children
        {0, 2, 1, 1},
        {0, 3, 0, 0},   // empty
        {4, -1, 2, 2},
        {7, -1, 0, 0},  // empty primary tab
        {99, -1, 0, 0},
        {4, 99, 0, 0},  // idS names no tab: idP is not tried
    };
    for (const Caso& k : casi) {
        // visibili starts at -5 so that each case shows it is written, with 0 when no tab is
        // found.
        int visibili = -5;
        EXPECT_EQ(t.g->ContaCodiciGes(k.idP, k.idS, visibili), k.tot) << k.idP << "/" << k.idS;
        EXPECT_EQ(visibili, k.visibili) << k.idP << "/" << k.idS;
    }
}

// ---- Codes --------------------------------------------------------------------------------

TEST(Codici, CodeUnderTwoPrimaryValuesIsTwoObjectsAndAnUpdateReachesBoth) {
    AlberoDueListini t;
    TCodMdl* kA = t.A->TrovaCodice("K");
    TCodMdl* kB = t.B->TrovaCodice("K");
    ASSERT_NE(kA, nullptr);
    ASSERT_NE(kB, nullptr);
    EXPECT_NE(kA, kB);
    EXPECT_EQ(t.g->CercaCodice("K", false), kA);  // the first primary tab's

    TUser user;
    user[2] = "u2";
    // The update goes by code text, so each tab's object for K changes, in both primary tabs. The
    // last argument sets m_isgenerico.
    t.g->AggiornaDatiCodice("K", "Nuova", "F(M=1)", "P4", user, "AB", Traduzioni({{3, "drei"}}), "ATT", true);
    for (TCodMdl* k : {kA, kB}) {
        EXPECT_EQ(k->Descr(), "Nuova");
        EXPECT_EQ(k->filtro, "F(M=1)");
        EXPECT_EQ(k->FiltroAux(), "P4");
        EXPECT_EQ(k->User(2), "u2");
        EXPECT_EQ(k->Traduzione(3), "drei");
        EXPECT_EQ(k->Azioni(), "AB");
        EXPECT_EQ(k->Attributo(), "ATT");
        EXPECT_TRUE(k->m_isgenerico);
        EXPECT_EQ(k->DescrizioneOri(), "Comune");  // never changed
    }
}

TEST(Codici, UpdateWithEmptyTextsChangesOnlyTheGenericFlag) {
    AlberoDueListini t;
    TCodMdl* a1 = t.A->TrovaCodice("A1");
    a1->SetUser(1, "u1");
    a1->SetTraduzione(2, "two");
    a1->m_isgenerico = true;
    // A copy taken before the update is the reference for the fields that must not change.
    const TCodMdl prima = *a1;
    // Empty texts and empty user and translation sets keep the old values. The generic flag is
    // written whatever the texts, here as false.
    t.g->AggiornaDatiCodice("A1", "", "", "", TUser{}, "", TTraduzioni{}, "", false);
    EXPECT_FALSE(a1->m_isgenerico);
    EXPECT_EQ(a1->Descr(), prima.Descr());
    EXPECT_EQ(a1->Users(), prima.Users());
    EXPECT_EQ(a1->Traduzioni(), prima.Traduzioni());
    // The sub-tabs list the same object.
    EXPECT_EQ(t.S11->m_ListaCodici.TrovaPerCodice("A1"), a1);
    // The other list's A1 is another object, also updated.
    EXPECT_FALSE(t.C->TrovaCodice("A1")->m_isgenerico);
}

TEST(Codici, LookUpIsExactAndBounded) {
    AlberoDueListini t;
    // Lookup is case-sensitive and matches the whole code, so A2 does not find A2#X.
    EXPECT_EQ(t.g->CercaCodice("a1", false), nullptr);
    EXPECT_EQ(t.g->CercaCodice("A2", false), nullptr);
    EXPECT_EQ(t.g->CercaCodice("Caff\xC3\xA8", false), t.B->TrovaCodice("Caff\xC3\xA8"));
    // Codes up to the limit are looked up (an accented letter is one character), longer ones never.
    const std::string massimo = std::string(LunghezzaMassimaCodice - 1, 'x') + "\xC3\xA8";
    TVistiPri* pri;
    TVistiSec* sec = nullptr;
    // A new primary tab with value 15 and id 40 holds the two long codes.
    t.g->TrovaOInserisciPri(1, 15, -1, -1, 40, -1, "", "", "", "", pri, sec, 0, {}, false);
    AlberoDueListini::Codice(*pri, massimo, "");
    AlberoDueListini::Codice(*pri, massimo + "y", "");
    EXPECT_NE(t.g->CercaCodice(massimo, false), nullptr);
    // Even when asked to load, a code over the limit leaves no placeholder in
    // m_ListaCodiciInvisibili.
    EXPECT_EQ(t.g->CercaCodice(massimo + "y", true), nullptr);
    EXPECT_EQ(t.g->m_ListaCodiciInvisibili.Count(), 0);
}

TEST(Codici, CodeFoundNowhereLeavesOnePlaceholder) {
    TGestore g(nullptr, false, false, SorgentiListini{});
    // With false, a missing code only returns null. With true, one hidden placeholder with list id
    // -1 is added, a second call adds no other, and both calls still return null.
    EXPECT_EQ(g.CercaCodice("ZZ", false), nullptr);
    EXPECT_EQ(g.m_ListaCodiciInvisibili.Count(), 0);
    EXPECT_EQ(g.CercaCodice("ZZ", true), nullptr);
    EXPECT_EQ(g.CercaCodice("ZZ", true), nullptr);
    ASSERT_EQ(g.m_ListaCodiciInvisibili.Count(), 1);
    const TCodMdl* p = g.m_ListaCodiciInvisibili.DammiElemento(0);
    EXPECT_EQ(p->cod, "ZZ");
    EXPECT_EQ(p->GetIdListino(), -1);
    EXPECT_FALSE(p->m_Visible);
}

TEST(Codici, TechnicalFields) {
    TCodMdl cm;
    // The expected list leaves out the empty Nota, the null FileSat and Prezzo, and ZReale.
    // Numbers are written in shortest form with the current decimal separator, which
    // SeparatoreDecimaleTemporaneo changes only inside its block.
    cm.AggCampoTecnicoString("CodProduttore", Variant("P-1"));
    cm.AggCampoTecnicoString("Nota", Variant(""));
    cm.AggCampoTecnicoString("FileSat", Variant());
    cm.AggCampoTecnicoDouble("XReale", Variant(1.5));
    cm.AggCampoTecnicoDouble("YReale", Variant(-0.25));
    cm.AggCampoTecnicoDouble("ZReale", Variant(0.01));
    cm.AggCampoTecnicoDouble("Prezzo", Variant());
    cm.AggCampoTecnicoDouble("XLav", Variant(1234567.125));
    {
        SeparatoreDecimaleTemporaneo virgola(',');
        cm.AggCampoTecnicoDouble("YLav", Variant(0.1));
    }
    EXPECT_THAT(cm.CampiTecnici(), ElementsAre("CodProduttore=P-1", "XReale=1.5", "YReale=-0.25",
                                               "XLav=1234567.125", "YLav=0,1"));
}

// ---- Code lists ------------------------------------------------------------------------------

TEST(ListaCodici, OwnershipIsChecked) {
    // An owning list takes only unique_ptr and a non-owning one only raw pointers; the wrong kind
    // throws std::logic_error. DammiElemento returns null for an index out of range.
    TListaCodici proprietaria(true), riferimenti(false);
    TCodMdl* c = proprietaria.Aggiungi(std::make_unique<TCodMdl>());
    EXPECT_THROW(proprietaria.Aggiungi(c), std::logic_error);
    EXPECT_THROW(riferimenti.Aggiungi(std::make_unique<TCodMdl>()), std::logic_error);
    riferimenti.Aggiungi(c);
    EXPECT_EQ(riferimenti.DammiElemento(0), c);
    EXPECT_EQ(riferimenti.DammiElemento(1), nullptr);
    EXPECT_EQ(riferimenti.DammiElemento(-1), nullptr);
}

TEST(ListaCodici, HideAbsentKeepsHiddenCodesHidden) {
    TListaCodici l(true);
    for (const char* c : {"Ab1", "B2", "C3", "D4"}) l.Aggiungi(std::make_unique<TCodMdl>())->cod = c;
    l.DammiElemento(2)->m_Visible = false;
    // Codes match without regard to case. B2 is not named, so it is hidden, and C3 stays hidden
    // even though it is named.
    l.NacondiNonPresenti({"ab1", "C3", "d4"});
    std::vector<bool> visibili;
    for (const TCodMdl* c : l.Codici()) visibili.push_back(c->m_Visible);
    EXPECT_THAT(visibili, ElementsAre(true, false, false, true));
    l.NacondiNonPresenti({});
    // VisTutti makes every code visible again, whatever the calls before it hid.
    l.VisTutti();
    for (const TCodMdl* c : l.Codici()) EXPECT_TRUE(c->m_Visible);
}

TEST(ListaCodici, SortingKeepsLookUpOnTheFirstOfTwoEqualCodes) {
    TListaCodici l(true);
    auto nuovo = [&](const char* cod, int ordine) {
        auto c = std::make_unique<TCodMdl>();
        c->cod = cod;
        c->m_IdOrdine = ordine;
        return l.Aggiungi(std::move(c));
    };
    TCodMdl* x1 = nuovo("X", 5);
    TCodMdl* y = nuovo("Y", 0);
    TCodMdl* x2 = nuovo("X", 1);
    TCodMdl* z = nuovo("Z", 0);
    // Before sorting, the lookup answers the first of the two X codes in list order.
    EXPECT_EQ(l.TrovaPerCodice("X"), x1);
    // The sort is stable by m_IdOrdine: Y and Z with 0 keep their order, then X with 1, then X
    // with 5. The lookup then answers x2, which now comes first.
    l.OrdinaPerIdOrdine();
    EXPECT_THAT(l.Codici(), ElementsAre(y, z, x2, x1));  // equal keys keep their order
    EXPECT_EQ(l.TrovaPerCodice("X"), x2);
    l.Clear();
    EXPECT_EQ(l.TrovaPerCodice("Y"), nullptr);
    EXPECT_EQ(l.Count(), 0);
}

// ---- The manager's lists ----------------------------------------------------------------------

class Listini : public ConMotore {};

TEST_F(Listini, ListIdsAreRanksAmongTheConfiguredLists) {
    // Each configured list gets its rank as id: the main list, then secondary list 3, then the
    // Ogivo connections 0 and 5, so the ids have no gaps.
    ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + cartella + "a.sqlite");
    ctl->ImpostaTesto("AliasListinoSecondario3", "Provider=sqlite;Database=" + cartella + "c.sqlite");
    ctl->ImpostaTesto("AliasListinoSecondario3_cachefile", cartella + "c.cache");
    ctl->ImpostaTesto("AliasListinoAux", "aux_");
    Collega();
    SorgentiListini s;
    s.ConnessioniOgivo[0] = "Provider=sqlite;Database=" + cartella + "o0.sqlite";
    s.ConnessioniOgivo[5] = "Provider=sqlite;Database=" + cartella + "o5.sqlite";

    const std::vector<ListinoConfigurato> l = ListiniConfigurati(s);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[1].conn, "Provider=sqlite;Database=" + cartella + "c.sqlite");
    EXPECT_EQ(l[1].fileCache, cartella + "c.cache");
    EXPECT_FALSE(l[1].IsOgivo);
    EXPECT_TRUE(l[2].IsOgivo);
    EXPECT_EQ(l[3].conn, s.ConnessioniOgivo[5]);

    TGestore g(nullptr, false, false, s);
    ASSERT_EQ(g.ContaDMMain(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.GetDMMain(i)->GetIdListino(), i);
    EXPECT_EQ(g.GetDMMain(4), nullptr);
    EXPECT_EQ(g.GetDMMain(-1), nullptr);
    // The cache-file setting follows secondary list 3 to rank 1.
    EXPECT_EQ(g.GetDMMain(1)->m_file_cache, cartella + "c.cache");
    EXPECT_TRUE(g.GetDMMain(3)->m_IsOgivos);
    // Only the first list reads its tree tables under the auxiliary prefix.
    EXPECT_EQ(g.GetDMMain(0)->GetDBAux(), "aux_");
    EXPECT_EQ(g.GetDMMain(1)->GetDBAux(), "");
}

TEST_F(Listini, CompatibilityModeOpensOnlyTheGivenList) {
    ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + cartella + "a.sqlite");
    ctl->ImpostaTesto("LST_FILTRO", "AB");
    Collega();
    SorgentiListini s;
    s.ModalitaISorvi = true;
    s.ListinoISorvi = "Provider=sqlite;Database=" + cartella + "i.sqlite";
    s.ConnessioniOgivo[0] = "Provider=sqlite;Database=" + cartella + "o.sqlite";
    // In ISorvi mode only ListinoISorvi is opened, as an Ogivo list, and the configured main list
    // and Ogivo connection are not used.
    TGestore g(nullptr, false, false, s);
    ASSERT_EQ(g.ContaDMMain(), 1);
    EXPECT_EQ(g.GetDMMain(0)->getAlias(), s.ListinoISorvi);
    EXPECT_TRUE(g.GetDMMain(0)->m_IsOgivos);
    EXPECT_EQ(g.m_filtroAtt, "");  // the filter settings are not read
}

TEST_F(Listini, WithoutTheEngineNoListAndTheFavouritesAreNamedPref) {
    ReimpostaHostPerProva("nonesiste-orvane.dll");
    // After the host is reloaded from this name, the manager has no engine: it has no lists and
    // SettaFiltro leaves the filter as it was.
    CaricaHost();
    TGestore g(nullptr, false, false, SorgentiListini{});
    EXPECT_EQ(g.ContaDMMain(), 0);
    EXPECT_EQ(g.LinguettePreferiti().m_Nome, "PREF");
    EXPECT_EQ(g.LinguetteTemporanee().m_Nome, "");
    EXPECT_TRUE(g.m_gestionescheda);
    g.m_filtroAtt = "tenuto";
    g.SettaFiltro();  // nothing without the engine
    EXPECT_EQ(g.m_filtroAtt, "tenuto");
}

TEST_F(Listini, FilterSettingsAndExclusionsByPosition) {
    ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + cartella + "l0.sqlite");
    for (int n = 1; n <= 9; ++n)
        ctl->ImpostaTesto("AliasListinoSecondario" + std::to_string(n),
                          "Provider=sqlite;Database=" + cartella + "l" + std::to_string(n) + ".sqlite");
    ctl->ImpostaTesto("AliasListinoDulmTCompl", "Provider=sqlite;Database=" + cartella + "l10.sqlite");
    // The numeric settings become flags, 0.4 giving false and 0.6 true. Later, 0.5 gives false and
    // 1 gives true.
    ctl->ImpostaNumero("CMP_FILTRO_DLL", 0.4f);
    ctl->ImpostaNumero("CMP_FILTRO_ESTESO", 0.6f);
    ctl->ImpostaTesto("LST_FILTRO_EXTRA", "  ex  ");
    ctl->ImpostaTesto("CMP_FILTRO_MULTIMOD", " 1 ");
    // Texts are trimmed. LST_FILTRO is split at each '|', so X||AB gives X, an empty part and AB.
    ctl->ImpostaTesto("LST_FILTRO", " X||AB ");
    ctl->ImpostaTesto("CMP_FILTRO_MOD_ID_ESCL", "10");
    ctl->ImpostaTesto("CMP_FILTRO_ESTESO_ID_ESCL", "12");
    ctl->ImpostaTesto("CMP_FILTRO_DLL_ID_ESCL", "0;3");
    ctl->ImpostaTesto("CMP_VERSIONE_IMMAGINE", "v2");
    Collega();
    SorgentiListini s;
    s.ConnessioniOgivo[2] = "Provider=sqlite;Database=" + cartella + "o.sqlite";
    TGestore g(nullptr, false, false, s);
    // The main list, nine secondary lists, the DulmTCompl list and one Ogivo connection give 12
    // lists.
    ASSERT_EQ(g.ContaDMMain(), 12);

    EXPECT_FALSE(g.m_con_filtro_dll);
    EXPECT_TRUE(g.m_con_filtro_esteso);
    EXPECT_EQ(g.m_filtro_extra, "ex");
    EXPECT_TRUE(g.m_UsaMultiModello);
    EXPECT_EQ(g.m_filtroAtt, "X||AB");
    EXPECT_THAT(g.m_filtriAtt, ElementsAre("X", "", "AB"));
    for (int id = 0; id < 11; ++id) {
        const TDMMain& dm = *g.GetDMMain(id);
        // A position is excluded when it occurs in the text: "10" holds 1 and 10 (0 never counts).
        EXPECT_EQ(dm.m_EsclusoDaFiltroMod, id == 1 || id == 10) << id;
        EXPECT_EQ(dm.m_EsclusoDaFiltroDll, id == 3) << id;
        EXPECT_EQ(dm.m_EsclusoDaFiltroEsteso, id == 1 || id == 2) << id;
        EXPECT_EQ(dm.m_versioneimmagine, "v2") << id;
    }
    // The list of the object product keeps its flags.
    EXPECT_FALSE(g.GetDMMain(11)->m_EsclusoDaFiltroMod);
    EXPECT_FALSE(g.GetDMMain(11)->m_EsclusoDaFiltroEsteso);
    EXPECT_EQ(g.GetDMMain(11)->m_versioneimmagine, "");

    // Without the extended filter its extra text is not read; multi-model needs exactly "1".
    ctl->ImpostaNumero("CMP_FILTRO_ESTESO", 0.5f);
    ctl->ImpostaTesto("CMP_FILTRO_MULTIMOD", "2");
    ctl->ImpostaNumero("CMP_FILTRO_DLL", 1);
    // SettaFiltro reads the changed settings again on the same manager.
    g.SettaFiltro();
    EXPECT_TRUE(g.m_con_filtro_dll);
    EXPECT_FALSE(g.m_con_filtro_esteso);
    EXPECT_EQ(g.m_filtro_extra, "");
    EXPECT_FALSE(g.m_UsaMultiModello);
}

TEST_F(Listini, CodeInNoTabIsLoadedOnceFromTheFirstListThatHasIt) {
    const std::string f0 = cartella + "l0.sqlite", f1 = cartella + "l1.sqlite";
    ASSERT_TRUE(CreaListinoSQLite(f0, false));
    ASSERT_TRUE(CreaListinoSQLite(f1, false));
    sqlite3* db = nullptr;
    // Only the second database has code Q#1, with spaces around some texts, and also has rows in
    // infaus and infcomp for its user, translation, photo type and actions.
    ASSERT_EQ(sqlite3_open(f1.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "insert into composti (Codice, Modello, DescrEstesa, Filtro, FiltroP4, Attributo, "
                           "TipoBitMap) values ('Q#1', '_', 'Quadro', 'F1', 'P4', ' AT ', ' png ');"
                           "insert into infaus (Codice, Modello, User2, Descr3, TipoFoto) "
                           "values ('Q#1', '_', ' u2 ', ' drei ', 'jpg');"
                           "insert into infcomp (Codice, Modello, Azioni) values ('Q#1', '_', 'AZ');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + f0);
    ctl->ImpostaTesto("AliasListinoSecondario1", "Provider=sqlite;Database=" + f1);
    Collega();
    TGestore g(nullptr, false, false, SorgentiListini{});
    ASSERT_EQ(g.ContaDMMain(), 2);
    // Both lists are connected before the lookup, because with true CercaCodice loads a missing
    // code from the databases in list order.
    ASSERT_TRUE(g.GetDMMain(0)->Connetti());
    ASSERT_TRUE(g.GetDMMain(1)->Connetti());

    TCodMdl* q = g.CercaCodice("Q#1", true);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetIdListino(), 1);
    EXPECT_EQ(q->Descr(), "Quadro");
    EXPECT_EQ(q->DescrizioneOri(), "Quadro");
    EXPECT_EQ(q->filtro, "F1");
    EXPECT_EQ(q->FiltroAux(), "P4");
    // Texts are trimmed when read, so ' u2 ' gives u2 and ' AT ' gives AT.
    EXPECT_EQ(q->User(2), "u2");
    EXPECT_EQ(q->Traduzione(3), "drei");
    EXPECT_TRUE(q->ha_foto);
    EXPECT_FALSE(q->ha_scheda);
    EXPECT_EQ(q->Codview(), "Q");
    EXPECT_EQ(q->Azioni(), "AZ");
    EXPECT_EQ(q->Attributo(), "AT");
    EXPECT_EQ(q->TipoBitMap(), "png");
    EXPECT_TRUE(q->m_Visible);
    // The loaded code is kept in m_ListaCodiciInvisibili, so a second lookup returns the same
    // object and the count stays at 1.
    EXPECT_EQ(g.CercaCodice("Q#1", true), q);
    EXPECT_EQ(g.m_ListaCodiciInvisibili.Count(), 1);
    // A code with a quote is a parameter, never part of the statement.
    EXPECT_EQ(g.CercaCodice("x' or '1'='1", true), nullptr);
    // The failed lookup leaves its placeholder, like ZZ above.
    EXPECT_EQ(g.m_ListaCodiciInvisibili.Count(), 2);
}

}  // namespace
}  // namespace sorvi::prova
