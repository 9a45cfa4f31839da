// Start-up and unload, the created state, the editor entries and the status sink.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "foundation/ULingueMot.h"
#include "foundation/UnitTraduciMdb.h"
#include "plugin/USink.h"
#include "tests/support/AvvioFixture.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An editor window stand-in: counts the windows made and freed.
struct EditorFinto {
    // Counts only when MostraEditor runs with no window open, so repeated shows of the same window
    // count once.
    int fatti = 0;
    int liberati = 0;
    bool aperto = false;
    // When set, MostraEditor throws instead of opening a window.
    bool fallisci = false;

    void Installa() {
        Moduli().MostraEditor = [this] {
            if (fallisci) throw std::runtime_error("finestra non creata");
            if (!aperto) ++fatti;
            aperto = true;
            return true;
        };
        // Counts a freeing only while a window is open, so a second free changes nothing.
        Moduli().LiberaEditor = [this] {
            if (aperto) ++liberati;
            aperto = false;
        };
    }
    // The hooks point at this object: none may outlive it.
    ~EditorFinto() {
        Moduli().MostraEditor = nullptr;
        Moduli().LiberaEditor = nullptr;
    }
};

TEST_F(AvvioTest, CreateSorviEntersTheCreatedStateOnce) {
    ISorvi* s = Sorvi();
    // The first createSorvi returns 1 and writes the createSorvi2 log pair; the second returns 0.
    EXPECT_EQ(s->createSorvi(nullptr), 1);
    EXPECT_THAT(Log(), ElementsAre("{ createSorvi2", "}// createSorvi2"));
    // Clearing the calls and saving the log size lets the next check see only what the second call
    // adds.
    ctl->AzzeraChiamate();
    const auto righe = ctl->RigheLog().size();
    EXPECT_EQ(s->createSorvi(nullptr), 0);
    EXPECT_EQ(ctl->RigheLog().size(), righe) << "a second createSorvi writes nothing";
    EXPECT_TRUE(Processo().SorviCreato);
}

TEST_F(AvvioTest, CreateSorvi2LogsEveryCall) {
    ISorvi* s = Sorvi();
    EXPECT_EQ(s->createSorvi2(), 1);
    // Unlike createSorvi, a repeated createSorvi2 still logs its pair, even though it returns 0.
    EXPECT_EQ(s->createSorvi2(), 0);
    EXPECT_THAT(Log(), ElementsAre("{ createSorvi2", "}// createSorvi2", "{ createSorvi2", "}// createSorvi2"));
}

TEST_F(AvvioTest, DestroySorviOutsideTheCreatedStateStillFreesTheEditor) {
    EditorFinto ed;
    ed.Installa();
    // Shared: the unload at tear-down calls the hook again, after this frame is gone.
    const auto scaricate = std::make_shared<int>(0);
    Moduli().ScaricaLibreriaArticoli = [scaricate] { ++*scaricate; };
    // A reference into the shared counter gives the checks a plain int.
    const int& scaricata = *scaricate;
    // Set by hand, to show that destroySorvi outside the created state leaves the flag alone.
    Processo().ComponentiInizializzati = true;
    ISorvi* s = Sorvi();
    ASSERT_EQ(s->showSorviLess(), 1);

    // Outside the created state destroySorvi returns 0, yet it still frees the open editor window
    // and logs its pair.
    EXPECT_EQ(s->destroySorvi(), 0);
    EXPECT_EQ(ed.liberati, 1);
    EXPECT_EQ(scaricata, 0) << "the article library stays";
    EXPECT_TRUE(Processo().ComponentiInizializzati);
    EXPECT_THAT(Log(), ::testing::Contains("{ destroySorvi"));
    EXPECT_EQ(Log().back(), "}// destroySorvi");
}

TEST_F(AvvioTest, DestroySorviLeavesTheCreatedState) {
    EditorFinto ed;
    ed.Installa();
    // Shared: the unload at tear-down calls the hook again, after this frame is gone.
    const auto scaricate = std::make_shared<int>(0);
    Moduli().ScaricaLibreriaArticoli = [scaricate] { ++*scaricate; };
    const int& scaricata = *scaricate;
    ISorvi* s = Sorvi();
    ASSERT_EQ(s->createSorvi(nullptr), 1);
    Processo().ComponentiInizializzati = true;

    // In the created state destroySorvi returns 1, unloads the article library once and clears
    // both flags. A second call is then outside the state and returns 0.
    EXPECT_EQ(s->destroySorvi(), 1);
    EXPECT_EQ(scaricata, 1);
    EXPECT_FALSE(Processo().SorviCreato);
    EXPECT_FALSE(Processo().ComponentiInizializzati);
    EXPECT_EQ(s->destroySorvi(), 0);
    EXPECT_EQ(s->createSorvi(nullptr), 1) << "the state can be entered again";
}

// The translator is made once and kept: a language database that appears
// later is seen only after destroySorvi freed it, which it does only in the
// created state.
TEST_F(AvvioTest, DestroySorviFreesTheTranslatorOnlyInTheCreatedState) {
    const std::string c = Cartella();
    // Puts back the language folder and the host ini hook at scope exit, even when an ASSERT
    // returns early.
    struct Ripristino {
        ~Ripristino() {
            test::ImpostaCartellaLingue("");
            ImpostaFileIniHost(nullptr);
        }
    } ripristino;
    test::ImpostaCartellaLingue(c);
    ImpostaFileIniHost([c] { return c + "host.ini"; });
    // The host ini selects "en", which the table below lists at position 2.
    std::ofstream(c + "host.ini") << "[Translate]\nLanguage=en\n";
    // The translator is first looked up before the database exists, so it is built inactive and
    // kept that way.
    ASSERT_FALSE(GetTraduttore().IsAttivo()) << "no language database yet";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((c + "SorviLang.sqlite").c_str(), &db), SQLITE_OK);
    // Only the tables are needed: righe_msg stays empty.
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE lingue (cod_lingua TEXT, pos_lingua INTEGER);"
                           "INSERT INTO lingue VALUES ('it', 1), ('en', 2);"
                           "CREATE TABLE righe_msg (cod_msg TEXT, msg_1 TEXT, msg_2 TEXT);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    ISorvi* s = Sorvi();
    EXPECT_EQ(s->destroySorvi(), 0);
    EXPECT_FALSE(GetTraduttore().IsAttivo()) << "outside the created state the translator stays";
    ASSERT_EQ(s->createSorvi(nullptr), 1);
    EXPECT_EQ(s->destroySorvi(), 1);
    EXPECT_TRUE(GetTraduttore().IsAttivo()) << "freed: the next look-up opened the database";
}

TEST_F(AvvioTest, ShowSorviLessAfterDestroyMakesANewEditor) {
    EditorFinto ed;
    ed.Installa();
    ISorvi* s = Sorvi();
    EXPECT_EQ(s->showSorviLess(), 1);
    // A second show reuses the open window, so fatti stays 1. After destroySorvi frees the window,
    // the next show makes another.
    EXPECT_EQ(s->showSorviLess(), 1);
    EXPECT_EQ(ed.fatti, 1);
    s->destroySorvi();
    EXPECT_EQ(s->showSorviLess(), 1);
    EXPECT_EQ(ed.fatti, 2);
}

TEST_F(AvvioTest, ShowSorviLessWithoutAnEditorLogsIt) {
    // No MostraEditor hook is installed here, so the answer is 0 and the missing editor is logged
    // between the opening and closing lines.
    EXPECT_EQ(Sorvi()->showSorviLess(), 0);
    EXPECT_THAT(Log(), ElementsAre("{ showSorviLess", "Editor non disponibile", "}// showSorviLess"));
}

// Nothing thrown inside reaches the host: the closing line is still written,
// the failure logged and the neutral answer given.
TEST_F(AvvioTest, ShowSorviLessWhoseEditorFailsAnswersZeroAndLogs) {
    EditorFinto ed;
    ed.fallisci = true;
    ed.Installa();
    EXPECT_EQ(Sorvi()->showSorviLess(), 0);
    // The failure line comes after the closing line, prefixed with the object and method name.
    EXPECT_THAT(Log(), ElementsAre("{ showSorviLess", "}// showSorviLess",
                                   "TSorviObject.showSorviLess: finestra non creata"));
}

TEST_F(AvvioTest, ShowCdcAndShowCpreconfSendTheirCommandThenOpenTheEditor) {
    EditorFinto ed;
    ed.Installa();
    // Each show sends its host command before opening the editor; showCpreconf sends PCF for 1 and
    // COMP for 0.
    ctl->ImpostaRispostaComando(5);  // the host's answer is ignored
    ISorvi* s = Sorvi();
    EXPECT_EQ(s->showCdc(), 1);
    EXPECT_EQ(s->showCpreconf(1), 1);
    EXPECT_EQ(s->showCpreconf(0), 1);
    EXPECT_THAT(ctl->Comandi(),
                ElementsAre("esegui OnOpenDialogCMP", "esegui OnOpenDialogPCF", "esegui OnOpenDialogCOMP"));
    EXPECT_TRUE(ed.aperto);
    // These show commands write nothing to the log.
    EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(AvvioTest, StartUpResetsTheProcessValues) {
    Processo().EscludiSist = true;
    Processo().NascondiCodici = true;
    Processo().ContatoreSchede = 9;
    Processo().ModalitaCorrente = "x";
    Processo().NomeNonGraficato = "y";
    // Unload clears the three globals and NomeNonGraficato. Start-up then resets the remaining
    // values, with ContatoreSchede set back to 1, not 0.
    ChiusuraLibreria();
    EXPECT_EQ(SorviGlobale(), nullptr);
    EXPECT_EQ(EventoGlobale(), nullptr);
    EXPECT_EQ(SinkGlobale(), nullptr);
    EXPECT_TRUE(Processo().NomeNonGraficato.empty());
    AvvioLibreria();
    const ValoriProcesso& p = Processo();
    EXPECT_FALSE(p.SorviCreato);
    EXPECT_FALSE(p.EscludiSist);
    EXPECT_FALSE(p.NascondiCodici);
    EXPECT_EQ(p.ContatoreSchede, 1);
    EXPECT_TRUE(p.ModalitaCorrente.empty());
    EXPECT_NE(SorviGlobale(), nullptr);
}

// ---- Status sink ----------------------------------------------------------------

TEST_F(AvvioTest, StatusSinkFollowsTheLoadingOfAnOrder) {
    // Advise registers the sink with the host exactly once; before any notice arrives, no order is
    // loading.
    ASSERT_TRUE(SinkGlobale()->Advise());
    ASSERT_EQ(ctl->SinkRegistrati(), 1);
    EXPECT_FALSE(CaricamentoOrdine());

    struct Passo {
        std::int32_t azione;
        bool atteso;
    };
    // In this sequence the flag is expected true after 13, 7 and 0 and false after 41 and 99; a
    // repeated 13 keeps it true.
    const Passo passi[] = {{13, true}, {7, true}, {0, true}, {41, false}, {13, true}, {13, true}, {41, false}, {99, false}};
    for (const Passo& p : passi) {
        EXPECT_THAT(ctl->NotificaStato(p.azione, nullptr), ElementsAre(S_OK));
        EXPECT_EQ(CaricamentoOrdine(), p.atteso) << "after action " << p.azione;
    }
    // Collection and int-string notices are answered S_OK. A 13 sent as an int-string notice,
    // unlike a status notice with 13, leaves the flag false.
    EXPECT_THAT(ctl->NotificaCollezione(), ElementsAre(S_OK));
    EXPECT_THAT(ctl->NotificaIntStr(13, "x"), ElementsAre(S_OK));
    EXPECT_FALSE(CaricamentoOrdine());
}

TEST_F(AvvioTest, StatusSinkRegistersOnlyOnce) {
    EXPECT_TRUE(SinkGlobale()->Advise());
    EXPECT_TRUE(SinkGlobale()->Advise());
    EXPECT_EQ(ctl->SinkRegistrati(), 1);
    EXPECT_TRUE(SinkGlobale()->Registrato());
    // After registering, the sink holds no reference to the connection point.
    EXPECT_EQ(ctl->Riferimenti("IConnectionPoint"), 0u) << "the connection point is not kept";
}

TEST_F(AvvioTest, StatusSinkIsUnregisteredAtUnload) {
    SinkGlobale()->Advise();
    ASSERT_EQ(ctl->SinkRegistrati(), 1);
    ChiusuraLibreria();
    EXPECT_EQ(ctl->SinkRegistrati(), 0);
    // Unload also releases the connection-point container.
    EXPECT_EQ(ctl->Riferimenti("IConnectionPointContainer"), 0u);
}

TEST_F(AvvioTest, StatusSinkAnswersOnlyItsOwnInterface) {
    IStatusNotifyImpl* sink = SinkGlobale();
    void* p = reinterpret_cast<void*>(1);
    // Any interface the sink does not implement, even IUnknown, gives E_NOINTERFACE and sets the
    // output pointer to null.
    EXPECT_EQ(sink->QueryInterface(IID_IUnknown, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    GUID quasi = IID_IStatusNotify;
    // Flipping one bit of the last GUID byte shows that the whole identifier is compared.
    quasi.Data4[7] ^= 1;
    EXPECT_EQ(sink->QueryInterface(quasi, &p), E_NOINTERFACE);
    EXPECT_EQ(sink->QueryInterface(IID_IStatusNotify, &p), S_OK);
    EXPECT_EQ(p, static_cast<IStatusNotify*>(sink));
    // AddRef and Release answer a fixed 1 here, even for the extra Release, so counting does not
    // free the global sink.
    EXPECT_EQ(sink->AddRef(), 1u);
    EXPECT_EQ(sink->Release(), 1u);
    EXPECT_EQ(sink->Release(), 1u);
}

class AvvioSenzaPuntoTest : public AvvioTest {
protected:
    // Denies the host's IConnectionPointContainer, so the sink has nowhere to register.
    void Prepara() override { ctl->Consenti("IConnectionPointContainer", false); }
};

TEST_F(AvvioSenzaPuntoTest, FailedRegistrationIsNotRetried) {
    // Advise still returns true and reports itself advised, but it is not registered, so status
    // notices reach no sink.
    EXPECT_TRUE(SinkGlobale()->Advise());
    EXPECT_TRUE(SinkGlobale()->Advised());
    EXPECT_FALSE(SinkGlobale()->Registrato());
    EXPECT_EQ(ctl->SinkRegistrati(), 0);
    EXPECT_EQ(ctl->NotificaStato(13, nullptr).size(), 0u);
    EXPECT_FALSE(CaricamentoOrdine());
}

// ---- Unload ---------------------------------------------------------------------------

// The event object goes (releasing the host's sink) while the engine is still
// bound; the engine's interfaces are released last.
TEST_F(AvvioTest, UnloadReleasesTheHostSinkBeforeTheEngine) {
    SinkOspite sink;
    bool motoreLegatoAlRilascio = false;
    // At the host sink's last release, records whether ILogBase is still held.
    sink.allUltimoRilascio = [&] { motoreLegatoAlRilascio = ctl->Riferimenti("ILogBase") > 0; };
    EventoGlobale()->SettaSink(&sink);
    SinkGlobale()->Advise();
    ASSERT_GT(ctl->Riferimenti("IStatus"), 0u);

    ChiusuraLibreria();
    EXPECT_EQ(sink.riferimenti, 1u);
    EXPECT_TRUE(motoreLegatoAlRilascio);
    for (const char* nome : {"IPelmorPaths", "IStatus", "ILogBase", "IDMessage", "IConnectionPointContainer"})
        EXPECT_EQ(ctl->Riferimenti(nome), 0u) << nome;
    // After unload the host is no longer active and ISorvi mode is off.
    EXPECT_FALSE(HostAttivo());
    EXPECT_FALSE(ModalitaISorvi());
}

}  // namespace
}  // namespace sorvi::prova
