/*
 * Tests how composition scripts are named and written, and how pcf files are built.
 * ImpostaNomeScript names a stored body after its code and list, and ScriptCreazioneDaListino
 * builds the default body. getCompostoDB reads a body through a CorpoListino, a web download or a
 * TDMMain and writes it to a file as 8-bit text with CR LF. Other tests cover 8-bit line files,
 * splitting a template into head and pcf sections, replacing the X/Y/Z_pcf markers, and the host's
 * menu tables. ScriviPcf walks the anchored elements, lets a dialog callback settle the sizes and
 * writes the pcf file. The HostTest fixtures give a temporary folder and a scripted host
 * controller ctl, whose elements, menus and log the code under test reads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/SqlProva.h"
#include "browser/IngombsLogica.h"
#include "browser/ScriptComposti.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "foundation/ULingueMot.h"
#include "platform/CartellaTemp.h"
#include "platform/IniFile.h"
#include "foundation/Utility.h"
#include "platform/CodePage.h"
#include "platform/DialoghiScriptati.h"
#include "tests/support/HostFixture.h"

namespace sorvi {
namespace {

using Righe = std::vector<std::string>;
using ::testing::ElementsAre;

// Reads the whole file as raw bytes so tests compare exact line endings and 8-bit codes; a missing
// file yields empty text.
std::string Leggi(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Scrivi(const std::string& file, const std::string& testo) {
    // Binary mode writes the bytes exactly as given, line endings included; the temporary stream
    // closes, and so flushes, at the end of the statement.
    std::ofstream(file, std::ios::binary) << testo;
}

// The lines joined with CR LF, each ending with it, as 8-bit text.
std::string Crlf(const Righe& righe) {
    std::string t;
    // Utf8ToAnsi turns each UTF-8 source line into the 8-bit form the written files hold, so the
    // expected text matches byte for byte.
    for (const std::string& r : righe) t += Utf8ToAnsi(r) + "\r\n";
    return t;
}

// ---- Naming a body ------------------------------------------------------------------

struct CasoNome {
    const char* nome;
    Righe corpo;
    // Passed as the generic flag: a generic body also gets a SET_STATO Generico line before its
    // name.
    bool generico;
    // When set, the body is expected back unchanged whatever it holds.
    bool escludiSist;
    Righe atteso;
};

class NomeScript : public ::testing::TestWithParam<CasoNome> {};

TEST_P(NomeScript, NamesTheBodyAfterCodeAndList) {
    const CasoNome& c = GetParam();
    Righe r = c.corpo;
    // Code C1 and list description SQLITE:/l/x.sqlite are the same for every case; only the body
    // and the two flags vary.
    ImpostaNomeScript(r, "C1", c.generico, "SQLITE:/l/x.sqlite", c.escludiSist);
    EXPECT_EQ(r, c.atteso);
}

// A body with neither SET_NAME nor ASK, so the naming lines go right before its componendo line.
const Righe Fondo = {"PUSH", "ELEMENTO A", "componendo 0", "POP"};

// From the expected lines: an ask line before any SET_NAME leaves the body as is. A SET_NAME in
// any case, after spaces or a tab, becomes SET_NAME "C1", with SET_STATO Generico before it when
// generic. With no SET_NAME, the status, the VAR_SET cmp_listino line and the name go before a
// componendo 0 line in any case. COMPONENDO 1 alone triggers nothing.
INSTANTIATE_TEST_SUITE_P(
    Casi, NomeScript,
    ::testing::Values(
        CasoNome{"AskBeforeSetName", {"PUSH", "  ask x", "SET_NAME 'A'"}, true, false,
                 {"PUSH", "  ask x", "SET_NAME 'A'"}},
        CasoNome{"SetNameOfGeneric", {"PUSH", "SET_NAME 'X'", "COMPONENDO 0"}, true, false,
                 {"PUSH", "SET_STATO Generico", "SET_NAME \"C1\"", "COMPONENDO 0"}},
        CasoNome{"SetNameAnyCaseTrimmed", {"\t set_name 'X'", "ASK later"}, false, false,
                 {"SET_NAME \"C1\"", "ASK later"}},
        CasoNome{"InsertedBeforeComponendo", Fondo, true, false,
                 {"PUSH", "ELEMENTO A", "SET_STATO Generico", "VAR_SET cmp_listino=\"SQLITE:/l/x.sqlite\"",
                  "SET_NAME \"C1\"", "componendo 0", "POP"}},
        CasoNome{"InsertedNotGeneric", Fondo, false, false,
                 {"PUSH", "ELEMENTO A", "VAR_SET cmp_listino=\"SQLITE:/l/x.sqlite\"", "SET_NAME \"C1\"",
                  "componendo 0", "POP"}},
        CasoNome{"NeitherLineLeftAlone", {"PUSH", "COMPONENDO 1", "POP"}, true, false,
                 {"PUSH", "COMPONENDO 1", "POP"}},
        CasoNome{"ExcludedSystemWritesAsStored", {"SET_NAME 'X'", "COMPONENDO 0"}, true, true,
                 {"SET_NAME 'X'", "COMPONENDO 0"}},
        CasoNome{"EmptyBody", {}, true, false, {}}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(NomeScriptListino, DescriptionWrittenWithoutPassword) {
    Righe r = {"COMPONENDO 0"};
    // The list description carries a password, which the VAR_SET line must mask as *** while
    // keeping the rest.
    ImpostaNomeScript(r, "C1", false, "SQLSERVER:Provider=SQLOLEDB;User ID=sa;Password=segreta;Data Source=s",
                      false);
    // Three lines: VAR_SET, SET_NAME and the original COMPONENDO 0, with no SET_STATO since the
    // body is not generic.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_THAT(r[0], ::testing::StartsWith("VAR_SET cmp_listino=\"SQLSERVER:Provider=SQLOLEDB;"));
    EXPECT_THAT(r[0], ::testing::HasSubstr("Password=***"));
    EXPECT_THAT(r[0], ::testing::Not(::testing::HasSubstr("segreta")));
}

TEST(ScriptCreazione, AppendsTheDefaultScript) {
    Righe r = {"// prima"};
    // Appended after the existing lines. The third argument becomes the ELEMENTO name, the code C1
    // appears nowhere, and SET_NAME 'TTT' is written as it stands, trailing space included.
    ScriptCreazioneDaListino(r, "C1", "NG");
    EXPECT_EQ(r, (Righe{"// prima", "// creazione da Listino", "PATH 1", "PUSH", "COMPONENDO 1", "ELEMENTO NG",
                        "STRUTTURA", "Set_s \\0", "SET_NAME 'TTT' ", "COMPONENDO 0", "POP"}));
}

TEST(ScriptCreazione, EmptyGenericBodyNamedWhereLineEightWas) {
    Righe r;
    ScriptCreazioneDaListino(r, "GEN", "NonGraficato");
    // Naming the default body replaces its SET_NAME 'TTT' line in place with the generic status
    // and the name. No VAR_SET line is added, because a SET_NAME was found.
    ImpostaNomeScript(r, "GEN", true, "L", false);
    EXPECT_EQ(r, (Righe{"// creazione da Listino", "PATH 1", "PUSH", "COMPONENDO 1", "ELEMENTO NonGraficato",
                        "STRUTTURA", "Set_s \\0", "SET_STATO Generico", "SET_NAME \"GEN\"", "COMPONENDO 0",
                        "POP"}));
}

// ---- 8-bit files -------------------------------------------------------------------

class File8bit : public prova::HostTest {};

TEST_F(File8bit, SavesWindows1252WithCrLf) {
    const std::string f = Cartella() + "s.txt";
    // An LF, CR LF or lone CR inside a line each becomes its own CR LF break, an empty line gives
    // a bare CR LF, and non-ASCII text turns into 8-bit bytes.
    SalvaRighe8bit(f, {"riga è€", "a\nb", "c\r\nd", "e\rf", "", "fine"});
    EXPECT_EQ(Leggi(f), "riga \xE8\x80\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n\r\nfine\r\n");
    // An empty list truncates the file to nothing.
    SalvaRighe8bit(f, {});
    EXPECT_EQ(Leggi(f), "");
}

TEST_F(File8bit, ReadsAnyLineBreak) {
    const std::string f = Cartella() + "l.txt";
    // CR LF, LF and lone CR each end a line, the final LF adds no empty line, and the 8-bit byte
    // is read back as UTF-8.
    Scrivi(f, "uno \xE8\r\ndue\nTRE\rquattro\n");
    EXPECT_EQ(LeggiRighe8bit(f), (Righe{"uno è", "due", "TRE", "quattro"}));
    // A missing file, or a missing folder on save, throws std::runtime_error instead of answering
    // empty or doing nothing.
    EXPECT_THROW(LeggiRighe8bit(Cartella() + "manca.txt"), std::runtime_error);
    EXPECT_THROW(SalvaRighe8bit(Cartella() + "no/x.txt", {"a"}), std::runtime_error);
}

// ---- getCompostoDB ----------------------------------------------------------------

class CompostoDB : public prova::HostTest {
protected:
    void SetUp() override {
        prova::HostTest::SetUp();
        Collega();
        // One of getCompostoDB's preconditions; NothingOutsideItsPreconditions turns it off on a
        // copy.
        stato.creato = true;
        // The ELEMENTO name of the default script used when the stored body is empty.
        stato.nomeNonGraficato = "NG";
        // Written into the VAR_SET cmp_listino line of a named body.
        dm.desDBListino = "SQLITE:/liste/l1.sqlite";
        file = Cartella() + "cmp.txt";
    }
    // Answers the body and the generic flag for C1 only.
    void Corpo(int risposta, Righe corpo, bool generico = false) {
        // Captured by copy, so the lambda keeps the body after Corpo returns. Any code but C1
        // answers 0, which getCompostoDB treats as no body.
        dm.leggiBlob = [=](const std::string& codice, Righe& righe, bool& gen) {
            if (codice != "C1") return 0;
            righe = corpo;
            gen = generico;
            return risposta;
        };
    }
    std::vector<std::string> Log() const {
        std::vector<std::string> r;
        // Log lines arrive as 8-bit text and are turned back to UTF-8 for comparison; the level is
        // ignored.
        for (const auto& [livello, testo] : ctl->RigheLog()) r.push_back(AnsiToUtf8(testo));
        return r;
    }

    CorpoListino dm;
    StatoScript stato;
    std::string file;
};

TEST_F(CompostoDB, BodyWrittenAs8bitCrLf) {
    // The first stored line holds an LF, and it comes out as two CR LF lines in the file.
    Corpo(2, {"PUSH\nELEMENTO \"è€\"", "COMPONENDO 0", "POP"}, true);
    // The old content is longer than the new one, so a file that was not truncated would keep a
    // leftover tail.
    Scrivi(file, "vecchio contenuto più lungo di quello nuovo............................");
    // A body read from the list gives -1; the web path in WebBodyNamedInPlace gives 0 even when it
    // writes.
    EXPECT_EQ(getCompostoDB("C1", file, &dm, stato), -1);
    EXPECT_EQ(Leggi(file), "PUSH\r\nELEMENTO \"\xE8\x80\"\r\nSET_STATO Generico\r\n"
                           "VAR_SET cmp_listino=\"SQLITE:/liste/l1.sqlite\"\r\nSET_NAME \"C1\"\r\n"
                           "COMPONENDO 0\r\nPOP\r\n");
    // One opening and one closing log line, with two spaces between the code and the file path.
    EXPECT_THAT(Log(), ElementsAre("{ getCompostoDB C1  " + file, "}// getCompostoDB"));
}

TEST_F(CompostoDB, EmptyBodyGetsTheDefaultScript) {
    // The empty body becomes the default creation script named C1 with stato.nomeNonGraficato as
    // its element. No VAR_SET line is added, since the default already has a SET_NAME.
    Corpo(1, {});
    EXPECT_EQ(getCompostoDB("C1", file, &dm, stato), -1);
    EXPECT_EQ(Leggi(file), Crlf({"// creazione da Listino", "PATH 1", "PUSH", "COMPONENDO 1", "ELEMENTO NG",
                                 "STRUTTURA", "Set_s \\0", "SET_NAME \"C1\"", "COMPONENDO 0", "POP"}));
}

TEST_F(CompostoDB, NoSuchCodeLeavesTheFile) {
    Corpo(2, {"X"});
    Scrivi(file, "prima");
    // An unknown code answers 0 and leaves the file as it was, but both log lines are still
    // written.
    EXPECT_EQ(getCompostoDB("ALTRO", file, &dm, stato), 0);
    EXPECT_EQ(Leggi(file), "prima");
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(CompostoDB, NothingOutsideItsPreconditions) {
    Corpo(2, {"X"});
    // A copy, so only this one call sees creato off.
    StatoScript spento = stato;
    spento.creato = false;
    EXPECT_EQ(getCompostoDB("C1", file, &dm, spento), 0);
    EXPECT_EQ(getCompostoDB("", file, &dm, stato), 0);
    // The casts choose between the CorpoListino and the TDMMain overloads; a null source of either
    // kind answers 0.
    EXPECT_EQ(getCompostoDB("C1", file, static_cast<const CorpoListino*>(nullptr), stato), 0);
    EXPECT_EQ(getCompostoDB("C1", file, static_cast<TDMMain*>(nullptr), stato), 0);
    // These calls stop before writing and before logging, so there is no file and no log line.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(Log().empty());
}

TEST_F(CompostoDB, ExcludedSystemWritesBodyAsStored) {
    Corpo(2, {"SET_NAME 'X'", "COMPONENDO 0"}, true);
    // escludiSist writes the stored lines unchanged and CR LF ended, with no status, list or name
    // lines.
    stato.escludiSist = true;
    EXPECT_EQ(getCompostoDB("C1", file, &dm, stato), -1);
    EXPECT_EQ(Leggi(file), "SET_NAME 'X'\r\nCOMPONENDO 0\r\n");
}

TEST_F(CompostoDB, NoPasswordInTheListDescription) {
    Corpo(2, {"COMPONENDO 0"});
    // A PWD key is masked just like Password.
    dm.desDBListino = "SQLSERVER:Provider=SQLOLEDB;PWD=segreta;Data Source=s";
    EXPECT_EQ(getCompostoDB("C1", file, &dm, stato), -1);
    const std::string t = Leggi(file);
    EXPECT_EQ(t.find("segreta"), std::string::npos);
    EXPECT_NE(t.find("PWD=***"), std::string::npos);
}

TEST_F(CompostoDB, WebBodyNamedInPlace) {
    // With web set, the body comes from fileWeb, which writes straight into the target file; the
    // file is then named in place.
    dm.web = true;
    std::string chiesto;
    dm.fileWeb = [&](const std::string& codice, const std::string& f) {
        chiesto = codice;
        Scrivi(f, "PUSH\nSET_NAME 'W'\nPOP\n");
        return true;
    };
    EXPECT_EQ(getCompostoDB("C1", file, &dm, stato), 0);
    EXPECT_EQ(chiesto, "C1");
    EXPECT_EQ(Leggi(file), "PUSH\r\nSET_NAME \"C1\"\r\nPOP\r\n");

    Scrivi(file, "prima");
    // When fileWeb fails, the existing file stays as it was.
    dm.fileWeb = [](const std::string&, const std::string&) { return false; };
    EXPECT_EQ(getCompostoDB("C1", file, &dm, stato), 0);
    EXPECT_EQ(Leggi(file), "prima");
}

TEST_F(CompostoDB, WebBodyGetsListWeb) {
    dm.web = true;
    dm.fileWeb = [](const std::string&, const std::string& f) {
        Scrivi(f, "COMPONENDO 0\r\n");
        return true;
    };
    getCompostoDB("C1", file, &dm, stato);
    // For a web body the VAR_SET line names WEB instead of desDBListino.
    EXPECT_EQ(Leggi(file), "VAR_SET cmp_listino=\"WEB\"\r\nSET_NAME \"C1\"\r\nCOMPONENDO 0\r\n");
}

TEST_F(CompostoDB, ErrorsGoOnAfterTheClosingLine) {
    // The reader throws, and the exception leaves getCompostoDB only after its closing log line.
    dm.leggiBlob = [](const std::string&, Righe&, bool&) -> int { throw std::runtime_error("db giù"); };
    EXPECT_THROW(getCompostoDB("C1", file, &dm, stato), std::runtime_error);
    Corpo(2, {"X"});
    // The target folder does not exist, so the write throws.
    EXPECT_THROW(getCompostoDB("C1", Cartella() + "manca/cmp.txt", &dm, stato), std::runtime_error);
    const auto log = Log();
    // Two calls, each with one opening and one closing line.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], "}// getCompostoDB");
    EXPECT_EQ(log[3], "}// getCompostoDB");
}

// The same through a data module over a real SQLite list.
class CompostoDBLista : public prova::HostTest {
protected:
    void SetUp() override {
        prova::HostTest::SetUp();
        Collega();
        // Temporary files used while reading the list go under the test folder.
        ImpostaBaseCartellaTemp(Cartella() + "tmp");
        ini = std::make_unique<TIniFile>(Cartella() + "sorvi.ini");
        test::ImpostaIniLingue(ini.get());
        lista = Cartella() + "lista.sqlite";
        ASSERT_TRUE(CreaListinoSQLite(lista, true));
        // C1 has a body of three LF-separated lines and Generico 1; VUOTO has a NULL body.
        Sql("insert into composti (Codice, Modello, CmpBlob, Generico) values "
            "('C1', 'M', 'PUSH' || char(10) || 'ELEMENTO \"è€\"' || char(10) || 'COMPONENDO 0', 1), "
            "('VUOTO', 'M', NULL, 0)");
        dm = std::make_unique<TDMMain>();
        dm->SettaConnessione("Provider=sqlite;Database=" + lista, 0);
        ASSERT_TRUE(dm->Connetti());
        stato.creato = true;
    }
    void TearDown() override {
        // The data module closes before the ini file and the temporary base it used are reset.
        dm.reset();
        test::ImpostaIniLingue(nullptr);
        ImpostaBaseCartellaTemp("");
        prova::HostTest::TearDown();
    }
    void Sql(const std::string& sql) {
        sorvi::prova::EseguiSql(lista, sql);
    }

    std::unique_ptr<TIniFile> ini;
    std::unique_ptr<TDMMain> dm;
    std::string lista;
    StatoScript stato;
};

TEST_F(CompostoDBLista, BodyOfTheListWritten) {
    const std::string file = Cartella() + "c1.txt";
    EXPECT_EQ(getCompostoDB("C1", file, dm.get(), stato), -1);
    // The VAR_SET line names the list as SQLITE: followed by the database path from the
    // connection.
    EXPECT_EQ(Leggi(file), "PUSH\r\nELEMENTO \"\xE8\x80\"\r\nSET_STATO Generico\r\nVAR_SET cmp_listino=\"SQLITE:" +
                               lista + "\"\r\nSET_NAME \"C1\"\r\nCOMPONENDO 0\r\n");
    // The NULL body of VUOTO gives the default creation script.
    EXPECT_EQ(getCompostoDB("VUOTO", file, dm.get(), stato), -1);
    EXPECT_EQ(Leggi(file).substr(0, 24), "// creazione da Listino\r");
    std::filesystem::remove(file);
    // A code with no row answers 0 and creates no file.
    EXPECT_EQ(getCompostoDB("MANCA", file, dm.get(), stato), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// ---- Template sections and pcf2 ------------------------------------------------------

class SezioniPcf : public prova::HostTest {};

TEST_F(SezioniPcf, HeadCopiedSectionsCollected) {
    const std::string modello = Cartella() + "m.txt";
    Scrivi(modello, "testa \xE8\r\n  //Preconfigurati no\r\n//Preconfigurati\r\nignorata _pcf\r\n//Pcf2\r\n"
                    "A X_pcf\r\nsenza\r\n//Pcf1 titolo\r\n  uno\r\n//Pcf2\r\nB Z_pcf\r\n");
    std::ostringstream out;
    Righe pcf1, pcf2 = {"gia"};
    // Only lines before the line that starts exactly with //Preconfigurati make up the head, so
    // the indented one stays head text. Afterwards, lines follow the last //Pcf1 or //Pcf2 line
    // seen: the //Pcf2 line without _pcf and the line before any section are dropped. New pcf2
    // lines are appended after what pcf2 already held.
    EXPECT_TRUE(LeggiSezioniPcf(modello, out, pcf1, pcf2));
    EXPECT_EQ(out.str(), "testa \xE8\r\n  //Preconfigurati no\r\n");
    EXPECT_EQ(pcf1, (Righe{"  uno"}));
    EXPECT_EQ(pcf2, (Righe{"gia", "A X_pcf", "B Z_pcf"}));
}

TEST_F(SezioniPcf, WithoutMarkerAllIsHead) {
    const std::string modello = Cartella() + "m.txt";
    // Without //Preconfigurati every line is head, //Pcf1 included, and LF input is written with
    // CR LF.
    Scrivi(modello, "a\n//Pcf1\nb _pcf\n");
    std::ostringstream out;
    Righe pcf1, pcf2;
    EXPECT_TRUE(LeggiSezioniPcf(modello, out, pcf1, pcf2));
    EXPECT_EQ(out.str(), "a\r\n//Pcf1\r\nb _pcf\r\n");
    EXPECT_TRUE(pcf1.empty());
    EXPECT_TRUE(pcf2.empty());
    // A missing template answers false rather than throwing.
    EXPECT_FALSE(LeggiSezioniPcf(Cartella() + "manca.txt", out, pcf1, pcf2));
}

TEST(AggiornaPcf2, ReplacesFromTheMarkerToTheEnd) {
    // Each marker and the rest of its line are replaced by its value (X by 600, Y by 720, Z by
    // 58); lines without a marker stay.
    Righe r = {"L = X_pcf vecchio", "H=Y_pcf", "nulla", "Z_pcf", "a Y_pcf b X_pcf c", "X_pcf Z_pcf"};
    AggiornaRighePcf2(r, "600", "720", "58");
    // X first: on a line holding both, the later marker may already be gone.
    EXPECT_EQ(r, (Righe{"L = 600", "H=720", "nulla", "58", "a 720", "600"}));
}

// ---- Menu tables and top level ----------------------------------------------------------

class MenuPcf : public prova::HostTest {
protected:
    void SetUp() override {
        prova::HostTest::SetUp();
        // A table under another name, with the same value 600, must never answer.
        ctl->AggiungiMenu("Altro", {{600.f, "no"}});
        ctl->AggiungiMenu("MenuX_pcf_lungo", {{600.f, "L60"}, {600.05f, "L60b"}, {900.f, "L90"}});
        // A second table with the same name is never consulted: its value 1 and its name mai are
        // not found below.
        ctl->AggiungiMenu("MenuX_pcf_lungo", {{1.f, "mai"}});
        Collega();
    }
};

TEST_F(MenuPcf, RealToNominal) {
    std::string t;
    // The table's name is its first 12 bytes.
    EXPECT_TRUE(RealeANominale("MenuX_pcf_lu", 600.04f, t));
    EXPECT_EQ(t, "L60");
    // 600.04 is close to both 600 and 600.05 and gets L60, the first entry; 899.95 is close enough
    // to 900, while 900.2 is not.
    EXPECT_TRUE(RealeANominale("MenuX_pcf_lu", 899.95f, t));
    EXPECT_EQ(t, "L90");
    EXPECT_FALSE(RealeANominale("MenuX_pcf_lu", 900.2f, t));
    EXPECT_FALSE(RealeANominale("MenuX_pcf_lu", 1.f, t));
    // The full name is longer than 12 bytes, so it matches no table.
    EXPECT_FALSE(RealeANominale("MenuX_pcf_lungo", 600.f, t));
    EXPECT_FALSE(RealeANominale("Manca", 600.f, t));
}

TEST_F(MenuPcf, NominalToReal) {
    float v = 0;
    EXPECT_TRUE(NominaleAReale("MenuX_pcf_lu", "L60b", v));
    EXPECT_FLOAT_EQ(v, 600.05f);
    // Nominal names match case-sensitively.
    EXPECT_FALSE(NominaleAReale("MenuX_pcf_lu", "l60", v));
    EXPECT_FALSE(NominaleAReale("MenuX_pcf_lu", "mai", v));
    EXPECT_FALSE(NominaleAReale("Manca", "L60", v));
}

class TopLevel : public prova::HostTest {};

TEST_F(TopLevel, ExactlyOneTopLevelElement) {
    Collega();
    // With no element there is no top level.
    EXPECT_FALSE(UnSoloTopLevel());
    Struttura* a = ctl->NuovoElemento("A");
    EXPECT_TRUE(UnSoloTopLevel());
    ctl->AggiungiFiglio(a, ctl->NuovoElemento("B"));
    // A child does not count as a top-level element.
    EXPECT_TRUE(UnSoloTopLevel());
    ctl->NuovoElemento("C");
    EXPECT_FALSE(UnSoloTopLevel());
}

// ---- ScriviPcf -----------------------------------------------------------------------

class Pcf : public prova::HostTest {
protected:
    void SetUp() override {
        prova::HostTest::SetUp();
        modello = Cartella() + "modello.txt";
        out = Cartella() + "out.pcf";
        Scrivi(modello, "// testa modello\r\nTesta 2\r\n//Preconfigurati\r\nignorata\r\n//Pcf1\r\n"
                        "      @sez1 = 1\r\n//Pcf2 qualcosa\r\nLarg X_pcf vecchio\r\nnessuna\r\nAlt Y_pcf\r\n"
                        "//Pcf1\r\n      @sez1b = 2\r\n");
    }
    void TearDown() override {
        // Every list and object the host handed out must have been released by the end of each
        // ScriviPcf test.
        EXPECT_EQ(ctl->ListeVive(), 0);
        EXPECT_EQ(ctl->OggettiVivi(), 0);
        EXPECT_THAT(ctl->Anomalie(), ::testing::IsEmpty());
        // The separator is process-wide and goes back to a point for later tests.
        ImpostaSeparatoreDecimale('.');
        prova::HostTest::TearDown();
    }
    static Righe Blocco(const std::string& nome, int n, const Righe& corpo) {
        // Each written element opens with Posiziona, its name and el plus its index in writing
        // order, and ends with the two //Pcf1 lines of the template, in order.
        Righe r = {"   Posiziona \"" + nome + "\" el" + std::to_string(n), "   {"};
        r.insert(r.end(), corpo.begin(), corpo.end());
        r.insert(r.end(), {"      @sez1 = 1", "      @sez1b = 2"});
        return r;
    }
    static Righe Coda(const std::string& x, const std::string& y, const std::string& z) {
        return {"   PuntiNotevoli",
                "   {",
                "       X = " + x,
                "       Y = " + y,
                "       Z = " + z,
                "       base_0 = [0, 0, 0]    alto_0 = [0, Y, 0]",
                "       base_1 = [0, 0, Z]    alto_1 = [0, Y, Z]",
                "       base_2 = [X, 0, Z]    alto_2 = [X, Y, Z]",
                "       base_3 = [X, 0, 0]    alto_3 = [X, Y, 0]",
                "   }",
                "}"};
    }
    static void Aggiungi(Righe& a, const Righe& b) { a.insert(a.end(), b.begin(), b.end()); }

    std::string modello;
    std::string out;
};

TEST_F(Pcf, NothingWithoutTemplateOrComposition) {
    Collega();
    Righe pcf2;
    int mostrato = 0;
    auto mostra = [&](TIngombLogica&) { ++mostrato; };
    // No element yet: false, and the dialog is never shown.
    EXPECT_FALSE(ScriviPcf("P", modello, out, pcf2, mostra));
    ctl->NuovoElemento("A");
    EXPECT_FALSE(ScriviPcf("P", Cartella() + "manca.txt", out, pcf2, mostra));
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(mostrato, 0);
}

TEST_F(Pcf, OneFixedElement) {
    Collega();
    Struttura* a = ctl->NuovoElemento("Armadio");
    ctl->Ancora(a, AnelloFisso);
    ctl->AggiungiNumero(a, "X", 600);
    ctl->AggiungiNumero(a, "Y", 720);
    ctl->AggiungiNumero(a, "Z", 580);
    // ScriviPcf writes with a point and must restore this comma afterwards.
    ImpostaSeparatoreDecimale(',');

    Righe pcf2;
    TIngombLogica visto;
    ASSERT_TRUE(ScriviPcf("P1", modello, out, pcf2, [&](TIngombLogica& l) {
        visto = l;
        EXPECT_EQ(SeparatoreDecimale(), '.');
        l.FormShow();
        EXPECT_TRUE(l.OKBtnClick());
    }));
    EXPECT_EQ(SeparatoreDecimale(), ',');
    // Sizes are X, Y and Z of the single fixed element with two decimals; XN, the nominal X,
    // starts equal to X.
    EXPECT_EQ(visto.X, "600.00");
    EXPECT_EQ(visto.Y, "720.00");
    EXPECT_EQ(visto.Z, "580.00");
    EXPECT_EQ(visto.XN, "600.00");

    Righe atteso = {"Elemento \"P1\"", "{", "// testa modello", "Testa 2"};
    Aggiungi(atteso, Blocco("Armadio", 0,
                            {"      @X_pcfW = 600.00", "      @Y_pcfW = 720.00", "      @Z_pcfW = 580.00",
                             "      @pcf_str = \"1\""}));
    atteso.push_back("   }");
    Aggiungi(atteso, Coda("600.00", "720.00", "580.00"));
    EXPECT_EQ(Leggi(out), Crlf(atteso));
    // No table: the nominal sizes are the real ones.
    EXPECT_EQ(pcf2, (Righe{"Larg 600.00", "Alt 720.00"}));
    // pcf_nome holds the element's writing index, so the first one is 0.
    EXPECT_EQ(ctl->NumeroElemento(a, "pcf_nome"), 0.f);
}

TEST_F(Pcf, CompositionWrittenInOrder) {
    // Not anchored: never written.
    ctl->NuovoElemento("Libero");
    Struttura* a = ctl->NuovoElemento("ArmadioBase");
    ctl->Ancora(a, AnelloFisso);
    ctl->ImpostaCorrente(a);
    // cmp_name, when present, is written in place of the element name.
    ctl->AggiungiTesto(a, "cmp_name", Utf8ToAnsi("Base è"));
    // The point is written as offsets added to base_0's components, and angolo as ang_y.
    ctl->AggiungiPunto(a, "base_0", {10.f, 20.5f, -3.f});
    ctl->AggiungiNumero(a, "angolo", -0.6f);
    // A text X_pcfR is ignored, while the numeric Y_pcfR, 720, wins over Y.
    ctl->AggiungiTesto(a, "X_pcfR", "non conta");
    ctl->AggiungiNumero(a, "X", 600);
    ctl->AggiungiNumero(a, "Y_pcfR", 720);
    ctl->AggiungiNumero(a, "Y", 1);
    ctl->AggiungiNumero(a, "Z", 580);
    // The extra true marks a value to copy as an @ line: a number, a quoted text and a point.
    ctl->AggiungiNumero(a, "H", 1.5f, true);
    ctl->AggiungiTesto(a, "Col", "rosso", true);
    ctl->AggiungiPunto(a, "P", {1.f, 2.f, 3.f}, true);
    // Relative lines are copied as given after the values.
    ctl->ImpostaRigheRelative(a, {"   rel A1", "rel A2"});

    Struttura* b = ctl->NuovoElemento("Anta");
    // In pcf_str the connection name is cut to its first nine characters: CONNESSIO.
    ctl->AggiungiCnt("CONNESSIONE_LUNGA");
    ctl->Ancora(b, AnelloConnesso, 1);
    ctl->AggiungiNumero(b, "X", 400);
    ctl->AggiungiNumero(b, "Y", 800);
    ctl->AggiungiNumero(b, "Z", 20);
    ctl->AggiungiFiglio(a, b);

    Struttura* c = ctl->NuovoElemento("Ripiano");
    ctl->Ancora(c, AnelloConnesso, 0);
    // The two parts are joined with a comma and a space in pcf_str.
    ctl->ImpostaDescrizioneConnessione(c, "Lato", "Sinistro");
    ctl->AggiungiNumero(c, "X_pcfR", 300.25f);
    ctl->AggiungiNumero(c, "Y", 18);
    ctl->AggiungiNumero(c, "Z", 600);
    ctl->AggiungiFiglio(b, c);

    Struttura* d = ctl->NuovoElemento("Maniglia");
    ctl->ImpostaCollega(d, a, 2, a, "vx", 0, b, "vy");
    // Maniglia is written because it is in the ordered list; its child MaiScritto is not.
    ctl->AggiungiFiglio(d, ctl->NuovoElemento("MaiScritto"));
    ctl->ImpostaOrdinato({d});

    Struttura* e = ctl->NuovoElemento("Zoccolo");
    ctl->Ancora(e, AnelloFisso);
    ctl->AggiungiNumero(e, "angolo", 0.4f);
    ctl->AggiungiNumero(e, "X", 100);

    ctl->AggiungiMenu("MenuX_pcf", {{1300.25f, "L130"}});
    ctl->AggiungiMenu("MenuY_pcf", {{800.f, "H80"}});
    Collega();

    Righe pcf2 = {"prima"};
    ASSERT_TRUE(ScriviPcf("PCF1", modello, out, pcf2, [&](TIngombLogica& l) {
        // X is the sum along Base, Anta and Ripiano: 600 + 400 + 300.25 = 1300.25. Y and Z are the
        // largest values, 800 and 600.
        EXPECT_EQ(l.X, "1300.25");
        EXPECT_EQ(l.Y, "800.00");
        EXPECT_EQ(l.Z, "600.00");
        EXPECT_EQ(l.XN, "600.00+400.00+300.25");
        l.FormShow();
        // FormShow turns the reals into names through MenuX_pcf and MenuY_pcf; Z has no table and
        // stays numeric.
        EXPECT_EQ(l.XN, "L130");
        EXPECT_EQ(l.YN, "H80");
        EXPECT_EQ(l.ZN, "600.00");
        DialoghiScriptati dialoghi;
        dialoghi.AttendiMessaggio("Situazione non Allineata");
        // OKBtnClick refuses with the scripted message until Nom2RealClick realigns the values,
        // and then it accepts.
        EXPECT_FALSE(l.OKBtnClick());
        l.Nom2RealClick();
        EXPECT_TRUE(l.OKBtnClick());
        EXPECT_TRUE(dialoghi.Completo());
    }));

    Righe atteso = {"Elemento \"PCF1\"", "{", "// testa modello", "Testa 2"};
    Aggiungi(atteso, Blocco("Base è", 0,
                            {"      @base_0.x = base_0.x + 10.00", "      @base_0.y = base_0.y + 20.50",
                             "      @base_0.z = base_0.z + -3.00", "      @ang_y = -0.60",
                             "      @X_pcfW = 600.00", "      @Y_pcfW = 720.00", "      @Z_pcfW = 580.00",
                             "      @pcf_str = \"-1\"", "      @H = 1.50", "      @Col = \"rosso\"",
                             "      @P = [1.00,2.00,3.00]"}));
    Aggiungi(atteso, {"   rel A1", "rel A2", "   }"});
    Aggiungi(atteso, Blocco("Anta", 1,
                            {"      @X_pcfW = 400.00", "      @Y_pcfW = 800.00", "      @Z_pcfW = 20.00",
                             "      @pcf_str = \"2;0;CONNESSIO\""}));
    atteso.push_back("   }");
    Aggiungi(atteso, Blocco("Ripiano", 2,
                            {"      @X_pcfW = 300.25", "      @Y_pcfW = 18.00", "      @Z_pcfW = 600.00",
                             "      @pcf_str = \"2;1;Lato, Sinistro\""}));
    atteso.push_back("   }");
    Aggiungi(atteso, Blocco("Maniglia", 3,
                            {"      @X_pcfW = 0.00", "      @Y_pcfW = 0.00", "      @Z_pcfW = 0.00",
                             "      @pcf_str = \"3;0;1;2;0;vx;\""}));
    atteso.push_back("   }");
    Aggiungi(atteso, Blocco("Zoccolo", 4,
                            {"      @X_pcfW = 100.00", "      @Y_pcfW = 0.00", "      @Z_pcfW = 0.00",
                             "      @pcf_str = \"1\""}));
    atteso.push_back("   }");
    // After Nom2RealClick, Y holds 800 without decimals, taken back from H80 through the table.
    Aggiungi(atteso, Coda("1300.25", "800", "600.00"));
    EXPECT_EQ(Leggi(out), Crlf(atteso));
    // The cmp_name text reaches the file as 8-bit bytes.
    EXPECT_NE(Leggi(out).find("\"Base \xE8\""), std::string::npos);
    // The new pcf2 lines go after the ones already there.
    EXPECT_EQ(pcf2, (Righe{"prima", "Larg L130", "Alt H80"}));
    // Zoccolo is the fifth element written, so its index is 4.
    EXPECT_EQ(ctl->NumeroElemento(e, "pcf_nome"), 4.f);
}

TEST_F(Pcf, LinkNeedsBothNumbers) {
    Struttura* a = ctl->NuovoElemento("A");
    ctl->Ancora(a, AnelloFisso);
    Struttura* x = ctl->NuovoElemento("X");  // never written: no pcf_nome
    Struttura* d = ctl->NuovoElemento("D");
    ctl->ImpostaCollega(d, a, 2, a, "vx", 2, x, "vy");
    Struttura* f = ctl->NuovoElemento("F");
    ctl->ImpostaCollega(f, a, 1, a, "vx", 2, a, "vz");
    ctl->ImpostaOrdinato({d, f});
    Collega();
    Righe pcf2;
    ASSERT_TRUE(ScriviPcf("P", modello, out, pcf2, [](TIngombLogica&) {}));
    const std::string t = Leggi(out);
    // D refers to x, which has no pcf_nome, so its link string is empty; F's string is written
    // with one empty field.
    EXPECT_NE(t.find("      @pcf_str = \"\"\r\n"), std::string::npos);
    EXPECT_NE(t.find("      @pcf_str = \"3;0;1;2;;vz\"\r\n"), std::string::npos);
}

TEST_F(Pcf, NoFixedElementMeansNoSize) {
    Struttura* a = ctl->NuovoElemento("A");
    ctl->AggiungiNumero(a, "X", 50);
    ctl->ImpostaOrdinato({a});
    Collega();
    Righe pcf2;
    ASSERT_TRUE(ScriviPcf("P", modello, out, pcf2, [](TIngombLogica& l) {
        EXPECT_EQ(l.X, "0.00");
        EXPECT_EQ(l.XN, "");
    }));
    const std::string t = Leggi(out);
    // With no fixed element, pcf_str has no value at all and every size is 0.00.
    EXPECT_NE(t.find("      @pcf_str = \r\n"), std::string::npos);
    EXPECT_NE(t.find("       X = 0.00\r\n"), std::string::npos);
}

TEST_F(Pcf, DialogTextsAsLeft) {
    Struttura* a = ctl->NuovoElemento("A");
    ctl->Ancora(a, AnelloFisso);
    ctl->AggiungiNumero(a, "X", 60);
    Collega();
    Righe pcf2;
    ASSERT_TRUE(ScriviPcf("P", modello, out, pcf2, [](TIngombLogica& l) {
        // Whatever the dialog leaves is written as it stands: X in the tail, and XN and YN in the
        // pcf2 lines, even when empty.
        l.X = "61";
        l.XN = "N61";
        l.YN = "";
    }));
    const std::string t = Leggi(out);
    EXPECT_NE(t.find("       X = 61\r\n       Y = 0.00\r\n"), std::string::npos);
    EXPECT_EQ(pcf2, (Righe{"Larg N61", "Alt "}));
}

TEST_F(Pcf, CycleAndDepthStop) {
    Struttura* a = ctl->NuovoElemento("A");
    ctl->Ancora(a, AnelloFisso);
    Struttura* b = ctl->NuovoElemento("B");
    ctl->AggiungiFiglio(a, b);
    // A cycle between A and B must not loop: each element is written only once.
    ctl->AggiungiFiglio(b, a);
    Struttura* catena = ctl->NuovoElemento("C0");
    ctl->Ancora(catena, AnelloFisso);
    Struttura* ultimo = catena;
    for (int i = 1; i < 12; ++i) {
        Struttura* s = ctl->NuovoElemento("C" + std::to_string(i));
        ctl->AggiungiFiglio(ultimo, s);
        ultimo = s;
    }
    Collega();
    Righe pcf2;
    ASSERT_TRUE(ScriviPcf("P", modello, out, pcf2, [](TIngombLogica&) {}));
    const std::string t = Leggi(out);
    // A is written once, at index 0. The chain from C0 stops after C9, ten levels deep, so C10 and
    // C11 never appear.
    EXPECT_NE(t.find("\"A\" el0"), std::string::npos);
    EXPECT_NE(t.find("\"B\" el1"), std::string::npos);
    EXPECT_EQ(t.find("\"A\" el2"), std::string::npos);
    EXPECT_NE(t.find("\"C0\" el2"), std::string::npos);
    EXPECT_NE(t.find("\"C9\" el11"), std::string::npos);
    EXPECT_EQ(t.find("\"C10\""), std::string::npos);
}

TEST_F(Pcf, WriteFailureRestoresSeparator) {
    Struttura* a = ctl->NuovoElemento("A");
    ctl->Ancora(a, AnelloFisso);
    Collega();
    ImpostaSeparatoreDecimale(',');
    Righe pcf2;
    // The write to a missing folder throws, yet the comma separator is back.
    EXPECT_THROW(ScriviPcf("P", modello, Cartella() + "manca/out.pcf", pcf2, [](TIngombLogica&) {}),
                 std::runtime_error);
    EXPECT_EQ(SeparatoreDecimale(), ',');
    // A throwing dialog also leaves the separator restored.
    EXPECT_THROW(ScriviPcf("P", modello, out, pcf2,
                           [](TIngombLogica&) { throw std::runtime_error("dialogo"); }),
                 std::runtime_error);
    EXPECT_EQ(SeparatoreDecimale(), ',');
}

}  // namespace
}  // namespace sorvi
