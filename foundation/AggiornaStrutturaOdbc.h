// The structure upgrade's executor over a list reached through ODBC (SQL
// Server): the data module's own connection side runs the steps, the batches
// and the probes.
#pragma once

#include <optional>
#include <string>

#include "foundation/AggiornaStruttura.h"

namespace sorvi {

namespace qr {
class TBackend;
}

// How a database's dialect takes a savepoint inside an open transaction, and
// how it tells whether that transaction is still open.
struct DialettoLotti {
    std::string salva;     // takes the savepoint
    std::string torna;     // rolls back to it
    std::string rilascia;  // lets it go after a batch (empty when the dialect has no such statement)
    // Answers one row: the number of open transactions, then optionally a
    // state that is -1 when the transaction can only be rolled back. Empty:
    // the executor cannot tell and never reports a lost transaction.
    std::string statoTransazione;

    // SAVE TRANSACTION / ROLLBACK TRANSACTION, @@TRANCOUNT and XACT_STATE().
    static DialettoLotti SQLServer();
    // SAVEPOINT / ROLLBACK TO / RELEASE; no way to ask for the transaction.
    static DialettoLotti SQLite();
    // SQLite's for a product whose name holds "sqlite" (any case), SQL Server's otherwise.
    static DialettoLotti PerDbms(const std::string& nomeDbms);
};

class EsecutoreStrutturaOdbc final : public IEsecutoreStruttura {
public:
    // Works on `lato`, connected, which the caller keeps (and owns) while
    // this lives; starts from the table version the data module recorded.
    EsecutoreStrutturaOdbc(qr::TBackend& lato, int versioneTabelle,
                           DialettoLotti dialetto = DialettoLotti::SQLServer());

    // Runs the text; EDatabaseError with the driver's messages on failure, or
    // TransazioneInterrotta when the failure also ended the open transaction
    // (the dialect's state says so, or cannot be asked at all).
    void Esegui(const std::string& sql) override;
    // Runs the text as one unit, reading every result it gives: any error
    // fails it. Outside a transaction it runs in its own, committed only when
    // the whole batch succeeded; inside the open one it is undone back to a
    // savepoint taken just before it. Throws as Esegui.
    void EseguiLotto(const std::string& sql) override;
    // The first column of the first row, or nullopt when there is no row or
    // the query cannot be opened (as the statement layer of these lists does).
    std::optional<Variant> Sonda(const std::string& sql) override;

    void IniziaTransazione() override;
    void Conferma() override;
    // Nothing when no transaction is open; a failure of the rollback itself
    // is ignored when the transaction was already lost.
    void Annulla() override;

    int VersioneTabelle() const override { return versione_; }
    void ImpostaVersioneTabelle(int versione) override { versione_ = versione; }

private:
    void Diretto(const std::string& sql);
    // Whether the open transaction is gone after a failure.
    bool TransazionePersa();
    [[noreturn]] void Fallito(const std::exception& e);

    qr::TBackend& lato_;
    int versione_;
    DialettoLotti dialetto_;
    bool inTransazione_ = false;
    bool scritto_ = false;  // a statement succeeded inside the open transaction
    bool persa_ = false;    // the open transaction was lost
};

}  // namespace sorvi
