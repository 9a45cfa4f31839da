// Shared by the benchmarks: a list generated at run time (made by the
// program's own structure script, filled with prepared inserts in one
// transaction), a private folder removed at the end, the binding to the
// stand-in engine with the list as AliasListino, the plain reads through the
// SQLite C API that the ratios are measured against; the rounds that the
// ratios are measured in (Giri.h).
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Giri.h"
#include "foundation/Host.h"
#include "foundation/StrutturaListino.h"
#include "host/engine/OrvaneControllo.h"
#include "platform/DialoghiScriptati.h"

namespace sorvi::bench {

// The shape of a generated list. Primary values 1.. come first (with
// sub-tabs), then the flat ones (no sub-tabs). Below a primary value p the
// first level is characteristic 100 + p (secondarie values), the second level
// characteristic 200 + p (terziarie values, under every first-level value).
// Every code is linked to its primary value, to one value of each level, and
// to one value of each of the characteristics 4, 5 and 6 not used by the tree
// (the filter characteristics of the flat tabs, in ragni): four links per code.
struct FormaListino {
    int primarie = 0;
    int secondarie = 0;
    int terziarie = 0;
    int codiciPerPrimaria = 0;
    int piatte = 0;
    int codiciPerPiatta = 0;
    int righeCorpo = 4;  // lines of each code's body (CmpBlob)

    int Codici() const { return primarie * codiciPerPrimaria + piatte * codiciPerPiatta; }
    int Linguette() const { return primarie * (1 + secondarie + secondarie * terziarie) + piatte; }
    // The primary value of the n-th flat tab (from 0).
    int ValorePiatta(int n) const { return primarie + 1 + n; }
};

// Filter values: characteristic 4 has 8 values (codes 4001..), 5 has 12, 6 has 5.
constexpr int kCarFiltro = 4;
inline int ValoreFiltro(int car, int n) { return car * 1000 + 1 + n; }
inline int ValoriFiltro(int car) { return car == 4 ? 8 : car == 5 ? 12 : 5; }

// Model parts of the codes' filters, in turn: with the model filter "MODA"
// half of them pass.
inline const char* ModelloCodice(int i) {
    static const char* const modelli[] = {"MODA", "MODB", "MODA MODC", "MODD"};
    return modelli[i % 4];
}

inline std::string NomeCodice(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "ART%07d", i);
    return buf;
}

inline double Secondi(std::chrono::steady_clock::time_point da) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - da).count();
}

// Throws SQLite's message when rc is neither OK nor DONE.
inline void Controlla(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

class Sqlite {
public:
    explicit Sqlite(const std::string& file, int flags = SQLITE_OPEN_READWRITE) {
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) Errore();
    }
    ~Sqlite() { sqlite3_close(db_); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;
    sqlite3* get() const { return db_; }
    void Esegui(const std::string& sql) const {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Errore();
    }
    sqlite3_stmt* Prepara(const std::string& sql) const {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) Errore();
        return st;
    }
    [[noreturn]] void Errore() const { throw std::runtime_error(sqlite3_errmsg(db_)); }

private:
    sqlite3* db_ = nullptr;
};

// One prepared insert, run once per row with its values bound in order.
class Inserisci {
public:
    Inserisci(const Sqlite& db, const std::string& sql) : db_(db), st_(db.Prepara(sql)) {}
    ~Inserisci() { sqlite3_finalize(st_); }
    Inserisci(const Inserisci&) = delete;
    Inserisci& operator=(const Inserisci&) = delete;
    template <typename... T>
    void operator()(const T&... valori) {
        int i = 0;
        (Lega(++i, valori), ...);
        if (sqlite3_step(st_) != SQLITE_DONE) db_.Errore();
        sqlite3_reset(st_);
    }

private:
    void Lega(int i, int v) { sqlite3_bind_int(st_, i, v); }
    void Lega(int i, double v) { sqlite3_bind_double(st_, i, v); }
    void Lega(int i, const std::string& v) { sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    void Lega(int i, const char* v) { sqlite3_bind_text(st_, i, v, -1, SQLITE_TRANSIENT); }
    const Sqlite& db_;
    sqlite3_stmt* st_;
};

// A body of righe lines, as the host's command scripts look.
inline std::string Corpo(const std::string& codice, int righe) {
    std::string s = "SET_NAME " + codice + "\r\nCOMPONENDO 0\r\n";
    for (int r = 2; r < righe; ++r)
        s += "ELEMENTO " + std::to_string(r) + " LARGHEZZA 600 ALTEZZA 720 PROFONDITA 560 FINITURA F" +
             std::to_string(r % 7) + "\r\n";
    return s;
}

// Creates file with the structure script and fills it with forma.
inline void GeneraListino(const std::string& file, const FormaListino& f) {
    if (!CreaListinoSQLite(file, true)) throw std::runtime_error("list not created: " + file);
    Sqlite db(file);
    db.Esegui("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
    Inserisci gruppo(db, "insert into gruppi (Codice, Descrizione) values (?, ?)");
    Inserisci caratt(db, "insert into caratt (Codice, Descrizione, Gruppo, Vis) values (?, ?, 1, 1)");
    Inserisci valore(db, "insert into valori (Codice, Descrizione, Caratt, Ordine, Descr2) values (?, ?, ?, ?, ?)");
    Inserisci ragno2(db, "insert into ragni2 (CodValore, CodCaratt) values (?, ?)");
    Inserisci ragno(db, "insert into ragni (CodValore, CodCaratt) values (?, ?)");
    Inserisci composto(db,
                       "insert into composti (Codice, Modello, CmpBlob, Vis, DescrEstesa, Filtro, TipoBitMap, "
                       "Generico) values (?, '_', ?, 1, ?, ?, 'jpg', 0)");
    Inserisci infaus(db,
                     "insert into infaus (Codice, Modello, CodProduttore, XReale, YReale, ZReale, Prezzo, User1, "
                     "User2, Descr2) values (?, '_', ?, 600, 720, 560, ?, ?, ?, ?)");
    Inserisci infcomp(db, "insert into infcomp (Codice, Modello, Azioni) values (?, '_', 'E')");
    Inserisci legame(db, "insert into legami (Codice, Modello, CodCaratt, CodValori) values (?, '_', ?, ?)");
    Inserisci ordine(db, "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (?, 0, ?, ?)");

    gruppo(1, "Primario");
    caratt(1, "Primaria");
    for (int car : {4, 5, 6}) {
        caratt(car, "Filtro " + std::to_string(car));
        for (int n = 0; n < ValoriFiltro(car); ++n)
            valore(ValoreFiltro(car, n), "F" + std::to_string(car) + "-" + std::to_string(n), car, n, "");
    }
    int prossimoValore = 10000;  // values of the sub-tab levels
    std::vector<int> sec, ter;
    int codice = 0;
    auto nuovoComposto = [&](int valPri) {
        const std::string cod = NomeCodice(codice);
        const std::string des = "Articolo " + std::to_string(codice) + " anta " + std::to_string(valPri);
        composto(cod, Corpo(cod, f.righeCorpo), des, std::string(ModelloCodice(codice)) + " (M=1)");
        infaus(cod, "P" + std::to_string(codice % 97), 10.5 + codice % 1000, "U" + std::to_string(codice % 13),
               "R" + std::to_string(codice % 3), "Item " + std::to_string(codice));
        infcomp(cod);
        legame(cod, 1, valPri);
        return cod;
    };
    auto legamiFiltro = [&](const std::string& cod, int quanti) {
        for (int car = 4; car < 4 + quanti; ++car)
            legame(cod, car, ValoreFiltro(car, codice % ValoriFiltro(car)));
    };
    for (int p = 1; p <= f.primarie; ++p) {
        valore(p, "Primaria " + std::to_string(p), 1, p, "Primary " + std::to_string(p));
        const int carSec = 100 + p, carTer = 200 + p;
        caratt(carSec, "Livello 1 di " + std::to_string(p));
        caratt(carTer, "Livello 2 di " + std::to_string(p));
        ragno2(p, carSec);
        sec.clear();
        ter.clear();
        for (int s = 0; s < f.secondarie; ++s) {
            sec.push_back(++prossimoValore);
            valore(sec.back(), "S" + std::to_string(s), carSec, s, "");
            if (f.terziarie > 0) ragno2(sec.back(), carTer);
        }
        for (int t = 0; t < f.terziarie; ++t) {
            ter.push_back(++prossimoValore);
            valore(ter.back(), "T" + std::to_string(t), carTer, t, "");
        }
        for (int k = 0; k < f.codiciPerPrimaria; ++k, ++codice) {
            const std::string cod = nuovoComposto(p);
            int links = 1;
            if (!sec.empty()) {
                const auto s = static_cast<std::size_t>(k) % sec.size();
                legame(cod, carSec, sec[s]);
                ++links;
                if (!ter.empty()) {
                    legame(cod, carTer, ter[(static_cast<std::size_t>(k) / sec.size()) % ter.size()]);
                    ++links;
                }
            }
            legamiFiltro(cod, 4 - links);
        }
    }
    for (int n = 0; n < f.piatte; ++n) {
        const int v = f.ValorePiatta(n);
        valore(v, "Piatta " + std::to_string(n), 1, v, "Flat " + std::to_string(n));
        for (int car : {4, 5, 6}) ragno(v, car);
        for (int k = 0; k < f.codiciPerPiatta; ++k, ++codice) {
            const std::string cod = nuovoComposto(v);
            legamiFiltro(cod, 3);
            ordine(v, cod, f.codiciPerPiatta - k);  // the order runs backwards
        }
    }
    db.Esegui("COMMIT");
}

// A private folder for the run, removed with everything in it at the end.
class CartellaBench {
public:
    explicit CartellaBench(const char* nome) {
        std::string modello = (std::filesystem::temp_directory_path() / (std::string(nome) + "XXXXXX")).string();
        if (!::mkdtemp(modello.data())) throw std::runtime_error("no temporary folder");
        cartella_ = modello + "/";
    }
    ~CartellaBench() {
        std::error_code ec;
        std::filesystem::remove_all(cartella_, ec);
    }
    CartellaBench(const CartellaBench&) = delete;
    CartellaBench& operator=(const CartellaBench&) = delete;
    const std::string& operator()() const { return cartella_; }

private:
    std::string cartella_;
};

// The stand-in engine bound as the host, with no message box answered: any
// box a step shows is recorded and reported as a failure.
class HostBench {
public:
    HostBench() {
        ctl_ = CaricaControlloMotore();
        if (!ctl_) throw std::runtime_error("the stand-in engine liborvane.so cannot be loaded");
        ctl_->Azzera();
        CaricaHost();
    }
    ~HostBench() {
        ScaricaHost();
        ctl_->Azzera();
    }
    HostBench(const HostBench&) = delete;
    HostBench& operator=(const HostBench&) = delete;

    ControlloMotore& Motore() { return *ctl_; }
    // The host's main list is now file.
    void Listino(const std::string& file) { ctl_->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + file); }
    // Throws when a message box was shown.
    void NessunMessaggio() const {
        if (!dialoghi_.Inattese().empty()) throw std::runtime_error("message box: " + dialoghi_.Inattese().front());
    }

private:
    ControlloMotore* ctl_ = nullptr;
    DialoghiScriptati dialoghi_;
};

// Steps through every row of sql reading each column as the loader's types
// would (numbers as numbers, the rest as text); answers the number of rows.
inline long LeggiRighe(const Sqlite& db, const std::string& sql, long& byte) {
    sqlite3_stmt* st = db.Prepara(sql);
    long righe = 0;
    const int nc = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++righe;
        for (int c = 0; c < nc; ++c) {
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: byte += sqlite3_column_int64(st, c) != 0; break;
                case SQLITE_FLOAT: byte += sqlite3_column_double(st, c) != 0; break;
                case SQLITE_NULL: break;
                default:
                    sqlite3_column_text(st, c);
                    byte += sqlite3_column_bytes(st, c);
            }
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) db.Errore();
    return righe;
}

}  // namespace sorvi::bench
