/*
 * Runs the structure upgrade directly on a sqlite3 handle. Instead of keeping its own transaction
 * flags, it reads sqlite3_get_autocommit, which is nonzero exactly when no transaction is open.
 * Esegui uses that flag to learn whether there is a transaction to protect, and after a failure
 * EseguiProtetto uses it to learn whether SQLite rolled that transaction back. Batches run between
 * the savepoint named by Savepoint and its release. Probes prepare one statement and step it once.
 */
#include "foundation/AggiornaStrutturaSQLite.h"
#include "platform/SqliteRisorse.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

#include "foundation/StrutturaListino.h"

namespace sorvi {

namespace {

using Stmt = SqliteStmt;

// SQLite savepoints nest, so this one name works whether or not a transaction is open; with none
// open, SAVEPOINT itself begins one.
constexpr char Savepoint[] = "lotto_struttura";

Variant ValoreColonna(sqlite3_stmt* stmt, int colonna) {
    switch (sqlite3_column_type(stmt, colonna)) {
        case SQLITE_INTEGER: return Variant(static_cast<std::int64_t>(sqlite3_column_int64(stmt, colonna)));
        case SQLITE_FLOAT: return Variant(sqlite3_column_double(stmt, colonna));
        case SQLITE_TEXT:
            // The length is taken after the text call, so it is the byte count of the UTF-8 text
            // just fetched, and embedded NUL bytes are kept.
            return Variant(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, colonna)),
                                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, colonna))));
        case SQLITE_BLOB: {
            const auto* dati = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, colonna));
            return Variant(Blob(dati, dati + sqlite3_column_bytes(stmt, colonna)));
        }
        // SQLITE_NULL gives a Null Variant.
        default: return Variant();
    }
}

}  // namespace

EsecutoreStrutturaSQLite::EsecutoreStrutturaSQLite(sqlite3* db)
    : EsecutoreStrutturaSQLite(db, LeggiVersioneTabelle(db)) {}

EsecutoreStrutturaSQLite::EsecutoreStrutturaSQLite(sqlite3* db, int versioneTabelle)
    : db_(db), versione_(versioneTabelle) {
    if (!db_) throw std::invalid_argument("EsecutoreStrutturaSQLite: database non aperto");
}

void EsecutoreStrutturaSQLite::EseguiProtetto(const std::string& sql, bool transazioneDaProteggere) {
    try {
        EseguiScript(db_, sql);
    } catch (const std::runtime_error& e) {
        // Some failures (a full disk, an I/O error) make SQLite roll back the
        // whole transaction: what follows would no longer be inside it.
        if (transazioneDaProteggere && sqlite3_get_autocommit(db_)) throw TransazioneInterrotta(e.what());
        throw;
    }
}

void EsecutoreStrutturaSQLite::Esegui(const std::string& sql) {
    // Protection applies only when a transaction is already open at the moment of the call.
    EseguiProtetto(sql, !sqlite3_get_autocommit(db_));
}

void EsecutoreStrutturaSQLite::EseguiLotto(const std::string& sql) {
    // Read before the SAVEPOINT, because the savepoint itself turns autocommit off. When this is
    // false, the savepoint is the batch's own transaction, and SQLite rolling it back just fails
    // the batch.
    const bool esterna = !sqlite3_get_autocommit(db_);
    EseguiScript(db_, std::string("SAVEPOINT ") + Savepoint);
    try {
        EseguiProtetto(sql, esterna);
    } catch (const TransazioneInterrotta&) {
        throw;
    } catch (const std::exception&) {
        // With autocommit back on, SQLite has already undone everything and no savepoint is left
        // to return to, so the failure is simply rethrown.
        if (!sqlite3_get_autocommit(db_)) {
            try {
                EseguiScript(db_, std::string("ROLLBACK TO ") + Savepoint + "; RELEASE " + Savepoint);
            } catch (const std::runtime_error& e) {
                // If undoing fails inside an outer transaction the run cannot go on. If the
                // savepoint was the batch's own transaction, that transaction is rolled back
                // whole.
                if (esterna) throw TransazioneInterrotta(e.what());
                // The batch's own transaction: end it whole.
                if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        // The batch's own failure is the one rethrown, not the rollback's.
        throw;
    }
    // On success, RELEASE commits when the savepoint was the batch's own transaction, and
    // otherwise folds the batch into the outer transaction.
    EseguiScript(db_, std::string("RELEASE ") + Savepoint);
}

std::optional<Variant> EsecutoreStrutturaSQLite::Sonda(const std::string& sql) {
    sqlite3_stmt* grezzo = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &grezzo, nullptr);
    Stmt stmt(grezzo);
    if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
    // sqlite3_prepare_v2 answers SQLITE_OK with a null statement for text that holds no statement.
    if (!stmt) return std::nullopt;  // only blanks or a comment
    const int passo = sqlite3_step(stmt.get());
    // Only the first row is read. Stmt finalizes the statement on every return.
    if (passo == SQLITE_DONE) return std::nullopt;
    if (passo != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db_));
    if (sqlite3_column_count(stmt.get()) == 0) return Variant();
    return ValoreColonna(stmt.get(), 0);
}

void EsecutoreStrutturaSQLite::IniziaTransazione() { EseguiScript(db_, "BEGIN"); }

void EsecutoreStrutturaSQLite::Conferma() { EseguiScript(db_, "COMMIT"); }

void EsecutoreStrutturaSQLite::Annulla() {
    // Checking autocommit first keeps ROLLBACK from failing after SQLite has already rolled back
    // on its own.
    if (!sqlite3_get_autocommit(db_)) EseguiScript(db_, "ROLLBACK");
}

}  // namespace sorvi
