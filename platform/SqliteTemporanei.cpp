#include "platform/SqliteTemporanei.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <mutex>

namespace sorvi {

namespace {

// Static TLS even where this code is loaded at run time: the leak checker
// trips over the dynamic TLS a loaded module's thread variables would take.
[[gnu::tls_model("initial-exec")]] thread_local std::int64_t limiteFilo = LimiteTemporaneiIniziale;
[[gnu::tls_model("initial-exec")]] thread_local bool rifiutatoFilo = false;

constexpr int kTemporanei =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

// One wrapper per underlying file system: the default one may change while
// the process runs (a test's own file system, for one).
struct Involucro {
    sqlite3_vfs vfs{};
    sqlite3_vfs* sotto = nullptr;
    char nome[64] = {};
};

sqlite3_vfs* Sotto(sqlite3_vfs* v) { return static_cast<Involucro*>(v->pAppData)->sotto; }

// A temporary file: our methods over the underlying file, which follows it in memory.
struct FileLimitato {
    sqlite3_file proprio;
    std::int64_t limite;
};

sqlite3_file* Vero(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<FileLimitato*>(f) + 1); }

int Chiudi(sqlite3_file* f) { return Vero(f)->pMethods->xClose(Vero(f)); }
int Leggi(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return Vero(f)->pMethods->xRead(Vero(f), p, n, o); }
int Scrivi(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (o + n > reinterpret_cast<FileLimitato*>(f)->limite) {
        rifiutatoFilo = true;
        return SQLITE_FULL;
    }
    return Vero(f)->pMethods->xWrite(Vero(f), p, n, o);
}
int Tronca(sqlite3_file* f, sqlite3_int64 n) { return Vero(f)->pMethods->xTruncate(Vero(f), n); }
int Sincronizza(sqlite3_file* f, int m) { return Vero(f)->pMethods->xSync(Vero(f), m); }
int Dimensione(sqlite3_file* f, sqlite3_int64* n) { return Vero(f)->pMethods->xFileSize(Vero(f), n); }
int Blocca(sqlite3_file* f, int l) { return Vero(f)->pMethods->xLock(Vero(f), l); }
int Sblocca(sqlite3_file* f, int l) { return Vero(f)->pMethods->xUnlock(Vero(f), l); }
int Riservato(sqlite3_file* f, int* r) { return Vero(f)->pMethods->xCheckReservedLock(Vero(f), r); }
int Controllo(sqlite3_file* f, int op, void* a) { return Vero(f)->pMethods->xFileControl(Vero(f), op, a); }
int Settore(sqlite3_file* f) { return Vero(f)->pMethods->xSectorSize(Vero(f)); }
int Caratteristiche(sqlite3_file* f) { return Vero(f)->pMethods->xDeviceCharacteristics(Vero(f)); }

// Version 1: temporary files use neither shared memory nor memory mapping.
const sqlite3_io_methods kMetodi = {1,       Chiudi,      Leggi,     Scrivi,    Tronca,  Sincronizza,
                                    Dimensione, Blocca, Sblocca, Riservato, Controllo, Settore,
                                    Caratteristiche, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int Apri(sqlite3_vfs* v, sqlite3_filename nome, sqlite3_file* f, int flags, int* uscita) {
    sqlite3_vfs* sotto = Sotto(v);
    // Any other file is the underlying system's own, in place.
    if (!(flags & kTemporanei)) return sotto->xOpen(sotto, nome, f, flags, uscita);
    auto* l = reinterpret_cast<FileLimitato*>(f);
    l->proprio.pMethods = nullptr;
    l->limite = limiteFilo;
    sqlite3_file* vero = Vero(f);
    vero->pMethods = nullptr;
    const int rc = sotto->xOpen(sotto, nome, vero, flags, uscita);
    if (rc != SQLITE_OK) {
        if (vero->pMethods) vero->pMethods->xClose(vero);
        return rc;
    }
    l->proprio.pMethods = &kMetodi;
    return SQLITE_OK;
}

int Elimina(sqlite3_vfs* v, const char* n, int s) { return Sotto(v)->xDelete(Sotto(v), n, s); }
int Accesso(sqlite3_vfs* v, const char* n, int f, int* r) { return Sotto(v)->xAccess(Sotto(v), n, f, r); }
int Completo(sqlite3_vfs* v, const char* n, int k, char* o) { return Sotto(v)->xFullPathname(Sotto(v), n, k, o); }
void* ApriLib(sqlite3_vfs* v, const char* n) { return Sotto(v)->xDlOpen(Sotto(v), n); }
void ErroreLib(sqlite3_vfs* v, int k, char* o) { Sotto(v)->xDlError(Sotto(v), k, o); }
void (*SimboloLib(sqlite3_vfs* v, void* h, const char* s))(void) { return Sotto(v)->xDlSym(Sotto(v), h, s); }
void ChiudiLib(sqlite3_vfs* v, void* h) { Sotto(v)->xDlClose(Sotto(v), h); }
int Caso(sqlite3_vfs* v, int k, char* o) { return Sotto(v)->xRandomness(Sotto(v), k, o); }
int Dormi(sqlite3_vfs* v, int us) { return Sotto(v)->xSleep(Sotto(v), us); }
int Ora(sqlite3_vfs* v, double* t) { return Sotto(v)->xCurrentTime(Sotto(v), t); }
int UltimoErrore(sqlite3_vfs* v, int k, char* o) {
    return Sotto(v)->xGetLastError ? Sotto(v)->xGetLastError(Sotto(v), k, o) : 0;
}
int Ora64(sqlite3_vfs* v, sqlite3_int64* t) { return Sotto(v)->xCurrentTimeInt64(Sotto(v), t); }

// Fills i as a wrapper of sotto, under a name of its own: each copy of this
// code in the process (the plug-in beside a program) registers its own.
bool Avvolgi(Involucro& i, sqlite3_vfs* sotto) {
    i.sotto = sotto;
    std::snprintf(i.nome, sizeof i.nome, "sorvi-temporanei-limitati-%p", static_cast<void*>(&i));
    sqlite3_vfs& v = i.vfs;
    v.iVersion = 2;
    v.szOsFile = static_cast<int>(sizeof(FileLimitato)) + sotto->szOsFile;
    v.mxPathname = sotto->mxPathname;
    v.zName = i.nome;
    v.pAppData = &i;
    v.xOpen = Apri;
    v.xDelete = Elimina;
    v.xAccess = Accesso;
    v.xFullPathname = Completo;
    v.xDlOpen = ApriLib;
    v.xDlError = ErroreLib;
    v.xDlSym = SimboloLib;
    v.xDlClose = ChiudiLib;
    v.xRandomness = Caso;
    v.xSleep = Dormi;
    v.xCurrentTime = Ora;
    v.xGetLastError = UltimoErrore;
    v.xCurrentTimeInt64 = sotto->iVersion >= 2 && sotto->xCurrentTimeInt64 ? Ora64 : nullptr;
    return sqlite3_vfs_register(&v, 0) == SQLITE_OK;
}

// The wrappers live in this code's own storage and leave SQLite's list when
// this code is unloaded or the process ends, so SQLite never keeps a pointer
// to memory or code that is gone. Connections closed later at the end of the
// process still reach them: the storage stays until the process is gone.
class Involucri {
public:
    ~Involucri() {
        std::lock_guard<std::mutex> l(mutex_);
        for (std::size_t k = 0; k < usati_; ++k) sqlite3_vfs_unregister(&tutti_[k].vfs);
        finiti_ = true;
    }
    // The wrapper of sotto; nothing past the last slot or once this code ends.
    const char* Di(sqlite3_vfs* sotto) {
        std::lock_guard<std::mutex> l(mutex_);
        if (finiti_) return nullptr;
        for (std::size_t k = 0; k < usati_; ++k)
            if (tutti_[k].sotto == sotto) return tutti_[k].nome;
        if (usati_ == tutti_.size() || !Avvolgi(tutti_[usati_], sotto)) return nullptr;
        return tutti_[usati_++].nome;
    }

private:
    std::mutex mutex_;
    std::array<Involucro, 8> tutti_{};
    std::size_t usati_ = 0;
    bool finiti_ = false;
};

}  // namespace

const char* VfsTemporaneiLimitati() {
    static Involucri involucri;
    sqlite3_vfs* sotto = sqlite3_vfs_find(nullptr);
    return sotto ? involucri.Di(sotto) : nullptr;
}

void ImpostaLimiteTemporanei(std::int64_t byte) { limiteFilo = byte; }

bool TemporaneiRifiutati() {
    const bool r = rifiutatoFilo;
    rifiutatoFilo = false;
    return r;
}

}  // namespace sorvi
