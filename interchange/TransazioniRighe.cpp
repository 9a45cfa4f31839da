#include "interchange/TransazioniRighe.h"

#include "foundation/ModNB.h"

namespace sorvi {

namespace {
constexpr int kRighePerLotto = 500;
}

void EseguiRiga(TDMMain& dm, const std::string& s, const std::vector<Variant>& parametri, const std::string& testo) {
    if (!dm.eseguiQuery(s, parametri)) throw ErroreRiga(testo);
}

TransazioniRighe::TransazioniRighe(TDMMain& dm) : dm_(dm), savepoint_(dm.GetDatabase().Tipo() == tcExpress) {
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
    auto q = dm_.GetQuery();
    if (!q) throw EDatabaseError("Listino non connesso");
    q->SQL()->SetText(sql);
    if (!q->EseguiSQL(false)) throw EDatabaseError(std::string("Transazione non riuscita: ") + sql);
}

void TransazioniRighe::Inizia() {
    if (!savepoint_) {
        riga_ = std::make_unique<TransazioneConnessione>(dm_.GetDatabase());
    } else {
        if (!lotto_) lotto_ = std::make_unique<TransazioneConnessione>(dm_.GetDatabase());
        Comando("SAVEPOINT riga_importata");
    }
    rigaAperta_ = true;
}

void TransazioniRighe::Conferma() {
    rigaAperta_ = false;
    if (!savepoint_) {
        riga_->Conferma();
        riga_.reset();
        return;
    }
    Comando("RELEASE riga_importata");
    if (++confermate_ % kRighePerLotto == 0) Fine();
}

void TransazioniRighe::Annulla() {
    rigaAperta_ = false;
    if (!savepoint_) {
        riga_.reset();
        return;
    }
    Comando("ROLLBACK TO riga_importata");
    Comando("RELEASE riga_importata");
}

void TransazioniRighe::Fine() {
    if (!lotto_) return;
    lotto_->Conferma();
    lotto_.reset();
}

}  // namespace sorvi
