// Visibility of codes: the model, extended and modality tests, the reasons
// of IsVisibilePerFiltri, the filter library, the walk over a tab, the hidden
// tabs and the codes sharing a code as the user sees it.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "tests/support/AlberoProva.h"
#include "browser/UPreferiti.h"
#include "foundation/LimiteCodice.h"
#include "foundation/ModNB.h"
#include "host/inoutdll/InOutDllControllo.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A manager with its own settings file for the host's modality.
class Filtri : public ConMotore {
protected:
    // The modality is kept once read, so it is forgotten before each test; otherwise a value read
    // in an earlier test would still answer here.
    void SetUp() override {
        ConMotore::SetUp();
        DimenticaModalitaPerProva();
    }
    // Forgotten again before the base teardown, so the next test starts with no modality.
    void TearDown() override {
        DimenticaModalitaPerProva();
        ConMotore::TearDown();
    }
    // Rewrites host.ini with only an [init] section holding the given line, so each call replaces
    // the line from the call before. The stream is a temporary that is closed at the end of its
    // statement, so the file is complete before the controller is pointed at it.
    void Modalita(const std::string& riga) {
        std::ofstream(cartella + "host.ini") << "[init]\n" << riga << "\n";
        ctl->ImpostaFileIni(cartella + "host.ini");
    }
};

// ---- Model, extended and modality tests ------------------------------------------------

TEST_F(Filtri, ModelExtendedAndModalityTests) {
    // The settings file is written before Collega so the manager finds modality P; the M groups in
    // the table below are compared against "P".
    Modalita("modalita=P");
    Collega();
    struct Caso {
        const char* nome;
        const char* modello;  // LST_FILTRO; with multi, models split at "|"
        bool multi;
        const char* extra;
        const char* filtro;
        // Expected result of the model test on the text before the first "(". For example, in
        // "XABY(M=1P)" the model part is "XABY", which holds "AB".
        bool okModello;  // OkFiltroModello(modello, filtro)
        // Expected result of the groups. In "XABY(M=1P)" the group text "1P" holds the modality P,
        // so this test passes.
        bool okEsteso;   // OkFiltroEsteso(filtro)
    };
    // Each row sets every field the two tests read, so no row depends on the rows before it.
    const Caso casi[] = {
        {"model occurs in the model part", "AB", false, "", "XABY(M=1P)", true, true},
        {"negated model", "AB", false, "", "!AB", false, true},
        {"dash is no model at all", "AB", false, "", "-", false, true},
        {"empty model part", "AB", false, "", " (M=P)", true, true},
        {"no filter", "AB", false, "", "", true, true},
        {"negation passes a model that does not occur", "AB", false, "", "!CD", true, true},
        {"comparison keeps case", "AB", false, "", "xaby", false, true},
        {"only the part before ( is the model", "AB", false, "", "CD (4=AB)", false, true},
        {"multi: one model occurs", "X|AB", true, "", "XY", true, true},
        {"multi: no model occurs", "X|AB", true, "", "QQ", false, true},
        {"multi negated: one model is absent", "X|AB", true, "", "!X", true, true},
        {"multi negated: every model occurs", "X|AB", true, "", "!XAB", false, true},
        {"E group: extra text occurs", "", false, "FO", "(E=FOO)", true, true},
        {"E group: extra text absent", "", false, "BAR", "(E=FOO)", true, false},
        {"E group, empty extra: fails without !", "", false, "", "(E=FOO)", true, false},
        {"E group, empty extra: passes with !", "", false, "", "(E=!FOO)", true, true},
        {"M group: modality occurs", "", false, "", "(M=QPR)", true, true},
        {"M group: modality absent", "", false, "", "(M=Q)", true, false},
        {"M group negated: modality occurs", "", false, "", "(M=!P)", true, false},
        {"M group negated: modality absent", "", false, "", "(M=!Q)", true, true},
        {"kind 4 and unknown kinds pass", "", false, "", "(4=x)(Z=y)(e=FOO)", true, true},
        {"empty group passes", "", false, "", "()(M=P)", true, true},
        {"short group passes its empty text only negated", "", false, "", "(M)", true, false},
        {"missing ): the rest is one group", "", false, "", "(4=a)(M=Q (M=P", true, true},
        {"missing ): failing rest", "", false, "", "(M=P)(M=Q (4", true, false},
        {"first failing group decides", "", false, "", "(M=P)(E=Z)(M=P)", true, false},
    };
    // A manager with no lists is enough here, because both tests take their state from the fields
    // set below.
    TGestore g(nullptr, false, false, SorgentiListini{});
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        g.m_filtroAtt = c.modello;
        g.m_UsaMultiModello = c.multi;
        // The split list is cleared on every row, so a multi row never leaves its models to the
        // single-model rows that follow.
        g.m_filtriAtt.clear();
        if (c.multi) {
            std::string m = c.modello;
            // Cuts at each "|". With "X|AB", "X" is pushed and m becomes "AB"; no "|" is left, so
            // the loop ends.
            for (std::size_t p; (p = m.find('|')) != std::string::npos; m.erase(0, p + 1))
                g.m_filtriAtt.push_back(m.substr(0, p));
            // The piece after the last "|" (or the whole text when there is no "|") is pushed
            // here, giving {"X", "AB"}.
            g.m_filtriAtt.push_back(m);
        }
        g.m_filtro_extra = c.extra;
        // The model text is passed explicitly even though it is also stored in m_filtroAtt.
        EXPECT_EQ(g.OkFiltroModello(g.m_filtroAtt, c.filtro), c.okModello);
        EXPECT_EQ(g.OkFiltroEsteso(c.filtro), c.okEsteso);
    }
}

TEST_F(Filtri, ModalityIsKeptOnceReadAndReadAgainWhileEmpty) {
    // A settings file with no modality line gives an empty modality. Because it is empty, the next
    // read looks at the file again.
    Modalita("altro=1");
    Collega();
    EXPECT_EQ(LeggiModalita(), "");
    Modalita("modalita=P");
    EXPECT_EQ(LeggiModalita(), "P");
    // The file now says Q, but P was already read and is kept.
    Modalita("modalita=Q");
    EXPECT_EQ(LeggiModalita(), "P");
    // Without a host settings file there is none.
    DimenticaModalitaPerProva();
    // With the cache forgotten and no settings file named, the read finds nothing.
    ctl->ImpostaFileIni("");
    EXPECT_EQ(LeggiModalita(), "");
}

// ---- Reasons of IsVisibilePerFiltri ----------------------------------------------------

TEST_F(Filtri, ReasonsOfVisibility) {
    // The library is named before Collega so the manager sees the name when it connects.
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    Collega();
    ControlloInOutDll* dll = CaricaControlloInOutDll();
    ASSERT_NE(dll, nullptr);
    // Clears the calls and answers left on the library's control by earlier tests.
    dll->Azzera();

    TGestore g(nullptr, false, false, SorgentiListini{});
    // Confirms that the lists are numbered from 0 by the loop below.
    ASSERT_EQ(g.ContaDMMain(), 0);
    // Lists 0..10: 1 is exempt from every filter, 2 is of the object product,
    // 3 is exempt from the library only; 10 takes only the external filter.
    for (int i = 0; i <= 10; ++i)
        g.AggiungiDMMain("Provider=sqlite;Database=" + cartella + "l" + std::to_string(i) + ".sqlite", "", i == 2);
    // List 1 is exempt from the model, library and extended filters. The rows for list 1 show each
    // exemption separately.
    TDMMain& esente = *g.GetDMMain(1);
    esente.m_EsclusoDaFiltroMod = esente.m_EsclusoDaFiltroDll = esente.m_EsclusoDaFiltroEsteso = true;
    // List 3 is exempt only from the library, so for list 3 the model test applies again even when
    // the library is on.
    g.GetDMMain(3)->m_EsclusoDaFiltroDll = true;

    struct Caso {
        const char* nome;
        int listino;
        const char* filtro;
        bool nascostoDaCaratt;  // m_Visible false
        bool soloGlobali;       // the walk ignores the characteristic filters
        const char* esterno;    // the external text given to settaAtt
        const char* modello;
        bool libreria;
        int rispostaLibreria;
        const char* extra;  // with the extended filter on when not null
        bool visibile;
        const char* motivo;
    };
    // For example, in "external text replaces the characteristic verdict" the code is hidden by a
    // characteristic, but its filter "XABY" holds the external text "AB", so it is visible. With
    // list -1 every test is skipped.
    const Caso casi[] = {
        {"no list: visible", -1, "CD", true, false, "Z", "AB", false, 1, nullptr, true, ""},
        {"no filter", 0, "CD", false, false, "", "", false, 1, nullptr, true, ""},
        {"hidden by a characteristic filter", 0, "CD", true, false, "", "", false, 1, nullptr, false,
         "FILTRO ESTERNO"},
        {"walk ignoring characteristic filters", 0, "CD", true, true, "", "", false, 1, nullptr, true, ""},
        {"external text replaces the characteristic verdict", 0, "XABY", true, false, "AB", "", false, 1,
         nullptr, true, ""},
        {"external text absent", 0, "XY", false, true, "AB", "", false, 1, nullptr, false, "FILTRO ESTERNO"},
        {"external !ABC hides codes holding ABC", 0, "xABCx", false, false, "!ABC", "", false, 1, nullptr,
         false, "FILTRO ESTERNO"},
        {"external !ABC keeps the others", 0, "xABx", false, false, "!ABC", "", false, 1, nullptr, true, ""},
        {"model fails", 0, "CD", false, false, "", "AB", false, 1, nullptr, false, "FILTRO MODELLO"},
        {"model passes", 0, "XAB", false, false, "", "AB", false, 1, nullptr, true, ""},
        {"list exempt from the model", 1, "CD", false, false, "", "AB", false, 1, nullptr, true, ""},
        {"library answers 0", 0, "XAB", false, false, "", "", true, 0, nullptr, false, "FILTRO DLL"},
        {"library answers below 0", 0, "XAB", false, false, "", "", true, -1, nullptr, false, "FILTRO DLL"},
        {"library replaces the model test", 0, "CD", false, false, "", "AB", true, 2, nullptr, true, ""},
        {"list exempt from the library takes the model", 3, "CD", false, false, "", "AB", true, 1, nullptr,
         false, "FILTRO MODELLO"},
        {"extended fails", 0, "(E=FOO)", false, false, "", "", false, 1, "BAR", false, "FILTRO ESTESO"},
        {"list exempt from the extended filter", 1, "(E=FOO)", false, false, "", "", false, 1, "BAR", true, ""},
        {"model before extended", 0, "CD(E=FOO)", false, false, "", "AB", false, 1, "BAR", false,
         "FILTRO MODELLO"},
        {"external before model", 0, "CD", true, false, "", "AB", false, 1, nullptr, false, "FILTRO ESTERNO"},
        {"object product: only the external filter", 2, "CD(E=FOO)", true, false, "", "AB", true, 0, "BAR",
         true, ""},
        {"object product: external text absent, no reason", 2, "CD", false, false, "Z", "", false, 1, nullptr,
         false, ""},
        {"list 10: only the external filter", 10, "CD(E=FOO)", true, false, "C", "AB", true, 0, "BAR", true, ""},
        {"list 10: !C hides", 10, "CD", false, false, "!C", "", false, 1, nullptr, false, ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Tab 999 is used only to set the external text for this row; no walk follows.
        g.settaAtt(999, -1, c.esterno);
        g.m_SoloGlobAtt = c.soloGlobali;
        g.m_filtroAtt = c.modello;
        g.m_con_filtro_dll = c.libreria;
        // A null extra means the extended filter is off, so the rows with "(E=...)" and no extra
        // do not test the groups.
        g.m_con_filtro_esteso = c.extra != nullptr;
        g.m_filtro_extra = c.extra ? c.extra : "";
        // The answer the library's control gives to every code for this row. It matters only on
        // the rows that turn the library on.
        dll->ImpostaRisposta(c.rispostaLibreria);
        TCodMdl cm;
        cm.cod = "C1";
        cm.filtro = c.filtro;
        cm.m_IdListino = c.listino;
        cm.m_Visible = !c.nascostoDaCaratt;
        // Starting from a non-empty reason shows that every call writes the reason, including the
        // empty reason in the visible rows.
        std::string motivo = "prima";
        EXPECT_EQ(g.IsVisibilePerFiltri(cm, motivo), c.visibile);
        EXPECT_EQ(motivo, c.motivo);
    }
}

// ---- The filter library -------------------------------------------------------------------

class Libreria : public Filtri {
protected:
    // A manager with one list and the library test on.
    std::unique_ptr<TGestore> Gestore() {
        // CMP_FILTRO_DLL set to 1 turns the library test on. It must be set before Collega, which
        // is the step that the check below relies on.
        ctl->ImpostaNumero("CMP_FILTRO_DLL", 1);
        Collega();
        auto g = std::make_unique<TGestore>(nullptr, false, false, SorgentiListini{});
        g->AggiungiDMMain("Provider=sqlite;Database=" + cartella + "l0.sqlite", "", false);
        EXPECT_TRUE(g->m_con_filtro_dll);
        return g;
    }
    // EXPECT_NE does not stop the test, so each caller asserts the pointer itself before using it.
    ControlloInOutDll* Controllo(const std::string& nome) {
        ControlloInOutDll* c = CaricaControlloInOutDll(nome);
        EXPECT_NE(c, nullptr) << nome;
        if (c) c->Azzera();
        return c;
    }
};

TEST_F(Libreria, ThreeArgumentEntryWithAttributeIsPreferred) {
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    ControlloInOutDll* dll = Controllo("inoutdll.dll");
    ASSERT_NE(dll, nullptr);
    auto g = Gestore();
    // The answer and the attribute are set for the code in its 8-bit form, which is how the
    // manager hands the code to the library.
    dll->ImpostaRispostaCodice("Caff\xE8", 7);
    dll->ImpostaAttributo("Caff\xE8", "\xC4rger");  // 8-bit text from the library

    // A non-empty value shows whether the library wrote an attribute.
    std::string attr = "vecchio";
    // The model part is cut before "(" and trimmed; texts cross as 8-bit text.
    EXPECT_EQ(g->OkFiltroDaDll2(" M\xC3\xBC (M=1)", "aux", "Caff\xC3\xA8", attr), 7);
    // The library's 8-bit attribute comes back as UTF-8.
    EXPECT_EQ(attr, "\xC3\x84rger");
    attr = "vecchio";
    // K has no answer of its own, so the control's default answer, 1, is returned.
    EXPECT_EQ(g->OkFiltroDaDll2("XY", "", "K", attr), 1);
    EXPECT_EQ(attr, "vecchio");  // nothing written: kept
    const std::vector<ChiamataFiltro> ch = dll->Chiamate();
    ASSERT_EQ(ch.size(), 2u);
    EXPECT_EQ(ch[0].entrata, "OkFiltroDaDll3");
    EXPECT_EQ(ch[0].grp, "M\xFC");
    EXPECT_EQ(ch[0].grp2, "aux");
    EXPECT_EQ(ch[0].cod, "Caff\xE8");
    // The attribute buffer reaches the library empty even though attr held "vecchio" before the
    // call.
    EXPECT_TRUE(ch[0].attrVuoto);
    EXPECT_EQ(ch[1].grp, "XY");

    // Through IsVisibilePerFiltri the library sets the code's attribute.
    TCodMdl cm;
    cm.cod = "Caff\xC3\xA8";
    cm.filtro = "AB";
    std::string motivo;
    // Answer 7 is above 0, so the code is visible, and the attribute is stored on the code rather
    // than returned.
    EXPECT_TRUE(g->IsVisibilePerFiltri(cm, motivo));
    EXPECT_EQ(cm.Attributo(), "\xC3\x84rger");
    // Library off: 0, and the library is not asked.
    g->m_con_filtro_dll = false;
    dll->AzzeraChiamate();
    // With the test off, the result is 0 and the library is not asked at all, as the empty call
    // list shows.
    EXPECT_EQ(g->OkFiltroDaDll2("XY", "", "K", attr), 0);
    EXPECT_THAT(dll->Chiamate(), IsEmpty());
}

// The host names the library with its own 8-bit bytes, as every file it names.
TEST_F(Libreria, LibraryNamedInTheHostsLetters) {
    ControlloInOutDll* dll = Controllo("inoutdll.dll");
    ASSERT_NE(dll, nullptr);
    // A library that cannot be loaded also gives 0, so the result alone proves nothing here; the
    // loaded handle and the recorded call are what show the library was reached.
    dll->ImpostaRisposta(0);
    const std::string cartellaLib = cartella + "filtri\xE8/";
    std::filesystem::create_directories(cartellaLib);
    // The folder name and the file name both hold an 8-bit byte, and the link points at the built
    // library, so the manager must pass the name in the host's own bytes.
    std::filesystem::create_symlink(CartellaProgramma() + "libinoutdll.so", cartellaLib + "filtro\xE8.so");
    ctl->ImpostaTesto("InOutDll", cartellaLib + "filtro\xE8.so");
    auto g = Gestore();
    std::string attr;
    EXPECT_EQ(g->OkFiltroDaDll2("G", "", "K", attr), 0);
    EXPECT_TRUE(g->m_handle_OkFiltroDaDll.Caricata());
    EXPECT_EQ(dll->Chiamate().size(), 1u);
}

TEST_F(Libreria, FewerEntryPointsFallBackInOrder) {
    struct Caso {
        const char* libreria;
        const char* entrata;
        const char* grp2;
    };
    // A library with two entry points is called through OkFiltroDaDll2, which gets grp2. A library
    // with one entry point is called through OkFiltroDaDll, which gets grp2 empty.
    const Caso casi[] = {{"inoutdll_due.dll", "OkFiltroDaDll2", "aux"}, {"inoutdll_uno.dll", "OkFiltroDaDll", ""}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.libreria);
        ctl->ImpostaTesto("InOutDll", c.libreria);
        ControlloInOutDll* dll = Controllo(c.libreria);
        ASSERT_NE(dll, nullptr);
        dll->ImpostaRisposta(0);
        // An attribute is set on the control, but neither of these entries returns an attribute,
        // so attr must stay unchanged.
        dll->ImpostaAttributo("K", "mai");
        auto g = Gestore();
        std::string attr = "vecchio";
        // "G(E=1)" reaches the library cut to "G".
        EXPECT_EQ(g->OkFiltroDaDll2("G(E=1)", "aux", "K", attr), 0);
        EXPECT_EQ(attr, "vecchio");
        const std::vector<ChiamataFiltro> ch = dll->Chiamate();
        ASSERT_EQ(ch.size(), 1u);
        EXPECT_EQ(ch[0].entrata, c.entrata);
        EXPECT_EQ(ch[0].grp, "G");
        EXPECT_EQ(ch[0].grp2, c.grp2);
        EXPECT_EQ(ch[0].cod, "K");
    }
}

TEST_F(Libreria, MissingVariablePassesEveryCodeUntilItAppears) {
    ControlloInOutDll* dll = Controllo("inoutdll.dll");
    ASSERT_NE(dll, nullptr);
    // The library would answer 0 for every code, so a 1 can only come from the missing variable.
    dll->ImpostaRisposta(0);
    auto g = Gestore();
    std::string attr;
    // The host names no library yet, so every code passes.
    EXPECT_EQ(g->OkFiltroDaDll2("G", "", "K", attr), 1);
    EXPECT_EQ(g->OkFiltroDaDll2("G", "", "K", attr), 1);
    // The variable is read again at each test while missing.
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    EXPECT_EQ(g->OkFiltroDaDll2("G", "", "K", attr), 0);
    // Only the call made after the name was set reaches the library.
    EXPECT_EQ(dll->Chiamate().size(), 1u);
}

TEST_F(Libreria, LibraryThatCannotBeLoadedFailsEveryCodeAndIsTriedAgain) {
    // The library is named but does not exist.
    ctl->ImpostaTesto("InOutDll", "nonesiste-inoutdll.dll");
    auto g = Gestore();
    std::string attr;
    TCodMdl cm;
    cm.cod = "K";
    std::string motivo;
    // Every code fails, with the library as the reason.
    EXPECT_FALSE(g->IsVisibilePerFiltri(cm, motivo));
    EXPECT_EQ(motivo, "FILTRO DLL");
    EXPECT_EQ(g->OkFiltroDaDll2("G", "", "K", attr), 0);
    // Unlike a library with no entry points, a load failure leaves the test on and the handle
    // unloaded, so the next test tries to load again.
    EXPECT_TRUE(g->m_con_filtro_dll);
    EXPECT_FALSE(g->m_handle_OkFiltroDaDll.Caricata());
    // The next test tries again.
    ControlloInOutDll* dll = Controllo("inoutdll.dll");
    ASSERT_NE(dll, nullptr);
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    // The fresh control answers 1 by default.
    EXPECT_EQ(g->OkFiltroDaDll2("G", "", "K", attr), 1);
    EXPECT_TRUE(g->m_handle_OkFiltroDaDll.Caricata());
    // The loaded library has the three-argument entry, so that entry is picked.
    EXPECT_NE(g->m_OkFiltroDaDll3, nullptr);
}

TEST_F(Libreria, LibraryWithoutEntryPointsSwitchesTheTestOff) {
    ctl->ImpostaTesto("InOutDll", "inoutdll_nessuno.dll");
    // LST_FILTRO sets the model "AB", and "CD" below does not hold it.
    ctl->ImpostaTesto("LST_FILTRO", "AB");
    auto g = Gestore();
    std::string attr;
    TCodMdl cm;
    cm.cod = "K";
    cm.filtro = "CD";
    std::string motivo;
    // The first test finds no entry point, fails the code with the library as the reason, and
    // turns the library test off.
    EXPECT_FALSE(g->IsVisibilePerFiltri(cm, motivo));
    EXPECT_EQ(motivo, "FILTRO DLL");
    EXPECT_FALSE(g->m_con_filtro_dll);
    EXPECT_FALSE(g->m_handle_OkFiltroDaDll.Caricata());
    // From now on the model filter decides, and the library answers 0.
    EXPECT_FALSE(g->IsVisibilePerFiltri(cm, motivo));
    EXPECT_EQ(motivo, "FILTRO MODELLO");
    EXPECT_EQ(g->OkFiltroDaDll2("G", "", "K", attr), 0);
    // Reading the settings again switches it back on.
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    ASSERT_NE(Controllo("inoutdll.dll"), nullptr);
    // SettaFiltro reads the settings again and turns the library test back on with the loadable
    // library.
    g->SettaFiltro();
    EXPECT_EQ(g->OkFiltroDaDll2("G", "", "K", attr), 1);
}

// ---- The walk over the current tab -----------------------------------------------------

// The tree of AlberoDueListini with its two lists declared (never opened).
struct AlberoConListini : AlberoDueListini {
    AlberoConListini() {
        // The second list is declared as of the object product; the databases are never opened.
        g->AggiungiDMMain("Provider=sqlite;Database=/nonesiste/l0.sqlite", "", false);
        g->AggiungiDMMain("Provider=sqlite;Database=/nonesiste/l1.sqlite", "", true);
    }
    // The codes a walk gives, with "-" after each one hidden by a characteristic filter.
    std::vector<std::string> Cammina(std::int32_t idP, std::int32_t idS, bool soloGlobali,
                                     const std::string& esterno = "") {
        // The order of calls is fixed: set the tab and the external text, start the walk, then
        // check before each step.
        g->settaAtt(idP, idS, esterno);
        g->iteraStartAtt(soloGlobali);
        std::vector<std::string> codici;
        while (g->iteraOKAtt()) {
            TCodMdl* cm = nullptr;
            bool vis = false;
            g->iteraAtt(cm, vis);
            // The hidden flag is appended to the code's name, so a test can read visibility from
            // the list of names.
            codici.push_back(cm->cod + (vis ? "" : "-"));
        }
        return codici;
    }
};

TEST(Cammino, OnlyTabsWithoutSubTabsShowCodes) {
    AlberoConListini t;
    // Tabs with sub-tabs give no codes; only leaf tabs show codes.
    EXPECT_THAT(t.Cammina(0, -1, false), IsEmpty());           // A has sub-tabs
    EXPECT_THAT(t.Cammina(0, 1, false), IsEmpty());            // S1 has a child
    EXPECT_THAT(t.Cammina(0, 2, false), ElementsAre("A1"));    // S11
    EXPECT_THAT(t.Cammina(0, 3, false), IsEmpty());            // S2, empty
    // Tab 4 has no parent, since it is given with sub-tab -1.
    EXPECT_THAT(t.Cammina(4, -1, false), ElementsAre("K", "Caff\xC3\xA8"));
    // An id naming no tab gives no codes, whatever the walk before.
    EXPECT_THAT(t.Cammina(999, -1, false), IsEmpty());
}

TEST(Cammino, CharacteristicFiltersAndTheExternalText) {
    AlberoConListini t;
    // K is hidden by a characteristic, and its filter "XY" is what the external text will be
    // compared with.
    t.B->TrovaCodice("K")->m_Visible = false;
    t.B->TrovaCodice("K")->filtro = "XY";
    // The code lists skip it; the test for at least one code sees it, flagged.
    EXPECT_THAT(t.Cammina(4, -1, false), ElementsAre("Caff\xC3\xA8"));
    // With soloGlobali, K is given but flagged.
    EXPECT_THAT(t.Cammina(4, -1, true), ElementsAre("K-", "Caff\xC3\xA8"));
    // The external text decides visibility; the flag still tells the characteristic filters.
    EXPECT_THAT(t.Cammina(4, -1, false, "X"), ElementsAre("K-"));
    // "!X" drops K, whose filter holds X.
    EXPECT_THAT(t.Cammina(4, -1, false, "!X"), ElementsAre("Caff\xC3\xA8"));
    // A list of the object product takes only the external filter.
    t.C->TrovaCodice("A1")->m_Visible = false;
    // Tab 5, sub-tab 6 belongs to the object product list; A1 is hidden by its characteristic, yet
    // it is still given, flagged.
    EXPECT_THAT(t.Cammina(5, 6, false), ElementsAre("A1-"));
    // The model filter.
    t.g->m_filtroAtt = "AB";
    t.B->TrovaCodice("Caff\xC3\xA8")->filtro = "AB";
    EXPECT_THAT(t.Cammina(4, -1, true), ElementsAre("Caff\xC3\xA8"));
}

TEST(Cammino, UserTabsKeepTheSettingOfThePreviousWalk) {
    AlberoConListini t;
    // The id to walk a user tab is DeltaLinguetteTemporanee plus the index returned here.
    const std::int32_t n = t.g->AddLinguettaTemporanea("Mie", -1);
    t.g->AddCodiceSuLinguettaTemporanea(n, "K");
    t.g->AddCodiceSuLinguettaTemporanea(n, "A1");
    t.A->TrovaCodice("K")->m_Visible = false;
    const std::int32_t id = DeltaLinguetteTemporanee + n;
    // After a walk that ignores the characteristic filters both come, and as visible.
    t.Cammina(4, -1, true);
    EXPECT_THAT(t.Cammina(id, -1, false), ElementsAre("K", "A1"));
    t.Cammina(4, -1, false);
    // The previous walk did not ignore characteristic filters, so K is dropped even though this
    // walk asks for soloGlobali.
    EXPECT_THAT(t.Cammina(id, -1, true), ElementsAre("A1"));
}

TEST(Cammino, StepPastTheEndLeavesTheCodeAsItWas) {
    AlberoConListini t;
    t.g->settaAtt(0, 2, "");
    t.g->iteraStartAtt(false);
    TCodMdl* cm = nullptr;
    bool vis = false;
    ASSERT_TRUE(t.g->iteraOKAtt());
    t.g->iteraAtt(cm, vis);
    EXPECT_EQ(cm, t.A->TrovaCodice("A1"));
    EXPECT_FALSE(t.g->iteraOKAtt());
    // A step past the end leaves cm pointing at A1 instead of clearing it.
    t.g->iteraAtt(cm, vis);
    EXPECT_EQ(cm, t.A->TrovaCodice("A1"));
}

// ---- Hidden tabs ---------------------------------------------------------------------------

TEST(LinguetteNascoste, FirstMatchingEntryDecides) {
    TLinguetteNascoste n;
    n.Aggiungi(1, "D");
    // This entry is for every list, but for list 2 the list-1 entry above is matched first and
    // decides.
    n.Aggiungi(-1, "D");
    // Path entries are matched against the tab's path text.
    n.AggiungiPath(2, "12\\40");
    n.AggiungiPath(-1, "13");
    EXPECT_TRUE(n.IsNascosta(1, "D", ""));
    EXPECT_FALSE(n.IsNascosta(2, "D", ""));  // the entry for list 1 decides
    EXPECT_TRUE(n.IsNascosta(2, "X", "12\\40"));
    // The path entry hides only list 2.
    EXPECT_FALSE(n.IsNascosta(0, "X", "12\\40"));
    EXPECT_TRUE(n.IsNascosta(5, "", "13"));
    // Empty description and path match no entry, not even empty ones.
    EXPECT_FALSE(n.IsNascosta(5, "", ""));  // empty texts match nothing
    // "d" differs in case from "D", and "12" is not any whole path here.
    EXPECT_FALSE(n.IsNascosta(5, "d", "12"));
    n.Clear();
    EXPECT_FALSE(n.IsNascosta(1, "D", ""));
}

TEST(LinguetteNascoste, ATabIsHiddenWithItsAncestors) {
    AlberoDueListini t;
    TLinguetteNascoste& n = t.g->m_LinguetteNascoste;
    EXPECT_FALSE(t.g->IsLinguettaNascosta(2, 0));
    // Hiding S1 of list 0 also hides S11 below it.
    n.Aggiungi(0, "Vetro");  // S1 of list 0 by its untranslated description
    EXPECT_TRUE(t.g->IsLinguettaNascosta(1, 0));
    EXPECT_TRUE(t.g->IsLinguettaNascosta(2, 0));   // S11 below it
    EXPECT_FALSE(t.g->IsLinguettaNascosta(0, 0));  // not its parent
    EXPECT_FALSE(t.g->IsLinguettaNascosta(3, 0));  // nor its sibling
    EXPECT_FALSE(t.g->IsLinguettaNascosta(6, 1));  // the same name for another list
    n.Clear();
    // The path entry "12" hides both tab 2 of list 0 and tab 6 of list 1.
    n.AggiungiPath(-1, "12");  // the primary value hides the whole tab
    EXPECT_TRUE(t.g->IsLinguettaNascosta(2, 0));
    EXPECT_TRUE(t.g->IsLinguettaNascosta(6, 1));
    n.Clear();
    // This longer path matches tab 2 but not its parent, tab 1.
    n.AggiungiPath(-1, "12\\40\\41");
    EXPECT_TRUE(t.g->IsLinguettaNascosta(2, 0));
    EXPECT_FALSE(t.g->IsLinguettaNascosta(1, 0));
    // An id naming no tab is not hidden.
    EXPECT_FALSE(t.g->IsLinguettaNascosta(999, 0));
    n.Clear();
    n.Aggiungi(-1, "Ante");
    EXPECT_TRUE(t.g->IsLinguettaNascosta(3, 0));
    EXPECT_FALSE(t.g->IsLinguettaNascosta(4, 0));
    EXPECT_FALSE(t.g->IsLinguettaNascosta(5, 1));  // "Ante secondo": whole descriptions only
}

TEST(LinguetteNascoste, ByDescriptionOnlyWhenForEveryList) {
    AlberoDueListini t;
    TLinguetteNascoste& n = t.g->m_LinguetteNascoste;
    // The list-1 entry is first, so for "D" the description test finds it before the entry for
    // every list and answers no.
    n.Aggiungi(1, "D");
    n.Aggiungi(-1, "D");
    n.Aggiungi(-1, "E");
    EXPECT_FALSE(t.g->IsLinguettaNascostaDescr("D"));
    // "E" has only an entry for every list.
    EXPECT_TRUE(t.g->IsLinguettaNascostaDescr("E"));
    EXPECT_FALSE(t.g->IsLinguettaNascostaDescr("F"));
}

// ---- Codes sharing a code as the user sees it -------------------------------------------

TEST(Cancelletto, CodesEqualOrWithASuffix) {
    AlberoDueListini t;
    TUser r;
    // The user value "R" is stored at index 2.
    r[2] = "R";
    for (const char* c : {"A1#2", "A10", "A1#X"}) {
        TCodMdl* cm = AlberoDueListini::Codice(*t.D, c, "");
        // A1#X gets no users.
        if (std::string(c) != "A1#X") cm->SetUsers(r);
    }
    // A's A1 holds "R" followed by a space at index 2.
    t.A->TrovaCodice("A1")->SetUser(2, "R ");
    // Type 0 returns codes equal to A1 or with a "#" suffix; A10 is left out though it shares the
    // prefix.
    EXPECT_THAT(t.g->CercaCodiciCancelletto("A1", 0, "R"), ElementsAre("A1", "A1", "A1#2", "A1#X"));
    // With 2, only A1#2 is returned, though A1 in A holds "R " and A10 holds "R".
    EXPECT_THAT(t.g->CercaCodiciCancelletto("A1", 2, "R"), ElementsAre("A1#2"));
    EXPECT_THAT(t.g->CercaCodiciCancelletto("A1", 6, "R"), ElementsAre("A1", "A1", "A1#2", "A1#X"));
    // Codes are compared with case kept.
    EXPECT_THAT(t.g->CercaCodiciCancelletto("a1", 0, ""), IsEmpty());
    EXPECT_THAT(t.g->CercaCodiciCancelletto("A2", 0, ""), ElementsAre("A2#X"));
    // Codes up to the limit of code lengths are looked up, longer ones never.
    const std::string lungo(31, 'A'), oltre(LunghezzaMassimaCodice + 1, 'B');
    AlberoDueListini::Codice(*t.D, lungo + "#1", "");
    AlberoDueListini::Codice(*t.D, oltre, "");
    EXPECT_THAT(t.g->CercaCodiciCancelletto(lungo, 0, ""), ElementsAre(lungo + "#1"));
    EXPECT_THAT(t.g->CercaCodiciCancelletto(oltre, 0, ""), IsEmpty());
}

}  // namespace
}  // namespace sorvi::prova
