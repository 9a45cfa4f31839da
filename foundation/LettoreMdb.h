// Access lists (.mdb) read through MDB Tools, and the private read-only SQLite
// snapshot through which the connection layer opens them.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/ConvertiSQLite.h"

namespace sorvi {

// An Access file that is missing, unreadable or damaged.
class ErroreAccess : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// Makes a read-only SQLite snapshot of every user table of the Access file
// `fileMdb`: the tables with their columns as they are (CreazioneTabellaSorgente)
// and every row. It is written in `cartella` (empty: the user's private
// temporary folder $TMPDIR/sorvi-<uid>/, made with mode 0700) under a new name,
// left with mode 0400, and its path is answered; the caller removes it when
// done. Throws ErroreAccess for a missing or damaged Access file and
// std::runtime_error when the snapshot cannot be written; nothing is left
// behind on failure.
std::string CreaSnapshotAccess(const std::string& fileMdb, const std::string& cartella = {});

}  // namespace sorvi
