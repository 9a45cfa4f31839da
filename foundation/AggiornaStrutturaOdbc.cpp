/*
 * Runs the structure upgrade over a data-module ODBC backend: plain statements, batches and probes
 * all go to lato_.Esegui without parameters. Three flags follow the open transaction:
 * inTransazione_ is set by IniziaTransazione and cleared by Conferma or Annulla, scritto_ is set
 * once a statement succeeds inside it, and persa_ is set once it is judged lost. Every failure
 * passes through Fallito, which asks TransazionePersa (the dialect's state query) whether to throw
 * TransazioneInterrotta or EDatabaseError. EseguiLotto wraps a batch either in a transaction of
 * its own or in the dialect's savepoint inside the open one.
 */
#include "foundation/AggiornaStrutturaOdbc.h"

#include "foundation/QrBackend.h"
#include "platform/Testo.h"

namespace sorvi {

// rilascia stays empty because SQL Server has no statement that lets a savepoint go, so
// EseguiLotto skips the release step.
DialettoLotti DialettoLotti::SQLServer() {
    // A savepoint needs an open transaction, and with the driver's implicit
    // transactions none is open until a statement has started one.
    return {"IF @@TRANCOUNT = 0 BEGIN TRANSACTION; SAVE TRANSACTION lotto_struttura",
            "ROLLBACK TRANSACTION lotto_struttura", "", "SELECT @@TRANCOUNT, XACT_STATE()"};
}

DialettoLotti DialettoLotti::SQLite() {
    // statoTransazione stays empty, so TransazionePersa answers false before querying anything. A
    // failure then surfaces as EDatabaseError, unless the rollback to the savepoint itself fails.
    return {"SAVEPOINT lotto_struttura", "ROLLBACK TO lotto_struttura", "RELEASE lotto_struttura", ""};
}

DialettoLotti DialettoLotti::PerDbms(const std::string& nomeDbms) {
    // Example: "SQLite" or "sqlite3" selects SQLite(). Any other name, an empty one included,
    // selects SQL Server's dialect.
    return Minuscolo(nomeDbms).find("sqlite") != std::string::npos ? SQLite() : SQLServer();
}

EsecutoreStrutturaOdbc::EsecutoreStrutturaOdbc(qr::TBackend& lato, int versioneTabelle, DialettoLotti dialetto)
    : lato_(lato), versione_(versioneTabelle), dialetto_(std::move(dialetto)) {}

void EsecutoreStrutturaOdbc::Diretto(const std::string& sql) {
    // No parameters: the text goes to the driver as written.
    lato_.Esegui(sql, {}, false, 0, nullptr);
    // Only successes inside the open transaction count. scritto_ lets TransazionePersa read a
    // transaction count of 0 as lost, because before any statement has run an implicit transaction
    // may not have begun yet.
    if (inTransazione_) scritto_ = true;
}

bool EsecutoreStrutturaOdbc::TransazionePersa() {
    // Checked in this order: with no transaction open there is nothing to lose, a loss already
    // seen is kept without asking again, and a dialect without a state query cannot tell.
    if (!inTransazione_) return false;
    if (persa_) return true;
    if (dialetto_.statoTransazione.empty()) return false;
    qr::Risultato r;
    try {
        lato_.Esegui(dialetto_.statoTransazione, {}, false, 0, &r);
    } catch (const std::exception&) {
        return persa_ = true;  // the connection cannot even answer
    }
    // A result with no row or no column means the state could not be read, and that counts as
    // lost.
    if (r.righe.empty() || r.righe[0].empty()) return persa_ = true;
    const auto& riga = r.righe[0];
    // Example: the row (1, -1) is condemned, so lost. The row (0, 0) after a successful statement
    // is closed, so lost. The row (0, 0) with scritto_ still false counts as open.
    const bool condannata = riga.size() > 1 && !riga[1].IsNull() && riga[1].AsInteger() == -1;
    // No transaction left after one had surely begun: the database rolled it back.
    const bool chiusa = scritto_ && riga[0].AsInteger() == 0;
    // persa_ stays set until the next IniziaTransazione, so later failures in the same transaction
    // skip the query.
    return persa_ = condannata || chiusa;
}

void EsecutoreStrutturaOdbc::Fallito(const std::exception& e) {
    // Always throws, and both exceptions carry the driver's original message.
    if (TransazionePersa()) throw TransazioneInterrotta(e.what());
    throw EDatabaseError(e.what());
}

void EsecutoreStrutturaOdbc::Esegui(const std::string& sql) {
    try {
        Diretto(sql);
    } catch (const std::exception& e) {
        Fallito(e);
    }
}

void EsecutoreStrutturaOdbc::EseguiLotto(const std::string& sql) {
    // Without an open transaction the batch gets one of its own. A failure of the commit itself
    // reaches the caller as it was thrown, without EDatabaseError wrapping it.
    if (!inTransazione_) {
        // The batch's own transaction.
        lato_.IniziaTransazione();
        try {
            lato_.Esegui(sql, {}, false, 0, nullptr);
        } catch (const std::exception& e) {
            try {
                lato_.AnnullaTransazione();
            } catch (const std::exception&) {
                // The batch's failure is the one worth reporting.
            }
            throw EDatabaseError(e.what());
        }
        lato_.ConfermaTransazione();
        return;
    }
    try {
        // If the savepoint cannot be taken, the failure goes through Fallito, so a lost
        // transaction ends the run before the batch is even tried.
        Diretto(dialetto_.salva);
    } catch (const std::exception& e) {
        Fallito(e);
    }
    try {
        Diretto(sql);
    } catch (const std::exception& e) {
        try {
            // After returning to the savepoint, SQLite's dialect also releases it; SQL Server's
            // dialect has nothing to release.
            Diretto(dialetto_.torna);
            if (!dialetto_.rilascia.empty()) Diretto(dialetto_.rilascia);
        } catch (const std::exception& e2) {
            // When undoing the batch fails, the state of the transaction is unknown. persa_ is set
            // so that the later Annulla ignores a failure of its own rollback.
            persa_ = true;
            throw TransazioneInterrotta(std::string(e.what()) + "; " + e2.what());
        }
        // Thrown directly rather than through Fallito: the return to the savepoint succeeded, so
        // the transaction is still there.
        throw EDatabaseError(e.what());
    }
    if (!dialetto_.rilascia.empty()) {
        try {
            Diretto(dialetto_.rilascia);
        } catch (const std::exception& e) {
            Fallito(e);
        }
    }
}

std::optional<Variant> EsecutoreStrutturaOdbc::Sonda(const std::string& sql) {
    qr::Risultato r;
    try {
        lato_.Esegui(sql, {}, false, 0, &r);
    } catch (const std::exception&) {
        // Opening errors are swallowed here, matching what the interface promises for Access and
        // SQL Server lists.
        return std::nullopt;
    }
    // conRighe false means the statement gave no result set.
    if (!r.conRighe || r.righe.empty()) return std::nullopt;
    // A row without columns answers a Null Variant, not nullopt.
    if (r.righe[0].empty()) return Variant();
    return r.righe[0][0];
}

void EsecutoreStrutturaOdbc::IniziaTransazione() {
    lato_.IniziaTransazione();
    // The flags are reset only after the begin succeeds; if lato_.IniziaTransazione throws, they
    // stay as they were.
    inTransazione_ = true;
    scritto_ = persa_ = false;
}

void EsecutoreStrutturaOdbc::Conferma() {
    // The flag is cleared before the commit, so after a failing commit a following Annulla does
    // nothing.
    inTransazione_ = false;
    lato_.ConfermaTransazione();
}

void EsecutoreStrutturaOdbc::Annulla() {
    // Calling Annulla a second time, or after Conferma, does nothing.
    if (!inTransazione_) return;
    inTransazione_ = false;
    try {
        lato_.AnnullaTransazione();
    } catch (const std::exception&) {
        // A rollback failure reaches the caller only when the transaction was not already lost.
        if (!persa_) throw;
    }
}

}  // namespace sorvi
