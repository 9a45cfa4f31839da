// Connections and statements over every kind of price-list database (SQLite
// files through the SQLite C API, Access lists as SQLite snapshots, SQL
// Server through ODBC), and the database side a statement runs on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/QrDataSet.h"

struct sqlite3;

namespace sorvi {

class TIniFile;

// Order and names are stored and compared by other units.
enum TipoConnessione { tcNone, tcAdo, tcExpress };
enum TTipoListino { TL_SQLSERVER, TL_ACCESS, TL_WEB, TL_SQLITE };
// Lock types of an ODBC statement: only ltReadOnly changes anything (Post is refused).
enum TLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };

namespace qr {

// A parameter value as the statement passes it to a side.
struct ValoreParametro {
    std::string nome;  // empty for "?"
    Variant valore;
    TFieldType tipo = ftUnknown;
};

// The rows of a statement read whole.
struct Risultato {
    bool conRighe = false;  // the statement yielded a rows set
    std::vector<ColonnaRisultato> colonne;
    std::vector<std::vector<Variant>> righe;
};

// What a statement needs from a connection: one database side (SQLite or ODBC).
class TBackend {
public:
    virtual ~TBackend() = default;
    virtual bool Connesso() const = 0;
    virtual void Chiudi() = 0;
    // Runs sql (one or more statements) with its parameters; the rows of the
    // first rows set go to ris when given. Throws EDatabaseError.
    virtual void Esegui(const std::string& sql, const std::vector<ValoreParametro>& parametri,
                        bool conParametri, int timeoutSec, Risultato* ris) = 0;
    // Runs sql and answers a cursor over the rows of its first rows set (nullptr
    // when it yields none). By default the rows are read first, then handed out.
    virtual std::unique_ptr<TCursore> Scorri(const std::string& sql, const std::vector<ValoreParametro>& parametri,
                                             bool conParametri, int timeoutSec);
    // The primary-key columns of a table (empty when it has none or is unknown).
    virtual std::vector<std::string> ChiavePrimaria(const std::string& tabella) = 0;
    // The names of the database's own tables (no views, no system tables). Throws EDatabaseError.
    virtual std::vector<std::string> Tabelle() = 0;
    // The key given to the last inserted row, when the side knows it.
    virtual std::optional<std::int64_t> UltimoId() = 0;
    virtual std::string Virgolette() const = 0;  // identifier quote character
    virtual void IniziaTransazione() = 0;
    virtual void ConfermaTransazione() = 0;
    virtual void AnnullaTransazione() = 0;
};

class TBackendSqlite;
class TBackendOdbc;

}  // namespace qr

class TBraskQuery2;

// The error every write to an Access list answers: such a list is read here
// only, through a private SQLite snapshot.
inline constexpr char MessaggioAccessSolaLettura[] = "Listino Access in sola lettura: convertirlo in SQLite";

// What a statement of a SQLite list answers when stopped early: it ran past
// the work its list's size allows, the user cancelled the job it belongs to,
// or its temporary files grew past their limit.
inline constexpr char MessaggioListinoTroppoLento[] = "Il listino ha impiegato troppo tempo: istruzione interrotta";
inline constexpr char MessaggioIstruzioneAnnullata[] = "Operazione annullata: istruzione interrotta";
inline constexpr char MessaggioListinoTroppoSpazio[] =
    "Il listino ha richiesto troppo spazio temporaneo: istruzione interrotta";

// What a write that failed answers: "Istruzione non eseguita: " + the
// statement + ": " + the database's own reason, its password values masked.
std::string IstruzioneNonEseguita(const std::string& istruzione, const std::string& motivo);

// The bound on the statements of a SQLite list: a statement may run
// passiBase + passiPerByte x (the file's size) virtual-machine instructions,
// across all its steps; one temporary file of it may hold tempBase +
// tempPerByte x (the file's size) bytes.
struct LimitiListino {
    std::uint64_t passiBase = 0, passiPerByte = 0;
    std::int64_t tempBase = 0, tempPerByte = 0;
};
LimitiListino LimitiListinoPredefiniti();

// The Access file named by the "Data Source" field of an ADO connection string
// when its name ends in ".mdb" (any case); otherwise empty.
std::string FileAccessDaConnessione(const std::string& conn);

// One connection to a list database: SQLite (connection string
// "Provider=sqlite;Database=<file>"), an Access list (a "Data Source" ending
// in ".mdb", any provider: opened read-only as a private SQLite snapshot of
// the file, made in CartellaTemp() and removed when the connection closes or
// is destroyed; every write answers EDatabaseError(MessaggioAccessSolaLettura))
// or ODBC (any other: an ADO connection string translated to ODBC through the
// provider mapping). The statements of a SQLite or Access list run under the
// bound of LimitiListino. The creator frees it.
class TBraskConnection {
public:
    explicit TBraskConnection(bool readOnly = false);
    ~TBraskConnection();
    TBraskConnection(const TBraskConnection&) = delete;
    TBraskConnection& operator=(const TBraskConnection&) = delete;

    // Setting the text does not reconnect; it takes effect at the next opening.
    const std::string& ConnectionString() const { return m_ConnectionString; }
    void SetConnectionString(const std::string& cs) { m_ConnectionString = cs; }

    // Prepares the connection for the kind of its connection string and opens
    // it: ODBC with the provider fallback, SQLite with the wait on a locked file
    // (message box with the last error when it fails), Access by making its
    // snapshot (a missing or damaged file fails without a message: the reason
    // is in UltimoErrore and the log). Answers whether it is connected. A
    // network file that cannot be copied throws.
    bool ConnettiConProvider();
    bool Connected() const;
    // True opens (result ignored: read Connected); false closes the current kind.
    void SetConnected(bool valore);

    // tcExpress for SQLite and Access lists (statements run on the SQLite side).
    TipoConnessione Tipo() const { return m_Tipo; }
    // A new statement on this connection; the caller frees it, before the
    // connection. nullptr with tcNone.
    std::unique_ptr<TBraskQuery2> GetQuery();
    // A status-bar line describing the connection (passwords masked).
    std::string GetInfo() const;
    // TL_ACCESS (an Access list, or ".mdb" in the ODBC side's connection
    // string), TL_SQLITE or TL_SQLSERVER.
    TTipoListino GetTipoListino() const;
    // The snapshot an open Access list is read from; empty otherwise.
    const std::string& SnapshotAccess() const { return m_Snapshot; }
    // Read-only opening (SQLite only), from the next opening.
    void SettaReadOnly(bool valore) { m_ReadOnly = valore; }
    bool ReadOnly() const { return m_ReadOnly; }
    // True: a failed SQLite opening shows no message box (the caller tells
    // the user; the reason is in UltimoErrore).
    void SettaSenzaMessaggi(bool valore) { m_SenzaMessaggi = valore; }

    // A transaction on each side that is open (an Access list's holds no
    // changes: its writes are refused).
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // The SQLite file in use (the local copy for a read-only network file); empty otherwise.
    const std::string& PathDatabase() const { return m_PathDatabase; }
    // "SQLITE:<path as written>" or "SQLSERVER:<initial catalog or masked string>".
    const std::string& DesDBListino() const { return m_DesDBListino; }
    // The ADO connection string of the ODBC side (the one that opened, or the
    // last one tried); empty when that side was never prepared.
    std::string AdoConnectionString() const;
    // The error text of the last failed opening (empty after a success).
    const std::string& UltimoErrore() const { return m_UltimoErrore; }

    // For statements: the side of the current kind (nullptr with tcNone).
    qr::TBackend* Backend() const;
    // The open SQLite handle of an SQLite or Access list, for code that works on
    // the SQLite API directly (owned here); nullptr for other kinds or closed.
    sqlite3* HandleSqlite() const;
    // The database product the ODBC side reports ("Microsoft SQL Server",
    // "SQLite" ...); empty for other kinds or closed.
    std::string NomeDbms() const;

private:
    void Prepara();
    void PreparaSqlite();
    std::string CopiaLocale(const std::string& percorso);
    bool ApriOdbc();
    bool ApriSqlite();
    bool ApriAccess();
    void RimuoviSnapshot();
    bool ProvaConnessione(const std::string& cs);

    TipoConnessione m_Tipo = tcNone;
    std::unique_ptr<qr::TBackendOdbc> m_ADOConnection;
    std::unique_ptr<qr::TBackendSqlite> m_EXPConnection;
    std::string m_ConnectionString;
    bool m_ReadOnly = false;
    std::string m_DesDBListino;
    std::string m_PathDatabase;
    std::string m_AdoCs;  // the connection string the ODBC side holds
    std::string m_UltimoErrore;
    bool m_SenzaMessaggi = false;
    std::vector<std::pair<std::string, std::string>> m_ParametriSqlite;
    std::string m_FileAccess;  // the Access file of the connection string; empty for other kinds
    std::string m_Snapshot;    // its snapshot while open
};

// One statement with its buffered result, over the side of its connection's
// kind at creation. With tcNone (or when the connection changed kind) every
// operation does nothing and every read gives its neutral value.
class TBraskQuery2 : private TScrittoreRighe {
public:
    explicit TBraskQuery2(TBraskConnection& conn);
    ~TBraskQuery2() override;
    TBraskQuery2(const TBraskQuery2&) = delete;
    TBraskQuery2& operator=(const TBraskQuery2&) = delete;

    // The statement text (nullptr with tcNone). Parameters ":name" and "?".
    TLineeSQL* SQL();
    // The connection the statement runs on (for a transaction around it).
    TBraskConnection& Connessione() { return m_Connection; }

    // Runs the statement and buffers its rows; nothing when already open.
    // Throws EDatabaseError (also when the statement yields no rows set).
    void Open();
    // As Open, for one pass front to back: rows are read from the database as
    // Next moves, never buffered (see TDataSet). For loaders and exports.
    void ApriAvanti();
    void Close();
    bool Active() const;
    void SetActive(bool valore);  // true closes first, then opens

    void First();
    void Next();
    void Prior();
    void MoveBy(int distanza);
    bool Eof() const;
    bool isEmpty() const;
    int RecordCount() const;
    TDataSetState State() const;
    // One value, or one per key field (";"-separated).
    bool Locate(const std::string& keyFields, const Variant& valore, unsigned opzioni = loNone);
    bool Locate(const std::string& keyFields, const std::vector<Variant>& valori, unsigned opzioni = loNone);
    void Append();
    void Edit();
    void Cancel();
    void Post();
    // Runs the statement again (ODBC: from the first row; SQLite: keeps the row number).
    void Requery();

    // nullptr with tcNone; an unknown column throws EDatabaseError.
    TCampo* FieldByName(const std::string& nome);
    // The value of a column of the current row; Null with tcNone.
    Variant GetFieldValue(const std::string& nome);
    void SetFieldValue(const std::string& nome, const Variant& valore);
    // The columns (nullptr with tcNone) and the underlying buffered data set.
    TDataSet* DataSet();
    TDataSet* Fields() { return DataSet(); }

    // ODBC: closes, opens and answers whether there is a row; an error answers
    // False. SQLite: opens and answers whether there is a row; errors propagate.
    bool preparaQuery0();
    // As preparaQuery0, but an error propagates on either side: for callers
    // whose failures must reach the host's wrapper. False with tcNone.
    bool ApriPrimaRiga();
    // As preparaQuery0, answering only whether the statement opened; msg untouched.
    bool preparaQuery0Msg(std::string& msg);
    // Runs a statement without rows (closing the query first). False on error,
    // with a message only when conMessaggio and the database's text in errore
    // when given; True with tcNone.
    bool EseguiSQL(bool conMessaggio, std::string* errore = nullptr);

    void ClearParams();
    // The Id-th parameter (from 0) in order of appearance.
    void SetParam(int id, const Variant& valore);
    void SetParamByName(const std::string& cod, const Variant& valore, TFieldType tipo = ftUnknown);
    void SetParamByNameNull(const std::string& cod);
    // Loads the parameter from a file's bytes (blob kinds) or text (memo kinds).
    void SetParamByNameFile(const std::string& cod, const std::string& nomeFile, TFieldType tipo);

    // ODBC only.
    void SetTimeout(int secondi);
    void SetParamCheck(bool valore);
    void SetLockType(TLockType valore);

private:
    struct Parametro {
        std::string nome;  // empty for a "?" parameter
        Variant valore;
        TFieldType tipo = ftUnknown;
    };
    qr::TBackend* Lato() const;  // the side this statement works on, or nullptr
    void AllineaParametri();
    Parametro& ParametroPerNome(const std::string& cod);
    void Esegui(bool conRighe, bool avanti = false);
    void ScriviRiga(std::vector<Variant>& riga, const std::vector<Variant>* originale,
                    const std::vector<bool>& cambiate) override;

    TBraskConnection& m_Connection;
    TipoConnessione tipo_;
    TLineeSQL sql_;
    std::string sqlAllineato_;
    std::vector<Parametro> parametri_;
    TDataSet dati_;
    int timeout_ = 0;
    bool paramCheck_ = true;
};

// The ODBC connection string for an ADO one: the provider mapped to its driver
// (section [ProviderOdbc] of the settings; SQL Server providers default to
// FreeTDS). Throws EDatabaseError for an Access list and an unmapped provider.
std::string ConnessioneOdbc(const std::string& ado);
// The ODBC driver of an ADO provider; empty when none is mapped.
std::string DriverOdbcPerProvider(const std::string& provider);

// One transaction on a connection, rolled back at the end of the scope unless
// confirmed (a failed rollback is left to the connection's own clean-up).
class TransazioneConnessione {
public:
    explicit TransazioneConnessione(TBraskConnection& db) : db_(db) { db_.BeginTrans(); }
    ~TransazioneConnessione() {
        if (!aperta_) return;
        try {
            db_.RollbackTrans();
        } catch (...) {
        }
    }
    TransazioneConnessione(const TransazioneConnessione&) = delete;
    TransazioneConnessione& operator=(const TransazioneConnessione&) = delete;
    void Conferma() {
        db_.CommitTrans();
        aperta_ = false;
    }

private:
    TBraskConnection& db_;
    bool aperta_ = true;
};

// Seams for the environment of this unit (default in brackets).
// The wait between attempts on a locked file and inside SQLite's busy wait [sleep].
void ImpostaAttesaConnessione(std::function<void(int ms)> attesa);
// A copy of every log line of this unit, after LogHost [none].
void ImpostaLogConnessione(std::function<void(const std::string&)> log);
// The settings file read for the provider mapping [GetIniFile()]; nullptr puts it back.
void ImpostaIniConnessione(TIniFile* ini);
// Test hook: the bound of SQLite lists opened from now on
// [LimitiListinoPredefiniti()]; nullptr puts it back.
void ImpostaLimitiListino(const LimitiListino* limiti);
// Test hook: a progress handler of a test's own, asked at every instruction
// of the SQLite lists opened from now on before the bound's own (a
// connection holds one handler only); non-zero stops the statement as
// SQLite's own interruption [none].
void ImpostaProgressoProva(int (*progresso)(void*));

}  // namespace sorvi
