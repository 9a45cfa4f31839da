// The SQLite side of a connection, over the SQLite C API.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <utility>

#include "foundation/Avanzamento.h"
#include "foundation/QrBackend.h"
#include "foundation/StrutturaListino.h"
#include "platform/SqliteTemporanei.h"

namespace sorvi::qr {

namespace {

constexpr char TransazionePersa[] = "Transazione annullata dopo un errore di scrittura";

// The progress handler is called every kPasso instructions; a statement is
// asked about a cancel only past kSogliaSonda instructions, then every kOgniSonda.
constexpr std::uint64_t kPasso = 1000;
constexpr std::uint64_t kSogliaSonda = 1000 * 1000, kOgniSonda = 100 * 1000;

// a + b x c, without wrapping round.
std::uint64_t Saturata(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    const std::uint64_t massimo = ~std::uint64_t{0};
    if (c != 0 && b > (massimo - a) / c) return massimo;
    return a + b * c;
}

// SQLite's own busy wait (2 s in all), through the unit's wait so tests run it instantly.
int AttesaOccupato(void*, int volte) {
    constexpr int kPasso = 100, kTotale = 2000;
    if (volte * kPasso >= kTotale) return 0;
    AttendiMs(kPasso);
    return 1;
}

// A prepared statement in use: finalized at the end unless it is kept for
// reuse, in which case it is reset (also when a step failed) and its values unbound.
struct Istruzione {
    sqlite3_stmt* st = nullptr;
    bool tenuta = false;
    ~Istruzione() {
        if (!tenuta) {
            sqlite3_finalize(st);
        } else {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    }
};

// Statements kept per connection: loops run the same few texts thousands of times.
constexpr std::size_t kIstruzioniTenute = 64;

[[noreturn]] void Errore(sqlite3* db, const std::string& prima = {}) {
    throw EDatabaseError(prima + (db ? sqlite3_errmsg(db) : "out of memory"));
}

std::string Testo(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string();
}

Blob Bytes(sqlite3_value* v) {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
    return p ? Blob(p, p + sqlite3_value_bytes(v)) : Blob();
}

// Julian day numbers start far above any date-time kept as days since 1899.
constexpr double kGiornoGiulianoBase = 2415018.5;  // 1899-12-30 00:00
constexpr double kMinGiuliano = 1721059.5;         // year 0

// Column c of st's current row as the kind tipo reads it. The column's value
// is taken once: the statement's reader is the connection's only user while
// it reads, so its parts need no second entry into the connection.
Variant LeggiValore(sqlite3_stmt* st, int c, TFieldType tipo) {
    sqlite3_value* v = sqlite3_column_value(st, c);
    const int memoria = sqlite3_value_type(v);
    if (memoria == SQLITE_NULL) return Variant();
    switch (tipo) {
        case ftBoolean:
            if (memoria == SQLITE_TEXT) return Variant(Variant(Testo(v)).AsBoolean());
            return Variant(sqlite3_value_double(v) != 0);
        case ftDateTime:
            if (memoria == SQLITE_TEXT) {
                std::string t = Testo(v);
                if (auto d = TestoInDataOra(t)) return Variant(*d);
                return Variant(std::move(t));
            } else {
                const double g = sqlite3_value_double(v);
                return Variant(DataOra{g >= kMinGiuliano ? g - kGiornoGiulianoBase : g});
            }
        case ftBlob:
        case ftGraphic:
            return Variant(Bytes(v));
        case ftInteger:
        case ftSmallint:
        case ftLargeint:
            if (memoria == SQLITE_INTEGER) return Variant(static_cast<std::int64_t>(sqlite3_value_int64(v)));
            if (memoria == SQLITE_FLOAT) return Variant(sqlite3_value_double(v));
            return Variant(Testo(v));
        case ftFloat:
        case ftCurrency:
            if (memoria == SQLITE_INTEGER || memoria == SQLITE_FLOAT) return Variant(sqlite3_value_double(v));
            return Variant(Testo(v));
        case ftString:
        case ftMemo:
        case ftFmtMemo:
        case ftWideString:
        case ftWideMemo:
            return Variant(Testo(v));
        case ftUnknown:
            break;
    }
    switch (memoria) {
        case SQLITE_INTEGER: return Variant(static_cast<std::int64_t>(sqlite3_value_int64(v)));
        case SQLITE_FLOAT: return Variant(sqlite3_value_double(v));
        case SQLITE_BLOB: return Variant(Bytes(v));
        default: return Variant(Testo(v));
    }
}

bool TipoBlob(TFieldType t) { return t == ftBlob || t == ftGraphic; }

void Lega(sqlite3* db, sqlite3_stmt* st, int i, const ValoreParametro& p) {
    const Variant& v = p.valore;
    int rc = SQLITE_OK;
    switch (v.tipo()) {
        case Variant::Tipo::Null: rc = sqlite3_bind_null(st, i); break;
        case Variant::Tipo::Booleano: rc = sqlite3_bind_int(st, i, v.Booleano() ? 1 : 0); break;
        case Variant::Tipo::Intero: rc = sqlite3_bind_int64(st, i, v.Intero()); break;
        case Variant::Tipo::Reale: rc = sqlite3_bind_double(st, i, v.Reale()); break;
        case Variant::Tipo::DataOra: {
            const std::string t = DataOraInTesto(v.Data());
            rc = sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case Variant::Tipo::Testo: {
            const std::string& t = v.Testo();
            rc = TipoBlob(p.tipo) ? sqlite3_bind_blob(st, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT)
                                  : sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case Variant::Tipo::Blob: {
            const Blob& b = v.Bytes();
            const bool comeTesto = p.tipo == ftMemo || p.tipo == ftString || p.tipo == ftWideString ||
                                   p.tipo == ftWideMemo;
            rc = comeTesto ? sqlite3_bind_text(st, i, reinterpret_cast<const char*>(b.data()),
                                               static_cast<int>(b.size()), SQLITE_TRANSIENT)
                           : sqlite3_bind_blob(st, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
    }
    if (rc != SQLITE_OK) Errore(db);
}

// Binds every placeholder of st from valori, in order of occurrence.
void LegaTutti(sqlite3* db, sqlite3_stmt* st, AssegnaParametri& valori) {
    const int np = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= np; ++i) {
        const char* nome = sqlite3_bind_parameter_name(st, i);
        const ValoreParametro* p = valori.Prossimo(!nome || nome[0] == '?' ? std::string() : std::string(nome + 1));
        if (p) Lega(db, st, i, *p);
    }
}

// The column descriptions of a prepared statement.
std::vector<ColonnaRisultato> ColonneDi(sqlite3_stmt* st) {
    std::vector<ColonnaRisultato> colonne;
    const int nc = sqlite3_column_count(st);
    for (int c = 0; c < nc; ++c) {
        ColonnaRisultato col;
        col.nome = sqlite3_column_name(st, c);
        const char* dich = sqlite3_column_decltype(st, c);
        col.tipo = dich ? TipoDaDichiarato(dich) : ftUnknown;
        const char* tab = sqlite3_column_table_name(st, c);
        const char* orig = sqlite3_column_origin_name(st, c);
        if (tab) col.tabella = tab;
        if (orig) col.colonnaBase = orig;
        colonne.push_back(std::move(col));
    }
    return colonne;
}

// One prepared statement stepped as the reader moves; finalized at the end.
class CursoreSqlite final : public TCursore {
public:
    // Takes st's first step at once: its columns are described after it, as
    // the statement stands once SQLite prepared it again over a changed table.
    CursoreSqlite(sqlite3* db, sqlite3_stmt* st, std::string motivoSolaLettura, SorveglianzaSqlite& sorveglianza)
        : db_(db), st_(st), motivo_(std::move(motivoSolaLettura)), sorveglianza_(sorveglianza),
          primo_(sorveglianza.Passo(st, lavoro_)) {
        colonne_ = ColonneDi(st_);
    }
    ~CursoreSqlite() override { sqlite3_finalize(st_); }
    CursoreSqlite(const CursoreSqlite&) = delete;
    CursoreSqlite& operator=(const CursoreSqlite&) = delete;
    const std::vector<ColonnaRisultato>& Colonne() const override { return colonne_; }
    bool Avanza() override {
        if (finito_) return false;
        int rc = primo_;
        if (std::exchange(primo_, -1) < 0) {
            sorveglianza_.VerificaLibera();
            rc = sorveglianza_.Passo(st_, lavoro_);
        }
        if (rc == SQLITE_ROW) return true;
        finito_ = true;
        if (rc == SQLITE_DONE) return false;
        if (!motivo_.empty() && (rc & 0xff) == SQLITE_READONLY) throw EDatabaseError(motivo_);
        sorveglianza_.Errore(db_, rc);
    }
    Variant Valore(int c) const override {
        if (c < 0 || c >= static_cast<int>(colonne_.size())) throw EDatabaseError("Column index out of range");
        return LeggiValore(st_, c, colonne_[static_cast<std::size_t>(c)].tipo);
    }
    // Stored text and bytes read as themselves but for the kinds that parse
    // them (booleans, dates): every other kind keeps them as they are. The
    // column's value is taken once; the reader is the connection's only user
    // while it reads, so its parts need no second entry into the connection.
    bool TestoDiretto(int c, std::string_view& testo) const override { return LeggiTesto(c, testo, false); }
    bool TestoONulloDiretto(int c, std::string_view& testo) const override { return LeggiTesto(c, testo, true); }
    bool Nullo(int c) const override {
        if (c < 0 || c >= static_cast<int>(colonne_.size())) throw EDatabaseError("Column index out of range");
        return sqlite3_column_type(st_, c) == SQLITE_NULL;
    }
    // Stored numbers of the kinds that LeggiValore keeps as numbers, as it keeps them.
    bool NumeroDiretto(int c, NumeroColonna& numero) const override {
        if (c < 0 || c >= static_cast<int>(colonne_.size())) throw EDatabaseError("Column index out of range");
        sqlite3_value* v = sqlite3_column_value(st_, c);
        const int memoria = sqlite3_value_type(v);
        if (memoria == SQLITE_NULL) {
            numero.tipo = NumeroColonna::Tipo::Null;
            return true;
        }
        if (memoria != SQLITE_INTEGER && memoria != SQLITE_FLOAT) return false;
        switch (colonne_[static_cast<std::size_t>(c)].tipo) {
            case ftInteger:
            case ftSmallint:
            case ftLargeint:
            case ftUnknown:
                if (memoria == SQLITE_INTEGER) {
                    numero.tipo = NumeroColonna::Tipo::Intero;
                    numero.intero = sqlite3_value_int64(v);
                    return true;
                }
                [[fallthrough]];
            case ftFloat:
            case ftCurrency:
                numero.tipo = NumeroColonna::Tipo::Reale;
                numero.reale = sqlite3_value_double(v);
                return true;
            default: return false;
        }
    }

private:
    bool LeggiTesto(int c, std::string_view& testo, bool nulloVuoto) const {
        if (c < 0 || c >= static_cast<int>(colonne_.size())) throw EDatabaseError("Column index out of range");
        sqlite3_value* v = sqlite3_column_value(st_, c);
        const int memoria = sqlite3_value_type(v);
        if (memoria == SQLITE_NULL && nulloVuoto) {
            testo = {};
            return true;
        }
        const TFieldType tipo = colonne_[static_cast<std::size_t>(c)].tipo;
        if (tipo == ftBoolean || tipo == ftDateTime) return false;
        const char* p = nullptr;
        if (memoria == SQLITE_BLOB)
            p = static_cast<const char*>(sqlite3_value_blob(v));
        else if (memoria == SQLITE_TEXT)
            p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        else
            return false;
        testo = p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
        return true;
    }

    sqlite3* db_;
    sqlite3_stmt* st_;
    std::string motivo_;
    SorveglianzaSqlite& sorveglianza_;
    std::uint64_t lavoro_ = 0;  // the statement's work so far
    int primo_;                 // the first step's answer until Avanza takes it; -1 after
    std::vector<ColonnaRisultato> colonne_;
    bool finito_ = false;
};

}  // namespace

// ---- the bound ----

void SorveglianzaSqlite::Avvia(sqlite3* db, const std::string& file) {
    file_ = file;
    limite_ = 0;
    limiteTemporanei_ = 0;
    libero_ = 0;
    corrente_ = &libero_;
    motivo_ = Motivo::Nessuno;
    prova_ = ProgressoProva();
    passo_ = prova_ ? 1 : kPasso;
    Ricalcola();
    sqlite3_progress_handler(db, static_cast<int>(passo_), Progresso, this);
}

void SorveglianzaSqlite::Ricalcola() {
    const LimitiListino l = LimitiAttivi();
    struct stat st {};
    const std::uint64_t dimensione =
        ::stat(file_.c_str(), &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // The file only grows in use: a limit never shrinks.
    limite_ = std::max(limite_, Saturata(l.passiBase, l.passiPerByte, dimensione) / passo_);
    limiteTemporanei_ = std::max(
        limiteTemporanei_, static_cast<std::int64_t>(std::min<std::uint64_t>(
                               Saturata(static_cast<std::uint64_t>(l.tempBase), static_cast<std::uint64_t>(l.tempPerByte),
                                        dimensione),
                               static_cast<std::uint64_t>(INT64_MAX))));
}

int SorveglianzaSqlite::Progresso(void* p) {
    auto& s = *static_cast<SorveglianzaSqlite*>(p);
    if (s.prova_ && s.prova_(nullptr)) return 1;
    ImpostaLimiteTemporanei(s.limiteTemporanei_);
    const std::uint64_t n = ++*s.corrente_;
    if (n > s.limite_) {
        s.Ricalcola();  // the list may have grown meanwhile
        if (n > s.limite_) {
            s.motivo_ = Motivo::Lavoro;
            return 1;
        }
    }
    if (n < kSogliaSonda / s.passo_ || n % (kOgniSonda / s.passo_) != 0 || s.inSonda_) return 0;
    IAvanzamento* avanzamento = AvanzamentoIstruzioni();
    if (!avanzamento) return 0;
    s.inSonda_ = true;
    bool annullato = false;
    try {
        annullato = avanzamento->Sonda();
    } catch (...) {
        // Nothing may leave through SQLite: the job stays as it was.
    }
    s.inSonda_ = false;
    if (!annullato) return 0;
    s.motivo_ = Motivo::Annullo;
    return 1;
}

int SorveglianzaSqlite::Passo(sqlite3_stmt* st, std::uint64_t& lavoro) {
    motivo_ = Motivo::Nessuno;
    temporaneiPieni_ = false;
    TemporaneiRifiutati();
    ImpostaLimiteTemporanei(limiteTemporanei_);
    corrente_ = &lavoro;
    const int rc = sqlite3_step(st);
    corrente_ = &libero_;
    libero_ = 0;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) temporaneiPieni_ = TemporaneiRifiutati();
    return rc;
}

void SorveglianzaSqlite::Errore(sqlite3* db, int rc) const {
    if ((rc & 0xff) == SQLITE_INTERRUPT && motivo_ == Motivo::Lavoro) throw EDatabaseError(MessaggioListinoTroppoLento);
    if ((rc & 0xff) == SQLITE_INTERRUPT && motivo_ == Motivo::Annullo)
        throw EDatabaseError(MessaggioIstruzioneAnnullata);
    if ((rc & 0xff) == SQLITE_FULL && temporaneiPieni_) throw EDatabaseError(MessaggioListinoTroppoSpazio);
    throw EDatabaseError(db ? sqlite3_errmsg(db) : "out of memory");
}

void SorveglianzaSqlite::VerificaLibera() const {
    if (inSonda_) throw EDatabaseError("Listino occupato da un'istruzione in corso");
}

// ---- the side ----

std::unique_ptr<TCursore> TBackendSqlite::Scorri(const std::string& sql, const std::vector<ValoreParametro>& parametri,
                                                 bool conParametri, int timeoutSec) {
    if (!db_) throw EDatabaseError("Connection not open");
    sorveglianza_.VerificaLibera();
    Istruzione ist;
    const char* resto = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &ist.st, &resto) != SQLITE_OK) Errore(db_);
    const char* fine = sql.c_str() + sql.size();
    while (resto && resto < fine && (static_cast<unsigned char>(*resto) <= ' ' || *resto == ';')) ++resto;
    // Several statements keep the buffered rules (the first rows set among them).
    if (!ist.st || resto < fine) return TBackend::Scorri(sql, parametri, conParametri, timeoutSec);
    if (!motivoSolaLettura_.empty() && !sqlite3_stmt_readonly(ist.st)) throw EDatabaseError(motivoSolaLettura_);
    AssegnaParametri valori(parametri);
    LegaTutti(db_, ist.st, valori);
    if (sqlite3_column_count(ist.st) == 0) {
        // A statement without rows still runs, as the buffered read runs it.
        std::uint64_t lavoro = 0;
        for (int rc; (rc = sorveglianza_.Passo(ist.st, lavoro)) != SQLITE_DONE;)
            if (rc != SQLITE_ROW) sorveglianza_.Errore(db_, rc);
        return nullptr;
    }
    auto cursore = std::make_unique<CursoreSqlite>(db_, ist.st, motivoSolaLettura_, sorveglianza_);
    ist.st = nullptr;
    return cursore;
}

TBackendSqlite::~TBackendSqlite() { Chiudi(); }

void TBackendSqlite::LiberaTenute() {
    for (auto& [testo, st] : tenute_) sqlite3_finalize(st);
    tenute_.clear();
}

void TBackendSqlite::Chiudi() {
    transazionePersa_ = false;
    annidate_.clear();
    LiberaTenute();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    motivoSolaLettura_.clear();
}

void TBackendSqlite::Apri(const std::string& file, bool readOnly) {
    Chiudi();
    // An empty name would open a temporary database of SQLite's own.
    if (file.empty()) throw EDatabaseError("unable to open database file: no file name");
    // Never SQLITE_OPEN_CREATE: a missing list must not become an empty file.
    const int flags = readOnly ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE) : SQLITE_OPEN_READWRITE;
    sqlite3* db = nullptr;
    // A list is outside input, and SQLite runs its views and triggers: its
    // temporary files are limited, its schema may call only the functions
    // safe anywhere, and its statements run under the bound.
    if (sqlite3_open_v2(file.c_str(), &db, flags, VfsTemporaneiLimitati()) != SQLITE_OK) {
        std::string testo = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw EDatabaseError(testo + ": " + file);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, AttesaOccupato, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sorveglianza_.Avvia(db, file);
    // Reading the schema now makes a locked file or a file that is no database fail here.
    char* msg = nullptr;
    if (sqlite3_exec(db, "PRAGMA temp_store = FILE; SELECT count(*) FROM sqlite_master", nullptr, nullptr, &msg) !=
        SQLITE_OK) {
        std::string testo = msg ? msg : sqlite3_errmsg(db);
        sqlite3_free(msg);
        sqlite3_close_v2(db);
        throw EDatabaseError(testo);
    }
    db_ = db;
}

void TBackendSqlite::Esegui(const std::string& sql, const std::vector<ValoreParametro>& parametri, bool,
                            int, Risultato* ris) {
    if (!db_) throw EDatabaseError("Connection not open");
    sorveglianza_.VerificaLibera();
    if (transazionePersa_) throw EDatabaseError(TransazionePersa);
    const bool inTransazione = !sqlite3_get_autocommit(db_);
    try {
        EseguiTesto(sql, parametri, ris);
    } catch (const EDatabaseError&) {
        // A full disk or an I/O error makes SQLite roll the open transaction
        // back by itself: the statements that follow must not run outside it
        // as if it were still open, nor its commit pass for a success.
        if (inTransazione && sqlite3_get_autocommit(db_)) transazionePersa_ = true;
        throw;
    }
}

void TBackendSqlite::EseguiTesto(const std::string& sql, const std::vector<ValoreParametro>& parametri,
                                 Risultato* ris) {
    AssegnaParametri valori(parametri);
    const char* coda = sql.c_str();
    const char* fine = sql.c_str() + sql.size();
    bool righePrese = false;
    while (coda < fine) {
        Istruzione ist;
        // A text of one statement is prepared once and kept.
        if (const auto t = tenute_.find(sql); coda == sql.c_str() && t != tenute_.end()) {
            ist.st = t->second;
            ist.tenuta = true;
            coda = fine;
        } else {
            const char* resto = nullptr;
            if (sqlite3_prepare_v2(db_, coda, static_cast<int>(fine - coda), &ist.st, &resto) != SQLITE_OK)
                Errore(db_);
            const char* dopo = resto;
            while (dopo < fine && (static_cast<unsigned char>(*dopo) <= ' ' || *dopo == ';')) ++dopo;
            if (ist.st && coda == sql.c_str() && dopo == fine) {
                if (tenute_.size() >= kIstruzioniTenute) LiberaTenute();
                tenute_.emplace(sql, ist.st);
                ist.tenuta = true;
            }
            coda = ist.tenuta ? fine : resto;
        }
        if (!ist.st) continue;  // blanks or a comment
        if (!motivoSolaLettura_.empty() && !sqlite3_stmt_readonly(ist.st)) throw EDatabaseError(motivoSolaLettura_);
        LegaTutti(db_, ist.st, valori);
        bool prendi = false;
        int nc = 0;
        std::uint64_t lavoro = 0;
        for (bool primo = true;; primo = false) {
            const int rc = sorveglianza_.Passo(ist.st, lavoro);
            if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
                if (!motivoSolaLettura_.empty() && (rc & 0xff) == SQLITE_READONLY)
                    throw EDatabaseError(motivoSolaLettura_);
                sorveglianza_.Errore(db_, rc);
            }
            // Described after the first step: a table another connection
            // changed has the statement prepared again inside it.
            if (primo && ris && !righePrese && (nc = sqlite3_column_count(ist.st)) > 0) {
                prendi = righePrese = ris->conRighe = true;
                ris->colonne = ColonneDi(ist.st);
            }
            if (rc == SQLITE_DONE) break;
            if (!prendi) continue;
            std::vector<Variant> riga;
            riga.reserve(static_cast<std::size_t>(nc));
            for (int c = 0; c < nc; ++c) riga.push_back(LeggiValore(ist.st, c, ris->colonne[c].tipo));
            ris->righe.push_back(std::move(riga));
        }
    }
}

std::vector<std::string> TBackendSqlite::ChiavePrimaria(const std::string& tabella) {
    sorveglianza_.VerificaLibera();
    std::vector<std::pair<int, std::string>> chiave;
    Istruzione ist;
    std::string q = "\"";
    for (char c : tabella) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    q += '"';
    const std::string sql = "PRAGMA table_info(" + q + ")";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &ist.st, nullptr) != SQLITE_OK) Errore(db_);
    int rc;
    std::uint64_t lavoro = 0;
    while ((rc = sorveglianza_.Passo(ist.st, lavoro)) == SQLITE_ROW) {
        const int pk = sqlite3_column_int(ist.st, 5);
        if (pk > 0) chiave.emplace_back(pk, Testo(sqlite3_column_value(ist.st, 1)));
    }
    // A read that stopped part-way is no answer: an update keyed on a partial
    // key would match other rows.
    if (rc != SQLITE_DONE) sorveglianza_.Errore(db_, rc);
    std::sort(chiave.begin(), chiave.end());
    std::vector<std::string> r;
    for (auto& [n, nome] : chiave) r.push_back(nome);
    return r;
}

std::vector<std::string> TBackendSqlite::Tabelle() {
    if (!db_) throw EDatabaseError("Connection not open");
    sorveglianza_.VerificaLibera();
    Istruzione ist;
    if (sqlite3_prepare_v2(db_, SqlTabelleSqlite, -1, &ist.st, nullptr) != SQLITE_OK) Errore(db_);
    std::vector<std::string> nomi;
    int rc;
    std::uint64_t lavoro = 0;
    while ((rc = sorveglianza_.Passo(ist.st, lavoro)) == SQLITE_ROW) nomi.push_back(Testo(sqlite3_column_value(ist.st, 0)));
    if (rc != SQLITE_DONE) sorveglianza_.Errore(db_, rc);
    return nomi;
}

std::optional<std::int64_t> TBackendSqlite::UltimoId() {
    if (!db_) return std::nullopt;
    return sqlite3_last_insert_rowid(db_);
}

void TBackendSqlite::IniziaTransazione() {
    if (db_ && !sqlite3_get_autocommit(db_) && !annidate_.empty()) {
        Esegui("SAVEPOINT annidata", {}, false, 0, nullptr);
        annidate_.push_back(true);
        return;
    }
    transazionePersa_ = false;
    Esegui("BEGIN", {}, false, 0, nullptr);
    annidate_.assign(1, false);
}

void TBackendSqlite::ConfermaTransazione() {
    const bool annidata = !annidate_.empty() && annidate_.back();
    if (annidata) {
        // A lost transaction took the outer ones with it: the outermost reports it.
        if (transazionePersa_) throw EDatabaseError(TransazionePersa);
        Esegui("RELEASE annidata", {}, false, 0, nullptr);
        annidate_.pop_back();
        return;
    }
    if (std::exchange(transazionePersa_, false)) {
        annidate_.clear();
        throw EDatabaseError(TransazionePersa);
    }
    Esegui("COMMIT", {}, false, 0, nullptr);
    annidate_.clear();
}

void TBackendSqlite::AnnullaTransazione() {
    const bool annidata = !annidate_.empty() && annidate_.back();
    if (!annidate_.empty()) annidate_.pop_back();
    // A transaction SQLite already rolled back has nothing left to undo.
    if (transazionePersa_) {
        if (!annidata) transazionePersa_ = false;
        return;
    }
    if (annidata) {
        Esegui("ROLLBACK TO annidata", {}, false, 0, nullptr);
        Esegui("RELEASE annidata", {}, false, 0, nullptr);
        return;
    }
    Esegui("ROLLBACK", {}, false, 0, nullptr);
}

}  // namespace sorvi::qr

namespace sorvi {

// The benchmarks' lists (up to 50,000 codes and 200,000 links) need at most
// about 16 million instructions for a statement, a quarter of one a byte of
// their file: the bound leaves room for hundreds of times that.
LimitiListino LimitiListinoPredefiniti() {
    LimitiListino l;
    l.passiBase = std::uint64_t{500} * 1000 * 1000;
    l.passiPerByte = 200;
    l.tempBase = LimiteTemporaneiIniziale;
    l.tempPerByte = 4;
    return l;
}

}  // namespace sorvi
