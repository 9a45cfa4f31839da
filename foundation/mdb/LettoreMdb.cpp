/*
 * Reads Access files through mdbtools and copies them into SQLite. LettoreMdb opens the file,
 * reads its table catalog, lists the user tables, and describes one table's columns and primary
 * key. It also hands out a row reader that turns each row's fields into Variant values; long memo
 * and OLE values are gathered from their long-value pages. The shared Stato holds the handle and a
 * flag that is set while a row reader exists: reading a table definition moves the handle's page,
 * so Tabella and Righe refuse to run while it is set. ScriviSnapshotAccess walks every table,
 * creates it in SQLite and copies its rows, and fails as a whole on any table's error.
 */
#include "foundation/mdb/LettoreMdb.h"
#include "platform/SqliteRisorse.h"
#include "foundation/Utility.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

// glib first: mdbtools.h would otherwise include it inside its extern "C" block.
#include <glib.h>
#include <mdbtools.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/StrutturaListino.h"

namespace sorvi {

// The open handle and the file name, which every corruption report names; the destructor closes
// the handle, and lettoreAperto is true while a LettoreRigheMdb is alive.
struct LettoreMdb::Stato {
    std::string file;
    MdbHandle* mdb = nullptr;
    bool lettoreAperto = false;
    ~Stato() {
        if (mdb) mdb_close(mdb);
    }
};

namespace {

constexpr int kMascheraPosizione = 0x1fff;  // a row's offset inside its page, without the flags
// The index type that Tabella takes as the primary key; every other index is skipped.
constexpr int kTipoChiavePrimaria = 1;


// Builds the value byte by byte, low byte first, so host byte order and alignment do not matter:
// bytes 01 02 00 00 give 0x0201, which is 513.
std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t Le64(const unsigned char* p) {
    return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}
// memcpy puts the bit pattern into the floating value without any conversion.
double LeDouble(const unsigned char* p) {
    const std::uint64_t bit = Le64(p);
    double d;
    std::memcpy(&d, &bit, sizeof d);
    return d;
}
float LeFloat(const unsigned char* p) {
    const std::uint32_t bit = Le32(p);
    float f;
    std::memcpy(&f, &bit, sizeof f);
    return f;
}

// A single-precision number as the double of its shortest decimal form:
// 0.15f gives 0.15, not 0.15000000596.
double DaSingola(float f) {
    // Infinities and NaN are returned unchanged, since their printed forms are not tried.
    if (!std::isfinite(f)) return f;
    char buf[32];
    // Tries 6 to 9 significant digits and stops at the first text that parses back to the same
    // float; 9 digits always round-trip a float. For 0.15f, "%.6g" gives "0.15", which parses back
    // equal, so the loop breaks.
    for (int cifre = 6; cifre <= 9; ++cifre) {
        std::snprintf(buf, sizeof buf, "%.*g", cifre, static_cast<double>(f));
        float indietro = 0;
        const auto [fine, esito] = std::from_chars(buf, buf + std::strlen(buf), indietro);
        if (esito == std::errc() && indietro == f) break;
    }
    double d = f;
    // The chosen text is parsed again, this time as a double, which is the value returned.
    std::from_chars(buf, buf + std::strlen(buf), d);
    return d;
}

// Every report of a damaged file goes through here as an ErroreAccess naming the file and the
// place.
[[noreturn]] void Danneggiato(const std::string& file, const std::string& dove) {
    throw ErroreAccess("Il file Access " + file + " è danneggiato (" + dove + ")");
}

// A text of the file (UCS-2, compressed or not, or the code page of old files) in UTF-8.
std::string Testo(MdbHandle* mdb, const unsigned char* p, std::size_t n) {
    if (n == 0) return {};
    // The buffer leaves room for text that grows when converted to UTF-8; k is clamped, so a
    // negative or oversized count never resizes past the buffer.
    std::string out(n * 3 + 16, '\0');
    const int k = mdb_unicode2ascii(mdb, reinterpret_cast<const char*>(p), n, out.data(), out.size());
    out.resize(static_cast<std::size_t>(std::clamp(k, 0, static_cast<int>(out.size()))));
    return out;
}

// One row of a long-value page, by its page and row number.
struct RigaLval {
    const unsigned char* dati;
    std::size_t lunghezza;
};
// The library finds the page and row for pgRiga; the flag bits are masked off the offset, and the
// row must lie whole inside one page before its bytes are handed out.
RigaLval LeggiRigaLval(MdbHandle* mdb, std::uint32_t pgRiga, const std::string& file) {
    void* buf = nullptr;
    int inizio = 0;
    std::size_t lunghezza = 0;
    if (mdb_find_pg_row(mdb, static_cast<int>(pgRiga), &buf, &inizio, &lunghezza) != 0 || !buf)
        Danneggiato(file, "pagina di dati lunghi illeggibile");
    inizio &= kMascheraPosizione;
    if (static_cast<std::size_t>(inizio) + lunghezza > static_cast<std::size_t>(mdb->fmt->pg_size))
        Danneggiato(file, "riga di dati lunghi fuori pagina");
    return {static_cast<const unsigned char*>(buf) + inizio, lunghezza};
}

// The bytes of a memo or OLE value, whose 12-byte head lies in the row: kept
// in the row itself, on one long-value page, or chained over several.
Blob LeggiValoreLungo(MdbHandle* mdb, const unsigned char* campo, std::size_t n, const std::string& file) {
    // An empty field gives an empty blob; a field shorter than the head is damaged.
    if (n == 0) return {};
    if (n < MDB_MEMO_OVERHEAD) Danneggiato(file, "intestazione di dati lunghi");
    const std::uint32_t intestazione = Le32(campo);
    // The low 30 bits hold the length, and the top bits pick the storage. 0x80000000 means the
    // bytes follow the head, taken only as far as the field reaches: length 5 in a 15-byte field
    // yields 3 bytes. 0x40000000 means one long-value row named by bytes 4 to 7. A zero top byte
    // means a chain of rows.
    const std::size_t lunghezza = intestazione & 0x3fffffff;
    Blob out;
    if (intestazione & 0x80000000u) {
        const std::size_t k = std::min(lunghezza, n - MDB_MEMO_OVERHEAD);
        out.assign(campo + MDB_MEMO_OVERHEAD, campo + MDB_MEMO_OVERHEAD + k);
    } else if (intestazione & 0x40000000u) {
        const RigaLval r = LeggiRigaLval(mdb, Le32(campo + 4), file);
        if (r.lunghezza < lunghezza) Danneggiato(file, "dato lungo troncato");
        out.assign(r.dati, r.dati + lunghezza);
    } else if ((intestazione & 0xff000000u) == 0) {
        out.reserve(lunghezza);
        std::uint32_t pgRiga = Le32(campo + 4);
        for (std::size_t giri = 0; out.size() < lunghezza; ++giri) {
            // A zero pointer before the length is reached breaks the chain; the count of turns is
            // capped at the length, so a chain that loops back or brings no bytes cannot run
            // forever.
            if (pgRiga == 0 || giri > lunghezza) Danneggiato(file, "catena di dati lunghi interrotta");
            const RigaLval r = LeggiRigaLval(mdb, pgRiga, file);
            if (r.lunghezza < 4) Danneggiato(file, "pagina di dati lunghi troppo corta");
            // Each row of the chain begins with the 4-byte pointer to the next one, and only the
            // rest is data; k stops at the bytes still missing, so the tail of the last row is
            // dropped.
            pgRiga = Le32(r.dati);
            const std::size_t k = std::min(r.lunghezza - 4, lunghezza - out.size());
            out.insert(out.end(), r.dati + 4, r.dati + 4 + k);
        }
    } else {
        Danneggiato(file, "tipo di dato lungo sconosciuto");
    }
    return out;
}

// from_chars rejects a leading '+', so it is skipped; a null or unparseable text gives 0.
double NumeroDaTesto(const char* testo) {
    double d = 0;
    if (!testo) return d;
    const char* inizio = testo;
    if (*inizio == '+') ++inizio;
    std::from_chars(inizio, inizio + std::strlen(inizio), d);
    return d;
}

// The value of one field of the row just cracked (its bytes in the handle's page).
Variant Valore(MdbHandle* mdb, const MdbColumn* col, const MdbField& f, const std::string& file) {
    if (col->col_type == MDB_BOOL) return Variant(!f.is_null);  // a Yes/No lives in the null mask
    if (f.is_null) return Variant();
    const int pagina = static_cast<int>(mdb->fmt->pg_size);
    // The field's start and size are checked against the page before any byte is read; the size is
    // compared with pagina - f.start, so the check cannot overflow.
    if (f.siz < 0 || f.start < 0 || f.start > pagina || f.siz > pagina - f.start) Danneggiato(file, "campo fuori pagina");
    const unsigned char* p = mdb->pg_buf + f.start;
    const std::size_t n = static_cast<std::size_t>(f.siz);
    // Each fixed-width type first checks that the field holds that many bytes.
    auto almeno = [&](std::size_t k) {
        if (n < k) Danneggiato(file, std::string("campo ") + col->name + " troppo corto");
    };
    switch (col->col_type) {
        case MDB_BYTE: almeno(1); return Variant(static_cast<std::int64_t>(p[0]));
        case MDB_INT:
            almeno(2);
            // A 16-bit signed integer, sign-extended: bytes FF FF give -1.
            return Variant(static_cast<std::int64_t>(static_cast<std::int16_t>(p[0] | p[1] << 8)));
        case MDB_LONGINT:
        case MDB_COMPLEX: almeno(4); return Variant(static_cast<std::int64_t>(static_cast<std::int32_t>(Le32(p))));
        // Money is a 64-bit integer in ten-thousandths: 123450000 gives 12345.0.
        case MDB_MONEY: almeno(8); return Variant(static_cast<double>(static_cast<std::int64_t>(Le64(p))) / 10000.0);
        case MDB_FLOAT: almeno(4); return Variant(DaSingola(LeFloat(p)));
        case MDB_DOUBLE: almeno(8); return Variant(LeDouble(p));
        case MDB_DATETIME: almeno(8); return Variant(DataOra{LeDouble(p)});
        case MDB_TEXT: return Variant(Testo(mdb, p, n));
        case MDB_MEMO: {
            const Blob b = LeggiValoreLungo(mdb, p, n, file);
            // A memo is gathered like an OLE value, then converted as text.
            return Variant(Testo(mdb, b.data(), b.size()));
        }
        case MDB_OLE: return Variant(LeggiValoreLungo(mdb, p, n, file));
        case MDB_REPID: {
            almeno(16);
            char* t = mdb_uuid_to_string(mdb->pg_buf, f.start);
            std::string s = t ? t : "";
            g_free(t);
            return Variant(std::move(s));
        }
        case MDB_NUMERIC: {
            almeno(17);
            // A numeric value is printed by the library with its scale and precision, then read
            // back as a double, so any digits beyond a double's precision are lost.
            char* t = mdb_numeric_to_string(mdb, f.start, col->col_scale, col->col_prec);
            const double d = NumeroDaTesto(t);
            g_free(t);
            return Variant(d);
        }
        // Any other type is returned as its raw bytes.
        default: return Variant(Blob(p, p + n));
    }
}

// The kinds match what Valore produces: a replication id is read as its text form, so it counts as
// text.
TipoColonnaSorgente TipoColonna(const MdbColumn* col) {
    switch (col->col_type) {
        case MDB_TEXT:
        case MDB_REPID: return TipoColonnaSorgente::Testo;
        case MDB_MEMO: return TipoColonnaSorgente::Memo;
        case MDB_BOOL: return TipoColonnaSorgente::Booleano;
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX: return TipoColonnaSorgente::Intero;
        case MDB_MONEY:
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_NUMERIC: return TipoColonnaSorgente::Reale;
        case MDB_DATETIME: return TipoColonnaSorgente::DataOra;
        case MDB_OLE:
        case MDB_BINARY: return TipoColonnaSorgente::Binario;
        default: return TipoColonnaSorgente::Altro;
    }
}

// A table definition of the handle, freed on leaving.
struct DefinizioneTabella {
    // Copying is deleted, so each definition is freed exactly once.
    MdbTableDef* t = nullptr;
    DefinizioneTabella() = default;
    DefinizioneTabella(const DefinizioneTabella&) = delete;
    DefinizioneTabella& operator=(const DefinizioneTabella&) = delete;
    ~DefinizioneTabella() {
        if (t) mdb_free_tabledef(t);
    }
};

// Matches the name without regard to case, among user tables only; the first match wins, and null
// means there is none.
MdbCatalogEntry* VoceTabella(MdbHandle* mdb, const std::string& nome) {
    const std::string cercato = Minuscolo(nome);
    for (unsigned i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && mdb_is_user_table(e) && Minuscolo(e->object_name) == cercato) return e;
    }
    return nullptr;
}

// Both the table and its columns must be read, or the file counts as damaged.
void LeggiDefinizione(MdbCatalogEntry* voce, DefinizioneTabella& def, const std::string& file) {
    def.t = mdb_read_table(voce);
    if (!def.t || !mdb_read_columns(def.t)) Danneggiato(file, std::string("tabella ") + voce->object_name);
}

class LettoreRigheMdb final : public ILettoreRighe {
public:
    // Resolves each requested name, ignoring case, to a column position in the requested order; an
    // unknown name throws invalid_argument. The flag is set last, so a constructor that throws
    // leaves it clear.
    LettoreRigheMdb(LettoreMdb::Stato& stato, MdbCatalogEntry* voce, const std::vector<std::string>& colonne)
        : stato_(stato), nome_(voce->object_name) {
        LeggiDefinizione(voce, def_, stato.file);
        MdbTableDef* t = def_.t;
        for (const auto& nome : colonne) {
            int trovata = -1;
            for (unsigned c = 0; c < t->num_cols && trovata < 0; ++c)
                if (Minuscolo(Colonna(c)->name) == Minuscolo(nome)) trovata = static_cast<int>(c);
            if (trovata < 0) throw std::invalid_argument("La tabella " + nome_ + " non ha la colonna " + nome);
            indici_.push_back(trovata);
        }
        campi_.resize(t->num_cols);
        mdb_rewind_table(t);
        stato_.lettoreAperto = true;
    }
    // Clearing the flag lets Tabella and Righe run again.
    ~LettoreRigheMdb() override { stato_.lettoreAperto = false; }

    bool Prossima(std::vector<Variant>& riga) override {
        MdbTableDef* t = def_.t;
        MdbHandle* mdb = stato_.mdb;
        if (!mdb_fetch_row(t)) {
            // The scan stops early on a page it cannot read: the table's own count tells.
            if (lette_ < t->num_rows)
                Danneggiato(stato_.file, "tabella " + nome_ + ": lette " + std::to_string(lette_) + " righe di " +
                                             std::to_string(t->num_rows));
            return false;
        }
        // lette_ counts the rows fetched, for the check against num_rows when the scan ends.
        ++lette_;
        // The fetch leaves the row's page in the handle; crack the row again to tell null from empty.
        int inizio = 0;
        std::size_t lunghezza = 0;
        // After a fetch, cur_row already points past the fetched row, so that row is cur_row - 1;
        // 0 means nothing was fetched.
        if (t->cur_row == 0 || mdb_find_row(mdb, static_cast<int>(t->cur_row - 1), &inizio, &lunghezza) != 0)
            Danneggiato(stato_.file, "tabella " + nome_ + ": riga non trovata");
        inizio &= kMascheraPosizione;
        if (mdb_crack_row(t, inizio, lunghezza, campi_.data()) <= 0)
            Danneggiato(stato_.file, "tabella " + nome_ + ": riga illeggibile");
        // The output holds one value per requested column, in the requested order.
        riga.resize(indici_.size());
        for (std::size_t i = 0; i < indici_.size(); ++i) {
            const MdbField* f = nullptr;
            // The cracked fields are searched by column number for each requested column; if
            // several match, the last one wins.
            for (const auto& c : campi_)
                if (c.colnum == indici_[i]) f = &c;
            if (!f) Danneggiato(stato_.file, "tabella " + nome_ + ": colonna mancante nella riga");
            riga[i] = Valore(mdb, Colonna(static_cast<unsigned>(indici_[i])), *f, stato_.file);
        }
        return true;
    }

private:
    MdbColumn* Colonna(unsigned c) const { return static_cast<MdbColumn*>(g_ptr_array_index(def_.t->columns, c)); }

    LettoreMdb::Stato& stato_;
    std::string nome_;
    DefinizioneTabella def_;
    std::vector<int> indici_;
    std::vector<MdbField> campi_;
    unsigned lette_ = 0;
};

}  // namespace

// Existence, file kind and read permission are checked before opening, so each failure has its own
// message; only table entries of the catalog are read.
LettoreMdb::LettoreMdb(const std::string& file) : stato_(std::make_unique<Stato>()) {
    stato_->file = file;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) throw ErroreAccess("Il file Access " + file + " non esiste");
    if (!std::filesystem::is_regular_file(file, ec))
        throw ErroreAccess(file + " non è un file Access");
    if (::access(file.c_str(), R_OK) != 0)
        throw ErroreAccess("Il file Access " + file + " non è leggibile: " + std::strerror(errno));
    stato_->mdb = mdb_open(file.c_str(), MDB_NOFLAGS);
    if (!stato_->mdb) throw ErroreAccess(file + " non è un archivio Access leggibile (danneggiato o di altro tipo)");
    if (!mdb_read_catalog(stato_->mdb, MDB_TABLE)) Danneggiato(file, "catalogo illeggibile");
}

// Stato is complete here, and its destructor closes the handle.
LettoreMdb::~LettoreMdb() = default;

// The user tables, in catalog order.
std::vector<std::string> LettoreMdb::Tabelle() {
    MdbHandle* mdb = stato_->mdb;
    std::vector<std::string> nomi;
    for (unsigned i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && mdb_is_user_table(e)) nomi.emplace_back(e->object_name);
    }
    return nomi;
}

std::optional<TabellaSorgente> LettoreMdb::Tabella(const std::string& nome) {
    // Reading a definition moves the handle's page: not while rows are read.
    if (stato_->lettoreAperto) throw std::logic_error("Un lettore di righe Access è ancora aperto");
    // An unknown table gives nullopt rather than an error.
    MdbCatalogEntry* voce = VoceTabella(stato_->mdb, nome);
    if (!voce) return std::nullopt;
    DefinizioneTabella def;
    LeggiDefinizione(voce, def, stato_->file);
    MdbTableDef* t = def.t;
    const bool jet3 = stato_->mdb->f->jet_version == MDB_VER_JET3;
    TabellaSorgente ts;
    ts.nome = voce->object_name;
    for (unsigned c = 0; c < t->num_cols; ++c) {
        const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(t->columns, c));
        ColonnaSorgente cs{col->name, TipoColonna(col), 0};
        // A text length is col_size in Jet3 files and half of it otherwise: col_size 100 gives 50.
        if (col->col_type == MDB_TEXT) cs.lunghezza = jet3 ? col->col_size : col->col_size / 2;
        ts.colonne.push_back(std::move(cs));
    }
    // The key is the first index of the primary-key type; its column numbers start at 1, and any
    // number out of range empties the key.
    mdb_read_indices(t);
    if (t->indices) {
        for (unsigned i = 0; i < t->indices->len; ++i) {
            const auto* ix = static_cast<const MdbIndex*>(g_ptr_array_index(t->indices, i));
            if (ix->index_type != kTipoChiavePrimaria) continue;
            std::vector<std::string> chiave;
            for (unsigned k = 0; k < ix->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
                const int n = ix->key_col_num[k];
                if (n < 1 || n > static_cast<int>(ts.colonne.size())) {
                    chiave.clear();
                    break;
                }
                chiave.push_back(ts.colonne[static_cast<std::size_t>(n - 1)].nome);
            }
            ts.chiave = std::move(chiave);
            break;
        }
    }
    return ts;
}

// The reader keeps a reference to this object's state, so it must be destroyed before the
// LettoreMdb that made it.
std::unique_ptr<ILettoreRighe> LettoreMdb::Righe(const std::string& tabella, const std::vector<std::string>& colonne) {
    if (stato_->lettoreAperto) throw std::logic_error("Un lettore di righe Access è ancora aperto");
    MdbCatalogEntry* voce = VoceTabella(stato_->mdb, tabella);
    if (!voce) throw std::invalid_argument("Il file Access " + stato_->file + " non ha la tabella " + tabella);
    return std::make_unique<LettoreRigheMdb>(*stato_, voce, colonne);
}

void ScriviSnapshotAccess(const std::string& fileMdb, const std::string& fileSqlite) {
    LettoreMdb sorgente(fileMdb);
    try {
        sqlite3* grezzo = nullptr;
        // The SQLite file is opened read-write without being created, so it must already exist;
        // the handle is wrapped before rc is checked, so it is freed even when opening fails.
        const int rc = sqlite3_open_v2(fileSqlite.c_str(), &grezzo, SQLITE_OPEN_READWRITE, nullptr);
        SqliteDb db(grezzo);
        if (rc != SQLITE_OK) throw std::runtime_error(grezzo ? sqlite3_errmsg(grezzo) : sqlite3_errstr(rc));
        // An exclusive lock, a journal in memory and no syncing make the bulk write faster.
        EseguiScript(db.get(), "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = MEMORY;"
                               "PRAGMA synchronous = OFF");
        for (const auto& nomeTabella : sorgente.Tabelle()) {
            const std::optional<TabellaSorgente> t = sorgente.Tabella(nomeTabella);
            if (!t) continue;
            EseguiScript(db.get(), CreazioneTabellaSorgente(*t));
            // A table without columns is only created.
            if (t->colonne.empty()) continue;
            EsitoTabella esito;
            CopiaTabella(sorgente, *t, db.get(), t->nome, esito);
            // A snapshot is whole or nothing.
            if (esito.Fallita()) throw std::runtime_error("tabella " + t->nome + ": " + esito.errore);
        }
        // Closing explicitly through release lets a failed close be reported instead of being
        // ignored.
        if (sqlite3_close(db.release()) != SQLITE_OK) throw std::runtime_error("chiusura non riuscita");
    } catch (const ErroreAccess&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error("Copia di lettura di " + fileMdb + " non riuscita: " + e.what());
    }
}

}  // namespace sorvi
