/*
 * Tests of the structure upgrade. The step runner is checked first; each step appends "Query n SI"
 * or "Query n NO" to the report and, only on success, adds a marker, the statement and "GO" to the
 * pre-script. The Access and SQL Server series run against a fake executor that answers probes
 * from a map by exact text and fails chosen statements, and the tests check which steps follow
 * from which answers. The dispatcher is checked for transactions, errors, progress and kind.
 * Finally, real SQLite lists are rolled back to older versions with dropped columns, upgraded, and
 * compared before and after.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/SqliteRisorse.h"
#include "foundation/AggiornaStruttura.h"
#include "foundation/AggiornaStrutturaSQLite.h"
#include "foundation/StrutturaListino.h"
#include "platform/DialoghiScriptati.h"
#include "tests/support/SqlProva.h"
#include "tests/support/CartellaProva.h"

namespace fs = std::filesystem;
using namespace sorvi;

using sorvi::prova::RigheDb;

namespace {

// ---- a fake list: answers probes from a table, fails the statements it is told to ----

class EsecutoreFinto final : public IEsecutoreStruttura {
public:
    // A probe must match a key character for character. Any probe missing from the map fails the
    // test and answers nullopt, so every probe a series sends must be listed.
    std::map<std::string, std::optional<Variant>> sonde;  // exact probe text -> answer
    // Matching is by substring, so "CREATE TABLE" fails every creation.
    std::vector<std::string> falliscono;                  // a statement containing one of these fails
    // The probe is recorded before the throw, so its attempt still shows up in chiamate.
    bool sondaLancia = false;
    // When set, a failing statement throws TransazioneInterrotta("disk full") instead of a plain
    // runtime_error.
    bool interrompe = false;  // failures lose the transaction
    // This is what VersioneTabelle reports until ImpostaVersioneTabelle changes it.
    int versione = 18;
    std::vector<std::string> chiamate;  // "SQL ..", "LOTTO ..", "SONDA ..", "BEGIN", "COMMIT", "ROLLBACK", "VERSIONE n"

    void Esegui(const std::string& sql) override { Esegue("SQL ", sql); }
    void EseguiLotto(const std::string& sql) override { Esegue("LOTTO ", sql); }
    std::optional<Variant> Sonda(const std::string& sql) override {
        chiamate.push_back("SONDA " + sql);
        if (sondaLancia) throw std::runtime_error("probe failed");
        const auto it = sonde.find(sql);
        if (it == sonde.end()) {
            ADD_FAILURE() << "unexpected probe: " << sql;
            return std::nullopt;
        }
        return it->second;
    }
    void IniziaTransazione() override { chiamate.push_back("BEGIN"); }
    void Conferma() override { chiamate.push_back("COMMIT"); }
    void Annulla() override { chiamate.push_back("ROLLBACK"); }
    int VersioneTabelle() const override { return versione; }
    // The call is recorded as "VERSIONE n", so Transazioni shows when a series writes the version
    // through the executor.
    void ImpostaVersioneTabelle(int v) override {
        chiamate.push_back("VERSIONE " + std::to_string(v));
        versione = v;
    }

    // The statements run (as "SQL .." or "LOTTO .."), in order.
    std::vector<std::string> Istruzioni() const {
        std::vector<std::string> v;
        for (const auto& c : chiamate)
            if (c.starts_with("SQL ") || c.starts_with("LOTTO ")) v.push_back(c);
        return v;
    }
    // Everything but statements and probes.
    std::vector<std::string> Transazioni() const {
        std::vector<std::string> v;
        for (const auto& c : chiamate)
            if (!c.starts_with("SQL ") && !c.starts_with("LOTTO ") && !c.starts_with("SONDA ")) v.push_back(c);
        return v;
    }

private:
    // The statement is recorded before the failure check, so failed statements still appear in
    // Istruzioni and keep their place in the order.
    void Esegue(const char* tipo, const std::string& sql) {
        chiamate.push_back(tipo + sql);
        for (const auto& f : falliscono)
            if (sql.find(f) != std::string::npos) {
                if (interrompe) throw TransazioneInterrotta("disk full");
                throw std::runtime_error("fails: " + f);
            }
    }
};

// ---- the step runner ----

TEST(EseguiPassoStruttura, SuccessReportsSiAndAddsThreeScriptEntries) {
    EsecutoreFinto e;
    std::string msg = "Query 1 NO \n";
    std::vector<std::string> prescript = {"earlier"};
    EXPECT_TRUE(EseguiPassoStruttura(e, "drop table gestore", 7, prescript, msg));
    EXPECT_EQ(msg, "Query 1 NO \nQuery 7 SI \n");
    EXPECT_EQ(prescript, (std::vector<std::string>{"earlier", "\n/*NO ERROR*/", "drop table gestore", "GO"}));
    EXPECT_EQ(e.chiamate, std::vector<std::string>{"SQL drop table gestore"});
}

// An ordinary error is absorbed. The runner returns false, writes the NO line and adds nothing to
// the pre-script.
TEST(EseguiPassoStruttura, FailureReportsNoAndAddsNothing) {
    EsecutoreFinto e;
    e.falliscono = {"gestore"};
    std::string msg;
    std::vector<std::string> prescript;
    EXPECT_FALSE(EseguiPassoStruttura(e, "drop table gestore", 100, prescript, msg));
    EXPECT_EQ(msg, "Query 100 NO \n");
    EXPECT_TRUE(prescript.empty());
}

// The trailing true sends the text to EseguiLotto unchanged. It is still entry 1 of the three
// pre-script entries.
TEST(EseguiPassoStruttura, BatchGoesToTheBatchRunner) {
    EsecutoreFinto e;
    std::string msg;
    std::vector<std::string> prescript;
    EXPECT_TRUE(EseguiPassoStruttura(e, "a\nb", 13, prescript, msg, true));
    EXPECT_EQ(e.chiamate, std::vector<std::string>{"LOTTO a\nb"});
    EXPECT_EQ(prescript.at(1), "a\nb");
}

// A lost transaction is different: the NO line is written first and then the exception passes
// through the runner.
TEST(EseguiPassoStruttura, LostTransactionIsReportedAndPassedOn) {
    EsecutoreFinto e;
    e.falliscono = {"x"};
    e.interrompe = true;
    std::string msg;
    std::vector<std::string> prescript;
    EXPECT_THROW(EseguiPassoStruttura(e, "x", 4, prescript, msg), TransazioneInterrotta);
    EXPECT_EQ(msg, "Query 4 NO \n");
    EXPECT_TRUE(prescript.empty());
}

// ---- the series against the fake: probe answers in, steps out ----

struct Atteso {
    int numero;
    std::string frammento;  // a part of the statement
    bool ok = true;
    bool lotto = false;
};

std::string Report(const std::vector<Atteso>& passi) {
    std::string s;
    for (const auto& p : passi) s += "Query " + std::to_string(p.numero) + (p.ok ? " SI \n" : " NO \n");
    return s;
}

// Checks the report, the statements in order, and the pre-script.
void VerificaPassi(const EsecutoreFinto& e, const std::string& msg, const std::vector<std::string>& prescript,
                   const std::vector<Atteso>& attesi) {
    EXPECT_EQ(msg, Report(attesi));
    const auto istruzioni = e.Istruzioni();
    // When the counts differ, the comparisons that follow would misalign, so this helper stops
    // here.
    ASSERT_EQ(istruzioni.size(), attesi.size());
    std::vector<std::string> script;
    for (std::size_t i = 0; i < attesi.size(); ++i) {
        const std::string tipo = attesi[i].lotto ? "LOTTO " : "SQL ";
        EXPECT_TRUE(istruzioni[i].starts_with(tipo)) << i << ": " << istruzioni[i];
        EXPECT_NE(istruzioni[i].find(attesi[i].frammento), std::string::npos)
            << "step " << i << " (" << attesi[i].numero << "): " << istruzioni[i];
        if (attesi[i].ok) {
            script.push_back("\n/*NO ERROR*/");
            script.push_back(istruzioni[i].substr(tipo.size()));
            script.push_back("GO");
        }
    }
    EXPECT_EQ(prescript, script);
}

// The steps "<numero from>.. <testo(ValN)>" for Val2..Val9.
void PerVal(std::vector<Atteso>& v, int da, const std::string& prima, const std::string& dopo = {}) {
    for (int i = 2; i <= 9; ++i) {
        const std::string c = "Val" + std::to_string(i);
        v.push_back({da++, prima + c + dopo});
    }
}

const std::string SondaGenericoNullo = "select Codice from composti where Generico is null";
const std::string SondaVal10 = "select top 1 Val10 from OrdineCodici";
const std::string AggiungiVal =
    "alter table OrdineCodici add Val2 int NULL, Val3 int NULL, Val4 int NULL, Val5 int NULL, Val6 int NULL, Val7 "
    "int NULL, Val8 int NULL, Val9 int NULL";
const std::string Versione = "update opzioni Set PathRec= 23";

// The numbers are 18+i, so Val2 to Val9 give steps 20 to 27. Then come 28 for dropping the index,
// 29–36, 37–44, 45 and 46.
std::vector<Atteso> OrdinamentoAccess() {
    std::vector<Atteso> v;
    for (int i = 2; i <= 9; ++i) {
        const std::string c = "Val" + std::to_string(i);
        v.push_back({18 + i, "update OrdineCodici set " + c + " = 0 where " + c + " is null"});
    }
    v.push_back({28, "drop index PK_OrdineCodici on OrdineCodici"});
    PerVal(v, 29, "alter table OrdineCodici alter column ", " int not null");
    PerVal(v, 37, "ALTER TABLE OrdineCodici ADD DEFAULT 0 FOR ");
    v.push_back({45, "alter table OrdineCodici add Val10 int NULL"});
    v.push_back({46, "create index PK_OrdineCodici2018 on OrdineCodici (ValPri, ValSec, Val2, Val3, Val4, Val5, Val6, "
                     "Val7, Val8, Codice)"});
    return v;
}

// genericoNullo and val10 are the answers to the two Access probes. esegui is passed to the
// series, and transazioni is the expected Transazioni() list.
struct CasoAccess {
    const char* nome;
    std::vector<std::string> falliscono;
    std::optional<Variant> genericoNullo, val10;
    bool esegui;
    std::vector<Atteso> passi;
    std::vector<std::string> transazioni;
};

std::vector<CasoAccess> CasiAccess() {
    std::vector<CasoAccess> casi;
    {
        // An old list: everything is created, the ordering is rebuilt.
        CasoAccess c{"OldList", {}, Variant("A1"), std::nullopt, true, {}, {"BEGIN", "COMMIT"}};
        // These are the numbers as the series reports them, not a sequence. The DataCreazione step
        // also reports 1, and AggiungiVal, reported as 22, comes before 17.
        c.passi = {{1, "CREATE TABLE oggetti ([Codice] char(30) NOT NULL"},
                   {2, "alter table composti add Attributo char(255) NULL"},
                   {3, "CREATE TABLE [attributi] ([Codice] varchar(30) NOT NULL"},
                   {4, "alter table composti add Azioni varchar(15) NULL"},
                   {5, "CREATE TABLE lingue_lis (cod_lingua CHAR(2) NOT NULL"},
                   {1, "alter table composti add DataCreazione DateTime NULL"},
                   {7, "drop table gestore"},
                   {8, "alter table composti add TipoBitMap varchar(5) NULL"},
                   {9, "alter table composti alter column Codice varchar(30) NOT NULL"},
                   {12, "alter table infaus alter column Codice varchar(30) NOT NULL"},
                   {13, "alter table infcomp alter column Codice varchar(30) NOT NULL"},
                   {14, "alter table legami alter column Codice varchar(30) NOT NULL"},
                   {15, "alter table OrdineCodici alter column Codice varchar(30) NOT NULL"},
                   {16, "alter table composti alter column FiltroP4 varchar(255) NULL"},
                   {22, AggiungiVal},
                   {17, "alter table composti add Generico integer default 0 NULL"},
                   {18, "update composti set Generico=0 where Generico is null"},
                   {19, "CREATE TABLE immagini (Codice varchar(30) NOT NULL"}};
        for (auto& p : OrdinamentoAccess()) c.passi.push_back(p);
        c.passi.push_back({100, Versione});
        casi.push_back(std::move(c));
    }
    {
        // A current list on trial: creations and additions fail, the existing
        // attributi and oggetti get their codes widened, ordering stays.
        CasoAccess c{"CurrentListTrial",
                     {"CREATE TABLE", "add Attributo", "add Azioni", "add DataCreazione", "drop table",
                      "add TipoBitMap", "add Val2", "add Generico"},
                     std::nullopt,
                     Variant(),
                     false,
                     {},
                     {"BEGIN", "ROLLBACK"}};
        c.passi = {{1, "CREATE TABLE oggetti", false},
                   {2, "add Attributo", false},
                   {3, "CREATE TABLE [attributi]", false},
                   {4, "add Azioni", false},
                   {5, "CREATE TABLE lingue_lis", false},
                   {1, "add DataCreazione", false},
                   {7, "drop table gestore", false},
                   {8, "add TipoBitMap", false},
                   {9, "alter table composti alter column Codice varchar(30) NOT NULL"},
                   {10, "alter table attributi alter column Codice varchar(30) NOT NULL"},
                   {12, "alter table infaus alter column Codice"},
                   {13, "alter table infcomp alter column Codice"},
                   {14, "alter table legami alter column Codice"},
                   {15, "alter table OrdineCodici alter column Codice"},
                   {16, "alter table oggetti alter column Codice varchar(30) NOT NULL"},
                   {16, "alter table composti alter column FiltroP4"},
                   {22, AggiungiVal, false},
                   {17, "add Generico", false},
                   {19, "CREATE TABLE immagini", false},
                   {100, Versione}};
        casi.push_back(std::move(c));
    }
    return casi;
}

// The Access series is expected to write the version only through step 100's statement, never
// through the executor, so versione stays 18. BEGIN must be the very first call, before any probe.
TEST(AggiornaStrutturaAccess, StepsFollowTheProbesAndRememberedCreations) {
    for (const auto& caso : CasiAccess()) {
        SCOPED_TRACE(caso.nome);
        EsecutoreFinto e;
        e.sonde = {{SondaGenericoNullo, caso.genericoNullo}, {SondaVal10, caso.val10}};
        e.falliscono = caso.falliscono;
        std::string msg;
        std::vector<std::string> prescript;
        AggiornaStrutturaAccess(e, msg, prescript, caso.esegui);
        VerificaPassi(e, msg, prescript, caso.passi);
        EXPECT_EQ(e.Transazioni(), caso.transazioni);
        EXPECT_EQ(e.chiamate.front(), "BEGIN");
        EXPECT_EQ(e.versione, 18);
    }
}

// SQL Server probes, exactly as sent.
const std::string SondaCmpBlob =
    "SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE  TABLE_NAME = 'composti' AND  COLUMN_NAME = 'CmpBlob'";
const std::string SondaCodice =
    "SELECT max_length FROM sys.columns WHERE Name = 'Codice' AND OBJECT_ID = OBJECT_ID('composti')";
const std::string SondaFiltroP4 =
    "SELECT max_length FROM sys.columns WHERE Name = 'FiltroP4' AND OBJECT_ID = OBJECT_ID('composti')";
const std::string SondaGenerico =
    "SELECT Name FROM sys.columns WHERE Name='Generico' and OBJECT_ID = OBJECT_ID('composti')";
const std::string SondaChiaveOrdine =
    "SELECT count(*) conta FROM sys.indexes WHERE name='PK_OrdineCodici' AND object_id = OBJECT_ID('OrdineCodici')";
const std::string SondaLegamiGenerici =
    "SELECT count(*) conta FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'legami_generici'";
const std::string SondaBitMapHtml =
    "SELECT Name FROM sys.columns WHERE Name='BitMapHtml' and OBJECT_ID = OBJECT_ID('infcomp')";
const std::string SondaRad =
    "SELECT Name FROM sys.columns WHERE Name='rad_misure' and OBJECT_ID = OBJECT_ID('infcomp')";

struct RisposteSQLServer {
    std::optional<Variant> cmpBlob, codice, filtroP4, generico, chiaveOrdine, legamiGenerici, bitMapHtml, rad;
};

// The three flags choose which steps are expected to succeed. The oggetti creation, the attributi
// creation and the rest are set separately. Number 7 is not used.
std::vector<Atteso> InizioSQLServer(bool oggettiOk, bool attributiOk, bool restoOk) {
    return {{1, "CREATE TABLE oggetti ([Codice] [varchar](30) NOT NULL", oggettiOk},
            {2, "alter table composti add Attributo varchar(255) NULL", restoOk},
            {3, "CREATE TABLE [attributi] ([Codice] [varchar](30) NOT NULL", attributiOk},
            {4, "alter table composti add Azioni varchar(15) NULL", restoOk},
            {5, "CREATE TABLE lingue_lis (cod_lingua CHAR(2) NOT NULL, desc_lingua NVARCHAR(30) NOT NULL", restoOk},
            {6, "alter table composti add DataCreazione DateTime NULL", restoOk},
            {8, "drop table gestore", restoOk},
            {9, "alter table composti add TipoBitMap varchar(5) NULL", restoOk}};
}

// Two different index drops both report 12.
std::vector<Atteso> IndiciSQLServer(bool ok) {
    return {{12, "DROP INDEX IX_composti_filtro ON [composti]", ok},
            {13, "DROP INDEX Modello ON [composti]", ok},
            {14, "DROP INDEX IndiceComposti ON [composti]", ok},
            {12, "DROP INDEX IX_INFCOMP1 ON infcomp", ok}};
}

// All four column additions share the caller's number, for example 51 or 25.
std::vector<Atteso> RadSQLServer(int numero) {
    return {{numero, "alter table infcomp add rad_misure varchar(50) null"},
            {numero, "alter table infcomp add rad_def1 FLOAT null"},
            {numero, "alter table infcomp add rad_def2 FLOAT null"},
            {numero, "alter table infcomp add rad_def3 FLOAT null"}};
}

Atteso Lotto(int numero, std::string frammento) { return {numero, std::move(frammento), true, true}; }

const std::string CreaLegamiGenerici = "CREATE TABLE [legami_generici] ([Codice] [varchar](30) NOT NULL";

struct CasoSQLServer {
    const char* nome;
    RisposteSQLServer risposte;
    std::vector<std::string> falliscono;
    int versione;
    bool esegui;
    std::vector<Atteso> passi;
    std::vector<std::string> transazioni;
};

std::vector<CasoSQLServer> CasiSQLServer() {
    std::vector<CasoSQLServer> casi;
    {
        // An old list with attributi already there: codes widened (attributi
        // re-keyed, oggetti new so left alone), ordering key rebuilt, and the
        // late additions numbered after it.
        CasoSQLServer c{"OldList",
                        {Variant("text"), Variant(15), Variant(5000), std::nullopt, Variant(1), Variant(0),
                         std::nullopt, std::nullopt},
                        {"CREATE TABLE [attributi]"},
                        18,
                        true,
                        InizioSQLServer(true, false, true),
                        {"VERSIONE 23"}};
        auto& p = c.passi;
        p.push_back({10, "ALTER TABLE composti ALTER COLUMN CmpBlob NVARCHAR(max) NULL"});
        p.push_back({11, "UPDATE composti SET CmpBlob = CmpBlob"});
        for (auto& a : IndiciSQLServer(true)) p.push_back(a);
        p.push_back(Lotto(13, "ALTER TABLE composti DROP CONSTRAINT [PK_composti]\nDROP INDEX Codice ON [composti]\n"));
        p.push_back(Lotto(14, "ALTER TABLE attributi DROP CONSTRAINT PK_attributi\nalter table attributi alter column "
                              "Codice varchar(30) NOT NULL\n"));
        p.push_back(Lotto(16, "ALTER TABLE infaus DROP CONSTRAINT PK_infaus"));
        p.push_back(Lotto(17, "ALTER TABLE infcomp DROP CONSTRAINT PK_infcomp"));
        p.push_back(Lotto(18, "ALTER TABLE legami DROP CONSTRAINT PK_legami"));
        p.push_back(Lotto(19, "ALTER TABLE [OrdineCodici] DROP CONSTRAINT [PK_OrdineCodici]"));
        p.push_back({21, "ALTER table composti ALTER COLUMN FiltroP4 VarChar(max) NULL"});
        p.push_back({22, AggiungiVal});
        p.push_back({23, "alter table composti add Generico int constraint DF_Generico default 0 NULL"});
        p.push_back({24, "update composti set Generico=0 where Generico is null"});
        p.push_back({24, "CREATE TABLE [immagini] ([Codice] [varchar](30) NOT NULL"});
        PerVal(p, 25, "update OrdineCodici set ", " = 0 where ");
        p.push_back({33, "ALTER TABLE [OrdineCodici] DROP CONSTRAINT [PK_OrdineCodici]"});
        PerVal(p, 34, "alter table OrdineCodici alter column ", " int not null");
        PerVal(p, 42, "ALTER TABLE OrdineCodici ADD DEFAULT 0 FOR ");
        p.push_back({50, "alter table OrdineCodici add Val10 int NULL"});
        p.push_back({51, "ALTER TABLE [OrdineCodici] ADD  CONSTRAINT [PK_OrdineCodici2018] PRIMARY KEY CLUSTERED ( "
                         "[ValPri] ASC, [ValSec] ASC, Val2 ASC, Val3 ASC, Val4 ASC, Val5 ASC, Val6 ASC, Val7 ASC, Val8 "
                         "ASC, Val9 ASC, [Codice] ASC )"});
        p.push_back({51, CreaLegamiGenerici});
        p.push_back({51, "alter table infcomp add BitMapHtml image  NULL"});
        for (auto& a : RadSQLServer(51)) p.push_back(a);
        p.push_back({100, Versione});
        casi.push_back(std::move(c));
    }
    {
        // A current list on trial: only what cannot tell it already ran.
        CasoSQLServer c{"CurrentListTrial",
                        {Variant("NVARCHAR"), Variant(30), Variant(-1), Variant("Generico"), Variant(0), Variant(1),
                         Variant("BitMapHtml"), Variant("rad_misure")},
                        {"CREATE TABLE", "alter table composti add", "drop table", "DROP INDEX", AggiungiVal},
                        23,
                        false,
                        InizioSQLServer(false, false, false),
                        {"BEGIN", "ROLLBACK"}};
        for (auto& a : IndiciSQLServer(false)) c.passi.push_back(a);
        c.passi.push_back({22, AggiungiVal, false});
        c.passi.push_back({24, "update composti set Generico=0 where Generico is null"});
        c.passi.push_back({24, "CREATE TABLE [immagini]", false});
        casi.push_back(std::move(c));
    }
    {
        // Short codes with attributi and oggetti already there (both re-keyed),
        // ordering key already replaced: the late additions are numbered 25.
        CasoSQLServer c{"ShortCodesNoOrderingKey",
                        {std::nullopt, Variant(15), std::nullopt, Variant("Generico"), Variant(0), Variant(0),
                         Variant("BitMapHtml"), std::nullopt},
                        {"CREATE TABLE oggetti", "CREATE TABLE [attributi]"},
                        22,
                        true,
                        InizioSQLServer(false, false, true),
                        {"VERSIONE 23"}};
        auto& p = c.passi;
        p.push_back({10, "CmpBlob NVARCHAR(max)"});
        p.push_back({11, "UPDATE composti SET CmpBlob = CmpBlob"});
        for (auto& a : IndiciSQLServer(true)) p.push_back(a);
        p.push_back(Lotto(13, "ALTER TABLE composti DROP CONSTRAINT [PK_composti]"));
        p.push_back(Lotto(14, "ALTER TABLE attributi DROP CONSTRAINT PK_attributi"));
        p.push_back(Lotto(16, "ALTER TABLE infaus DROP CONSTRAINT PK_infaus"));
        p.push_back(Lotto(17, "ALTER TABLE infcomp DROP CONSTRAINT PK_infcomp"));
        p.push_back(Lotto(18, "ALTER TABLE legami DROP CONSTRAINT PK_legami"));
        p.push_back(Lotto(19, "ALTER TABLE [OrdineCodici] DROP CONSTRAINT [PK_OrdineCodici]"));
        p.push_back(Lotto(20, "ALTER TABLE [oggetti] DROP CONSTRAINT [PK_oggetti]\nalter table oggetti alter column "
                              "Codice varchar(30) NOT NULL\n"));
        p.push_back({22, AggiungiVal});
        p.push_back({24, "update composti set Generico=0"});
        p.push_back({24, "CREATE TABLE [immagini]"});
        p.push_back({25, CreaLegamiGenerici});
        for (auto& a : RadSQLServer(25)) p.push_back(a);
        p.push_back({100, Versione});
        casi.push_back(std::move(c));
    }
    return casi;
}

TEST(AggiornaStrutturaSQLServer, StepsFollowTheProbesAndRememberedCreations) {
    for (const auto& caso : CasiSQLServer()) {
        SCOPED_TRACE(caso.nome);
        EsecutoreFinto e;
        const auto& r = caso.risposte;
        e.sonde = {{SondaCmpBlob, r.cmpBlob},           {SondaCodice, r.codice},
                   {SondaFiltroP4, r.filtroP4},         {SondaGenerico, r.generico},
                   {SondaChiaveOrdine, r.chiaveOrdine}, {SondaLegamiGenerici, r.legamiGenerici},
                   {SondaBitMapHtml, r.bitMapHtml},     {SondaRad, r.rad}};
        e.falliscono = caso.falliscono;
        e.versione = caso.versione;
        std::string msg;
        std::vector<std::string> prescript;
        AggiornaStrutturaSQLServer(e, msg, prescript, caso.esegui);
        VerificaPassi(e, msg, prescript, caso.passi);
        EXPECT_EQ(e.Transazioni(), caso.transazioni);
    }
}

// Beyond their order, the codice probe must come after the infcomp index drop and before the
// composti re-key batch. The ordering probe must come before the first Val2 update.
TEST(AggiornaStrutturaSQLServer, EveryProbeIsAskedOnceBeforeItsSteps) {
    EsecutoreFinto e;
    e.sonde = {{SondaCmpBlob, Variant("text")}, {SondaCodice, Variant(15)},   {SondaFiltroP4, Variant(5000)},
               {SondaGenerico, std::nullopt},    {SondaChiaveOrdine, Variant(1)}, {SondaLegamiGenerici, Variant(0)},
               {SondaBitMapHtml, std::nullopt},  {SondaRad, std::nullopt}};
    std::string msg;
    std::vector<std::string> prescript;
    AggiornaStrutturaSQLServer(e, msg, prescript, true);
    // Probes come in this order, each once, and each before the steps it governs.
    std::vector<std::string> sonde;
    for (const auto& c : e.chiamate)
        if (c.starts_with("SONDA ")) sonde.push_back(c.substr(6));
    EXPECT_EQ(sonde, (std::vector<std::string>{SondaCmpBlob, SondaCodice, SondaFiltroP4, SondaGenerico,
                                               SondaChiaveOrdine, SondaLegamiGenerici, SondaBitMapHtml, SondaRad}));
    // When an entry is missing, the index equals the size, so it counts as after everything found.
    // The EXPECT_LT checks therefore also catch a missing statement.
    auto posizione = [&](const std::string& inizio) {
        for (std::size_t i = 0; i < e.chiamate.size(); ++i)
            if (e.chiamate[i].starts_with(inizio)) return i;
        return e.chiamate.size();
    };
    EXPECT_LT(posizione("SONDA " + SondaCodice), posizione("LOTTO ALTER TABLE composti DROP CONSTRAINT"));
    EXPECT_GT(posizione("SONDA " + SondaCodice), posizione("SQL DROP INDEX IX_INFCOMP1"));
    EXPECT_LT(posizione("SONDA " + SondaChiaveOrdine), posizione("SQL update OrdineCodici set Val2"));
}

// ---- transactions when a probe throws ----

struct CasoEccezione {
    TipoListinoStruttura tipo;
    bool esegui;
    std::vector<std::string> transazioni;
};

// A throwing probe ends the run with Errore and the exception's text. Any transaction that was
// opened is closed with COMMIT or ROLLBACK depending on esegui. SQL Server run for real opens
// none, and the version is never written.
TEST(AggiornaStruttura, ProbeFailureEndsTheRunAndClosesItsTransaction) {
    const std::vector<CasoEccezione> casi = {
        {TipoListinoStruttura::Access, true, {"BEGIN", "COMMIT"}},
        {TipoListinoStruttura::Access, false, {"BEGIN", "ROLLBACK"}},
        {TipoListinoStruttura::SQLServer, true, {}},
        {TipoListinoStruttura::SQLServer, false, {"BEGIN", "ROLLBACK"}},
        {TipoListinoStruttura::SQLite, true, {"BEGIN", "COMMIT"}},
        {TipoListinoStruttura::SQLite, false, {"BEGIN", "ROLLBACK"}},
    };
    for (const auto& caso : casi) {
        // Kind and flag are packed into one traced number: the kind's value times ten, plus 1 when
        // esegui is true.
        SCOPED_TRACE(static_cast<int>(caso.tipo) * 10 + caso.esegui);
        EsecutoreFinto e;
        e.versione = 20;
        e.sondaLancia = true;
        std::string msg;
        std::vector<std::string> prescript;
        const Esito esito = AggiornaStruttura(caso.tipo, e, msg, prescript, caso.esegui);
        EXPECT_EQ(esito.stato, Esito::Stato::Errore);
        EXPECT_EQ(esito.testo, "probe failed");
        EXPECT_EQ(e.Transazioni(), caso.transazioni);  // and the recorded version untouched
        EXPECT_EQ(e.versione, 20);
    }
}

// The Azioni addition (step 4) loses the transaction. The run stops with the exception text, the
// report ends on that NO line with no later steps, and the transaction is rolled back.
TEST(AggiornaStruttura, LostTransactionEndsTheRun) {
    EsecutoreFinto e;
    e.sonde = {{SondaGenericoNullo, std::nullopt}, {SondaVal10, std::nullopt}};
    e.falliscono = {"add Azioni"};
    e.interrompe = true;
    std::string msg;
    std::vector<std::string> prescript;
    const Esito esito = AggiornaStruttura(TipoListinoStruttura::Access, e, msg, prescript, false);
    EXPECT_EQ(esito.stato, Esito::Stato::Errore);
    EXPECT_EQ(esito.testo, "disk full");
    EXPECT_TRUE(msg.ends_with("Query 4 NO \n"));
    EXPECT_EQ(e.Transazioni(), (std::vector<std::string>{"BEGIN", "ROLLBACK"}));
}

// Records what a run tells its progress sink.
struct AvanzamentoRegistrato final : IAvanzamento {
    void Inizia(int m, const std::string& t) override {
        massimo = m;
        titolo = t;
    }
    void Passo(int quanti) override { passi += quanti; }
    void Posizione(int) override {}
    void Fine() override { ++fini; }
    int massimo = 0, passi = 0, fini = 0;
    std::string titolo;
};

// On success, the steps reported must add up to exactly the announced maximum. On both paths Fine
// must be called exactly once.
TEST(AggiornaStruttura, ReportsProgressAndClosesItOnEveryPath) {
    for (const bool lancia : {false, true}) {
        SCOPED_TRACE(lancia);
        EsecutoreFinto e;
        e.sonde = {{SondaGenericoNullo, std::nullopt}, {SondaVal10, std::nullopt}};
        e.sondaLancia = lancia;
        AvanzamentoRegistrato a;
        std::string msg;
        std::vector<std::string> prescript;
        const Esito esito = AggiornaStruttura(TipoListinoStruttura::Access, e, msg, prescript, false, a);
        EXPECT_EQ(esito.Riuscito(), !lancia);
        EXPECT_EQ(a.titolo, TitoloAggiornaStruttura);
        EXPECT_GT(a.massimo, 1);
        if (!lancia) {
            EXPECT_EQ(a.passi, a.massimo);
        }
        EXPECT_EQ(a.fini, 1);
    }
}

// For a Web list the report is emptied, the pre-script is kept, nothing is sent to the executor,
// and no dialog is shown, since none was queued.
TEST(AggiornaStruttura, WebListDoesNothing) {
    DialoghiScriptati dialoghi;
    EsecutoreFinto e;
    std::string msg = "old text";
    std::vector<std::string> prescript = {"kept"};
    AggiornaStruttura(TipoListinoStruttura::Web, e, msg, prescript, true);
    EXPECT_EQ(msg, "");
    EXPECT_EQ(prescript, std::vector<std::string>{"kept"});
    EXPECT_TRUE(e.chiamate.empty());
    EXPECT_TRUE(dialoghi.Completo());
}

// The probe map answers every probe of all three kinds, so each dispatch can run through. The "old
// text" must be replaced, because the report has to start at "Query 1 SI".
TEST(AggiornaStruttura, DispatchesByKindWithAnEmptyReport) {
    struct Caso {
        TipoListinoStruttura tipo;
        std::string primaIstruzione;
    };
    const std::vector<Caso> casi = {{TipoListinoStruttura::Access, "SQL CREATE TABLE oggetti ([Codice] char"},
                                    {TipoListinoStruttura::SQLServer, "SQL CREATE TABLE oggetti ([Codice] [varchar]"},
                                    {TipoListinoStruttura::SQLite, "SQL CREATE TABLE legami_generici ("}};
    for (const auto& caso : casi) {
        EsecutoreFinto e;
        e.versione = 20;
        e.sonde = {{SondaGenericoNullo, std::nullopt},
                   {SondaVal10, std::nullopt},
                   {SondaCmpBlob, std::nullopt},
                   {SondaCodice, std::nullopt},
                   {SondaFiltroP4, std::nullopt},
                   {SondaGenerico, std::nullopt},
                   {SondaChiaveOrdine, Variant(0)},
                   {SondaLegamiGenerici, Variant(0)},
                   {SondaBitMapHtml, std::nullopt},
                   {SondaRad, std::nullopt},
                   {"SELECT count(*) conta FROM sqlite_master WHERE type='table' AND name='legami_generici';",
                    Variant(0)},
                   {"SELECT COUNT(*) AS conta FROM pragma_table_info('infcomp') WHERE name='BitMapHtml'", Variant(0)},
                   {"SELECT COUNT(*) AS conta FROM pragma_table_info('infcomp') WHERE name='rad_misure'", Variant(0)}};
        std::string msg = "old text";
        std::vector<std::string> prescript;
        AggiornaStruttura(caso.tipo, e, msg, prescript, true);
        ASSERT_FALSE(e.Istruzioni().empty());
        EXPECT_TRUE(e.Istruzioni().front().starts_with(caso.primaIstruzione)) << e.Istruzioni().front();
        EXPECT_TRUE(msg.starts_with("Query 1 SI \n"));
        EXPECT_TRUE(msg.ends_with("Query 100 SI \n"));
    }
}

// ---- SQLite lists, for real ----

using Db = SqliteDb;

// The SQLite error text is copied before sqlite3_free releases it, then thrown together with the
// statement. The "?" covers a failure that reported no message.
void Sql(sqlite3* db, const std::string& sql) {
    char* errore = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &errore) != SQLITE_OK) {
        std::string testo = errore ? errore : "?";
        sqlite3_free(errore);
        throw std::runtime_error(testo + ": " + sql);
    }
}

// Every table, index and view with its text, and the table columns.
std::vector<std::vector<std::string>> Struttura(sqlite3* db) {
    auto s = RigheDb(db, "select type, name, ifnull(sql, '') from sqlite_master order by type, name");
    for (const auto& c : RigheDb(db, "select m.name, p.name, p.type from sqlite_master m, pragma_table_info(m.name) p "
                                   "where m.type = 'table' order by m.name, p.cid"))
        s.push_back(c);
    return s;
}

bool HaColonna(sqlite3* db, const std::string& tabella, const std::string& colonna) {
    return !RigheDb(db, "select 1 from pragma_table_info('" + tabella + "') where name = '" + colonna + "'").empty();
}

class ListinoSQLite : public ::testing::Test {
protected:
    void SetUp() override {
        cartella_ = cartellaProva_.Percorso();
        ApriNuovo("listino.sqlite");
    }

    // Closes the list open now and opens a new one, `nome` in the test's folder.
    void ApriNuovo(const std::string& nome) {
        db_.reset();
        const std::string file = (cartella_ / nome).string();
        ASSERT_TRUE(CreaListinoSQLite(file, false));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        db_.reset(db);
    }
    void TearDown() override {
        db_.reset();
    }

    // Takes the list back to table version `versione`: what later versions added goes.
    void Versione(int versione) {
        if (versione < VersioneRadInfcomp)
            for (const char* c : {"rad_misure", "rad_def1", "rad_def2", "rad_def3"})
                Sql(db(), std::string("alter table infcomp drop column ") + c);
        if (versione < VersioneBitMapHtml) Sql(db(), "alter table infcomp drop column BitMapHtml");
        if (versione < VersioneLegamiGenerici) Sql(db(), "drop table legami_generici");
        Sql(db(), "update opzioni set PathRec = '" + std::to_string(versione) + "'");
    }

    sqlite3* db() { return db_.get(); }
    // This reads the first column of the first row, so opzioni must hold at least one row.
    std::string PathRec() { return RigheDb(db(), "select PathRec from opzioni")[0][0]; }

    DialoghiScriptati dialoghi_;
    sorvi::prova::CartellaProva cartellaProva_;
    fs::path cartella_;
    Db db_;
};

// Every SQLite step except the version write reports itself as number 1.
std::string ReportUni(int quanti) {
    std::string s;
    for (int i = 0; i < quanti; ++i) s += "Query 1 SI \n";
    return s;
}

// At 18 the user only gets the message and nothing changes. An autocommit value of true shows that
// no transaction was left open.
TEST_F(ListinoSQLite, Version18GetsTheMessageAndNoChange) {
    Versione(18);
    const auto prima = Struttura(db());
    dialoghi_.AttendiMessaggio("Funzione non implementata per SQLite per versioni vecchie");
    EsecutoreStrutturaSQLite e(db());
    std::string msg;
    std::vector<std::string> prescript;
    AggiornaStruttura(TipoListinoStruttura::SQLite, e, msg, prescript, true);
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_EQ(msg, "");
    EXPECT_TRUE(prescript.empty());
    EXPECT_EQ(Struttura(db()), prima);
    EXPECT_EQ(PathRec(), "18");
    EXPECT_EQ(e.VersioneTabelle(), 18);
    EXPECT_TRUE(sqlite3_get_autocommit(db()));
}

// The report counts follow how much each version lacks. For example, 21 gets five additions plus
// step 100, which makes six lines and 18 pre-script entries. Version 20 comes after 22 to show the
// order of the cases does not matter, since each case opens a new file.
TEST_F(ListinoSQLite, EachVersionGetsWhatItLacksThenNothingMore) {
    struct Caso {
        int versione;
        std::string msg;
    };
    const std::vector<Caso> casi = {{19, ReportUni(6) + "Query 100 SI \n"},
                                    {21, ReportUni(5) + "Query 100 SI \n"},
                                    {22, ReportUni(4) + "Query 100 SI \n"},
                                    {20, ReportUni(6) + "Query 100 SI \n"}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.versione);
        ApriNuovo("listino" + std::to_string(caso.versione) + ".sqlite");
        Versione(caso.versione);
        EsecutoreStrutturaSQLite e(db());
        std::string msg;
        std::vector<std::string> prescript;
        AggiornaStruttura(TipoListinoStruttura::SQLite, e, msg, prescript, true);
        EXPECT_EQ(msg, caso.msg);
        // Each SI line adds three pre-script entries, and every line here is SI, so the count is
        // three times the number of lines.
        EXPECT_EQ(prescript.size(), 3 * (std::count(msg.begin(), msg.end(), '\n')));
        EXPECT_EQ(e.VersioneTabelle(), VersioneTabelleProgramma);
        EXPECT_EQ(PathRec(), "23");
        EXPECT_EQ(LeggiVersioneTabelle(db()), 23);
        EXPECT_TRUE(sqlite3_get_autocommit(db()));
        for (const char* c : {"BitMapHtml", "rad_misure", "rad_def1", "rad_def2", "rad_def3"})
            EXPECT_TRUE(HaColonna(db(), "infcomp", c)) << c;
        EXPECT_TRUE(HaColonna(db(), "legami_generici", "Nota"));
        EXPECT_EQ(prescript.back(), "GO");
        EXPECT_EQ(prescript[prescript.size() - 2], "update opzioni Set PathRec= 23");

        // A second run, on a fresh executor as after reconnecting: nothing to do.
        EsecutoreStrutturaSQLite ancora(db());
        const auto dopo = Struttura(db());
        std::string msg2 = "x";
        std::vector<std::string> prescript2;
        AggiornaStruttura(TipoListinoStruttura::SQLite, ancora, msg2, prescript2, true);
        EXPECT_EQ(msg2, "");
        EXPECT_TRUE(prescript2.empty());
        EXPECT_EQ(Struttura(db()), dopo);
    }
}

// Seven statements at three entries each give the 21 entries asserted here. The marker and "GO"
// alternate around each statement.
TEST_F(ListinoSQLite, Version19GetsTheStatementsInOrder) {
    Versione(19);
    EsecutoreStrutturaSQLite e(db());
    std::string msg;
    std::vector<std::string> prescript;
    AggiornaStrutturaSQLite(e, msg, prescript, true);
    ASSERT_EQ(prescript.size(), 21u);
    std::vector<std::string> istruzioni;
    for (std::size_t i = 0; i < prescript.size(); i += 3) {
        EXPECT_EQ(prescript[i], "\n/*NO ERROR*/");
        EXPECT_EQ(prescript[i + 2], "GO");
        istruzioni.push_back(prescript[i + 1]);
    }
    EXPECT_TRUE(istruzioni[0].starts_with("CREATE TABLE legami_generici (    Codice    [VARCHAR] (30) NOT NULL,"));
    EXPECT_EQ(std::vector<std::string>(istruzioni.begin() + 1, istruzioni.end()),
              (std::vector<std::string>{"alter table infcomp add column BitMapHtml 'IMAGE' null",
                                        "alter table infcomp add rad_misure varchar(50) null",
                                        "alter table infcomp add rad_def1 FLOAT null",
                                        "alter table infcomp add rad_def2 FLOAT null",
                                        "alter table infcomp add rad_def3 FLOAT null",
                                        "update opzioni Set PathRec= 23"}));
    // The key the statement declares.
    Sql(db(), "insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values ('A', 'M', 1, 2)");
    // The second identical row must be rejected, which shows that the created table enforces its
    // key on those columns.
    EXPECT_THROW(
        Sql(db(), "insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values ('A', 'M', 1, 2)"),
        std::runtime_error);
}

// A trial reports and lists exactly what a real run would, yet it leaves the structure, PathRec
// and the executor's version as they were.
TEST_F(ListinoSQLite, TrialListsWhatWouldRunAndChangesNothing) {
    Versione(19);
    const auto prima = Struttura(db());
    EsecutoreStrutturaSQLite e(db());
    std::string msg;
    std::vector<std::string> prescript;
    AggiornaStruttura(TipoListinoStruttura::SQLite, e, msg, prescript, false);
    EXPECT_EQ(msg, ReportUni(6) + "Query 100 SI \n");
    EXPECT_EQ(prescript.size(), 21u);
    EXPECT_EQ(Struttura(db()), prima);
    EXPECT_EQ(PathRec(), "19");
    EXPECT_EQ(e.VersioneTabelle(), 19);
    EXPECT_TRUE(sqlite3_get_autocommit(db()));
}

// The six successful steps give 18 entries. The failed creation adds none, while the rad columns
// and the version still go through.
TEST_F(ListinoSQLite, FailedStepIsReportedAndTheSeriesGoesOn) {
    // A view holds the name, so the probe finds no such table but the creation fails.
    Versione(20);
    Sql(db(), "create view legami_generici as select 1 as Codice");
    EsecutoreStrutturaSQLite e(db());
    std::string msg;
    std::vector<std::string> prescript;
    AggiornaStrutturaSQLite(e, msg, prescript, true);
    EXPECT_EQ(msg, "Query 1 NO \n" + ReportUni(5) + "Query 100 SI \n");
    EXPECT_EQ(prescript.size(), 18u);
    EXPECT_TRUE(HaColonna(db(), "infcomp", "rad_def3"));
    EXPECT_EQ(PathRec(), "23");
}

// Only the version text is old, and every probe finds the structure present, so step 100 is the
// only step.
TEST_F(ListinoSQLite, CurrentListWithOldVersionTextOnlyGetsTheVersion) {
    Sql(db(), "update opzioni set PathRec = '22'");
    EsecutoreStrutturaSQLite e(db());
    std::string msg;
    std::vector<std::string> prescript;
    AggiornaStrutturaSQLite(e, msg, prescript, true);
    EXPECT_EQ(msg, "Query 100 SI \n");
    EXPECT_EQ(PathRec(), "23");
}

// ---- the SQLite executor itself ----

TEST_F(ListinoSQLite, ExecutorProbesAnswerTheFirstValue) {
    // The second constructor argument becomes the reported version. A NULL column answers an empty
    // Variant, and no row answers nullopt. Unlike the ODBC executor, this one throws when a probe
    // cannot run.
    EsecutoreStrutturaSQLite e(db(), 7);
    EXPECT_EQ(e.VersioneTabelle(), 7);
    EXPECT_EQ(e.Sonda("select count(*) from gruppi"), std::optional<Variant>(Variant(1)));
    EXPECT_EQ(e.Sonda("select Descrizione from gruppi"), std::optional<Variant>(Variant("Primario")));
    EXPECT_EQ(e.Sonda("select BitMap from opzioni"), std::optional<Variant>(Variant()));
    EXPECT_EQ(e.Sonda("select 1.5"), std::optional<Variant>(Variant(1.5)));
    EXPECT_EQ(e.Sonda("select Codice from gruppi where Codice = 9"), std::nullopt);
    EXPECT_THROW(e.Sonda("select nothing from nowhere"), std::runtime_error);
    EXPECT_THROW(e.Esegui("alter table nowhere add x int"), std::runtime_error);
}

// In both passes, the failing batch must leave no column behind. Outside a transaction, autocommit
// comes back on. Inside, the transaction stays open with Prima kept until Annulla removes it, and
// a later batch then runs in autocommit again.
TEST_F(ListinoSQLite, FailedBatchLeavesNothingBehind) {
    const std::string lotto = "alter table gruppi add Nuova int null;\nalter table nowhere add x int;";
    for (bool inTransazione : {false, true}) {
        SCOPED_TRACE(inTransazione);
        EsecutoreStrutturaSQLite e(db());
        if (inTransazione) {
            e.IniziaTransazione();
            e.Esegui("alter table gruppi add Prima int null");
        }
        EXPECT_THROW(e.EseguiLotto(lotto), std::runtime_error);
        EXPECT_FALSE(HaColonna(db(), "gruppi", "Nuova"));
        EXPECT_EQ(sqlite3_get_autocommit(db()) == 0, inTransazione);
        if (inTransazione) {
            EXPECT_TRUE(HaColonna(db(), "gruppi", "Prima"));  // what ran before the batch stays
            e.Annulla();
            EXPECT_FALSE(HaColonna(db(), "gruppi", "Prima"));
        }
        e.EseguiLotto("alter table gruppi add Nuova int null;\nalter table gruppi add Altra int null;");
        EXPECT_TRUE(HaColonna(db(), "gruppi", "Altra"));
        EXPECT_TRUE(sqlite3_get_autocommit(db()));
        // Dropping the two columns lets the next pass add them again.
        Sql(db(), "alter table gruppi drop column Nuova; alter table gruppi drop column Altra");
    }
}

}  // namespace
