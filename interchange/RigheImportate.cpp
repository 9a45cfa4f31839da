/*
 * Wraps TransazioniRighe so that rows count toward importate only once their batch is committed,
 * and a batch the list lost ends the import. Each step first checks Persa, and any step that fails
 * abandons the transaction, logs how many confirmed rows were undone and rethrows.
 */
#include "interchange/RigheImportate.h"

#include <exception>
#include <string>
#include <utility>

#include "foundation/QrDataSet.h"
#include "interchange/LogImportazione.h"

namespace sorvi {

RigheImportate::RigheImportate(TDMMain& dm, LogImportazione& log, int& importate)
    : trans_(dm), log_(log), importate_(importate) {}

RigheImportate::~RigheImportate() {
    try {
        if (aperta_) Annulla();
        Fine();
    } catch (const std::exception&) {
        // Lost rows are logged; the import already ends on what threw.
    }
}

template <class F>
void RigheImportate::Transazione(F&& passo) {
    try {
        if (trans_.Persa()) throw EDatabaseError(RighePerse);
        passo();
    } catch (const std::exception&) {
        Perdi();
        throw;
    }
}

void RigheImportate::Perdi() {
    aperta_ = false;
    trans_.Abbandona();
    if (const int persi = std::exchange(inLotto_, 0); persi > 0)
        log_.Riga("Scrittura non riuscita : " + std::to_string(persi) + " righe annullate");
}

// Moves the batch's count into importate and zeroes it, so a row is never counted twice.
void RigheImportate::Conta() { importate_ += std::exchange(inLotto_, 0); }

void RigheImportate::Inizia(bool semplice) {
    Transazione([&] { semplice ? trans_.IniziaSemplice() : trans_.Inizia(); });
    aperta_ = true;
}

void RigheImportate::Conferma(bool conta) {
    aperta_ = false;
    // The row is counted before the commit, so a commit that fails includes it among the rows
    // Perdi logs as undone.
    if (conta) ++inLotto_;
    bool salvate = false;
    Transazione([&] { salvate = trans_.Conferma(); });
    if (salvate) Conta();
}

void RigheImportate::Annulla() {
    aperta_ = false;
    Transazione([&] { trans_.Annulla(); });
}

void RigheImportate::Fine() {
    Transazione([&] { trans_.Fine(); });
    Conta();
}

}  // namespace sorvi
