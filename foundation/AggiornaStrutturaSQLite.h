// The structure upgrade's executor over a SQLite list opened with the SQLite
// C API: the upgrade of SQLite lists runs through it for real.
#pragma once

#include <optional>
#include <string>

#include "foundation/AggiornaStruttura.h"

struct sqlite3;

namespace sorvi {

class EsecutoreStrutturaSQLite final : public IEsecutoreStruttura {
public:
    // Works on `db`, which the caller keeps open (and owns) while this lives.
    // The recorded table version is read from the list's opzioni now
    // (std::runtime_error when it has no such table).
    explicit EsecutoreStrutturaSQLite(sqlite3* db);
    // As above, with the table version the data module recorded.
    EsecutoreStrutturaSQLite(sqlite3* db, int versioneTabelle);

    // Runs the text (each statement in turn); std::runtime_error with SQLite's
    // message on failure, TransazioneInterrotta when the failure also made
    // SQLite roll back the open transaction.
    void Esegui(const std::string& sql) override;
    // Runs the text between a savepoint and its release: a failure rolls back
    // to the savepoint, so nothing of the batch remains, and throws as Esegui.
    void EseguiLotto(const std::string& sql) override;
    // The first column of the first row (INTEGER, REAL, TEXT, BLOB or Null), or
    // nullopt without a row. A statement that fails throws std::runtime_error.
    std::optional<Variant> Sonda(const std::string& sql) override;

    void IniziaTransazione() override;  // BEGIN
    void Conferma() override;           // COMMIT
    void Annulla() override;            // ROLLBACK; nothing when no transaction is open

    int VersioneTabelle() const override { return versione_; }
    void ImpostaVersioneTabelle(int versione) override { versione_ = versione; }

private:
    void EseguiProtetto(const std::string& sql, bool transazioneDaProteggere);

    sqlite3* db_;
    int versione_;
};

}  // namespace sorvi
