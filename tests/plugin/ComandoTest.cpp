// The container's Command verbs, run on two small lists through the plug-in's
// own start-up and the stand-in engine: the answers, the events the host's
// sink receives, the host variables and the files the verbs write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/DialoghiQt.h"
#include "tests/support/BmpProva.h"
#include "tests/support/SqlProva.h"
#include "tests/support/CartellaProva.h"
#include "tests/support/AvvioFixture.h"
#include "tests/support/ListiniContainer.h"
#include "plugin/BufferHost.h"
#include "browser/CatturaComposti.h"
#include "plugin/ImplItfComando.h"
#include "plugin/ImplItfContainer.h"
#include "browser/UPreferiti.h"
#include "ui/UPreferitiForm.h"
#include "browser/filtroNew.h"
#include "foundation/ModNB.h"
#include "platform/CartellaTemp.h"

namespace sorvi::prova {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Reads the whole file as raw bytes; a missing or unreadable file gives an empty string, because
// the failed stream yields an empty iterator range.
std::string Leggi(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A w x h 24-bit Windows bitmap as an SQL blob literal.
std::string BmpSql(int w, int h) {
    // Each byte becomes two uppercase hex digits, high nibble first: byte 0x4D gives "4D", inside
    // SQLite's X'...' blob syntax.
    static const char cifre[] = "0123456789ABCDEF";
    std::string s = "X'";
    for (std::uint8_t c : BmpProva(w, h)) (s += cifre[c >> 4]) += cifre[c & 15];
    return s + "'";
}

// The tree node with that description, depth first; nil when none.
ISorviTree* Nodo(ISorviTree* t, const std::string& desc) {
    // Depth-first, parent before children, first match wins; the null check also covers a missing
    // child from Figlio.
    if (!t) return nullptr;
    if (t->Desc() == desc) return t;
    for (std::int32_t i = 0; i < t->Count(); ++i)
        if (ISorviTree* n = Nodo(t->Figlio(i), desc)) return n;
    return nullptr;
}

// Builds two lists and the host variables, registers the host's sink, makes one container with its
// tree and clears the recorded calls, so each test sees only what its own verbs do.
class Comandi : public AvvioTest {
protected:
    void Prepara() override {
        Cartella();
        // Paths are joined by plain concatenation, so cartella must already end in a separator.
        l0 = cartella + "l0.sqlite";
        l1 = cartella + "l1.sqlite";
        CreaListinoZero(l0);
        CreaListinoUno(l1);
        // Only B90 gets a picture, 4 x 3 pixels; later tests rely on B60 having none.
        EseguiSql(l0, "update composti set BitMap = " + BmpSql(4, 3) + ", TipoBitMap = 'bmp' where Codice = 'B90'");
        fs::create_directories(cartella + "tmp");
        // The temporary folder lives under the test folder for this test only; TearDown sets it
        // back to "".
        ImpostaBaseCartellaTemp(cartella + "tmp");
        ctl->ImpostaCartellaConfigurazione(cartella);
        ctl->ImpostaNomeCollezione("Prova");
        ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + l0);
        ctl->ImpostaTesto("AliasListinoSecondario1", "Provider=sqlite;Database=" + l1);
        // A known old value lets tests tell a verb that leaves the error alone ("vecchio" kept)
        // from one that writes it.
        ctl->ImpostaTesto("CMP_CREA_ERRORE", "vecchio");
    }
    void SetUp() override {
        AvvioTest::SetUp();
        // Set before the container is made, so any event it raises reaches this sink.
        EventoGlobale()->SettaSink(&sink);
        c = Nuovo();
        // GetSorviTree is what creates the manager; most verbs do nothing without one, as the next
        // test shows.
        ASSERT_NE(c->GetSorviTree(), nullptr);
        ctl->AzzeraChiamate();
    }
    // Order matters: the favourites form goes before the container is released, and the sink is
    // cleared before the base start-up is torn down.
    void TearDown() override {
        LiberaPreferitiGlobale();
        if (c) c->Release();
        EventoGlobale()->SettaSink(nullptr);
        AvvioTest::TearDown();
        ImpostaBaseCartellaTemp("");
    }

    std::int32_t Cmd(const std::string& riga) { return c->Command(riga.c_str()); }
    // Only the event types, in arrival order; tests needing the message read sink.eventi directly.
    std::vector<std::int32_t> Eventi() const {
        std::vector<std::int32_t> e;
        for (const auto& ev : sink.eventi) e.push_back(ev.ttype);
        return e;
    }
    // "(mancante)" separates a removed variable from one set to the empty string.
    std::string Errore() const { return ctl->Testo("CMP_CREA_ERRORE").value_or("(mancante)"); }
    bool LogContiene(const std::string& parte) const {
        for (const std::string& r : Log())
            if (r.find(parte) != std::string::npos) return true;
        return false;
    }
    // Valid only once GetSorviTree has made the manager, as SetUp does.
    TGestore& G() { return *c->Gestore(); }

    std::string l0, l1;
    SinkOspite sink;
    TSorviContainer* c = nullptr;
};

// ---- Taking a line apart and the table -----------------------------------------------

TEST(ComandoRiga, VerbIsBeforeTheFirstBlankAndQuotesLeaveOnlyTheArguments) {
    // Leading blanks are dropped and the verb runs to the first blank with its quotes kept; the
    // arguments keep their leading blank, lose quotes and the final CR LF, and split at '|' from
    // field 1, each field trimmed: field 2 "  c " gives "c", a missing field 4 gives "".
    const Comando::Richiesta r = Comando::Dividi(" \t\"v\"erbo  a \"b\" |  c |x\r\n");
    EXPECT_EQ(r.verbo, "\"v\"erbo");
    EXPECT_EQ(r.argomenti, " a b |  c |x");
    EXPECT_EQ(r.Campo(1), "a b");
    EXPECT_EQ(r.Campo(2), "c");
    EXPECT_EQ(r.Campo(4), "");
    EXPECT_EQ(r.Numero(2), 0) << "not a whole number";
    // With no blank the whole "7|12" is the verb, so there are no fields and Numero answers 0.
    EXPECT_EQ(Comando::Dividi("7|12").Numero(1), 0) << "no blank: all verb";
    // Field 2 " 12 " trims to 12; field 3 "1.5" is not a whole number, so 0.
    EXPECT_EQ(Comando::Dividi("v 7| 12 |1.5").Numero(2), 12);
    EXPECT_EQ(Comando::Dividi("v 7| 12 |1.5").Numero(3), 0);
    EXPECT_EQ(Comando::Dividi("solo").argomenti, "");
}

// An entry matches when the verb starts with its text, except entries such as CaricaOggetto and
// setta_filtro that need the whole verb; case counts, and a verb shorter than every entry
// ("logtim") finds nothing.
TEST(ComandoTabella, FirstMatchingVerbInTableOrder) {
    struct Caso {
        const char* verbo;
        const char* voce;  // "" for none
    };
    for (const Caso& k : {Caso{"nascondi_linguetta_idl03_path", "nascondi_linguetta"},
                          Caso{"CaricaOggetto", "CaricaOggetto"}, Caso{"CaricaOggettoX", ""},
                          Caso{"setta_filtro", "setta_filtro"}, Caso{"setta_filtro2", ""},
                          Caso{"Setta_filtro", ""}, Caso{"aggiorna_albero_p4_rid", "aggiorna_albero_p4"},
                          Caso{"preferiti|edit", "preferiti"}, Caso{"generici_qualsiasi", "generici_"},
                          Caso{"CreaCartellaBis", "CreaCartella"}, Caso{"RemoteCheckVersion2", ""},
                          Caso{"setta_lingua", "setta_lingua"}, Caso{"", ""}, Caso{"logtim", ""}}) {
        SCOPED_TRACE(k.verbo);
        const Comando::Verbo* v = Comando::TrovaVerbo(k.verbo);
        EXPECT_EQ(v ? std::string(v->testo) : std::string(), k.voce);
    }
    // Adding or removing a verb changes this count.
    EXPECT_EQ(Comando::Verbi().size(), 24u);
}

// ---- Answers that need no verb ---------------------------------------------------------

TEST_F(Comandi, WithoutAManagerAnyLineAnswersZeroAndDoesNothing) {
    // A new container whose tree was never asked for has no manager, so every line, even unknown,
    // empty or null, answers 0 and raises no event.
    TSorviContainer* d = Nuovo();
    for (const char* riga : {"aggiorna_finestra", "sconosciuto", "", "logtime 1"}) EXPECT_EQ(d->Command(riga), 0);
    EXPECT_EQ(d->Command(nullptr), 0);
    EXPECT_THAT(Eventi(), IsEmpty());
    EXPECT_EQ(d->Gestore(), nullptr);
    // Making the manager only now shows that "logtime 1" above left no setting behind.
    d->GetSorviTree();
    EXPECT_FALSE(d->Gestore()->m_logtimecaricamento) << "the verb did not run";
    d->Release();
}

// With a manager, blank lines, other letter cases, extended names and verbs absent from the table
// all answer -1.
TEST_F(Comandi, UnknownVerbsAnswerMinusOne) {
    for (const char* riga : {"", "   ", "sconosciuto", "Setta_filtro", "setta_filtro2", "aggiorna_finestraX",
                             "EstraiOggetto", "EstraiOggetto B60|manuale|x", "importazione_guidata"}) {
        SCOPED_TRACE(riga);
        EXPECT_EQ(Cmd(riga), -1);
    }
    EXPECT_EQ(c->Command(nullptr), -1);
    EXPECT_THAT(Eventi(), IsEmpty());
}

// ---- Events ---------------------------------------------------------------------------

TEST_F(Comandi, EventVerbsTellTheHost) {
    ISorviTree* albero = c->GetSorviTree();
    // setta_cartella answers with the node's Index as text, so the expected messages are taken
    // from the live tree.
    const std::string id60 = std::to_string(Nodo(albero, "60 cm")->Index());
    const std::string idBagni = std::to_string(Nodo(albero, "Bagni")->Index());
    struct Caso {
        std::string riga;
        std::int32_t evento;
        std::string msg;  // checked for event 5 only
    };
    // Blanks and CR LF around the verb are ignored and text after aggiorna_albero_p4 changes
    // nothing; only the exact "aggiorna_albero_p4_rid" raises 4, while the longer "_ridotto"
    // raises 3. A path that does not resolve sends "-1".
    for (const Caso& k : {Caso{"aggiorna_finestra", 1, ""}, Caso{" \t aggiorna_finestra \r\n", 1, ""},
                          Caso{"aggiorna_albero_p4", 3, ""}, Caso{"aggiorna_albero_p4 altro", 3, ""},
                          Caso{"aggiorna_albero_p4_ridotto", 3, ""}, Caso{"aggiorna_albero_p4_rid", 4, ""},
                          Caso{"setta_filtro", 3, ""}, Caso{"setta_cartella 10\\20\\30", 5, id60},
                          Caso{"setta_cartella \"11\"", 5, idBagni}, Caso{"setta_cartella 10\\99", 5, "-1"}}) {
        SCOPED_TRACE(k.riga);
        // Cleared per case so each line is checked for exactly one event.
        sink.eventi.clear();
        EXPECT_EQ(Cmd(k.riga), 0);
        ASSERT_EQ(sink.eventi.size(), 1u);
        EXPECT_EQ(sink.eventi[0].ttype, k.evento);
        if (k.evento == 5) {
            EXPECT_EQ(sink.eventi[0].msg, k.msg);
        }
    }
}

// After action 13 setta_filtro rereads LST_FILTRO at once but sends no event, while
// aggiorna_albero_p4 still sends its 3; after action 41 the second setta_filtro brings the list to
// just two events.
TEST_F(Comandi, SettaFiltroRereadsTheFiltersAndHoldsItsEventWhileAnOrderLoads) {
    ctl->ImpostaTesto("LST_FILTRO", "MOD1");
    ctl->NotificaStato(13, nullptr);
    EXPECT_EQ(Cmd("setta_filtro"), 0);
    EXPECT_EQ(G().m_filtroAtt, "MOD1");
    EXPECT_THAT(Eventi(), IsEmpty());
    EXPECT_EQ(Cmd("aggiorna_albero_p4"), 0);
    EXPECT_THAT(Eventi(), ElementsAre(3)) << "only setta_filtro waits for the order";
    ctl->NotificaStato(41, nullptr);
    ctl->ImpostaTesto("LST_FILTRO", "MOD2");
    EXPECT_EQ(Cmd("setta_filtro"), 0);
    EXPECT_EQ(G().m_filtroAtt, "MOD2");
    EXPECT_THAT(Eventi(), ElementsAre(3, 3));
}

// ---- Re-entrance and failures ------------------------------------------------------------

TEST_F(Comandi, ACallNestedInAnEventAnswersMinusOneAndDoesNothing) {
    TSorviContainer* altro = Nuovo();
    altro->GetSorviTree();
    std::vector<std::int32_t> interne;
    bool dentro = false;
    // The guard lets only the first event run the nested calls; the other container's own event
    // would otherwise re-enter this callback without end.
    sink.durante = [&] {
        if (std::exchange(dentro, true)) return;
        interne.push_back(Cmd("aggiorna_albero_p4_rid"));
        interne.push_back(Cmd("logtime 1"));
        interne.push_back(altro->Command("aggiorna_finestra"));  // another container is free
    };
    EXPECT_EQ(Cmd("aggiorna_finestra"), 0);
    // Both nested calls on the busy container answer -1, logtime included; the other container
    // answers 0 and its event is the second 1.
    EXPECT_THAT(interne, ElementsAre(-1, -1, 0));
    EXPECT_THAT(Eventi(), ElementsAre(1, 1));
    // Rebuilding the manager reads the logtime setting, so false here proves the nested "logtime
    // 1" was dropped.
    c->SalvataggioStrutturaSorvi();
    c->GetSorviTree();
    EXPECT_FALSE(G().m_logtimecaricamento);
    EXPECT_EQ(Cmd("aggiorna_finestra"), 0) << "free again once the verb is over";
    sink.durante = nullptr;
    altro->Release();
}

TEST_F(Comandi, AThrowingVerbIsLoggedAnswersMinusOneAndFreesTheContainer) {
    // Writing into a missing folder throws inside the verb; the exception is logged, the answer is
    // -1 and the folder is not created.
    EXPECT_EQ(Cmd("esporta_json " + cartella + "manca/albero.json"), -1);
    EXPECT_TRUE(LogContiene("Eccezione in Command "));
    EXPECT_FALSE(fs::exists(cartella + "manca"));
    // Succeeding here shows the container was not left marked as inside a command.
    EXPECT_EQ(Cmd("aggiorna_finestra"), 0);
}

// A verb whose operation fails answers -1.
TEST_F(Comandi, FailedOperationsAnswerMinusOne) {
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Bagni");
    // Fields are code|file|width|height: an unknown code, a code with no picture and a zero width
    // each fail before any file is written.
    EXPECT_EQ(Cmd("getImmagineDB_bmp NESSUNO|" + cartella + "a.bmp|10|10"), -1);
    EXPECT_EQ(Cmd("getImmagineDB_bmp B60|" + cartella + "a.bmp|10|10"), -1) << "no picture";
    EXPECT_EQ(Cmd("getImmagineDB_bmp B90|" + cartella + "a.bmp|0|10"), -1) << "nothing to draw";
    EXPECT_FALSE(fs::exists(cartella + "a.bmp"));

    EXPECT_EQ(Cmd("esporta_to_sqlite 7|" + cartella + "copia.sqlite"), -1) << "no such list";
    EXPECT_FALSE(fs::exists(cartella + "copia.sqlite"));
    // Each expected message dialog is queued before the call that shows it; Completo below checks
    // every queued message appeared.
    dialoghi.AttendiMessaggio("file già presente");
    EXPECT_EQ(Cmd("esporta_to_sqlite 1|" + l0), -1);
    dialoghi.AttendiMessaggio("file già presente");
    // An existing target is refused for both sqlite verbs and l0 keeps its rows.
    EXPECT_EQ(Cmd("crea_sqlite " + l0), -1);
    EXPECT_THAT(RigheSql(l0, "select Codice from composti where Codice = 'B60'"), ElementsAre("B60")) << "untouched";

    EXPECT_EQ(Cmd("preferiti|carica_da_file|" + cartella + "manca.txt"), -1);

    // The ...Glb verbs leave their reason in CMP_CREA_ERRORE on failure.
    EXPECT_EQ(Cmd("EliminaCompostoGlb NESSUNO"), -1);
    EXPECT_EQ(Errore(), "Codice NESSUNO non trovato");
    EXPECT_EQ(Cmd("SalvaCompostoGlb B60|doppio"), -1);
    EXPECT_EQ(Errore(), ErroreCodicePresente);
    ctl->ImpostaNumero("CMP_CREA_IDLISTINO", 5);
    EXPECT_EQ(Cmd("SalvaPcfGlb P1|pezzo|||modello"), -1);
    EXPECT_EQ(Errore(), ErroreNoAusiliario);
    EXPECT_TRUE(dialoghi.Completo());

    // With list 0 closed RemoteCheckVersion fails; the variable was removed first, so its absence
    // shows nothing was written.
    c->GetDMMain(0)->DisConnetti();
    ctl->Rimuovi("SORVI_WEBSTATUS");
    EXPECT_EQ(Cmd("RemoteCheckVersion"), -1) << "list 0 is not open";
    EXPECT_FALSE(ctl->Numero("SORVI_WEBSTATUS"));
}

// ---- Tabs -----------------------------------------------------------------------------------

TEST_F(Comandi, NascondiLinguettaKeepsHiddenTabsForTheNextTree) {
    ISorviTree* prima = c->GetSorviTree();
    // The _idlNN_path form gives list NN and a path; a quoted argument gives a description for
    // list -1; "idlxx" is not a number and lands as list 0 with a description.
    EXPECT_EQ(Cmd("nascondi_linguetta_idl00_path 10\\20"), 0);
    EXPECT_EQ(Cmd("nascondi_linguetta_idl01_path 10\\21"), 0);
    EXPECT_EQ(Cmd("nascondi_linguetta \"Bagni\""), 0);
    EXPECT_EQ(Cmd("nascondi_linguetta_idlxx Vuota"), 0);
    std::vector<std::string> voci;
    for (const TLinguettaNascosta& n : G().m_LinguetteNascoste.m_Linguette)
        voci.push_back(std::to_string(n.m_IdListino) + ":" + n.m_Descrizione + ":" + n.m_PathLS);
    EXPECT_THAT(voci, ElementsAre("0::10\\20", "1::10\\21", "-1:Bagni:", "0:Vuota:"));
    // Hidden tabs are only recorded: the current tree is untouched until ResetTree makes a new
    // one.
    EXPECT_EQ(c->GetSorviTree(), prima) << "the tree is not rebuilt";
    EXPECT_NE(Nodo(prima, "Basi"), nullptr);

    c->ResetTree();
    ISorviTree* dopo = c->GetSorviTree();
    EXPECT_EQ(Nodo(dopo, "Basi"), nullptr);
    EXPECT_EQ(Nodo(dopo, "Bagni"), nullptr);
    // Path 10\21 was hidden for list 1, which has no such tab, so list 0's Pensili stays.
    EXPECT_NE(Nodo(dopo, "Pensili"), nullptr) << "hidden for list 1 only";

    // The bare verb empties the hidden list.
    EXPECT_EQ(Cmd("nascondi_linguetta"), 0);
    EXPECT_THAT(G().m_LinguetteNascoste.m_Linguette, IsEmpty());
}

TEST_F(Comandi, TemporaryTabsAreBuiltByTheirSubCommands) {
    // Sub-commands and fields split at '|'; a code not found, a tab index out of range and an
    // unknown sub-command still answer 0 but add nothing, leaving two tabs and one code.
    for (const char* riga : {"linguette_temporanee add|Scelti", "linguette_temporanee addfiglia|0|Sotto",
                             "linguette_temporanee addcod|1|B60", "linguette_temporanee addcod|1|NESSUNO",
                             "linguette_temporanee addcod|9|B90", "linguette_temporanee ignoto|x",
                             "linguette_temporanee pos|inizio"}) {
        SCOPED_TRACE(riga);
        EXPECT_EQ(Cmd(riga), 0);
    }
    TLinguetteTemporanee& t = G().LinguetteTemporanee();
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Item(0)->m_Descrizione, "Scelti");
    EXPECT_EQ(t.Item(1)->m_Padre, t.Item(0));
    ASSERT_EQ(t.ContaCodici(1), 1);
    EXPECT_EQ(t.DammiCodice(1, 0)->cod, "B60");
    EXPECT_EQ(t.m_Posizione, plInizio);
    // GetSorviTreeExt(2) includes the temporary tabs: with pos inizio "Scelti" follows the
    // favourites at index 1, with pos fine it is last.
    ISorviTree* albero = c->GetSorviTreeExt(2);
    ASSERT_GE(albero->Count(), 2);
    EXPECT_EQ(std::string(albero->Figlio(1)->Desc()), "Scelti") << "first after the favourites";

    EXPECT_EQ(Cmd("linguette_temporanee pos|fine"), 0);
    EXPECT_EQ(t.m_Posizione, plFine);
    albero = c->GetSorviTreeExt(2);
    EXPECT_EQ(std::string(albero->Figlio(albero->Count() - 1)->Desc()), "Scelti");
    EXPECT_EQ(Cmd("linguette_temporanee clear"), 0);
    EXPECT_EQ(t.Count(), 0);
}

// ---- Host variables -------------------------------------------------------------------------

TEST_F(Comandi, AnswersGoIntoHostVariables) {
    struct Caso {
        std::string riga, variabile;
        std::optional<std::string> testo;
        std::optional<float> numero;
    };
    for (const Caso& k : {
             Caso{"password_criptata \"Abc 9\"", "ZUV_CRIPTA", "*Zyx 0*", {}},
             Caso{"IsVisibilePerFiltri B60", "ZUV_VISIBILE", {}, 1.0f},
             Caso{"IsVisibilePerFiltri NESSUNO", "ZUV_VISIBILE", {}, 0.0f},
             Caso{"codici_cancelletto B60", "ZUV_CODICI_CANCELLETTO", "B60", {}},
             Caso{"codici_cancelletto B60|1|u-B60", "ZUV_CODICI_CANCELLETTO", "B60", {}},
             Caso{"codici_cancelletto B60|1|altro", "ZUV_CODICI_CANCELLETTO", "", {}},
             Caso{"RemoteCheckVersion", "SORVI_WEBSTATUS", {}, 1.0f},
         }) {
        SCOPED_TRACE(k.riga);
        // Removed first so a value left from an earlier case cannot pass.
        ctl->Rimuovi(k.variabile);
        EXPECT_EQ(Cmd(k.riga), 0);
        if (k.testo) {
            EXPECT_EQ(ctl->Testo(k.variabile), k.testo);
        }
        if (k.numero) {
            EXPECT_EQ(ctl->Numero(k.variabile), k.numero);
        }
    }
    // password_criptata also puts its answer on the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "*Zyx 0*");
}

TEST_F(Comandi, LogtimeAndLanguageSettings) {
    // The setting is read by the next manager made, hence the save and rebuild before each check;
    // "si" is not taken as on.
    EXPECT_EQ(Cmd("logtime 1"), 0);
    c->SalvataggioStrutturaSorvi();
    c->GetSorviTree();
    EXPECT_TRUE(G().m_logtimecaricamento) << "used by the next manager made";
    EXPECT_EQ(Cmd("logtime si"), 0);
    c->SalvataggioStrutturaSorvi();
    c->GetSorviTree();
    EXPECT_FALSE(G().m_logtimecaricamento);

    // Language EN for list 0 only; "setta_lingua IT" with no list number applies to every list.
    EXPECT_EQ(Cmd("setta_lingua EN|0"), 0);
    EXPECT_EQ(c->GetDMMain(0)->GetIdLingua(), 2);
    EXPECT_EQ(Cmd("setta_lingua IT"), 0);
    EXPECT_EQ(c->GetDMMain(0)->GetIdLingua(), 1) << "an empty list number: every list";
}

// ---- Files ---------------------------------------------------------------------------------

TEST_F(Comandi, EsportaJsonWritesTheTreeAsJson) {
    EXPECT_EQ(Cmd("esporta_json \"" + cartella + "albero.json\""), 0);
    const std::string testo = Leggi(cartella + "albero.json");
    // Lines end in CR LF; the top level holds "primaria", one entry per primary tab in tree order.
    EXPECT_THAT(testo, HasSubstr("\r\n"));
    const nlohmann::json j = nlohmann::json::parse(testo);
    std::vector<std::string> primarie;
    for (const auto& p : j.at("primaria")) primarie.push_back(p.at("Descrizione"));
    EXPECT_THAT(primarie, ElementsAre("Cucine", "Bagni", "Accessori"));

    // The name stays a plain name in the folder the host gave.
    EXPECT_EQ(Cmd("esporta_json " + cartella + "al<b>er?o.json"), 0);
    EXPECT_NO_THROW(nlohmann::json::parse(Leggi(cartella + "albero.json")));
    std::vector<std::string> dump;
    for (const auto& e : fs::directory_iterator(cartella))
        if (e.path().filename().string().starts_with("al")) dump.push_back(e.path().filename().string());
    EXPECT_THAT(dump, ElementsAre("albero.json"));
}

TEST_F(Comandi, SqliteVerbsMakeLists) {
    // Fields are list|file; quotes and blanks around them are allowed, as the second call shows;
    // list 1 holds M1 and M2, list 0 four compounds.
    EXPECT_EQ(Cmd("esporta_to_sqlite 1|" + cartella + "copia.sqlite"), 0);
    EXPECT_THAT(RigheSql(cartella + "copia.sqlite", "select Codice from composti order by Codice"),
                ElementsAre("M1", "M2"));
    EXPECT_EQ(Cmd("esporta_to_sqlite \"0\" | " + cartella + "copia0.sqlite"), 0);
    EXPECT_THAT(RigheSql(cartella + "copia0.sqlite", "select count(*) from composti"), ElementsAre("4"));

    // crea_sqlite makes a list with the tables but no rows.
    EXPECT_EQ(Cmd("crea_sqlite " + cartella + "nuovo.sqlite"), 0);
    EXPECT_THAT(RigheSql(cartella + "nuovo.sqlite", "select count(*) from composti"), ElementsAre("0"));
}

TEST_F(Comandi, GetImmagineDbBmpDrawsTheCodesPicture) {
    const std::string file = cartella + "b90.bmp";
    EXPECT_EQ(Cmd("getImmagineDB_bmp B90|" + file + "|20|10"), 0);
    // The 4 x 3 stored picture is drawn at the asked 20 x 10.
    EXPECT_EQ(LatiBmp(Leggi(file)), std::make_pair(20, 10));
}

// ---- Objects and compounds ---------------------------------------------------------------

// A file the host names in its line is its own bytes, as with every path the
// host hands over: a name spelt in 8-bit letters is found and written as it is.
TEST_F(Comandi, FilesAreNamedWithTheHostsOwnBytes) {
    // Byte 0xE8 alone is not valid UTF-8, so only a path passed through byte for byte finds and
    // writes these files.
    const std::string dir = cartella + "file\xE8/";
    fs::create_directories(dir);
    std::ofstream(dir + "man\xE8.pdf", std::ios::binary) << "%PDF-1.4 prova";
    EXPECT_EQ(Cmd("CaricaOggetto M1|manuale|" + dir + "man\xE8.pdf"), 0) << Errore();
    EXPECT_THAT(RigheSql(l1, "select Oggetto from oggetti"), ElementsAre("%PDF-1.4 prova"));
    for (const std::string& riga :
         {"getImmagineDB_bmp B90|" + dir + "b\xE8.bmp|20|10", "esporta_json " + dir + "albero\xE8.json",
          "crea_sqlite " + dir + "nuovo\xE8.sqlite", "esporta_to_sqlite 1|" + dir + "copia\xE8.sqlite",
          "preferiti|salva_su_file|" + dir + "pref\xE8.txt", "preferiti|carica_da_file|" + dir + "pref\xE8.txt"}) {
        SCOPED_TRACE(riga);
        EXPECT_EQ(Cmd(riga), 0);
    }
    std::vector<std::string> nomi;
    for (const auto& e : fs::directory_iterator(dir)) nomi.push_back(e.path().filename().string());
    // Sorted by bytes, so the expected order is byte order, not a locale's.
    std::sort(nomi.begin(), nomi.end());
    EXPECT_THAT(nomi, ElementsAre("albero\xE8.json", "b\xE8.bmp", "copia\xE8.sqlite", "man\xE8.pdf",
                                  "nuovo\xE8.sqlite", "pref\xE8.txt"));
}


TEST_F(Comandi, CaricaOggettoStoresTheFileInTheCodesOwnList) {
    const std::string file = cartella + "manuale.pdf";
    std::ofstream(file, std::ios::binary) << "%PDF-1.4 prova";
    // The object goes to M1's own list, l1, with the extension as TipoOggetto; l0 gets nothing.
    EXPECT_EQ(Cmd("CaricaOggetto M1|manuale|" + file), 0);
    EXPECT_THAT(RigheSql(l1, "select Codice, NomeOggetto, TipoOggetto, Oggetto from oggetti"),
                ElementsAre("M1|manuale|.pdf|%PDF-1.4 prova"));
    EXPECT_THAT(RigheSql(l0, "select count(*) from oggetti"), ElementsAre("0"));
    EXPECT_EQ(Errore(), "vecchio") << "a success does not touch it";

    // This verb answers 1 on failure, not -1; an unknown code leaves the error text alone, a
    // missing file sets ErroreFileNonPresente.
    EXPECT_EQ(Cmd("CaricaOggetto NESSUNO|manuale|" + file), 1);
    EXPECT_EQ(Errore(), "vecchio");
    EXPECT_EQ(Cmd("CaricaOggetto B60|manuale|" + cartella + "manca.pdf"), 1);
    EXPECT_EQ(Errore(), ErroreFileNonPresente);

    // With list 0 closed even B60 fails with ErroreNoAusiliario.
    c->GetDMMain(0)->DisConnetti();
    EXPECT_EQ(Cmd("CaricaOggetto B60|manuale|" + file), 1);
    EXPECT_EQ(Errore(), ErroreNoAusiliario);
}

TEST_F(Comandi, CaptureVerbsWriteTheAuxiliaryList) {
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Bagni");
    const std::string script = CartellaTemp() + FileScriptCattura;
    ctl->ImpostaFileComando("rec_cmp \"" + script + "\" \"N1\"", script, "COMPONENDO 0\r\n");
    // A fully quoted argument is unquoted before splitting; success sets the error text to "".
    EXPECT_EQ(Cmd("SalvaCompostoGlb \"N1|Nuovo|AB|\""), 0);
    EXPECT_EQ(Errore(), "");
    EXPECT_THAT(RigheSql(l0, "select DescrEstesa from composti where Codice = 'N1'"), ElementsAre("Nuovo"));
    EXPECT_THAT(RigheSql(l0, "select CodCaratt, CodValori from legami where Codice = 'N1'"), ElementsAre("1|11"));

    // Blanks around the code are trimmed.
    EXPECT_EQ(Cmd("EliminaCompostoGlb  B60 "), 0);
    EXPECT_EQ(Errore(), "");
    EXPECT_THAT(RigheSql(l0, "select count(*) from composti where Codice = 'B60'"), ElementsAre("0"));
}

// A write the list refuses leaves the database's reason after the statement.
TEST_F(Comandi, CaptureVerbFailuresSayWhy) {
    // Triggers make the insert and the delete abort, so the database's own reason reaches the
    // error text.
    EseguiSql(l0, "create trigger lungo before insert on composti"
                  " begin select raise(abort, 'Codice troppo lungo per la colonna'); end;"
                  "create trigger fisso before delete on composti"
                  " begin select raise(abort, 'cancellazione vietata'); end;");
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Bagni");
    const std::string script = CartellaTemp() + FileScriptCattura;
    ctl->ImpostaFileComando("rec_cmp \"" + script + "\" \"N1\"", script, "COMPONENDO 0\r\n");
    EXPECT_EQ(Cmd("SalvaCompostoGlb N1|Nuovo|AB|"), -1);
    EXPECT_THAT(Errore(), HasSubstr("Istruzione non eseguita: insert into composti"));
    EXPECT_THAT(Errore(), HasSubstr(": Codice troppo lungo per la colonna"));

    EXPECT_EQ(Cmd("EliminaCompostoGlb B60"), -1);
    // Format: the verb's message, then the refused statement, then ": " and the database's reason.
    EXPECT_EQ(Errore(), "Impossibile eliminare il composto B60: Istruzione non eseguita: delete from composti "
                        "where Codice = ?: cancellazione vietata");
    EXPECT_THAT(RigheSql(l0, "select Codice from composti where Codice in ('B60', 'N1')"), ElementsAre("B60"));
}

// ---- The folder on list 0 -------------------------------------------------------------------

TEST_F(Comandi, CreaCartellaHandsItsFolderToTheFolderCreation) {
    bool inCommand = false, logtime = false;
    std::vector<std::string> chiamate;
    Comando::Contesto ctx{*c, c->Gestore(), inCommand, logtime,
                          [&](std::int32_t idPadre, const std::string& descrizione) {
                              chiamate.push_back(std::to_string(idPadre) + ":" + descrizione);
                              return 77;
                          }};
    EXPECT_EQ(Comando::Command(ctx, "CreaCartella 10|Cucina \xE8 \"nuova\""), 77);
    // Quotes are removed and the 8-bit byte 0xE8 becomes UTF-8 "\xC3\xA8" before the callback.
    EXPECT_THAT(chiamate, ElementsAre("10:Cucina \xC3\xA8 nuova")) << "the 8-bit text arrives as UTF-8";
    EXPECT_EQ(Comando::Command(ctx, "CreaCartellaBis -1|Altra"), 77);
    // The flag is back to false after each call.
    EXPECT_FALSE(inCommand);

    c->GetDMMain(0)->DisConnetti();
    chiamate.clear();
    // With list 0 closed the verb answers -1 without calling the creation.
    EXPECT_EQ(Comando::Command(ctx, "CreaCartella 10|Cucina"), -1) << "list 0 is not open";
    EXPECT_THAT(chiamate, IsEmpty());

    ctx.gestore = nullptr;
    // A null manager makes the verb answer 0 and do nothing.
    EXPECT_EQ(Comando::Command(ctx, "CreaCartella 10|Cucina"), 0) << "no manager";
}

TEST_F(Comandi, CreaCartellaMakesTheFolderOnTheList) {
    // New folders take the next codes, 44 then 45; Caratt is 1 under the root (-1) and 2 under
    // folder 10.
    EXPECT_EQ(Cmd("CreaCartella -1|Soggiorno"), 44);
    EXPECT_EQ(Cmd("CreaCartella 10|\"Nuova \xE8\""), 45);
    EXPECT_EQ(Cmd("CreaCartella -1|Bagni"), 11) << "an existing folder is answered";
    EXPECT_THAT(RigheSql(l0, "select Codice, Descrizione, Caratt from valori where Codice >= 44 order by Codice"),
                ElementsAre("44|Soggiorno|1", "45|Nuova \xC3\xA8|2"));
    // A 31-character description is refused with answer 0; the reason is read back into a
    // host-sized buffer.
    EXPECT_EQ(Cmd("CreaCartella -1|" + std::string(31, 'x')), 0);
    char errore[DimensioneBufferHost] = "";
    c->Mod_LeggiErrore(errore);
    EXPECT_STREQ(errore, "Descrizione troppo lunga");
}

// ---- Favourites -----------------------------------------------------------------------------

TEST_F(Comandi, PreferitiTakesItsFieldsFromTheVerb) {
    const std::string file = cartella + "pref.txt";
    // Fields come from the verb itself, which ends at the first blank, so " ignorato" is the
    // unused argument part.
    EXPECT_EQ(Cmd("preferiti|salva_su_file|" + file + " ignorato"), 0);
    EXPECT_THAT(Leggi(file), HasSubstr("0|0|Preferiti"));
    G().LinguettePreferiti().Clear();
    EXPECT_EQ(Cmd("preferiti|carica_da_file|" + file), 0);
    EXPECT_EQ(G().LinguettePreferiti().Count(), 1);
    EXPECT_EQ(Cmd("preferiti|altro|x"), 0);

    // From the host, on a platform nobody sees, the form is not opened: the
    // log says so and the answer is the one given without a display.
    EXPECT_EQ(Cmd("preferiti|edit"), 0);
    EXPECT_EQ(Cmd("preferiti|aggiungi|B60"), 0);
    EXPECT_EQ(PreferitiGlobale(), nullptr);
    EXPECT_TRUE(LogContiene("Finestra Preferiti non mostrata: nessuno la vedrebbe (piattaforma offscreen)"));

    // The verbs themselves, outside a host call, open it with their fields.
    bool inCommand = false, logtime = false;
    Comando::Contesto ctx{*c, c->Gestore(), inCommand, logtime, {}};
    AssicuraApplicazione();
    std::vector<std::string> titoli;
    // The zero-delay timer fires once the form's event loop runs, records its title and closes it,
    // so the call below can return.
    auto chiudiAllApertura = [&] {
        QTimer::singleShot(0, [&] {
            TFormPreferiti* f = PreferitiGlobale();
            ASSERT_NE(f, nullptr);
            titoli.push_back(f->windowTitle().toStdString());
            f->close();
        });
    };
    chiudiAllApertura();
    EXPECT_EQ(Comando::Command(ctx, "preferiti|edit"), 0);
    chiudiAllApertura();
    EXPECT_EQ(Comando::Command(ctx, "preferiti|aggiungi|B60"), 0);
    ASSERT_EQ(titoli.size(), 2u);
    // The second form's title names the code being added.
    EXPECT_THAT(titoli[1], HasSubstr("B60"));
}

}  // namespace
}  // namespace sorvi::prova
