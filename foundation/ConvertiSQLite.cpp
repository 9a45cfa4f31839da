/*
 * Copies a list into a new SQLite file. A source implements ISorgenteTabelle: SorgenteSQLite reads
 * a SQLite file or handle inside one read transaction, and SorgenteConnessione reads through a
 * data-module connection. ConvertiInSQLite makes a fresh list in a hidden temporary file beside
 * the target and fills every table named by TabelleDaCopiare through CopiaTabella. It then stamps
 * the table version in opzioni, syncs the file and moves it into place without overwriting. The
 * connection-string overload first picks the source; each table's outcome is gathered in
 * EsitoConversione, which Testo turns into a report.
 */
#include "foundation/ConvertiSQLite.h"
#include "platform/SqliteRisorse.h"

#include "foundation/FileListino.h"
#include "foundation/Utility.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "foundation/Host.h"
#include "foundation/SnapshotAccess.h"
#include "foundation/StrutturaListino.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"

namespace sorvi {

namespace {

using Db = SqliteDb;
using Stmt = SqliteStmt;


// Both sides go through Minuscolo, so "Opzioni" and "OPZIONI" match.
bool UgualeSenzaCaso(const std::string& a, const std::string& b) { return Minuscolo(a) == Minuscolo(b); }

// An identifier between double quotes, inner quotes doubled.
std::string Virgolette(const std::string& nome) {
    // Example: the name a"b becomes "a""b", so any name can go into SQLite text.
    std::string q = "\"";
    for (char c : nome) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// Accepts only ASCII letters, digits and underscores; an empty string is refused. Such names can
// go into SQL text unquoted.
bool IdentificatoreSemplice(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

void RichiediIdentificatore(const std::string& s) {
    if (!IdentificatoreSemplice(s)) throw std::invalid_argument("Nome non ammesso: " + s);
}

Stmt Prepara(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    // The error text is read from the connection while the failed statement, if any, is still held
    // by scarto.
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr) != SQLITE_OK) {
        Stmt scarto(s);
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    return Stmt(s);
}

std::string TestoColonna(sqlite3_stmt* s, int c) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    // A NULL column gives an empty string, so here a Null and '' read the same.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, c))) : std::string();
}

// A value as SQLite stores it.
Variant ValoreMemorizzato(sqlite3_stmt* s, int c) {
    switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER: return Variant(static_cast<std::int64_t>(sqlite3_column_int64(s, c)));
        case SQLITE_FLOAT: return Variant(sqlite3_column_double(s, c));
        case SQLITE_TEXT: return Variant(TestoColonna(s, c));
        case SQLITE_BLOB: {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, c));
            // A zero-length blob can come back as a null pointer, which becomes an empty Blob.
            return Variant(p ? Blob(p, p + sqlite3_column_bytes(s, c)) : Blob());
        }
        default: return Variant();
    }
}

TipoColonnaSorgente TipoDaDichiarato(const std::string& dichiarato) {
    const std::string b = TipoDichiaratoBase(dichiarato);
    // Example: "" gives Altro, "INTEGER" or "BIGINT" gives Intero, "NVARCHAR" falls through to
    // Testo.
    if (b.empty()) return TipoColonnaSorgente::Altro;
    if (b == "BIT" || b == "BOOL" || b == "BOOLEAN") return TipoColonnaSorgente::Booleano;
    if (b == "DATETIME" || b == "DATE" || b == "TIME" || b == "TIMESTAMP") return TipoColonnaSorgente::DataOra;
    if (b == "IMAGE" || b == "BLOB" || b == "BINARY" || b == "VARBINARY") return TipoColonnaSorgente::Binario;
    // Matched as a substring, after the exact names and before the real ones, so every base name
    // holding INT is an integer.
    if (b.find("INT") != std::string::npos) return TipoColonnaSorgente::Intero;
    if (b == "FLOAT" || b == "REAL" || b == "DOUBLE" || b == "NUMERIC" || b == "DECIMAL" || b == "MONEY" ||
        b == "CURRENCY")
        return TipoColonnaSorgente::Reale;
    if (b == "TEXT" || b == "NTEXT" || b == "MEMO" || b == "CLOB") return TipoColonnaSorgente::Memo;
    return TipoColonnaSorgente::Testo;
}

// The length inside "VARCHAR (30)" or "[NVARCHAR] (255)"; 0 without one.
int LunghezzaDichiarata(const std::string& dichiarato) {
    // Example: "VARCHAR (30)" gives 30, while "DECIMAL(10,2)" hits the comma and gives 0. The
    // check at 100000000 stops before n*10 could pass int's range, so "(2147483648)" gives 0.
    const std::size_t a = dichiarato.find('(');
    if (a == std::string::npos) return 0;
    int n = 0;
    for (std::size_t i = a + 1; i < dichiarato.size() && dichiarato[i] != ')'; ++i) {
        if (dichiarato[i] == ' ') continue;
        if (dichiarato[i] < '0' || dichiarato[i] > '9' || n > 100000000) return 0;
        n = n * 10 + (dichiarato[i] - '0');
    }
    return n;
}

TipoColonnaSorgente TipoDaCampo(TFieldType t) {
    switch (t) {
        case ftString:
        case ftWideString: return TipoColonnaSorgente::Testo;
        case ftMemo:
        case ftFmtMemo:
        case ftWideMemo: return TipoColonnaSorgente::Memo;
        case ftSmallint:
        case ftInteger:
        case ftLargeint: return TipoColonnaSorgente::Intero;
        case ftFloat:
        case ftCurrency: return TipoColonnaSorgente::Reale;
        case ftBoolean: return TipoColonnaSorgente::Booleano;
        case ftDateTime: return TipoColonnaSorgente::DataOra;
        case ftBlob:
        case ftGraphic: return TipoColonnaSorgente::Binario;
        case ftUnknown: break;
    }
    // A field type without its own case ends here as Altro.
    return TipoColonnaSorgente::Altro;
}

// ---- readers ----

class LettoreSQLite final : public ILettoreRighe {
public:
    LettoreSQLite(sqlite3* db, Stmt stmt) : db_(db), stmt_(std::move(stmt)) {}
    bool Prossima(std::vector<Variant>& riga) override {
        // Each call steps the prepared select once, and a step error throws with SQLite's message.
        const int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_DONE) return false;
        if (rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db_));
        const int n = sqlite3_column_count(stmt_.get());
        riga.resize(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) riga[static_cast<std::size_t>(c)] = ValoreMemorizzato(stmt_.get(), c);
        return true;
    }

private:
    sqlite3* db_;
    Stmt stmt_;
};

class LettoreConnessione final : public ILettoreRighe {
public:
    explicit LettoreConnessione(std::unique_ptr<TBraskQuery2> q) : q_(std::move(q)) {}
    bool Prossima(std::vector<Variant>& riga) override {
        TDataSet* ds = q_->DataSet();
        // Rows are read by index from the dataset's loaded records rather than by moving a cursor.
        // Reading ends when there is no dataset or the index reaches RecordCount.
        if (!ds || riga_ >= ds->RecordCount()) return false;
        riga.resize(static_cast<std::size_t>(ds->FieldCount()));
        for (int c = 0; c < ds->FieldCount(); ++c) riga[static_cast<std::size_t>(c)] = ds->Valore(riga_, c);
        ++riga_;
        return true;
    }

private:
    std::unique_ptr<TBraskQuery2> q_;
    int riga_ = 0;
};

// ---- writing ----

// Binds one value; answers SQLite's code. `testo` keeps a date's text alive until the step.
int Lega(sqlite3_stmt* s, int i, const Variant& v, std::string& testo) {
    switch (v.tipo()) {
        case Variant::Tipo::Null: return sqlite3_bind_null(s, i);
        case Variant::Tipo::Booleano: return sqlite3_bind_int(s, i, v.Booleano() ? 1 : 0);
        case Variant::Tipo::Intero: return sqlite3_bind_int64(s, i, v.Intero());
        case Variant::Tipo::Reale: return sqlite3_bind_double(s, i, v.Reale());
        case Variant::Tipo::DataOra:
            // The layout the connection layer reads back as a date.
            testo = DataOraInTesto(v.Data());
            return sqlite3_bind_text64(s, i, testo.data(), testo.size(), SQLITE_STATIC, SQLITE_UTF8);
        case Variant::Tipo::Testo:
            return sqlite3_bind_text64(s, i, v.Testo().data(), v.Testo().size(), SQLITE_STATIC, SQLITE_UTF8);
        case Variant::Tipo::Blob:
            return sqlite3_bind_blob64(s, i, v.Bytes().data(), v.Bytes().size(), SQLITE_STATIC);
    }
    // A type outside the cases answers SQLITE_MISUSE, which RifiutoDiRiga does not treat as a row
    // rejection, so the copy stops.
    return SQLITE_MISUSE;
}

// Errors that concern one row only: the row is skipped, the copy goes on.
bool RifiutoDiRiga(int rc) {
    // Extended result codes carry the primary code in the low byte. Example:
    // SQLITE_CONSTRAINT_UNIQUE (2067) & 0xff gives 19, SQLITE_CONSTRAINT.
    const int primario = rc & 0xff;
    return primario == SQLITE_CONSTRAINT || primario == SQLITE_MISMATCH || primario == SQLITE_TOOBIG ||
           primario == SQLITE_RANGE;
}

// A transaction rolled back unless confirmed.
class Transazione {
public:
    // If BEGIN throws, the constructor fails and the destructor never runs.
    explicit Transazione(sqlite3* db) : db_(db) { EseguiScript(db_, "BEGIN"); }
    ~Transazione() {
        // The rollback's own error is ignored, so the destructor never throws while another
        // exception is unwinding.
        if (db_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transazione(const Transazione&) = delete;
    Transazione& operator=(const Transazione&) = delete;
    void Conferma() {
        EseguiScript(db_, "COMMIT");
        // db_ is cleared only after COMMIT succeeds. If COMMIT throws, the destructor still rolls
        // back.
        db_ = nullptr;
    }

private:
    sqlite3* db_;
};

std::vector<std::string> ColonneDestinazione(sqlite3* db, const std::string& tabella) {
    Stmt s = Prepara(db, "PRAGMA table_info(" + Virgolette(tabella) + ")");
    std::vector<std::string> nomi;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) nomi.push_back(TestoColonna(s.get(), 1));
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    if (nomi.empty()) throw std::runtime_error("La tabella " + tabella + " non esiste nel nuovo listino");
    return nomi;
}

// ---- files ----



// A name beside `file` that nothing has now.
std::string NomeTemporaneo(const std::filesystem::path& file) {
    static constexpr char cifre[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device casuale;
    // sizeof counts the terminating NUL, so sizeof - 2 (35) is the last letter's index among the
    // 36.
    std::uniform_int_distribution<int> scelta(0, sizeof(cifre) - 2);
    const std::filesystem::path cartella = file.has_parent_path() ? file.parent_path() : ".";
    for (int tentativo = 0; tentativo < 100; ++tentativo) {
        std::string coda;
        for (int i = 0; i < 8; ++i) coda += cifre[scelta(casuale)];
        // Example: for listino.db it tries names like ".listino.db.k3x9a0qz.copia", a hidden file
        // in the same folder, so the later rename stays within that folder. At most 100 names are
        // tried.
        const auto nome = cartella / ("." + file.filename().string() + "." + coda + ".copia");
        if (!EsisteVoce(nome)) return nome.string();
    }
    throw std::runtime_error("Nessun nome libero per la copia accanto a " + file.string());
}



std::string FileGiaPresente(const std::string& file) { return file + " file già presente"; }

// The value of a "chiave=valore" field of a connection string (key without case), blanks and quotes trimmed.
std::string CampoConnessione(const std::string& conn, const std::string& chiave) {
    const std::string basso = Minuscolo(conn);
    std::size_t pos = 0;
    // A match counts only at the start or after ';' or a blank, so "mydata source=" is not taken
    // for "data source=". Positions found in the lowered copy are used on the original, so the
    // value keeps its case.
    while ((pos = basso.find(chiave + "=", pos)) != std::string::npos) {
        if (pos == 0 || basso[pos - 1] == ';' || basso[pos - 1] == ' ') break;
        ++pos;
    }
    if (pos == std::string::npos) return {};
    const std::size_t inizio = pos + chiave.size() + 1;
    const std::size_t fine = conn.find(';', inizio);
    std::string v = conn.substr(inizio, fine == std::string::npos ? std::string::npos : fine - inizio);
    while (!v.empty() && v.front() == ' ') v.erase(v.begin());
    while (!v.empty() && v.back() == ' ') v.pop_back();
    // Example: "Provider=x;Data Source= 'C:\a.mdb' ;" gives C:\a.mdb, trimmed and unquoted. A
    // missing key gives an empty string.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

// ---- SorgenteSQLite ----

SorgenteSQLite::SorgenteSQLite(const std::string& file) : proprio_(true) {
    sqlite3* db = nullptr;
    // The file is opened read-only, and tenuto closes the handle on every throw until it is
    // released.
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    Db tenuto(db);
    if (rc != SQLITE_OK) throw std::runtime_error(std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ": " + file);
    // Reading the schema now makes a file that is no database fail here.
    char* msg = nullptr;
    // Opening does not read the file; this query does, so a file that is not a database fails here
    // with its name.
    if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, &msg) != SQLITE_OK) {
        const std::string testo = msg ? msg : sqlite3_errmsg(db);
        sqlite3_free(msg);
        throw std::runtime_error(testo + ": " + file);
    }
    // Ownership passes to db_ before Istantanea, which closes the handle itself if it fails.
    db_ = tenuto.release();
    Istantanea();
}

// A borrowed handle: proprio_ is false, so the destructor never closes it.
SorgenteSQLite::SorgenteSQLite(sqlite3* db) : db_(db), proprio_(false) { Istantanea(); }

SorgenteSQLite::~SorgenteSQLite() {
    // COMMIT only ends the read transaction that Istantanea began, and is skipped when the
    // caller's own transaction was used instead.
    if (lettura_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (proprio_) sqlite3_close_v2(db_);
}

// Every table is read in one read transaction: a writer that commits while
// the copy runs is either wholly in it or not at all, never between tables.
void SorgenteSQLite::Istantanea() {
    if (!sqlite3_get_autocommit(db_)) return;  // the caller's own transaction stands
    char* msg = nullptr;
    // BEGIN is deferred; the select takes the read lock now, so the snapshot is fixed from this
    // point.
    if (sqlite3_exec(db_, "BEGIN; select count(*) from sqlite_master", nullptr, nullptr, &msg) != SQLITE_OK) {
        const std::string testo = msg ? msg : sqlite3_errmsg(db_);
        sqlite3_free(msg);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // Closed here because a throwing constructor never reaches the destructor.
        if (proprio_) sqlite3_close_v2(db_);
        throw std::runtime_error(testo);
    }
    lettura_ = true;
}

std::vector<std::string> SorgenteSQLite::Tabelle() {
    Stmt s = Prepara(db_, SqlTabelleSqlite);
    std::vector<std::string> nomi;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) nomi.push_back(TestoColonna(s.get(), 0));
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    return nomi;
}

std::optional<TabellaSorgente> SorgenteSQLite::Tabella(const std::string& nome) {
    TabellaSorgente t;
    // The last case-insensitive match wins, and t.nome keeps the source's spelling.
    for (const auto& n : Tabelle())
        if (UgualeSenzaCaso(n, nome)) t.nome = n;
    if (t.nome.empty()) return std::nullopt;
    Stmt s = Prepara(db_, "PRAGMA table_info(" + Virgolette(t.nome) + ")");
    std::vector<std::pair<int, std::string>> chiave;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        ColonnaSorgente c;
        c.nome = TestoColonna(s.get(), 1);
        const std::string dichiarato = TestoColonna(s.get(), 2);
        c.tipo = TipoDaDichiarato(dichiarato);
        if (c.tipo == TipoColonnaSorgente::Testo) c.lunghezza = LunghezzaDichiarata(dichiarato);
        // Column 5 of table_info is the column's 1-based place in the primary key, 0 when it is
        // not part of the key.
        if (const int pk = sqlite3_column_int(s.get(), 5); pk > 0) chiave.emplace_back(pk, c.nome);
        t.colonne.push_back(std::move(c));
    }
    // A structure that could not be read is an error, not a table without columns.
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    // Sorting by that place keeps a composite key in its declared order. Example: (2,"b"),(1,"a")
    // gives a, b.
    std::sort(chiave.begin(), chiave.end());
    for (auto& [n, c] : chiave) t.chiave.push_back(c);
    return t;
}

std::unique_ptr<ILettoreRighe> SorgenteSQLite::Righe(const std::string& tabella,
                                                     const std::vector<std::string>& colonne) {
    if (colonne.empty()) throw std::invalid_argument("Nessuna colonna da leggere in " + tabella);
    std::string sql = "select ";
    // Names are quoted, so any name is read here, unlike SorgenteConnessione, which accepts only
    // simple identifiers.
    for (std::size_t i = 0; i < colonne.size(); ++i) sql += (i ? ", " : "") + Virgolette(colonne[i]);
    sql += " from " + Virgolette(tabella);
    // The reader keeps the prepared statement, which runs inside Istantanea's read transaction.
    return std::make_unique<LettoreSQLite>(db_, Prepara(db_, sql));
}

// ---- SorgenteConnessione ----

SorgenteConnessione::SorgenteConnessione(TBraskConnection& conn) : conn_(conn) {}

std::vector<std::string> SorgenteConnessione::Tabelle() {
    qr::TBackend* b = conn_.Backend();
    if (!b || !conn_.Connected()) throw EDatabaseError("Connessione non aperta");
    return b->Tabelle();
}

std::optional<TabellaSorgente> SorgenteConnessione::Tabella(const std::string& nome) {
    // The name goes into the SQL unquoted, so only simple identifiers pass.
    RichiediIdentificatore(nome);
    auto q = conn_.GetQuery();
    if (!q) throw EDatabaseError("Connessione non aperta");
    // where 1 = 0 yields no rows, only the column layout.
    q->SQL()->SetText("select * from " + nome + " where 1 = 0");
    try {
        q->Open();
    } catch (const std::exception&) {
        return std::nullopt;  // as a missing table
    }
    TabellaSorgente t;
    t.nome = nome;
    TDataSet* ds = q->DataSet();
    for (int c = 0; ds && c < ds->FieldCount(); ++c) {
        const ColonnaRisultato& col = ds->Colonna(c);
        // Length 0, because the connection gives no declared length; CreazioneTabellaSorgente then
        // writes plain VARCHAR.
        t.colonne.push_back({col.nome, TipoDaCampo(col.tipo), 0});
    }
    if (qr::TBackend* b = conn_.Backend()) {
        try {
            t.chiave = b->ChiavePrimaria(nome);
        } catch (const std::exception&) {
            t.chiave.clear();  // the key is only a help to readers
        }
    }
    return t;
}

std::unique_ptr<ILettoreRighe> SorgenteConnessione::Righe(const std::string& tabella,
                                                          const std::vector<std::string>& colonne) {
    RichiediIdentificatore(tabella);
    if (colonne.empty()) throw std::invalid_argument("Nessuna colonna da leggere in " + tabella);
    std::string sql = "select ";
    for (std::size_t i = 0; i < colonne.size(); ++i) {
        RichiediIdentificatore(colonne[i]);
        sql += (i ? ", " : "") + colonne[i];
    }
    sql += " from " + tabella;
    auto q = conn_.GetQuery();
    if (!q) throw EDatabaseError("Connessione non aperta");
    q->SQL()->SetText(sql);
    // The query is opened here, and LettoreConnessione then reads the loaded rows by index.
    q->Open();
    return std::make_unique<LettoreConnessione>(std::move(q));
}

// ---- the copy ----

namespace {

// One table to fill: read from `sorgente` (the source's name), written to
// `destinazione`, made first by `creazione` when the new list lacks it.
struct TabellaDaCopiare {
    std::string sorgente, destinazione, creazione;
};

// The tables a copy fills: TabelleCopiate(), then every table of an
// auxiliary list kept in the source under a name prefix, in the source's
// order, each made like the list's own table of that name.
std::vector<TabellaDaCopiare> TabelleDaCopiare(ISorgenteTabelle& sorgente) {
    std::vector<TabellaDaCopiare> r;
    // The list's own tables are always listed, even when the source lacks them; ConvertiInSQLite
    // then skips each one Tabella cannot find.
    for (const auto& nome : TabelleCopiate()) r.push_back({nome, nome, {}});
    for (const auto& nome : sorgente.Tabelle()) {
        const std::string basso = Minuscolo(nome);
        const bool propria = std::any_of(TabelleCopiate().begin(), TabelleCopiate().end(),
                                         [&](const std::string& t) { return UgualeSenzaCaso(t, nome); });
        // A source table that is one of the list's own was already listed above, so it is not
        // taken again as prefixed.
        if (propria) continue;
        // The longest name it ends with: "x_ragni2" is x_'s ragni2.
        const std::string* base = nullptr;
        for (const auto& t : TabellePrefissabili())
            if (basso.size() > t.size() && basso.ends_with(Minuscolo(t)) && (!base || t.size() > base->size()))
                base = &t;
        if (!base) continue;
        const std::string prefisso = nome.substr(0, nome.size() - base->size());
        if (!PrefissoValido(prefisso)) continue;
        // The prefix keeps the source's case, while the base keeps the spelling from
        // TabellePrefissabili.
        r.push_back({nome, prefisso + *base, ScriptTabellaConPrefisso(prefisso, *base)});
    }
    return r;
}

}  // namespace

const std::vector<std::string>& TabelleCopiate() {
    static const std::vector<std::string> tabelle = {
        "opzioni", "lingue_lis", "gruppi", "caratt",      "valori",   "composti", "infaus",  "infcomp",
        "attributi", "legami",   "ragni",  "ragni2",      "OrdineCodici", "immagini", "oggetti", "legami_generici"};
    return tabelle;
}

void CopiaTabella(ISorgenteTabelle& sorgente, const TabellaSorgente& tabella, sqlite3* db,
                  const std::string& destinazione, EsitoTabella& esito) {
    // Set first, so a table that fails after this point still counts as found in the source.
    esito.presente = true;
    const std::vector<std::string> colonneDest = ColonneDestinazione(db, destinazione);
    std::vector<std::string> lette, scritte;
    // Columns are paired without regard to case, in the source's order. Source columns the new
    // list lacks are dropped, and each pair is written with the new list's spelling.
    for (const auto& c : tabella.colonne)
        for (const auto& d : colonneDest)
            if (UgualeSenzaCaso(c.nome, d)) {
                lette.push_back(c.nome);
                scritte.push_back(d);
                break;
            }
    if (lette.empty()) {
        // Recorded rather than thrown, so the conversion goes on with the next table.
        esito.errore = "nessuna colonna in comune con il nuovo listino";
        return;
    }

    // One insert for the whole table, run for every row with fresh values.
    std::string sql = "insert into " + Virgolette(destinazione) + " (";
    for (std::size_t i = 0; i < scritte.size(); ++i) sql += (i ? ", " : "") + Virgolette(scritte[i]);
    sql += ") values (";
    for (std::size_t i = 0; i < scritte.size(); ++i) sql += i ? ", ?" : "?";
    sql += ")";
    // Prepared before the transaction begins, and reused for every row.
    Stmt ins = Prepara(db, sql);

    // The whole table goes in one transaction. Any throw below leaves the rollback to
    // Transazione's destructor, so apart from skipped rows a table is copied whole or not at all.
    Transazione transazione(db);
    auto lettore = sorgente.Righe(tabella.nome, lette);
    std::vector<Variant> riga;
    // One text slot per column, so every date bound in a row stays alive until the step.
    std::vector<std::string> testi(lette.size());
    std::int64_t numero = 0;
    while (lettore->Prossima(riga)) {
        ++numero;
        if (riga.size() != lette.size())
            throw std::runtime_error("La sorgente ha dato una riga di " + std::to_string(riga.size()) +
                                     " valori invece di " + std::to_string(lette.size()));
        int rc = SQLITE_OK;
        // Binding stops at the first failing code, and rc carries that code into the
        // classification below.
        for (std::size_t i = 0; i < riga.size() && rc == SQLITE_OK; ++i)
            rc = Lega(ins.get(), static_cast<int>(i + 1), riga[i], testi[i]);
        if (rc == SQLITE_OK) rc = sqlite3_step(ins.get());
        if (rc == SQLITE_DONE) {
            ++esito.copiate;
        } else if (RifiutoDiRiga(rc)) {
            ++esito.scartate;
            // Only the first rejected row's message is kept. Example: a duplicate key on row 7
            // gives scartate 1 and errore "riga 7: " followed by SQLite's text.
            if (esito.errore.empty())
                esito.errore = "riga " + std::to_string(numero) + ": " +
                               (sqlite3_errcode(db) == rc ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        } else {
            throw std::runtime_error(sqlite3_errcode(db) == rc ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        }
        // The statement must be reset after both success and rejection before it can run again;
        // the bindings stay and are overwritten by the next row.
        sqlite3_reset(ins.get());
    }
    transazione.Conferma();
}

namespace {

// esito marked failed with testo.
EsitoConversione Fallisci(EsitoConversione esito, std::string testo) {
    esito.stato = Esito::Stato::Errore;
    esito.testo = std::move(testo);
    return esito;
}

// esito marked cancelled by the user.
EsitoConversione Annulla(EsitoConversione esito) {
    esito.stato = Esito::Stato::Annullato;
    esito.testo = "Copia annullata";
    return esito;
}

}  // namespace

EsitoConversione ConvertiInSQLite(ISorgenteTabelle& sorgente, const std::string& file, IAvanzamento& avanzamento) {
    EsitoConversione esito;
    esito.file = file;
    // Fine runs on every way out, early returns and exceptions included.
    const FineAvanzamento fine{avanzamento};
    try {
        const std::filesystem::path percorso(file);
        // Example: "dir/" has no file name and is refused.
        if (file.empty() || !percorso.has_filename()) throw std::invalid_argument("Nome del file non valido: " + file);
        // An existing target is refused before anything is made, with a message box and an error.
        if (EsisteVoce(percorso)) {
            Messaggio(FileGiaPresente(file));
            return Fallisci(esito, FileGiaPresente(file));
        }
        const std::filesystem::path cartella = percorso.has_parent_path() ? percorso.parent_path() : ".";
        if (!std::filesystem::is_directory(cartella))
            throw std::runtime_error("La cartella " + cartella.string() + " non esiste");

        // The new list is made and filled aside; it takes its name only when complete.
        FileTemporaneo temporaneo;
        const std::string nomeTemp = NomeTemporaneo(percorso);
        if (!CreaListinoSQLite(nomeTemp, true)) throw std::runtime_error("File temporaneo già presente: " + nomeTemp);
        // The temporary file is handed to temporaneo only once it exists.
        temporaneo.Prendi(nomeTemp);
        {
            sqlite3* grezzo = nullptr;
            const int rc = sqlite3_open_v2(nomeTemp.c_str(), &grezzo, SQLITE_OPEN_READWRITE, nullptr);
            Db db(grezzo);
            if (rc != SQLITE_OK) throw std::runtime_error(grezzo ? sqlite3_errmsg(grezzo) : sqlite3_errstr(rc));
            // The file is private until renamed and discarded on any failure: no journal
            // on disk and no syncing while it fills; it is synced once before the rename.
            EseguiScript(db.get(), "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = MEMORY;"
                                   "PRAGMA synchronous = OFF; PRAGMA cache_size = -16384");

            const std::vector<TabellaDaCopiare> tabelle = TabelleDaCopiare(sorgente);
            // The bar's maximum is the number of tables, and it moves one step per table.
            avanzamento.Inizia(static_cast<int>(tabelle.size()), "Copia in " + file);
            for (const auto& [nome, destinazione, creazione] : tabelle) {
                // Cancellation is checked only between tables, never in the middle of one.
                if (avanzamento.Annullato()) return Annulla(esito);
                EsitoTabella et;
                et.tabella = destinazione;
                try {
                    const std::optional<TabellaSorgente> t = sorgente.Tabella(nome);
                    // A table missing from the source is still recorded, with presente left false.
                    if (t) {
                        // The source's options row (its primary characteristic) replaces the new one.
                        if (destinazione == "opzioni") EseguiScript(db.get(), "delete from opzioni");
                        // Only prefixed tables carry a creation script.
                        if (!creazione.empty()) EseguiScript(db.get(), creazione);
                        CopiaTabella(sorgente, *t, db.get(), destinazione, et);
                    }
                } catch (const std::exception& e) {
                    // Any exception ends the whole conversion: the table is recorded with its
                    // error and the temporary file is left to be discarded. Rejected rows, by
                    // contrast, only count as scartate.
                    et.errore = e.what();
                    esito.tabelle.push_back(std::move(et));
                    return Fallisci(esito, "Tabella " + destinazione + ": " + e.what());
                }
                esito.tabelle.push_back(std::move(et));
                avanzamento.Passo();
            }
            // Makes sure opzioni has a row; the insert runs only when the table is empty. The
            // update then stamps VersioneTabelleProgramma into PathRec on every row.
            EseguiScript(db.get(), "insert into opzioni (IdxPrimaria, PathRec) select 1, '" +
                                       std::to_string(VersioneTabelleProgramma) +
                                       "' where not exists (select 1 from opzioni)");
            EseguiScript(db.get(),
                         "update opzioni set PathRec = '" + std::to_string(VersioneTabelleProgramma) + "'");
            // release() hands the handle to sqlite3_close so that Db does not close it a second
            // time, and a failed close is an error.
            if (sqlite3_close(db.release()) != SQLITE_OK)
                throw std::runtime_error("Chiusura del nuovo listino non riuscita");
        }
        // Synced before the rename, so the content is on disk before the name appears.
        SincronizzaFile(nomeTemp);
        if (!SpostaSenzaSovrascrivere(nomeTemp, file)) {
            // Someone made the file meanwhile: it is theirs.
            Messaggio(FileGiaPresente(file));
            return Fallisci(esito, FileGiaPresente(file));
        }
        // From here on, the file under the final name is kept.
        temporaneo.Tieni();
        // The folder is synced so that the rename itself lasts.
        SincronizzaCartella(percorso);
        esito.creato = true;
        // The file exists, but with skipped rows the state becomes Errore while creato stays true,
        // and Testo reports the skipped rows.
        if (!esito.Fallite().empty()) esito = Fallisci(std::move(esito), "Copia in " + file + " con righe scartate");
    } catch (const std::exception& e) {
        return Fallisci(esito, e.what());
    }
    return esito;
}

EsitoConversione ConvertiInSQLite(const std::string& conn, const std::string& file, IAvanzamento& avanzamento) {
    EsitoConversione esito;
    esito.file = file;
    // Checked before any source is opened; the other overload checks again later.
    if (!file.empty() && EsisteVoce(file)) {
        Messaggio(FileGiaPresente(file));
        return Fallisci(esito, FileGiaPresente(file));
    }
    // Declared first, so the snapshot outlives the reader that reads it.
    FileTemporaneo snapshot;  // an Access file's, gone after the copy
    std::unique_ptr<ISorgenteTabelle> sorgente;
    std::unique_ptr<TBraskConnection> connessione;
    try {
        const std::string basso = Minuscolo(conn);
        // Example: "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\l.mdb" goes through a
        // snapshot, while "provider=sqlite;database=x.mdb" goes through the connection because of
        // its prefix.
        if (basso.find(".mdb") != std::string::npos && basso.rfind("provider=sqlite;", 0) != 0) {
            // Parsed by the reader program only; the copy reads its snapshot.
            snapshot.Prendi(CreaSnapshotAccess(CampoConnessione(conn, "data source")));
            sorgente = std::make_unique<SorgenteSQLite>(snapshot.Nome());
        } else {
            // Opened as every list is: a file another writer holds is waited on.
            connessione = std::make_unique<TBraskConnection>(true);
            connessione->SetConnectionString(conn);
            connessione->SettaSenzaMessaggi(true);
            if (!connessione->ConnettiConProvider())
                throw std::runtime_error(connessione->UltimoErrore().empty() ? "connessione non riuscita"
                                                                            : connessione->UltimoErrore());
            // An SQLite list is read value by value as stored, through the connection's handle.
            if (sqlite3* db = connessione->HandleSqlite())
                sorgente = std::make_unique<SorgenteSQLite>(db);
            else
                sorgente = std::make_unique<SorgenteConnessione>(*connessione);
        }
    } catch (const std::exception& e) {
        // The connection string goes into the error text only through MascheraPassword.
        return Fallisci(esito, "Listino di origine non raggiungibile (" + MascheraPassword(conn) + "): " + e.what());
    }
    // sorgente and connessione stay alive until the copy returns.
    return ConvertiInSQLite(*sorgente, file, avanzamento);
}

// ---- the answer ----

std::vector<EsitoTabella> EsitoConversione::Fallite() const {
    std::vector<EsitoTabella> f;
    // Keeps only the tables whose Fallita answers true, in the copy's order.
    for (const auto& t : tabelle)
        if (t.Fallita()) f.push_back(t);
    return f;
}

std::string EsitoConversione::Testo() const {
    std::string s;
    // Four headings: success; created but with skipped rows; cancelled; failed with testo. Any
    // failed tables are then appended after whichever heading applies.
    if (Riuscito())
        s = "Listino copiato in " + file + ".";
    else if (creato)
        s = "Listino copiato in " + file + ", con righe scartate:";
    else if (stato == Stato::Annullato)
        s = "Copia in " + file + " annullata.";
    else
        s = "Copia in " + file + " non riuscita: " + testo;
    for (const auto& t : Fallite()) {
        s += "\n" + t.tabella + ": " + std::to_string(t.copiate) + " righe copiate, " + std::to_string(t.scartate) +
             " scartate";
        if (!t.errore.empty()) s += " (" + t.errore + ")";
    }
    return s;
}

// Example: a table t with text column a of length 30 and integer key id gives CREATE TABLE "t"
// ("a" VARCHAR(30), "id" INTEGER, PRIMARY KEY ("id")).
std::string CreazioneTabellaSorgente(const TabellaSorgente& tabella) {
    std::string s = "CREATE TABLE " + Virgolette(tabella.nome) + " (";
    for (std::size_t i = 0; i < tabella.colonne.size(); ++i) {
        const ColonnaSorgente& c = tabella.colonne[i];
        s += (i ? ", " : "") + Virgolette(c.nome);
        switch (c.tipo) {
            case TipoColonnaSorgente::Testo:
                s += c.lunghezza > 0 ? " VARCHAR(" + std::to_string(c.lunghezza) + ")" : " VARCHAR";
                break;
            case TipoColonnaSorgente::Memo: s += " TEXT"; break;
            case TipoColonnaSorgente::Intero: s += " INTEGER"; break;
            case TipoColonnaSorgente::Reale: s += " FLOAT"; break;
            case TipoColonnaSorgente::Booleano: s += " BIT"; break;
            case TipoColonnaSorgente::DataOra: s += " DATETIME"; break;
            case TipoColonnaSorgente::Binario: s += " IMAGE"; break;
            // Altro adds no type, and SQLite accepts a column without a declared type.
            case TipoColonnaSorgente::Altro: break;
        }
    }
    // The key is added only when the source reported one; every name is quoted like the columns.
    if (!tabella.chiave.empty()) {
        s += ", PRIMARY KEY (";
        for (std::size_t i = 0; i < tabella.chiave.size(); ++i) s += (i ? ", " : "") + Virgolette(tabella.chiave[i]);
        s += ")";
    }
    return s + ")";
}

}  // namespace sorvi
