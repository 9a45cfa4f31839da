// The copy of a list into SQLite against SQLite's own backup of the same file,
// on a list generated here: 50,000 codes with a 20 KB picture each.
// SORVI_BENCH_CODICI changes the number of codes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ListinoBench.h"
#include "foundation/ConvertiSQLite.h"
#include "foundation/StrutturaListino.h"

namespace fs = std::filesystem;
using namespace sorvi;
using namespace sorvi::bench;

namespace {

// 20 × 1024 = 20,480 bytes per picture; with the default 50,000 codes the pictures alone come to
// 1,024,000,000 bytes, about 1,024 MB, most of the file size printed by main.
constexpr std::size_t kPicture = 20 * 1024;

// Paths shared by main and the benchmark functions, which receive only the benchmark state; main
// fills all three before the runs start.
struct Ambiente {
    std::string cartella, listino, copia;
};
// A single instance, built on first call and returned by reference, so every function reads the
// paths main wrote.
Ambiente& Amb() {
    static Ambiente a;
    return a;
}

// The list: composti with a picture each, infaus, one label per code.
void Genera(const std::string& file, int codici) {
    // The rows below go into composti, infaus and legami, so the empty list made here must already
    // hold those tables.
    if (!CreaListinoSQLite(file, false)) throw std::runtime_error("list not created");
    sqlite3* db = nullptr;
    Controlla(sqlite3_open(file.c_str(), &db), db);
    // Journal and sync off with one open transaction keep the untimed generation quick; the file
    // is rebuilt on every start, so losing it midway costs only a rerun.
    Controlla(sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *comp = nullptr, *inf = nullptr, *leg = nullptr;
    Controlla(sqlite3_prepare_v2(db,
                                 "insert into composti (Codice, Modello, BitMap, CmpBlob, Vis, DescrEstesa, "
                                 "DataCreazione, TipoBitMap, Generico) values (?, 'STD', ?, 'linea 1', 1, ?, "
                                 "'2024-03-05 10:20:30', 'JPG', 0)",
                                 -1, &comp, nullptr),
              db);
    Controlla(sqlite3_prepare_v2(db, "insert into infaus (Codice, Modello, Prezzo, XReale) values (?, 'STD', ?, 10)", -1,
                                 &inf, nullptr),
              db);
    Controlla(sqlite3_prepare_v2(db, "insert into legami (Codice, Modello, CodCaratt, CodValori) values (?, 'STD', 1, 1)",
                                 -1, &leg, nullptr),
              db);
    // Byte i holds the low 8 bits of i × 31 + 7: byte 9 holds 286 − 256 = 30.
    std::vector<unsigned char> picture(kPicture);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<unsigned char>(i * 31 + 7);
    for (int i = 0; i < codici; ++i) {
        const std::string codice = "COD" + std::to_string(100000 + i);
        const std::string descrizione = "Articolo " + codice;
        // Writes 15 zero-padded digits and a terminating NUL over the first 16 bytes: code 42 gets
        // 000000000000042, while the rest of the pattern stays shared.
        std::snprintf(reinterpret_cast<char*>(picture.data()), 16, "%015d", i);  // each picture its own
        // SQLITE_STATIC makes SQLite use these buffers without copying them, so codice,
        // descrizione and picture must stay unchanged until the step; they change only on the next
        // iteration.
        sqlite3_bind_text(comp, 1, codice.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_blob(comp, 2, picture.data(), static_cast<int>(picture.size()), SQLITE_STATIC);
        sqlite3_bind_text(comp, 3, descrizione.c_str(), -1, SQLITE_STATIC);
        Controlla(sqlite3_step(comp), db);
        // Reset lets the statement run again; the next iteration rebinds every parameter it uses.
        sqlite3_reset(comp);
        sqlite3_bind_text(inf, 1, codice.c_str(), -1, SQLITE_STATIC);
        // The price grows with the code: code 0 gets 10.5, code 3 gets 13.5.
        sqlite3_bind_double(inf, 2, 10.5 + i);
        Controlla(sqlite3_step(inf), db);
        sqlite3_reset(inf);
        sqlite3_bind_text(leg, 1, codice.c_str(), -1, SQLITE_STATIC);
        Controlla(sqlite3_step(leg), db);
        sqlite3_reset(leg);
    }
    sqlite3_finalize(comp);
    sqlite3_finalize(inf);
    sqlite3_finalize(leg);
    // Every code's three rows become visible together in this single commit.
    Controlla(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The error_code overloads make a missing file a no-op instead of an exception; the -journal file
// is the rollback journal SQLite can leave beside a database.
void Rimuovi(const std::string& file) {
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(file + "-journal", ec);
}

// The first lambda deletes any earlier copy so the conversion writes a new file; the second
// converts the generated list, opened through its sqlite connection string, into the copy.
void BM_ConvertiInSQLite(benchmark::State& state) {
    const Ambiente& a = Amb();
    Misura(
        state, [&] { Rimuovi(a.copia); },
        [&] {
            const EsitoConversione e = ConvertiInSQLite("Provider=sqlite;Database=" + a.listino, a.copia);
            // A failed conversion marks the benchmark as errored with the conversion's own
            // message.
            if (!e.Riuscito()) state.SkipWithError(e.Testo().c_str());
        });
    // Leaves no copy behind after the last run.
    Rimuovi(a.copia);
}

void BM_BackupSqlite(benchmark::State& state) {
    const Ambiente& a = Amb();
    Misura(
        state, [&] { Rimuovi(a.copia); },
        [&] {
            sqlite3 *da = nullptr, *a2 = nullptr;
            // The source is opened read-only; the target is opened with sqlite3_open, which
            // creates it when missing.
            sqlite3_open_v2(a.listino.c_str(), &da, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_open(a.copia.c_str(), &a2);
            sqlite3_backup* b = sqlite3_backup_init(a2, "main", da, "main");
            // One step with −1 copies every page at once and returns SQLITE_DONE only when the
            // copy is complete; a null handle from init is counted as a failure.
            const int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
            // The backup is finished before either connection closes, and the target is closed
            // before the source.
            sqlite3_backup_finish(b);
            sqlite3_close(a2);
            sqlite3_close(da);
            if (rc != SQLITE_DONE) state.SkipWithError("backup failed");
        });
    Rimuovi(a.copia);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* n = std::getenv("SORVI_BENCH_CODICI");
    // atoi gives 0 for a non-numeric value, which produces a list with no codes.
    const int codici = n ? std::atoi(n) : 50000;
    Ambiente& a = Amb();
    int esito = 0;
    try {
        CartellaBench cartella("bench_copia");
        a.cartella = cartella();
        a.listino = a.cartella + "listino.sqlite";
        a.copia = a.cartella + "copia.sqlite";
        // Only the generation is timed here; the benchmarks time themselves.
        const auto inizio = std::chrono::steady_clock::now();
        Genera(a.listino, codici);
        std::printf("List of %d codes with %zu-byte pictures: %.0f MB, generated in %.1f s\n", codici, kPicture,
                    static_cast<double>(fs::file_size(a.listino)) / 1e6,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count());
        Giri t({{"BM_BackupSqlite", BM_BackupSqlite}, {"BM_ConvertiInSQLite", BM_ConvertiInSQLite}});
        t.Esegui();
        // The title puts the conversion over the backup; the last text is printed with it as a
        // label.
        t.Stampa("copy / sqlite3 backup", "BM_ConvertiInSQLite", "BM_BackupSqlite", "  (goal: within 3)");
    } catch (const std::exception& e) {
        // Any exception from generation or setup ends with status 1, and Shutdown still runs.
        std::fprintf(stderr, "bench_copia: %s\n", e.what());
        esito = 1;
    }
    benchmark::Shutdown();
    return esito;
}
