// Connections and statements over every kind of price-list database (SQLite
// files through the SQLite C API, SQL Server through ODBC), the connection
// string of a configured list, and the password fields inside connection
// strings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Variant.h"

namespace sorvi {

class TIniFile;

// Order and names are stored and compared by other units.
enum TipoConnessione { tcNone, tcAdo, tcExpress };
enum TTipoListino { TL_SQLSERVER, TL_ACCESS, TL_WEB, TL_SQLITE };

// Column and parameter types.
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftLargeint, ftBoolean, ftFloat, ftCurrency,
    ftDateTime, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftWideString, ftWideMemo
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// Lock types of an ODBC statement: only ltReadOnly changes anything (Post is refused).
enum TLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };

// Options of Locate.
enum TLocateOption : unsigned { loNone = 0, loCaseInsensitive = 1, loPartialKey = 2 };

// The error of the database layer (statements, columns, data-set states).
class EDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TDataSet;

// One column of an open result; reads and writes the data set's current row.
// Owned by its data set; valid while the data set stays open.
class TCampo {
public:
    TCampo(TDataSet& ds, int indice, std::string nome, TFieldType tipo)
        : ds_(ds), indice_(indice), nome_(std::move(nome)), tipo_(tipo) {}
    const std::string& FieldName() const { return nome_; }
    TFieldType DataType() const { return tipo_; }
    int Index() const { return indice_; }
    // The value of the current row; Null when there is no row.
    Variant Value() const;
    // Sets the column of the row being edited or appended (else EDatabaseError).
    void SetValue(const Variant& v);
    void Clear() { SetValue(Variant()); }
    bool IsNull() const { return Value().IsNull(); }
    std::string AsString() const { return Value().AsString(); }
    std::int64_t AsInteger() const { return Value().AsInteger(); }
    double AsFloat() const { return Value().AsFloat(); }
    bool AsBoolean() const { return Value().AsBoolean(); }
    DataOra AsDateTime() const;
    Blob AsBytes() const;  // a text column gives its bytes

private:
    TDataSet& ds_;
    int indice_;
    std::string nome_;
    TFieldType tipo_;
};

// Writes an edited or appended row back to its database (set by the statement).
class TScrittoreRighe {
public:
    virtual ~TScrittoreRighe() = default;
    // riga is the new row (its key columns may be filled in); originale the row as read
    // (nullptr for an appended row). Throws EDatabaseError.
    virtual void ScriviRiga(std::vector<Variant>& riga, const std::vector<Variant>* originale,
                            const std::vector<bool>& cambiate) = 0;
};

// Column description of a buffered result.
struct ColonnaRisultato {
    std::string nome;
    TFieldType tipo = ftUnknown;
    std::string tabella;      // base table, empty for an expression
    std::string colonnaBase;  // column in the base table
};

// A buffered result: every row read at opening, then browsed, located,
// edited and appended in memory; Post writes through the statement.
class TDataSet {
public:
    TDataSet() = default;
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    TDataSetState State() const { return stato_; }
    bool Active() const { return stato_ != TDataSetState::dsInactive; }
    int RecordCount() const { return static_cast<int>(righe_.size()); }
    int RecNo() const { return righe_.empty() ? 0 : pos_ + 1; }  // from 1; 0 when empty
    bool Eof() const { return !Active() || eof_; }
    bool Bof() const { return !Active() || bof_; }
    bool IsEmpty() const { return !Active() || righe_.empty(); }

    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distanza);
    // Moves to the first row whose columns keyFields (";"-separated) hold the
    // values; answers whether one was found (the cursor stays otherwise).
    bool Locate(const std::string& keyFields, const std::vector<Variant>& valori, unsigned opzioni = loNone);

    // Edit, Append, Cancel and Post as a data set does; Post writes the row
    // through the writer and keeps it (a failed write leaves the row in editing).
    void Edit();
    void Append();
    void Cancel();
    void Post();

    int FieldCount() const { return static_cast<int>(campi_.size()); }
    TCampo* Field(int i) const;                        // nullptr when out of range
    TCampo* FindField(const std::string& nome) const;  // nullptr when unknown (no case)
    TCampo* FieldByName(const std::string& nome) const;  // EDatabaseError when unknown
    const ColonnaRisultato& Colonna(int i) const { return colonne_.at(i); }

    // Value of row r (from 0), column c; for views that show every row.
    const Variant& Valore(int r, int c) const { return righe_.at(r).at(c); }

    // A read-only data set refuses Post (rows stay editable in memory until then).
    void SetReadOnly(bool valore) { readOnly_ = valore; }

    // Filling by the statement.
    void Apri(std::vector<ColonnaRisultato> colonne, std::vector<std::vector<Variant>> righe,
              TScrittoreRighe* scrittore);
    void Chiudi();

private:
    friend class TCampo;
    Variant ValoreCorrente(int c) const;
    void ImpostaCorrente(int c, const Variant& v);
    void Sposta(int pos);

    TDataSetState stato_ = TDataSetState::dsInactive;
    std::vector<ColonnaRisultato> colonne_;
    std::vector<std::unique_ptr<TCampo>> campi_;
    std::vector<std::vector<Variant>> righe_;
    int pos_ = 0;
    bool eof_ = true, bof_ = true;
    std::vector<Variant> buffer_;     // the row being edited or appended
    std::vector<bool> cambiate_;
    TScrittoreRighe* scrittore_ = nullptr;
    bool readOnly_ = false;
};

// The statement text as lines.
class TLineeSQL {
public:
    void Clear() { linee_.clear(); }
    void Add(const std::string& riga) { linee_.push_back(riga); }
    void SetText(const std::string& testo);  // cut at line breaks
    std::string Text() const;                // lines joined by "\n"
    int Count() const { return static_cast<int>(linee_.size()); }
    const std::string& operator[](int i) const { return linee_.at(i); }

private:
    std::vector<std::string> linee_;
};

namespace qr {
class TBackend;
class TBackendSqlite;
class TBackendOdbc;
}  // namespace qr

class TBraskQuery2;

// The error every write to an Access list answers: such a list is read here
// only, through a private SQLite snapshot.
inline constexpr char MessaggioAccessSolaLettura[] = "Listino Access in sola lettura: convertirlo in SQLite";

// The Access file named by the "Data Source" field of an ADO connection string
// when its name ends in ".mdb" (any case); otherwise empty.
std::string FileAccessDaConnessione(const std::string& conn);

// One connection to a list database: SQLite (connection string
// "Provider=sqlite;Database=<file>"), an Access list (a "Data Source" ending
// in ".mdb", any provider: opened read-only as a private SQLite snapshot of
// the file, made in CartellaTemp() and removed when the connection closes or
// is destroyed; every write answers EDatabaseError(MessaggioAccessSolaLettura))
// or ODBC (any other: an ADO connection string translated to ODBC through the
// provider mapping). The creator frees it.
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
    // As preparaQuery0, answering only whether the statement opened; msg untouched.
    bool preparaQuery0Msg(std::string& msg);
    // Runs a statement without rows (closing the query first). False on error,
    // with a message only when conMessaggio; True with tcNone.
    bool EseguiSQL(bool conMessaggio);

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
    void Esegui(bool conRighe);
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

// Alias and password functions (texts in UTF-8).

// The connection string of configured list n (0 main, 1..9 secondary, 10 the
// special list): conn, the variable's name, the cache file. False without the
// host engine or when the variable is missing or empty. dulm tells the special
// list was already taken.
bool GetConnectionListino(int n, std::string& conn, std::string& nome, std::string& filecache, bool& dulm);
// The usable connection string for an alias variable's value: paths expanded,
// "provider=;" made "Provider=XXX;", password fields resolved.
std::string ConnessioneDaAlias(const std::string& valore);
// The first "...Password=" field resolved ("***" from the stored registry
// password, "*x*" unscrambled with Specchia); other values kept.
std::string SostituisciPassword(const std::string& conn);
// The "PASSWORDCR" / "PASSWORDCR2" field made a "Password=" field, unscrambled.
std::string SostituisciPasswordCR(const std::string& conn);
// The provider value replaced; conn unchanged without "provider=".
std::string SostituisciProvider(const std::string& conn, const std::string& nuovo);
// The text scrambler: Specchia is its own inverse; Decripta has none.
std::string Specchia(const std::string& testo);
char Sposta(char c, int n, bool& cambiato);
std::string Decripta(const std::string& testo);
// Deletes the files matching a mask (folder + pattern with "*" and "?");
// what cannot be deleted stays, silently.
void CancellaFiles(const std::string& maschera);

// Every password value of a connection string ("Password", "PWD", any key
// ending in "Password", "PASSWORDCR...") replaced by "***": use it on each
// connection string that is logged, shown or written. A password in quotes
// or braces is masked through its closing mark (to the end when none closes
// it); quotes and braces in other values are not read as such, so that a
// password field they seem to enclose is masked too.
std::string MascheraPassword(const std::string& conn);

// The ODBC connection string for an ADO one: the provider mapped to its driver
// (section [ProviderOdbc] of the settings; SQL Server providers default to
// FreeTDS). Throws EDatabaseError for an Access list and an unmapped provider.
std::string ConnessioneOdbc(const std::string& ado);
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

// The ODBC driver of an ADO provider; empty when none is mapped.
std::string DriverOdbcPerProvider(const std::string& provider);

// Seams for the environment of this unit (default in brackets).
// The wait between attempts on a locked file and inside SQLite's busy wait [sleep].
void ImpostaAttesaConnessione(std::function<void(int ms)> attesa);
// A copy of every log line of this unit, after LogHost [none].
void ImpostaLogConnessione(std::function<void(const std::string&)> log);
// The settings file read for the provider mapping [GetIniFile()]; nullptr puts it back.
void ImpostaIniConnessione(TIniFile* ini);
// The expansion of the host's path variables in alias values [unchanged text].
void ImpostaEspandiPercorso(std::function<std::string(const std::string&)> espandi);

}  // namespace sorvi
