// The copy of a price list into a new SQLite list, over an abstract source of
// tables, and the sources that feed it: an SQLite file, an open connection
// (SQLite or ODBC) and, through SnapshotAccess.h, an Access file.
//
// A copy makes the new list with the program's own structure script under a
// temporary name beside the target, fills its tables from the source (the
// columns both sides have, one prepared insert and one transaction per
// table) and gives it its name only when the copy ran to the end. The answer
// says what happened, table by table, so that callers can show it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Avanzamento.h"
#include "foundation/Variant.h"

struct sqlite3;

namespace sorvi {

class TBraskConnection;

// The kind of values a source column holds.
enum class TipoColonnaSorgente { Testo, Memo, Intero, Reale, Booleano, DataOra, Binario, Altro };

struct ColonnaSorgente {
    std::string nome;
    TipoColonnaSorgente tipo = TipoColonnaSorgente::Altro;
    int lunghezza = 0;  // Testo: most characters; 0 when unknown
};

// One table of a source: its name as the source spells it, its columns in
// the source's order and its primary key (empty when none or unknown).
struct TabellaSorgente {
    std::string nome;
    std::vector<ColonnaSorgente> colonne;
    std::vector<std::string> chiave;
};

// The rows of one table, read once from the first to the last.
class ILettoreRighe {
public:
    virtual ~ILettoreRighe() = default;
    // Fills riga with the next row, one value per column asked for, in that
    // order; false after the last row. Throws when the source cannot be read.
    virtual bool Prossima(std::vector<Variant>& riga) = 0;
};

// Where a copy reads from. Texts are UTF-8, dates DataOra, binary columns
// Blob byte for byte, booleans bool, whole numbers int64, others double.
class ISorgenteTabelle {
public:
    virtual ~ISorgenteTabelle() = default;
    // The names of the source's own tables (no system tables).
    virtual std::vector<std::string> Tabelle() = 0;
    // The table called nome (compared without regard to case); nothing when
    // the source has no such table. Throws when the source cannot be read.
    virtual std::optional<TabellaSorgente> Tabella(const std::string& nome) = 0;
    // A reader of every row of the table (its name as Tabella answered it),
    // yielding the columns named (as Tabella spelled them) in that order. The
    // reader must not outlive the source; one reader at a time.
    virtual std::unique_ptr<ILettoreRighe> Righe(const std::string& tabella,
                                                 const std::vector<std::string>& colonne) = 0;
};

// An SQLite file (or an open handle) as a source: every value as stored
// (integer, real, text, blob), rows read one at a time.
class SorgenteSQLite final : public ISorgenteTabelle {
public:
    // Opens `file` read-only; std::runtime_error when it is no readable SQLite database.
    explicit SorgenteSQLite(const std::string& file);
    // Reads through `db`, which the caller keeps open for the source's lifetime.
    explicit SorgenteSQLite(sqlite3* db);
    ~SorgenteSQLite() override;
    SorgenteSQLite(const SorgenteSQLite&) = delete;
    SorgenteSQLite& operator=(const SorgenteSQLite&) = delete;

    std::vector<std::string> Tabelle() override;
    std::optional<TabellaSorgente> Tabella(const std::string& nome) override;
    std::unique_ptr<ILettoreRighe> Righe(const std::string& tabella, const std::vector<std::string>& colonne) override;

private:
    void Istantanea();

    sqlite3* db_ = nullptr;
    bool proprio_ = false;
    bool lettura_ = false;
};

// An open connection (SQLite or ODBC) as a source, through its statements:
// a table is read whole when its reader is made. Table and column names must
// be plain identifiers ([A-Za-z0-9_]); others are refused with std::invalid_argument.
class SorgenteConnessione final : public ISorgenteTabelle {
public:
    // The caller keeps `conn` connected for the source's lifetime.
    explicit SorgenteConnessione(TBraskConnection& conn);

    std::vector<std::string> Tabelle() override;
    // Nothing when "select * from <nome>" cannot be opened, as a missing table.
    std::optional<TabellaSorgente> Tabella(const std::string& nome) override;
    std::unique_ptr<ILettoreRighe> Righe(const std::string& tabella, const std::vector<std::string>& colonne) override;

private:
    TBraskConnection& conn_;
};

// What happened to one table of a copy.
struct EsitoTabella {
    std::string tabella;
    bool presente = false;      // the source has the table
    std::int64_t copiate = 0;   // rows written
    std::int64_t scartate = 0;  // rows the new list refused (skipped)
    std::string errore;         // the first refusal, or what stopped the copy here
    bool Fallita() const { return scartate > 0 || !errore.empty(); }
};

// The answer of a copy: succeeded when the list is in place and every row of
// every table was copied; failed (testo: why the list was not made, or that
// rows were lost) or cancelled otherwise, with each table's report beside.
struct EsitoConversione : Esito {
    std::string file;                   // the target
    bool creato = false;                // the new list is in place under its name
    std::vector<EsitoTabella> tabelle;  // the tables handled, in copy order
    // The tables that lost rows or stopped the copy.
    std::vector<EsitoTabella> Fallite() const;
    // A report for the user: the outcome, then one line per failed table with its row counts.
    std::string Testo() const;
};

// The tables a copy fills, in order: the fifteen of every list, then
// legami_generici (copied when the source has it).
const std::vector<std::string>& TabelleCopiate();

// Copies the list whose connection string is `conn` into the new SQLite list
// `file` (UTF-8 path). The source is read as its kind asks: a connection
// string naming an ".mdb" file through its snapshot (CreaSnapshotAccess), any
// other through a read-only TBraskConnection, opened as every list is (a
// SQLite file another writer holds is waited on), an SQLite list then read
// straight from the connection's handle.
// As the two-argument form below otherwise; an unreachable source answers
// creato false with its error and leaves no file.
EsitoConversione ConvertiInSQLite(const std::string& conn, const std::string& file,
                                  IAvanzamento& avanzamento = AvanzamentoCorrente());

// Copies `sorgente` into the new SQLite list `file`:
// - an existing entry `file` is left untouched: the message "<file> file già
//   presente" is shown and the answer says so (creato false);
// - the list is made by the structure script (without the starting data) and
//   filled table by table in TabelleCopiate() order; a table the source lacks
//   is skipped; only the columns both have are copied; the new list's opzioni
//   row is replaced by the source's (kept when the source has none) and its
//   version set to VersioneTabelleProgramma;
// - then every table of an auxiliary list the source keeps under a name
//   prefix ([A-Za-z0-9_]+ before a name of TabellePrefissabili(), e.g.
//   "Aux_valori") is made in the new list like the list's own table of that
//   name, with its indexes, and filled the same way, in the source's order;
//   its report names it, and its options keep their own version;
// - a row the new list refuses (a constraint, a value too big) is skipped and
//   counted in its table's report, and the copy goes on;
// - a failure of the source or of the new file stops the copy: nothing is left
//   behind, the answer carries the error and the table where it happened.
// - progress moves one step a table; a cancellation is seen between tables and
//   leaves nothing behind (the answer is cancelled).
// Never throws for a failed copy; the caller shows the answer.
EsitoConversione ConvertiInSQLite(ISorgenteTabelle& sorgente, const std::string& file,
                                  IAvanzamento& avanzamento = AvanzamentoCorrente());

// Copies every row of the source table `tabella` into the existing table
// `destinazione` of `db`: the columns both have (names compared without
// regard to case), in the source's order, through one prepared insert inside
// one transaction. Rows the table refuses are skipped and counted in `esito`;
// a failure of the source or of `db` rolls the transaction back and throws
// std::runtime_error (`esito` keeps the counts reached).
void CopiaTabella(ISorgenteTabelle& sorgente, const TabellaSorgente& tabella, sqlite3* db,
                  const std::string& destinazione, EsitoTabella& esito);

// The CREATE TABLE statement that holds a source table as it is: its name and
// columns quoted, declared types the connection layer reads back as the same
// kinds (VARCHAR(n), TEXT, INTEGER, FLOAT, BIT, DATETIME, IMAGE), its primary key.
std::string CreazioneTabellaSorgente(const TabellaSorgente& tabella);

}  // namespace sorvi
