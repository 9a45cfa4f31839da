/*
 * Brings a list database's table layout up to the program's table version for three database
 * engines. Each engine has a fixed series of blocks, and each block holds numbered SQL steps under
 * one guard; the guard may run one probe query and decides whether the whole block runs.
 * EseguiSerie walks the blocks in order and keeps a running step number that labels each line of
 * the report. It also remembers whether creating oggetti and attributi succeeded, and later column
 * changes for those tables run only when that creation failed. Every step writes a line into msg,
 * and each statement that succeeds is appended to prescript; a failing step is noted and passed
 * over, while TransazioneInterrotta or an exception from a probe ends the run.
 */
#include "foundation/AggiornaStruttura.h"
#include "foundation/Utility.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "foundation/Host.h"
#include "foundation/StrutturaListino.h"

namespace sorvi {

namespace {

// ---- the step tables --------------------------------------------------------

// The outcome of a creation that a later step depends on.
enum class Ricordo { Nessuno, Oggetti, Attributi, Quanti };

// A step number that is not fixed: the number the series last stood at.
inline constexpr int NumeroCorrente = -1;

// One SQL statement of a series. Its number only labels the statement in msg (for example "Query
// 12 SI"), and the value NumeroCorrente reuses the label the series last stood at.
struct Passo {
    int numero;
    std::string sql;
    bool lotto = false;                    // a batch of several statements, run as one unit
    // Only the Oggetti and Attributi slots are used. Each slot starts false, so a creation step
    // that never ran counts as failed for any step that names it in seFallito.
    Ricordo ricorda = Ricordo::Nessuno;    // remember whether this step succeeded
    Ricordo seFallito = Ricordo::Nessuno;  // run only when that remembered step failed
};

// What decides whether a block of steps runs.
enum class Prova {
    Sempre,
    Riga,                 // the probe yields a row
    NessunaRiga,          // the probe yields no row
    Uguale,               // a row whose first value equals `atteso`
    Diverso,              // a row whose first value differs from `atteso`
    Maggiore,             // a row whose first value is above `atteso`
    NessunaRigaODiverso,  // no row, or a first value that differs from `atteso`
    VersioneDiversa,      // the recorded table version is not the program's
};

struct Guardia {
    Prova prova = Prova::Sempre;
    // The probe query. Vale reads the first value of its first row through Sonda. It is left empty
    // for Sempre and VersioneDiversa, which never probe.
    std::string sonda;
    Variant atteso;  // an integer compares as a number, a text without regard to case
};

// Steps under one guard, probed once before the first of them.
struct Blocco {
    Guardia guardia;
    std::vector<Passo> passi;
    // Set only on the SQL Server ordering block; see where that block is built.
    std::optional<int> numeroSeSaltato;  // where the series' number stands when the block is skipped
};

// A block that is never probed, always runs and sets no number when skipped.
Blocco Sempre(std::vector<Passo> passi) { return {{}, std::move(passi), {}}; }
// A guarded block. atteso matters only for the comparing kinds (Uguale, Diverso, Maggiore,
// NessunaRigaODiverso) and defaults to an empty Variant.
Blocco Se(Prova prova, std::string sonda, std::vector<Passo> passi, Variant atteso = {}) {
    return {{prova, std::move(sonda), std::move(atteso)}, std::move(passi), {}};
}

// One step per column `prima`..`ultima`, numbered from `numero`: testo(column).
template <class Testo>
void PerColonna(std::vector<Passo>& passi, int numero, int prima, int ultima, Testo testo) {
    // numero is taken by value, so the caller's numbering does not advance. Example: numero 20
    // with columns 2..9 gives steps 20 to 27 for Val2..Val9, and the caller's next fixed number,
    // 28, follows straight on.
    for (int i = prima; i <= ultima; ++i) passi.push_back({numero++, testo("Val" + std::to_string(i))});
}

// "[Descrizione] <tipo> NULL, [Descr1] <tipo> NULL, ..., [Descr10] <tipo> NULL"
std::string Descrizioni(const std::string& tipo) {
    std::string s = "[Descrizione] " + tipo + " NULL";
    // Ten numbered columns follow the plain one, eleven in all.
    for (int i = 1; i <= 10; ++i) s += ", [Descr" + std::to_string(i) + "] " + tipo + " NULL";
    return s;
}

// Joins prima + i + dopo for each i from da to a, with separatore only between items; when da is
// greater than a the result is empty. Example: Colonne("Val", 2, 4, ", ", " int NULL") gives "Val2
// int NULL, Val3 int NULL, Val4 int NULL".
std::string Colonne(const std::string& prima, int da, int a, const std::string& separatore,
                    const std::string& dopo = {}) {
    std::string s;
    for (int i = da; i <= a; ++i) s += (i > da ? separatore : "") + prima + std::to_string(i) + dopo;
    return s;
}

// Writes the program's table version into opzioni.PathRec. The Access series runs this step every
// time; the other two series run it only when the recorded version differs.
std::string PassoVersione() { return "update opzioni Set PathRec= " + std::to_string(VersioneTabelleProgramma); }

// Adds Val2..Val9 as nullable int columns in one statement. Both the Access and the SQL Server
// series use it as step 22.
std::string AggiungiVal() { return "alter table OrdineCodici add " + Colonne("Val", 2, 9, ", ", " int NULL"); }

// The Access series. Steps 10 and 16 run only when creating attributi (step 3) or oggetti (step 1)
// failed. A table those steps have just created is left as they made it; otherwise its Codice
// column is altered to varchar(30).
std::vector<Blocco> SerieAccess() {
    std::vector<Passo> base = {
        {1,
         "CREATE TABLE oggetti ([Codice] char(30) NOT NULL, [Modello] char(15) NOT NULL, [NomeOggetto] char(15) NOT "
         "NULL, [TipoOggetto] char(10) NOT NULL, [Oggetto] image NOT NULL, CONSTRAINT [PK_oggetti] PRIMARY KEY "
         "([Codice], [Modello], [NomeOggetto]))",
         false, Ricordo::Oggetti},
        {2, "alter table composti add Attributo char(255) NULL"},
        {3,
         "CREATE TABLE [attributi] ([Codice] varchar(30) NOT NULL, " + Descrizioni("varchar(255)") +
             ", [FontName] varchar(255) NULL, [FontSize] smallint NULL, [FontColor] int NULL, [FontBold] bit NULL, "
             "[FontItalic] bit NULL, [FontUnderline] bit NULL, [FontStrike] bit NULL, [BackgroundColor] int NULL, "
             "CONSTRAINT [PK_attributi] PRIMARY KEY ([Codice]))",
         false, Ricordo::Attributi},
        {4, "alter table composti add Azioni varchar(15) NULL"},
        {5,
         "CREATE TABLE lingue_lis (cod_lingua CHAR(2) NOT NULL, desc_lingua VARCHAR(30) NOT NULL, pos_lingua INTEGER "
         "NOT NULL, cod_gest VARCHAR(10) NULL, CONSTRAINT [PK_lingue_lis] PRIMARY KEY (cod_lingua))"},
        {1, "alter table composti add DataCreazione DateTime NULL"},
        {7, "drop table gestore"},
        {8, "alter table composti add TipoBitMap varchar(5) NULL"},
        {9, "alter table composti alter column Codice varchar(30) NOT NULL"},
        {10, "alter table attributi alter column Codice varchar(30) NOT NULL", false, Ricordo::Nessuno,
         Ricordo::Attributi},
        {12, "alter table infaus alter column Codice varchar(30) NOT NULL"},
        {13, "alter table infcomp alter column Codice varchar(30) NOT NULL"},
        {14, "alter table legami alter column Codice varchar(30) NOT NULL"},
        {15, "alter table OrdineCodici alter column Codice varchar(30) NOT NULL"},
        {16, "alter table oggetti alter column Codice varchar(30) NOT NULL", false, Ricordo::Nessuno,
         Ricordo::Oggetti},
        {16, "alter table composti alter column FiltroP4 varchar(255) NULL"},
        {22, AggiungiVal()},
        {17, "alter table composti add Generico integer default 0 NULL"},
    };

    // Turns Val2..Val9 into NOT NULL ints with default 0. Nulls are set to 0 first (steps 20-27),
    // because a NOT NULL change fails while a null is present. Then the old index is dropped (28),
    // the columns are altered (29-36), defaults are added (37-44), Val10 is added (45) and the new
    // index is built (46).
    std::vector<Passo> ordinamento;
    PerColonna(ordinamento, 20, 2, 9, [](const std::string& c) {
        return "update OrdineCodici set " + c + " = 0 where " + c + " is null";
    });
    ordinamento.push_back({28, "drop index PK_OrdineCodici on OrdineCodici"});
    PerColonna(ordinamento, 29, 2, 9,
               [](const std::string& c) { return "alter table OrdineCodici alter column " + c + " int not null"; });
    PerColonna(ordinamento, 37, 2, 9,
               [](const std::string& c) { return "ALTER TABLE OrdineCodici ADD DEFAULT 0 FOR " + c; });
    ordinamento.push_back({45, "alter table OrdineCodici add Val10 int NULL"});
    ordinamento.push_back({46, "create index PK_OrdineCodici2018 on OrdineCodici (ValPri, ValSec, " +
                                   Colonne("Val", 2, 8, ", ") + ", Codice)"});

    std::vector<Blocco> serie;
    serie.push_back(Sempre(std::move(base)));
    // Runs only when some composti row still has a null Generico.
    serie.push_back(Se(Prova::Riga, "select Codice from composti where Generico is null",
                       {{18, "update composti set Generico=0 where Generico is null"}}));
    serie.push_back(Sempre({{19, "CREATE TABLE immagini (Codice varchar(30) NOT NULL, Versione varchar(30) NOT NULL, "
                                 "TipoImmagine varchar(5) NULL, Immagine image NULL, CONSTRAINT PK_immagini PRIMARY "
                                 "KEY (Codice, Versione))"}}));
    // Guarded by a probe on Val10 that must yield no row; step 45 of this block is the one that
    // adds Val10.
    serie.push_back(Se(Prova::NessunaRiga, "select top 1 Val10 from OrdineCodici", std::move(ordinamento)));
    serie.push_back(Sempre({{100, PassoVersione()}}));
    return serie;
}

// A batch: its statements one per line.
std::string Lotto(std::initializer_list<std::string> righe) {
    std::string s;
    // Example: Lotto({"a", "b"}) gives "a\nb". A single line gets no newline.
    for (const auto& r : righe) s += (s.empty() ? "" : "\n") + r;
    return s;
}

// The SQL Server series. Many of its later blocks check the catalogue before they alter it. Blocks
// without a guard still run every time, and their failures are only noted in msg.
std::vector<Blocco> SerieSQLServer() {
    // The byte length of composti.Codice as sys.columns reports it. The re-keying block runs only
    // when a row comes back and this value differs from 30.
    const std::string lunghezzaCodice =
        "SELECT max_length FROM sys.columns WHERE Name = 'Codice' AND OBJECT_ID = OBJECT_ID('composti')";

    std::vector<Blocco> serie;
    serie.push_back(Sempre({
        {1,
         "CREATE TABLE oggetti ([Codice] [varchar](30) NOT NULL, [Modello] [varchar](15) NOT NULL, [NomeOggetto] "
         "[nvarchar](15) NOT NULL, [TipoOggetto] [varchar](10) NOT NULL, [Oggetto] [image] NOT NULL, CONSTRAINT "
         "[PK_oggetti] PRIMARY KEY CLUSTERED ([Codice] ASC, [Modello] ASC, [NomeOggetto] ASC))",
         false, Ricordo::Oggetti},
        {2, "alter table composti add Attributo varchar(255) NULL"},
        {3,
         "CREATE TABLE [attributi] ([Codice] [varchar](30) NOT NULL, " + Descrizioni("[nvarchar](255)") +
             ", [FontName] [varchar](255) NULL, [FontSize] [smallint] NULL, [FontColor] [int] NULL, [FontBold] [bit] "
             "NULL, [FontItalic] [bit] NULL, [FontUnderline] [bit] NULL, [FontStrike] [bit] NULL, [BackgroundColor] "
             "[int] NULL, CONSTRAINT [PK_attributi] PRIMARY KEY CLUSTERED ([Codice] ASC))",
         false, Ricordo::Attributi},
        {4, "alter table composti add Azioni varchar(15) NULL"},
        {5,
         "CREATE TABLE lingue_lis (cod_lingua CHAR(2) NOT NULL, desc_lingua NVARCHAR(30) NOT NULL, pos_lingua "
         "INTEGER NOT NULL, cod_gest VARCHAR(10) NULL, CONSTRAINT [PK_lingue_lis] PRIMARY KEY CLUSTERED (cod_lingua "
         "ASC))"},
        {6, "alter table composti add DataCreazione DateTime NULL"},
        {8, "drop table gestore"},
        {9, "alter table composti add TipoBitMap varchar(5) NULL"},
    }));
    // CmpBlob becomes NVARCHAR(max) unless its type already reads nvarchar; case is ignored, so
    // "NVARCHAR" also skips the block. A missing column gives no row and also runs the block. Step
    // 11 writes each CmpBlob value back onto itself.
    serie.push_back(Se(Prova::NessunaRigaODiverso,
                       "SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE  TABLE_NAME = 'composti' AND  "
                       "COLUMN_NAME = 'CmpBlob'",
                       {{10, "ALTER TABLE composti ALTER COLUMN CmpBlob NVARCHAR(max) NULL"},
                        {11, "UPDATE composti SET CmpBlob = CmpBlob"}},
                       Variant("nvarchar")));
    // Index drops with no guard. A drop that fails is noted as NO in msg and the series goes on.
    serie.push_back(Sempre({
        {12, "DROP INDEX IX_composti_filtro ON [composti]"},
        {13, "DROP INDEX Modello ON [composti]"},
        {14, "DROP INDEX IndiceComposti ON [composti]"},
        {12, "DROP INDEX IX_INFCOMP1 ON infcomp"},
    }));

    // Codes grow to 30 characters: each table is re-keyed around the change.
    std::vector<Passo> codici = {
        {13,
         Lotto({"ALTER TABLE composti DROP CONSTRAINT [PK_composti]", "DROP INDEX Codice ON [composti]",
                "IF EXISTS (SELECT *  FROM sys.indexes  WHERE name='IndiceComposti' AND object_id = "
                "OBJECT_ID('composti')) DROP INDEX IndiceComposti ON composti",
                "IF EXISTS (SELECT *  FROM sys.indexes  WHERE name='Modello' AND object_id = OBJECT_ID('composti')) "
                "DROP INDEX Modello ON composti",
                "alter table composti alter column Codice varchar(30) NOT NULL",
                "ALTER TABLE composti ADD  CONSTRAINT [PK_composti] PRIMARY KEY NONCLUSTERED ( [Codice] ASC, "
                "[Modello] ASC )",
                "CREATE NONCLUSTERED INDEX [Codice] ON [composti] ( [Codice] ASC )"}),
         true},
        {14,
         Lotto({"ALTER TABLE attributi DROP CONSTRAINT PK_attributi",
                "alter table attributi alter column Codice varchar(30) NOT NULL",
                "ALTER TABLE attributi ADD  CONSTRAINT PK_attributi PRIMARY KEY NONCLUSTERED ( [Codice] ASC )"}),
         true, Ricordo::Nessuno, Ricordo::Attributi},
        {16,
         Lotto({"ALTER TABLE infaus DROP CONSTRAINT PK_infaus",
                "if exists( SELECT 1 FROM sys.indexes WHERE name = 'IX_INFAUS1' AND object_id = OBJECT_ID('infaus')) "
                "begin DROP INDEX [IX_INFAUS1] ON infaus end",
                "alter table infaus alter column Codice varchar(30) NOT NULL",
                "ALTER TABLE [infaus] ADD  CONSTRAINT [PK_infaus] PRIMARY KEY NONCLUSTERED ( [Codice] ASC, [Modello] "
                "ASC )",
                "CREATE NONCLUSTERED INDEX [IX_INFAUS1] ON [infaus] ( [Codice] ASC )"}),
         true},
        {17,
         Lotto({"ALTER TABLE infcomp DROP CONSTRAINT PK_infcomp",
                "alter table infcomp alter column Codice varchar(30) NOT NULL",
                "ALTER TABLE infcomp ADD  CONSTRAINT PK_infcomp PRIMARY KEY NONCLUSTERED ( [Codice] ASC, [Modello] "
                "ASC )"}),
         true},
        {18,
         Lotto({"ALTER TABLE legami DROP CONSTRAINT PK_legami", "DROP INDEX CarVal ON legami",
                "DROP INDEX Composti ON legami", "alter table legami alter column Codice varchar(30) NOT NULL",
                "ALTER TABLE legami ADD  CONSTRAINT PK_legami PRIMARY KEY NONCLUSTERED ( [Codice] ASC, [Modello] ASC, "
                "[CodCaratt] ASC, [CodValori] ASC )",
                "CREATE NONCLUSTERED INDEX [CarVal] ON [legami] ( [CodCaratt] ASC, [CodValori] ASC, [Codice] ASC, "
                "[Modello] ASC )",
                "CREATE NONCLUSTERED INDEX [Composti] ON [legami] ( [Codice] ASC, [Modello] ASC )"}),
         true},
        {19,
         Lotto({"ALTER TABLE [OrdineCodici] DROP CONSTRAINT [PK_OrdineCodici]",
                "alter table OrdineCodici alter column Codice varchar(30) NOT NULL",
                "ALTER TABLE [OrdineCodici] ADD  CONSTRAINT [PK_OrdineCodici] PRIMARY KEY CLUSTERED ( [ValPri] ASC, "
                "[ValSec] ASC, [Codice] ASC, [Ordine] ASC )"}),
         true},
        {20,
         Lotto({"ALTER TABLE [oggetti] DROP CONSTRAINT [PK_oggetti]",
                "alter table oggetti alter column Codice varchar(30) NOT NULL",
                "ALTER TABLE [oggetti] ADD  CONSTRAINT [PK_oggetti] PRIMARY KEY CLUSTERED ( [Codice] "
                "ASC,[Modello] ASC,[NomeOggetto] ASC )"}),
         true, Ricordo::Nessuno, Ricordo::Oggetti},
    };
    // Runs only when Codice's length comes back and, compared as an integer, differs from 30. Each
    // batch drops the table's key and indexes on Codice, widens the column and puts the key and
    // indexes back; EseguiLotto runs each batch as one unit. Steps 14 and 20 are skipped when
    // steps 3 and 1 have just created attributi and oggetti.
    serie.push_back(Se(Prova::Diverso, lunghezzaCodice, std::move(codici), Variant(30)));

    // sys.columns reports -1 for a (max) column, so a max_length above 0 means FiltroP4 still has
    // a fixed length and is widened to VarChar(max).
    serie.push_back(Se(Prova::Maggiore,
                       "SELECT max_length FROM sys.columns WHERE Name = 'FiltroP4' AND OBJECT_ID = "
                       "OBJECT_ID('composti')",
                       {{21, "ALTER table composti ALTER COLUMN FiltroP4 VarChar(max) NULL"}}, Variant(0)));
    // Has no guard, so it runs on every pass; any failure is only noted in msg.
    serie.push_back(Sempre({{22, AggiungiVal()}}));
    // Adds Generico, with a named default, only when sys.columns lists no such column in composti.
    serie.push_back(
        Se(Prova::NessunaRiga,
           "SELECT Name FROM sys.columns WHERE Name='Generico' and OBJECT_ID = OBJECT_ID('composti')",
           {{23, "alter table composti add Generico int constraint DF_Generico default 0 NULL"}}));
    serie.push_back(Sempre({
        {24, "update composti set Generico=0 where Generico is null"},
        {24,
         "CREATE TABLE [immagini] ([Codice] [varchar](30) NOT NULL, [Versione] [varchar](30) NOT NULL, "
         "[TipoImmagine] [varchar](5) NULL, [Immagine] [image] NULL, CONSTRAINT [PK_immagini] PRIMARY KEY ([Codice] "
         "ASC, [Versione] ASC))"},
    }));

    // Ordering by the whole path: the old key gives way to one over Val2..Val9.
    std::vector<Passo> ordinamento;
    // The same reshaping as in the Access series, numbered 25-32 (nulls set to 0), 33 (old key
    // dropped), 34-41 (NOT NULL), 42-49 (defaults) and 50 (Val10). Step 51 then adds a clustered
    // key over ValPri, ValSec, Val2..Val9 and Codice.
    PerColonna(ordinamento, 25, 2, 9, [](const std::string& c) {
        return "update OrdineCodici set " + c + " = 0 where " + c + " is null";
    });
    ordinamento.push_back({33, "ALTER TABLE [OrdineCodici] DROP CONSTRAINT [PK_OrdineCodici]"});
    PerColonna(ordinamento, 34, 2, 9,
               [](const std::string& c) { return "alter table OrdineCodici alter column " + c + " int not null"; });
    PerColonna(ordinamento, 42, 2, 9,
               [](const std::string& c) { return "ALTER TABLE OrdineCodici ADD DEFAULT 0 FOR " + c; });
    ordinamento.push_back({50, "alter table OrdineCodici add Val10 int NULL"});
    ordinamento.push_back({51, "ALTER TABLE [OrdineCodici] ADD  CONSTRAINT [PK_OrdineCodici2018] PRIMARY KEY "
                               "CLUSTERED ( [ValPri] ASC, [ValSec] ASC, " +
                                   Colonne("Val", 2, 9, ", ", " ASC") + ", [Codice] ASC )"});
    // Runs only when exactly one index named PK_OrdineCodici is found. Step 33 drops that key and
    // step 51 adds PK_OrdineCodici2018 in its place, so after one run the count is 0 and the block
    // is skipped.
    Blocco chiave = Se(Prova::Uguale,
                       "SELECT count(*) conta FROM sys.indexes WHERE name='PK_OrdineCodici' AND object_id = "
                       "OBJECT_ID('OrdineCodici')",
                       std::move(ordinamento), Variant(1));
    // When the block is skipped the running number becomes 25, its first step. The NumeroCorrente
    // steps that follow are then labelled 25 instead of 51.
    chiave.numeroSeSaltato = 25;
    serie.push_back(std::move(chiave));

    // Creates legami_generici when no table of that name is counted. Its step takes the running
    // number: 51 after the block above ran, 25 after it was skipped.
    serie.push_back(Se(Prova::Uguale,
                       "SELECT count(*) conta FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'legami_generici'",
                       {{NumeroCorrente,
                         "CREATE TABLE [legami_generici] ([Codice] [varchar](30) NOT NULL, [Modello] [varchar](15) NOT "
                         "NULL, [CodCaratt] [int] NOT NULL, [CodValori] [int] NOT NULL, [Nota] [varchar](max) NULL, "
                         "CONSTRAINT [PK_legami_generici] PRIMARY KEY CLUSTERED ([Codice] ASC, [Modello] ASC, "
                         "[CodCaratt] ASC, [CodValori] ASC))"}},
                       Variant(0)));
    // BitMapHtml is added only when infcomp lacks it, and it carries the running number as well.
    serie.push_back(Se(Prova::NessunaRiga,
                       "SELECT Name FROM sys.columns WHERE Name='BitMapHtml' and OBJECT_ID = OBJECT_ID('infcomp')",
                       {{NumeroCorrente, "alter table infcomp add BitMapHtml image  NULL"}}));
    // All four rad_ columns depend on the probe of rad_misure alone: if rad_misure exists, none of
    // them is added.
    serie.push_back(Se(Prova::NessunaRiga,
                       "SELECT Name FROM sys.columns WHERE Name='rad_misure' and OBJECT_ID = OBJECT_ID('infcomp')",
                       {{NumeroCorrente, "alter table infcomp add rad_misure varchar(50) null"},
                        {NumeroCorrente, "alter table infcomp add rad_def1 FLOAT null"},
                        {NumeroCorrente, "alter table infcomp add rad_def2 FLOAT null"},
                        {NumeroCorrente, "alter table infcomp add rad_def3 FLOAT null"}}));
    // Writes the program's version only when the recorded one differs. This guard runs no probe
    // query.
    serie.push_back(Se(Prova::VersioneDiversa, {}, {{100, PassoVersione()}}));
    return serie;
}

std::vector<Blocco> SerieSQLite() {
    std::vector<Blocco> serie;
    serie.push_back(Se(Prova::Uguale,
                       "SELECT count(*) conta FROM sqlite_master WHERE type='table' AND name='legami_generici';",
                       {{1, "CREATE TABLE legami_generici (    Codice    [VARCHAR] (30) NOT NULL,      Modello   "
                            "[VARCHAR] (15) NOT NULL,      CodCaratt [INT]          NOT NULL,      CodValori [INT]    "
                            "      NOT NULL,      Nota     [VARCHAR] (255)      NULL,      CONSTRAINT "
                            "PK_legami_generici PRIMARY KEY (   Codice ASC,  Modello ASC,   CodCaratt ASC,  CodValori "
                            "ASC   ) );"}},
                       Variant(0)));
    serie.push_back(Se(Prova::Uguale,
                       "SELECT COUNT(*) AS conta FROM pragma_table_info('infcomp') WHERE name='BitMapHtml'",
                       {{1, "alter table infcomp add column BitMapHtml 'IMAGE' null"}}, Variant(0)));
    serie.push_back(Se(Prova::Uguale,
                       "SELECT COUNT(*) AS conta FROM pragma_table_info('infcomp') WHERE name='rad_misure'",
                       {{1, "alter table infcomp add rad_misure varchar(50) null"},
                        {1, "alter table infcomp add rad_def1 FLOAT null"},
                        {1, "alter table infcomp add rad_def2 FLOAT null"},
                        {1, "alter table infcomp add rad_def3 FLOAT null"}},
                       Variant(0)));
    serie.push_back(Se(Prova::VersioneDiversa, {}, {{100, PassoVersione()}}));
    return serie;
}

// ---- running the tables ----------------------------------------------------

// SQLite lists older than this are not upgraded.
inline constexpr int VersioneMinimaSQLite = 19;


// Compares a probed value with the expected one: <0, 0, >0.
int Confronta(const Variant& valore, const Variant& atteso) {
    // An integer atteso is compared as a number. Example: a Codice length of 15 against 30 gives
    // -1, so Diverso holds and the re-keying runs.
    if (atteso.tipo() == Variant::Tipo::Intero) {
        const auto v = valore.AsInteger();
        return v < atteso.Intero() ? -1 : v > atteso.Intero() ? 1 : 0;
    }
    // Otherwise both sides are lower-cased and compared as text, so "NVARCHAR" against "nvarchar"
    // gives 0.
    return Minuscolo(valore.AsString()).compare(Minuscolo(atteso.AsString()));
}

// Decides a guard. Sempre and VersioneDiversa never probe, and every other kind runs its query
// once through Sonda. A missing row fails every comparing kind except NessunaRigaODiverso.
bool Vale(IEsecutoreStruttura& esecutore, const Guardia& g) {
    switch (g.prova) {
        case Prova::Sempre: return true;
        case Prova::VersioneDiversa: return esecutore.VersioneTabelle() != VersioneTabelleProgramma;
        default: break;
    }
    const std::optional<Variant> riga = esecutore.Sonda(g.sonda);
    switch (g.prova) {
        case Prova::Riga: return riga.has_value();
        case Prova::NessunaRiga: return !riga;
        case Prova::Uguale: return riga && Confronta(*riga, g.atteso) == 0;
        case Prova::Diverso: return riga && Confronta(*riga, g.atteso) != 0;
        case Prova::Maggiore: return riga && Confronta(*riga, g.atteso) > 0;
        case Prova::NessunaRigaODiverso: return !riga || Confronta(*riga, g.atteso) != 0;
        default: return false;
    }
}

// Walks the blocks in order and advances the progress by one step per block, whether the block
// runs or not.
void EseguiSerie(IEsecutoreStruttura& esecutore, const std::vector<Blocco>& serie, std::vector<std::string>& prescript,
                 std::string& msg, IAvanzamento& avanzamento) {
    // Whether each remembered creation succeeded, indexed by Ricordo. All start false.
    bool riuscito[static_cast<int>(Ricordo::Quanti)] = {};
    // The label for NumeroCorrente steps. It stays 0 until a numbered step runs or a block with
    // numeroSeSaltato is skipped.
    int corrente = 0;
    avanzamento.Inizia(static_cast<int>(serie.size()), TitoloAggiornaStruttura);
    for (const Blocco& blocco : serie) {
        avanzamento.Passo();
        if (!Vale(esecutore, blocco.guardia)) {
            if (blocco.numeroSeSaltato) corrente = *blocco.numeroSeSaltato;
            continue;
        }
        for (const Passo& passo : blocco.passi) {
            // Example: when step 3 succeeds, riuscito[Attributi] becomes true and step 10 is
            // passed over without any entry in msg.
            if (passo.seFallito != Ricordo::Nessuno && riuscito[static_cast<int>(passo.seFallito)]) continue;
            corrente = passo.numero == NumeroCorrente ? corrente : passo.numero;
            // A step that fails returns false and the loop carries on. The series is left only by
            // exceptions that EseguiPassoStruttura rethrows or that a probe throws.
            const bool ok = EseguiPassoStruttura(esecutore, passo.sql, corrente, prescript, msg, passo.lotto);
            if (passo.ricorda != Ricordo::Nessuno) riuscito[static_cast<int>(passo.ricorda)] = ok;
        }
    }
}

// Runs the series in one transaction that ends confirmed or rolled back,
// also when an exception ends the run (which then reaches the caller).
void EseguiInTransazione(IEsecutoreStruttura& esecutore, const std::vector<Blocco>& serie,
                         std::vector<std::string>& prescript, std::string& msg, bool conferma,
                         IAvanzamento& avanzamento) {
    // Chosen once for both paths: conferma true commits and false rolls back, even when the run
    // has thrown.
    auto chiudi = [&] { conferma ? esecutore.Conferma() : esecutore.Annulla(); };
    esecutore.IniziaTransazione();
    try {
        EseguiSerie(esecutore, serie, prescript, msg, avanzamento);
    } catch (...) {
        try {
            chiudi();
        } catch (const std::exception&) {
            // The first failure is the one worth reporting.
        }
        throw;
    }
    chiudi();
}

}  // namespace

// Runs one statement or batch and reports it as "Query <numero> SI" or "Query <numero> NO",
// followed by a newline. TransazioneInterrotta is noted and rethrown so the whole run stops. Any
// other standard exception is only noted, and the step gives false.
bool EseguiPassoStruttura(IEsecutoreStruttura& esecutore, const std::string& istruzione, int numero,
                          std::vector<std::string>& prescript, std::string& msg, bool lotto) {
    msg += "Query " + std::to_string(numero);
    try {
        if (lotto)
            esecutore.EseguiLotto(istruzione);
        else
            esecutore.Esegui(istruzione);
    } catch (const TransazioneInterrotta&) {
        msg += " NO \n";
        throw;
    } catch (const std::exception&) {
        msg += " NO \n";
        return false;
    }
    msg += " SI \n";
    // On success only, three entries go into prescript: a marker comment, the statement itself and
    // a GO separator. prescript therefore lists just the statements that ran without error.
    prescript.push_back("\n/*NO ERROR*/");
    prescript.push_back(istruzione);
    prescript.push_back("GO");
    return true;
}

// The Access series runs in one transaction. esegui decides whether that transaction is committed
// or rolled back, and msg and prescript are filled either way.
void AggiornaStrutturaAccess(IEsecutoreStruttura& esecutore, std::string& msg, std::vector<std::string>& prescript,
                             bool esegui, IAvanzamento& avanzamento) {
    // Built on the first call and shared by every later call.
    static const std::vector<Blocco> serie = SerieAccess();
    EseguiInTransazione(esecutore, serie, prescript, msg, esegui, avanzamento);
}

void AggiornaStrutturaSQLServer(IEsecutoreStruttura& esecutore, std::string& msg,
                                std::vector<std::string>& prescript, bool esegui, IAvanzamento& avanzamento) {
    static const std::vector<Blocco> serie = SerieSQLServer();
    // Without esegui, the series runs inside a transaction that is then rolled back.
    if (!esegui) {
        EseguiInTransazione(esecutore, serie, prescript, msg, false, avanzamento);
        return;
    }
    // With esegui, the steps run outside any transaction. The version is set afterwards even if
    // some steps reported NO.
    EseguiSerie(esecutore, serie, prescript, msg, avanzamento);
    esecutore.ImpostaVersioneTabelle(VersioneTabelleProgramma);
}

void AggiornaStrutturaSQLite(IEsecutoreStruttura& esecutore, std::string& msg, std::vector<std::string>& prescript,
                             bool esegui, IAvanzamento& avanzamento) {
    static const std::vector<Blocco> serie = SerieSQLite();
    // A list whose recorded version is below 19 gets a message and no change, and
    // AggiornaStruttura still returns Ok.
    if (esecutore.VersioneTabelle() < VersioneMinimaSQLite) {
        Messaggio(MessaggioSQLiteVecchio);
        return;
    }
    EseguiInTransazione(esecutore, serie, prescript, msg, esegui, avanzamento);
    // Only when esegui is set is the new version recorded, and only after the transaction has been
    // closed.
    if (esegui) esecutore.ImpostaVersioneTabelle(VersioneTabelleProgramma);
}

Esito AggiornaStruttura(TipoListinoStruttura tipo, IEsecutoreStruttura& esecutore, std::string& msg,
                        std::vector<std::string>& prescript, bool esegui, IAvanzamento& avanzamento) {
    // fine lives for the whole call, so it is destroyed on every return path, the error path
    // included.
    const FineAvanzamento fine{avanzamento};
    // msg starts empty on each call. prescript is not cleared and keeps whatever the caller
    // already put in it.
    msg.clear();
    try {
        switch (tipo) {
            case TipoListinoStruttura::Access:
                AggiornaStrutturaAccess(esecutore, msg, prescript, esegui, avanzamento);
                break;
            case TipoListinoStruttura::SQLServer:
                AggiornaStrutturaSQLServer(esecutore, msg, prescript, esegui, avanzamento);
                break;
            case TipoListinoStruttura::SQLite:
                AggiornaStrutturaSQLite(esecutore, msg, prescript, esegui, avanzamento);
                break;
            // Web lists have no series: nothing runs and the outcome is Ok.
            case TipoListinoStruttura::Web: break;
        }
    } catch (const std::exception& e) {
        // A standard exception from a step, a probe or a transaction call becomes an error outcome
        // that carries its text. Exceptions of other types are not caught here.
        return Esito::Errore(e.what());
    }
    return Esito::Ok();
}

}  // namespace sorvi
