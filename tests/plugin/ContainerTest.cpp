// The container as the host uses it: the plug-in loaded with dlopen, the lists
// named by the stand-in engine's host variables.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/CartellaProva.h"
#include "tests/support/AvvioFixture.h"
#include "tests/support/ListiniContainer.h"
#include "tests/support/PluginFixture.h"
#include "sorvi/ItfSorvi.h"
#include "foundation/UAttributi.h"
#include "host/engine/OrvaneControllo.h"

namespace sorvi::prova {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A tree node as the host sees it.
struct Nodo {
    // Id the node reports through Index(). The tests read -1 for the root and 200000 for the
    // favourites' root, so ids from different sources can be compared by order.
    std::int32_t index;
    std::string desc, tipo;
    // Holds the return value of ContaCodici, not the counts it writes through its two pointers.
    // The tests below read -1 for a tab that has sub-tabs and the number of codes for a leaf tab.
    std::int32_t conta;  // ContaCodici
    std::vector<Nodo> figli;
};

// Copies the whole subtree into plain values by recursion, one call per level, so assertions can
// run on descriptions and counts without walking host pointers again. The two out-parameters of
// ContaCodici go into locals that are then dropped.
Nodo Leggi(ISorviTree* t) {
    Nodo n{t->Index(), t->Desc(), t->Tipo(), 0, {}};
    std::int32_t cnt = 0, vis = 0;
    n.conta = t->ContaCodici(&cnt, &vis);
    for (std::int32_t i = 0; i < t->Count(); ++i) n.figli.push_back(Leggi(t->Figlio(i)));
    return n;
}

// Only the direct children, in the order the tree gives them, which is what the ElementsAre checks
// compare.
std::vector<std::string> Descrizioni(const Nodo& n) {
    std::vector<std::string> d;
    for (const Nodo& f : n.figli) d.push_back(f.desc);
    return d;
}

// Depth-first search that returns the first node with that description. The pointer points into n,
// so the caller must keep that Nodo alive while using it.
const Nodo* Trova(const Nodo& n, const std::string& desc) {
    if (n.desc == desc) return &n;
    for (const Nodo& f : n.figli)
        if (const Nodo* t = Trova(f, desc)) return t;
    return nullptr;
}

// SetUp clears the engine's values, creates list 0 and list 1 in a fresh folder and names them
// through the host variables. Then it runs the Prepara hook and only after that loads the plug-in.
// A subclass can therefore change variables, files or aliases before the plug-in and its
// containers read them.
class ContainerPluginTest : public PluginCaricatoTest {
protected:
    void SetUp() override {
        ctl = CaricaControlloMotore();
        ASSERT_NE(ctl, nullptr);
        // Clears values left by an earlier test, since the engine control is shared by the whole
        // process.
        ctl->Azzera();
        // The trailing slash matters because every path below is made by plain string
        // concatenation.
        cartella = cartellaProva_.Percorso() + "/";
        CreaListinoZero(cartella + "l0.sqlite");
        CreaListinoUno(cartella + "l1.sqlite");
        ctl->ImpostaCartellaConfigurazione(cartella);
        ctl->ImpostaNomeCollezione("Cucine");
        ctl->ImpostaTesto("AliasListino", Connessione("l0.sqlite"));
        ctl->ImpostaTesto("AliasListinoSecondario1", Connessione("l1.sqlite"));
        Prepara();
        Carica();
    }
    void TearDown() override {
        // Unloads the plug-in first and then clears the engine's values, the reverse of the set-up
        // order.
        Scarica();
        ctl->Azzera();
    }
    virtual void Prepara() {}
    std::string Connessione(const std::string& file) const { return "Provider=sqlite;Database=" + cartella + file; }
    // The plug-in is asked by name. The tests treat the answer as holding one reference that they
    // must release.
    ISorviContainer* Container() { return Chiedi<ISorviContainer>("ISorviContainer"); }

    sorvi::prova::CartellaProva cartellaProva_;
    std::string cartella;
};

TEST_F(ContainerPluginTest, CountedFromOneAndFreedByItsLastRelease) {
    ISorviContainer* c = Container();
    ASSERT_NE(c, nullptr);
    // AddRef answers the new count: 2 here shows a fresh container starts at one reference.
    EXPECT_EQ(c->AddRef(), 2u);
    EXPECT_EQ(c->Release(), 1u);
    ASSERT_NE(c->GetSorviTree(), nullptr);
    EXPECT_EQ(c->VersionId(), VersioneInterfaccia);
    // The last release answers 0 and frees the container.
    EXPECT_EQ(c->Release(), 0u);  // freed with its tree and manager: the sanitizers watch
    // The first container registered the status sink.
    EXPECT_EQ(ctl->SinkRegistrati(), 1);
    // A second container is made and freed, and the sink count must not grow.
    Container()->Release();
    EXPECT_EQ(ctl->SinkRegistrati(), 1) << "registered once per process";
}

// The container builds its manager lazily. Before the first tree request, every lookup gives its
// neutral answer and the log has no tree-building entry.
TEST_F(ContainerPluginTest, NothingIsOpenedBeforeTheFirstTreeRequest) {
    ISorviContainer* c = Container();
    EXPECT_EQ(c->GetNumLingue(0), 0);
    EXPECT_EQ(c->get_AttribApparence("PROMO"), nullptr);
    EXPECT_EQ(c->IsVisibilePerFiltriExp("B60"), 0);
    EXPECT_THAT(Log(), ::testing::Not(Contains("GetSorviTreeExt")));
    c->Release();
}

TEST_F(ContainerPluginTest, TreeOfBothListsWithCodeCounts) {
    ISorviContainer* c = Container();
    ISorviTree* radice = c->GetSorviTree();
    ASSERT_NE(radice, nullptr);
    const Nodo albero = Leggi(radice);
    // The root has id -1; its children are the real tabs.
    EXPECT_EQ(albero.index, -1);
    // The favourites' root tab comes first even without a favourites file.
    EXPECT_THAT(Descrizioni(albero), ElementsAre("Preferiti", "Cucine", "Bagni", "Accessori"));
    const Nodo& cucine = albero.figli[1];
    EXPECT_THAT(Descrizioni(cucine), ElementsAre("Basi", "Pensili")) << "an empty sub-tab is left out";
    EXPECT_THAT(Descrizioni(cucine.figli[0]), ElementsAre("60 cm", "90 cm"));
    // -1 is what ContaCodici answers for a tab with sub-tabs. A leaf such as "90 cm" answers its
    // code count.
    EXPECT_EQ(cucine.conta, -1);
    EXPECT_EQ(cucine.figli[0].figli[1].conta, 1);
    EXPECT_EQ(Trova(albero, "Pensili")->conta, 1);
    EXPECT_EQ(Trova(albero, "Accessori")->conta, 2);
    // First-level nodes of the lists answer nil to Padre; deeper ones their parent.
    EXPECT_EQ(radice->Figlio(1)->Padre(), nullptr);
    EXPECT_EQ(radice->Figlio(1)->Figlio(0)->Padre(), radice->Figlio(1));
    // Ids run on across the lists.
    EXPECT_LT(cucine.figli[0].figli[1].index, albero.figli[2].index);
    EXPECT_LT(albero.figli[2].index, albero.figli[3].index);
    EXPECT_THAT(Log(), Contains("GetSorviTreeExt"));
    c->Release();
}

TEST_F(ContainerPluginTest, TreeIsBuiltOnceAndReusedUntilAReset) {
    ISorviContainer* c = Container();
    // The first request builds the tree, and later requests hand back the same pointer.
    ISorviTree* primo = c->GetSorviTreeExt(0);
    EXPECT_EQ(c->GetSorviTreeExt(0), primo);
    // Mode 1 asks for empty folders too, but an already-built tree is returned as it is.
    EXPECT_EQ(c->GetSorviTreeExt(1), primo) << "empty folders are not added to an existing tree";
    EXPECT_EQ(Leggi(primo).figli.size(), 4u);
    // The log length is recorded so that only the lines written by ResetTree are checked.
    const std::size_t righe = Log().size();
    c->ResetTree();
    const std::vector<std::string> log = Log();
    EXPECT_THAT(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(righe), log.end()),
                ElementsAre("{ TSorviContainer.ResetTree", "} TSorviContainer.ResetTree"));
    // After a reset there is no tree, and mode 2 does not build one.
    EXPECT_EQ(c->GetSorviTreeExt(2), nullptr) << "2 only puts the user tabs again";
    // Mode 1 rebuilds with empty sub-tabs (Colonne appears) but without the empty first-level tab
    // Vuota.
    ISorviTree* vuote = c->GetSorviTreeExt(1);
    ASSERT_NE(vuote, nullptr);
    const Nodo albero = Leggi(vuote);
    EXPECT_THAT(Descrizioni(*Trova(albero, "Cucine")), ElementsAre("Basi", "Pensili", "Colonne"));
    EXPECT_EQ(Trova(albero, "Vuota"), nullptr) << "the manager was loaded without empty tabs";
    c->Release();
}

class ContainerDebugTest : public ContainerPluginTest {
    // Set in Prepara so the value is present before the plug-in is loaded.
    void Prepara() override { ctl->ImpostaNumero("CMP_DEBUG", 1); }
};

TEST_F(ContainerDebugTest, DebugVariableKeepsEmptyFolders) {
    ISorviContainer* c = Container();
    const Nodo albero = Leggi(c->GetSorviTree());
    // With CMP_DEBUG at 1, the empty first-level tab Vuota and the empty sub-tab Colonne both
    // stay.
    EXPECT_THAT(Descrizioni(albero), ElementsAre("Preferiti", "Cucine", "Bagni", "Vuota", "Accessori"));
    EXPECT_THAT(Descrizioni(*Trova(albero, "Cucine")), ElementsAre("Basi", "Pensili", "Colonne"));
    c->Release();
}

class ContainerPreferitiTest : public ContainerPluginTest {
    void Prepara() override {
        // The file name is ".pref_" plus the collection name set in SetUp. The file has a UTF-8
        // byte-order mark and CRLF lines. Its tab lines are id|parent|description, then a CODICI
        // section of tab-id|code lines: tab 1 "Miei" hangs under root 0 and holds B60 and M1.
        std::ofstream f(cartella + ".pref_Cucine", std::ios::binary);
        f << "\xEF\xBB\xBF"
             "0|0|Preferiti\r\n1|0|Miei\r\nCODICI\r\n1|B60\r\n1|M1\r\n";
    }
};

TEST_F(ContainerPreferitiTest, FavouritesComeFirstWithTheirOwnTabs) {
    ISorviContainer* c = Container();
    ISorviTree* radice = c->GetSorviTree();
    const Nodo albero = Leggi(radice);
    EXPECT_THAT(Descrizioni(albero), ElementsAre("Preferiti", "Cucine", "Bagni", "Accessori"));
    const Nodo& pref = albero.figli[0];
    // Favourites ids are 200000 plus the file's id: root 0 becomes 200000 and "Miei", id 1,
    // becomes 200001.
    EXPECT_EQ(pref.index, 200000);
    EXPECT_EQ(pref.tipo, "PREF");
    ASSERT_EQ(pref.figli.size(), 1u);
    EXPECT_EQ(pref.figli[0].desc, "Miei");
    EXPECT_EQ(pref.figli[0].index, 200001);
    EXPECT_EQ(radice->Figlio(0)->Padre(), radice);
    // Putting the user tabs again keeps one set of them.
    ASSERT_EQ(c->GetSorviTreeExt(2), radice);
    EXPECT_THAT(Descrizioni(Leggi(radice)), ElementsAre("Preferiti", "Cucine", "Bagni", "Accessori"));
    c->Release();
}

TEST_F(ContainerPluginTest, LanguagesOfEachList) {
    ISorviContainer* c = Container();
    ISorviTree* radice = c->GetSorviTree();
    EXPECT_EQ(c->GetNumLingue(0), 2);
    char cod[DimensioneBufferHost] = "x";
    char des[DimensioneBufferHost] = "x";
    // List 0, language position 2, fills both buffers and answers 1.
    EXPECT_EQ(c->GetLingua(0, 2, cod, des), 1);
    EXPECT_STREQ(cod, "EN");
    EXPECT_STREQ(des, "English");
    EXPECT_EQ(c->GetLingua(0, 7, cod, des), 1) << "a position without language gives empty texts";
    EXPECT_STREQ(cod, "");
    // The code buffer is reset to "x" so any write by the next call would show.
    std::strcpy(cod, "x");
    // A list index with no list answers 0 and writes nothing.
    EXPECT_EQ(c->GetLingua(5, 1, cod, des), 0);
    EXPECT_STREQ(cod, "x") << "buffers untouched without that list";

    ISorviTree* cucine = radice->Figlio(1);
    EXPECT_STREQ(cucine->Desc(), "Cucine");
    // Switching list 0 to language 2 changes Desc on nodes already handed out. DescLingua reads
    // one language directly whatever is set.
    EXPECT_EQ(c->SetIdLingua(0, 2), 1);
    EXPECT_STREQ(cucine->Desc(), "Kitchens");
    EXPECT_STREQ(cucine->DescLingua(2), "Kitchens");
    EXPECT_EQ(c->SetCodLingua(0, "IT"), 1);
    EXPECT_STREQ(cucine->Desc(), "Cucine");
    // SetCodLingua answers 1 even for a list index that does not exist.
    EXPECT_EQ(c->SetCodLingua(9, "EN"), 1) << "always 1";
    c->Release();
}

TEST_F(ContainerPluginTest, LongLanguageDescriptionIsCutOnACharacterBoundary) {
    std::string lunga = "a";
    while (lunga.size() < 1500) lunga += "\xC3\xA8";  // è
    EseguiSql(cartella + "l0.sqlite", "update lingue_lis set desc_lingua = '" + lunga + "' where cod_lingua = 'EN'");
    ISorviContainer* c = Container();
    c->GetSorviTree();
    // One byte more than the host buffer, all 'Z', so any write past the terminator or past the
    // buffer's end would show.
    std::vector<char> cod(DimensioneBufferHost + 1, 'Z'), des(DimensioneBufferHost + 1, 'Z');
    EXPECT_EQ(c->GetLingua(0, 2, cod.data(), des.data()), 1);
    // Keeping 1024 bytes would end with the lone first byte at index 1023, so the text stops at
    // 1023 bytes and the terminator takes index 1023.
    EXPECT_EQ(std::strlen(des.data()), 1023u) << "1024 bytes would split a character";
    EXPECT_EQ(std::string(des.data()), lunga.substr(0, 1023));
    // Nothing is written after the terminator.
    EXPECT_EQ(des[1024], 'Z');
    EXPECT_EQ(des[DimensioneBufferHost], 'Z');
    c->Release();
}

TEST_F(ContainerPluginTest, DisplayAttributesOfListZero) {
    ISorviContainer* c = Container();
    c->GetSorviTree();
    ISorviAttributeApparence* a = c->get_AttribApparence("PROMO");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->Name(), "PROMO");
    EXPECT_STREQ(a->FontName(), "Sans");
    EXPECT_EQ(a->FontStyleIsBold(), 1);
    // The same object comes back on the second request. It is cached and owned by the container,
    // so the host does not release it.
    EXPECT_EQ(c->get_AttribApparence("PROMO"), a) << "read once, owned by the container";
    EXPECT_EQ(c->get_AttribApparence("promo"), nullptr) << "case matters";
    // A null name is answered with nullptr, not by reading through it.
    EXPECT_EQ(c->get_AttribApparence(nullptr), nullptr);
    c->Release();
}

TEST_F(ContainerPluginTest, AFailureInsideAnswersTheNeutralResultAndIsLogged) {
    // Dropping the table makes the attribute lookup fail inside the container after the tree is
    // built.
    EseguiSql(cartella + "l0.sqlite", "drop table attributi");
    ISorviContainer* c = Container();
    c->GetSorviTree();
    EXPECT_EQ(c->get_AttribApparence("PROMO"), nullptr);
    bool loggato = false;
    // The failure is logged with the slot's name as a prefix. The answer itself is only the
    // neutral nullptr.
    for (const std::string& r : Log()) loggato = loggato || r.starts_with("TSorviContainer.get_AttribApparence: ");
    EXPECT_TRUE(loggato);
    c->Release();
}

// List 0 reached through ODBC: the SQLite ODBC driver under a provider name.
class ContainerOdbcTest : public ContainerPluginTest {
    void Prepara() override {
        // Maps the provider name PROVA to the SQLite3 ODBC driver for the connection string below.
        std::ofstream(cartella + "sorvi.ini") << "[ProviderOdbc]\nPROVA=SQLite3\n";
        // Replaces the alias SetUp wrote; this works because Prepara runs after the defaults.
        ctl->ImpostaTesto("AliasListino", "Provider=PROVA;Data Source=localhost;Initial Catalog=" + cartella +
                                              "l0.sqlite");
    }

protected:
    // The slots among dove whose failure the host wrapper logged, in log order.
    std::vector<std::string> Falliti(std::initializer_list<const char*> dove) const {
        // Each log line is checked against each slot, so a slot logged twice appears twice, in the
        // order of the log.
        std::vector<std::string> falliti;
        for (const std::string& r : Log())
            for (const char* d : dove)
                if (r.starts_with(std::string("TSorviContainer.") + d + ": ")) falliti.push_back(d);
        return falliti;
    }
};

TEST_F(ContainerOdbcTest, LookUpsWhoseStatementFailsAnswerNeutrallyAndAreLogged) {
    ISorviContainer* c = Container();
    ASSERT_NE(c->GetSorviTree(), nullptr);
    char buf[DimensioneBufferHost] = "";
    // A working read first, so the later failures come from the dropped tables and not from the
    // connection.
    EXPECT_EQ(c->queryListino("B60", "Linea", buf), 1) << "read through ODBC";
    // The tables are dropped after the tree is built, so only the later statements fail.
    EseguiSql(cartella + "l0.sqlite", "drop table caratt; drop table infaus; drop table oggetti");

    // Preset so the check after it proves the failed lookup empties the buffer.
    std::strcpy(buf, "intatto");
    EXPECT_EQ(c->queryListino("B60", "Linea", buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(c->getSchedaTecnica("B60", buf), 0);
    EXPECT_EQ(c->getOggetto("B60", "manuale", ""), 0);
    // Each failing slot is logged exactly once, in call order.
    EXPECT_THAT(Falliti({"queryListino", "getSchedaTecnica", "getOggetto"}),
                ElementsAre("queryListino", "getSchedaTecnica", "getOggetto"));
    c->Release();
}

TEST_F(ContainerPluginTest, ApriListinoReloadsAndTellsTheHost) {
    SinkOspite sink;
    Chiedi<ISorviEvent>("ISorviEvent")->SettaSink(&sink);
    ISorviContainer* c = Container();
    // Any argument answers 0 and sends one EventoAlberoRicaricato to the host's sink.
    EXPECT_EQ(c->apriListino("qualsiasi"), 0);
    ASSERT_EQ(sink.eventi.size(), 1u);
    EXPECT_EQ(sink.eventi[0].ttype, EventoAlberoRicaricato);
    ISorviTree* prima = c->GetSorviTree();
    EXPECT_THAT(Descrizioni(Leggi(prima)), Contains("Bagni"));

    // Renames value 11 so it shows whether the tree was read again.
    EseguiSql(cartella + "l0.sqlite", "update valori set Descrizione = 'Bagno' where Codice = 11");
    EXPECT_EQ(c->apriListino("x"), 0);
    // "x" leaves the old description, and lowercase "r" reloads, so only R reloads and case does
    // not count.
    EXPECT_THAT(Descrizioni(Leggi(c->GetSorviTree())), Contains("Bagni")) << "only \"R\" reloads";
    EXPECT_EQ(c->apriListino("r"), 0);
    EXPECT_THAT(Descrizioni(Leggi(c->GetSorviTree())), Contains("Bagno"));
    // Three calls, three events: the "x" call, which reread nothing, still sent one.
    EXPECT_EQ(sink.eventi.size(), 3u);
    c->Release();
    Chiedi<ISorviEvent>("ISorviEvent")->SettaSink(nullptr);
}

TEST_F(ContainerPluginTest, SalvataggioDropsManagerAndTree) {
    ISorviContainer* c = Container();
    c->GetSorviTree();
    EXPECT_EQ(c->GetNumLingue(1), 0) << "list 1 has no language table rows";
    EXPECT_EQ(c->GetNumLingue(0), 2);
    // Drops the manager and the tree, so language counts fall back to 0.
    c->SalvataggioStrutturaSorvi();
    EXPECT_EQ(c->GetNumLingue(0), 0) << "no manager";
    // Any tree request loads everything again, even one for the user tabs only.
    ASSERT_NE(c->GetSorviTreeExt(2), nullptr);
    EXPECT_EQ(c->GetNumLingue(0), 2);
    c->Release();
}

TEST_F(ContainerPluginTest, NeutralAnswersOfTheOtherSlots) {
    ISorviContainer* c = Container();
    c->GetSorviTree();
    std::int32_t pri = 7, sec = 7;
    // FindPriSec answers 0 and leaves both outputs at their preset 7.
    EXPECT_EQ(c->FindPriSec("B60", &pri, &sec), 0);
    EXPECT_EQ(pri, 7);
    EXPECT_EQ(c->FreeResources(), 0);
    // A null output pointer is accepted, and the answer is 0.
    EXPECT_EQ(c->QueryInterface(GUID{}, nullptr), 0);
    c->Release();
}

// Compatibility mode: one list, the one the host names through ISorvi.
TEST_F(ContainerPluginTest, CompatibilityModeForwardsToTheKeptContainer) {
    SinkOspite sink;
    Chiedi<ISorviEvent>("ISorviEvent")->SettaSink(&sink);
    // Asking for ISorvi makes the plug-in keep a reference to the next container made.
    ISorvi* s = Chiedi<ISorvi>("ISorvi");
    ISorviContainer* c = Container();
    // After the host's release the container lives on through that kept reference.
    c->Release();  // the host's release: the kept reference holds it
    // The list named here, list 1, becomes the kept container's only list.
    EXPECT_EQ(s->apriListino(Connessione("l1.sqlite").c_str()), 0);
    ASSERT_EQ(sink.eventi.size(), 1u) << "the kept container loaded the list";
    EXPECT_EQ(sink.eventi[0].ttype, EventoAlberoRicaricato);
    EXPECT_EQ(s->getImmagineDB("M1", (cartella + "m1.png").c_str()), 0);
    char azioni[DimensioneBufferHost] = "x";
    EXPECT_EQ(s->getAzioni("M1", "", azioni), 1) << "answered by the kept container";
    EXPECT_STREQ(azioni, "");
    // B60 is in list 0, which the host did not name, so the kept container does not answer for it.
    EXPECT_EQ(s->getAzioni("B60", "", azioni), 0) << "not in the list the host named";
    Chiedi<ISorviEvent>("ISorviEvent")->SettaSink(nullptr);
}

TEST_F(ContainerPluginTest, CompatibilityModeUsesOnlyTheNamedListAndItsLanguage) {
    // ISorvi is asked before the container so that this container is the kept one.
    Chiedi<ISorvi>("ISorvi");
    ISorviContainer* c = Container();
    ISorvi* s = Chiedi<ISorvi>("ISorvi");
    s->apriListino(Connessione("l0.sqlite").c_str());
    ISorviTree* radice = c->GetSorviTree();
    const Nodo albero = Leggi(radice);
    // Only list 0's tabs, with no favourites tab and no list 1, and empty folders stay.
    EXPECT_THAT(Descrizioni(albero), ElementsAre("Cucine", "Bagni", "Vuota")) << "empty folders are kept";
    // The list index passed is 1, yet list 0's descriptions change.
    EXPECT_EQ(c->SetIdLingua(1, 2), 1);
    EXPECT_STREQ(radice->Figlio(0)->Desc(), "Kitchens") << "list 0 whatever the host names";
    // The language the host set comes back after a reload.
    c->SalvataggioStrutturaSorvi();
    radice = c->GetSorviTree();
    EXPECT_STREQ(radice->Figlio(0)->Desc(), "Kitchens");
    c->Release();
}

// ---- Code lists, filters, search -----------------------------------------------------

// The tab of that description in the host's tree, with the id of its
// first-level tab: what the host passes to GetSorviCodici.
struct Linguetta {
    // -1 for both is also what the lookup returns when the tab is missing.
    std::int32_t pri = -1, sec = -1;
};

// A first-level tab gives {its id, -1}, and a deeper tab gives {id of its first-level tab, its own
// id}. Below the first level the walk uses an explicit stack and returns the first description
// that matches, so tab descriptions are expected to be unique.
Linguetta TrovaLinguetta(ISorviTree* radice, const std::string& desc) {
    for (std::int32_t i = 0; i < radice->Count(); ++i) {
        ISorviTree* primo = radice->Figlio(i);
        if (desc == primo->Desc()) return {primo->Index(), -1};
        std::vector<ISorviTree*> pila{primo};
        while (!pila.empty()) {
            ISorviTree* t = pila.back();
            pila.pop_back();
            for (std::int32_t j = 0; j < t->Count(); ++j) {
                if (desc == t->Figlio(j)->Desc()) return {primo->Index(), t->Figlio(j)->Index()};
                pila.push_back(t->Figlio(j));
            }
        }
    }
    // Non-fatal: the test goes on with {-1, -1}.
    ADD_FAILURE() << "no tab " << desc;
    return {};
}

std::vector<std::string> Codici(ISorviCodici* c) {
    std::vector<std::string> v;
    // A nullptr answer and an empty list both give an empty vector. Tests that must tell them
    // apart compare with nullptr directly.
    if (!c) return v;
    for (std::int32_t i = 0; i < c->Count(); ++i) v.push_back(c->Codice(i));
    // The list is released here, so callers must not use it afterwards.
    c->Release();
    return v;
}

// characteristic: values, as the host reads a filter list (released here).
std::map<std::string, std::vector<std::string>> Filtri(ISorviFiltri* f) {
    std::map<std::string, std::vector<std::string>> m;
    if (!f) return m;
    for (std::int32_t i = 0; i < f->Count(); ++i) {
        // Characteristics with the same description merge into one entry. Keys come out sorted,
        // while values keep the host's order.
        auto& valori = m[f->Desc(i)];
        ISorviFiltri* v = f->DammiValori(i);
        for (std::int32_t j = 0; v && j < v->Count(); ++j) valori.push_back(v->Desc(j));
    }
    f->Release();
    return m;
}

// The generic codes and the labels of a tab's codes read through ODBC too: a
// statement that fails reaches the host's wrapper (logged, neutral answer)
// instead of reading as no rows.
TEST_F(ContainerOdbcTest, GenericCodesAndLabelsWhoseStatementFailsAreLogged) {
    // Marks B90 as generic and links it to characteristic 4, value 41, so the generic lookup has a
    // row to read.
    EseguiSql(cartella + "l0.sqlite",
              "update composti set Generico = 1 where Codice = 'B90';"
              "insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values ('B90', '_', 4, 41)");
    // Set before the plug-in loads, so the tab listing also reads labels.
    ctl->ImpostaNumero("CMP_SOLO_ETICHETTE_VALIDE", 1);
    ISorviContainer* c = Container();
    const Linguetta pensili = TrovaLinguetta(c->GetSorviTree(), "Pensili");
    ISorviCodiciGenerici* generici = c->GetCodiciLegatiGenerici("B90");
    ASSERT_NE(generici, nullptr) << "read through ODBC";
    generici->Release();
    EXPECT_THAT(Codici(c->GetSorviCodici2(pensili.pri, pensili.sec, "")), ElementsAre("P60"));
    // Dropped after a successful read, so the next three calls fail at statement time.
    EseguiSql(cartella + "l0.sqlite", "drop table legami_generici; drop table legami");

    EXPECT_EQ(c->GetCodiciLegatiGenerici("B90"), nullptr);
    EXPECT_EQ(c->GetCodiciLegatiSpecifici("4=41"), nullptr);
    EXPECT_EQ(c->GetSorviCodici2(pensili.pri, pensili.sec, ""), nullptr);
    EXPECT_THAT(Falliti({"GetCodiciLegatiGenerici", "GetCodiciLegatiSpecifici", "GetSorviCodici2"}),
                ElementsAre("GetCodiciLegatiGenerici", "GetCodiciLegatiSpecifici", "GetSorviCodici2"));
    c->Release();
}

using Mappa = std::map<std::string, std::vector<std::string>>;

TEST_F(ContainerPluginTest, CodesOfATab) {
    ISorviContainer* c = Container();
    // Nothing is listed before a tree request creates the manager.
    EXPECT_EQ(c->GetSorviCodici(0, -1), nullptr) << "no manager yet";
    ISorviTree* radice = c->GetSorviTree();
    const Linguetta larghezza = TrovaLinguetta(radice, "60 cm");
    EXPECT_THAT(Codici(c->GetSorviCodici(larghezza.pri, larghezza.sec)), ElementsAre("B60"));
    const Linguetta basi = TrovaLinguetta(radice, "Basi");
    // A tab with sub-tabs lists no codes of its own.
    EXPECT_THAT(Codici(c->GetSorviCodici(basi.pri, basi.sec)), ElementsAre()) << "a tab with sub-tabs lists none";
    const Linguetta bagni = TrovaLinguetta(radice, "Bagni");
    EXPECT_EQ(c->HoAlmenoUnSorviCodici(bagni.pri, -1), 1);
    EXPECT_EQ(c->HoAlmenoUnSorviCodici(basi.pri, basi.sec), 0);

    // Descriptions in the host's language of the code's list; the list of each code.
    EXPECT_EQ(c->SetIdLingua(0, 2), 1);
    const Linguetta pensili = TrovaLinguetta(radice, "Pensili");
    ISorviCodici* codici = c->GetSorviCodici2(pensili.pri, pensili.sec, "");
    ASSERT_NE(codici, nullptr);
    ASSERT_EQ(codici->Count(), 1);
    EXPECT_STREQ(codici->Desc(0), "Wall unit 60");
    EXPECT_STREQ(codici->Traduzione(0, 0), "Pensile 60");
    EXPECT_STREQ(codici->GetUserData(0, 1), "u-P60");
    EXPECT_EQ(codici->IdListino(0), 0);
    // 0 shows the host held the only reference.
    EXPECT_EQ(codici->Release(), 0u);
    const Linguetta accessori = TrovaLinguetta(radice, "Accessori");
    codici = c->GetSorviCodici(accessori.pri, -1);
    ASSERT_NE(codici, nullptr);
    EXPECT_EQ(codici->Count(), 2);
    // The second Accessori code comes from list 1.
    EXPECT_EQ(codici->IdListino(1), 1);
    EXPECT_STREQ(codici->Desc(0), "Maniglia");
    codici->Release();
    c->Release();
}

TEST_F(ContainerPluginTest, CharacteristicFiltersHideCodes) {
    ISorviContainer* c = Container();
    EXPECT_EQ(c->DammiFiltriAtt(), nullptr) << "no manager yet";
    ISorviTree* radice = c->GetSorviTree();
    const Linguetta pensili = TrovaLinguetta(radice, "Pensili");
    EXPECT_THAT(Codici(c->GetSorviCodici(pensili.pri, pensili.sec)), ElementsAre("P60"));
    // Without CMP_SOLO_ETICHETTE_VALIDE, all four colour values are offered.
    EXPECT_EQ(Filtri(c->DammiFiltriAtt()),
              (Mappa{{"Colore", {"Bianco", "Rovere", "Grafite", "Nero"}}}))
        << "without the labels setting every value is offered";
    c->SettaFiltroAtt("Colore", "Bianco");
    EXPECT_EQ(Filtri(c->DammiFiltriSettatiAtt()), (Mappa{{"Colore", {"Bianco"}}}));
    // Bianco hides P60 but not B60 in another tab.
    EXPECT_THAT(Codici(c->GetSorviCodici(pensili.pri, pensili.sec)), ElementsAre());
    const Linguetta sessanta = TrovaLinguetta(radice, "60 cm");
    EXPECT_THAT(Codici(c->GetSorviCodici(sessanta.pri, sessanta.sec)), ElementsAre("B60"));
    c->EliminaFiltroAtt("Colore", "Bianco");
    EXPECT_THAT(Codici(c->GetSorviCodici(pensili.pri, pensili.sec)), ElementsAre("P60"));
    // The numeric pair 4, 40 has the same effect here as the named Colore/Bianco.
    c->SettaFiltroAttCod(4, 40, "Colore", "Bianco");
    EXPECT_THAT(Codici(c->GetSorviCodici(pensili.pri, pensili.sec)), ElementsAre());
    c->EliminaFiltroAttCod(4, 40);
    EXPECT_THAT(Codici(c->GetSorviCodici(pensili.pri, pensili.sec)), ElementsAre("P60"));
    c->SettaFiltroAtt("Colore", "Grafite");
    // Clears every filter, including the Grafite one just set.
    c->EliminaTuttiFiltri();
    EXPECT_THAT(Codici(c->GetSorviCodici(pensili.pri, pensili.sec)), ElementsAre("P60"));
    EXPECT_EQ(c->IsVisibilePerFiltriExp("P60"), 1);
    EXPECT_EQ(c->IsVisibilePerFiltriExp("NESSUNO"), 0);
    c->Release();
}

class ContainerEtichetteTest : public ContainerPluginTest {
    void Prepara() override {
        // Set before load, so the offered filters are cut down to the labels of the last listed
        // codes.
        ctl->ImpostaNumero("CMP_SOLO_ETICHETTE_VALIDE", 1);
        AggiungiCodiciLunghi(cartella + "l0.sqlite");
    }
};

TEST_F(ContainerEtichetteTest, FiltersArePrunedToTheLabelsOfTheListedCodes) {
    ISorviContainer* c = Container();
    ISorviTree* radice = c->GetSorviTree();
    const Linguetta pensili = TrovaLinguetta(radice, "Pensili");
    EXPECT_THAT(Codici(c->GetSorviCodici(pensili.pri, pensili.sec)), ElementsAre("P60"));
    // After listing Pensili only P60's label Rovere remains, so the filters follow the most recent
    // listing.
    EXPECT_EQ(Filtri(c->DammiFiltriAtt()), (Mappa{{"Colore", {"Rovere"}}}));
    // A tab of more codes than one statement names: labels from every part,
    // a code holding a quote among them.
    const Linguetta bagni = TrovaLinguetta(radice, "Bagni");
    const std::vector<std::string> codici = Codici(c->GetSorviCodici(bagni.pri, -1));
    // 1207 codes, more than one statement names, so labels must come from every part.
    EXPECT_EQ(codici.size(), 1207u);
    EXPECT_THAT(codici, Contains("O'1"));
    EXPECT_EQ(Filtri(c->DammiFiltriAtt()), (Mappa{{"Colore", {"Bianco", "Rovere", "Grafite"}}}));
    // A tab whose codes carry no colour loses the characteristic.
    const Linguetta novanta = TrovaLinguetta(radice, "90 cm");
    // Deleting B90's colour link before listing shows that labels are read at listing time.
    EseguiSql(cartella + "l0.sqlite", "delete from legami where Codice = 'B90' and CodCaratt = 4");
    EXPECT_THAT(Codici(c->GetSorviCodici(novanta.pri, novanta.sec)), ElementsAre("B90"));
    EXPECT_EQ(Filtri(c->DammiFiltriAtt()), Mappa{});
    c->Release();
}

TEST_F(ContainerPluginTest, SearchByMask) {
    ISorviContainer* c = Container();
    EXPECT_EQ(c->FindCodici("B*", 0), nullptr) << "no manager yet";
    c->GetSorviTree();
    // Mode 0 matches the mask against codes, in code order.
    EXPECT_THAT(Codici(c->FindCodici("B*", 0)), ElementsAre("B60", "B90"));
    // Mode 1 finds L1 with a mask that is not its code.
    EXPECT_THAT(Codici(c->FindCodici("*lavabo*", 1)), ElementsAre("L1"));
    // A limit of 1 keeps only the first match. 0, the value a new container sets, is restored
    // after.
    c->SettaMassimoRicerca(1);
    EXPECT_THAT(Codici(c->FindCodici("B*", 0)), ElementsAre("B60"));
    c->SettaMassimoRicerca(0);
    // A malformed mask: nothing, and the reason in the host's log.
    EXPECT_EQ(c->FindCodici("B[", 0), nullptr);
    bool loggato = false;
    for (const std::string& r : Log()) loggato = loggato || r.starts_with("TSorviContainer.FindCodici: ");
    EXPECT_TRUE(loggato);
    c->Release();
}

TEST_F(ContainerPluginTest, QueriesAboutOneCodeGoThroughTheContainer) {
    ISorviContainer* c = Container();
    char buf[DimensioneBufferHost] = "x";
    EXPECT_EQ(c->getAzioni("B60", buf), 0) << "no manager yet";
    // findCmpName builds the tree itself, so later lookups work without GetSorviTree.
    EXPECT_EQ(c->findCmpName("B90"), 1) << "builds the tree first";
    EXPECT_EQ(c->getAzioni("B60", buf), 1);
    EXPECT_STREQ(buf, "E");
    EXPECT_EQ(c->queryListino("L1", "User1", buf), 1);
    EXPECT_STREQ(buf, "u-L1");
    IBlob* b = c->getCompostoDBBlob("M1");
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->Size(), 0u);
    // The blob's only reference is the host's, so its release answers 0.
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_STREQ(c->GetCompostiCancelletto("B60", 0, ""), "B60");
    // Generic codes: the sample codes are specific ones.
    EXPECT_EQ(c->GetCodiciLegatiGenerici("B60"), nullptr);
    // Answers 1 for the specific code B60 paired with characteristic 4, value 40.
    EXPECT_EQ(c->GetTipoSostGenerici("4=40", "B60"), 1);
    c->Release();
}

}  // namespace
}  // namespace sorvi::prova
