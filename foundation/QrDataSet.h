// The data set of a statement: its columns, its rows read once or buffered
// for browsing, locating and editing, and the statement text as lines.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Variant.h"

namespace sorvi {

// Column and parameter types.
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftLargeint, ftBoolean, ftFloat, ftCurrency,
    ftDateTime, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftWideString, ftWideMemo
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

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

namespace qr {

// A number column's value as the forward cursor holds it.
struct NumeroColonna {
    enum class Tipo { Null, Intero, Reale } tipo = Tipo::Null;
    std::int64_t intero = 0;
    double reale = 0;
};

// The rows of one statement read once, front to back, straight from the side.
class TCursore {
public:
    virtual ~TCursore() = default;
    virtual const std::vector<ColonnaRisultato>& Colonne() const = 0;
    // Moves to the next row; false past the last. Throws EDatabaseError.
    virtual bool Avanza() = 0;
    // Column c of the current row, converted as the buffered read converts it.
    virtual Variant Valore(int c) const = 0;
    // True with column c's text read in place when it equals
    // Valore(c).AsString(); the text lasts until the next Avanza. False when
    // the value has to be converted.
    virtual bool TestoDiretto(int /*c*/, std::string_view& /*testo*/) const { return false; }
    // The same, and true with an empty text for a Null column (whose
    // AsString is empty).
    virtual bool TestoONulloDiretto(int c, std::string_view& testo) const { return TestoDiretto(c, testo); }
    // Whether column c of the current row is Null.
    virtual bool Nullo(int c) const { return Valore(c).IsNull(); }
    // True with column c's number (or Null) read in place when Valore(c)
    // would be that same Null, whole or real value; false when the value has
    // to be converted.
    virtual bool NumeroDiretto(int /*c*/, NumeroColonna& /*numero*/) const { return false; }
};

}  // namespace qr

// A buffered result: every row read at opening, then browsed, located,
// edited and appended in memory; Post writes through the statement.
//
// Opened forward-only (ApriAvanti) it holds no rows: each Next reads the next
// row from the database; First is allowed before the first Next only,
// RecordCount is -1, and Prior, Last, Locate and editing throw EDatabaseError.
class TDataSet {
public:
    TDataSet();
    ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    TDataSetState State() const { return stato_; }
    bool Active() const { return stato_ != TDataSetState::dsInactive; }
    int RecordCount() const { return cursore_ ? -1 : static_cast<int>(righe_.size()); }
    int RecNo() const { return cursore_ ? (eof_ ? 0 : pos_ + 1) : righe_.empty() ? 0 : pos_ + 1; }  // from 1; 0 when empty
    bool ForwardOnly() const { return cursore_ != nullptr; }
    bool Eof() const { return !Active() || eof_; }
    bool Bof() const { return !Active() || bof_; }
    bool IsEmpty() const { return !Active() || (cursore_ ? eof_ && bof_ : righe_.empty()); }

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

    // Column c of the current row as text (Field(c)->AsString()); read in
    // place when the forward cursor can, else converted into appoggio. The
    // text lasts until the cursor moves or appoggio changes.
    std::string_view Testo(int c, std::string& appoggio) const;
    // True with column c's text (its bytes for a blob) read in place when the
    // forward cursor can give it unconverted; a Null column is never in place.
    bool TestoDiretto(int c, std::string_view& testo) const;
    // Whether column c of the current row is Null, its value left unread when
    // the forward cursor can tell.
    bool Nullo(int c) const;
    // Column c of the current row as Field(c)->AsFloat() and AsInteger()
    // give it, nothing for Null; read in place when the forward cursor can,
    // without making a value.
    std::optional<double> Reale(int c) const;
    std::optional<std::int64_t> Intero(int c) const;
    // True with column c's number (or Null) read in place when the forward
    // cursor holds it as the value would; false otherwise.
    bool NumeroDiretto(int c, qr::NumeroColonna& numero) const;

    // Value of row r (from 0), column c; for views that show every row.
    const Variant& Valore(int r, int c) const { return righe_.at(r).at(c); }

    // A read-only data set refuses Post (rows stay editable in memory until then).
    void SetReadOnly(bool valore) { readOnly_ = valore; }

    // Filling by the statement.
    void Apri(std::vector<ColonnaRisultato> colonne, std::vector<std::vector<Variant>> righe,
              TScrittoreRighe* scrittore);
    // Forward-only filling: rows come from the cursor as Next moves.
    void ApriAvanti(std::unique_ptr<qr::TCursore> cursore);
    void Chiudi();

private:
    friend class TCampo;
    Variant ValoreCorrente(int c) const;
    void ImpostaCorrente(int c, const Variant& v);
    void Sposta(int pos);
    void SoloAvanti(const char* operazione) const;

    std::unique_ptr<qr::TCursore> cursore_;  // forward-only reading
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
    void Clear();
    void Add(const std::string& riga);
    void SetText(const std::string& testo);  // cut at line breaks
    // The lines joined by "\n", kept ready: statements run again read it for every run.
    const std::string& Text() const { return testo_; }
    int Count() const { return static_cast<int>(linee_.size()); }
    const std::string& operator[](int i) const { return linee_.at(i); }

private:
    std::vector<std::string> linee_;
    std::string testo_;
};

}  // namespace sorvi
