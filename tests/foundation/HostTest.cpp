/*
 * Exercises the program's binding to the engine through the controller ctl that the fixture loads:
 * which interfaces are asked for and in what order, how references are held and released, and what
 * each wrapper answers when the engine or one of its interfaces is absent. The later groups check
 * that settings, variables, paths, commands, events, collection queries and composition lists
 * reach the engine through ctl, with texts converted to and from the engine's single-byte code
 * page, and that lists and objects the engine hands out are released. Most tests shape ctl first
 * and only then bind, since the wrappers use what was bound at that moment; the fixture resets
 * host and controller around every test.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "tests/support/HostFixture.h"
#include "platform/DialoghiScriptati.h"
#include "platform/Libreria.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// The nineteen interface names in the order the binding must ask for them; Puntatori lists the
// matching InterfacceHost members in the same order, so the two can be read side by side.
const std::vector<std::string> kNomi = {
    "IPelmorPaths",   "IVarsFind",      "IVarsMake",     "IStrutturaFunctions", "IStatus",
    "ICollezione",    "IIOInterface",   "IVarsDel",      "ILogBase",            "IVarFactory",
    "IDrawStruttura", "ITopologiaUtils", "ILinkFunction", "IDatiXGestionale",    "ICfgData",
    "IVarsBase",      "IDMessage",      "IMemory",       "IConnectionPointContainer",
};

// Gathers the nineteen interface pointers as untyped addresses, in kNomi's order, so one loop can
// check that each is bound after loading or cleared after unloading.
std::vector<const void*> Puntatori(const InterfacceHost& h) {
    return {h.PelmorPaths, h.VarsFind,       h.VarsMake,       h.StrutturaFunctions, h.Status,
            h.Collezione,  h.IOInterface,    h.VarsDel,        h.LogBase,            h.VarFactory,
            h.DrawStruttura, h.TopologiaUtils, h.LinkFunction, h.DatiXGestionale,    h.CfgData,
            h.VarsBase,    h.DMessage,       h.Memory,         h.ConnectionPointContainer};
}

// True only when each of the nineteen pointers that InterfacceMotore holds is null, as after
// ScaricaHost or a load that failed.
bool NienteLegato() {
    for (const void* p : Puntatori(InterfacceMotore()))
        if (p) return false;
    return true;
}

// ---- Binding

TEST_F(HostTest, AsksTheNineteenInOrderAndHoldsOneReferenceEach) {
    // SetUp has already reset host and controller, so this first load must ask for each name
    // exactly once.
    CaricaHost();
    EXPECT_TRUE(HostAttivo());
    EXPECT_EQ(ctl->NomiChiesti(), kNomi);
    for (const void* p : Puntatori(InterfacceMotore())) EXPECT_NE(p, nullptr);
    // Each interface handed out must be held by exactly one reference while bound; 2 would mean an
    // extra reference kept, 0 one released too early.
    for (const auto& n : kNomi) EXPECT_EQ(ctl->Riferimenti(n), 1u) << n;

    CaricaHost();  // bound already: nothing asked again
    EXPECT_EQ(ctl->NomiChiesti().size(), kNomi.size());

    // Unloading must release every reference taken, bring each count back to zero and leave the
    // controller's anomaly list empty.
    ScaricaHost();
    EXPECT_FALSE(HostAttivo());
    EXPECT_TRUE(NienteLegato());
    for (const auto& n : kNomi) EXPECT_EQ(ctl->Riferimenti(n), 0u) << n;
    EXPECT_TRUE(ctl->Anomalie().empty());
}

TEST_F(HostTest, LibraryThatCannotBeUsedLeavesEngineUnbound) {
    // Missing altogether, and present without the entry.
    for (const char* lib : {"nonesiste-orvane.dll", "libm.so.6"}) {
        // ReimpostaHostPerProva with a name makes the next load open that library instead; either
        // failure must leave HostAttivo false and all nineteen pointers null.
        ReimpostaHostPerProva(lib);
        CaricaHost();
        EXPECT_FALSE(HostAttivo()) << lib;
        EXPECT_TRUE(NienteLegato()) << lib;
    }
    // Since neither library reaches the engine, the controller is never asked a single name.
    EXPECT_TRUE(ctl->NomiChiesti().empty());
}

TEST_F(HostTest, WithoutEngineEverythingAnswersNeutrally) {
    // Without any engine each wrapper must give its neutral answer: nullopt for variables, false
    // for flags and setters, -1 for commands, the path unchanged, empty strings, null lists and an
    // empty pair, while the settings file falls back to the program's folder.
    ReimpostaHostPerProva("nonesiste-orvane.dll");
    CaricaHost();
    EXPECT_FALSE(HostAttivo());
    EXPECT_EQ(GetIniFile().FileName(), CartellaProgramma() + "sorvi.ini");

    LogHost("niente");
    EXPECT_EQ(VariabileTesto("x"), std::nullopt);
    EXPECT_EQ(VariabileNumero("x"), std::nullopt);
    EXPECT_FALSE(FlagHost("x"));
    EXPECT_FALSE(ImpostaVariabileTesto("x", "y"));
    EXPECT_EQ(EseguiComando("esegui X"), -1);
    EXPECT_EQ(EspandiPercorso("%A%/b"), "%A%/b");
    EXPECT_EQ(CartellaConfigurazione(), "");
    EXPECT_EQ(NomeCollezione(), "");
    EXPECT_EQ(ElencoElementi(), nullptr);
    EXPECT_EQ(ElencoFigli(nullptr).Primo(), nullptr);
    EXPECT_EQ(DescriviConnessione(nullptr), (std::pair<std::string, std::string>{}));
    EXPECT_TRUE(RigheRelative(nullptr).empty());
    // None of the calls above may reach the controller.
    EXPECT_TRUE(ctl->Chiamate().empty());
}

TEST_F(HostTest, WithoutIStatusEngineIsAbsentButLogStillWorks) {
    // Refusing IStatus alone is enough for HostAttivo to report no engine, even though the other
    // interfaces, VarsFind among them, are still bound.
    ctl->Consenti("IStatus", false);
    // A configuration folder is offered only to show that it is not used while the engine is not
    // active.
    ctl->ImpostaCartellaConfigurazione(Cartella() + "conf");
    Collega();
    EXPECT_FALSE(HostAttivo());
    EXPECT_NE(InterfacceMotore().VarsFind, nullptr);
    // The settings file lies beside the program, the engine's folder is not asked.
    EXPECT_EQ(GetIniFile().FileName(), CartellaProgramma() + "sorvi.ini");
    LogHost("riga di log");
    // Logging needs only ILogBase, so the line still arrives, paired with the 7 that LogHost sends
    // with it.
    EXPECT_THAT(ctl->RigheLog(), ElementsAre(Pair(7, "riga di log")));
    // Commands need the active engine: -1 comes back and nothing is sent.
    EXPECT_EQ(EseguiComando("esegui X"), -1);
    EXPECT_TRUE(ctl->Comandi().empty());
}

// With the engine active but three interfaces refused, only the wrappers that use them fall
// silent; EseguiComando still answers 0.
TEST_F(HostTest, MissingInterfaceMakesOnlyItsWrappersNeutral) {
    ctl->ImpostaTesto("T", "t");
    ctl->ImpostaCartellaConfigurazione(Cartella());
    ctl->Consenti("ILogBase", false);
    ctl->Consenti("IVarsFind", false);
    ctl->Consenti("IPelmorPaths", false);
    Collega();
    EXPECT_TRUE(HostAttivo());
    LogHost("persa");
    EXPECT_TRUE(ctl->RigheLog().empty());
    EXPECT_EQ(VariabileTesto("T"), std::nullopt);
    // With the engine but no folder interface the file still gets a folder.
    EXPECT_EQ(GetIniFile().FileName(), CartellaProgramma() + "sorvi.ini");
    EXPECT_EQ(EseguiComando("esegui X"), 0);
}

// ---- Settings file

TEST_F(HostTest, SettingsFileLiesInTheConfigurationFolder) {
    // Each case pairs the folder the engine answers with the settings file path expected from it.
    struct Caso {
        std::string cartella;  // as the engine answers it
        std::string file;
    };
    const std::string c = Cartella();
    // A trailing slash must not be doubled, an 8-bit byte is kept as the engine wrote it, and an
    // empty answer falls back to the program's folder.
    const Caso casi[] = {
        {c + "conf", c + "conf/sorvi.ini"},
        {c + "conf/", c + "conf/sorvi.ini"},
        {c + "caff\xE8", c + "caff\xE8/sorvi.ini"},  // the engine's own bytes
        {"", CartellaProgramma() + "sorvi.ini"},
    };
    for (const auto& k : casi) {
        // Resets between cases so that each load asks afresh, the cached settings file is dropped,
        // and Chiamate holds only this case's calls.
        ReimpostaHostPerProva();
        ctl->ImpostaCartellaConfigurazione(k.cartella);
        Collega();
        TIniFile& ini = GetIniFile();
        EXPECT_EQ(ini.FileName(), k.file);
        // The settings file is made once; the next call returns the same object.
        EXPECT_EQ(&GetIniFile(), &ini);
        // Asked once, with the engine's buffer size.
        ASSERT_EQ(ctl->Chiamate().size(), 1u);
        EXPECT_EQ(ctl->Chiamate()[0].operazione, "CartellaConfigurazione");
        EXPECT_THAT(ctl->Chiamate()[0].argomenti, ElementsAre("1025"));
    }
}

// The settings file of a configuration folder with 8-bit letters is the one
// the host has there.
TEST_F(HostTest, SettingsFileInAFolderWithTheHostsLettersIsRead) {
    // The folder is created on disk with the raw byte in its name, so reading the key back shows
    // the path is opened byte for byte rather than converted.
    const std::string conf = Cartella() + "conf\xE8";
    std::filesystem::create_directories(conf);
    std::ofstream(conf + "/sorvi.ini") << "[Sezione]\nChiave=valore\n";
    ctl->ImpostaCartellaConfigurazione(conf);
    Collega();
    EXPECT_EQ(GetIniFile().ReadString("Sezione", "Chiave", ""), "valore");
}

TEST_F(HostTest, SettingsFileIsNotMovedWhenTheFolderChanges) {
    ctl->ImpostaCartellaConfigurazione(Cartella() + "a");
    Collega();
    // The file's path is fixed when GetIniFile first makes it.
    TIniFile& ini = GetIniFile();
    ctl->ImpostaCartellaConfigurazione(Cartella() + "b");
    EXPECT_EQ(&GetIniFile(), &ini);
    EXPECT_EQ(GetIniFile().FileName(), Cartella() + "a/sorvi.ini");
    // LiberaIniFile drops the cached file, so the next GetIniFile asks the engine again and picks
    // up folder b.
    LiberaIniFile();
    EXPECT_EQ(GetIniFile().FileName(), Cartella() + "b/sorvi.ini");
}

// ---- Host variables

TEST_F(HostTest, NumericFlagIsSetAboveOneHalf) {
    // The limit is strict: 0.5 gives false and 0.51 true, while zero and negatives give false.
    const std::pair<float, bool> casi[] = {{0.5f, false}, {0.51f, true}, {1, true}, {0, false}, {-1, false}};
    Collega();
    for (auto [valore, atteso] : casi) {
        ctl->ImpostaNumero("CMP_FLAG", valore);
        EXPECT_EQ(FlagHost("CMP_FLAG"), atteso) << valore;
    }
    // A missing variable, and one held as text even when it reads "1", both count as unset, since
    // only a number is compared.
    ctl->Rimuovi("CMP_FLAG");
    EXPECT_FALSE(FlagHost("CMP_FLAG"));
    ctl->ImpostaTesto("CMP_FLAG", "1");
    EXPECT_FALSE(FlagHost("CMP_FLAG"));
}

TEST_F(HostTest, VariablesAreReadByTheKindTheEngineAnswers) {
    Collega();
    ctl->ImpostaNumero("N", 2.5f);
    ctl->ImpostaTesto("T", "testo");
    ctl->ImpostaPunto("P", {1, 2, 3});
    EXPECT_EQ(VariabileNumero("N"), 2.5);
    EXPECT_EQ(VariabileTesto("T"), "testo");
    // Asked as the wrong kind: nothing, never a number read as a text pointer.
    EXPECT_EQ(VariabileTesto("N"), std::nullopt);
    EXPECT_EQ(VariabileNumero("T"), std::nullopt);
    EXPECT_EQ(VariabileNumero("P"), std::nullopt);
    // TrovaVariabile returns whatever kind the engine holds, so a point asked for as a number
    // comes back as xyz rather than nothing.
    ValoreHost p = TrovaVariabile("P", TipoVarNumero);
    ASSERT_TRUE(std::holds_alternative<xyz>(p));
    EXPECT_EQ(std::get<xyz>(p).z, 3.0f);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(TrovaVariabile("manca", TipoVarTesto)));
    // A number is the 32-bit float widened.
    ctl->ImpostaNumero("F", 0.1f);
    // 0.1f widened to double differs from 0.1, so the comparison shows the 32-bit value is passed
    // on unchanged.
    EXPECT_EQ(VariabileNumero("F"), static_cast<double>(0.1f));

    auto c = ctl->Chiamate();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0].operazione, "TrovaVariabile");
    // The recorded arguments end with the kind asked: "0" for the number read of N and "1" for the
    // text read of T, in the order the reads were made.
    EXPECT_THAT(c[0].argomenti, ElementsAre("0", "N", "0"));
    EXPECT_THAT(c[1].argomenti, ElementsAre("0", "T", "1"));
}

TEST_F(HostTest, TextsCrossTheEngineAsWindows1252) {
    Collega();
    // The controller holds single-byte names and values; read back through the wrapper, both come
    // out as UTF-8.
    ctl->ImpostaTesto("Citt\xE0", "caff\xE8");
    EXPECT_EQ(VariabileTesto("Città"), "caffè");

    EXPECT_TRUE(ImpostaVariabileTesto("perché", "è"));
    // Setters convert the other way: the UTF-8 name and value are stored in the engine's
    // single-byte form.
    EXPECT_EQ(ctl->Testo("perch\xE9"), "\xE8");
    EXPECT_TRUE(ImpostaVariabileStringa("s", "più"));
    EXPECT_EQ(ctl->Testo("s"), "pi\xF9");
    LogHost("è fatto");
    EXPECT_THAT(ctl->RigheLog(), ElementsAre(Pair(7, "\xE8 fatto")));
    EseguiComando("esegui è");
    LanciaEvento("OnFatto€");
    EXPECT_THAT(ctl->Comandi(), ElementsAre("esegui \xE8"));
    // Even the euro sign, outside Latin-1, becomes its single Windows-1252 byte.
    EXPECT_THAT(ctl->Eventi(), ElementsAre("OnFatto\x80"));
    ctl->ImpostaNomeCollezione("Collezione \xE8");
    EXPECT_EQ(NomeCollezione(), "Collezione è");
    ctl->ImpostaTesto("DIR", "/dati/\xE8");
    // Expansion converts the variable's value as well as the surrounding text.
    EXPECT_EQ(EspandiPercorso("%DIR%/lì"), "/dati/è/lì");
}

TEST_F(HostTest, SettersReachTheEngine) {
    Collega();
    // NuovoElemento makes an element inside the controller for the element-level setter and getter
    // to work on.
    Struttura* s = ctl->NuovoElemento("Base");
    EXPECT_TRUE(ImpostaVariabileNumero("SORVI_WEBSTATUS", 3));
    EXPECT_TRUE(ImpostaVariabileElemento(s, "pcf_nome", 4));
    EXPECT_EQ(ctl->Numero("SORVI_WEBSTATUS"), 3.0f);
    EXPECT_EQ(ctl->NumeroElemento(s, "pcf_nome"), 4.0f);
    ValoreHost v = TrovaVariabileElemento(s, "pcf_nome", TipoVarNumero);
    ASSERT_TRUE(std::holds_alternative<double>(v));
    EXPECT_EQ(std::get<double>(v), 4.0);
    EXPECT_TRUE(ImpostaVariabileElemento(s, "pcf_nome", 5));  // changed, not added
    // The second set changed the existing variable, so the element's list still holds one entry.
    EXPECT_EQ(VociLista<VariabileHost>(s->V()).size(), 1u);
    EXPECT_TRUE(ctl->Anomalie().empty());
}

// ---- Folders, commands, events, collection

TEST_F(HostTest, FoldersAndPathExpansion) {
    ctl->ImpostaCartellaInstallazione("/opt/host\xE8");
    ctl->ImpostaFileIni("/etc/host.ini");
    ctl->ImpostaTesto("DATI", "/srv/dati");
    ctl->ImpostaNumero("NUM", 1);
    Collega();
    EXPECT_EQ(CartellaInstallazione(), "/opt/host\xE8");  // the engine's own bytes
    EXPECT_EQ(FileIniHost(), "/etc/host.ini");
    // Names match regardless of case, a numeric variable is not expanded, and an unknown name or a
    // lone percent sign is left as it is.
    const std::pair<const char*, const char*> casi[] = {
        {"%DATI%/l.sqlite", "/srv/dati/l.sqlite"},
        {"%dati%", "/srv/dati"},
        {"%NUM%/x", "%NUM%/x"},
        {"%ALTRO%", "%ALTRO%"},
        {"50% di %DATI%", "50% di /srv/dati"},
        {"nessuna", "nessuna"},
    };
    for (auto [in, out] : casi) EXPECT_EQ(EspandiPercorso(in), out) << in;
    // The answer is bounded by the engine's buffer.
    ctl->ImpostaTesto("LUNGO", std::string(2000, 'a'));
    // Of the 2000 characters held, 1024 come back.
    EXPECT_EQ(EspandiPercorso("%LUNGO%").size(), 1024u);
}

TEST_F(HostTest, CommandsAndEventsAreRunByTheHost) {
    Collega();
    // A command named here returns its set value; others return 0 until ImpostaRispostaComando
    // changes that default to -2.
    ctl->ImpostaRispostaRiga("esegui Rotto", 5);
    EXPECT_EQ(EseguiComando("esegui OnOpenDialogCMP"), 0);
    EXPECT_EQ(EseguiComando("esegui Rotto"), 5);
    ctl->ImpostaRispostaComando(-2);
    EXPECT_EQ(EseguiComando("altro"), -2);
    LanciaEvento("OnSorvi");
    LogSplash("LogOnSplash Sorvi");
    int finestra = 0;
    // The window pointer is passed through untouched, so any address serves.
    ctl->ImpostaFinestraPrincipale(&finestra);
    EXPECT_EQ(FinestraPrincipale(), &finestra);
    CaricaBdm("/tmp/x.bdm");
    CaricaMessaggi("/tmp/m.msg");
    EXPECT_THAT(ctl->Eventi(), ElementsAre("OnSorvi"));
    EXPECT_THAT(ctl->RigheSplash(), ElementsAre("LogOnSplash Sorvi"));
    EXPECT_THAT(ctl->BdmCaricati(), ElementsAre("/tmp/x.bdm"));
    EXPECT_THAT(ctl->MessaggiCaricati(), ElementsAre("/tmp/m.msg"));
    const auto c = ctl->Chiamate();
    const auto evento = std::find_if(c.begin(), c.end(), [](auto& x) { return x.operazione == "LanciaEvento"; });
    ASSERT_NE(evento, c.end());
    // The event goes out with a leading "0" argument before its name.
    EXPECT_THAT(evento->argomenti, ElementsAre("0", "OnSorvi"));
}

TEST_F(HostTest, CollectionIsSelectedBeforeEveryQuery) {
    ctl->ImpostaNomeCollezione("Cucine");
    ctl->AggiungiCnt("Fianco");
    ctl->AggiungiMenu("MenuX_pcf", {{600, "60"}});
    Collega();
    EXPECT_EQ(NomeCollezione(), "Cucine");
    ASSERT_NE(ElencoCnt(), nullptr);
    ASSERT_NE(ElencoMenu(), nullptr);
    std::vector<std::string> ops;
    for (const auto& c : ctl->Chiamate()) ops.push_back(c.operazione);
    // Each collection query is preceded by its own Seleziona, called with "0", rather than one
    // selection for the whole session.
    EXPECT_THAT(ops, ElementsAre("Seleziona", "NomeCollezione", "Seleziona", "ElencoCnt", "Seleziona", "ElencoMenu"));
    EXPECT_THAT(ctl->Chiamate()[0].argomenti, ElementsAre("0"));

    // VociLista walks the engine-owned lists; each has one entry, and the menu table's entry
    // carries the value and text given to AggiungiMenu.
    auto voci = VociLista<VoceCnt>(ElencoCnt());
    ASSERT_EQ(voci.size(), 1u);
    EXPECT_EQ(voci[0]->Nome(), "Fianco");
    auto tabelle = VociLista<MenuTabella>(ElencoMenu());
    ASSERT_EQ(tabelle.size(), 1u);
    EXPECT_EQ(tabelle[0]->Nome(), "MenuX_pcf");
    auto vm = VociLista<VoceMenu>(tabelle[0]->Voci());
    ASSERT_EQ(vm.size(), 1u);
    EXPECT_EQ(vm[0]->Valore(), 600.0f);
    EXPECT_STREQ(vm[0]->Testo(), "60");
}

// ---- Composition

TEST_F(HostTest, ListsFromTheTopologyAreFreedByTheEngine) {
    Collega();
    Struttura* base = ctl->NuovoElemento("Base");
    Struttura* a = ctl->NuovoElemento("A");
    Struttura* b = ctl->NuovoElemento("B");
    ctl->AggiungiFiglio(base, a);
    ctl->AggiungiFiglio(base, b);
    ctl->ImpostaOrdinato({b});
    ctl->ImpostaCorrente(a);
    // ElencoElementi lists every element in creation order, children included.
    EXPECT_THAT(VociLista<Struttura>(ElencoElementi()), ElementsAre(base, a, b));
    EXPECT_EQ(ElementoCorrente(), a);
    EXPECT_TRUE(base->TopLevel());
    EXPECT_FALSE(a->TopLevel());
    {
        // ListaHost owns a list the engine made and frees it through the engine when destroyed;
        // ListeVive counts those not yet freed.
        ListaHost figli = ElencoFigli(base);
        EXPECT_THAT(VociLista<Struttura>(figli.Primo()), ElementsAre(a, b));
        // Positions count from 1: 2 gives the second child b, and 3, past the two children, gives
        // null.
        EXPECT_EQ(ElementoLista(figli.Primo(), 2)->Item(), b);
        EXPECT_EQ(ElementoLista(figli.Primo(), 3), nullptr);
        ListaHost ordinato = ElencoOrdinato();
        EXPECT_THAT(VociLista<Struttura>(ordinato.Primo()), ElementsAre(b));
        EXPECT_EQ(ctl->ListeVive(), 2);
        // Moving a ListaHost hands the list over without freeing or duplicating it, so the count
        // stays at two.
        ListaHost spostata = std::move(ordinato);
        EXPECT_EQ(ctl->ListeVive(), 2);
    }
    // Leaving the block destroys figli and spostata, and the moved-from ordinato frees nothing, so
    // both lists are gone.
    EXPECT_EQ(ctl->ListeVive(), 0);
    // An element without children: no list, nothing to free.
    EXPECT_EQ(ElencoFigli(a).Primo(), nullptr);
    EXPECT_EQ(ctl->ListeVive(), 0);
    EXPECT_TRUE(ctl->Anomalie().empty());
}

TEST_F(HostTest, ConnectionDescriptionIsBoundedByItsBuffers) {
    Collega();
    Struttura* s = ctl->NuovoElemento("A");
    Anello* a = ctl->Ancora(s, AnelloConnesso, 0);
    ctl->ImpostaDescrizioneConnessione(s, "Fianco sx", std::string(100, 'x') + "\xE8");
    auto [t1, t2] = DescriviConnessione(a);
    EXPECT_EQ(t1, "Fianco sx");
    // The second text, 101 bytes, comes back as its first 63, the 8-bit byte dropped with the
    // rest.
    EXPECT_EQ(t2, std::string(63, 'x'));
    ctl->ImpostaDescrizioneConnessione(s, "\xE8", "");
    // A single 8-bit byte comes back converted; an empty second text is accepted.
    EXPECT_EQ(DescriviConnessione(a).first, "è");
    EXPECT_TRUE(ctl->Anomalie().empty());
}

TEST_F(HostTest, RelativeLinesAreAskedAndReleased) {
    Collega();
    Struttura* s = ctl->NuovoElemento("A");
    ctl->ImpostaRigheRelative(s, {"REL 1", "REL \xE8"});
    EXPECT_THAT(RigheRelative(s), ElementsAre("REL 1", "REL è"));
    // The string list the engine filled has been released by the time RigheRelative returns.
    EXPECT_EQ(ctl->OggettiVivi(), 0);
    // Without the string list nothing is written and nothing is left held.
    ctl->Consenti("IStringList", false);
    EXPECT_TRUE(RigheRelative(s).empty());
    EXPECT_EQ(ctl->OggettiVivi(), 0);
    EXPECT_TRUE(ctl->Anomalie().empty());
}

// ---- Message box

TEST_F(HostTest, MessageBoxHasTheProgramsCaption) {
    // DialoghiScriptati is told which message to expect, records what is shown in Poste, and
    // Completo reports whether each expected message came.
    DialoghiScriptati d;
    d.AttendiMessaggio("Listino aperto");
    Messaggio("Listino aperto");
    ASSERT_EQ(d.Poste().size(), 1u);
    EXPECT_EQ(d.Poste()[0].titolo, "Sorvi");
    EXPECT_TRUE(d.Completo());
}

}  // namespace
}  // namespace sorvi::prova
