// Compounds captured from the host into the auxiliary list, their deletion,
// the host's pictures and imports from files: a list made by the structure
// script, the stand-in engine answering commands and leaving answer files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/SqlProva.h"
#include "tests/support/AlberoProva.h"
#include "browser/CatturaComposti.h"
#include "browser/IngombsLogica.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "platform/CartellaTemp.h"
#include "platform/CodePage.h"
#include "platform/DialoghiScriptati.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Righe = std::vector<std::string>;

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before the next line reads it. Binary mode keeps "\r\n" and embedded zero bytes as given, and
// any earlier content is replaced.
void Scrivi(const std::string& file, const std::string& dati) { std::ofstream(file, std::ios::binary) << dati; }

// Each capture test starts from a fresh SQLite list in the test folder, with its own temporary
// folder under "tmp" and an open TDMMain on that list. CMP_CREA_ERRORE is preset to "vecchio", so
// a test can tell a capture that cleared the error ("") from one that never touched it
// ("vecchio").
class Cattura : public ConMotore {
protected:
    void SetUp() override {
        ConMotore::SetUp();
        // The folder must exist before it becomes the temporary base, because the host's answer
        // files are written into it.
        std::filesystem::create_directories(cartella + "tmp");
        ImpostaBaseCartellaTemp(cartella + "tmp");
        file_ = cartella + "aux.sqlite";
        ASSERT_TRUE(CreaListinoSQLite(file_, false));
        // Primary values 1 "Primario" and 12 "Ante"; value 40 "Vetro" of characteristic 2.
        Sql("insert into caratt (Codice, Descrizione, Gruppo) values (2, 'Sec12', 1);"
            "insert into valori (Codice, Descrizione, Caratt, Ordine) values (12, 'Ante', 1, 2);"
            "insert into valori (Codice, Descrizione, Caratt, Ordine) values (40, 'Vetro', 2, 1);"
            "insert into ragni2 (CodValore, CodCaratt) values (12, 2)");
        // The connection is made only after the rows above are inserted;
        // OldListWritesNoPictureKindNorCreationDate reconnects after changing opzioni for the same
        // reason.
        dm = std::make_unique<TDMMain>();
        dm->SettaConnessione("Provider=sqlite;Database=" + file_, 0);
        ASSERT_TRUE(dm->Connetti());
        ctl->ImpostaFileIni(cartella + "host.ini");
        // This is the sentinel described above: success must overwrite it with "", and a refused
        // call without the engine must leave it unchanged.
        ctl->ImpostaTesto("CMP_CREA_ERRORE", "vecchio");
        Collega();
        // The calls made while connecting are cleared, so Dialogo() and Comandi() in each test
        // show only what the capture itself sent.
        ctl->AzzeraChiamate();
    }
    void TearDown() override {
        // The list connection is released before the temporary base is reset and the base fixture
        // is torn down.
        dm.reset();
        ImpostaBaseCartellaTemp("");
        // Fails the test if the capture opened any dialog that the scripted dialogs did not
        // expect.
        EXPECT_THAT(dialoghi.Inattese(), IsEmpty());
        ConMotore::TearDown();
    }

    void Sql(const std::string& sql) {
        // Writes straight to the same file dm is connected to, bypassing dm, to prepare rows,
        // triggers or extra tables.
        EseguiSql(file_, sql);
    }
    // Every row of sql, its columns joined by "|" ("NULL" for Null, blobs as bytes).
    Righe Righe_(const std::string& sql) { return RigheSql(file_, sql); }
    // Rows of every table the capture writes, for code cod.
    Righe Tracce(const std::string& cod) {
        // Each row is tagged with its table, for example "composti:C1|...", so an empty result
        // means none of the four tables holds the code. cod is pasted into the query unescaped, so
        // this is only used with codes without quotes.
        Righe r;
        for (const char* t : {"composti", "legami", "infcomp", "infaus"})
            for (const std::string& riga : Righe_(std::string("select * from ") + t + " where Codice='" + cod + "'"))
                r.push_back(std::string(t) + ":" + riga);
        return r;
    }
    // value_or makes a missing variable show as "(mancante)", which is distinguishable from an
    // empty error text.
    std::string Errore() const { return ctl->Testo("CMP_CREA_ERRORE").value_or("(mancante)"); }
    // The host will store the script of cod when asked.
    void HostSalva(const std::string& cod, const std::string& script) {
        // When the host later receives the command line RigaRecCmp(cod), it writes script into
        // zuvdll.cmp in the temporary folder, as the capture expects it to.
        ctl->ImpostaFileComando(RigaRecCmp(cod), Temp() + "zuvdll.cmp", script);
    }
    // The host's last print picture.
    void StampaHost(const std::string& file) {
        // Replaces host.ini with just the SettaggiStampa section, so ultimoDis is the only
        // print-picture setting the capture can read.
        Scrivi(cartella + "host.ini", "[SettaggiStampa]\r\nultimoDis=" + file + "\r\n");
    }

    std::string file_;
    std::unique_ptr<TDMMain> dm;
    DialoghiScriptati dialoghi;
};

// ---- The auxiliary list ----------------------------------------------------------

struct CasoListino {
    // Used as the generated test name.
    const char* nome;
    // When false, CMP_CREA_IDLISTINO is never set.
    bool variabile;
    float valore;
    // An index into the manager's three lists; -1 expects nullptr.
    int atteso;  // -1: none
};

class ListinoAusiliario : public ConMotore, public ::testing::WithParamInterface<CasoListino> {};

// The cases expect halves to go to the even index: 0.5 goes to 0, and both 1.5 and 2.5 go to 2,
// while 1.6 goes to 2. The value 3 is past the last index (2), and -1 is negative; both give
// nullptr. Without the variable, list 0 is chosen.
TEST_P(ListinoAusiliario, ChosenByTheHostVariable) {
    const CasoListino& c = GetParam();
    if (c.variabile) ctl->ImpostaNumero("CMP_CREA_IDLISTINO", c.valore);
    Collega();
    TGestore g(nullptr, false, false, SorgentiListini{});
    // Three lists with distinct file names give indices 0, 1 and 2 to choose among.
    for (int i = 0; i < 3; ++i) g.AggiungiDMMain("Provider=sqlite;Database=" + cartella + std::to_string(i), "", false);
    EXPECT_EQ(GetDMMainLoc(&g), c.atteso < 0 ? nullptr : g.GetDMMain(c.atteso));
}

INSTANTIATE_TEST_SUITE_P(, ListinoAusiliario,
                         ::testing::Values(CasoListino{"SenzaVariabile", false, 0, 0},
                                           CasoListino{"Uno", true, 1, 1},
                                           CasoListino{"UnoEMezzoVaADue", true, 1.5f, 2},
                                           CasoListino{"DueEMezzoVaADue", true, 2.5f, 2},
                                           CasoListino{"MezzoVaAZero", true, 0.5f, 0},
                                           CasoListino{"QuasiDue", true, 1.6f, 2},
                                           CasoListino{"OltreLUltimo", true, 3, -1},
                                           CasoListino{"Negativo", true, -1, -1}),
                         [](const auto& info) { return std::string(info.param.nome); });

class AusiliarioSenzaMotore : public ConMotore {};

// A null manager gives nullptr. With IStatus refused, the variable's value of 1 is ignored: only
// one list exists, so reading it would have given nullptr, yet list 0 is returned.
TEST_F(AusiliarioSenzaMotore, AuxiliaryListNeedsAManagerAndReadsTheVariableOnlyWithTheEngine) {
    EXPECT_EQ(GetDMMainLoc(nullptr), nullptr);
    ctl->ImpostaNumero("CMP_CREA_IDLISTINO", 1);
    ctl->Consenti("IStatus", false);
    Collega();
    TGestore g(nullptr, false, false, SorgentiListini{});
    g.AggiungiDMMain("Provider=sqlite;Database=" + cartella + "a", "", false);
    EXPECT_EQ(GetDMMainLoc(&g), g.GetDMMain(0));
}

// ---- Capture by commands -----------------------------------------------------------

TEST_F(Cattura, ByCommandsWritesCompoundLinksActionsAndPicture) {
    // The surrounding spaces are trimmed, so "  Ante " still finds primary value 12.
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "  Ante ");
    ctl->ImpostaTesto("CMP_CREA_DESVALSEC", "Vetro");
    // The script carries an 8-bit "\xE8". It must be stored converted to UTF-8 as "\xC3\xA8", as
    // the CmpBlob check below shows.
    HostSalva("C1", "COMPONENDO 0\r\nVAR_SET x=\"Caff\xE8\"\r\n");
    // The length of 8 keeps the zero byte inside the string, so the check proves the picture blob
    // is not cut at the first zero.
    Scrivi(cartella + "stampa.wmf", std::string("WMF\0dati", 8));
    StampaHost(cartella + "stampa.wmf");

    // The arguments are split on "|" and each field is trimmed: code C1, description, actions AB,
    // filter F1.
    CreaCompostoDaComandi(dm.get(), " C1 | Descrizione uno | AB | F1 ");

    EXPECT_EQ(Errore(), "");
    // The order is: store request, then the record line for C1, then the print picture framed by
    // its pre and post events.
    EXPECT_THAT(Dialogo(), ElementsAre("C:esegui OnCmpStore", "C:" + RigaRecCmp("C1"), "E:OnCmpPrePrelevaWmf",
                                       "C:P4_PRINT -nopreview", "E:OnCmpPostPrelevaWmf"));
    EXPECT_THAT(Righe_("select Modello, CmpBlob, DescrEstesa, Filtro, BitMap, TipoBitMap from composti "
                       "where Codice='C1'"),
                ElementsAre("_|COMPONENDO 0\r\nVAR_SET x=\"Caff\xC3\xA8\"\r\n|Descrizione uno|F1|" +
                            std::string("WMF\0dati", 8) + "|wmf"));
    // A current-format list gets a creation date; compare
    // OldListWritesNoPictureKindNorCreationDate.
    EXPECT_THAT(Righe_("select DataCreazione is not null from composti where Codice='C1'"), ElementsAre("1"));
    // One link per tab: characteristic 1 to primary value 12 ("Ante"), and characteristic 2 to
    // secondary value 40 ("Vetro").
    EXPECT_THAT(Righe_("select Modello, CodCaratt, CodValori from legami where Codice='C1' order by CodCaratt"),
                ElementsAre("_|1|12", "_|2|40"));
    EXPECT_THAT(Righe_("select Modello, Connessioni, Azioni from infcomp where Codice='C1'"),
                ElementsAre("_||AB"));
}

// An empty secondary tab gives a single link. A print file that does not exist leaves BitMap and
// TipoBitMap NULL rather than failing. The missing actions and filter are stored as empty text.
TEST_F(Cattura, WithoutSecondaryTabOrPrintFileOneLinkNoPicture) {
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    ctl->ImpostaTesto("CMP_CREA_DESVALSEC", "");
    HostSalva("C2", "X\r\n");
    StampaHost(cartella + "manca.wmf");

    CreaCompostoDaComandi(dm.get(), "C2|Due");

    EXPECT_EQ(Errore(), "");
    EXPECT_THAT(Righe_("select CmpBlob, DescrEstesa, Filtro, BitMap, TipoBitMap from composti where Codice='C2'"),
                ElementsAre("X\r\n|Due||NULL|NULL"));
    EXPECT_THAT(Righe_("select CodCaratt, CodValori from legami where Codice='C2'"), ElementsAre("1|12"));
    EXPECT_THAT(Righe_("select Azioni from infcomp where Codice='C2'"), ElementsAre(""));
}

TEST_F(Cattura, OldListWritesNoPictureKindNorCreationDate) {
    // PathRec '12' makes this an old-format list. dm is rebuilt so the new connection sees the
    // option.
    Sql("update opzioni set PathRec = '12'");
    dm = std::make_unique<TDMMain>();
    dm->SettaConnessione("Provider=sqlite;Database=" + file_, 0);
    ASSERT_TRUE(dm->Connetti());
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    HostSalva("C3", "X\r\n");
    Scrivi(cartella + "p.bmp", "BM");
    StampaHost(cartella + "p.bmp");

    CreaCompostoDaComandi(dm.get(), "C3");

    EXPECT_EQ(Errore(), "");
    // The picture bytes are still stored, but its kind and the creation date stay NULL on this
    // list format.
    EXPECT_THAT(Righe_("select BitMap, TipoBitMap, DataCreazione from composti where Codice='C3'"),
                ElementsAre("BM|NULL|NULL"));
}

TEST_F(Cattura, QuotesInTextsAreData) {
    // The tab description itself holds a quote, and value 13 is inserted with it doubled in SQL,
    // so the look-up must match the literal "L'anta".
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "L'anta");
    Sql("insert into valori (Codice, Descrizione, Caratt, Ordine) values (13, 'L''anta', 1, 3)");
    HostSalva("O'K", "X\r\n");

    // Quotes in the code, description and filter must land in the tables literally and must not
    // break the capture's queries.
    CreaCompostoDaComandi(dm.get(), "O'K|d'uno|A|f'1");

    EXPECT_EQ(Errore(), "");
    EXPECT_THAT(Righe_("select DescrEstesa, Filtro from composti where Codice='O''K'"), ElementsAre("d'uno|f'1"));
    EXPECT_THAT(Righe_("select CodValori from legami where Codice='O''K'"), ElementsAre("13"));
}

// A code up to the limit of code lengths is captured, past the 30 characters the tables declare.
TEST_F(Cattura, CodesUpToTheLimitAreCaptured) {
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    // 255 characters is the longest code the capture accepts; CodiceOltreIlLimite is one more and
    // is refused.
    const std::string cod(255, 'M');
    HostSalva(cod, "X\r\n");
    CreaCompostoDaComandi(dm.get(), cod + "|Lungo");
    EXPECT_EQ(Errore(), "");
    EXPECT_THAT(Righe_("select DescrEstesa from composti where Codice='" + cod + "'"), ElementsAre("Lungo"));
}

struct CasoRifiuto {
    const char* nome;
    // A null desPri or desSec leaves that host variable unset.
    const char* desPri;  // nullptr: variable missing
    const char* desSec;
    const char* argomenti;
    // The host's answer to the record line of NUOVO; a value of 1 is what ComandiFalliti uses to
    // make the host report an error on the commands.
    int rispostaRecCmp;
    // The exact text expected in CMP_CREA_ERRORE after the refusal.
    const char* errore;
    bool comandi;  // the host was asked to store
};

// A code one character past the limit every look-up answers.
const std::string CodiceOltreIlLimite(256, 'L');

class CatturaRifiutata : public Cattura, public ::testing::WithParamInterface<CasoRifiuto> {};

TEST_P(CatturaRifiutata, LeavesTheErrorAndChangesNothing) {
    const CasoRifiuto& c = GetParam();
    if (c.desPri) ctl->ImpostaTesto("CMP_CREA_DESVALPRI", c.desPri);
    if (c.desSec) ctl->ImpostaTesto("CMP_CREA_DESVALSEC", c.desSec);
    // ESISTE has an old description and no script, so any later write to it would show up in the
    // checks below.
    Sql("insert into composti (Codice, Modello, DescrEstesa) values ('ESISTE', '_', 'vecchia')");
    // Both codes have a script ready, so a refusal can come only from the case's own condition and
    // not from a missing answer file.
    HostSalva("NUOVO", "X\r\n");
    HostSalva("ESISTE", "X\r\n");
    ctl->ImpostaRispostaRiga(RigaRecCmp("NUOVO"), c.rispostaRecCmp);

    CreaCompostoDaComandi(dm.get(), c.argomenti);

    EXPECT_EQ(Errore(), c.errore);
    EXPECT_THAT(Tracce("NUOVO"), IsEmpty());
    EXPECT_THAT(Tracce("ESISTE"), ElementsAre(::testing::StartsWith("composti:ESISTE|")));
    EXPECT_THAT(Righe_("select DescrEstesa, CmpBlob from composti where Codice='ESISTE'"),
                ElementsAre("vecchia|NULL"));
    // Only ComandiFalliti reaches the host; every other case is refused before any command is
    // sent.
    EXPECT_EQ(!ctl->Comandi().empty(), c.comandi);
}

// " |descr" trims to an empty code. "A\"B" holds a double quote. Both give "Codice non valido".
INSTANTIATE_TEST_SUITE_P(
    , CatturaRifiutata,
    ::testing::Values(
        CasoRifiuto{"SenzaDesValPri", nullptr, nullptr, "NUOVO", 0, "Non trovo CMP_CREA_DESVALPRI", false},
        CasoRifiuto{"LinguettaPrimariaIgnota", " Nessuna ", nullptr, "NUOVO", 0, "Non trovo su Db la linguetta Nessuna",
                    false},
        CasoRifiuto{"LinguettaSecondariaIgnota", "Ante", "Boh", "NUOVO", 0, "Non trovo su Db la linguetta Boh", false},
        CasoRifiuto{"CodiceEsistente", "Ante", nullptr, "ESISTE|nuova", 0, "Codice gia presente", false},
        CasoRifiuto{"CodiceVuoto", "Ante", nullptr, " |descr", 0, "Codice non valido", false},
        CasoRifiuto{"CodiceConVirgolette", "Ante", nullptr, "A\"B", 0, "Codice non valido", false},
        CasoRifiuto{"CodiceTroppoLungo", "Ante", nullptr, CodiceOltreIlLimite.c_str(), 0,
                    "Codice di 256 caratteri, oltre il limite di 255", false},
        CasoRifiuto{"ComandiFalliti", "Ante", nullptr, "NUOVO", 1,
                    "Impossibile creare il composto Pelmor ha segnalato un errore sui comandi", true}),
    [](const auto& info) { return std::string(info.param.nome); });

// Both capture verbs check the list first and send nothing to the host without it.
TEST_F(Cattura, WithoutAuxiliaryListOnlyTheError) {
    CreaCompostoDaComandi(nullptr, "C1");
    EXPECT_EQ(Errore(), "Listino Ausiliario non presente");
    CreaCompostoDaPcf(nullptr, "C1", [](TIngombLogica&) {});
    EXPECT_EQ(Errore(), "Listino Ausiliario non presente");
    EXPECT_THAT(ctl->Comandi(), IsEmpty());
}

TEST_F(Cattura, WithoutTheEngineNothingAtAll) {
    // With IStatus refused, the engine is unavailable: neither call, with or without a list,
    // writes rows or touches the error text, which stays "vecchio".
    ReimpostaHostPerProva();
    ctl->Consenti("IStatus", false);
    Collega();
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    CreaCompostoDaComandi(dm.get(), "C1");
    CreaCompostoDaComandi(nullptr, "C1");
    EXPECT_EQ(Errore(), "vecchio");
    EXPECT_THAT(Tracce("C1"), IsEmpty());
}

TEST_F(Cattura, FailurePartWayLeavesNothing) {
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    ctl->ImpostaTesto("CMP_CREA_DESVALSEC", "Vetro");
    HostSalva("C1", "X\r\n");
    // The last statement of the capture fails.
    Sql("create trigger no_infcomp before insert on infcomp begin select raise(abort, 'infcomp chiusa'); end");

    // The failure propagates as an exception. Tracce then shows the earlier inserts undone too,
    // and the error is replaced with a new text.
    EXPECT_THROW(CreaCompostoDaComandi(dm.get(), "C1|Uno|A"), std::exception);

    EXPECT_THAT(Tracce("C1"), IsEmpty());
    EXPECT_NE(Errore(), "");
    EXPECT_NE(Errore(), "vecchio");
}

TEST_F(Cattura, MissingScriptFromTheHostIsAnError) {
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    // No HostSalva here, so the host writes nothing. The stale file must not be read as the
    // answer.
    Scrivi(Temp() + "zuvdll.cmp", "vecchio script");  // removed before the host is asked

    EXPECT_THROW(CreaCompostoDaComandi(dm.get(), "C1"), std::exception);

    // The error names the answer file, and the stale copy is gone afterwards.
    EXPECT_THAT(Errore(), HasSubstr("zuvdll.cmp"));
    EXPECT_THAT(Tracce("C1"), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(Temp() + "zuvdll.cmp"));
}

// ---- Capture as a preconfigured part ---------------------------------------------------

class CatturaPcf : public Cattura, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
protected:
    void Composizione() {
        // A cabinet element with fixed X, Y and Z is the composition the part capture reads. The
        // template file supplies the script lines that follow the element header.
        Struttura* a = ctl->NuovoElemento("Armadio");
        ctl->Ancora(a, AnelloFisso);
        ctl->AggiungiNumero(a, "X", 600);
        ctl->AggiungiNumero(a, "Y", 720);
        ctl->AggiungiNumero(a, "Z", 580);
        Scrivi(cartella + "modello.txt", "// testa\r\n//Pcf1\r\n      @sez1 = 1\r\n//Pcf2\r\nLarg X_pcf\r\n");
    }
};

// The cases expect an "E" put in front of the actions when they lack one: "AB" becomes "EAB", ""
// becomes "E", and "XE" stays as it is.
TEST_P(CatturaPcf, WritesThePartFileAsTheScript) {
    const auto [azioni, attese] = GetParam();
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    Composizione();
    int mostrato = 0;
    // The fields are code, description, actions, filter and template path. The callback is where
    // the sizing form is shown and confirmed.
    CreaCompostoDaPcf(dm.get(), std::string("P1|Parte|") + azioni + "|F|" + cartella + "modello.txt",
                      [&](TIngombLogica& l) {
                          ++mostrato;
                          l.FormShow();
                          EXPECT_TRUE(l.OKBtnClick());
                      });

    EXPECT_EQ(Errore(), "");
    EXPECT_EQ(mostrato, 1);
    // Unlike capture by commands, there is no record line here: the script comes from the
    // template, not from the host.
    EXPECT_THAT(Dialogo(), ElementsAre("C:esegui OnPcfStore", "E:OnCmpPrePrelevaWmf", "C:P4_PRINT -nopreview",
                                       "E:OnCmpPostPrelevaWmf"));
    const Righe corpo = Righe_("select CmpBlob from composti where Codice='P1'");
    ASSERT_EQ(corpo.size(), 1u);
    // The stored script opens with an Elemento block named after the code, followed by the
    // template's own first line.
    EXPECT_THAT(corpo[0], ::testing::StartsWith("Elemento \"P1\"\r\n{\r\n// testa\r\n"));
    EXPECT_THAT(Righe_("select Azioni from infcomp where Codice='P1'"), ElementsAre(attese));
    // There is no secondary tab, so there is a single link to primary value 12.
    EXPECT_THAT(Righe_("select CodValori from legami where Codice='P1'"), ElementsAre("12"));
}

INSTANTIATE_TEST_SUITE_P(, CatturaPcf,
                         ::testing::Values(std::pair{"AB", "EAB"}, std::pair{"XE", "XE"}, std::pair{"", "E"}));

// The template is a file the host names in its 8-bit line: its own bytes,
// as the Command line converted to UTF-8 brings it.
class CatturaPcfHost : public CatturaPcf {};

TEST_F(CatturaPcfHost, TemplateNamedInTheHostsLetters) {
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    Composizione();
    // The file name now holds the 8-bit byte "\xE8". The argument below is converted to UTF-8 the
    // way the host's line arrives, so the capture must turn it back to find the file.
    std::filesystem::rename(cartella + "modello.txt", cartella + "modello\xE8.txt");
    CreaCompostoDaPcf(dm.get(), AnsiToUtf8("P1|Parte|A|F|" + cartella + "modello\xE8.txt"),
                      [](TIngombLogica& l) {
                          l.FormShow();
                          EXPECT_TRUE(l.OKBtnClick());
                      });
    EXPECT_EQ(Errore(), "");
    EXPECT_THAT(Righe_("select CmpBlob from composti where Codice='P1'"),
                ElementsAre(::testing::HasSubstr("// testa\r\n")));
}

TEST_F(Cattura, PcfWithoutTemplateIsAnErrorAndWritesNothing) {
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    ctl->NuovoElemento("Armadio");
    // A template that does not exist makes the call throw after setting the error, and nothing is
    // written for P1.
    EXPECT_THROW(CreaCompostoDaPcf(dm.get(), "P1|Parte|A|F|" + cartella + "manca.txt", [](TIngombLogica&) {}),
                 std::exception);
    EXPECT_NE(Errore(), "");
    EXPECT_THAT(Tracce("P1"), IsEmpty());
}

// ---- Deletion ---------------------------------------------------------------------

TEST_F(Cattura, DeletionRemovesTheCompoundFromEveryTable) {
    // Each code gets a row in all eight tables the deletion must clear. ALTRO must survive every
    // one of them.
    const char* tabelle[] = {"composti (Codice, Modello)", "infaus (Codice, Modello)", "infcomp (Codice, Modello)"};
    for (const char* cod : {"D1", "ALTRO"}) {
        const std::string c = std::string("'") + cod + "'";
        for (const char* t : tabelle) Sql(std::string("insert into ") + t + " values (" + c + ", '_')");
        Sql("insert into legami (Codice, Modello, CodCaratt, CodValori) values (" + c + ", '_', 1, 12)");
        Sql("insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (12, 0, " + c + ", 1)");
        Sql("insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto, Oggetto) values (" + c +
            ", '_', 'o', '.x', x'00')");
        Sql("insert into immagini (Codice, Versione) values (" + c + ", '1')");
        Sql("insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values (" + c + ", '_', 1, 12)");
    }

    // The spaces around the code are trimmed, so " D1 " deletes D1.
    EliminaCompostoAux(dm.get(), " D1 ");

    EXPECT_EQ(Errore(), "");
    for (const char* t : {"composti", "infaus", "infcomp", "legami", "OrdineCodici", "oggetti", "immagini",
                          "legami_generici"}) {
        EXPECT_THAT(Righe_(std::string("select Codice from ") + t), ElementsAre("ALTRO")) << t;
    }
}

TEST_F(Cattura, DeletionOfAMissingCodeOrWithoutList) {
    // A code not found in composti is reported with its name. A null list gives its own message.
    EliminaCompostoAux(dm.get(), "NESSUNO");
    EXPECT_EQ(Errore(), "Codice NESSUNO non trovato");
    EliminaCompostoAux(nullptr, "NESSUNO");
    EXPECT_EQ(Errore(), "Listino Ausiliario non presente");
    Sql("insert into composti (Codice, Modello) values ('Q''1', '_')");
    // A code holding a quote is matched literally and deleted.
    EliminaCompostoAux(dm.get(), "Q'1");
    EXPECT_EQ(Errore(), "");
    EXPECT_THAT(Righe_("select Codice from composti"), IsEmpty());
}

// With an auxiliary prefix the capture verbs read and write the prefixed tree
// tables, those the tab tree reads: the tab is found there (a description of
// the main tree too names the auxiliary one), the links go there, and a
// deletion clears them with the prefixed order rows, so that a compound made
// again under the same code starts with no folder.
TEST_F(Cattura, AuxiliaryPrefixTreeTables) {
    // "where 0" copies each table's columns with no rows. "Ante" exists both here (72) and in the
    // main valori (12), so its look-up shows which tree is read.
    Sql("create table aux_valori as select * from valori where 0;"
        "create table aux_legami as select * from legami where 0;"
        "create table aux_OrdineCodici as select * from OrdineCodici where 0;"
        "insert into aux_valori (Codice, Descrizione, Caratt, Ordine) values"
        " (70, 'Ausiliaria', 1, 1), (71, 'Sotto', 2, 1), (72, 'Ante', 1, 2)");
    ASSERT_TRUE(dm->SetDBAux("aux_"));
    auto legami = [&](const std::string& tab, const std::string& cod) {
        return Righe_("select CodCaratt || '/' || CodValori from " + tab + " where Codice = '" + cod +
                      "' order by 1");
    };

    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ausiliaria");
    ctl->ImpostaTesto("CMP_CREA_DESVALSEC", "Sotto");
    HostSalva("N1", "X\r\n");
    CreaCompostoDaComandi(dm.get(), "N1|Nuovo");
    EXPECT_EQ(Errore(), "");
    EXPECT_THAT(legami("aux_legami", "N1"), ElementsAre("1/70", "2/71"));

    // "Ante" must resolve to 72 from aux_valori, not to 12 from the main table.
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    ctl->ImpostaTesto("CMP_CREA_DESVALSEC", "");
    HostSalva("P1", "X\r\n");
    CreaCompostoDaComandi(dm.get(), "P1|Pezzo");
    EXPECT_EQ(Errore(), "");
    EXPECT_THAT(legami("aux_legami", "P1"), ElementsAre("1/72"));
    EXPECT_THAT(Righe_("select Codice from legami"), IsEmpty()) << "the main tree is not touched";

    Sql("insert into composti (Codice, Modello) values ('D1', '_');"
        "insert into aux_legami (Codice, Modello, CodCaratt, CodValori) values ('D1', '_', 1, 70);"
        "insert into aux_OrdineCodici (ValPri, ValSec, Codice, Ordine) values (70, 0, 'D1', 1)");
    EliminaCompostoAux(dm.get(), "D1");
    EXPECT_EQ(Errore(), "");
    EXPECT_THAT(legami("aux_legami", "D1"), IsEmpty());
    EXPECT_THAT(Righe_("select Codice from aux_OrdineCodici"), IsEmpty());
    EXPECT_THAT(Righe_("select Codice from composti where Codice = 'D1'"), IsEmpty());
}

// ---- Pictures from the host ---------------------------------------------------------

TEST_F(Cattura, PrintPictureNamedByTheHostSettings) {
    StampaHost("/qualche/cartella/ultimo.wmf");
    // The returned path is the ultimoDis value as written, framed by the pre and post events
    // around the print command.
    EXPECT_EQ(PrelevaWmf(), "/qualche/cartella/ultimo.wmf");
    EXPECT_THAT(Dialogo(), ElementsAre("E:OnCmpPrePrelevaWmf", "C:P4_PRINT -nopreview", "E:OnCmpPostPrelevaWmf"));

    StampaHost(std::string(1500, 'a'));
    // A 1500-character setting comes back cut to its first 1024 characters.
    EXPECT_EQ(PrelevaWmf(), std::string(1024, 'a'));

    std::filesystem::remove(cartella + "host.ini");
    // Without the settings file, the answer is empty.
    EXPECT_EQ(PrelevaWmf(), "");
}

// The host names its settings file, and the print picture in it, with its
// own 8-bit bytes: both are found where the host left them.
TEST_F(Cattura, PrintPictureNamedInTheHostsLetters) {
    // "\xE8" is a raw 8-bit byte in both the folder name and the file name, and both must be used
    // byte for byte.
    const std::string conf = cartella + "conf\xE8/";
    std::filesystem::create_directories(conf);
    Scrivi(conf + "st\xE8mpa.wmf", "WMF");
    Scrivi(conf + "host.ini", "[SettaggiStampa]\r\nultimoDis=" + conf + "st\xE8mpa.wmf\r\n");
    ctl->ImpostaFileIni(conf + "host.ini");
    EXPECT_EQ(PrelevaWmf(), conf + "st\xE8mpa.wmf");

    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    HostSalva("C1", "X\r\n");
    CreaCompostoDaComandi(dm.get(), "C1|Uno");
    EXPECT_EQ(Errore(), "");
    // The capture finds the same picture through these settings and stores its bytes with kind
    // "wmf".
    EXPECT_THAT(Righe_("select BitMap, TipoBitMap from composti where Codice='C1'"), ElementsAre("WMF|wmf"));
}

TEST_F(Cattura, PicturesNeedTheEngine) {
    // Without the engine, neither picture call sends a command, and both answer empty.
    ReimpostaHostPerProva();
    ctl->Consenti("IStatus", false);
    Collega();
    StampaHost("x.wmf");
    EXPECT_EQ(PrelevaWmf(), "");
    EXPECT_EQ(PrelevaFulgo(), "");
    EXPECT_THAT(ctl->Comandi(), IsEmpty());
}

struct CasoFulgo {
    const char* nome;
    // A null preset leaves CMP_PRESETFULGO unset.
    const char* preset;  // nullptr: variable missing
    // The preset expected in the command line sent to the host.
    const char* atteso;
};

class Fulgo : public Cattura, public ::testing::WithParamInterface<CasoFulgo> {};

TEST_P(Fulgo, RendererDrawsIntoTheTemporaryFolder) {
    const CasoFulgo& c = GetParam();
    if (c.preset) ctl->ImpostaTesto("CMP_PRESETFULGO", c.preset);
    const std::string file = Temp() + "sorvi.png";
    // The output file and the preset are each wrapped in double quotes in the command line.
    const std::string riga =
        "ZPRINT CMD GO FULGO BATCH RND_OUTFILE \"" + file + "\" RND_PRESET \"" + c.atteso + "\"";
    ctl->ImpostaFileComando(riga, file, "PNG nuovo");
    // An old file with the same name is already present; the host's answer must replace it, and
    // must not be mistaken for it.
    Scrivi(file, "PNG vecchio");

    EXPECT_EQ(PrelevaFulgo(), file);

    EXPECT_THAT(Dialogo(), ElementsAre("E:OnCmpPrePrelevaFulgo", "C:" + riga, "E:OnCmpPostPrelevaFulgo"));
    // The first line must be the host's new content, which proves the old file was not reused.
    std::ifstream in(file);
    std::string letto;
    std::getline(in, letto);
    EXPECT_EQ(letto, "PNG nuovo");
}

// A missing or empty preset falls back to "sorvi". A preset holding a double quote also falls
// back, so it cannot add words to the quoted command line.
INSTANTIATE_TEST_SUITE_P(, Fulgo,
                         ::testing::Values(CasoFulgo{"PresetDellHost", "Mio", "Mio"},
                                           CasoFulgo{"SenzaPreset", nullptr, "sorvi"},
                                           CasoFulgo{"PresetVuoto", "", "sorvi"},
                                           CasoFulgo{"PresetConVirgolette", "a\" RND_ALTRO \"b", "sorvi"}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Cattura, RendererLeavingNoFileAnswersEmpty) {
    // No answer is registered for the renderer's line, so the host writes nothing. The stale file
    // is removed and the answer is empty.
    Scrivi(Temp() + "sorvi.png", "vecchio");
    EXPECT_EQ(PrelevaFulgo(), "");
    EXPECT_FALSE(std::filesystem::exists(Temp() + "sorvi.png"));
}

// A temporary folder whose name holds letters beyond ASCII: the host is handed
// the folder's own bytes in its command lines, so it writes where the
// capture then reads.
class CatturaCartellaAccentata : public Cattura {
protected:
    void SetUp() override {
        Cattura::SetUp();
        // The folder name holds the UTF-8 bytes of an accented letter, and it is installed as the
        // temporary base over the one Cattura set.
        std::filesystem::create_directories(cartella + "t\xC3\xA9mp");
        ImpostaBaseCartellaTemp(cartella + "t\xC3\xA9mp");
    }
};

TEST_F(CatturaCartellaAccentata, TheHostWritesIntoTheFolderItIsNamed) {
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    HostSalva("C1", "X\r\n");
    CreaCompostoDaComandi(dm.get(), "C1|Uno");
    EXPECT_EQ(Errore(), "");
    EXPECT_THAT(Righe_("select CmpBlob from composti where Codice='C1'"), ElementsAre("X\r\n"));

    const std::string file = Temp() + "sorvi.png";
    // The renderer's command line names the file under the accented folder, and the answer must
    // point there as well.
    ctl->ImpostaFileComando("ZPRINT CMD GO FULGO BATCH RND_OUTFILE \"" + file + "\" RND_PRESET \"sorvi\"", file, "PNG");
    EXPECT_EQ(PrelevaFulgo(), file);
}

// ---- Objects and pictures from files ---------------------------------------------------

TEST_F(Cattura, ObjectImportedAndReplaced) {
    std::string errore;
    // A missing file fails with "File non presente" and writes nothing.
    EXPECT_FALSE(ImportaOggetto(*dm, "C1", "disegno", cartella + "manca.dwg", errore));
    EXPECT_EQ(errore, "File non presente");

    // The zero byte is kept, so the object blob must be stored whole.
    Scrivi(cartella + "a.dwg", std::string("uno\0", 4));
    ASSERT_TRUE(ImportaOggetto(*dm, "C1", "disegno", cartella + "a.dwg", errore));
    Scrivi(cartella + "b.pdf", "due");
    // The same name "disegno" with a new file replaces its row, type included (".dwg" becomes
    // ".pdf"). "altro" below is a separate row.
    ASSERT_TRUE(ImportaOggetto(*dm, "C1", "disegno", cartella + "b.pdf", errore));
    ASSERT_TRUE(ImportaOggetto(*dm, "C1", "altro", cartella + "a.dwg", errore));
    EXPECT_THAT(Righe_("select Codice, Modello, NomeOggetto, TipoOggetto, Oggetto from oggetti order by NomeOggetto"),
                ElementsAre("C1|_|altro|.dwg|" + std::string("uno\0", 4), "C1|_|disegno|.pdf|due"));
}

TEST_F(Cattura, FailedObjectInsertKeepsTheOldOne) {
    Scrivi(cartella + "a.dwg", "uno");
    std::string errore;
    ASSERT_TRUE(ImportaOggetto(*dm, "C1", "o'1", cartella + "a.dwg", errore));
    Sql("create trigger no_oggetti before insert on oggetti begin select raise(abort, 'chiusa'); end");
    // The trigger exists only in the file, so the list is reconnected for the import to run
    // against it.
    dm = std::make_unique<TDMMain>();  // prepared statements made again after the trigger
    dm->SettaConnessione("Provider=sqlite;Database=" + file_, 0);
    ASSERT_TRUE(dm->Connetti());

    // The replacement's insert is aborted, yet the earlier "o'1" row is still there afterwards.
    EXPECT_FALSE(ImportaOggetto(*dm, "C1", "o'1", cartella + "a.dwg", errore));
    EXPECT_NE(errore, "");
    EXPECT_THAT(Righe_("select NomeOggetto from oggetti"), ElementsAre("o'1"));
}

TEST_F(Cattura, PictureImportedWithItsKindAndDot) {
    std::string errore;
    // ImportaImmagine stores the type with its leading dot (".jpg"). ImportaImmagineDaFile, tested
    // below, stores it without the dot.
    EXPECT_FALSE(ImportaImmagine(*dm, "C1", "1", cartella + "manca.png", errore));
    EXPECT_EQ(errore, "File non presente");

    Scrivi(cartella + "p.png", "png1");
    ASSERT_TRUE(ImportaImmagine(*dm, "C1", "1", cartella + "p.png", errore));
    Scrivi(cartella + "q.jpg", "jpg2");
    // Version 1 is replaced by the jpg file, while version 2 is a separate row.
    ASSERT_TRUE(ImportaImmagine(*dm, "C1", "1", cartella + "q.jpg", errore));
    ASSERT_TRUE(ImportaImmagine(*dm, "C1", "2", cartella + "p.png", errore));
    EXPECT_THAT(Righe_("select Codice, Versione, TipoImmagine, Immagine from immagini order by Versione"),
                ElementsAre("C1|1|.jpg|jpg2", "C1|2|.png|png1"));
}

struct CasoDaFile {
    const char* nome;
    const char* file;
    const char* codice;
    const char* versione;
    // The expected return value of ImportaImmagineDaFile.
    bool risposta;
    const char* riga;  // the row of immagini, or "" for none
};

class ImmagineDaFile : public Cattura, public ::testing::WithParamInterface<CasoDaFile> {};

TEST_P(ImmagineDaFile, StoresTheVersionedPicture) {
    const CasoDaFile& c = GetParam();
    // Only X exists as a compound, so a code taken from a file name must be X to be accepted.
    Sql("insert into composti (Codice, Modello) values ('X', '_')");
    std::filesystem::create_directories(cartella + "img");
    // "manca.png" is the one case whose file is never created.
    if (std::string(c.file) != "manca.png") Scrivi(cartella + "img/" + c.file, "dati");
    auto q = dm->GetQuery();

    // With empty code and version, both come from the file name. "X_2.b.png" gives code X, version
    // 2 (up to the first dot) and type png. A name with no "_", or a code missing from composti,
    // is refused. A code given by the caller, such as Z, is stored without that check.
    EXPECT_EQ(ImportaImmagineDaFile(*q, cartella + "img/" + c.file, c.codice, c.versione), c.risposta);

    const Righe righe = Righe_("select Codice, Versione, TipoImmagine, Immagine from immagini");
    if (*c.riga)
        EXPECT_THAT(righe, ElementsAre(c.riga));
    else
        EXPECT_THAT(righe, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    , ImmagineDaFile,
    ::testing::Values(CasoDaFile{"CodiceEVersioneDalNome", "X_1.jpg", "", "", true, "X|1|jpg|dati"},
                      CasoDaFile{"VersioneFinoAlPrimoPunto", "X_2.b.png", "", "", true, "X|2|png|dati"},
                      CasoDaFile{"SenzaVersione", "X.jpg", "", "", false, ""},
                      CasoDaFile{"NonEUnComposto", "Y_1.jpg", "", "", false, ""},
                      CasoDaFile{"CodiceDatoSenzaControllo", "foto.png", "Z", "3", true, "Z|3|png|dati"},
                      CasoDaFile{"FileMancante", "manca.png", "Z", "3", false, ""}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Cattura, VersionedPictureReplacesTheSameVersion) {
    // An existing row for Z version 3 must be replaced, not duplicated: its type changes from bmp
    // to png and the new bytes are stored.
    Sql("insert into immagini (Codice, Versione, TipoImmagine) values ('Z', '3', 'bmp')");
    Scrivi(cartella + "f.png", "nuova");
    auto q = dm->GetQuery();
    EXPECT_TRUE(ImportaImmagineDaFile(*q, cartella + "f.png", "Z", "3"));
    EXPECT_THAT(Righe_("select Codice, Versione, TipoImmagine, Immagine from immagini"), ElementsAre("Z|3|png|nuova"));
}

}  // namespace
}  // namespace sorvi::prova
