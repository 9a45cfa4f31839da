/*
 * Defines the fixed schema of a list database as TabellaListino values. Costruisci builds them
 * once, and they are cached. They are rendered as CREATE TABLE statements in the script's
 * bracket-quoted spelling, together with secondary indexes and seed rows. Prefixed copies of
 * single tables reuse the same definitions with their names changed. CreaListinoSQLiteConScript
 * runs a script into a temporary file beside the target inside one transaction, then moves it into
 * place without overwriting. The file also reads the tables' version from opzioni and reduces
 * declared type names to their first word.
 */
#include "foundation/StrutturaListino.h"
#include "platform/SqliteRisorse.h"
#include "platform/Testo.h"

#include "foundation/FileListino.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

#include "foundation/Host.h"
#include "platform/FileUnico.h"

namespace sorvi {

namespace {

// Types in the script's own spelling.
std::string Tipo(std::string_view nome) { return "[" + std::string(nome) + "]"; }
// Tipo("NVARCHAR", 255) gives "[NVARCHAR] (255)".
std::string Tipo(std::string_view nome, int lunghezza) {
    return Tipo(nome) + " (" + std::to_string(lunghezza) + ")";
}

// Builds one table column by column.
class Tabella {
public:
    // A one-shot builder. Each setter returns *this for chaining, and Chiave or SenzaChiave moves
    // the finished table out.
    explicit Tabella(std::string nome) { t_.nome = std::move(nome); }

    Tabella& Col(std::string nome, std::string tipo, bool nonNullo = false) {
        // A new column starts with no default and no name for a default constraint.
        t_.colonne.push_back({std::move(nome), std::move(tipo), nonNullo, {}, {}});
        return *this;
    }
    // The columns prefisso+da .. prefisso+a, all alike.
    Tabella& Serie(const std::string& prefisso, int da, int a, const std::string& tipo,
                   bool nonNullo = false, const std::string& predefinito = {}) {
        // Both ends are included. Serie("Val", 2, 9, ...) adds Val2 to Val9, eight columns, each
        // with the same default. An empty default means none.
        for (int i = da; i <= a; ++i) {
            Col(prefisso + std::to_string(i), tipo, nonNullo);
            t_.colonne.back().predefinito = predefinito;
        }
        return *this;
    }
    // Adds Descr1 to Descr10, each "[NVARCHAR] (255)" and nullable.
    Tabella& Descrizioni() { return Serie("Descr", 1, 10, Tipo("NVARCHAR", 255)); }
    // Default of the last column added.
    Tabella& Predefinito(std::string espressione, std::string vincolo = {}) {
        // Acts on the column added last, so it must follow a Col or a Serie.
        t_.colonne.back().predefinito = std::move(espressione);
        t_.colonne.back().vincoloPredefinito = std::move(vincolo);
        return *this;
    }
    TabellaListino Chiave(std::vector<std::string> colonne) {
        // The default key name is "PK_" followed by the table name, e.g. "PK_attributi".
        return Chiave("PK_" + t_.nome, std::move(colonne));
    }
    TabellaListino Chiave(std::string nome, std::vector<std::string> colonne) {
        t_.chiave = std::move(nome);
        t_.colonneChiave = std::move(colonne);
        // Moves t_ out, so the builder is spent afterwards.
        return std::move(t_);
    }
    TabellaListino SenzaChiave() { return std::move(t_); }

private:
    TabellaListino t_;
};

// The order of the push_back calls is the order of the CREATE statements in the script and of
// NomiTabelleListino.
std::vector<TabellaListino> Costruisci() {
    const std::string codice = Tipo("VARCHAR", 30), modello = Tipo("VARCHAR", 15);
    const std::string intero = Tipo("INT"), bit = Tipo("BIT"), immagine = Tipo("IMAGE");
    const std::string virgola = Tipo("FLOAT"), integer = Tipo("INTEGER");
    std::vector<TabellaListino> t;

    t.push_back(Tabella("attributi")
                    .Col("Codice", codice, true)
                    .Col("Descrizione", Tipo("NVARCHAR", 255))
                    .Descrizioni()
                    .Col("FontName", Tipo("VARCHAR", 255))
                    .Col("FontSize", Tipo("SMALLINT"))
                    .Col("FontColor", intero)
                    .Col("FontBold", bit)
                    .Col("FontItalic", bit)
                    .Col("FontUnderline", bit)
                    .Col("FontStrike", bit)
                    .Col("BackgroundColor", intero)
                    .Chiave({"Codice"}));
    t.push_back(Tabella("caratt")
                    .Col("Codice", intero, true)
                    .Col("Descrizione", Tipo("NVARCHAR", 30))
                    .Col("Gruppo", intero)
                    .Col("Vis", bit, true)
                    .Predefinito("1", "DF_caratt_Vis")
                    .Descrizioni()
                    .Chiave({"Codice"}));
    t.push_back(Tabella("composti")
                    .Col("Codice", codice, true)
                    .Col("Modello", modello, true)
                    .Col("BitMap", immagine)
                    .Col("CmpBlob", Tipo("TEXT"))
                    .Col("Vis", bit)
                    .Col("DescrRidotta", Tipo("VARCHAR", 15))
                    .Col("DescrEstesa", Tipo("NVARCHAR", 255))
                    .Col("Filtro", Tipo("VARCHAR", 255))
                    .Col("FiltroP4", Tipo("VARCHAR", 5000))
                    .Col("FiltroModalita", Tipo("VARCHAR", 255))
                    .Col("FiltroEsteso", Tipo("VARCHAR", 255))
                    .Col("Attributo", Tipo("VARCHAR", 255))
                    .Col("Azioni", Tipo("VARCHAR", 15))
                    .Col("DataCreazione", Tipo("DATETIME"))
                    .Col("TipoBitMap", Tipo("VARCHAR", 5))
                    .Col("Generico", intero)
                    .Predefinito("0", "DF_Generico")
                    .Chiave({"Codice", "Modello"}));
    // This table's key has its own name rather than "PK_DIFFDBLOG_BRASK".
    t.push_back(Tabella("DIFFDBLOG_BRASK")
                    .Col("data_versione", Tipo("DATETIME"))
                    .Col("versione", intero)
                    .Col("minor", intero)
                    .Col("applicazione", Tipo("VARCHAR", 64))
                    .Col("nota", Tipo("VARCHAR", 255))
                    .Chiave("PK_DIFFDBLOG", {"data_versione"}));
    t.push_back(Tabella("gruppi")
                    .Col("Codice", intero, true)
                    .Col("Descrizione", Tipo("NVARCHAR", 30))
                    .Chiave({"Codice"}));
    t.push_back(Tabella("immagini")
                    .Col("Codice", codice, true)
                    .Col("Versione", Tipo("VARCHAR", 30), true)
                    .Col("TipoImmagine", Tipo("VARCHAR", 5))
                    .Col("Immagine", immagine)
                    .Chiave({"Codice", "Versione"}));
    t.push_back(Tabella("infaus")
                    .Col("Codice", codice, true)
                    .Col("Modello", modello, true)
                    .Col("CodProduttore", Tipo("VARCHAR", 15))
                    .Col("XReale", virgola)
                    .Col("YReale", virgola)
                    .Col("ZReale", virgola)
                    .Col("Prezzo", virgola)
                    .Col("CodLavorazione", Tipo("VARCHAR", 30))
                    .Col("XLav", virgola)
                    .Col("YLav", virgola)
                    .Col("ZLav", virgola)
                    .Col("FileSat", Tipo("VARCHAR", 15))
                    .Col("Nota", Tipo("VARCHAR", 80))
                    .Col("SchedaTecnica", immagine)
                    .Col("TipoSchedaTecnica", Tipo("VARCHAR", 10))
                    .Col("Foto", immagine)
                    .Col("TipoFoto", Tipo("VARCHAR", 10))
                    .Serie("User", 1, 5, Tipo("NVARCHAR", 100))
                    .Descrizioni()
                    .Chiave({"Codice", "Modello"}));
    // The last five columns keep the spelling they were added with.
    t.push_back(Tabella("infcomp")
                    .Col("Codice", codice, true)
                    .Col("Modello", modello, true)
                    .Col("Azioni", Tipo("VARCHAR", 15))
                    .Col("Connessioni", Tipo("VARCHAR", 100))
                    .Col("BitMapHtml", "'IMAGE'")
                    .Col("rad_misure", "varchar(50)")
                    .Serie("rad_def", 1, 3, "FLOAT")
                    .Chiave({"Codice", "Modello"}));
    t.push_back(Tabella("legami")
                    .Col("Codice", codice, true)
                    .Col("Modello", modello, true)
                    .Col("CodCaratt", intero, true)
                    .Col("CodValori", intero, true)
                    .Chiave({"Codice", "Modello", "CodCaratt", "CodValori"}));
    t.push_back(Tabella("lingue_lis")
                    .Col("cod_lingua", Tipo("CHAR", 2), true)
                    .Col("desc_lingua", Tipo("NVARCHAR", 30), true)
                    .Col("pos_lingua", integer, true)
                    .Col("cod_gest", Tipo("VARCHAR", 10))
                    .Chiave({"cod_lingua"}));
    t.push_back(Tabella("oggetti")
                    .Col("Codice", codice, true)
                    .Col("Modello", modello, true)
                    .Col("NomeOggetto", Tipo("NVARCHAR", 15), true)
                    .Col("TipoOggetto", Tipo("VARCHAR", 10), true)
                    .Col("Oggetto", immagine, true)
                    .Chiave({"Codice", "Modello", "NomeOggetto"}));
    t.push_back(Tabella("opzioni")
                    .Col("IdxPrimaria", intero)
                    .Col("TabRagni", Tipo("VARCHAR", 30))
                    .Col("DefInclusive", bit)
                    .Col("PathRec", Tipo("VARCHAR", 30))
                    .Col("BitMap", immagine)
                    .SenzaChiave());
    // Val2 to Val9 are NOT NULL with default 0 and belong to the key. Val10 stays nullable and
    // outside it.
    t.push_back(Tabella("OrdineCodici")
                    .Col("ValPri", integer, true)
                    .Col("ValSec", integer, true)
                    .Col("Codice", codice, true)
                    .Col("Ordine", integer, true)
                    .Serie("Val", 2, 9, integer, true, "0")
                    .Col("Val10", integer)
                    .Chiave("PK_OrdineCodici2018", {"ValPri", "ValSec", "Codice", "Val2", "Val3", "Val4",
                                                    "Val5", "Val6", "Val7", "Val8", "Val9"}));
    // ragni and ragni2 share one definition, and each gets its own "PK_" key name.
    for (const char* nome : {"ragni", "ragni2"})
        t.push_back(Tabella(nome)
                        .Col("CodValore", intero, true)
                        .Col("CodCaratt", intero, true)
                        .Chiave({"CodValore", "CodCaratt"}));
    t.push_back(Tabella("valori")
                    .Col("Codice", intero, true)
                    .Col("Descrizione", Tipo("NVARCHAR", 30))
                    .Col("Caratt", intero)
                    .Col("Ordine", intero)
                    .Descrizioni()
                    .Chiave({"Codice"}));
    t.push_back(Tabella("legami_generici")
                    .Col("Codice", codice, true)
                    .Col("Modello", modello, true)
                    .Col("CodCaratt", intero, true)
                    .Col("CodValori", intero, true)
                    .Col("Nota", Tipo("VARCHAR", 255))
                    .Chiave({"Codice", "Modello", "CodCaratt", "CodValori"}));
    return t;
}

using Db = SqliteDb;
using Stmt = SqliteStmt;

// Turns an errno value into its text through the generic category.
std::string ErroreSistema(int codice) { return std::error_code(codice, std::generic_category()).message(); }


// Makes an empty, new file beside `file` under a name no one else uses.
// Answers its name, or the errno of the failure.
std::string CreaTemporaneo(const std::filesystem::path& file, int& errore) {
    // A bare file name has no parent, so the temporary goes to the current directory. Otherwise it
    // goes to the target's own folder.
    const std::filesystem::path cartella = file.has_parent_path() ? file.parent_path() : ".";
    try {
        // The name is "." plus the target's file name plus "." plus a unique part plus ".tmp". On
        // a std::system_error, the code is returned through errore and the name is empty.
        return CreaFileUnico(cartella.string() + "/", "." + file.filename().string() + ".", ".tmp", 0666);
    } catch (const std::system_error& e) {
        errore = e.code().value();
        return {};
    }
}

std::string Fallita(const std::string& file, const std::string& motivo) {
    return "Creazione del listino " + file + " non riuscita: " + motivo;
}


// The text without blanks at both ends, as an integer; 0 when it is not one.
int TestoComeIntero(std::string_view testo) { return InteroControllato<int>(testo).value_or(0); }

}  // namespace

// Built once on first use. A function-local static is initialised only once even when several
// threads call at the same time.
const std::vector<TabellaListino>& TabelleListino() {
    static const std::vector<TabellaListino> tabelle = Costruisci();
    return tabelle;
}

std::vector<std::string> NomiTabelleListino() {
    std::vector<std::string> nomi;
    for (const auto& t : TabelleListino()) nomi.push_back(t.nome);
    return nomi;
}

// For gruppi the output is "CREATE TABLE [gruppi] (" followed by "[Codice] [INT] NOT NULL", then
// "[Descrizione] [NVARCHAR] (30) NULL", then "CONSTRAINT [PK_gruppi] PRIMARY KEY ([Codice])" and
// ")", one per line. No ";" is added, because callers append it.
std::string IstruzioneCreazione(const TabellaListino& tabella) {
    std::string s = "CREATE TABLE [" + tabella.nome + "] (";
    bool primo = true;
    for (const auto& c : tabella.colonne) {
        s += primo ? "\n  " : ",\n  ";
        primo = false;
        s += "[" + c.nome + "] " + c.tipo;
        s += c.nonNullo ? " NOT NULL" : " NULL";
        // The constraint name comes before DEFAULT, which it names. caratt.Vis becomes "[Vis]
        // [BIT] NOT NULL CONSTRAINT [DF_caratt_Vis] DEFAULT (1)".
        if (!c.vincoloPredefinito.empty()) s += " CONSTRAINT [" + c.vincoloPredefinito + "]";
        if (!c.predefinito.empty()) s += " DEFAULT (" + c.predefinito + ")";
    }
    if (!tabella.chiave.empty()) {
        s += ",\n  CONSTRAINT [" + tabella.chiave + "] PRIMARY KEY (";
        for (std::size_t i = 0; i < tabella.colonneChiave.size(); ++i)
            s += (i ? ", [" : "[") + tabella.colonneChiave[i] + "]";
        s += ")";
    }
    return s + "\n)";
}

const std::vector<std::string>& IstruzioniCreazione() {
    // Rendered once from the cached tables, in the same order.
    static const std::vector<std::string> istruzioni = [] {
        std::vector<std::string> v;
        for (const auto& t : TabelleListino()) v.push_back(IstruzioneCreazione(t));
        return v;
    }();
    return istruzioni;
}

namespace {

// Holds plain C strings so the table below can be constexpr.
struct IndiceSecondario {
    const char* nome;
    const char* tabella;
    const char* colonne;
};

// The tab tree reads the values of a characteristic in their order, the codes
// linked to a value, and a sub-tab level the codes of its primary value;
// replacing or deleting a compound removes its ordering rows, whose key starts
// with the values.
constexpr IndiceSecondario IndiciSecondari[] = {
    {"IX_valori_Caratt", "valori", "[Caratt], [Ordine]"},
    {"IX_legami_CodValori", "legami", "[CodValori], [CodCaratt]"},
    {"IX_OrdineCodici_Codice", "OrdineCodici", "[Codice]"},
};

// The secondary indexes of `tabella`, under names and on a table prefixed with prefisso.
std::string IndiciDi(std::string_view tabella, const std::string& prefisso) {
    // Entries are matched by exact table name. IndiciDi("valori", "p_") gives "CREATE INDEX
    // [p_IX_valori_Caratt] ON [p_valori] ([Caratt], [Ordine]);". A table with no entry gives an
    // empty string.
    std::string s;
    for (const auto& i : IndiciSecondari)
        if (i.tabella == tabella)
            s += "CREATE INDEX [" + prefisso + i.nome + "] ON [" + prefisso + i.tabella + "] (" + i.colonne + ");\n";
    return s;
}

}  // namespace

// These are the tables that exist in prefixed copies. ScriptTabellaConPrefisso does not consult
// this list, only TabelleListino.
const std::vector<std::string>& TabellePrefissabili() {
    static const std::vector<std::string> tabelle = {"opzioni", "gruppi", "caratt", "valori",
                                                     "legami",  "ragni",  "ragni2", "OrdineCodici"};
    return tabelle;
}

// The prefix is checked first because it is pasted into names without further quoting, and an
// empty prefix passes. The loop copies each table, so the cached definitions stay untouched. The
// table name and the key name get the prefix, while column names and default constraint names keep
// theirs, e.g. [DF_caratt_Vis]. An unknown table throws.
std::string ScriptTabellaConPrefisso(std::string_view prefisso, std::string_view tabella) {
    if (!PrefissoValido(prefisso))
        throw std::invalid_argument("Prefisso di tabella non valido: " + std::string(prefisso));
    for (TabellaListino t : TabelleListino()) {
        if (t.nome != tabella) continue;
        const std::string p(prefisso);
        t.nome = p + t.nome;
        if (!t.chiave.empty()) t.chiave = p + t.chiave;
        return IstruzioneCreazione(t) + ";\n" + IndiciDi(tabella, p);
    }
    throw std::invalid_argument("Tabella sconosciuta: " + std::string(tabella));
}

// The script holds every CREATE TABLE, then every index, then one opzioni row whose PathRec is the
// version as text, which LeggiVersioneTabelle reads back. With senzaDati false, one group, one
// characteristic and one value numbered 1 are added.
std::string ScriptCreazioneSQLite(bool senzaDati) {
    std::string s;
    for (const auto& istruzione : IstruzioniCreazione()) s += istruzione + ";\n";
    for (const auto& t : TabelleListino()) s += IndiciDi(t.nome, "");
    s += "insert into opzioni (IdxPrimaria, PathRec )  VALUES (1,'" + std::to_string(VersioneTabelleProgramma) +
         "');\n";
    if (!senzaDati)
        s += "insert into gruppi (Codice, Descrizione )  VALUES (1,'Primario');"
             "insert into caratt (Codice, Descrizione, Gruppo, Vis )  VALUES (1,'Primaria', 1, 1);"
             "insert into valori (Codice, Descrizione, Caratt )  VALUES (1,'Primario', 1);\n";
    return s;
}

// sqlite3_prepare_v2 compiles only the first statement left and points coda at the rest, so the
// loop walks the script one statement at a time. Each statement runs to SQLITE_DONE, and any rows
// it returns are dropped. The first failure throws, and the statements after it never run.
void EseguiScript(sqlite3* db, const std::string& script) {
    const char* p = script.c_str();
    const char* const fine = p + script.size();
    while (p < fine) {
        sqlite3_stmt* grezzo = nullptr;
        const char* coda = nullptr;
        const int rc = sqlite3_prepare_v2(db, p, static_cast<int>(fine - p), &grezzo, &coda);
        // The handle is wrapped before rc is checked, so a statement is finalized even when the
        // throw follows.
        Stmt stmt(grezzo);
        if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
        p = coda;
        // A null statement with SQLITE_OK means the remaining text held no statement.
        if (!stmt) continue;  // only blanks or a comment
        int passo;
        while ((passo = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (passo != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    }
}

bool CreaListinoSQLite(const std::string& file, bool senzaDati) {
    return CreaListinoSQLiteConScript(file, ScriptCreazioneSQLite(senzaDati));
}

// Returns false when the file already exists, whether before the start or by the time of the move,
// and true once it is created. It throws invalid_argument for an unusable name. It shows the
// message and throws ErroreMostrato when the temporary cannot be made or opened. It throws
// runtime_error when the script, the close or the move fails.
bool CreaListinoSQLiteConScript(const std::string& file, const std::string& script) {
    const std::filesystem::path percorso(file);
    if (file.empty() || !percorso.has_filename())
        throw std::invalid_argument(Fallita(file, "nome del file non valido"));
    // This early check saves the work. The race with another creator is settled by the move
    // further down.
    if (EsisteVoce(percorso)) {
        Messaggio(file + " file già presente");
        return false;
    }

    // The new list is made aside and appears under its name only when complete.
    int errore = 0;
    // The temporary stays owned by FileTemporaneo until Tieni is called after a successful move.
    FileTemporaneo temporaneo(CreaTemporaneo(percorso, errore));
    if (temporaneo.Nome().empty()) {
        const std::string testo = Fallita(file, ErroreSistema(errore));
        Messaggio(testo);
        throw ErroreMostrato(testo);
    }
    {
        sqlite3* grezzo = nullptr;
        // There is no SQLITE_OPEN_CREATE, because the empty file already exists. SQLite treats a
        // zero-length file as a new, empty database.
        const int rc = sqlite3_open_v2(temporaneo.Nome().c_str(), &grezzo, SQLITE_OPEN_READWRITE, nullptr);
        Db db(grezzo);
        if (rc != SQLITE_OK) {
            // sqlite3_open_v2 can give back a handle even when it fails, and that handle carries
            // the more precise message.
            const std::string testo = Fallita(file, grezzo ? sqlite3_errmsg(grezzo) : sqlite3_errstr(rc));
            Messaggio(testo);
            throw ErroreMostrato(testo);
        }
        try {
            // The whole script runs in one transaction. A failure throws before COMMIT, so the new
            // database never holds half a schema.
            EseguiScript(db.get(), "BEGIN");
            EseguiScript(db.get(), script);
            EseguiScript(db.get(), "COMMIT");
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(Fallita(file, e.what()));
        }
        // The handle is released and closed here so that a failed close is reported rather than
        // lost in a destructor.
        if (sqlite3_close(db.release()) != SQLITE_OK)
            throw std::runtime_error(Fallita(file, "chiusura del database non riuscita"));
    }

    bool spostato;
    try {
        spostato = SpostaSenzaSovrascrivere(temporaneo.Nome(), file);
    } catch (const std::system_error& e) {
        throw std::runtime_error(Fallita(file, e.code().message()));
    }
    // false means the target appeared after the early check. The temporary is not kept in that
    // case.
    if (!spostato) {
        // Someone made the file meanwhile: it is theirs.
        Messaggio(file + " file già presente");
        return false;
    }
    temporaneo.Tieni();
    SincronizzaCartella(percorso);
    return true;
}

// Reads PathRec from the first row of the prefixed opzioni. It returns -1 when the table has no
// row and 0 when the value is NULL or not an integer. A missing table or a bad prefix throws. The
// prefix is validated because it is concatenated into the SQL.
int LeggiVersioneTabelle(sqlite3* db, std::string_view prefisso) {
    if (!PrefissoValido(prefisso))
        throw std::invalid_argument("Prefisso di tabella non valido: " + std::string(prefisso));
    const std::string sql = "select PathRec from " + std::string(prefisso) + "opzioni";
    sqlite3_stmt* grezzo = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &grezzo, nullptr) != SQLITE_OK) {
        // Any handle left by a failed prepare is finalized before the throw.
        Stmt scarto(grezzo);
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    Stmt stmt(grezzo);
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) return -1;
    if (rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
    const auto* testo = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    // " 12 " gives 12, and "abc" or an empty text gives 0.
    return testo ? TestoComeIntero(testo) : 0;
}

// Skips everything up to the first ASCII word character, then takes that word uppercased. "
// nvarchar(255)" gives "NVARCHAR", "[INT]" and "'IMAGE'" give "INT" and "IMAGE", and text without
// a word gives an empty string.
std::string TipoDichiaratoBase(std::string_view dichiarato) {
    auto parola = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    std::size_t i = 0;
    while (i < dichiarato.size() && !parola(dichiarato[i])) ++i;
    std::string base;
    for (; i < dichiarato.size() && parola(dichiarato[i]); ++i)
        base += (dichiarato[i] >= 'a' && dichiarato[i] <= 'z') ? char(dichiarato[i] - 'a' + 'A') : dichiarato[i];
    return base;
}

// Only ASCII letters, digits and "_" are allowed. An empty prefix is valid, so unprefixed names
// pass, while "p-" fails.
bool PrefissoValido(std::string_view p) {
    for (char c : p)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

}  // namespace sorvi
