// A fault seam at the SQLite layer for tests: a VFS wrapping the default one,
// made the default while it lives, that fails the Nth write, sync or truncate
// (counted over every file SQLite opens) with the error chosen, or the Nth
// statement run on any connection opened while it lives.
//
// Statements are reached through each connection's own hooks, set by an
// automatic extension on every open: SQLITE_TRACE_STMT marks each start of a
// run (so a statement prepared once and stepped again after a reset counts
// every time, which an authorizer, called only at prepare, would miss), and a
// progress handler called every instruction interrupts the marked run before
// it changes anything; inside a transaction SQLite then rolls it back, as it
// does for a real interruption.
#pragma once

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>

#include "foundation/UnitQrListino.h"

namespace sorvi::prova {

// What the planned fault hits: a file operation (write, sync, truncate) or a
// statement run.
enum class Colpo { File, Istruzione };

// A name for a test's trace.
inline const char* NomeColpo(Colpo c) { return c == Colpo::File ? "file operation" : "statement"; }

class VfsGuasto {
public:
    // Registers the shim as the default VFS; connections opened from now use it.
    VfsGuasto() {
        base_ = sqlite3_vfs_find(nullptr);
        if (!base_) throw std::runtime_error("no default VFS");
        vfs_ = *base_;
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
        vfs_.zName = "sorvi-guasto";
        vfs_.pAppData = this;
        vfs_.xOpen = &Apri;
        Attuale() = this;
        if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK) throw std::runtime_error("VFS not registered");
        if (sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Aggancia)) != SQLITE_OK)
            throw std::runtime_error("statement hooks not registered");
        // A list's connection puts its own progress handler in place of ours: it asks ours first.
        ImpostaProgressoProva(&Avanza);
    }
    // Gives the default back to the VFS it wraps.
    ~VfsGuasto() {
        ImpostaProgressoProva(nullptr);
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Aggancia));
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
        Attuale() = nullptr;
    }
    VfsGuasto(const VfsGuasto&) = delete;
    VfsGuasto& operator=(const VfsGuasto&) = delete;

    // Fails the nth write, sync or truncate from now (1 = the next one) with
    // errore, or with colpo Istruzione interrupts the nth statement run on a
    // connection opened while the seam lives; n = 0 fails none. Resets the count.
    void Guasta(int n, int errore = SQLITE_IOERR, Colpo colpo = Colpo::File) {
        soglia_ = n;
        errore_ = errore;
        colpo_ = colpo;
        contati_ = 0;
        scattato_ = false;
        interrompi_ = false;
    }
    // True when the planned failure was given.
    bool Scattato() const { return scattato_; }

private:
    // Our file: the wrapped file follows it in the same block.
    struct File {
        sqlite3_file base;
        sqlite3_file* sotto() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static VfsGuasto*& Attuale() {
        static VfsGuasto* v = nullptr;
        return v;
    }
    static sqlite3_file* Sotto(sqlite3_file* f) { return reinterpret_cast<File*>(f)->sotto(); }

    // True when this counted operation of kind colpo is the one to fail.
    bool Conta(Colpo colpo = Colpo::File) {
        if (soglia_ <= 0 || scattato_ || colpo != colpo_) return false;
        if (++contati_ < soglia_) return false;
        scattato_ = true;
        return true;
    }
    // The hooks of every new connection.
    static int Aggancia(sqlite3* db, const char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &Inizio, nullptr);
        sqlite3_progress_handler(db, 1, &Avanza, nullptr);
        return SQLITE_OK;
    }
    // A statement starts (trigger programs, whose text opens with "--", are
    // part of the statement that fired them).
    static int Inizio(unsigned, void*, void*, void* testo) {
        const char* t = static_cast<const char*>(testo);
        VfsGuasto* v = Attuale();
        if (v && !(t && t[0] == '-' && t[1] == '-') && v->Conta(Colpo::Istruzione)) v->interrompi_ = true;
        return 0;
    }
    // Interrupts the marked run at its first step.
    static int Avanza(void*) {
        VfsGuasto* v = Attuale();
        if (!v || !v->interrompi_) return 0;
        v->interrompi_ = false;
        return 1;
    }
    static int Errore(int codiceIo) {
        const int e = Attuale()->errore_;
        return e == SQLITE_IOERR ? codiceIo : e;
    }

    static int Apri(sqlite3_vfs* vfs, const char* nome, sqlite3_file* f, int flag, int* flagUscita) {
        auto* self = static_cast<VfsGuasto*>(vfs->pAppData);
        auto* file = reinterpret_cast<File*>(f);
        std::memset(file, 0, sizeof(File));
        const int rc = self->base_->xOpen(self->base_, nome, file->sotto(), flag, flagUscita);
        if (rc == SQLITE_OK && file->sotto()->pMethods) {
            self->metodi_ = *file->sotto()->pMethods;
            self->metodi_.xClose = &Chiudi;
            self->metodi_.xRead = &Leggi;
            self->metodi_.xWrite = &Scrivi;
            self->metodi_.xTruncate = &Tronca;
            self->metodi_.xSync = &Sincronizza;
            self->metodi_.xFileSize = &Dimensione;
            self->metodi_.xLock = &Blocca;
            self->metodi_.xUnlock = &Sblocca;
            self->metodi_.xCheckReservedLock = &Riservato;
            self->metodi_.xFileControl = &Controllo;
            self->metodi_.xSectorSize = &Settore;
            self->metodi_.xDeviceCharacteristics = &Caratteristiche;
            if (self->metodi_.iVersion > 1) {
                self->metodi_.xShmMap = &ShmMap;
                self->metodi_.xShmLock = &ShmLock;
                self->metodi_.xShmBarrier = &ShmBarrier;
                self->metodi_.xShmUnmap = &ShmUnmap;
            }
            if (self->metodi_.iVersion > 2) {
                self->metodi_.iVersion = 2;  // no memory mapping through the shim
            }
            file->base.pMethods = &self->metodi_;
        }
        return rc;
    }
    static int Chiudi(sqlite3_file* f) { return Sotto(f)->pMethods->xClose(Sotto(f)); }
    static int Leggi(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Sotto(f)->pMethods->xRead(Sotto(f), b, n, o); }
    static int Scrivi(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        if (Attuale()->Conta()) return Errore(SQLITE_IOERR_WRITE);
        return Sotto(f)->pMethods->xWrite(Sotto(f), b, n, o);
    }
    static int Tronca(sqlite3_file* f, sqlite3_int64 n) {
        if (Attuale()->Conta()) return Errore(SQLITE_IOERR_TRUNCATE);
        return Sotto(f)->pMethods->xTruncate(Sotto(f), n);
    }
    static int Sincronizza(sqlite3_file* f, int flag) {
        if (Attuale()->Conta()) return Errore(SQLITE_IOERR_FSYNC);
        return Sotto(f)->pMethods->xSync(Sotto(f), flag);
    }
    static int Dimensione(sqlite3_file* f, sqlite3_int64* n) { return Sotto(f)->pMethods->xFileSize(Sotto(f), n); }
    static int Blocca(sqlite3_file* f, int l) { return Sotto(f)->pMethods->xLock(Sotto(f), l); }
    static int Sblocca(sqlite3_file* f, int l) { return Sotto(f)->pMethods->xUnlock(Sotto(f), l); }
    static int Riservato(sqlite3_file* f, int* r) { return Sotto(f)->pMethods->xCheckReservedLock(Sotto(f), r); }
    static int Controllo(sqlite3_file* f, int op, void* a) { return Sotto(f)->pMethods->xFileControl(Sotto(f), op, a); }
    static int Settore(sqlite3_file* f) { return Sotto(f)->pMethods->xSectorSize(Sotto(f)); }
    static int Caratteristiche(sqlite3_file* f) { return Sotto(f)->pMethods->xDeviceCharacteristics(Sotto(f)); }
    static int ShmMap(sqlite3_file* f, int i, int n, int s, void volatile** p) {
        return Sotto(f)->pMethods->xShmMap(Sotto(f), i, n, s, p);
    }
    static int ShmLock(sqlite3_file* f, int o, int n, int fl) { return Sotto(f)->pMethods->xShmLock(Sotto(f), o, n, fl); }
    static void ShmBarrier(sqlite3_file* f) { Sotto(f)->pMethods->xShmBarrier(Sotto(f)); }
    static int ShmUnmap(sqlite3_file* f, int d) { return Sotto(f)->pMethods->xShmUnmap(Sotto(f), d); }

    sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods metodi_{};
    int soglia_ = 0, errore_ = SQLITE_IOERR, contati_ = 0;
    Colpo colpo_ = Colpo::File;
    bool scattato_ = false, interrompi_ = false;
};

}  // namespace sorvi::prova
