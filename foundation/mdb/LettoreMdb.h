// Access lists (.mdb) read through MDB Tools. Only the helper program
// sorvi-mdb (and tests) link this: MDB Tools is not hardened against damaged
// files, so the host process never parses an Access file itself; it asks the
// helper for a SQLite snapshot (foundation/SnapshotAccess.h).
#pragma once

#include <memory>
#include <string>

#include "foundation/ConvertiSQLite.h"
#include "foundation/SnapshotAccess.h"

namespace sorvi {

// An Access file as a source of tables, read-only: texts in UTF-8, memo texts
// whole, OLE and binary columns byte for byte, dates as DataOra, Yes/No as
// bool, byte/integer/long integer as int64, double/currency/decimal as double,
// single as the double of its shortest decimal form (0.15, not 0.1500000059),
// replication ids as text.
class LettoreMdb final : public ISorgenteTabelle {
public:
    // Opens `file` (UTF-8 path). Throws ErroreAccess when it is missing, not
    // an Access file, or its catalog cannot be read.
    explicit LettoreMdb(const std::string& file);
    ~LettoreMdb() override;
    LettoreMdb(const LettoreMdb&) = delete;
    LettoreMdb& operator=(const LettoreMdb&) = delete;

    // The user tables, in catalog order.
    std::vector<std::string> Tabelle() override;
    std::optional<TabellaSorgente> Tabella(const std::string& nome) override;
    // One reader at a time (std::logic_error otherwise). A table whose rows
    // cannot all be read makes the reader throw ErroreAccess.
    std::unique_ptr<ILettoreRighe> Righe(const std::string& tabella, const std::vector<std::string>& colonne) override;

    struct Stato;

private:
    std::unique_ptr<Stato> stato_;
};

// Writes every user table of the Access file `fileMdb` into the existing,
// empty SQLite file `fileSqlite`: the tables with their columns as they are
// (CreazioneTabellaSorgente) and every row. Throws ErroreAccess for a missing
// or damaged Access file and std::runtime_error when the snapshot cannot be
// written.
void ScriviSnapshotAccess(const std::string& fileMdb, const std::string& fileSqlite);

}  // namespace sorvi
