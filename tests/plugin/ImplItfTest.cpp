// The export's names, the compatibility mode, the containers handed out, the
// ISorvi methods and the event object, through the static library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "tests/support/AvvioFixture.h"
#include "tests/support/ContainerFinto.h"
#include "foundation/ULingueMot.h"
#include "foundation/UnitQrListino.h"

namespace sorvi::prova {
namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrEq;
using ::testing::Throw;

// ---- Names ------------------------------------------------------------------------

struct Nome {
    const char* nome;
    enum { Sorvi, Evento, Nessuno } atteso;
};

// Table-driven: only the exact spellings "ISorvi", "ISorvi.1" and "ISorvi.ID" yield the ISorvi
// object, and only "ISorviEvent" yields the event object. A change of case, a trailing space,
// another suffix, a prefix of a name or the empty string are all refused.
TEST_F(AvvioTest, NamesAcceptedAndRefused) {
    const Nome casi[] = {
        {"ISorvi", Nome::Sorvi},       {"ISorvi.1", Nome::Sorvi},      {"ISorvi.ID", Nome::Sorvi},
        {"ISorviEvent", Nome::Evento}, {"isorvi", Nome::Nessuno},      {"ISORVI", Nome::Nessuno},
        {"ISorvi.2", Nome::Nessuno},   {"ISorvi ", Nome::Nessuno},     {"ISorvi.id", Nome::Nessuno},
        {"ISorviEventX", Nome::Nessuno}, {"ISorviEvent ", Nome::Nessuno}, {"", Nome::Nessuno},
        {"ISorv", Nome::Nessuno},      {"NonEsiste", Nome::Nessuno},
    };
    for (const Nome& c : casi) {
        // p starts at a non-null value, so a refusal is shown to write nullptr rather than leave
        // the output as it was.
        void* p = reinterpret_cast<void*>(1);
        // r is 0 when the name is accepted and -1 when it is refused.
        const std::int32_t r = GetInstanceByName(c.nome, &p);
        switch (c.atteso) {
            case Nome::Sorvi:
                EXPECT_EQ(r, 0) << c.nome;
                // The comparison goes through the interface pointer, because that is what the
                // export writes into p, not the global object's own address.
                EXPECT_EQ(p, static_cast<ISorvi*>(SorviGlobale())) << c.nome;
                break;
            case Nome::Evento:
                EXPECT_EQ(r, 0) << c.nome;
                EXPECT_EQ(p, static_cast<ISorviEvent*>(EventoGlobale())) << c.nome;
                break;
            case Nome::Nessuno:
                EXPECT_EQ(r, -1) << c.nome;
                EXPECT_EQ(p, nullptr) << c.nome;
                break;
        }
    }
    // Checked once after the whole table: none of the refused names above leaves a log line.
    EXPECT_THAT(Log(), IsEmpty()) << "refused names are not logged";
}

// A null name is refused and still clears the output. A valid name with a null output is refused
// too, and it does not switch compatibility mode on.
TEST_F(AvvioTest, NilNameOrNilOutputIsRefused) {
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(GetInstanceByName(nullptr, &p), -1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(GetInstanceByName("ISorvi", nullptr), -1);
    EXPECT_FALSE(ModalitaISorvi()) << "nothing handed out, nothing switched";
}

// Once ChiusuraLibreria has run, even valid names are refused and the output is cleared. The
// library is started again so the test ends in the started state it began in.
TEST_F(AvvioTest, BeforeStartUpNothingIsHandedOut) {
    ChiusuraLibreria();
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(GetInstanceByName("ISorvi.1", &p), -1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(GetInstanceByName("ISorviEvent", &p), -1);
    AvvioLibreria();
}

// Compatibility mode is switched on only by the exact name "ISorvi". The languages unit reports
// the same flag through ModalitaCompatibilita. Later lookups of other names leave it on; only
// ChiusuraLibreria clears it.
TEST_F(AvvioTest, CompatibilityModeOnlyByExactlyISorvi) {
    void* p = nullptr;
    // Each of these names is accepted or refused by the export, but none of them sets the mode.
    for (const char* n : {"ISorvi.1", "ISorvi.ID", "ISorviEvent", "isorvi", "ISorvi.2"}) {
        GetInstanceByName(n, &p);
        EXPECT_FALSE(ModalitaISorvi()) << n;
    }
    EXPECT_FALSE(ModalitaCompatibilita());
    EXPECT_EQ(GetInstanceByName("ISorvi", &p), 0);
    EXPECT_TRUE(ModalitaISorvi());
    EXPECT_TRUE(ModalitaCompatibilita()) << "the languages see the mode";
    GetInstanceByName("ISorvi.1", &p);
    EXPECT_TRUE(ModalitaISorvi()) << "never cleared before unload";
    ChiusuraLibreria();
    EXPECT_FALSE(ModalitaISorvi());
    EXPECT_FALSE(ModalitaCompatibilita());
    AvvioLibreria();
    // A new start-up after the unload begins with the mode off.
    EXPECT_FALSE(ModalitaISorvi());
}

// ---- Containers -----------------------------------------------------------------------

TEST(NumeroContainer, TwoCharactersAfterTheSixteenth) {
    // Maps a container name to the number NumeroContainer derives from it.
    struct Caso {
        const char* nome;
        std::int32_t numero;
    };
    // The rule, traced: the first fifteen characters are skipped, and so is the sixteenth,
    // whatever it is. The next two characters are read as a whole integer, and a leading blank is
    // allowed there. "ISorviContainer 123" reads "12", and "ISorviContainerX07" reads "07", giving
    // 7. A pair that is not a whole number ("7a", "-", "ab"), a missing pair or a null name gives
    // 1.
    const Caso casi[] = {
        {"ISorviContainer", 1},     {"ISorviContainer ", 1},    {"ISorviContainer 7", 7},
        {"ISorviContainer 8", 8},   {"ISorviContainer 123", 12}, {"ISorviContainer:ab", 1},
        {"ISorviContainer 0", 0},   {"ISorviContainer -5", -5},  {"ISorviContainerX07", 7},
        {"ISorviContainer 7a", 1},  {"ISorviContainer  7", 7},   {"ISorviContainer -", 1},
        {"ISorviContainer 99", 99}, {nullptr, 1},
    };
    // A null name is printed as "(nil)", because streaming a null char pointer into the failure
    // message is undefined behaviour.
    for (const Caso& c : casi) EXPECT_EQ(NumeroContainer(c.nome), c.numero) << (c.nome ? c.nome : "(nil)");
}

// Replaces the container maker with one that keeps every mock it makes, so tests can read each
// container's reference count and set expectations on it.
class ContainerTest : public AvvioTest {
protected:
    void SetUp() override {
        AvvioTest::SetUp();
        // fatti is static and shared by every test of the fixture, so it is emptied before each
        // one.
        fatti.clear();
        // CreaContainer is the maker the export calls for container names. This one appends a
        // NiceMock and returns it, and the vector keeps ownership.
        CreaContainer = [] () -> ISorviContainer* {
            fatti.push_back(std::make_unique<NiceMock<ContainerFinto>>());
            return fatti.back().get();
        };
    }
    void TearDown() override {
        // The base teardown runs first, while the mocks are still alive, and only then are they
        // destroyed.
        AvvioTest::TearDown();
        fatti.clear();
    }
    // Asks the export for a container by name, checks the return code against atteso, and returns
    // the output cast to ISorviContainer (null on a refusal).
    ISorviContainer* Chiedi(const char* nome, std::int32_t atteso = 0) {
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(GetInstanceByName(nome, &p), atteso) << nome;
        return static_cast<ISorviContainer*>(p);
    }
    // The mock made most recently; only valid after at least one container was made.
    ContainerFinto& Ultimo() { return *fatti.back(); }

    // Static, so the capture-less lambda given to CreaContainer can reach it without capturing
    // this.
    static inline std::vector<std::unique_ptr<NiceMock<ContainerFinto>>> fatti;
};

// Besides spelling, the number decides acceptance. 7, 0, -3 and the default 1 are accepted, while
// 8 and 12 are refused. Refused names never reach the maker.
TEST_F(ContainerTest, ContainerNamesAcceptedAndRefused) {
    struct Caso {
        const char* nome;
        bool dato;
    };
    const Caso casi[] = {
        {"ISorviContainer", true},     {"ISorviContainer 7", true},    {"ISorviContainer 8", false},
        {"ISorviContainer:ab", true},  {"ISorviContainer 123", false}, {"ISorviContainer 0", true},
        {"ISorviContainer -3", true},  {"ISorviContainerZZZ", true},   {"isorvicontainer", false},
        {"ISorviContaine", false},
    };
    for (const Caso& c : casi) {
        // The count before the call shows whether the maker was called at all.
        const std::size_t prima = fatti.size();
        ISorviContainer* p = Chiedi(c.nome, c.dato ? 0 : -1);
        if (c.dato) {
            ASSERT_EQ(fatti.size(), prima + 1) << c.nome;
            EXPECT_EQ(p, fatti.back().get()) << c.nome;
            // The count the maker gave (1) is unchanged, so the export takes no reference of its
            // own outside compatibility mode.
            EXPECT_EQ(fatti.back()->riferimenti, 1u) << "handed over without a further reference";
            // UltimoContainer follows the latest container handed out, whether or not
            // compatibility mode is on.
            EXPECT_EQ(UltimoContainer(), p);
        } else {
            EXPECT_EQ(p, nullptr) << c.nome;
            EXPECT_EQ(fatti.size(), prima) << c.nome;
        }
    }
    // ContainerISorvi stays null throughout, since this test never asks for "ISorvi".
    EXPECT_EQ(ContainerISorvi(), nullptr) << "outside compatibility mode none is kept";
}

// A null maker and a maker that answers null are refused alike, and UltimoContainer is left null.
TEST_F(ContainerTest, WithoutAMakerContainersAreRefused) {
    CreaContainer = nullptr;
    EXPECT_EQ(Chiedi("ISorviContainer", -1), nullptr);
    CreaContainer = []() -> ISorviContainer* { return nullptr; };
    EXPECT_EQ(Chiedi("ISorviContainer", -1), nullptr);
    EXPECT_EQ(UltimoContainer(), nullptr);
}

// An exception from the maker is caught: the name is refused, and the log gets
// "get_InstanceByName: " followed by what().
TEST_F(ContainerTest, MakerThatThrowsIsRefusedAndLogged) {
    CreaContainer = []() -> ISorviContainer* { throw std::runtime_error("lista non aperta"); };
    EXPECT_EQ(Chiedi("ISorviContainer", -1), nullptr);
    EXPECT_THAT(Log(), ElementsAre("get_InstanceByName: lista non aperta"));
}

// In compatibility mode the export keeps the container and adds its own reference. Traced: the
// maker gives 1, keeping it makes 2, and the host's release leaves 1. A second container replaces
// the first and releases the kept reference, so the first drops to 0 and the second stands at 2.
// The unload then releases the kept reference, leaving 1.
TEST_F(ContainerTest, CompatibilityModeKeepsTheContainerWithAReference) {
    void* p = nullptr;
    GetInstanceByName("ISorvi", &p);
    ISorviContainer* primo = Chiedi("ISorviContainer");
    EXPECT_EQ(ContainerISorvi(), primo);
    EXPECT_EQ(fatti[0]->riferimenti, 2u);
    primo->Release();  // the host's release
    EXPECT_EQ(fatti[0]->riferimenti, 1u) << "the kept container outlives the host's release";

    ISorviContainer* secondo = Chiedi("ISorviContainer");
    EXPECT_EQ(ContainerISorvi(), secondo);
    EXPECT_EQ(UltimoContainer(), secondo);
    EXPECT_EQ(fatti[0]->riferimenti, 0u) << "the container kept before is let go";
    EXPECT_EQ(fatti[1]->riferimenti, 2u);

    ChiusuraLibreria();
    EXPECT_EQ(fatti[1]->riferimenti, 1u) << "unload releases the kept reference";
    EXPECT_EQ(ContainerISorvi(), nullptr);
    AvvioLibreria();
}

TEST_F(ContainerTest, ADestroyedContainerIsForgotten) {
    void* p = nullptr;
    GetInstanceByName("ISorvi", &p);
    Chiedi("ISorviContainer");
    fatti.back()->riferimenti = 1;
    fatti.pop_back();  // its destructor forgets it
    EXPECT_EQ(UltimoContainer(), nullptr);
    EXPECT_EQ(ContainerISorvi(), nullptr);

    Chiedi("ISorviContainer");
    ISorviContainer* ultimo = fatti.back().get();
    // An address that belongs to no container is ignored: only the entries equal to the given
    // pointer are cleared.
    DimenticaContainer(reinterpret_cast<ISorviContainer*>(&p));  // another one: nothing changes
    EXPECT_EQ(UltimoContainer(), ultimo);
    EXPECT_EQ(ContainerISorvi(), ultimo);
}

// ---- ISorvi: obsolete methods -----------------------------------------------------------

struct Obsoleto {
    // The text the dialog must show, which is also the expected posted text.
    const char* messaggio;
    // The fixed answer of the method: 1 for ImportaDati and creaCompostoSorvi, 0 for the others.
    std::int32_t risposta;
    // Calls the method with placeholder arguments.
    std::function<std::int32_t(ISorvi*)> chiama;
};

// Every obsolete ISorvi method, paired with its dialog text and its fixed answer.
std::vector<Obsoleto> MetodiObsoleti() {
    return {
        {"getCompostoDB Obsoleta", 0, [](ISorvi* s) { return s->getCompostoDB("C", "/tmp/x"); }},
        {"findCmpName Obsoleta", 0, [](ISorvi* s) { return s->findCmpName("C"); }},
        {"queryListino Obsoleta", 0, [](ISorvi* s) {
             // Output buffers are sized like the host's, since these methods take a char pointer
             // to write into.
             char b[DimensioneBufferHost] = {};
             return s->queryListino("C", "M", "Prezzo", b);
         }},
        {"getImmagineDB Obsoleta", 0, [](ISorvi* s) { return s->getImmagineDB("C", "/tmp/x"); }},
        {"TSorviObject.getAzioni Obsoleta", 0, [](ISorvi* s) {
             char b[DimensioneBufferHost] = {};
             return s->getAzioni("C", "M", b);
         }},
        {"TSorviObject.ImportaDati Obsoleta", 1, [](ISorvi* s) { return s->ImportaDati("x"); }},
        {"TSorviObject.getImmagineDB_bmp Obsoleta", 0, [](ISorvi* s) { return s->getImmagineDB_bmp("C", "p", 1, 2); }},
        {"creaCompostoSorvi Obsoleta", 1,
         [](ISorvi* s) { return s->creaCompostoSorvi("C", "M", "b", "e", "p", "c", "a"); }},
        {"eliminaCompostoSorvi Obsoleta", 0, [](ISorvi* s) { return s->eliminaCompostoSorvi("C", "M"); }},
        {"TSorviObject.getSchedaTecnica Obsoleta", 0, [](ISorvi* s) {
             char b[DimensioneBufferHost] = {};
             return s->getSchedaTecnica("C", b);
         }},
        {"getFoto Obsoleta", 0, [](ISorvi* s) {
             char b[DimensioneBufferHost] = {};
             return s->getFoto("C", b);
         }},
        {"impostaFiltroSorvi Obsoleta", 0, [](ISorvi* s) { return s->impostaFiltroSorvi("C", "f"); }},
        {"creaCompostoSorviFiltro Obsoleta", 0,
         [](ISorvi* s) { return s->creaCompostoSorviFiltro("C", "M", "b", "e", "p", "c", "a", "f"); }},
        {"getOggetto Obsoleta", 0, [](ISorvi* s) { return s->getOggetto("C", "n", "/tmp/x"); }},
        {"apriListinoString Obsoleta", 0, [](ISorvi* s) { return s->apriListino("L"); }},
    };
}

// Outside compatibility mode, each obsolete method posts a dialog titled "Sorvi" on every call,
// not just the first. For this reason each method is called twice, and each time an expected
// message is registered with AttendiMessaggio.
TEST_F(AvvioTest, ObsoleteMethodsShowTheirMessageOnEveryCall) {
    ISorvi* s = Sorvi();
    for (const Obsoleto& o : MetodiObsoleti()) {
        for (int volta = 0; volta < 2; ++volta) {
            dialoghi.AttendiMessaggio(o.messaggio);
            EXPECT_EQ(o.chiama(s), o.risposta) << o.messaggio;
            ASSERT_FALSE(dialoghi.Poste().empty());
            EXPECT_EQ(dialoghi.Poste().back().testo, o.messaggio);
            EXPECT_EQ(dialoghi.Poste().back().titolo, "Sorvi");
        }
    }
    // Completo holds only if every message registered was actually posted.
    EXPECT_TRUE(dialoghi.Completo());
}

// The global ISorvi object answers constants and does not count references: AddRef always gives 2
// and Release always gives 1. QueryInterface answers 0 without writing obj, and ha_schedaofoto
// leaves its outputs untouched. No call posts a dialog.
TEST_F(AvvioTest, ConstantMethodsAnswerTheirValue) {
    ISorvi* s = Sorvi();
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(s->QueryInterface(IID_IUnknown, &obj), 0);
    EXPECT_EQ(obj, reinterpret_cast<void*>(1)) << "obj is not written";
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->IsSorviVisible(), 0);
    EXPECT_EQ(s->aggiornaConnessione(), 0);
    EXPECT_EQ(s->SettaAzioniVisibili(3), 0);
    EXPECT_EQ(s->insCaratteristicaSorvi("C", "M", "c", "v", "g"), 0);
    std::int32_t scheda = 7, foto = 8;
    EXPECT_EQ(s->ha_schedaofoto("C", &scheda, &foto), 0);
    EXPECT_EQ(scheda, 7);
    EXPECT_EQ(foto, 8);
    EXPECT_EQ(s->PosizionaCod("C"), 0);
    EXPECT_EQ(s->FindCodici("C", 1), nullptr);
    EXPECT_EQ(s->EliminaTuttiFiltri(), 0);
    EXPECT_EQ(s->SalvataggioStrutturaSorvi(), 0);
    EXPECT_EQ(s->SettaParametroGlb("p", "v"), 0);
    EXPECT_EQ(s->VersionId(), 14);
    EXPECT_TRUE(dialoghi.Poste().empty());
}

// The path reaches the engine byte for byte, its 8-bit letters unconverted, and the call answers
// 1.
TEST_F(AvvioTest, CaricaPelmorMsgHandsTheFileToTheEngine) {
    EXPECT_EQ(Sorvi()->CaricaPelmorMsg("/opt/host/msg/caff\xE8.msg"), 1);
    EXPECT_THAT(ctl->MessaggiCaricati(), ElementsAre("/opt/host/msg/caff\xE8.msg"));
}

class AvvioSenzaMessaggiTest : public AvvioTest {
protected:
    // Prepara runs before the start-up; here the control denies the "IDMessage" interface.
    void Prepara() override { ctl->Consenti("IDMessage", false); }
};

TEST_F(AvvioSenzaMessaggiTest, CaricaPelmorMsgWithoutTheEngineInterfaceStillAnswersOne) {
    // Without that interface nothing is loaded, yet the answer is still 1.
    EXPECT_EQ(Sorvi()->CaricaPelmorMsg("m.msg"), 1);
    EXPECT_THAT(ctl->MessaggiCaricati(), IsEmpty());
}

// ---- ISorvi: compatibility mode ---------------------------------------------------------

TEST_F(ContainerTest, CompatibilityModeBeforeAnyContainerAnswersZeroSilently) {
    // With the mode on but no container made yet, the forwarding methods answer 0 without any
    // dialog. apriListino still records the list name.
    void* p = nullptr;
    GetInstanceByName("ISorvi", &p);
    ISorvi* s = static_cast<ISorvi*>(p);
    char b[DimensioneBufferHost] = {};
    EXPECT_EQ(s->getImmagineDB("C", "p"), 0);
    EXPECT_EQ(s->getAzioni("C", "M", b), 0);
    EXPECT_EQ(s->getImmagineDB_bmp("C", "p", 1, 2), 0);
    EXPECT_EQ(s->getOggetto("C", "n", "p"), 0);
    EXPECT_EQ(s->apriListino("Listino"), 0);
    EXPECT_EQ(ListinoISorvi(), "Listino");
    EXPECT_TRUE(dialoghi.Poste().empty());
}

// With a kept container, getImmagineDB forwards with a leading 0 and sizes 0, 0, while
// getImmagineDB_bmp forwards with a leading 1 and the given sizes. getAzioni drops its second
// argument and passes the same buffer on.
TEST_F(ContainerTest, CompatibilityModeForwardsToTheKeptContainer) {
    void* p = nullptr;
    GetInstanceByName("ISorvi", &p);
    ISorvi* s = static_cast<ISorvi*>(p);
    Chiedi("ISorviContainer");
    ContainerFinto& c = Ultimo();
    char b[DimensioneBufferHost] = {};

    EXPECT_CALL(c, getImmagineDB(0, StrEq("C1"), StrEq("/tmp/a.bmp"), 0, 0)).WillOnce(Return(1));
    EXPECT_EQ(s->getImmagineDB("C1", "/tmp/a.bmp"), 1);
    EXPECT_CALL(c, getImmagineDB(1, StrEq("C2"), StrEq("/tmp/b.bmp"), 64, 48)).WillOnce(Return(7));
    EXPECT_EQ(s->getImmagineDB_bmp("C2", "/tmp/b.bmp", 64, 48), 7);
    EXPECT_CALL(c, getAzioni(StrEq("C3"), b)).WillOnce(Return(3));
    EXPECT_EQ(s->getAzioni("C3", "non usato", b), 3);
    EXPECT_CALL(c, getOggetto(StrEq("C4"), StrEq("ogg"), StrEq("/tmp/o"))).WillOnce(Return(1));
    EXPECT_EQ(s->getOggetto("C4", "ogg", "/tmp/o"), 1);
    // apriListino answers 0 whatever the container answered.
    EXPECT_CALL(c, apriListino(StrEq("Cucine \xE8"))).WillOnce(Return(1));
    EXPECT_EQ(s->apriListino("Cucine \xE8"), 0);
    // The container gets the original bytes, but ListinoISorvi keeps the name converted to UTF-8,
    // so the one 8-bit byte becomes two.
    EXPECT_EQ(ListinoISorvi(), "Cucine \xC3\xA8");
    EXPECT_TRUE(dialoghi.Poste().empty());
}

// After two containers, only the latest (fatti[1]) receives forwarded calls.
TEST_F(ContainerTest, CompatibilityModeKeepsTheLatestContainer) {
    void* p = nullptr;
    GetInstanceByName("ISorvi", &p);
    ISorvi* s = static_cast<ISorvi*>(p);
    Chiedi("ISorviContainer");
    Chiedi("ISorviContainer 2");
    EXPECT_CALL(*fatti[0], getOggetto(_, _, _)).Times(0);
    EXPECT_CALL(*fatti[1], getOggetto(_, _, _)).WillOnce(Return(1));
    EXPECT_EQ(s->getOggetto("C", "n", "p"), 1);
}

// An exception from a forwarded call is caught and the answer is 0. The log line is
// "TSorviObject." plus the method name, followed by what() for a std::exception or "eccezione" for
// anything else thrown.
TEST_F(ContainerTest, ForwardedCallThatThrowsAnswersZeroAndIsLogged) {
    void* p = nullptr;
    GetInstanceByName("ISorvi", &p);
    ISorvi* s = static_cast<ISorvi*>(p);
    Chiedi("ISorviContainer");
    EXPECT_CALL(Ultimo(), getImmagineDB(_, _, _, _, _)).WillOnce(Throw(std::runtime_error("immagine rotta")));
    EXPECT_EQ(s->getImmagineDB("C", "p"), 0);
    EXPECT_CALL(Ultimo(), getOggetto(_, _, _)).WillOnce(Throw(42));
    EXPECT_EQ(s->getOggetto("C", "n", "p"), 0);
    EXPECT_THAT(Log(), ElementsAre("TSorviObject.getImmagineDB: immagine rotta", "TSorviObject.getOggetto: eccezione"));
}

// ---- ConnessioniOgivo -------------------------------------------------------------------

TEST_F(AvvioTest, ConnessioniOgivoFillTheFirstEmptySlot) {
    ISorvi* s = Sorvi();
    // AggiungiConnessioneOgivo answers 1 on every call. Twelve adds are made, and the first eleven
    // slots are checked to hold them in order, each add filling the first empty slot.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(s->AggiungiConnessioneOgivo(("Data Source=l" + std::to_string(i)).c_str()), 1);
    const auto& slot = ConnessioniOgivo();
    for (int i = 0; i < 11; ++i) EXPECT_EQ(slot[i], "Data Source=l" + std::to_string(i));
    // The exact word "clear" empties every slot instead of being stored.
    EXPECT_EQ(s->AggiungiConnessioneOgivo("clear"), 1);
    for (const std::string& c : slot) EXPECT_TRUE(c.empty());
    EXPECT_EQ(s->AggiungiConnessioneOgivo("Clear"), 1);
    EXPECT_EQ(slot[0], "Clear") << "only the exact word empties";
    EXPECT_EQ(s->AggiungiConnessioneOgivo("Data Source=d\xE8"), 1);
    // "Clear" went into slot 0, so the next add fills slot 1, converted from 8-bit text to UTF-8.
    EXPECT_EQ(slot[1], "Data Source=d\xC3\xA8");
}

TEST_F(AvvioTest, ConnessioniOgivoResolveThePasswordField) {
    const std::string conn = "Provider=SQLOLEDB;Password=*terces*;Data Source=s";
    Sorvi()->AggiungiConnessioneOgivo(conn.c_str());
    // The password field is replaced by what SostituisciPassword makes of it, so the stored string
    // differs from the one given.
    EXPECT_EQ(ConnessioniOgivo()[0], SostituisciPassword(conn));
    EXPECT_NE(ConnessioniOgivo()[0], conn);
}

TEST_F(AvvioTest, ConnessioniOgivoAreEmptiedAtUnload) {
    Sorvi()->AggiungiConnessioneOgivo("Data Source=x");
    ChiusuraLibreria();
    // ChiusuraLibreria empties the slots.
    EXPECT_TRUE(ConnessioniOgivo()[0].empty());
    AvvioLibreria();
}

// ---- ISorviEvent ---------------------------------------------------------------------------

ISorviEvent* Evento() {
    // Fetches the global event object through the export and checks that it is accepted.
    void* p = nullptr;
    EXPECT_EQ(GetInstanceByName("ISorviEvent", &p), 0);
    return static_cast<ISorviEvent*>(p);
}

// The event object does not count references either: AddRef and Release both answer 2.
TEST_F(AvvioTest, EventObjectCountsNothing) {
    ISorviEvent* e = Evento();
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(e->QueryInterface(IID_IUnknown, &obj), 0);
    EXPECT_EQ(obj, reinterpret_cast<void*>(1));
    EXPECT_EQ(e->AddRef(), 2u);
    EXPECT_EQ(e->Release(), 2u);
}

// SettaSink takes a reference on the host sink, raising its count from 1 to 2. RiempiRicercaP4
// sends ttype 2 with the text handed back as 8-bit text. EventoSelezionaCartella arrives as ttype
// 5 with its argument, and EventoAlberoRicaricato arrives as ttype 3 with an empty message.
// Clearing the sink releases that reference.
TEST_F(AvvioTest, EventsReachTheHostSink) {
    SinkOspite sink;
    Evento()->SettaSink(&sink);
    EXPECT_EQ(sink.riferimenti, 2u);
    EXPECT_EQ(Sorvi()->RiempiRicercaP4("caff\xE8"), 0);
    NotificaEvento(EventoSelezionaCartella, "42");
    NotificaEvento(EventoAlberoRicaricato);
    ASSERT_EQ(sink.eventi.size(), 3u);
    EXPECT_EQ(sink.eventi[0].ttype, 2);
    EXPECT_EQ(sink.eventi[0].msg, "caff\xE8") << "the host gets its 8-bit text back";
    EXPECT_EQ(sink.eventi[1].ttype, 5);
    EXPECT_EQ(sink.eventi[1].msg, "42");
    EXPECT_EQ(sink.eventi[2].ttype, 3);
    EXPECT_EQ(sink.eventi[2].msg, "");
    Evento()->SettaSink(nullptr);
    EXPECT_EQ(sink.riferimenti, 1u);
    NotificaEvento(EventoAggiornaFinestra);
    EXPECT_EQ(sink.eventi.size(), 3u) << "without a sink events are dropped";
}

// Setting the same sink twice holds one reference, not two. Replacing it releases the old sink,
// and only the current sink gets events. The unload releases the current sink.
TEST_F(AvvioTest, ReplacingTheSinkReleasesTheOldOne) {
    SinkOspite primo, secondo;
    Evento()->SettaSink(&primo);
    Evento()->SettaSink(&primo);
    EXPECT_EQ(primo.riferimenti, 2u) << "the same sink again keeps one reference";
    Evento()->SettaSink(&secondo);
    EXPECT_EQ(primo.riferimenti, 1u);
    EXPECT_EQ(secondo.riferimenti, 2u);
    NotificaEvento(EventoAggiornaFinestra);
    EXPECT_TRUE(primo.eventi.empty());
    EXPECT_EQ(secondo.eventi.size(), 1u);
    ChiusuraLibreria();
    EXPECT_EQ(secondo.riferimenti, 1u) << "released at unload";
    AvvioLibreria();
}

// The notification holds its own reference for the length of the call. So, after the sink clears
// itself inside its own event, its count is still 2. It falls to 1 only once the call returns.
TEST_F(AvvioTest, SinkClearedDuringItsOwnEventStaysAliveUntilItReturns) {
    SinkOspite sink;
    ULONG durante = 0;
    sink.durante = [&] {
        Evento()->SettaSink(nullptr);
        durante = sink.riferimenti;
    };
    Evento()->SettaSink(&sink);
    NotificaEvento(EventoAggiornaFinestra);
    EXPECT_EQ(durante, 2u);
    EXPECT_EQ(sink.riferimenti, 1u);
}

// A sink that throws is caught and logged as "TSorviEvent.Notifica: " plus what(). RiempiRicercaP4
// still answers 0 and the sink stays set with its reference. It is cleared at the end so nothing
// is left referring to this stack object.
TEST_F(AvvioTest, SinkThatThrowsIsLogged) {
    SinkOspite sink;
    sink.durante = [] { throw std::runtime_error("host in errore"); };
    Evento()->SettaSink(&sink);
    EXPECT_EQ(Sorvi()->RiempiRicercaP4("x"), 0);
    EXPECT_THAT(Log(), ElementsAre("TSorviEvent.Notifica: host in errore"));
    EXPECT_EQ(sink.riferimenti, 2u);
    Evento()->SettaSink(nullptr);
}

}  // namespace
}  // namespace sorvi::prova
