/*
 * Tests the code-query functions a host calls on a manager of configured lists, using real SQLite
 * list files built in a temporary folder. The fixture creates three lists and fills list 0 with a
 * code that has a picture, a sheet, objects and a script body. It stores one code in list 1's
 * database only, connects lists 0 and 1, and adds two hand-built tabs, so each test finds one code
 * per situation. Tests compare return values, host buffers, written files, returned blobs, and the
 * host's log and loaded scripts. Returned blobs carry a reference count and are released through a
 * unique_ptr deleter; text blobs are decoded from UTF-16LE.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/BmpProva.h"
#include "tests/support/SqlProva.h"
#include "tests/support/AlberoProva.h"
#include "plugin/Avvio.h"
#include "plugin/ImplItfCodice.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "foundation/ULingueMot.h"
#include "host/inoutdll/InOutDllControllo.h"
#include "platform/CartellaTemp.h"
#include "platform/CodePage.h"
#include "platform/DialoghiScriptati.h"
#include "platform/IniFile.h"

namespace sorvi::prova {
namespace {

namespace fs = std::filesystem;
namespace qc = QueryCodice;
using ::testing::Contains;
using ::testing::HasSubstr;
using json = nlohmann::json;

// Reads the whole file as raw bytes. A missing file opens a failed stream, so the iterator range
// is empty and the result is an empty string, which lets tests compare against expected contents
// without checking existence first.
std::string Leggi(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Testo(const Blob& b) { return std::string(b.begin(), b.end()); }

// The payload of a blob: its bytes as handed to the host.
std::string Bytes(IBlob* b) {
    // A null blob gives an empty string, so a failed call makes the comparison fail instead of
    // crashing the test.
    return b ? std::string(static_cast<const char*>(b->Data()), b->Size()) : std::string();
}

// A text blob's payload (UTF-16LE, ending with one U+0000) as UTF-8.
std::string TestoBlob(IBlob* b) {
    const std::string p = Bytes(b);
    std::u16string u;
    // Builds each unit little-endian from a byte pair (low | high << 8). For example, bytes 41 00
    // 00 00 give u"A\0", which becomes "A". An odd trailing byte is ignored.
    for (std::size_t i = 0; i + 1 < p.size(); i += 2)
        u.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[i]) | static_cast<unsigned char>(p[i + 1]) << 8));
    // Every text blob must end in exactly one terminator: the check fails on an empty payload, and
    // the terminator is removed before conversion.
    EXPECT_FALSE(u.empty());
    if (!u.empty()) {
        EXPECT_EQ(u.back(), u'\0');
        u.pop_back();
    }
    return Utf16ToUtf8(u);
}

// A blob the test owns (released at the end of the scope).
struct Rilascia {
    // Deleter that calls the blob's own Release instead of delete, because the blob's reference
    // count decides when it is freed.
    void operator()(IBlob* b) const {
        if (b) b->Release();
    }
};
using BlobTest = std::unique_ptr<IBlob, Rilascia>;

// Three configured lists: 0 and 1 open, 2 never opened. Tabs built by hand:
//   list 0, tab 0: "A1" (actions "AEB", every field set), "A2#X", "A3" (no sheet, no picture)
//   list 2, tab 1: "Z9" (its list is not open)
// In the databases only: "VUOTO" (list 0, empty body), "Q#1" (list 1).
class QueryCodiceListini : public ConMotore {
protected:
    // Order matters: the temporary base and ini file must exist before the lists are created, and
    // the list aliases must be set before Collega, so the manager built afterwards finds all three
    // lists.
    void SetUp() override {
        ConMotore::SetUp();
        ImpostaBaseCartellaTemp(cartella);
        ini = std::make_unique<TIniFile>(cartella + "sorvi.ini");
        test::ImpostaIniLingue(ini.get());
        // Saves the process values so TearDown can restore them; tests that clear SorviCreato then
        // cannot leak into later tests.
        processo = Processo();
        Processo().SorviCreato = true;
        Processo().NomeNonGraficato = "NonGraficato";

        // Each list gets its own SQLite file "l<i>.sqlite" under the test folder; list 2 is
        // created but never connected.
        for (int i = 0; i < 3; ++i) {
            liste[i] = cartella + "l" + std::to_string(i) + ".sqlite";
            ASSERT_TRUE(CreaListinoSQLite(liste[i], false));
        }
        PopolaListino0();
        // List 1's code "Q#1" is in no tab, so every answer about it must come from the database.
        Sql(1, "insert into composti (Codice, Modello, DescrEstesa, CmpBlob) values ('Q#1', '_', 'Quadro', 'RIGA');"
               "insert into infaus (Codice, Modello) values ('Q#1', '_');"
               "insert into infcomp (Codice, Modello, Azioni) values ('Q#1', '_', 'Z');"
               "insert into caratt (Codice, Descrizione) values (7, 'Colore');"
               "insert into valori (Codice, Descrizione, Caratt) values (71, 'Verde', 7);"
               "insert into legami (Codice, Modello, CodCaratt, CodValori) values ('Q#1', '_', 7, 71);");

        ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + liste[0]);
        ctl->ImpostaTesto("AliasListinoSecondario1", "Provider=sqlite;Database=" + liste[1]);
        ctl->ImpostaTesto("AliasListinoSecondario2", "Provider=sqlite;Database=" + liste[2]);
        Collega();
        // Built after Collega so it reads the three aliases; ContaDMMain must then report exactly
        // 3.
        g = std::make_unique<TGestore>(nullptr, false, false, SorgentiListini{});
        ASSERT_EQ(g->ContaDMMain(), 3);
        // Only lists 0 and 1 are connected, which is what makes "Z9" in list 2 the not-open case.
        ASSERT_TRUE(g->GetDMMain(0)->Connetti());
        ASSERT_TRUE(g->GetDMMain(1)->Connetti());

        TVistiPri* tab = nullptr;
        TVistiSec* nessuna = nullptr;
        // Receives the tab through the reference parameter tab; the second call below fills the
        // same variable with the other tab.
        g->TrovaOInserisciPri(1, 12, -1, -1, 0, -1, "Ante", "", "", "", tab, nessuna, 0, {}, false);
        TUser user;
        user[1] = "primo";
        user[5] = "quinto";
        // A1 carries the filter, the user fields 1 and 5, actions "AEB", a translation for
        // language id 2 and the attribute "ATT" that the query tests read back.
        a1 = tab->AddCarvalNoCheck("A1", "Anta uno", "MOD(E=1)", "P4", true, true, user, "AEB",
                                   Traduzioni({{2, "Door one"}}), "ATT", "Anta uno", false, false);
        // "Nota=con =uguale" shows that only the first '=' separates name from value: the query
        // returns "con =uguale".
        a1->SetCampiTecnici({"CodProduttore=PRD-1", "XReale=600", "Prezzo=12.5", "Nota=con =uguale"});
        tab->AddCarvalNoCheck("A2#X", "Anta due", "", "", false, true, TUser{}, "", {}, "", "Anta due", false, false);
        tab->AddCarvalNoCheck("A3", "Anta tre", "", "", false, false, TUser{}, "x", {}, "", "Anta tre", false, false);
        g->TrovaOInserisciPri(1, 12, -1, -1, 1, -1, "Altre", "", "", "", tab, nessuna, 2, {}, false);
        tab->AddCarvalNoCheck("Z9", "Chiusa", "", "", false, false, TUser{}, "E", {}, "", "Chiusa", false, false);
        // Clears the host call record left by the setup, so each test sees only its own calls.
        ctl->AzzeraChiamate();
    }

    // Undoes SetUp in reverse: the manager goes first while the process values it may read are
    // still set, then globals are restored.
    void TearDown() override {
        g.reset();
        Processo() = processo;
        test::ImpostaIniLingue(nullptr);
        ImpostaBaseCartellaTemp("");
        ConMotore::TearDown();
    }

    // The A1 body mixes a CRLF and a bare LF line and holds a quoted UTF-8 element; the script
    // tests check that it comes out uniform. Generico 1 on A1 produces the "SET_STATO Generico"
    // line.
    void PopolaListino0() {
        sqlite3* db = Apri(0);
        // Value 70 has leading blanks and a tab and a trailing CR, so the query must trim it to
        // "Rosso". 'L''altezza' is SQL quoting for one apostrophe. "Finitura" has no legami row
        // for A1.
        Esegui(db,
               "insert into composti (Codice, Modello, CmpBlob, Generico) values "
               "('A1', '_', 'PUSH' || char(13) || char(10) || 'ELEMENTO \"\xC3\xA8\xE2\x82\xAC\"' || char(10) || "
               "'COMPONENDO 0', 1), ('VUOTO', '_', NULL, 0), ('A3', '_', NULL, 0);"
               "insert into caratt (Codice, Descrizione) values (7, 'Colore'), (8, 'Finitura'), (9, 'user1'), "
               "(10, 'L''altezza');"
               "insert into valori (Codice, Descrizione, Caratt) values (70, ' \tRosso ' || char(13), 7), "
               "(90, 'dal listino', 9), (100, 'alta', 10);"
               "insert into legami (Codice, Modello, CodCaratt, CodValori) values ('A1', '_', 7, 70), "
               "('A1', '_', 9, 90), ('A1', '_', 10, 100);"
               "insert into lingue_lis (cod_lingua, desc_lingua, pos_lingua) values ('IT', 'Italiano', 1), "
               "('EN', 'English', 2);");
        // Kept in fields so tests compare written files and blobs with these exact bytes.
        immagine = BmpProva(4, 3);
        // The sheet ends in bytes 0, 1 and 2, so a text-mode or string-terminated write would be
        // caught.
        scheda = {'%', 'P', 'D', 'F', '-', '1', '.', '4', ' ', 0, 1, 2};
        // Twenty bytes, above the ten-byte limit under which an object is found but not written.
        oggetto = Blob(20, 'o');
        Legami(db, "update composti set BitMap = ?, TipoBitMap = 'bmp' where Codice = 'A1'", {immagine});
        // Its BitMapHtml is a distinct 2x2 bitmap, returned by picture kind 3.
        Legami(db, "insert into infcomp (Codice, Modello, Azioni, BitMapHtml) values ('A1', '_', 'AEB', ?)",
               {BmpProva(2, 2)});
        Legami(db, "insert into infaus (Codice, Modello, TipoSchedaTecnica, SchedaTecnica) values ('A1', '_', "
                   "'pdf', ?)", {scheda});
        // A2#X's sheet is a link: its text is returned instead of a file being written.
        const std::string link = "http://esempio/sch\xC3\xA8";
        Legami(db, "insert into infaus (Codice, Modello, TipoSchedaTecnica, SchedaTecnica) values ('A2#X', '_', "
                   "'lnk', ?)", {Blob(link.begin(), link.end())});
        // An existing infaus row with an empty sheet, distinct from A3, which has no row.
        Legami(db, "insert into infaus (Codice, Modello, TipoSchedaTecnica, SchedaTecnica) values ('VUOTO', '_', "
                   "'pdf', ?)", {Blob{}});
        // "../../fuori" tests that path separators in a stored name cannot place a file outside
        // the target folder.
        for (const char* nome : {"manuale", "../../fuori"})
            Legami(db, std::string("insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto, Oggetto) values "
                                   "('A1', '_', '") + nome + "', '.pdf', ?)", {oggetto});
        // Ten bytes: at the limit, so it counts as found but is never written.
        Legami(db, "insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto, Oggetto) values "
                   "('A1', '_', 'piccolo', '.txt', ?)", {Blob(10, 'p')});
        // Upper case with a trailing blank, so the program check must ignore both.
        Legami(db, "insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto, Oggetto) values "
                   "('A1', '_', 'setup', '.EXE ', ?)", {oggetto});
        sqlite3_close(db);
    }

    // Uses EXPECT because gtest's ASSERT macros can only be used in functions returning void.
    sqlite3* Apri(int lista) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(liste[lista].c_str(), &db), SQLITE_OK);
        return db;
    }
    // err stays null on success, and sqlite3_free of null does nothing, so the free is
    // unconditional.
    static void Esegui(sqlite3* db, const std::string& sql) {
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
    }
    // Binds each blob to parameters numbered from 1 in order. SQLITE_TRANSIENT makes SQLite copy
    // the bytes, so the temporary vectors passed in may die before the step.
    static void Legami(sqlite3* db, const std::string& sql, const std::vector<Blob>& blob) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        for (std::size_t i = 0; i < blob.size(); ++i)
            sqlite3_bind_blob(st, static_cast<int>(i + 1), blob[i].data(), static_cast<int>(blob[i].size()),
                              SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sql;
        sqlite3_finalize(st);
    }
    // Runs SQL on a list file after setup, for tests that change stored data.
    void Sql(int lista, const std::string& sql) { EseguiSql(liste[lista], sql); }

    // Keeps only each log line's text, dropping its level, so tests can match whole lines.
    std::vector<std::string> Log() const {
        std::vector<std::string> righe;
        for (const auto& [livello, testo] : ctl->RigheLog()) righe.push_back(testo);
        return righe;
    }

    // queryListino's answer and text.
    std::pair<int, std::string> Campo(const std::string& cod, const std::string& campo) {
        // Filled with 'x' so an answer written without its terminator would show up as trailing
        // 'x's in the returned text.
        char buf[DimensioneBufferHost];
        std::memset(buf, 'x', sizeof buf);
        const int r = qc::queryListino(g.get(), cod.c_str(), campo.c_str(), buf);
        return {r, buf};
    }

    std::unique_ptr<TIniFile> ini;
    ValoriProcesso processo;
    std::string liste[3];
    std::unique_ptr<TGestore> g;
    TCodMdl* a1 = nullptr;
    Blob immagine, scheda, oggetto;
    // Lives as long as the fixture and is not otherwise used in these tests.
    DialoghiScriptati dialoghi;
};

// ---- Without a manager, a missing code, a list not open -----------------------------

TEST_F(QueryCodiceListini, EveryQueryIsNeutralWithoutManagerMissingCodeOrListNotOpen) {
    // A manager pointer and a code; the three cases are no manager, an unknown code, and a code
    // whose list is not open.
    struct Caso {
        TGestore* g;
        const char* cod;
    };
    for (const Caso& c : {Caso{nullptr, "A1"}, Caso{g.get(), "MANCA"}, Caso{g.get(), "Z9"}}) {
        SCOPED_TRACE(c.cod);
        // Each call must leave this text in place when it answers 0.
        char buf[DimensioneBufferHost] = "intatto";
        const std::string file = cartella + "uscita.bmp";
        EXPECT_EQ(qc::findCmpName(c.g, c.cod), 0);
        EXPECT_EQ(qc::getCompostoDB(c.g, c.cod, file.c_str()), 0);
        EXPECT_EQ(qc::getSchedaTecnica(c.g, c.cod, buf), 0);
        EXPECT_EQ(qc::getImmagineDB(c.g, 0, c.cod, file.c_str(), 10, 10), 0);
        EXPECT_EQ(qc::getOggetto(c.g, c.cod, "manuale", cartella.c_str()), 0);
        EXPECT_EQ(qc::getCompostoDBBlob(c.g, c.cod), nullptr);
        EXPECT_EQ(qc::getImmagineDBBlobTipo(c.g, 0, 0, 0, c.cod), nullptr);
        EXPECT_STREQ(buf, "intatto");
        EXPECT_FALSE(fs::exists(file));
        // No query may leave a script in the temporary folder for these codes.
        EXPECT_FALSE(fs::exists(CartellaTemp() + "sorvi.bdm"));
    }
    EXPECT_TRUE(ctl->BdmCaricati().empty());
    // No manager gives a null tree blob.
    EXPECT_EQ(qc::GetSorviTreeJson(nullptr), nullptr);

    // The fields the tabs hold answer whatever the state of the list.
    char buf[DimensioneBufferHost] = "intatto";
    // getAzioni reads the tab, so "Z9" answers from its tab even though list 2 is closed.
    EXPECT_EQ(qc::getAzioni(nullptr, "A1", buf), 0);
    EXPECT_EQ(qc::getAzioni(g.get(), "MANCA", buf), 0);
    EXPECT_STREQ(buf, "intatto");
    EXPECT_EQ(qc::getAzioni(g.get(), "Z9", buf), 1);
    EXPECT_STREQ(buf, "E");
    EXPECT_EQ(qc::queryListino(nullptr, "A1", "SINO", buf), 0);
    EXPECT_STREQ(buf, "");  // emptied first
    EXPECT_EQ(Campo("MANCA", "SINO"), std::make_pair(0, std::string()));
    EXPECT_EQ(Campo("Z9", "Azioni"), std::make_pair(1, std::string("E")));
    // A characteristic lives in the list database, so it cannot be read from a closed list.
    EXPECT_EQ(Campo("Z9", "Colore"), std::make_pair(0, std::string()));
    // Codes are compared exactly.
    EXPECT_EQ(Campo("a1", "SINO").first, 0);
}

// ---- queryListino ---------------------------------------------------------------------

struct CasoCampo {
    // Field name passed to queryListino.
    const char* campo;
    // Expected return value: 1 found, 0 not found.
    int risposta;
    // Expected text in the host's 8-bit encoding.
    const char* valore;  // 8-bit
};

TEST_F(QueryCodiceListini, QueryListinoFieldsOfACode) {
    // User fields take the digit at index 4 of the name: "User15" reads user[1] = "primo", while
    // "User", "UserX" and "User7" give empty text but still answer 1. Field names are
    // case-sensitive: "prezzo" is no technical field, and lower-case "user1" falls through to the
    // characteristic with that description.
    const CasoCampo casi[] = {
        // The eleven technical fields: those not stored are empty.
        {"CodProduttore", 1, "PRD-1"}, {"XReale", 1, "600"}, {"YReale", 1, ""}, {"ZReale", 1, ""},
        {"Prezzo", 1, "12.5"}, {"CodLavorazione", 1, ""}, {"XLav", 1, ""}, {"YLav", 1, ""}, {"ZLav", 1, ""},
        {"FileSat", 1, ""}, {"Nota", 1, "con =uguale"},
        // User fields by their fifth character.
        {"User1", 1, "primo"}, {"User5", 1, "quinto"}, {"User2", 1, ""}, {"User7", 1, ""}, {"User", 1, ""},
        {"UserX", 1, ""}, {"User15", 1, "primo"},
        {"Filtro", 1, "MOD(E=1)"}, {"SINO", 1, "SI"}, {"Azioni", 1, "AEB"}, {"Attributo", 1, "ATT"},
        // No filter library: never visible through it.
        {"OkFiltroDaDll", 1, "NO"},
        {"DescrEstesa", 1, "Anta uno"},
        // Characteristics by description: trimmed value, quote bound as data, lower-case "user1".
        {"Colore", 1, "Rosso"}, {"L'altezza", 1, "alta"}, {"user1", 1, "dal listino"},
        {"Finitura", 0, ""}, {"Sconosciuto", 0, ""}, {"prezzo", 0, ""}, {"' or '1'='1", 0, ""},
    };
    // The trace names the field in any failure message.
    for (const CasoCampo& c : casi) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(Campo("A1", c.campo), std::make_pair(c.risposta, std::string(c.valore)));
    }
}

// "OkFiltroDaDll" is the manager's library answer: "SI" for exactly 1.
TEST_F(QueryCodiceListini, QueryListinoAsksTheFilterLibrary) {
    // With the flag on and no InOutDll variable set, the answer is 1, so "SI".
    g->m_con_filtro_dll = true;
    EXPECT_EQ(Campo("A1", "OkFiltroDaDll"), std::make_pair(1, std::string("SI"))) << "no InOutDll variable: 1";

    // The controlled filter library stands in for a real one; Azzera clears its state left by
    // earlier tests.
    ControlloInOutDll* dll = CaricaControlloInOutDll();
    ASSERT_NE(dll, nullptr);
    dll->Azzera();
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    dll->ImpostaAttributo("A1", "NUOVO");
    // Only answer 1 maps to "SI"; 0, 2 and -1 all give "NO", while queryListino itself still
    // returns 1.
    for (const auto& [risposta, atteso] : {std::pair{1, "SI"}, {0, "NO"}, {2, "NO"}, {-1, "NO"}}) {
        dll->ImpostaRispostaCodice("A1", risposta);
        EXPECT_EQ(Campo("A1", "OkFiltroDaDll"), std::make_pair(1, std::string(atteso))) << risposta;
    }
    const std::vector<ChiamataFiltro> ch = dll->Chiamate();
    ASSERT_FALSE(ch.empty());
    // The library is called with group "MOD", the start of A1's filter "MOD(E=1)", and with the
    // code itself.
    EXPECT_EQ(ch.back().grp, "MOD");
    EXPECT_EQ(ch.back().cod, "A1");
    EXPECT_EQ(a1->Attributo(), "ATT") << "the attribute the library writes is not kept";
}

TEST_F(QueryCodiceListini, QueryListinoDescriptionInTheHostLanguageOfTheList) {
    // Language id 2 is the one A1 has a translation for ("Door one").
    ASSERT_TRUE(g->GetDMMain(0)->m_lingue.SettaLinguaId(2));
    EXPECT_EQ(Campo("A1", "DescrEstesa"), std::make_pair(1, std::string("Door one")));
    // Not translated there: the description, as 8-bit text.
    a1->SetTraduzione(2, "");
    // With the translation cleared, the UTF-8 description is returned with its two-byte letter as
    // one 8-bit byte.
    a1->SetDescr("Anta \xC3\xA8");
    EXPECT_EQ(Campo("A1", "DescrEstesa"), std::make_pair(1, std::string("Anta \xE8")));
}

TEST_F(QueryCodiceListini, QueryListinoOnACodeInNoTabReadsItsOwnList) {
    // Every answer comes from list 1's own tables: legami/valori, infcomp and composti.
    EXPECT_EQ(Campo("Q#1", "Colore"), std::make_pair(1, std::string("Verde")));
    EXPECT_EQ(Campo("Q#1", "Azioni"), std::make_pair(1, std::string("Z")));
    EXPECT_EQ(Campo("Q#1", "DescrEstesa"), std::make_pair(1, std::string("Quadro")));
}

TEST_F(QueryCodiceListini, TextAnswersAreCutToTheHostBuffer) {
    // 2000 characters, far longer than the host buffer.
    a1->SetAzioni(std::string(2000, 'E'));
    std::vector<char> buf(DimensioneBufferHost + 16, '#');
    EXPECT_EQ(qc::getAzioni(g.get(), "A1", buf.data()), 1);
    // The text is cut to DimensioneBufferHost - 1 characters plus the terminator.
    EXPECT_EQ(std::strlen(buf.data()), DimensioneBufferHost - 1);
    // The byte just past the host buffer keeps its '#', so nothing is written beyond it.
    EXPECT_EQ(buf[DimensioneBufferHost], '#');
}

// ---- Technical sheet -------------------------------------------------------------------

TEST_F(QueryCodiceListini, SheetWrittenToTheTemporaryFolder) {
    // The sheet goes to the temporary folder as "scheda_sorvi." followed by the stored type.
    const std::string atteso = CartellaTemp() + "scheda_sorvi.pdf";
    {
        // A longer old file proves that the new write truncates instead of overwriting in place.
        std::ofstream(atteso) << "vecchia scheda piu' lunga di quella nuova";
    }
    char buf[DimensioneBufferHost] = "";
    EXPECT_EQ(qc::getSchedaTecnica(g.get(), "A1", buf), 1);
    EXPECT_EQ(std::string(buf), atteso);
    // Byte equality, including the trailing zero bytes, shows the sheet is written in binary mode.
    EXPECT_EQ(Leggi(atteso), Testo(scheda));
}

TEST_F(QueryCodiceListini, SheetLinkGivesItsText) {
    char buf[DimensioneBufferHost] = "";
    // A "lnk" sheet returns "lnk:" plus its text in 8-bit form, and writes no file.
    EXPECT_EQ(qc::getSchedaTecnica(g.get(), "A2#X", buf), 1);
    EXPECT_EQ(std::string(buf), "lnk:http://esempio/sch\xE8");
}

TEST_F(QueryCodiceListini, SheetMissingOrEmptyGivesNothing) {
    char buf[DimensioneBufferHost] = "intatto";
    // Both cases return 0 and leave the host buffer untouched.
    EXPECT_EQ(qc::getSchedaTecnica(g.get(), "A3", buf), 0);     // no infaus row
    EXPECT_EQ(qc::getSchedaTecnica(g.get(), "VUOTO", buf), 0);  // empty sheet
    EXPECT_STREQ(buf, "intatto");
}

TEST_F(QueryCodiceListini, SheetTypeCannotLeaveTheFolderAndAProgramIsRefused) {
    // A type that holds separators must not escape the temporary folder.
    Sql(0, "update infaus set TipoSchedaTecnica = '../../x/y' where Codice = 'A1'");
    char buf[DimensioneBufferHost] = "";
    EXPECT_EQ(qc::getSchedaTecnica(g.get(), "A1", buf), 1);
    const fs::path scritto(buf);
    EXPECT_EQ(scritto.parent_path().string() + "/", CartellaTemp());
    // Separators are dropped and dots kept: "../../x/y" becomes "....xy", so the name is
    // "scheda_sorvi.....xy".
    EXPECT_EQ(scritto.filename().string(), "scheda_sorvi.....xy");
    EXPECT_EQ(Leggi(buf), Testo(scheda));

    // Program types are refused however they are written: "Sh" in mixed case, "desktop. " with a
    // trailing dot and blank.
    for (const char* tipo : {"exe", "Sh", "desktop. "}) {
        SCOPED_TRACE(tipo);
        Sql(0, std::string("update infaus set TipoSchedaTecnica = '") + tipo + "' where Codice = 'A1'");
        std::strcpy(buf, "intatto");
        EXPECT_EQ(qc::getSchedaTecnica(g.get(), "A1", buf), 0);
        EXPECT_STREQ(buf, "intatto");
        EXPECT_FALSE(fs::exists(CartellaTemp() + "scheda_sorvi." + tipo));
    }
}

// ---- Pictures ----------------------------------------------------------------------------

TEST_F(QueryCodiceListini, PictureToAFileAsStoredOrDrawn) {
    const std::string file = cartella + "img.out";
    // getImmagineDB returns 0 even when it writes the file; kind 0 writes the stored bytes
    // unchanged.
    EXPECT_EQ(qc::getImmagineDB(g.get(), 0, "A1", file.c_str(), 50, 40), 0);
    EXPECT_EQ(Leggi(file), Testo(immagine));
    // Kind 1 draws a BMP of the requested 50 by 40.
    EXPECT_EQ(qc::getImmagineDB(g.get(), 1, "A1", file.c_str(), 50, 40), 0);
    const std::string disegnata = Leggi(file);
    EXPECT_EQ(disegnata.substr(0, 2), "BM");
    EXPECT_EQ(LatiBmp(disegnata), std::make_pair(50, 40));
    // The log line holds two blanks, the kind, the code and the file.
    EXPECT_THAT(Log(), Contains("  getImmagineDB 1 A1 " + file));
    EXPECT_THAT(Log(), Contains("  getImmagineDB trovato"));

    // A code without a picture, and one whose picture data is corrupt, write nothing.
    fs::remove(file);
    EXPECT_EQ(qc::getImmagineDB(g.get(), 0, "A3", file.c_str(), 50, 40), 0);
    // Replaces the picture with text, 'BM' followed by 80 hex digits, which cannot be decoded as a
    // bitmap.
    Sql(0, "update composti set BitMap = 'BM' || hex(zeroblob(40)) where Codice = 'A1'");
    // The drawing fails, so no file is created, and the call still returns 0.
    EXPECT_EQ(qc::getImmagineDB(g.get(), 1, "A1", file.c_str(), 50, 40), 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(QueryCodiceListini, PictureAsABlobOfEachKind) {
    BlobTest memorizzata(qc::getImmagineDBBlobTipo(g.get(), 0, 0, 0, "A1"));
    EXPECT_EQ(Bytes(memorizzata.get()), Testo(immagine));
    // The size arguments come in the opposite order to getImmagineDB's: 30, 20 gives a bitmap with
    // sides 20 by 30.
    BlobTest bitmap(qc::getImmagineDBBlobTipo(g.get(), 1, 30, 20, "A1"));
    EXPECT_EQ(LatiBmp(Bytes(bitmap.get())), std::make_pair(20, 30));
    // Kind 2 encodes PNG, checked by its eight-byte signature.
    BlobTest png(qc::getImmagineDBBlobTipo(g.get(), 2, 30, 20, "A1"));
    EXPECT_EQ(Bytes(png.get()).substr(0, 8), "\x89PNG\r\n\x1A\n");
    // Kind 3 returns the infcomp BitMapHtml picture, not the composti one.
    BlobTest html(qc::getImmagineDBBlobTipo(g.get(), 3, 0, 0, "A1"));
    EXPECT_EQ(Bytes(html.get()), Testo(BmpProva(2, 2)));
    // New with a count of 1: the host's one release frees it.
    ASSERT_NE(memorizzata, nullptr);
    // Release returning 0 shows the blob was created with a count of 1, so one release by the host
    // frees it.
    EXPECT_EQ(memorizzata.release()->Release(), 0u);

    EXPECT_EQ(qc::getImmagineDBBlobTipo(g.get(), 0, 0, 0, "A3"), nullptr);
    // An unknown kind gives null.
    EXPECT_EQ(qc::getImmagineDBBlobTipo(g.get(), 7, 10, 10, "A1"), nullptr);
}

// ---- Objects ------------------------------------------------------------------------------

TEST_F(QueryCodiceListini, ObjectExistsWithoutAPathAndNothingIsWritten) {
    // An empty folder only checks that the object exists, so even the program "setup" answers 1.
    EXPECT_EQ(qc::getOggetto(g.get(), "A1", "manuale", ""), 1);
    EXPECT_EQ(qc::getOggetto(g.get(), "A1", "setup", ""), 1);
    // Object names are matched exactly and bound as data: a different case or SQL text finds
    // nothing.
    EXPECT_EQ(qc::getOggetto(g.get(), "A1", "Manuale", ""), 0);
    EXPECT_EQ(qc::getOggetto(g.get(), "A1", "' or '1'='1", ""), 0);
    // A2#X has no objects.
    EXPECT_EQ(qc::getOggetto(g.get(), "A2#X", "manuale", ""), 0);
}

TEST_F(QueryCodiceListini, ObjectWrittenIntoTheFolderUnderACleanedName) {
    // Objects go to a separate subfolder so the listing at the end sees only what was written.
    const std::string dir = cartella + "oggetti";
    fs::create_directories(dir);
    // A folder without a trailing separator gets one; the file is named code, '_', object name,
    // then the stored type (which holds its dot).
    EXPECT_EQ(qc::getOggetto(g.get(), "A1", "manuale", dir.c_str()), 1);  // no trailing "/"
    EXPECT_EQ(Leggi(dir + "/A1_manuale.pdf"), Testo(oggetto));
    // The stored name's separators are dropped: the file stays in the folder.
    EXPECT_EQ(qc::getOggetto(g.get(), "A1", "../../fuori", (dir + "/").c_str()), 1);
    // Traced: "../../fuori" loses its '/' characters, leaving "....fuori", so the file is
    // "A1__....fuori.pdf" with a single underscore, i.e. "A1_....fuori.pdf".
    EXPECT_EQ(Leggi(dir + "/A1_....fuori.pdf"), Testo(oggetto));
    // Ten bytes or fewer: found, never written.
    EXPECT_EQ(qc::getOggetto(g.get(), "A1", "piccolo", dir.c_str()), 1);
    // A program is refused.
    EXPECT_EQ(qc::getOggetto(g.get(), "A1", "setup", dir.c_str()), 0);
    // Letters beyond ASCII: the file bears the host's 8-bit bytes, the name it looks for.
    Sql(0, "insert into composti (Codice, Modello) values ('C\xC3\xA8', '_');"
           "insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto, Oggetto) values "
           "('C\xC3\xA8', '_', 'M\xC3\xA8la\xE2\x82\xAC', '.txt', 'oggetto di prova')");
    // Code and name arrive in the host's 8-bit encoding and must match the UTF-8 rows stored in
    // the database.
    EXPECT_EQ(qc::getOggetto(g.get(), "C\xE8", "M\xE8la\x80", dir.c_str()), 1);
    EXPECT_EQ(Leggi(dir + "/C\xE8_M\xE8la\x80.txt"), "oggetto di prova");

    // Exactly three files: "piccolo" and "setup" were found but not written, and nothing was
    // written in the parent folder.
    std::vector<std::string> nomi;
    for (const auto& e : fs::directory_iterator(dir)) nomi.push_back(e.path().filename().string());
    std::sort(nomi.begin(), nomi.end());
    EXPECT_EQ(nomi, (std::vector<std::string>{"A1_....fuori.pdf", "A1_manuale.pdf", "C\xE8_M\xE8la\x80.txt"}));
    EXPECT_FALSE(fs::exists(cartella + "fuori.pdf"));
}

// ---- Command scripts -----------------------------------------------------------------------

TEST_F(QueryCodiceListini, ScriptFileIsEightBitCrLfAndOnlyInTheCreatedState) {
    // The file is 8-bit with CRLF on every line. SET_STATO, VAR_SET (list path) and SET_NAME are
    // inserted before the last body line "COMPONENDO 0".
    const std::string file = cartella + "a1.cmp";
    EXPECT_EQ(qc::getCompostoDB(g.get(), "A1", file.c_str()), 1);
    EXPECT_EQ(Leggi(file), "PUSH\r\nELEMENTO \"\xE8\x80\"\r\nSET_STATO Generico\r\nVAR_SET cmp_listino=\"SQLITE:" +
                               liste[0] + "\"\r\nSET_NAME \"A1\"\r\nCOMPONENDO 0\r\n");
    // The log line has two blanks between the code and the file.
    EXPECT_THAT(Log(), Contains("{ getCompostoDB A1  " + file));

    fs::remove(file);
    // Outside the created state the call still answers 1 but writes no file.
    Processo().SorviCreato = false;
    EXPECT_EQ(qc::getCompostoDB(g.get(), "A1", file.c_str()), 1);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(QueryCodiceListini, ScriptBlobIsUtf16AndNeedsNeitherTheCreatedStateNorAFile) {
    // The blob path does not depend on the created state.
    Processo().SorviCreato = false;
    BlobTest b(qc::getCompostoDBBlob(g.get(), "A1"));
    // Unlike the file, the blob keeps the letters as UTF-8 after decoding, with the same inserted
    // lines and CRLF endings.
    EXPECT_EQ(TestoBlob(b.get()), "PUSH\r\nELEMENTO \"\xC3\xA8\xE2\x82\xAC\"\r\nSET_STATO Generico\r\n"
                                  "VAR_SET cmp_listino=\"SQLITE:" + liste[0] +
                                      "\"\r\nSET_NAME \"A1\"\r\nCOMPONENDO 0\r\n");
    EXPECT_THAT(Log(), Contains("{ getCompostoDBBlob A1"));

    // An empty body becomes the default creation script, named after the code.
    BlobTest vuoto(qc::getCompostoDBBlob(g.get(), "VUOTO"));
    // An empty body yields the default creation script, using the NomeNonGraficato set in SetUp.
    const std::string t = TestoBlob(vuoto.get());
    EXPECT_EQ(t.rfind("// creazione da Listino\r\n", 0), 0u) << t;
    EXPECT_THAT(t, HasSubstr("ELEMENTO NonGraficato\r\n"));
    EXPECT_THAT(t, HasSubstr("SET_NAME \"VUOTO\"\r\n"));
}

TEST_F(QueryCodiceListini, FindCmpNameLoadsTheScriptOfACodeWithActionE) {
    // A1's actions contain a capital 'E', so its script is written to sorvi.bdm in the temporary
    // folder and handed to the host to load.
    EXPECT_EQ(qc::findCmpName(g.get(), "A1"), 1);
    const std::string bdm = CartellaTemp() + "sorvi.bdm";
    EXPECT_THAT(Leggi(bdm), HasSubstr("SET_NAME \"A1\"\r\n"));
    EXPECT_EQ(ctl->BdmCaricati(), std::vector<std::string>{bdm});

    // No capital E: found, nothing written or loaded.
    ctl->AzzeraChiamate();
    fs::remove(bdm);
    // A3's actions "x" and A1's lower-case "aeb" still answer 1 but write and load nothing.
    EXPECT_EQ(qc::findCmpName(g.get(), "A3"), 1);
    a1->SetAzioni("aeb");
    EXPECT_EQ(qc::findCmpName(g.get(), "A1"), 1);
    EXPECT_FALSE(fs::exists(bdm));
    EXPECT_EQ(ctl->BdmCaricati().size(), 1u);  // only the first call's
}

// The host is handed the script file's own bytes, also when the temporary
// folder's name holds letters beyond ASCII.
TEST_F(QueryCodiceListini, FindCmpNameHandsTheHostTheFilesOwnBytes) {
    // The folder name holds UTF-8 bytes beyond ASCII.
    fs::create_directories(cartella + "t\xC3\xA9mp");
    ImpostaBaseCartellaTemp(cartella + "t\xC3\xA9mp");
    const std::string bdm = CartellaTemp() + "sorvi.bdm";
    EXPECT_EQ(qc::findCmpName(g.get(), "A1"), 1);
    EXPECT_TRUE(fs::exists(bdm));
    // The host receives the path exactly as the file exists on disk, with no 8-bit conversion.
    EXPECT_EQ(ctl->BdmCaricati(), std::vector<std::string>{bdm});
}

TEST_F(QueryCodiceListini, FindCmpNameNeverLeavesAStaleScriptOutsideTheCreatedState) {
    const std::string bdm = CartellaTemp() + "sorvi.bdm";
    // A leftover script from an earlier run.
    std::ofstream(bdm) << "VECCHIO";
    Processo().SorviCreato = false;
    EXPECT_EQ(qc::findCmpName(g.get(), "A1"), 1);
    // Outside the created state, the leftover sorvi.bdm is removed rather than left for the host.
    EXPECT_FALSE(fs::exists(bdm));
}

// ---- Tree dump and codes sharing a visible code ------------------------------------------------

TEST_F(QueryCodiceListini, TreeJsonBlobParsesBackToTheDump) {
    // The dump returned as a UTF-16 text blob.
    BlobTest b(qc::GetSorviTreeJson(g.get()));
    ASSERT_NE(b, nullptr);
    std::vector<std::string> righe;
    g->ScriviGestJson(righe);
    std::string atteso;
    // Each line, the last included, ends in CRLF.
    for (const std::string& r : righe) atteso += r + "\r\n";
    const std::string testo = TestoBlob(b.get());
    EXPECT_EQ(testo, atteso);
    const json j = json::parse(testo);
    // The two hand-built tabs, in order.
    ASSERT_EQ(j.at("primaria").size(), 2u);
    EXPECT_EQ(j["primaria"][0]["Descrizione"], "Ante");
}

// Whether the manager has its search of the codes sharing a visible code.
template <class G>
constexpr bool HaRicercaCancelletto = requires(const G& x) { x.CercaCodiciCancelletto(std::string(), 0, std::string()); };

TEST_F(QueryCodiceListini, CompostiCancellettoKeepsItsTextUntilTheNextCall) {
    qc::StatoContainerCodice stato;
    // Looks for codes whose visible part is "A2".
    const char* t = qc::GetCompostiCancelletto(g.get(), stato, "A2", 0, "");
    ASSERT_NE(t, nullptr);
    const std::string primo = t;
    // The manager's search: the codes whose visible part is "A2".
    if constexpr (HaRicercaCancelletto<TGestore>) {
        EXPECT_EQ(primo, "A2#X");
    }
    // Other queries leave it alone.
    char buf[DimensioneBufferHost];
    qc::getAzioni(g.get(), "A1", buf);
    qc::queryListino(g.get(), "A1", "Colore", buf);
    // The text lives in the caller's stato, so other queries do not change it and the pointer
    // stays valid.
    EXPECT_EQ(std::string(t), primo);
    EXPECT_EQ(t, stato.testoCancelletto.c_str());

    stato.testoCancelletto = "vecchio";
    // With no manager, the stored text is cleared and an empty string is returned.
    EXPECT_STREQ(qc::GetCompostiCancelletto(nullptr, stato, "A2", 0, ""), "");
    EXPECT_EQ(stato.testoCancelletto, "");
}

TEST(TestoVirgole, QuotesItemsWithBlanksCommasOrQuotes) {
    using V = std::vector<std::string>;
    // Items are joined with commas; an item holding a blank, tab, comma or quote is put in quotes,
    // with inner quotes doubled. Bytes beyond ASCII need no quoting.
    EXPECT_EQ(qc::TestoVirgole(V{}), "");
    EXPECT_EQ(qc::TestoVirgole(V{"A2#X"}), "A2#X");
    EXPECT_EQ(qc::TestoVirgole(V{"A2#X", "A2#Y", "A2"}), "A2#X,A2#Y,A2");
    EXPECT_EQ(qc::TestoVirgole(V{"a b", "c,d", "e\"f", "g\th", "caff\xC3\xA8"}),
              "\"a b\",\"c,d\",\"e\"\"f\",\"g\th\",caff\xC3\xA8");
}

TEST(NomeFileEseguibile, ProgramsScriptsAndLaunchers) {
    struct Caso {
        const char* nome;
        bool eseguibile;
    };
    // Matching ignores case and trailing dots and blanks ("a.exe. . "), and only the last
    // extension counts ("a.pdf.bat" is a program, "a.exe.pdf" is not). A name without a dot, an
    // empty name, and "a." are not programs.
    for (const Caso& c : {Caso{"a.exe", true}, Caso{"a.EXE", true}, Caso{"a.exe. . ", true}, Caso{"a.pdf.bat", true},
                          Caso{"a.sh", true}, Caso{"a.desktop", true}, Caso{"a.lnk", true}, Caso{"a.pdf", false},
                          Caso{"a.exe.pdf", false}, Caso{"exe", false}, Caso{"", false}, Caso{"a.", false}}) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(qc::NomeFileEseguibile(c.nome), c.eseguibile);
    }
}

}  // namespace
}  // namespace sorvi::prova
