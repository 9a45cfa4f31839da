/*
 * Runs each imported row either as its own connection transaction or, on a list of type tcExpress,
 * as a named savepoint. On tcExpress the savepoint sits inside a batch transaction that is opened
 * at the first row and committed by Conferma every RighePerLotto rows or by Fine. Rows begun by
 * IniziaSemplice take no savepoint, and Abbandona drops both transactions without committing.
 */
#include "interchange/TransazioniRighe.h"

#include <sqlite3.h>

#include "foundation/ModNB.h"

namespace sorvi {

void EseguiRiga(TDMMain& dm, const std::string& s, const std::vector<Variant>& parametri, const std::string& testo) {
    if (!dm.eseguiQuery(s, parametri)) throw ErroreRiga(testo);
}

TransazioniRighe::TransazioniRighe(TDMMain& dm)
    : dm_(dm), savepoint_(dm.GetDatabase().Tipo() == tcExpress), comandi_(dm) {
    // The undo pages of each row stay in memory instead of a temporary file.
    if (savepoint_) {
        try {
            Comando("PRAGMA temp_store = MEMORY");
        } catch (const std::exception&) {
        }
    }
}

TransazioniRighe::~TransazioniRighe() {
    try {
        if (rigaAperta_) Annulla();
        Fine();
    } catch (...) {
    }
}

void TransazioniRighe::Comando(const char* sql) {
    std::string errore;
    if (!comandi_.Prova(sql, {}, &errore))
        throw EDatabaseError(std::string("Transazione non riuscita: ") + sql + ": " + errore);
}

bool TransazioniRighe::Persa() {
    if (!savepoint_ || !lotto_) return false;
    sqlite3* db = dm_.GetDatabase().HandleSqlite();
    // The batch's transaction is open until committed: SQLite alone closed it.
    return db && sqlite3_get_autocommit(db);
}

void TransazioniRighe::Comando(Comandi c) {
    static const char* const testi[NumComandi] = {"SAVEPOINT riga_importata", "RELEASE riga_importata",
                                                  "ROLLBACK TO riga_importata"};
    Comando(testi[c]);
}

void TransazioniRighe::Inizia() {
    if (!savepoint_) {
        riga_ = std::make_unique<TransazioneConnessione>(dm_.GetDatabase());
    } else {
        if (!lotto_) lotto_ = std::make_unique<TransazioneConnessione>(dm_.GetDatabase());
        Comando(Salva);
    }
    rigaAperta_ = true;
    semplice_ = false;
}

void TransazioniRighe::IniziaSemplice() {
    if (!savepoint_) return Inizia();
    if (!lotto_) lotto_ = std::make_unique<TransazioneConnessione>(dm_.GetDatabase());
    rigaAperta_ = true;
    semplice_ = true;
}

bool TransazioniRighe::Conferma() {
    rigaAperta_ = false;
    if (!savepoint_) {
        // Released first: a commit that fails rolls back as the transaction goes.
        const auto riga = std::move(riga_);
        SalvaTransazione(*riga);
        return true;
    }
    if (!semplice_) Comando(Rilascia);
    // Only every RighePerLotto-th confirmation commits. With 5000, confirmations 1 to 4999 return
    // false and the 5000th commits the batch through Fine and returns true; the count runs on
    // across batches.
    if (++confermate_ % RighePerLotto != 0) return false;
    Fine();
    return true;
}

void TransazioniRighe::Annulla() {
    rigaAperta_ = false;
    if (!savepoint_) {
        riga_.reset();
        return;
    }
    if (semplice_) return;
    // Rolling back to a savepoint keeps it open, so it is then released, leaving the batch as it
    // was before the row.
    Comando(Ritorna);
    Comando(Rilascia);
}

void TransazioniRighe::Abbandona() {
    rigaAperta_ = false;
    riga_.reset();
    lotto_.reset();
}

void TransazioniRighe::Fine() {
    if (!lotto_) return;
    // The batch is moved out before committing, so even a failing commit leaves lotto_ empty and
    // the next row opens a new batch.
    const auto lotto = std::move(lotto_);
    SalvaTransazione(*lotto);
}

void SalvaTransazione(TransazioneConnessione& t) {
    try {
        t.Conferma();
    } catch (const std::exception& e) {
        throw EDatabaseError(std::string("Salvataggio non riuscito: ") + e.what());
    }
}

}  // namespace sorvi
