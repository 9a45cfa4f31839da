// The structure of a price list: its seventeen tables, the table version a
// list records about itself, and the creation of a new, empty SQLite list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace sorvi {

// The structure version this program writes and expects. A list keeps its own
// as decimal text in opzioni.PathRec.
inline constexpr int VersioneTabelleProgramma = 23;

// First table version that has each feature (compare with ">=").
inline constexpr int VersioneAttributo = 11;          // composti.Attributo
inline constexpr int VersioneDataCreazione = 13;      // composti.DataCreazione
inline constexpr int VersioneTipoBitMap = 14;         // composti.TipoBitMap
inline constexpr int VersioneOrdineCodiciVal = 17;    // OrdineCodici.Val2..Val9 (ordering by whole path)
inline constexpr int VersioneGenerico = 18;           // composti.Generico (generic compounds)
inline constexpr int VersioneImmagini = 19;           // table immagini (versioned pictures)
inline constexpr int VersioneImmaginiEditor = 20;     // the editor lists versioned pictures
inline constexpr int VersioneLegamiGenerici = 21;     // table legami_generici, editor's generic labels
inline constexpr int VersioneBitMapHtml = 22;         // infcomp.BitMapHtml
inline constexpr int VersioneRadInfcomp = 23;         // infcomp.rad_misure, rad_def1..rad_def3

// One column as the creation script declares it.
struct ColonnaListino {
    std::string nome;
    std::string tipo;                // declared type in the script's spelling, e.g. "[VARCHAR] (30)"
    bool nonNullo = false;
    std::string predefinito;         // default expression; empty: none
    std::string vincoloPredefinito;  // name of the default constraint; empty: unnamed or none
};

// One table of a list: columns in order and its primary key.
struct TabellaListino {
    std::string nome;
    std::vector<ColonnaListino> colonne;
    std::string chiave;                      // key constraint name; empty: no key
    std::vector<std::string> colonneChiave;  // key columns in key order
};

// The seventeen tables in creation order. Static data, valid for the whole process.
const std::vector<TabellaListino>& TabelleListino();

// The table names in creation order.
std::vector<std::string> NomiTabelleListino();

// The CREATE TABLE statement of one table, without the closing ";".
std::string IstruzioneCreazione(const TabellaListino& tabella);

// The seventeen CREATE TABLE statements in creation order, without the closing ";".
const std::vector<std::string>& IstruzioniCreazione();

// The whole creation text, one statement after another each ended by ";": the
// tables, the secondary indexes IX_valori_Caratt (valori by Caratt, Ordine),
// IX_legami_CodValori (legami by CodValori, CodCaratt) and IX_OrdineCodici_Codice
// (OrdineCodici by Codice), the opzioni row (IdxPrimaria 1, PathRec "23") and, unless senzaDati,
// the group, characteristic and value 1 of a new list.
std::string ScriptCreazioneSQLite(bool senzaDati);

// The statement that lists the tables of an SQLite file, SQLite's own left
// out, in the order they were made.
inline constexpr char SqlTabelleSqlite[] =
    "select name from sqlite_master where type = 'table' and name not like 'sqlite\\_%' escape '\\' order by rowid";

// The tables that an auxiliary list kept in a list's database holds under its
// own name prefix: its options and the tab tree's tables.
const std::vector<std::string>& TabellePrefissabili();

// The statements, each ended by ";", that make table `tabella` (a name of
// TabelleListino(), as spelled there) under the name prefisso + tabella, with
// its secondary indexes likewise prefixed. std::invalid_argument for a prefix
// that is not [A-Za-z0-9_]* or an unknown table.
std::string ScriptTabellaConPrefisso(std::string_view prefisso, std::string_view tabella);

// Creates the SQLite list `file` (UTF-8 path) with ScriptCreazioneSQLite(senzaDati).
// An existing file (or any entry of that name) is left untouched: the message
// "<file> file già presente" is shown and the answer is false. Otherwise the
// list is built under a temporary name in the same folder and renamed onto
// `file` only when the whole script ran: the answer is true. On any failure no
// file is left behind and std::runtime_error is thrown; when the new file
// cannot even be made, its error is also shown in a message box first.
bool CreaListinoSQLite(const std::string& file, bool senzaDati);

// As CreaListinoSQLite, running `script` instead of the creation script. For
// tests that need a script failing part-way; callers use CreaListinoSQLite.
bool CreaListinoSQLiteConScript(const std::string& file, const std::string& script);

// Runs every statement of `script` in turn on `db`, stopping at the first
// failure with std::runtime_error (its text is SQLite's message).
void EseguiScript(sqlite3* db, const std::string& script);

// The table version of the open list `db`: PathRec of the first row of
// <prefisso>opzioni, trimmed and read as an integer; 0 when it is not an
// integer (or null), -1 when opzioni has no row. The prefix of an auxiliary
// list must match [A-Za-z0-9_]* (std::invalid_argument otherwise); a failing
// statement (no opzioni table) throws std::runtime_error.
int LeggiVersioneTabelle(sqlite3* db, std::string_view prefisso = {});

// True when a table-name prefix holds only letters, digits and "_" (the empty one too).
bool PrefissoValido(std::string_view p);

// The type name of a declared column type, upper case and without the quoting
// of the script: "VARCHAR] (30" (SQLite's report of "[VARCHAR] (30)") gives
// "VARCHAR", "IMAGE" and "'IMAGE'" give "IMAGE", "varchar(50)" gives "VARCHAR".
std::string TipoDichiaratoBase(std::string_view dichiarato);

}  // namespace sorvi
