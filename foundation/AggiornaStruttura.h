// The structure upgrade of an open list: a fixed series of numbered steps per
// kind of list, each a statement allowed to fail, run for real or as a trial
// whose changes are rolled back. Each step is reported in a text and the
// statements that succeeded are collected into a replayable script.
//
// The upgrade reaches the list only through IEsecutoreStruttura, so that the
// same tables drive a SQLite handle (EsecutoreStrutturaSQLite), the data
// module's ODBC connection, or a test's fake.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Avanzamento.h"
#include "foundation/Variant.h"

namespace sorvi {

// What the upgrade needs of the open list. Implemented by whoever owns the
// connection; the upgrade never keeps it beyond the call.
class IEsecutoreStruttura {
public:
    virtual ~IEsecutoreStruttura() = default;

    // Runs one statement (no result rows expected). Throws any exception
    // derived from std::exception when it fails; the step then counts as
    // failed and the series goes on. Throw TransazioneInterrotta instead when
    // the failure also lost the open transaction: that ends the run.
    virtual void Esegui(const std::string& sql) = 0;

    // Runs a batch: one text of several statements (SQL Server). Every result
    // of the batch is read, and the batch fails when any of them carries an
    // error. A batch is one unit: when no transaction is open it runs in its
    // own, committed only when the whole batch succeeded; inside an open
    // transaction a failed batch is undone back to a savepoint taken just
    // before it. On failure nothing of the batch remains and it throws as
    // Esegui does.
    virtual void EseguiLotto(const std::string& sql) = 0;

    // Opens the probing query `sql` and answers the first column of its first
    // row (a Null column gives a Null Variant), or nullopt when it yields no
    // row. The query is closed before answering. A query that cannot be opened
    // answers nullopt on Access and SQL Server lists (their statement layer
    // swallows opening errors) and throws on SQLite lists; a thrown exception
    // ends the run.
    virtual std::optional<Variant> Sonda(const std::string& sql) = 0;

    // A transaction on the list's connection: begin, commit, roll back. The
    // upgrade opens at most one at a time (besides the batches' own, above).
    // Rolling back when the transaction was already lost does nothing.
    virtual void IniziaTransazione() = 0;
    virtual void Conferma() = 0;
    virtual void Annulla() = 0;

    // The table version the data module recorded for the open list (read
    // after connecting), and its update once the upgrade has run for real.
    // Updating the recorded version does not write to the list.
    virtual int VersioneTabelle() const = 0;
    virtual void ImpostaVersioneTabelle(int versione) = 0;
};

// A failure that also lost the open transaction (the database rolled it back
// on its own): the run cannot go on, nor can it keep its trial promise.
class TransazioneInterrotta : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The kind of the open list, as the data module classifies it. Web lists have
// no structure to upgrade.
enum class TipoListinoStruttura { SQLServer, Access, Web, SQLite };

// The message shown instead of upgrading a SQLite list older than table version 19.
inline constexpr char MessaggioSQLiteVecchio[] = "Funzione non implementata per SQLite per versioni vecchie";

// The caption of the upgrade's progress.
inline constexpr char TitoloAggiornaStruttura[] = "Sistemazione Struttura";

// Runs one step: appends "Query <numero>" to msg, runs `istruzione` (as a batch
// when `lotto`), and then appends " SI \n" and three entries to prescript
// ("\n/*NO ERROR*/", the statement, "GO") and answers true; or, when the
// execution threw, appends " NO \n" and answers false. A TransazioneInterrotta
// is reported " NO \n" and then passed on to the caller.
bool EseguiPassoStruttura(IEsecutoreStruttura& esecutore, const std::string& istruzione, int numero,
                          std::vector<std::string>& prescript, std::string& msg, bool lotto = false);

// The Access series, inside one transaction committed when `esegui` and rolled
// back otherwise (also when an exception ends the run, which then reaches the
// caller). The recorded table version is left as it is. Appends to msg and
// prescript. Progress moves one step per block of the series.
void AggiornaStrutturaAccess(IEsecutoreStruttura& esecutore, std::string& msg, std::vector<std::string>& prescript,
                             bool esegui, IAvanzamento& avanzamento = AvanzamentoMuto());

// The SQL Server series. With `esegui` each step takes effect on its own (a
// batch in its own transaction) and the recorded table version becomes
// VersioneTabelleProgramma at the end; without, the whole run is one
// transaction rolled back at the end, also when an exception ends the run.
void AggiornaStrutturaSQLServer(IEsecutoreStruttura& esecutore, std::string& msg,
                                std::vector<std::string>& prescript, bool esegui,
                                IAvanzamento& avanzamento = AvanzamentoMuto());

// The SQLite series. A list whose recorded table version is below 19 only gets
// MessaggioSQLiteVecchio in a message box: nothing runs. Otherwise as Access,
// and with `esegui` the recorded table version becomes VersioneTabelleProgramma
// when the run ends normally.
void AggiornaStrutturaSQLite(IEsecutoreStruttura& esecutore, std::string& msg, std::vector<std::string>& prescript,
                             bool esegui, IAvanzamento& avanzamento = AvanzamentoMuto());

// Upgrades the open list by its kind: msg is emptied first, then the series of
// that kind runs; a web list does nothing (prescript untouched). The step
// report and the script are kept in msg and prescript beside the answer: an
// error (with its text) when an exception ended the run, done otherwise.
// Progress goes to `avanzamento`, closed at the end; the series is not
// stopped halfway, so a cancellation is not asked for.
Esito AggiornaStruttura(TipoListinoStruttura tipo, IEsecutoreStruttura& esecutore, std::string& msg,
                        std::vector<std::string>& prescript, bool esegui,
                        IAvanzamento& avanzamento = AvanzamentoCorrente());

}  // namespace sorvi
