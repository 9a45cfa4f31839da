/*
 * Checks that CreaListinoSQLite builds a SQLite list whose tables, columns, declared types, NOT
 * NULL flags, defaults, keys and secondary indexes match a structure written out by hand in
 * Attese. It also checks that the list gets its version and seed rows. Each NuovoListino test
 * creates the list in its own temporary folder with scripted dialogs in place, and
 * dialoghi_.Completo() must hold after each call. The failure tests check that an existing target,
 * an unusable folder, a failing script or a name with no file part leave the folder exactly as it
 * was. The last tests cover LeggiVersioneTabelle and TipoDichiaratoBase on their own.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/SqliteRisorse.h"
#include "foundation/StrutturaListino.h"
#include "platform/DialoghiScriptati.h"
#include "tests/support/SqlProva.h"
#include "tests/support/CartellaProva.h"

namespace fs = std::filesystem;
using namespace sorvi;

using sorvi::prova::ApriDb;
using sorvi::prova::RigheDb;

namespace {

// A fresh folder per test, removed afterwards, and what it holds.
class CartellaTemp : public sorvi::prova::CartellaProva {
public:
    // Sorted, so two listings compare equal whatever order the directory yields. An empty result
    // means the creation left nothing behind, and a before and after comparison shows nothing was
    // added or removed.
    std::vector<std::string> Voci() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(Percorso())) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

using Db = SqliteDb;

// Answers "<no row>" for an empty result, so a missing row fails an EXPECT_EQ with a readable
// value instead of indexing past the end.
std::string Uno(sqlite3* db, const std::string& sql) {
    auto r = RigheDb(db, sql);
    return r.empty() ? "<no row>" : r[0][0];
}

// Runs sql; answers SQLite's result code.
int Esegui(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

// ---- the expected structure, written out independently of the code under test ----

struct Col {
    std::string nome;
    std::string tipo;  // script spelling
    // When true, table_info must report notnull 1 and the table text must read " NOT NULL". When
    // false, it must report 0 and the text must read " NULL".
    bool nn = false;
    // Compared with table_info's dflt_value as RigheDb renders it; "NULL" means no default, just
    // as the seed-row checks read an SQL null as "NULL".
    std::string dflt = "NULL";
    // When set, the table text must hold the column's declaration followed at once by CONSTRAINT
    // [name] DEFAULT.
    std::string vincolo = {};  // named default constraint
};
struct Tab {
    std::string nome;
    std::vector<Col> colonne;
    // Name of the PRIMARY KEY constraint; empty means the table text must contain no PRIMARY KEY
    // at all.
    std::string chiave;
    // Key columns in key order, which is the order of table_info's pk positions and not the order
    // in which the columns are declared.
    std::vector<std::string> colonneChiave;
};

// Appends the columns prefisso+da through prefisso+a inclusive, e.g. ("Descr", 1, 10) gives ten
// columns, Descr1 to Descr10. They all share one type, NOT NULL flag and default, and none has a
// named constraint.
void Serie(std::vector<Col>& v, const std::string& prefisso, int da, int a, const std::string& tipo, bool nn = false,
           const std::string& dflt = "NULL") {
    for (int i = da; i <= a; ++i) v.push_back({prefisso + std::to_string(i), tipo, nn, dflt});
}

// Tables are listed in creation order and their columns in declaration order. The tests compare
// positions, so reordering anything here breaks them.
std::vector<Tab> Attese() {
    // Types keep the script's own spelling, brackets and spaces included, because the table text
    // is searched for each declaration verbatim.
    const std::string V30 = "[VARCHAR] (30)", V15 = "[VARCHAR] (15)", N255 = "[NVARCHAR] (255)";
    std::vector<Tab> t;
    {
        Tab a{"attributi", {{"Codice", V30, true}, {"Descrizione", N255}}, "PK_attributi", {"Codice"}};
        Serie(a.colonne, "Descr", 1, 10, N255);
        for (Col c : std::vector<Col>{{"FontName", "[VARCHAR] (255)"},
                                      {"FontSize", "[SMALLINT]"},
                                      {"FontColor", "[INT]"},
                                      {"FontBold", "[BIT]"},
                                      {"FontItalic", "[BIT]"},
                                      {"FontUnderline", "[BIT]"},
                                      {"FontStrike", "[BIT]"},
                                      {"BackgroundColor", "[INT]"}})
            a.colonne.push_back(c);
        t.push_back(a);
    }
    {
        // Vis is NOT NULL with default 1 under the named constraint DF_caratt_Vis;
        // DefaultsFillWhatAnInsertLeavesOut and NotNullColumnsRefuseNull both depend on this.
        Tab c{"caratt",
              {{"Codice", "[INT]", true},
               {"Descrizione", "[NVARCHAR] (30)"},
               {"Gruppo", "[INT]"},
               {"Vis", "[BIT]", true, "1", "DF_caratt_Vis"}},
              "PK_caratt",
              {"Codice"}};
        Serie(c.colonne, "Descr", 1, 10, N255);
        t.push_back(c);
    }
    // Generico is nullable but defaults to 0 under DF_Generico. Codice and Modello, the key, are
    // the only NOT NULL columns.
    t.push_back({"composti",
                 {{"Codice", V30, true},
                  {"Modello", V15, true},
                  {"BitMap", "[IMAGE]"},
                  {"CmpBlob", "[TEXT]"},
                  {"Vis", "[BIT]"},
                  {"DescrRidotta", V15},
                  {"DescrEstesa", N255},
                  {"Filtro", "[VARCHAR] (255)"},
                  {"FiltroP4", "[VARCHAR] (5000)"},
                  {"FiltroModalita", "[VARCHAR] (255)"},
                  {"FiltroEsteso", "[VARCHAR] (255)"},
                  {"Attributo", "[VARCHAR] (255)"},
                  {"Azioni", V15},
                  {"DataCreazione", "[DATETIME]"},
                  {"TipoBitMap", "[VARCHAR] (5)"},
                  {"Generico", "[INT]", false, "0", "DF_Generico"}},
                 "PK_composti",
                 {"Codice", "Modello"}});
    // The key constraint's name, PK_DIFFDBLOG, is not derived from the table name, and its key
    // column data_versione is not declared NOT NULL.
    t.push_back({"DIFFDBLOG_BRASK",
                 {{"data_versione", "[DATETIME]"},
                  {"versione", "[INT]"},
                  {"minor", "[INT]"},
                  {"applicazione", "[VARCHAR] (64)"},
                  {"nota", "[VARCHAR] (255)"}},
                 "PK_DIFFDBLOG",
                 {"data_versione"}});
    t.push_back({"gruppi", {{"Codice", "[INT]", true}, {"Descrizione", "[NVARCHAR] (30)"}}, "PK_gruppi", {"Codice"}});
    t.push_back({"immagini",
                 {{"Codice", V30, true}, {"Versione", V30, true}, {"TipoImmagine", "[VARCHAR] (5)"}, {"Immagine", "[IMAGE]"}},
                 "PK_immagini",
                 {"Codice", "Versione"}});
    {
        Tab i{"infaus",
              {{"Codice", V30, true},
               {"Modello", V15, true},
               {"CodProduttore", V15},
               {"XReale", "[FLOAT]"},
               {"YReale", "[FLOAT]"},
               {"ZReale", "[FLOAT]"},
               {"Prezzo", "[FLOAT]"},
               {"CodLavorazione", V30},
               {"XLav", "[FLOAT]"},
               {"YLav", "[FLOAT]"},
               {"ZLav", "[FLOAT]"},
               {"FileSat", V15},
               {"Nota", "[VARCHAR] (80)"},
               {"SchedaTecnica", "[IMAGE]"},
               {"TipoSchedaTecnica", "[VARCHAR] (10)"},
               {"Foto", "[IMAGE]"},
               {"TipoFoto", "[VARCHAR] (10)"}},
              "PK_infaus",
              {"Codice", "Modello"}};
        Serie(i.colonne, "User", 1, 5, "[NVARCHAR] (100)");
        Serie(i.colonne, "Descr", 1, 10, N255);
        t.push_back(i);
    }
    // The last five columns leave the bracketed form: a quoted 'IMAGE', a lowercase varchar(50)
    // and a bare FLOAT. TipoDichiaratoBase reduces both these and the stored types to the same
    // base.
    t.push_back({"infcomp",
                 {{"Codice", V30, true},
                  {"Modello", V15, true},
                  {"Azioni", V15},
                  {"Connessioni", "[VARCHAR] (100)"},
                  {"BitMapHtml", "'IMAGE'"},
                  {"rad_misure", "varchar(50)"},
                  {"rad_def1", "FLOAT"},
                  {"rad_def2", "FLOAT"},
                  {"rad_def3", "FLOAT"}},
                 "PK_infcomp",
                 {"Codice", "Modello"}});
    t.push_back({"legami",
                 {{"Codice", V30, true}, {"Modello", V15, true}, {"CodCaratt", "[INT]", true}, {"CodValori", "[INT]", true}},
                 "PK_legami",
                 {"Codice", "Modello", "CodCaratt", "CodValori"}});
    t.push_back({"lingue_lis",
                 {{"cod_lingua", "[CHAR] (2)", true},
                  {"desc_lingua", "[NVARCHAR] (30)", true},
                  {"pos_lingua", "[INTEGER]", true},
                  {"cod_gest", "[VARCHAR] (10)"}},
                 "PK_lingue_lis",
                 {"cod_lingua"}});
    t.push_back({"oggetti",
                 {{"Codice", V30, true},
                  {"Modello", V15, true},
                  {"NomeOggetto", "[NVARCHAR] (15)", true},
                  {"TipoOggetto", "[VARCHAR] (10)", true},
                  {"Oggetto", "[IMAGE]", true}},
                 "PK_oggetti",
                 {"Codice", "Modello", "NomeOggetto"}});
    // The one table without a key, so 17 tables yield the 16 key autoindexes counted in
    // IndexesAreTheKeysAndTheTabTreeLookups.
    t.push_back({"opzioni",
                 {{"IdxPrimaria", "[INT]"},
                  {"TabRagni", V30},
                  {"DefInclusive", "[BIT]"},
                  {"PathRec", V30},
                  {"BitMap", "[IMAGE]"}},
                 "",
                 {}});
    {
        // The key has eleven columns, ValPri, ValSec, Codice and Val2 to Val9, leaving out Ordine
        // and Val10. Val2 to Val9 are NOT NULL with default 0, so a row inserted without them
        // still has a complete key.
        Tab o{"OrdineCodici",
              {{"ValPri", "[INTEGER]", true},
               {"ValSec", "[INTEGER]", true},
               {"Codice", V30, true},
               {"Ordine", "[INTEGER]", true}},
              "PK_OrdineCodici2018",
              {"ValPri", "ValSec", "Codice", "Val2", "Val3", "Val4", "Val5", "Val6", "Val7", "Val8", "Val9"}};
        Serie(o.colonne, "Val", 2, 9, "[INTEGER]", true, "0");
        // Val10 is nullable with no default, so it stays null when left out.
        o.colonne.push_back({"Val10", "[INTEGER]"});
        t.push_back(o);
    }
    // ragni and ragni2 share one shape; only the table name and the key constraint name differ.
    for (const char* r : {"ragni", "ragni2"})
        t.push_back({r,
                     {{"CodValore", "[INT]", true}, {"CodCaratt", "[INT]", true}},
                     std::string("PK_") + r,
                     {"CodValore", "CodCaratt"}});
    {
        Tab v{"valori",
              {{"Codice", "[INT]", true}, {"Descrizione", "[NVARCHAR] (30)"}, {"Caratt", "[INT]"}, {"Ordine", "[INT]"}},
              "PK_valori",
              {"Codice"}};
        Serie(v.colonne, "Descr", 1, 10, N255);
        t.push_back(v);
    }
    t.push_back({"legami_generici",
                 {{"Codice", V30, true},
                  {"Modello", V15, true},
                  {"CodCaratt", "[INT]", true},
                  {"CodValori", "[INT]", true},
                  {"Nota", "[VARCHAR] (255)"}},
                 "PK_legami_generici",
                 {"Codice", "Modello", "CodCaratt", "CodValori"}});
    return t;
}

// Table names in creation order, compared both with sqlite_master and with NomiTabelleListino.
std::vector<std::string> NomiAttesi() {
    std::vector<std::string> v;
    for (const auto& t : Attese()) v.push_back(t.nome);
    return v;
}

// Each test gets a fresh folder and scripted dialogs. Crea fills file_ with the path it used.
class NuovoListino : public ::testing::Test {
protected:
    // Creates a list in the test folder and opens it.
    Db Crea(bool senzaDati, const std::string& nome = "listino.sqlite") {
        file_ = cartella_.File(nome);
        // Creation must answer true, and the dialogs must be complete afterwards.
        EXPECT_TRUE(CreaListinoSQLite(file_, senzaDati));
        EXPECT_TRUE(dialoghi_.Completo());
        return ApriDb(file_);
    }
    CartellaTemp cartella_;
    DialoghiScriptati dialoghi_;
    std::string file_;
};

// ---- the structure, read back from the database ----

TEST_F(NuovoListino, TablesInCreationOrder) {
    auto db = Crea(true);
    std::vector<std::string> presenti;
    // Ordering sqlite_master by rowid gives the order in which the tables were created.
    for (auto& r : RigheDb(db.get(), "select name from sqlite_master where type='table' order by rowid"))
        presenti.push_back(r[0]);
    EXPECT_EQ(presenti, NomiAttesi());
    EXPECT_EQ(NomiTabelleListino(), NomiAttesi());
    // The statement count equals the 17 tables of Attese.
    EXPECT_EQ(IstruzioniCreazione().size(), 17u);
}

TEST_F(NuovoListino, EveryTableHasItsColumnsTypesDefaultsAndKey) {
    auto db = Crea(true);
    for (const auto& atteso : Attese()) {
        SCOPED_TRACE(atteso.nome);
        const std::string sql = Uno(db.get(), "select sql from sqlite_master where type='table' and name='" +
                                                  atteso.nome + "'");
        const auto info = RigheDb(db.get(), "pragma table_info([" + atteso.nome + "])");
        // ASSERT rather than EXPECT, because the loop indexes atteso.colonne by table_info
        // positions and needs equal sizes.
        ASSERT_EQ(info.size(), atteso.colonne.size());
        std::map<int, std::string> chiave;
        for (std::size_t i = 0; i < info.size(); ++i) {
            const Col& c = atteso.colonne[i];
            SCOPED_TRACE(c.nome);
            // cid, name, type, notnull, dflt_value, pk
            EXPECT_EQ(info[i][1], c.nome);
            // SQLite's stored type can differ in quoting from the script's text, so both sides are
            // reduced to a base before comparing, e.g. "[VARCHAR] (30)" becomes VARCHAR.
            EXPECT_EQ(TipoDichiaratoBase(info[i][2]), TipoDichiaratoBase(c.tipo)) << info[i][2];
            EXPECT_EQ(info[i][3], c.nn ? "1" : "0");
            EXPECT_EQ(info[i][4], c.dflt);
            // The exact spelling is kept in the table's own text.
            const std::string dichiarazione =
                "[" + c.nome + "] " + c.tipo + (c.nn ? " NOT NULL" : " NULL");
            // E.g. {"Codice", "[VARCHAR] (30)", true} must appear as "[Codice] [VARCHAR] (30) NOT
            // NULL".
            EXPECT_NE(sql.find(dichiarazione), std::string::npos) << sql;
            if (!c.vincolo.empty()) {
                EXPECT_NE(sql.find(dichiarazione + " CONSTRAINT [" + c.vincolo + "] DEFAULT"), std::string::npos)
                    << sql;
            }
            // pk is the column's 1-based position in the key and 0 outside it. The map orders by
            // that position, so OrdineCodici's key lists Codice third and Val2 fourth.
            if (info[i][5] != "0") chiave[std::stoi(info[i][5])] = info[i][1];
        }
        std::vector<std::string> colonneChiave;
        for (auto& [pos, nome] : chiave) colonneChiave.push_back(nome);
        EXPECT_EQ(colonneChiave, atteso.colonneChiave);
        if (!atteso.chiave.empty()) {
            EXPECT_NE(sql.find("CONSTRAINT [" + atteso.chiave + "] PRIMARY KEY"), std::string::npos) << sql;
        } else {
            // A keyless table must not even mention PRIMARY KEY.
            EXPECT_EQ(sql.find("PRIMARY KEY"), std::string::npos) << sql;
        }
    }
}

TEST_F(NuovoListino, IndexesAreTheKeysAndTheTabTreeLookups) {
    auto db = Crea(true);
    // Autoindexes SQLite builds for PRIMARY KEY constraints have no sql text, while indexes made
    // by CREATE INDEX have some; this separates the two kinds.
    const auto chiavi = RigheDb(db.get(), "select name from sqlite_master where type = 'index' and sql is null");
    EXPECT_EQ(chiavi.size(), 16u);  // one per key; opzioni has none
    for (const auto& r : chiavi) EXPECT_EQ(r[0].rfind("sqlite_autoindex_", 0), 0u) << r[0];
    // Besides the keys only the secondary indexes of the tab tree's lookups
    // and of a compound's ordering rows.
    const auto secondari =
        RigheDb(db.get(), "select m.tbl_name || '.' || m.name || ':' || group_concat(i.name, ',') from sqlite_master m, "
                        "pragma_index_info(m.name) i where m.type = 'index' and m.sql is not null group by m.name "
                        "order by m.name");
    // Exactly three, in index-name order.
    ASSERT_EQ(secondari.size(), 3u);
    EXPECT_EQ(secondari[0][0], "OrdineCodici.IX_OrdineCodici_Codice:Codice");
    EXPECT_EQ(secondari[1][0], "legami.IX_legami_CodValori:CodValori,CodCaratt");
    EXPECT_EQ(secondari[2][0], "valori.IX_valori_Caratt:Caratt,Ordine");
}

TEST_F(NuovoListino, DefaultsFillWhatAnInsertLeavesOut) {
    auto db = Crea(true);
    // Vis is left out, so it takes its default 1.
    ASSERT_EQ(Esegui(db.get(), "insert into caratt (Codice) values (7)"), SQLITE_OK);
    EXPECT_EQ(Uno(db.get(), "select Vis from caratt where Codice=7"), "1");
    ASSERT_EQ(Esegui(db.get(), "insert into composti (Codice, Modello) values ('A', '_')"), SQLITE_OK);
    EXPECT_EQ(Uno(db.get(), "select Generico from composti"), "0");
    ASSERT_EQ(Esegui(db.get(), "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (1, 2, 'A', 1)"),
              SQLITE_OK);
    // The eight-character result "00000000" needs each of Val2 to Val9 to have taken default 0.
    EXPECT_EQ(Uno(db.get(), "select Val2||Val3||Val4||Val5||Val6||Val7||Val8||Val9 from OrdineCodici"),
              "00000000");
    EXPECT_EQ(Uno(db.get(), "select Val10 is null from OrdineCodici"), "1");
}

TEST_F(NuovoListino, OrderingKeyLeavesOutOrdine) {
    auto db = Crea(true);
    ASSERT_EQ(Esegui(db.get(), "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (1, 2, 'A', 1)"),
              SQLITE_OK);
    // Same ValPri, ValSec and Codice with only Ordine changed collides, because Ordine is not part
    // of the key.
    EXPECT_EQ(Esegui(db.get(), "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (1, 2, 'A', 2)"),
              SQLITE_CONSTRAINT);
    // A deeper path is another key.
    EXPECT_EQ(Esegui(db.get(), "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine, Val9) "
                               "values (1, 2, 'A', 2, 5)"),
              SQLITE_OK);
}

TEST_F(NuovoListino, NotNullColumnsRefuseNull) {
    auto db = Crea(true);
    // Modello is NOT NULL with no default, so leaving it out is refused.
    EXPECT_EQ(Esegui(db.get(), "insert into composti (Codice) values ('A')"), SQLITE_CONSTRAINT);
    // Oggetto is left out and is NOT NULL with no default.
    EXPECT_EQ(Esegui(db.get(), "insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto) "
                               "values ('A', '_', 'n', 'pdf')"),
              SQLITE_CONSTRAINT);
    // An explicit null is refused even though Vis has a default, since defaults only fill columns
    // that are omitted.
    EXPECT_EQ(Esegui(db.get(), "insert into caratt (Codice, Vis) values (1, null)"), SQLITE_CONSTRAINT);
}

// ---- seed rows and version ----

TEST_F(NuovoListino, WithSeedRows) {
    auto db = Crea(false);
    // The version read from the new list must equal the program's constant, which is pinned to 23
    // on the next line.
    EXPECT_EQ(LeggiVersioneTabelle(db.get()), VersioneTabelleProgramma);
    EXPECT_EQ(VersioneTabelleProgramma, 23);
    using R = std::vector<std::vector<std::string>>;
    // PathRec holds the version as text, as typeof shows, and the other columns of the options row
    // stay null.
    EXPECT_EQ(RigheDb(db.get(), "select IdxPrimaria, PathRec, typeof(PathRec), TabRagni, DefInclusive, BitMap "
                              "from opzioni"),
              (R{{"1", "23", "text", "NULL", "NULL", "NULL"}}));
    EXPECT_EQ(RigheDb(db.get(), "select Codice, Descrizione from gruppi"), (R{{"1", "Primario"}}));
    EXPECT_EQ(RigheDb(db.get(), "select Codice, Descrizione, Gruppo, Vis from caratt"),
              (R{{"1", "Primaria", "1", "1"}}));
    EXPECT_EQ(RigheDb(db.get(), "select Codice, Descrizione, Caratt, Ordine from valori"),
              (R{{"1", "Primario", "1", "NULL"}}));
    for (const auto& nome : NomiAttesi()) {
        // These four tables carry seed rows; every other table must be empty.
        if (nome == "opzioni" || nome == "gruppi" || nome == "caratt" || nome == "valori") continue;
        EXPECT_EQ(Uno(db.get(), "select count(*) from [" + nome + "]"), "0") << nome;
    }
}

TEST_F(NuovoListino, WithoutSeedRowsOnlyOptions) {
    auto db = Crea(true);
    EXPECT_EQ(LeggiVersioneTabelle(db.get()), 23);
    // Without seed rows the options row carrying the version is still written.
    EXPECT_EQ(RigheDb(db.get(), "select IdxPrimaria, PathRec from opzioni"),
              (std::vector<std::vector<std::string>>{{"1", "23"}}));
    for (const auto& nome : NomiAttesi())
        EXPECT_EQ(Uno(db.get(), "select count(*) from [" + nome + "]"), nome == "opzioni" ? "1" : "0") << nome;
}

TEST(ScriptCreazione, EndsWithTheSystemsOwnRows) {
    // Exact spacing matters here, because ends_with compares byte for byte.
    const std::string opzioni = "insert into opzioni (IdxPrimaria, PathRec )  VALUES (1,'23');\n";
    const std::string dati =
        "insert into gruppi (Codice, Descrizione )  VALUES (1,'Primario');"
        "insert into caratt (Codice, Descrizione, Gruppo, Vis )  VALUES (1,'Primaria', 1, 1);"
        "insert into valori (Codice, Descrizione, Caratt )  VALUES (1,'Primario', 1);\n";
    const std::string senza = ScriptCreazioneSQLite(true);
    const std::string con = ScriptCreazioneSQLite(false);
    EXPECT_TRUE(senza.ends_with(");\n" + opzioni));
    // The script with data is the one without, plus the three seed inserts appended, so the
    // options row always comes before them.
    EXPECT_EQ(con, senza + dati);
    EXPECT_EQ(senza.find("CREATE TABLE [attributi]"), 0u);
}

// ---- existing targets and failures ----

TEST(CreaListinoSQLite, ExistingTargetIsLeftAlone) {
    struct Caso {
        const char* descrizione;
        void (*prepara)(const std::string& file);
    };
    // A dangling link counts as an existing folder entry even though following it finds nothing,
    // and it must be kept.
    const Caso casi[] = {
        {"a file", [](const std::string& f) { std::ofstream(f) << "dati preziosi"; }},
        {"a folder", [](const std::string& f) { fs::create_directory(f); }},
        {"a dangling link", [](const std::string& f) { fs::create_symlink(f + ".nessuno", f); }},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.descrizione);
        CartellaTemp cartella;
        const std::string file = cartella.File("esiste.sqlite");
        caso.prepara(file);
        const auto prima = cartella.Voci();
        DialoghiScriptati dialoghi;
        // The existing name must be reported through a dialog, and the call must answer false
        // without throwing.
        dialoghi.AttendiMessaggio(file + " file già presente");
        EXPECT_FALSE(CreaListinoSQLite(file, false));
        EXPECT_TRUE(dialoghi.Completo());
        EXPECT_EQ(cartella.Voci(), prima);
        // is_regular_file follows links, so only the first case has content to read back.
        if (fs::is_regular_file(file)) {
            std::ifstream in(file);
            std::string contenuto((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(contenuto, "dati preziosi");
        }
    }
}

TEST_F(NuovoListino, UnusableFolderIsReportedAndLeavesNothing) {
    std::ofstream(cartella_.File("documento.txt")) << "x";
    // In one case the parent folder is missing; in the other the parent is a regular file.
    for (const char* nome : {"manca/listino.sqlite", "documento.txt/listino.sqlite"}) {
        SCOPED_TRACE(nome);
        const std::string file = cartella_.File(nome);
        dialoghi_.AttendiMessaggio(file);
        // Throws, and the awaited message naming the file is also shown.
        EXPECT_THROW(CreaListinoSQLite(file, false), std::runtime_error);
        EXPECT_TRUE(dialoghi_.Completo());
        // documento.txt survives, and the file is neither created nor left beside it.
        EXPECT_EQ(cartella_.Voci(), std::vector<std::string>{"documento.txt"});
    }
}

TEST_F(NuovoListino, ReadOnlyFolderIsReportedAndLeavesNothing) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    // Read and exec without write: the folder can be listed, but no entry can be created in it.
    fs::permissions(cartella_.Percorso(), fs::perms::owner_read | fs::perms::owner_exec);
    const std::string file = cartella_.File("listino.sqlite");
    dialoghi_.AttendiMessaggio(file);
    EXPECT_THROW(CreaListinoSQLite(file, false), std::runtime_error);
    EXPECT_TRUE(dialoghi_.Completo());
    // Write permission is restored before listing, so the folder can still be removed at the end.
    fs::permissions(cartella_.Percorso(), fs::perms::owner_all);
    EXPECT_TRUE(cartella_.Voci().empty());
}

TEST_F(NuovoListino, ScriptFailingPartWayLeavesNothing) {
    const std::string file = cartella_.File("listino.sqlite");
    try {
        // The first two statements succeed and the third names a missing table, so the failure
        // comes after a table and a row have already been written.
        CreaListinoSQLiteConScript(file, "create table a (x);\ninsert into a values (1);\ninsert into manca values (1);");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The message carries both the target path and the name of the missing table.
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("manca"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(dialoghi_.Completo());  // a failure of the script is the caller's to show
    // Nothing from the partial run remains, neither the list nor any side file.
    EXPECT_TRUE(cartella_.Voci().empty());
}

TEST_F(NuovoListino, NameWithoutFileIsRefused) {
    // An empty name, or one ending in a slash, has no file part and is refused with
    // invalid_argument, leaving the folder empty.
    EXPECT_THROW(CreaListinoSQLite("", false), std::invalid_argument);
    EXPECT_THROW(CreaListinoSQLite(cartella_.Percorso() + "/", false), std::invalid_argument);
    EXPECT_TRUE(cartella_.Voci().empty());
}

TEST_F(NuovoListino, OnlyTheListRemainsInItsFolder) {
    // A name with a space and a non-ASCII letter.
    Crea(false, "nuovo listino è.sqlite");
    // Only the list itself remains; no other file is left next to it.
    EXPECT_EQ(cartella_.Voci(), std::vector<std::string>{"nuovo listino è.sqlite"});
}

// ---- reading the version of an open list ----

TEST(LeggiVersioneTabelle, ReadsTheFirstOptionsRow) {
    struct Caso {
        const char* righe;  // inserts into opzioni
        int attesa;
    };
    // Traced: no row gives -1; ' 22 ' is read as 22 despite the spaces; integer 19 as 19. '4x',
    // '', null and a value past int range all give 0, and with two rows the first inserted, 17,
    // wins.
    const Caso casi[] = {
        {"", -1},
        {"insert into opzioni values ('23')", 23},
        {"insert into opzioni values (' 22 ')", 22},
        {"insert into opzioni values (19)", 19},
        {"insert into opzioni values ('4x')", 0},
        {"insert into opzioni values ('')", 0},
        {"insert into opzioni values (null)", 0},
        {"insert into opzioni values ('99999999999')", 0},
        {"insert into opzioni values ('17'); insert into opzioni values ('23')", 17},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.righe);
        sqlite3* grezzo = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &grezzo), SQLITE_OK);
        Db db(grezzo);
        // A one-column opzioni is enough for LeggiVersioneTabelle to read PathRec.
        ASSERT_EQ(Esegui(db.get(), "create table opzioni (PathRec [VARCHAR] (30))"), SQLITE_OK);
        // An empty string runs nothing and returns SQLITE_OK, giving the no-row case.
        ASSERT_EQ(Esegui(db.get(), caso.righe), SQLITE_OK);
        EXPECT_EQ(LeggiVersioneTabelle(db.get()), caso.attesa);
    }
}

TEST(LeggiVersioneTabelle, PrefixOfAnAuxiliaryList) {
    sqlite3* grezzo = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &grezzo), SQLITE_OK);
    Db db(grezzo);
    ASSERT_EQ(Esegui(db.get(), "create table opzioni (PathRec text); insert into opzioni values ('23');"
                               "create table Aux_1opzioni (PathRec text); insert into Aux_1opzioni values ('21');"),
              SQLITE_OK);
    // The prefix is put before the table name, so "Aux_1" reads Aux_1opzioni and answers 21.
    EXPECT_EQ(LeggiVersioneTabelle(db.get(), "Aux_1"), 21);
    // A prefix that is not a plain name is refused with invalid_argument, and the final read still
    // answering 23 shows opzioni was not dropped.
    EXPECT_THROW(LeggiVersioneTabelle(db.get(), "x; drop table opzioni; --"), std::invalid_argument);
    // A well-formed prefix with no matching table throws, unlike the -1 answered for an empty
    // table.
    EXPECT_THROW(LeggiVersioneTabelle(db.get(), "manca"), std::runtime_error);
    EXPECT_EQ(LeggiVersioneTabelle(db.get()), 23);
}

TEST(TipoDichiaratoBase, StripsTheScriptsQuoting) {
    // Brackets, quotes and any parenthesised size are removed, letters are uppercased and only the
    // first word is kept, e.g. "double precision" gives DOUBLE. An unbalanced "VARCHAR] (30" still
    // gives VARCHAR, and empty stays empty.
    const std::pair<const char*, const char*> casi[] = {
        {"VARCHAR] (30", "VARCHAR"}, {"[NVARCHAR] (255)", "NVARCHAR"}, {"'IMAGE'", "IMAGE"},
        {"IMAGE", "IMAGE"},          {"varchar(50)", "VARCHAR"},        {"BIT", "BIT"},
        {"", ""},                    {"double precision", "DOUBLE"},
    };
    for (const auto& [dichiarato, base] : casi) EXPECT_EQ(TipoDichiaratoBase(dichiarato), base) << dichiarato;
}

}  // namespace
