// The ODBC side of a connection (unixODBC), and the translation of an ADO
// connection string into an ODBC one. Texts cross the driver as UTF-8.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "foundation/QrBackend.h"
#include "foundation/Utility.h"
#include "platform/IniFile.h"

namespace sorvi {

namespace qr {

namespace {

// The backend keeps its environment and connection handles as void*; these two cast them back to
// the ODBC handle types at each call.
SQLHENV Env(void* p) { return static_cast<SQLHENV>(p); }
SQLHDBC Dbc(void* p) { return static_cast<SQLHDBC>(p); }

// SQL_SUCCESS_WITH_INFO counts as success, SQL_NO_DATA does not, so callers that expect the end of
// data test for it themselves (Stmt::Verifica, LeggiRiga, LeggiTutto).
bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The driver's messages of a handle, "[state] text" each.
std::string Diagnostica(SQLSMALLINT tipo, SQLHANDLE h) {
    // Records are read from number 1 upward until SQLGetDiagRec stops succeeding; two records give
    // "[state1] text1; [state2] text2".
    std::string r;
    for (SQLSMALLINT i = 1;; ++i) {
        // The state takes five characters plus its zero; a message longer than the buffer is cut
        // to fit it by the driver.
        SQLCHAR stato[6] = {0}, testo[1024] = {0};
        SQLINTEGER nativo = 0;
        SQLSMALLINT len = 0;
        if (!Ok(SQLGetDiagRec(tipo, h, i, stato, &nativo, testo, sizeof testo, &len))) break;
        if (!r.empty()) r += "; ";
        r += "[" + std::string(reinterpret_cast<char*>(stato)) + "] " + reinterpret_cast<char*>(testo);
    }
    // With no diagnostic record, a fixed text is returned so the thrown error never carries an
    // empty message.
    return r.empty() ? "ODBC error" : r;
}

// An owned statement handle.
struct Stmt {
    SQLHSTMT h = SQL_NULL_HSTMT;
    // The statement handle does not exist yet when allocation fails, so the messages come from the
    // connection handle.
    explicit Stmt(SQLHDBC dbc) {
        if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h))) throw EDatabaseError(Diagnostica(SQL_HANDLE_DBC, dbc));
    }
    // Frees the handle when the owner goes out of scope, so every early throw in the helpers below
    // releases the statement.
    ~Stmt() {
        if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    // SQL_NO_DATA passes without throwing, so a call that found nothing is not an error here; only
    // real failures throw with the statement's messages.
    void Verifica(SQLRETURN rc) const {
        if (!Ok(rc) && rc != SQL_NO_DATA) throw EDatabaseError(Diagnostica(SQL_HANDLE_STMT, h));
    }
};

// The buffers of one bound parameter; they live until the statement ran.
struct Legame {
    // SQLBindParameter keeps pointers into these fields until the statement runs, so each
    // parameter gets its own heap-allocated Legame, held by Eseguita, whose address does not
    // change when the vector of bindings grows.
    std::string testo;
    std::int64_t intero = 0;
    double reale = 0;
    unsigned char bit = 0;
    SQL_TIMESTAMP_STRUCT data{};
    SQLLEN ind = 0;
};

// Used only for a Null parameter: the declared field type picks the SQL type, all integer widths
// become SQL_BIGINT and the memo kinds a wide long text.
SQLSMALLINT TipoSqlPerCampo(TFieldType t) {
    switch (t) {
        case ftBoolean: return SQL_BIT;
        case ftSmallint:
        case ftInteger:
        case ftLargeint: return SQL_BIGINT;
        case ftFloat:
        case ftCurrency: return SQL_DOUBLE;
        case ftDateTime: return SQL_TYPE_TIMESTAMP;
        case ftBlob:
        case ftGraphic: return SQL_LONGVARBINARY;
        case ftMemo:
        case ftFmtMemo:
        case ftWideMemo: return SQL_WLONGVARCHAR;
        default: return SQL_WVARCHAR;
    }
}

// Picks the C buffer type, SQL type, column size and decimal digits from the value's kind, fills
// the matching field of l and binds parameter number i (from 1) to it.
void Lega(const Stmt& st, SQLUSMALLINT i, const ValoreParametro& p, Legame& l) {
    const Variant& v = p.valore;
    // Defaults for text; each case below overrides what it needs.
    SQLSMALLINT ctipo = SQL_C_CHAR, sqltipo = SQL_WVARCHAR, cifre = 0;
    SQLULEN dim = 1;
    void* dato = nullptr;
    SQLLEN lunghezza = 0;
    switch (v.tipo()) {
        // A Null's SQL type comes from the declared type; an undeclared one is asked of the driver
        // with SQLDescribeParam, and SQL_VARCHAR is used when the driver cannot describe it.
        case Variant::Tipo::Null: {
            sqltipo = TipoSqlPerCampo(p.tipo);
            if (p.tipo == ftUnknown) {
                SQLSMALLINT t = 0, d = 0, nul = 0;
                SQLULEN s = 0;
                sqltipo = Ok(SQLDescribeParam(st.h, i, &t, &s, &d, &nul)) ? t : SQL_VARCHAR;
            }
            // A binary SQL type needs a binary C type; the buffer points at l.bit only so it is
            // not null, since the SQL_NULL_DATA indicator means nothing is read from it.
            if (sqltipo == SQL_BINARY || sqltipo == SQL_VARBINARY || sqltipo == SQL_LONGVARBINARY) ctipo = SQL_C_BINARY;
            l.ind = SQL_NULL_DATA;
            dato = &l.bit;
            break;
        }
        case Variant::Tipo::Booleano:
            ctipo = SQL_C_BIT, sqltipo = SQL_BIT;
            l.bit = v.Booleano() ? 1 : 0;
            dato = &l.bit;
            break;
        case Variant::Tipo::Intero:
            ctipo = SQL_C_SBIGINT, sqltipo = SQL_BIGINT, dim = 19;
            l.intero = v.Intero();
            dato = &l.intero;
            break;
        case Variant::Tipo::Reale:
            ctipo = SQL_C_DOUBLE, sqltipo = SQL_DOUBLE, dim = 15;
            l.reale = v.Reale();
            dato = &l.reale;
            break;
        case Variant::Tipo::DataOra: {
            ctipo = SQL_C_TYPE_TIMESTAMP, sqltipo = SQL_TYPE_TIMESTAMP, dim = 23, cifre = 3;
            const PartiData d = ScomponiData(v.Data());
            l.data = SQL_TIMESTAMP_STRUCT{static_cast<SQLSMALLINT>(d.anno),   static_cast<SQLUSMALLINT>(d.mese),
                                          static_cast<SQLUSMALLINT>(d.giorno), static_cast<SQLUSMALLINT>(d.ora),
                                          static_cast<SQLUSMALLINT>(d.minuto), static_cast<SQLUSMALLINT>(d.secondo),
                                          static_cast<SQLUINTEGER>(d.milli) * 1000000u};
            dato = &l.data;
            break;
        }
        case Variant::Tipo::Testo:
        case Variant::Tipo::Blob: {
            // A text goes over as its UTF-8 bytes; a blob's bytes are copied into the same string
            // buffer.
            if (v.tipo() == Variant::Tipo::Testo)
                l.testo = v.Testo();
            else
                l.testo.assign(v.Bytes().begin(), v.Bytes().end());
            // A blob is sent as binary unless declared as one of the text kinds; a text is sent as
            // binary only when declared ftBlob or ftGraphic. For example a blob declared ftMemo
            // goes as SQL_C_CHAR.
            const bool binario = v.tipo() == Variant::Tipo::Blob
                                     ? !(p.tipo == ftMemo || p.tipo == ftString || p.tipo == ftWideString ||
                                         p.tipo == ftWideMemo)
                                     : (p.tipo == ftBlob || p.tipo == ftGraphic);
            ctipo = binario ? SQL_C_BINARY : SQL_C_CHAR;
            // Lengths above these limits switch to the long SQL types: a 5000-byte text becomes
            // SQL_WLONGVARCHAR, a 5000-byte blob stays SQL_VARBINARY.
            if (binario)
                sqltipo = l.testo.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
            else
                sqltipo = l.testo.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            // The column size is at least 1, so an empty text still binds, with length 0.
            dim = std::max<SQLULEN>(1, l.testo.size());
            // The indicator holds the byte length, so the driver reads no terminating zero and an
            // empty text arrives as empty, not as NULL.
            l.ind = static_cast<SQLLEN>(l.testo.size());
            dato = l.testo.data();
            lunghezza = static_cast<SQLLEN>(l.testo.size());
            break;
        }
    }
    // Fixed-size kinds take their length from the C type, so their indicator is 0; Null keeps
    // SQL_NULL_DATA and texts and blobs keep their lengths.
    if (v.tipo() != Variant::Tipo::Null && v.tipo() != Variant::Tipo::Testo && v.tipo() != Variant::Tipo::Blob)
        l.ind = 0;
    st.Verifica(SQLBindParameter(st.h, i, SQL_PARAM_INPUT, ctipo, sqltipo, dim, cifre, dato, lunghezza, &l.ind));
}

// Every integer width maps to ftInteger and NUMERIC or DECIMAL to ftFloat, so exact decimals are
// read as doubles.
TFieldType TipoColonna(SQLSMALLINT sqltipo, const std::string& nomeTipo) {
    switch (sqltipo) {
        case SQL_BIT: return ftBoolean;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TIMESTAMP:
        case SQL_DATE:
        case SQL_TIME: return ftDateTime;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: return ftBlob;
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT: return ftInteger;
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
        case SQL_NUMERIC:
        case SQL_DECIMAL: return ftFloat;
        default: break;
    }
    // Text kinds: a declared type the driver did not map still decides.
    const TFieldType t = TipoDaDichiarato(nomeTipo);
    // When TipoDaDichiarato gives a kind other than string, memo or unknown, that kind wins;
    // otherwise long SQL text types become ftMemo and the rest ftString.
    if (t != ftString && t != ftMemo && t != ftUnknown) return t;
    return sqltipo == SQL_LONGVARCHAR || sqltipo == SQL_WLONGVARCHAR ? ftMemo : ftString;
}

// A failed call gives an empty string, which ColonneDi takes as not known; strnlen keeps the copy
// within the buffer even without a terminator.
std::string Attributo(const Stmt& st, SQLUSMALLINT c, SQLUSMALLINT campo) {
    char buf[512] = {0};
    SQLSMALLINT len = 0;
    if (!Ok(SQLColAttribute(st.h, c, campo, buf, sizeof buf, &len, nullptr))) return {};
    return std::string(buf, strnlen(buf, sizeof buf));
}

// A whole text or binary value, read in pieces; false for NULL.
bool LeggiTutto(const Stmt& st, SQLUSMALLINT c, SQLSMALLINT ctipo, std::string& out) {
    // Reads in 8192-byte pieces until the driver reports the last one.
    char buf[8192];
    // For SQL_C_CHAR each piece keeps one byte for the zero, so a full piece adds 8191 bytes; a
    // binary piece adds all 8192.
    const std::size_t fine = ctipo == SQL_C_CHAR ? 1 : 0;  // the driver's terminating zero
    out.clear();
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st.h, c, ctipo, buf, sizeof buf, &ind);
        // SQL_NO_DATA after a full piece means the previous piece was the last.
        if (rc == SQL_NO_DATA) break;
        st.Verifica(rc);
        if (ind == SQL_NULL_DATA) return false;
        const std::size_t spazio = sizeof buf - fine;
        // The last piece either returned SQL_SUCCESS or has a known length that fits. A 20000-byte
        // text gives ind 20000 (append 8191), then 11809 (append 8191), then 3618 with SQL_SUCCESS
        // (append 3618), 20000 in all.
        if (rc == SQL_SUCCESS || (ind != SQL_NO_TOTAL && static_cast<std::size_t>(ind) <= spazio)) {
            out.append(buf, static_cast<std::size_t>(ind));
            break;
        }
        out.append(buf, spazio);
    }
    return true;
}

// How a column of kind tipo crosses the driver: its C type, and the width of
// its fixed form (0 for a text or bytes of any length; booleans come as text).
struct FormaC {
    SQLSMALLINT ctipo;
    std::size_t fissa;
};

// Booleans and every text kind fall to SQL_C_CHAR with width 0, so they are read whole through
// LeggiTutto and converted from text.
FormaC FormaPerTipo(TFieldType tipo) {
    switch (tipo) {
        case ftDateTime: return {SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT)};
        case ftInteger:
        case ftSmallint:
        case ftLargeint: return {SQL_C_SBIGINT, sizeof(SQLBIGINT)};
        case ftFloat:
        case ftCurrency: return {SQL_C_DOUBLE, sizeof(double)};
        case ftBlob:
        case ftGraphic: return {SQL_C_BINARY, 0};
        default: return {SQL_C_CHAR, 0};
    }
}

// The value of kind tipo from what the driver wrote: ind bytes at dato, or
// SQL_NULL_DATA. Both ways of reading a row convert here.
Variant Converti(TFieldType tipo, const char* dato, SQLLEN ind) {
    // Fixed kinds are copied out with memcpy, so dato needs no alignment; block arrays hand in
    // pointers at pos * width, which may not be aligned.
    if (ind == SQL_NULL_DATA) return Variant();
    switch (tipo) {
        case ftDateTime: {
            SQL_TIMESTAMP_STRUCT ts{};
            std::memcpy(&ts, dato, sizeof ts);
            // The fraction goes back from nanoseconds to milliseconds (250000000 gives 250);
            // anything below a millisecond is dropped.
            return Variant(ComponiData(PartiData{ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second,
                                                 static_cast<int>(ts.fraction / 1000000u)}));
        }
        case ftInteger:
        case ftSmallint:
        case ftLargeint: {
            SQLBIGINT v = 0;
            std::memcpy(&v, dato, sizeof v);
            return Variant(static_cast<std::int64_t>(v));
        }
        case ftFloat:
        case ftCurrency: {
            double v = 0;
            std::memcpy(&v, dato, sizeof v);
            return Variant(v);
        }
        case ftBlob:
        case ftGraphic: return Variant(Blob(dato, dato + ind));
        // A boolean arrives as the driver's text and is converted by Variant's AsBoolean of that
        // string.
        case ftBoolean: return Variant(Variant(std::string(dato, static_cast<std::size_t>(ind))).AsBoolean());
        default: return Variant(std::string(dato, static_cast<std::size_t>(ind)));
    }
}

// Column c of the fetched row, read with SQLGetData.
Variant LeggiValore(const Stmt& st, SQLUSMALLINT c, TFieldType tipo) {
    // Fixed kinds are read in one SQLGetData into an aligned buffer sized for the largest fixed
    // form, the timestamp; the length passed is the kind's own width.
    const FormaC f = FormaPerTipo(tipo);
    if (f.fissa > 0) {
        alignas(SQL_TIMESTAMP_STRUCT) char buf[sizeof(SQL_TIMESTAMP_STRUCT)] = {};
        SQLLEN ind = 0;
        st.Verifica(SQLGetData(st.h, c, f.ctipo, buf, static_cast<SQLLEN>(f.fissa), &ind));
        return Converti(tipo, buf, ind);
    }
    // Texts and bytes are read whole, then converted with the length actually read; a NULL gives a
    // Null value.
    std::string s;
    if (!LeggiTutto(st, c, f.ctipo, s)) return Variant();
    return Converti(tipo, s.data(), static_cast<SQLLEN>(s.size()));
}

// The column descriptions of an executed statement with nc columns.
std::vector<ColonnaRisultato> ColonneDi(const Stmt& st, SQLSMALLINT nc) {
    // ODBC numbers columns from 1.
    std::vector<ColonnaRisultato> colonne;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(nc); ++c) {
        SQLCHAR nome[512] = {0};
        SQLSMALLINT lenNome = 0, sqltipo = 0, cifre = 0, nul = 0;
        SQLULEN dim = 0;
        // A name longer than the buffer is cut by the driver.
        st.Verifica(SQLDescribeCol(st.h, c, nome, sizeof nome, &lenNome, &sqltipo, &dim, &cifre, &nul));
        ColonnaRisultato col;
        col.nome = reinterpret_cast<char*>(nome);
        // The declared type name goes with the SQL type, so TipoColonna can refine text kinds.
        col.tipo = TipoColonna(sqltipo, Attributo(st, c, SQL_DESC_TYPE_NAME));
        col.tabella = Attributo(st, c, SQL_DESC_BASE_TABLE_NAME);
        // The base table is preferred; the table name is taken when the driver reports no base
        // table.
        if (col.tabella.empty()) col.tabella = Attributo(st, c, SQL_DESC_TABLE_NAME);
        col.colonnaBase = Attributo(st, c, SQL_DESC_BASE_COLUMN_NAME);
        // When a table is known but no base column, the result name stands for the base column; an
        // expression with no table keeps both empty.
        if (col.colonnaBase.empty() && !col.tabella.empty()) col.colonnaBase = col.nome;
        colonne.push_back(std::move(col));
    }
    return colonne;
}

// Fetches the next row into riga; false past the last.
bool LeggiRiga(const Stmt& st, const std::vector<ColonnaRisultato>& colonne, std::vector<Variant>& riga) {
    // SQL_NO_DATA ends the rows; any other failure throws before riga is touched.
    const SQLRETURN rc = SQLFetch(st.h);
    if (rc == SQL_NO_DATA) return false;
    st.Verifica(rc);
    riga.clear();
    riga.reserve(colonne.size());
    // Columns are read in increasing order, as SQLGetData requires unless the driver allows any
    // order.
    for (std::size_t c = 0; c < colonne.size(); ++c)
        riga.push_back(LeggiValore(st, static_cast<SQLUSMALLINT>(c + 1), colonne[c].tipo));
    return true;
}

void LeggiRighe(const Stmt& st, SQLSMALLINT nc, Risultato& ris) {
    // Set even when no row follows, so the caller can tell an empty row set from a statement
    // without one.
    ris.conRighe = true;
    ris.colonne = ColonneDi(st, nc);
    for (std::vector<Variant> riga; LeggiRiga(st, ris.colonne, riga);) ris.righe.push_back(std::move(riga));
}

// An executed statement with the buffers of its parameters.
struct Eseguita {
    // Owns the statement together with its parameter buffers, so the buffers live as long as the
    // statement that points into them.
    std::unique_ptr<Stmt> st;
    std::vector<std::unique_ptr<Legame>> legami;
    bool rieseguibile = false;  // a lone SELECT: running it again changes nothing
};

// Whether sql is one SELECT alone, so that running it again has no effect
// beyond its rows.
bool SoloLettura(const std::string& sql) {
    // A text holding more than one statement, as ScansionaParametri finds by its separator, is
    // never taken as read-only.
    if (ScansionaParametri(sql).separatore) return false;
    // Leading blanks and opening parentheses are skipped, so "(SELECT ...)" counts.
    const std::size_t i = sql.find_first_not_of(" \t\r\n(");
    if (i == std::string::npos || Minuscolo(sql.substr(i, 6)) != "select") return false;
    const std::size_t j = i + 6;
    // "select" must end a word: "SELECT *" and "select" alone pass, "selection" and "select_1" do
    // not.
    return j == sql.size() || !(std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_');
}

// Prepares sql on a new statement of dbc, binds its parameters and runs it.
Eseguita Esegui(SQLHDBC dbc, const std::string& sql, const std::vector<ValoreParametro>& parametri,
                bool conParametri, int timeoutSec) {
    // Built first, so any throw below frees the statement through Stmt's destructor.
    Eseguita e{std::make_unique<Stmt>(dbc), {}};
    const Stmt& st = *e.st;
    // A timeout is set only when positive, and a driver that rejects it still runs the statement.
    if (timeoutSec > 0)
        SQLSetStmtAttr(st.h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSec)), 0);

    // Values in order of the "?" marks: names looked up, "?" taken in turn.
    std::string testo = sql;
    std::vector<const ValoreParametro*> ordine;
    if (conParametri) {
        ParametriSql scan = ScansionaParametri(sql);
        testo = std::move(scan.testoPunti);
        AssegnaParametri valori(parametri);
        for (const auto& nome : scan.occorrenze) ordine.push_back(valori.Prossimo(nome));
    } else {
        // Without names the values are bound in the order given, one for each "?".
        for (const auto& p : parametri) ordine.push_back(&p);
    }
    // A nullptr from Prossimo, an occurrence without a value, is bound as this default-made
    // parameter.
    static const ValoreParametro kNullo{};
    // SQLPrepare takes a non-const SQLCHAR pointer, so the text is copied with a closing zero.
    std::vector<SQLCHAR> cs(testo.begin(), testo.end());
    cs.push_back(0);
    st.Verifica(SQLPrepare(st.h, cs.data(), SQL_NTS));
    // Each Legame is placed in the vector before binding, so the driver's pointers aim at storage
    // that stays put; parameters are numbered from 1 in the order of ordine.
    for (std::size_t i = 0; i < ordine.size(); ++i) {
        e.legami.push_back(std::make_unique<Legame>());
        Lega(st, static_cast<SQLUSMALLINT>(i + 1), ordine[i] ? *ordine[i] : kNullo, *e.legami.back());
    }
    st.Verifica(SQLExecute(st.h));
    // Judged on the text as written, not on the one with "?" marks.
    e.rieseguibile = SoloLettura(sql);
    return e;
}

// The columns of the current result, moving past those without rows; 0 when none is left.
SQLSMALLINT PrimoConRighe(const Stmt& st) {
    // A batch may begin with results that have no columns, such as row counts; SQLMoreResults
    // skips them until one has columns or none is left.
    for (;;) {
        SQLSMALLINT nc = 0;
        st.Verifica(SQLNumResultCols(st.h, &nc));
        if (nc > 0) return nc;
        const SQLRETURN rc = SQLMoreResults(st.h);
        if (rc == SQL_NO_DATA) return 0;
        st.Verifica(rc);
    }
}

// Back to one row per fetch with nothing bound.
void RigaPerRiga(const Stmt& st) {
    // Unbinds the columns, returns to one row per fetch and clears the status and fetched-count
    // pointers, so later fetches write nothing into Blocchi's arrays once they are freed.
    SQLFreeStmt(st.h, SQL_UNBIND);
    SQLSetStmtAttr(st.h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(1)), 0);
    SQLSetStmtAttr(st.h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(st.h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
}

// Rows fetched a block at a time into column-wise bound arrays.
//
// Only a statement whose every column has a bounded width is read so: a long
// text or blob (a long SQL type, or a size unknown or above kDimensioneMassima)
// needs SQLGetData, which with a block cursor needs SQLSetPos and SQL_GD_BLOCK
// that many drivers lack, so such a statement is read row by row. A text or
// bytes may still come longer than the size the driver declared (SQLite does
// not hold to it): the length indicator tells, and the cursor then runs the
// statement again and reads it row by row from that row on. Hence a statement
// with texts or bytes is read in blocks only when running it again is
// harmless (a lone SELECT).
class Blocchi {
public:
    // At most this many rows per block.
    static constexpr SQLULEN kRighe = 256;
    static constexpr SQLULEN kDimensioneMassima = 4000;  // characters or bytes the driver declares
    static constexpr std::size_t kMemoria = std::size_t{4} << 20;  // the arrays of one block at most

    // Binds the columns of st to arrays; nullptr (st left as it was) when the
    // statement is to be read row by row.
    static std::unique_ptr<Blocchi> Lega(const Stmt& st, const std::vector<ColonnaRisultato>& colonne,
                                         bool rieseguibile) {
        // The Blocchi is on the heap, so the addresses of its status array and row count handed to
        // the driver stay valid when the pointer moves.
        auto b = std::make_unique<Blocchi>();
        std::size_t larghezzaRiga = 0;
        for (std::size_t c = 0; c < colonne.size(); ++c) {
            Array a;
            a.tipo = colonne[c].tipo;
            const FormaC f = FormaPerTipo(a.tipo);
            a.ctipo = f.ctipo;
            a.variabile = f.fissa == 0;
            // Fixed kinds take the width of their C form; texts and bytes take
            // LarghezzaVariabile's width.
            a.larghezza = a.variabile ? LarghezzaVariabile(st, static_cast<SQLUSMALLINT>(c + 1), f.ctipo) : f.fissa;
            // Returns before any statement attribute is set, for a long column (width 0) or for a
            // text or bytes in a statement not harmless to run again, so st is untouched.
            if (a.larghezza == 0 || (a.variabile && !rieseguibile)) return nullptr;
            // Each row needs its value's width plus one length indicator.
            larghezzaRiga += a.larghezza + sizeof(SQLLEN);
            b->array_.push_back(std::move(a));
        }
        // Rows per block are the memory cap over the row width, kept between 1 and kRighe: a
        // 100-byte row asks for 256 rows, a 40000-byte row for 104.
        const SQLULEN chieste = std::clamp<SQLULEN>(kMemoria / std::max<std::size_t>(larghezzaRiga, 1), 1, kRighe);
        SQLULEN righe = 0;
        if (!Ok(SQLSetStmtAttr(st.h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(chieste), 0)) ||
            !Ok(SQLGetStmtAttr(st.h, SQL_ATTR_ROW_ARRAY_SIZE, &righe, 0, nullptr)) || righe < 1 || righe > chieste) {
            RigaPerRiga(st);
            return nullptr;
        }
        // One status per granted row, starting as no row.
        b->stato_.assign(righe, SQL_ROW_NOROW);
        // Column-wise binding: each column has its own array, and the status and fetched-count
        // pointers aim at this object's members.
        bool legate = Ok(SQLSetStmtAttr(st.h, SQL_ATTR_ROW_BIND_TYPE,
                                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_BIND_BY_COLUMN)), 0)) &&
                      Ok(SQLSetStmtAttr(st.h, SQL_ATTR_ROW_STATUS_PTR, b->stato_.data(), 0)) &&
                      Ok(SQLSetStmtAttr(st.h, SQL_ATTR_ROWS_FETCHED_PTR, &b->prese_, 0));
        for (std::size_t c = 0; legate && c < b->array_.size(); ++c) {
            Array& a = b->array_[c];
            // Each column array holds larghezza bytes for each row, zeroed.
            a.dati.assign(a.larghezza * righe, 0);
            a.ind.assign(righe, 0);
            // The buffer length passed is one element's width; the driver steps by it from row to
            // row.
            legate = Ok(SQLBindCol(st.h, static_cast<SQLUSMALLINT>(c + 1), a.ctipo, a.dati.data(),
                                   static_cast<SQLLEN>(a.larghezza), a.ind.data()));
        }
        // Any failure undoes what was set, so the statement can be read row by row.
        if (!legate) {
            RigaPerRiga(st);
            return nullptr;
        }
        return b;
    }

    enum class Esito { Riga, Fine, Troncata };

    // The next row into riga; Troncata (and the row kept for the caller to
    // read otherwise) when a value of it did not fit its array.
    Esito Prossima(const Stmt& st, std::vector<Variant>& riga) {
        // Serves the current block's rows in order and fetches the next block when they run out.
        for (;;) {
            for (; pos_ < prese_; ++pos_) {
                const SQLUSMALLINT stato = stato_[pos_];
                // Rows the driver marks as absent or deleted are skipped.
                if (stato == SQL_ROW_NOROW || stato == SQL_ROW_DELETED) continue;
                // A row error carries the messages kept from the fetch of its block.
                if (stato == SQL_ROW_ERROR) throw EDatabaseError(avviso_.empty() ? "ODBC error" : avviso_);
                // Checked before converting and without advancing pos_, so the same row is read
                // again after the statement reruns.
                if (Troncata(pos_)) return Esito::Troncata;
                riga.clear();
                riga.reserve(array_.size());
                for (const Array& a : array_)
                    riga.push_back(Converti(a.tipo, a.dati.data() + pos_ * a.larghezza, a.ind[pos_]));
                ++pos_;
                return Esito::Riga;
            }
            // finite_ is set once SQLFetch reports no data, so no fetch is tried after the end.
            if (finite_) return Esito::Fine;
            // Cleared before fetching, so a fetch that throws leaves no stale rows to serve.
            prese_ = pos_ = 0;
            const SQLRETURN rc = SQLFetch(st.h);
            if (rc == SQL_NO_DATA) {
                finite_ = true;
                continue;
            }
            st.Verifica(rc);
            // The messages of a fetch that returned with info are kept for a row error in that
            // block.
            avviso_ = rc == SQL_SUCCESS_WITH_INFO ? Diagnostica(SQL_HANDLE_STMT, st.h) : std::string();
        }
    }

private:
    struct Array {
        TFieldType tipo = ftUnknown;
        SQLSMALLINT ctipo = SQL_C_CHAR;
        bool variabile = false;  // a text or bytes, which may not fit
        std::size_t larghezza = 0;
        std::vector<char> dati;
        std::vector<SQLLEN> ind;
    };

    // The array width for a text or bytes column; 0 for a long one.
    static std::size_t LarghezzaVariabile(const Stmt& st, SQLUSMALLINT c, SQLSMALLINT ctipo) {
        // Describes the column again for its SQL type and declared size.
        SQLSMALLINT lenNome = 0, sqltipo = 0, cifre = 0, nul = 0;
        SQLULEN dim = 0;
        st.Verifica(SQLDescribeCol(st.h, c, nullptr, 0, &lenNome, &sqltipo, &dim, &cifre, &nul));
        // Long SQL types, an unknown size (0) and a size above kDimensioneMassima give 0, meaning
        // the statement is read row by row.
        if (sqltipo == SQL_LONGVARCHAR || sqltipo == SQL_WLONGVARCHAR || sqltipo == SQL_LONGVARBINARY || dim == 0 ||
            dim > kDimensioneMassima)
            return 0;
        // A character may take four bytes in UTF-8, and the driver closes a text with a zero.
        constexpr std::size_t kMinima = 64;
        // A VARCHAR(10) gets max(64, 41) = 64 bytes, a VARCHAR(100) 401, a VARBINARY(100) 100.
        return std::max<std::size_t>(kMinima, ctipo == SQL_C_CHAR ? 4 * dim + 1 : dim);
    }

    // Whether a text or bytes of row i came longer than its array.
    bool Troncata(SQLULEN i) const {
        // Only texts and bytes are checked: an unknown length (SQL_NO_TOTAL) or a length above the
        // space left after the text's zero counts. A 64-byte text array holding 70 bytes has space
        // 63, so 70 is too long; a NULL's negative indicator never counts.
        for (const Array& a : array_) {
            if (!a.variabile) continue;
            const SQLLEN ind = a.ind[i];
            const std::size_t spazio = a.larghezza - (a.ctipo == SQL_C_CHAR ? 1 : 0);
            if (ind == SQL_NO_TOTAL || (ind >= 0 && static_cast<std::size_t>(ind) > spazio)) return true;
        }
        return false;
    }

    std::vector<Array> array_;
    // The per-row status the driver writes at each fetch.
    std::vector<SQLUSMALLINT> stato_;
    SQLULEN prese_ = 0;  // rows in the block
    SQLULEN pos_ = 0;    // the next of them
    bool finite_ = false;
    std::string avviso_;  // the driver's messages for the block's rows
};

// A running fingerprint of rows (FNV-1a over each value's kind and bytes).
std::uint64_t Impronta(std::uint64_t h, const std::vector<Variant>& riga) {
    // Folds each byte into h, so a row's fingerprint depends on the order of its values.
    auto mescola = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const Variant& v : riga) {
        // The kind goes in first, so a Null and an empty text, or an integer and a boolean, leave
        // different traces.
        const auto tipo = static_cast<unsigned char>(v.tipo());
        mescola(&tipo, 1);
        switch (v.tipo()) {
            case Variant::Tipo::Null: break;
            case Variant::Tipo::Booleano: {
                const unsigned char b = v.Booleano() ? 1 : 0;
                mescola(&b, 1);
                break;
            }
            case Variant::Tipo::Intero: {
                const std::int64_t x = v.Intero();
                mescola(&x, sizeof x);
                break;
            }
            case Variant::Tipo::Reale: {
                const double x = v.Reale();
                mescola(&x, sizeof x);
                break;
            }
            case Variant::Tipo::DataOra: {
                // A date is fingerprinted by its count of days.
                const double x = v.Data().giorni;
                mescola(&x, sizeof x);
                break;
            }
            case Variant::Tipo::Testo: {
                const std::size_t n = v.Testo().size();
                // The length goes in before the bytes, so the rows ("ab", "c") and ("a", "bc")
                // differ.
                mescola(&n, sizeof n);
                mescola(v.Testo().data(), n);
                break;
            }
            case Variant::Tipo::Blob: {
                const std::size_t n = v.Bytes().size();
                mescola(&n, sizeof n);
                mescola(v.Bytes().data(), n);
                break;
            }
        }
    }
    return h;
}

// One executed statement fetched as the reader moves (in blocks where
// Blocchi allows); drained into memory when the connection is needed for
// other work.
class CursoreOdbc final : public TCursore, public TBackendOdbc::TCursoreAttivo {
public:
    // Tries block binding first, then registers with the backend as its active cursor, so the
    // backend can drain it before the connection runs anything else.
    CursoreOdbc(TBackendOdbc& lato, Eseguita eseguita, std::vector<ColonnaRisultato> colonne)
        : lato_(lato), eseguita_(std::move(eseguita)), colonne_(std::move(colonne)) {
        blocchi_ = Blocchi::Lega(*eseguita_.st, colonne_, eseguita_.rieseguibile);
        lato_.Registra(this);
    }
    ~CursoreOdbc() override { lato_.Dimentica(this); }
    CursoreOdbc(const CursoreOdbc&) = delete;
    CursoreOdbc& operator=(const CursoreOdbc&) = delete;

    const std::vector<ColonnaRisultato>& Colonne() const override { return colonne_; }

    // While the statement is open rows come from the driver, and the end of them closes it; after
    // a drain they come from resto_.
    bool Avanza() override {
        if (eseguita_.st) {
            if (Leggi(riga_)) return true;
            Chiudi();
            return false;
        }
        if (prossima_ < resto_.size()) {
            riga_ = std::move(resto_[prossima_++]);
            return true;
        }
        riga_.clear();
        // The error kept by Svuota is thrown once after the drained rows; std::exchange clears it,
        // so the next Avanza simply returns false.
        if (!errore_.empty()) throw EDatabaseError(std::exchange(errore_, {}));
        return false;
    }

    Variant Valore(int c) const override {
        // After the last row riga_ is empty, so every column index throws.
        if (c < 0 || c >= static_cast<int>(riga_.size())) throw EDatabaseError("Column index out of range");
        return riga_[static_cast<std::size_t>(c)];
    }

    // A failed fetch is kept for the reader: it meets it after the rows read before it.
    void Svuota() override {
        // Reads every remaining row into memory, then frees the statement, leaving the connection
        // free for other work.
        try {
            for (std::vector<Variant> r; Leggi(r);) resto_.push_back(std::move(r));
        } catch (const EDatabaseError& e) {
            errore_ = e.what();
        }
        Chiudi();
    }

private:
    static constexpr std::uint64_t kSeme = 14695981039346656037ull;

    // The next row from the driver into riga; false past the last.
    bool Leggi(std::vector<Variant>& riga) {
        // Rows come from blocks while Blocchi holds; otherwise, or after a rerun, one at a time
        // through SQLGetData.
        const Stmt& st = *eseguita_.st;
        if (blocchi_) {
            switch (blocchi_->Prossima(st, riga)) {
                case Blocchi::Esito::Riga:
                    // Only rows handed out from blocks are counted and fingerprinted, since a
                    // rerun has to skip exactly those.
                    impronta_ = Impronta(impronta_, riga);
                    ++consegnate_;
                    return true;
                case Blocchi::Esito::Fine: return false;
                // After the rerun, control falls through to LeggiRiga, which reads the row that
                // did not fit, this time whole.
                case Blocchi::Esito::Troncata: Riesegui(); break;
            }
        }
        return LeggiRiga(st, colonne_, riga);
    }

    // A value did not fit its array: the statement runs again row by row and
    // goes on past the rows already handed out, once they are found the same.
    void Riesegui() {
        // SQL_CLOSE closes the cursor but keeps the prepared statement and its bound parameters,
        // whose buffers eseguita_ still holds, so SQLExecute runs it again with the same values;
        // the arrays are unbound and dropped before that.
        const Stmt& st = *eseguita_.st;
        RigaPerRiga(st);
        blocchi_.reset();
        SQLFreeStmt(st.h, SQL_CLOSE);
        st.Verifica(SQLExecute(st.h));
        // The rerun must bring a result with the same number of columns.
        if (PrimoConRighe(st) != static_cast<SQLSMALLINT>(colonne_.size()))
            throw EDatabaseError("The rows changed while being read");
        // The rows already handed out are read again and fingerprinted: with 300 rows given from
        // blocks, 300 are read and compared, and fewer rows or a different fingerprint throw
        // instead of continuing from rows that no longer match.
        std::uint64_t impronta = kSeme;
        std::vector<Variant> r;
        for (std::uint64_t n = 0; n < consegnate_; ++n) {
            if (!LeggiRiga(st, colonne_, r)) throw EDatabaseError("The rows changed while being read");
            impronta = Impronta(impronta, r);
        }
        if (impronta != impronta_) throw EDatabaseError("The rows changed while being read");
    }

    // Unregisters, then frees the statement with its parameter buffers, then drops the blocks.
    void Chiudi() {
        lato_.Dimentica(this);
        eseguita_ = {};
        blocchi_.reset();
    }

    TBackendOdbc& lato_;
    std::unique_ptr<Blocchi> blocchi_;  // declared before the statement, so freed after it
    Eseguita eseguita_;
    std::vector<ColonnaRisultato> colonne_;
    std::vector<Variant> riga_;
    // Starts from the same seed Riesegui uses, so the two fingerprints compare.
    std::uint64_t impronta_ = kSeme;  // of the rows handed out from blocks
    // The rows handed out from blocks.
    std::uint64_t consegnate_ = 0;
    std::vector<std::vector<Variant>> resto_;  // the rows read when drained
    // The next row of resto_ for Avanza.
    std::size_t prossima_ = 0;
    std::string errore_;
};

// Empty when the driver cannot answer.
std::string InfoTesto(SQLHDBC dbc, SQLUSMALLINT voce) {
    char buf[512] = {0};
    SQLSMALLINT len = 0;
    if (!Ok(SQLGetInfo(dbc, voce, buf, sizeof buf, &len))) return {};
    return std::string(buf, strnlen(buf, sizeof buf));
}

}  // namespace

// The environment is made once per backend; ODBC version 3 is asked for before any connection
// handle is allocated from it.
TBackendOdbc::TBackendOdbc() {
    SQLHENV env = SQL_NULL_HENV;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) throw EDatabaseError("ODBC not available");
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    env_ = env;
}

// The connection is closed and freed before the environment that it was allocated from.
TBackendOdbc::~TBackendOdbc() {
    Chiudi();
    if (env_) SQLFreeHandle(SQL_HANDLE_ENV, Env(env_));
}

// The active cursor is drained before disconnecting; afterwards dbc_ is null, so a second call
// does nothing more.
void TBackendOdbc::Chiudi() {
    Libera();
    if (dbc_) {
        if (connesso_) SQLDisconnect(Dbc(dbc_));
        SQLFreeHandle(SQL_HANDLE_DBC, Dbc(dbc_));
    }
    dbc_ = nullptr;
    connesso_ = false;
}

// Any earlier connection is closed first; dbc_ is stored before connecting so that Chiudi frees
// the handle if the connection fails.
void TBackendOdbc::Apri(const std::string& odbc) {
    Chiudi();
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, Env(env_), &dbc))) throw EDatabaseError(Diagnostica(SQL_HANDLE_ENV, env_));
    dbc_ = dbc;
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
    std::vector<SQLCHAR> cs(odbc.begin(), odbc.end());
    cs.push_back(0);
    SQLCHAR uscita[1024];
    SQLSMALLINT len = 0;
    // No dialog is ever shown; the completed connection string written to uscita is not read.
    if (!Ok(SQLDriverConnect(dbc, nullptr, cs.data(), SQL_NTS, uscita, sizeof uscita, &len, SQL_DRIVER_NOPROMPT))) {
        // The messages are taken before Chiudi frees the handle they belong to.
        std::string testo = Diagnostica(SQL_HANDLE_DBC, dbc);
        Chiudi();
        throw EDatabaseError(testo);
    }
    connesso_ = true;
}

// Before another statement uses the connection, the active cursor's remaining rows are read into
// memory.
void TBackendOdbc::Libera() {
    if (attivo_) attivo_->Svuota();
}

// Returns nullptr when no result of the statement has columns; otherwise a cursor that reads rows
// as they are asked for.
std::unique_ptr<TCursore> TBackendOdbc::Scorri(const std::string& sql, const std::vector<ValoreParametro>& parametri,
                                               bool conParametri, int timeoutSec) {
    if (!connesso_) throw EDatabaseError("Connection not open");
    Libera();
    Eseguita e = qr::Esegui(Dbc(dbc_), sql, parametri, conParametri, timeoutSec);
    const SQLSMALLINT nc = PrimoConRighe(*e.st);
    if (nc == 0) return nullptr;
    std::vector<ColonnaRisultato> colonne = ColonneDi(*e.st, nc);
    return std::make_unique<CursoreOdbc>(*this, std::move(e), std::move(colonne));
}

// Every result of the batch is walked through with SQLMoreResults, so errors of later statements
// surface; only the first result with columns is stored, and only when ris is given.
void TBackendOdbc::Esegui(const std::string& sql, const std::vector<ValoreParametro>& parametri, bool conParametri,
                          int timeoutSec, Risultato* ris) {
    if (!connesso_) throw EDatabaseError("Connection not open");
    Libera();
    const Eseguita e = qr::Esegui(Dbc(dbc_), sql, parametri, conParametri, timeoutSec);
    const Stmt& st = *e.st;
    bool presi = false;
    for (;;) {
        SQLSMALLINT nc = 0;
        st.Verifica(SQLNumResultCols(st.h, &nc));
        if (nc > 0 && ris && !presi) {
            LeggiRighe(st, nc, *ris);
            presi = true;
        }
        const SQLRETURN rc = SQLMoreResults(st.h);
        if (rc == SQL_NO_DATA) break;
        st.Verifica(rc);
    }
}

// A "schema.table" name is split at its last dot; when not connected or when the call fails the
// key is empty instead of an error.
std::vector<std::string> TBackendOdbc::ChiavePrimaria(const std::string& tabella) {
    if (!connesso_) return {};
    Libera();
    Stmt st(Dbc(dbc_));
    std::string schema, nome = tabella;
    if (auto p = tabella.rfind('.'); p != std::string::npos) {
        schema = tabella.substr(0, p);
        nome = tabella.substr(p + 1);
    }
    std::vector<SQLCHAR> s(schema.begin(), schema.end()), t(nome.begin(), nome.end());
    s.push_back(0);
    t.push_back(0);
    if (!Ok(SQLPrimaryKeys(st.h, nullptr, 0, schema.empty() ? nullptr : s.data(), schema.empty() ? 0 : SQL_NTS,
                           t.data(), SQL_NTS)))
        return {};
    std::vector<std::pair<int, std::string>> chiave;
    while (Ok(SQLFetch(st.h))) {
        char col[256] = {0};
        SQLLEN ind = 0;
        SQLSMALLINT seq = 0;
        // Column 4 of SQLPrimaryKeys is the column name and column 5 its place in the key.
        SQLGetData(st.h, 4, SQL_C_CHAR, col, sizeof col, &ind);
        SQLGetData(st.h, 5, SQL_C_SSHORT, &seq, sizeof seq, &ind);
        chiave.emplace_back(seq, col);
    }
    // Sorting by place gives a composite key in its declared order.
    std::sort(chiave.begin(), chiave.end());
    std::vector<std::string> r;
    for (auto& [n, c] : chiave) r.push_back(c);
    return r;
}

// Only objects of type TABLE are listed; column 3 is the table name, NULL names are skipped and a
// failed fetch throws.
std::vector<std::string> TBackendOdbc::Tabelle() {
    if (!connesso_) throw EDatabaseError("Connection not open");
    Libera();
    Stmt st(Dbc(dbc_));
    SQLCHAR tipo[] = "TABLE";
    if (!Ok(SQLTables(st.h, nullptr, 0, nullptr, 0, nullptr, 0, tipo, SQL_NTS)))
        throw EDatabaseError(Diagnostica(SQL_HANDLE_STMT, st.h));
    std::vector<std::string> nomi;
    SQLRETURN rc;
    while (Ok(rc = SQLFetch(st.h))) {
        char nome[256] = {0};
        SQLLEN ind = 0;
        if (Ok(SQLGetData(st.h, 3, SQL_C_CHAR, nome, sizeof nome, &ind)) && ind != SQL_NULL_DATA) nomi.push_back(nome);
    }
    if (rc != SQL_NO_DATA) throw EDatabaseError(Diagnostica(SQL_HANDLE_STMT, st.h));
    return nomi;
}

std::string TBackendOdbc::Virgolette() const {
    std::string q = connesso_ ? InfoTesto(Dbc(dbc_), SQL_IDENTIFIER_QUOTE_CHAR) : std::string();
    // A single space from the driver means identifiers are not quoted, returned as an empty
    // string.
    return q == " " ? std::string() : q;
}

void TBackendOdbc::IniziaTransazione() {
    if (!connesso_) return;
    Libera();
    // Turning autocommit off starts the transaction; Termina turns it back on.
    if (!Ok(SQLSetConnectAttr(Dbc(dbc_), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        throw EDatabaseError(Diagnostica(SQL_HANDLE_DBC, dbc_));
}

namespace {
// Ends the transaction, turns autocommit back on even when ending failed, and only then throws the
// saved messages.
void Termina(void* dbc, SQLSMALLINT come) {
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, Dbc(dbc), come);
    std::string testo = Ok(rc) ? std::string() : Diagnostica(SQL_HANDLE_DBC, dbc);
    SQLSetConnectAttr(Dbc(dbc), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!testo.empty()) throw EDatabaseError(testo);
}
}  // namespace

void TBackendOdbc::ConfermaTransazione() {
    if (!connesso_) return;
    Libera();
    Termina(dbc_, SQL_COMMIT);
}

void TBackendOdbc::AnnullaTransazione() {
    if (!connesso_) return;
    Libera();
    Termina(dbc_, SQL_ROLLBACK);
}

// Each of these is empty when not connected.
std::string TBackendOdbc::NomeServer() const { return connesso_ ? InfoTesto(Dbc(dbc_), SQL_SERVER_NAME) : ""; }
std::string TBackendOdbc::NomeDbms() const { return connesso_ ? InfoTesto(Dbc(dbc_), SQL_DBMS_NAME) : ""; }
std::string TBackendOdbc::NomeDatabase() const { return connesso_ ? InfoTesto(Dbc(dbc_), SQL_DATABASE_NAME) : ""; }

}  // namespace qr

// ---- ADO connection string -> ODBC ----

namespace {


// The fields of an ADO connection string, keys lower-cased; quoted values may hold ";".
std::vector<std::pair<std::string, std::string>> CampiAdo(const std::string& cs) {
    // Walks key=value pairs separated by ";"; a piece without "=" is skipped. "Provider=X;Data
    // Source=srv,1433" gives ("provider", "X") and ("data source", "srv,1433").
    std::vector<std::pair<std::string, std::string>> r;
    std::size_t i = 0;
    while (i < cs.size()) {
        const std::size_t uguale = cs.find('=', i);
        const std::size_t pv = cs.find(';', i);
        if (uguale == std::string::npos || (pv != std::string::npos && pv < uguale)) {
            if (pv == std::string::npos) break;
            i = pv + 1;
            continue;
        }
        std::string chiave = Minuscolo(Trim(cs.substr(i, uguale - i)));
        std::size_t j = uguale + 1;
        while (j < cs.size() && cs[j] == ' ') ++j;
        std::string valore;
        // A quoted value runs to the matching quote and the pair ends at the next ";", so anything
        // between the closing quote and ";" is dropped; an unclosed quote takes the rest of the
        // string.
        if (j < cs.size() && (cs[j] == '"' || cs[j] == '\'')) {
            const char q = cs[j];
            const std::size_t f = cs.find(q, j + 1);
            valore = cs.substr(j + 1, (f == std::string::npos ? cs.size() : f) - j - 1);
            j = f == std::string::npos ? cs.size() : cs.find(';', f);
        } else {
            const std::size_t f = cs.find(';', j);
            // An unquoted value runs to the next ";" and is trimmed.
            valore = Trim(cs.substr(j, (f == std::string::npos ? cs.size() : f) - j));
            j = f;
        }
        r.emplace_back(std::move(chiave), std::move(valore));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return r;
}

std::string ValoreOdbc(const std::string& v) {
    // A value with ";", "{", "}" or "=", or with blanks at either end, is wrapped in braces with
    // each "}" doubled: a;b}c becomes {a;b}}c}.
    if (v.find_first_of(";{}=") == std::string::npos && Trim(v) == v) return v;
    std::string r = "{";
    for (char c : v) r += c == '}' ? std::string("}}") : std::string(1, c);
    return r + "}";
}

}  // namespace

// Looks up the provider in the ProviderOdbc section of the connection ini, then its name without a
// numeric suffix, then a few built-in names. "SQLNCLI11.1" absent from the ini tries "SQLNCLI11",
// then matches "sqlncli11" and gives "FreeTDS".
std::string DriverOdbcPerProvider(const std::string& provider) {
    const std::string p = Trim(provider);
    if (p.empty()) return {};
    TIniFile& ini = qr::IniConnessioni();
    if (ini.ValueExists("ProviderOdbc", p)) return Trim(ini.ReadString("ProviderOdbc", p, ""));
    // "SQLOLEDB.1" and the like name the same provider with its version.
    std::string nome = Minuscolo(p);
    // The suffix after the last dot must be digits and not empty: "X.1" qualifies, "X." and "X.a"
    // do not.
    if (auto punto = nome.rfind('.'); punto != std::string::npos &&
        nome.find_first_not_of("0123456789", punto + 1) == std::string::npos && punto + 1 < nome.size()) {
        const std::string base = p.substr(0, punto);
        if (ini.ValueExists("ProviderOdbc", base)) return Trim(ini.ReadString("ProviderOdbc", base, ""));
        // Later comparisons use the lower-cased name without the suffix.
        nome.resize(punto);
    }
    for (const char* sqlServer : {"sqlncli11", "sqlncli10", "sqlncli", "sqloledb"})
        if (nome == sqlServer) return "FreeTDS";
    return {};
}

std::string ConnessioneOdbc(const std::string& ado) {
    const auto campi = CampiAdo(ado);
    // The first field of the string that matches any of the keys wins: "Server=a;Data Source=b"
    // gives a for the server.
    auto valore = [&](std::initializer_list<const char*> chiavi) -> std::string {
        for (const auto& [k, v] : campi)
            for (const char* c : chiavi)
                if (k == c) return v;
        return {};
    };
    // ".mdb" anywhere in the string, in any case, is refused.
    if (Minuscolo(ado).find(".mdb") != std::string::npos)
        throw EDatabaseError("Una lista Access (.mdb) si apre solo dopo la conversione in SQLite: " +
                             valore({"data source"}));
    const std::string provider = valore({"provider"});
    const std::string driver = DriverOdbcPerProvider(provider);
    if (driver.empty()) throw EDatabaseError("Nessun driver ODBC per il provider \"" + provider + "\"");

    std::string r = "DRIVER=" + ValoreOdbc(driver) + ";";
    auto aggiungi = [&](const char* chiave, const std::string& v) {
        if (!v.empty()) r += std::string(chiave) + "=" + ValoreOdbc(v) + ";";
    };
    std::string server = valore({"data source", "server", "address", "addr", "network address"});
    std::string porta;
    // "host,port" is split at the first comma; both parts are trimmed.
    if (auto v = server.find(','); v != std::string::npos) {
        porta = Trim(server.substr(v + 1));
        server = Trim(server.substr(0, v));
    }
    aggiungi("SERVER", server);
    aggiungi("PORT", porta);
    aggiungi("DATABASE", valore({"initial catalog", "database"}));
    aggiungi("UID", valore({"user id", "uid", "user"}));
    aggiungi("PWD", valore({"password", "pwd"}));
    const std::string integrata = Minuscolo(valore({"integrated security", "trusted_connection"}));
    // "SSPI", "true" or "yes", in any case, ask for a trusted connection.
    if (integrata == "sspi" || integrata == "true" || integrata == "yes") r += "Trusted_Connection=Yes;";
    aggiungi("APP", valore({"application name"}));
    aggiungi("WSID", valore({"workstation id"}));
    // A FreeTDS driver is asked for UTF-8, the form texts take across the driver here.
    if (Minuscolo(driver).find("freetds") != std::string::npos) r += "ClientCharset=UTF-8;";
    return r;
}

}  // namespace sorvi
