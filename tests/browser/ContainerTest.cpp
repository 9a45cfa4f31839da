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

#include "AvvioFixture.h"
#include "ListiniContainer.h"
#include "browser/ItfSorvi.h"
#include "foundation/UAttributi.h"
#include "host/engine/OrvaneControllo.h"

namespace sorvi::prova {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A tree node as the host sees it.
struct Nodo {
    std::int32_t index;
    std::string desc, tipo;
    std::int32_t conta;  // ContaCodici
    std::vector<Nodo> figli;
};

// Snapshots the tree the host sees into plain values, depth-first through Count and Figlio, so
// tests can compare it with matchers. Each text is read once, so the snapshot keeps the language
// that was set when Leggi ran and does not follow later SetIdLingua calls.
Nodo Leggi(ISorviTree* t) {
    Nodo n{t->Index(), t->Desc(), t->Tipo(), 0, {}};
    std::int32_t cnt = 0, vis = 0;
    // Only the return value of ContaCodici is kept; the two counts it writes through the pointers
    // are dropped.
    n.conta = t->ContaCodici(&cnt, &vis);
    for (std::int32_t i = 0; i < t->Count(); ++i) n.figli.push_back(Leggi(t->Figlio(i)));
    return n;
}

// Gives only the direct children, in Figlio order, so ElementsAre checks both which tabs are
// present and their order.
std::vector<std::string> Descrizioni(const Nodo& n) {
    std::vector<std::string> d;
    for (const Nodo& f : n.figli) d.push_back(f.desc);
    return d;
}

// Pre-order search that returns the first node with that description, possibly n itself, or
// nullptr if there is none. The pointer points into the snapshot, so it is valid only while that
// Nodo lives.
const Nodo* Trova(const Nodo& n, const std::string& desc) {
    if (n.desc == desc) return &n;
    for (const Nodo& f : n.figli)
        if (const Nodo* t = Trova(f, desc)) return t;
    return nullptr;
}

// Each test gets a fresh temporary folder holding two sqlite lists, a reset engine control and a
// newly loaded plug-in. Settings go to the control before Carica, so the library finds them when
// the container is first asked for.
class ContainerPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctl = CaricaControlloMotore();
        ASSERT_NE(ctl, nullptr);
        // Azzera is called here and again in TearDown, so no variable or log line from another
        // test is left behind.
        ctl->Azzera();
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable array; on
        // failure it returns null and the assert ends SetUp.
        char modello[] = "/tmp/sorvi-container-XXXXXX";
        ASSERT_NE(mkdtemp(modello), nullptr);
        // The trailing slash lets file names be appended directly, as Connessione and the
        // favourites file do.
        cartella = std::string(modello) + "/";
        CreaListinoZero(cartella + "l0.sqlite");
        CreaListinoUno(cartella + "l1.sqlite");
        ctl->ImpostaCartellaConfigurazione(cartella);
        ctl->ImpostaNomeCollezione("Cucine");
        // The tests treat the first alias as list 0 (two languages) and the secondary one as list
        // 1.
        ctl->ImpostaTesto("AliasListino", Connessione("l0.sqlite"));
        ctl->ImpostaTesto("AliasListinoSecondario1", Connessione("l1.sqlite"));
        // The subclasses' hook runs before the library is loaded, so their variables and files are
        // already in place.
        Prepara();
        Carica();
    }
    void TearDown() override {
        Scarica();
        ctl->Azzera();
        std::filesystem::remove_all(cartella);
    }
    virtual void Prepara() {}
    std::string Connessione(const std::string& file) const { return "Provider=sqlite;Database=" + cartella + file; }
    void Carica() {
        const std::string lib = std::string(SORVI_BIN_DIR) + "/libsorvi.so";
        // RTLD_NOW resolves every symbol at load, so an unresolved one makes dlopen fail here and
        // dlerror explains why. RTLD_LOCAL keeps the plug-in's symbols out of the global scope.
        h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h, nullptr) << dlerror();
        // Every interface is asked for by name through this one exported entry.
        entry = reinterpret_cast<GetInstanceByNameFn>(dlsym(h, "get_InstanceByName"));
        ASSERT_NE(entry, nullptr);
    }
    void Scarica() {
        // dlclose runs only if the load succeeded; clearing h makes a second call do nothing.
        if (h) dlclose(h);
        h = nullptr;
    }
    template <class T>
    T* Chiedi(const char* nome) {
        void* p = nullptr;
        EXPECT_EQ(entry(nome, &p), 0) << nome;
        return static_cast<T*>(p);
    }
    ISorviContainer* Container() { return Chiedi<ISorviContainer>("ISorviContainer"); }
    // Keeps only the texts, in the order they were logged; the levels are dropped.
    std::vector<std::string> Log() const {
        std::vector<std::string> righe;
        for (const auto& [livello, testo] : ctl->RigheLog()) righe.push_back(testo);
        return righe;
    }

    ControlloMotore* ctl = nullptr;
    std::string cartella;
    void* h = nullptr;
    GetInstanceByNameFn entry = nullptr;
};

// Reference counting starts at 1 for the caller, so after one AddRef and one Release a single
// further Release brings the count to 0.
TEST_F(ContainerPluginTest, CountedFromOneAndFreedByItsLastRelease) {
    ISorviContainer* c = Container();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->AddRef(), 2u);
    EXPECT_EQ(c->Release(), 1u);
    ASSERT_NE(c->GetSorviTree(), nullptr);
    EXPECT_EQ(c->VersionId(), VersioneInterfaccia);
    EXPECT_EQ(c->Release(), 0u);  // freed with its tree and manager: the sanitizers watch
    // The first container registered the status sink.
    EXPECT_EQ(ctl->SinkRegistrati(), 1);
    // A second container, made and released in the same process, must not register the sink again.
    Container()->Release();
    EXPECT_EQ(ctl->SinkRegistrati(), 1) << "registered once per process";
}

// Before any tree is requested, the queries give neutral values and the log has no GetSorviTreeExt
// line, which shows that no list has been opened yet.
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
    // The root is the only node with index -1.
    EXPECT_EQ(albero.index, -1);
    // The favourites' root tab comes first even without a favourites file.
    EXPECT_THAT(Descrizioni(albero), ElementsAre("Preferiti", "Cucine", "Bagni", "Accessori"));
    const Nodo& cucine = albero.figli[1];
    EXPECT_THAT(Descrizioni(cucine), ElementsAre("Basi", "Pensili")) << "an empty sub-tab is left out";
    EXPECT_THAT(Descrizioni(cucine.figli[0]), ElementsAre("60 cm", "90 cm"));
    // A tab with sub-tabs answers -1, while its leaves answer their code count.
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
    ISorviTree* primo = c->GetSorviTreeExt(0);
    EXPECT_EQ(c->GetSorviTreeExt(0), primo);
    // With a tree already built, mode 1 gives back the same root and adds no empty folders.
    EXPECT_EQ(c->GetSorviTreeExt(1), primo) << "empty folders are not added to an existing tree";
    EXPECT_EQ(Leggi(primo).figli.size(), 4u);
    // The log length is saved, so the slice taken after ResetTree holds exactly the two lines
    // ResetTree wrote.
    const std::size_t righe = Log().size();
    c->ResetTree();
    const std::vector<std::string> log = Log();
    EXPECT_THAT(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(righe), log.end()),
                ElementsAre("{ TSorviContainer.ResetTree", "} TSorviContainer.ResetTree"));
    // After a reset there is no tree, and mode 2 alone builds none.
    EXPECT_EQ(c->GetSorviTreeExt(2), nullptr) << "2 only puts the user tabs again";
    ISorviTree* vuote = c->GetSorviTreeExt(1);
    ASSERT_NE(vuote, nullptr);
    const Nodo albero = Leggi(vuote);
    EXPECT_THAT(Descrizioni(*Trova(albero, "Cucine")), ElementsAre("Basi", "Pensili", "Colonne"));
    EXPECT_EQ(Trova(albero, "Vuota"), nullptr) << "the manager was loaded without empty tabs";
    c->Release();
}

class ContainerDebugTest : public ContainerPluginTest {
    // CMP_DEBUG is set before the load, so the first tree already contains the empty tab and
    // sub-tab.
    void Prepara() override { ctl->ImpostaNumero("CMP_DEBUG", 1); }
};

TEST_F(ContainerDebugTest, DebugVariableKeepsEmptyFolders) {
    ISorviContainer* c = Container();
    const Nodo albero = Leggi(c->GetSorviTree());
    EXPECT_THAT(Descrizioni(albero), ElementsAre("Preferiti", "Cucine", "Bagni", "Vuota", "Accessori"));
    EXPECT_THAT(Descrizioni(*Trova(albero, "Cucine")), ElementsAre("Basi", "Pensili", "Colonne"));
    c->Release();
}

class ContainerPreferitiTest : public ContainerPluginTest {
    void Prepara() override {
        // The favourites file is named after the collection and placed in the configuration
        // folder. The stream closes at the end of Prepara, so the file is complete before Carica.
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
    EXPECT_EQ(pref.index, 200000);
    EXPECT_EQ(pref.tipo, "PREF");
    ASSERT_EQ(pref.figli.size(), 1u);
    EXPECT_EQ(pref.figli[0].desc, "Miei");
    EXPECT_EQ(pref.figli[0].index, 200001);
    // Unlike the first-level nodes of the lists, which answer nil, the favourites tab answers the
    // root as its parent.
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
    // The buffers are filled beforehand so a test can tell whether GetLingua wrote to them.
    char cod[DimensioneBufferHost] = "x";
    char des[DimensioneBufferHost] = "x";
    EXPECT_EQ(c->GetLingua(0, 2, cod, des), 1);
    EXPECT_STREQ(cod, "EN");
    EXPECT_STREQ(des, "English");
    EXPECT_EQ(c->GetLingua(0, 7, cod, des), 1) << "a position without language gives empty texts";
    EXPECT_STREQ(cod, "");
    std::strcpy(cod, "x");
    // A list that does not exist answers 0 and leaves both buffers as they were.
    EXPECT_EQ(c->GetLingua(5, 1, cod, des), 0);
    EXPECT_STREQ(cod, "x") << "buffers untouched without that list";

    ISorviTree* cucine = radice->Figlio(1);
    EXPECT_STREQ(cucine->Desc(), "Cucine");
    EXPECT_EQ(c->SetIdLingua(0, 2), 1);
    // Desc follows the language chosen for the list, with no need to build the tree again.
    EXPECT_STREQ(cucine->Desc(), "Kitchens");
    EXPECT_STREQ(cucine->DescLingua(2), "Kitchens");
    EXPECT_EQ(c->SetCodLingua(0, "IT"), 1);
    EXPECT_STREQ(cucine->Desc(), "Cucine");
    EXPECT_EQ(c->SetCodLingua(9, "EN"), 1) << "always 1";
    c->Release();
}

TEST_F(ContainerPluginTest, LongLanguageDescriptionIsCutOnACharacterBoundary) {
    // The string is one byte followed by two-byte characters, giving an odd length of 1501. The
    // longest prefix that fits and ends on a character boundary is 1 + 2×511 = 1023 bytes.
    std::string lunga = "a";
    while (lunga.size() < 1500) lunga += "\xC3\xA8";  // è
    // The table is changed before the container exists, so the first load reads the long
    // description.
    EseguiSql(cartella + "l0.sqlite", "update lingue_lis set desc_lingua = '" + lunga + "' where cod_lingua = 'EN'");
    ISorviContainer* c = Container();
    c->GetSorviTree();
    // The buffers are one byte longer than the host size and filled with Z, so the checks below
    // prove that nothing was written after the terminator at index 1023.
    std::vector<char> cod(DimensioneBufferHost + 1, 'Z'), des(DimensioneBufferHost + 1, 'Z');
    EXPECT_EQ(c->GetLingua(0, 2, cod.data(), des.data()), 1);
    EXPECT_EQ(std::strlen(des.data()), 1023u) << "1024 bytes would split a character";
    EXPECT_EQ(std::string(des.data()), lunga.substr(0, 1023));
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
    EXPECT_EQ(c->get_AttribApparence("PROMO"), a) << "read once, owned by the container";
    EXPECT_EQ(c->get_AttribApparence("promo"), nullptr) << "case matters";
    // A null name gives null rather than failing.
    EXPECT_EQ(c->get_AttribApparence(nullptr), nullptr);
    c->Release();
}

TEST_F(ContainerPluginTest, AFailureInsideAnswersTheNeutralResultAndIsLogged) {
    // Dropping the table makes the attribute read fail inside the container; the failure must show
    // up only as a null result and a log line.
    EseguiSql(cartella + "l0.sqlite", "drop table attributi");
    ISorviContainer* c = Container();
    c->GetSorviTree();
    EXPECT_EQ(c->get_AttribApparence("PROMO"), nullptr);
    bool loggato = false;
    // The check passes if any log line starts with the method name and the colon.
    for (const std::string& r : Log()) loggato = loggato || r.starts_with("TSorviContainer.get_AttribApparence: ");
    EXPECT_TRUE(loggato);
    c->Release();
}

TEST_F(ContainerPluginTest, ApriListinoReloadsAndTellsTheHost) {
    SinkOspite sink;
    Chiedi<ISorviEvent>("ISorviEvent")->SettaSink(&sink);
    ISorviContainer* c = Container();
    // Any argument answers 0 and sends EventoAlberoRicaricato to the host's sink.
    EXPECT_EQ(c->apriListino("qualsiasi"), 0);
    ASSERT_EQ(sink.eventi.size(), 1u);
    EXPECT_EQ(sink.eventi[0].ttype, EventoAlberoRicaricato);
    ISorviTree* prima = c->GetSorviTree();
    EXPECT_THAT(Descrizioni(Leggi(prima)), Contains("Bagni"));

    // A description is renamed so that a reload can be seen in the tree.
    EseguiSql(cartella + "l0.sqlite", "update valori set Descrizione = 'Bagno' where Codice = 11");
    EXPECT_EQ(c->apriListino("x"), 0);
    EXPECT_THAT(Descrizioni(Leggi(c->GetSorviTree())), Contains("Bagni")) << "only \"R\" reloads";
    // The lower-case r reloads as well, so the letter is compared without regard to case. Each of
    // the three calls sent one event, including the one with x.
    EXPECT_EQ(c->apriListino("r"), 0);
    EXPECT_THAT(Descrizioni(Leggi(c->GetSorviTree())), Contains("Bagno"));
    EXPECT_EQ(sink.eventi.size(), 3u);
    c->Release();
    // The sink is a local object, so it is unset before the test returns.
    Chiedi<ISorviEvent>("ISorviEvent")->SettaSink(nullptr);
}

TEST_F(ContainerPluginTest, SalvataggioDropsManagerAndTree) {
    ISorviContainer* c = Container();
    c->GetSorviTree();
    EXPECT_EQ(c->GetNumLingue(1), 0) << "list 1 has no language table rows";
    EXPECT_EQ(c->GetNumLingue(0), 2);
    // The manager is dropped here, so the language count falls to 0 until the next tree request.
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
    // The outputs keep their values because FindPriSec writes nothing.
    EXPECT_EQ(c->FindPriSec("B60", &pri, &sec), 0);
    EXPECT_EQ(pri, 7);
    EXPECT_EQ(c->FreeResources(), 0);
    // An empty GUID with a null output still answers 0.
    EXPECT_EQ(c->QueryInterface(GUID{}, nullptr), 0);
    c->Release();
}

// Compatibility mode: one list, the one the host names through ISorvi.
TEST_F(ContainerPluginTest, CompatibilityModeForwardsToTheKeptContainer) {
    SinkOspite sink;
    Chiedi<ISorviEvent>("ISorviEvent")->SettaSink(&sink);
    ISorvi* s = Chiedi<ISorvi>("ISorvi");
    ISorviContainer* c = Container();
    // After this Release, the container still exists through the reference that the ISorvi side
    // keeps.
    c->Release();  // the host's release: the kept reference holds it
    EXPECT_EQ(s->apriListino(Connessione("l1.sqlite").c_str()), 0);
    ASSERT_EQ(sink.eventi.size(), 1u) << "the kept container loaded the list";
    EXPECT_EQ(sink.eventi[0].ttype, EventoAlberoRicaricato);
    // The image of code M1 is requested with a target path inside the temporary folder, and the
    // call answers 0.
    EXPECT_EQ(s->getImmagineDB("M1", (cartella + "m1.png").c_str()), 0);
    Chiedi<ISorviEvent>("ISorviEvent")->SettaSink(nullptr);
}

TEST_F(ContainerPluginTest, CompatibilityModeUsesOnlyTheNamedListAndItsLanguage) {
    // ISorvi is requested before the container is made and again after it; the first pointer is
    // not kept.
    Chiedi<ISorvi>("ISorvi");
    ISorviContainer* c = Container();
    ISorvi* s = Chiedi<ISorvi>("ISorvi");
    s->apriListino(Connessione("l0.sqlite").c_str());
    ISorviTree* radice = c->GetSorviTree();
    const Nodo albero = Leggi(radice);
    // Only one list is shown, with no Preferiti tab, and its empty tab is kept without CMP_DEBUG.
    EXPECT_THAT(Descrizioni(albero), ElementsAre("Cucine", "Bagni", "Vuota")) << "empty folders are kept";
    // The language is set on list 1, yet list 0's descriptions change.
    EXPECT_EQ(c->SetIdLingua(1, 2), 1);
    EXPECT_STREQ(radice->Figlio(0)->Desc(), "Kitchens") << "list 0 whatever the host names";
    // The language the host set comes back after a reload.
    c->SalvataggioStrutturaSorvi();
    radice = c->GetSorviTree();
    EXPECT_STREQ(radice->Figlio(0)->Desc(), "Kitchens");
    c->Release();
}

}  // namespace
}  // namespace sorvi::prova
