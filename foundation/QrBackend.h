// The two database sides behind TBraskConnection: what a statement needs
// from a connection. Internal to the connection unit.
#pragma once

#include <cstdint>
#include <optional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/UnitQrListino.h"

namespace sorvi::qr {

// A parameter value as the statement passes it to a side.
struct ValoreParametro {
    std::string nome;  // empty for "?"
    Variant valore;
    TFieldType tipo = ftUnknown;
};

struct Risultato {
    bool conRighe = false;  // the statement yielded a rows set
    std::vector<ColonnaRisultato> colonne;
    std::vector<std::vector<Variant>> righe;
};

class TBackend {
public:
    virtual ~TBackend() = default;
    virtual bool Connesso() const = 0;
    virtual void Chiudi() = 0;
    // Runs sql (one or more statements) with its parameters; the rows of the
    // first rows set go to ris when given. Throws EDatabaseError.
    virtual void Esegui(const std::string& sql, const std::vector<ValoreParametro>& parametri,
                        bool conParametri, int timeoutSec, Risultato* ris) = 0;
    // The primary-key columns of a table (empty when it has none or is unknown).
    virtual std::vector<std::string> ChiavePrimaria(const std::string& tabella) = 0;
    // The key given to the last inserted row, when the side knows it.
    virtual std::optional<std::int64_t> UltimoId() = 0;
    virtual std::string Virgolette() const = 0;  // identifier quote character
    virtual void IniziaTransazione() = 0;
    virtual void ConfermaTransazione() = 0;
    virtual void AnnullaTransazione() = 0;
};

// The SQLite side.
class TBackendSqlite final : public TBackend {
public:
    TBackendSqlite() = default;
    ~TBackendSqlite() override;
    // Opens the file (never creating it) and reads its schema once, so that a
    // locked or foreign file fails here. Throws EDatabaseError with SQLite's text.
    void Apri(const std::string& file, bool readOnly);
    bool Connesso() const override { return db_ != nullptr; }
    void Chiudi() override;
    void Esegui(const std::string& sql, const std::vector<ValoreParametro>& parametri, bool conParametri,
                int timeoutSec, Risultato* ris) override;
    std::vector<std::string> ChiavePrimaria(const std::string& tabella) override;
    std::optional<std::int64_t> UltimoId() override;
    std::string Virgolette() const override { return "\""; }
    void IniziaTransazione() override;
    void ConfermaTransazione() override;
    void AnnullaTransazione() override;
    // The open handle (nullptr when closed), for code that works on the SQLite
    // API directly; it stays owned here.
    struct sqlite3* Handle() const { return db_; }
    // Until closed, every statement that would write is refused before it
    // runs, and so is any write SQLite itself refuses: EDatabaseError(motivo).
    void RifiutaScritture(std::string motivo) { motivoSolaLettura_ = std::move(motivo); }

private:
    void LiberaTenute();

    struct sqlite3* db_ = nullptr;
    std::string motivoSolaLettura_;
    // Single-statement texts prepared once and reused (reset after each run); freed before closing.
    std::map<std::string, struct sqlite3_stmt*> tenute_;
};

// The ODBC side.
class TBackendOdbc final : public TBackend {
public:
    TBackendOdbc();
    ~TBackendOdbc() override;
    // Connects with an ODBC connection string. Throws EDatabaseError with the driver's text.
    void Apri(const std::string& odbc);
    bool Connesso() const override { return connesso_; }
    void Chiudi() override;
    void Esegui(const std::string& sql, const std::vector<ValoreParametro>& parametri, bool conParametri,
                int timeoutSec, Risultato* ris) override;
    std::vector<std::string> ChiavePrimaria(const std::string& tabella) override;
    std::optional<std::int64_t> UltimoId() override { return std::nullopt; }
    std::string Virgolette() const override;
    void IniziaTransazione() override;
    void ConfermaTransazione() override;
    void AnnullaTransazione() override;
    // Server and database names as the driver reports them.
    std::string NomeServer() const;
    std::string NomeDatabase() const;
    // The database product as the driver names it ("Microsoft SQL Server", "SQLite" ...).
    std::string NomeDbms() const;

private:
    void* env_ = nullptr;
    void* dbc_ = nullptr;
    bool connesso_ = false;
};

// Statement text helpers shared by both sides.

// The parameters of a statement in order of occurrence (":name" gives "name",
// "?" gives ""), outside literals, quoted names and comments; and the text with
// each of them replaced by "?".
struct ParametriSql {
    std::string testoPunti;
    std::vector<std::string> occorrenze;
};
ParametriSql ScansionaParametri(const std::string& sql);

// Hands out the values of a statement's placeholders in the order they occur:
// a named one by its name (any case), an unnamed one by taking the next
// positional value. nullptr when there is no value for it (bound as Null).
class AssegnaParametri {
public:
    explicit AssegnaParametri(const std::vector<ValoreParametro>& parametri);
    // nome without its ":" prefix; empty for "?".
    const ValoreParametro* Prossimo(const std::string& nome);

private:
    std::map<std::string, const ValoreParametro*> perNome_;
    std::vector<const ValoreParametro*> posizionali_;
    std::size_t prossimo_ = 0;
};

// The column type for a declared type name ("BIT", "DATETIME", "IMAGE", "INTEGER" ...).
TFieldType TipoDaDichiarato(const std::string& dichiarato);

// DataOra <-> "YYYY-MM-DD HH:MM:SS[.zzz]" (false / nothing when the text is no date).
std::string DataOraInTesto(DataOra d);
std::optional<DataOra> TestoInDataOra(const std::string& s);
// Calendar parts of a DataOra and back.
struct PartiData {
    int anno, mese, giorno, ora, minuto, secondo, milli;
};
PartiData ScomponiData(DataOra d);
DataOra ComponiData(const PartiData& p);
// True when giorno/mese/anno is a day of the calendar (31/02 and 29/02 of a
// common year are not), with the year from 1 to 9999.
bool GiornoEsistente(int anno, int mese, int giorno);
// True when d lies between the years 1 and 9999 (so its parts can be read).
bool DataLeggibile(DataOra d);


// The unit's environment (seams set in UnitQrListino.h).
void AttendiMs(int ms);
void LogConnessione(const std::string& riga);  // masked, then to LogHost and the test sink
TIniFile& IniConnessioni();

}  // namespace sorvi::qr
