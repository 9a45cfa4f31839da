// The two database sides behind TBraskConnection and the unit's environment.
// Private to the connection and statement unit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/QrTestoSql.h"
#include "foundation/UnitQrListino.h"

struct sqlite3_stmt;

namespace sorvi::qr {

// The cursor over rows already read (a side without a streaming read).
class TCursoreBufferizzato final : public TCursore {
public:
    explicit TCursoreBufferizzato(Risultato r) : r_(std::move(r)) {}
    const std::vector<ColonnaRisultato>& Colonne() const override { return r_.colonne; }
    bool Avanza() override { return ++pos_ < r_.righe.size(); }
    Variant Valore(int c) const override { return r_.righe.at(pos_).at(static_cast<std::size_t>(c)); }

private:
    Risultato r_;
    std::size_t pos_ = static_cast<std::size_t>(-1);
};

// The bound on the statements of one SQLite connection: a list is outside
// input, and SQLite runs its views and triggers. SQLite's progress handler
// counts a statement's work (virtual-machine instructions, across its steps)
// into the count of the statement stepping, and stops it past the work the
// list's size allows, or once the job a window shows was cancelled (asked
// only of a statement that runs long); its temporary files are limited too.
// Steps taken on the handle directly share one count, started afresh by
// each statement of this side.
class SorveglianzaSqlite {
public:
    // Binds the bound to db, a list whose file is `file`; limits as set (ImpostaLimitiListino).
    void Avvia(sqlite3* db, const std::string& file);
    // One step of st, its work counted into lavoro (0 when the statement starts).
    int Passo(sqlite3_stmt* st, std::uint64_t& lavoro);
    // The error of a step that failed with rc: the bound's message when the
    // bound stopped it, else SQLite's text.
    [[noreturn]] void Errore(sqlite3* db, int rc) const;
    // Refuses a statement while a window handles the user's input from inside
    // a running one (the connection must not be entered again then).
    void VerificaLibera() const;

private:
    enum class Motivo { Nessuno, Lavoro, Annullo };
    static int Progresso(void* sorveglianza);
    void Ricalcola();

    std::string file_;
    int (*prova_)(void*) = nullptr;  // a test's handler, asked first at every instruction
    std::uint64_t passo_ = 0;        // instructions between two calls
    std::uint64_t limite_ = 0;       // progress calls a statement may take
    std::int64_t limiteTemporanei_ = 0;
    std::uint64_t libero_ = 0;  // the count of steps taken on the handle directly
    std::uint64_t* corrente_ = &libero_;
    Motivo motivo_ = Motivo::Nessuno;
    bool temporaneiPieni_ = false;
    bool inSonda_ = false;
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
    // One statement is stepped as the cursor moves; a text of several runs buffered.
    std::unique_ptr<TCursore> Scorri(const std::string& sql, const std::vector<ValoreParametro>& parametri,
                                     bool conParametri, int timeoutSec) override;
    std::vector<std::string> ChiavePrimaria(const std::string& tabella) override;
    std::vector<std::string> Tabelle() override;
    std::optional<std::int64_t> UltimoId() override;
    std::string Virgolette() const override { return "\""; }
    // A transaction begun inside an open one is a savepoint of it: its commit
    // keeps its work in the outer transaction, its rollback undoes only it.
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
    // Runs each statement of sql in turn, the first one giving rows filling ris.
    void EseguiTesto(const std::string& sql, const std::vector<ValoreParametro>& parametri, Risultato* ris);

    struct sqlite3* db_ = nullptr;
    SorveglianzaSqlite sorveglianza_;  // its address is the progress handler's: never moved
    std::string motivoSolaLettura_;
    // SQLite rolled the open transaction back after a failed write: every
    // statement is refused until the transaction is ended (committing it fails).
    bool transazionePersa_ = false;
    // The open transactions, innermost last: true for one that is a savepoint.
    std::vector<bool> annidate_;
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
    // The rows are fetched in blocks into bound arrays where every column has
    // a bounded width, else one at a time with SQLGetData. Only one
    // cursor reads from the server at a time: any other work on the
    // connection first reads the rest of the open cursor's rows into memory,
    // as a driver without several active results per connection needs.
    std::unique_ptr<TCursore> Scorri(const std::string& sql, const std::vector<ValoreParametro>& parametri,
                                     bool conParametri, int timeoutSec) override;
    std::vector<std::string> ChiavePrimaria(const std::string& tabella) override;
    // Through the driver's catalog (SQLTables), whatever the database.
    std::vector<std::string> Tabelle() override;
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

    // The cursor reading from the server, told when it is done or drained.
    class TCursoreAttivo {
    public:
        virtual ~TCursoreAttivo() = default;
        // Reads its remaining rows into memory and frees its statement.
        virtual void Svuota() = 0;
    };
    void Registra(TCursoreAttivo* c) { attivo_ = c; }
    void Dimentica(const TCursoreAttivo* c) {
        if (attivo_ == c) attivo_ = nullptr;
    }

private:
    // Frees the connection of the open cursor before other work.
    void Libera();

    void* env_ = nullptr;
    void* dbc_ = nullptr;
    bool connesso_ = false;
    TCursoreAttivo* attivo_ = nullptr;
};

// The unit's environment (seams set in UnitQrListino.h).
void AttendiMs(int ms);
void LogConnessione(const std::string& riga);  // masked, then to LogHost and the test sink
TIniFile& IniConnessioni();
LimitiListino LimitiAttivi();        // as set by ImpostaLimitiListino
int (*ProgressoProva())(void*);      // as set by ImpostaProgressoProva

}  // namespace sorvi::qr
