// The Excel import of articles against the same inserts run through the
// SQLite API in one transaction, on a workbook of 10,000 rows made once at
// start (SORVI_BENCH_RIGHE changes the number of rows). The import reads the
// workbook, builds the tree and writes each row in a transaction of its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "ListinoBench.h"
#include "foundation/Avanzamento.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "interchange/CartellaExcel.h"
#include "interchange/ImportaExcel.h"
#include "platform/Processi.h"

namespace fs = std::filesystem;
using namespace sorvi;
using namespace sorvi::bench;

namespace {

// Paths and the row count shared by main and the benchmark functions; main sets them before any
// run.
struct Ambiente {
    std::string cartella, cartellaExcel, modello, listino;
    // Replaced by SORVI_BENCH_RIGHE in main before the workbook is made.
    int righe = 10000;
};
// A single instance, built on first call, so every function sees the values main wrote.
Ambiente& Amb() {
    static Ambiente a;
    return a;
}

// The workbook: code, element, description and three levels that repeat in runs, as price lists do.
void GeneraCartella(const std::string& file, int righe) {
    const std::string script = file + ".py";
    // The ofstream is a temporary, so the script is flushed and closed at the end of this
    // statement, before python3 runs it. Row 1234 becomes ART001234, ARCH2, Articolo numero 1234,
    // Famiglia 2, Serie 24, Finitura 123, F1: the three levels change every 500, 50 and 10 rows.
    std::ofstream(script) << "import openpyxl\n"
                             "wb = openpyxl.Workbook()\nws = wb.active\nws.title = 'Articoli'\n"
                             "ws.append(['c_articolo', 'c_archetipo', 'ds_articolo', 'primaria', 'secondaria', "
                             "'terzo_livello', 'filtro'])\n"
                             "for i in range("
                          << righe
                          << "):\n"
                             "    ws.append(['ART%06d' % i, 'ARCH%d' % (i % 7), 'Articolo numero %d' % i, "
                             "'Famiglia %d' % (i // 500), 'Serie %d' % (i // 50), 'Finitura %d' % (i // 10), "
                             "'F%d' % (i % 3)])\n"
                             "wb.save('"
                          << file << "')\n";
    // Needs /usr/bin/python3 with openpyxl; a process that does not start or exits non-zero throws
    // with the process's error text.
    const EsitoProcesso e = EseguiProgramma({"/usr/bin/python3", script});
    if (!e.avviato || e.codice != 0) throw std::runtime_error("workbook not made: " + e.errore);
}

void CopiaModello() {
    const Ambiente& a = Amb();
    // Each run starts from the same empty list made once in main, overwriting the file the
    // previous run filled.
    fs::copy_file(a.modello, a.listino, fs::copy_options::overwrite_existing);
}

void BM_ImportaExcel(benchmark::State& state) {
    Ambiente& a = Amb();
    std::unique_ptr<TDMMain> dm;
    Misura(
        state,
        [&] {
            // The previous data module is destroyed before the file under it is overwritten, then
            // a new one connects to the fresh copy.
            dm.reset();
            CopiaModello();
            dm = std::make_unique<TDMMain>();
            dm->SettaConnessione("Provider=sqlite;Database=" + a.listino, 0);
            if (!dm->Connetti()) state.SkipWithError("list not opened");
        },
        [&] {
            OpzioniImportaExcel o;
            o.azione = "A";
            o.chiediLog = false;
            const EsitoImportazione e = ImportaExcel(*dm, a.cartellaExcel, o, AvanzamentoMuto());
            // The import counts as failed unless it reports success and imported exactly one
            // article per workbook row.
            if (!e.esito.Riuscito() || e.TotaleImportati != a.righe)
                state.SkipWithError(("import failed: " + e.esito.testo).c_str());
        });
}

// The rows the import writes, through prepared statements in one transaction: compound with
// its body, infcomp, three links.
void BM_InsertSqlite(benchmark::State& state) {
    Ambiente& a = Amb();
    // CopiaModello resets the list before each run, as in the import.
    Misura(state, CopiaModello, [&] {
        sqlite3* db = nullptr;
        Controlla(sqlite3_open(a.listino.c_str(), &db), db);
        Controlla(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        sqlite3_stmt *comp = nullptr, *inf = nullptr, *leg = nullptr;
        Controlla(sqlite3_prepare_v2(db,
                                     "insert into composti (Codice, Modello, DescrEstesa, Filtro, CmpBlob, "
                                     "DataCreazione) values (?, '_', ?, ?, ?, '2024-01-01 00:00:00')",
                                     -1, &comp, nullptr),
                  db);
        Controlla(sqlite3_prepare_v2(db, "insert into infcomp (Codice, Modello, Azioni) values (?, '_', 'A')", -1,
                                     &inf, nullptr),
                  db);
        Controlla(sqlite3_prepare_v2(db, "insert into legami (Codice, Modello, CodCaratt, CodValori) values (?, '_', ?, ?)",
                                     -1, &leg, nullptr),
                  db);
        // Each row makes five inserts (compound, infcomp, three links), so 10,000 rows write
        // 50,000 rows in one transaction.
        for (int i = 0; i < a.righe; ++i) {
            char codice[32];
            std::snprintf(codice, sizeof codice, "ART%06d", i);
            const std::string descrizione = "Articolo numero " + std::to_string(i);
            // The element name cycles like the workbook's c_archetipo column: row 1234 names
            // ARCH2.
            const std::string corpo = "//Importato\r\nPATH 1\r\nPUSH\r\nCOMPONENDO 1\r\nELEMENTO ARCH" +
                                      std::to_string(i % 7) + "\r\nSTRUTTURA\r\nSet_s \\0\r\nCOMPONENDO 0\r\nPOP\r\n";
            // SQLITE_TRANSIENT makes SQLite copy each value, so the local buffers may change after
            // binding.
            sqlite3_bind_text(comp, 1, codice, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(comp, 2, descrizione.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(comp, 3, "F1", -1, SQLITE_STATIC);
            sqlite3_bind_blob(comp, 4, corpo.data(), static_cast<int>(corpo.size()), SQLITE_TRANSIENT);
            Controlla(sqlite3_step(comp), db);
            sqlite3_reset(comp);
            sqlite3_bind_text(inf, 1, codice, -1, SQLITE_TRANSIENT);
            Controlla(sqlite3_step(inf), db);
            sqlite3_reset(inf);
            // Link l has CodCaratt l + 1 and a value that changes every 500, 50 and 10 rows, as
            // the three workbook levels do: row 1234 gets 3, 25 and 124.
            for (int l = 0; l < 3; ++l) {
                sqlite3_bind_text(leg, 1, codice, -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(leg, 2, l + 1);
                sqlite3_bind_int(leg, 3, 1 + i / (l == 0 ? 500 : l == 1 ? 50 : 10));
                Controlla(sqlite3_step(leg), db);
                sqlite3_reset(leg);
            }
        }
        sqlite3_finalize(comp);
        sqlite3_finalize(inf);
        sqlite3_finalize(leg);
        // Nothing is visible until this single commit, unlike the import, which commits row by
        // row.
        Controlla(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_close(db);
    });
}

// The part of the import that reads the workbook: opening it and reading its sheet.
void BM_LeggiCartella(benchmark::State& state) {
    Misura(state, [&] {
        TCartellaExcel c = TCartellaExcel::Apri(Amb().cartellaExcel);
        // DoNotOptimize keeps the row count, and so the read, from being discarded.
        benchmark::DoNotOptimize(c.Foglio("Articoli").NumeroRighe());
    });
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Ambiente& a = Amb();
    // atoi gives 0 for a non-numeric value.
    if (const char* n = std::getenv("SORVI_BENCH_RIGHE")) a.righe = std::atoi(n);
    int esito = 0;
    try {
        CartellaBench cartella("bench_excel");
        a.cartella = cartella();
        a.cartellaExcel = a.cartella + "articoli.xlsx";
        a.modello = a.cartella + "modello.sqlite";
        a.listino = a.cartella + "listino.sqlite";
        // The first interval covers the workbook and the empty model list; the second covers one
        // open and sheet read.
        const auto inizio = std::chrono::steady_clock::now();
        GeneraCartella(a.cartellaExcel, a.righe);
        if (!CreaListinoSQLite(a.modello, false)) throw std::runtime_error("list not created");
        const auto lettura = std::chrono::steady_clock::now();
        TCartellaExcel::Apri(a.cartellaExcel).Foglio("Articoli");
        std::printf("Workbook of %d rows made in %.1f s, read in %.2f s\n", a.righe,
                    std::chrono::duration<double>(lettura - inizio).count(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - lettura).count());
        Giri t({{"BM_InsertSqlite", BM_InsertSqlite, 3},
                {"BM_ImportaExcel", BM_ImportaExcel, 3},
                {"BM_LeggiCartella", BM_LeggiCartella, 3}});
        t.Esegui();
        t.StampaObiettivo("import / sqlite inserts", "BM_ImportaExcel", "BM_InsertSqlite", 3,
                          "reading the workbook (unzip, XML parse, one text per cell) is the part shown by "
                          "BM_LeggiCartella; the rest is the row statements bound through the query layer "
                          "(three a row: the compound, its infcomp row, its links) and the tree look-ups");
        // The guard avoids dividing by zero; an import of 4 s with a read of 1 s prints 25%.
        if (const double importa = t.Secondi("BM_ImportaExcel"); importa > 0)
            std::printf("    of which reading the workbook: %.0f%%\n", 100 * t.Secondi("BM_LeggiCartella") / importa);
    } catch (const std::exception& e) {
        // Any exception from setup ends with status 1, and Shutdown still runs.
        std::fprintf(stderr, "bench_excel: %s\n", e.what());
        esito = 1;
    }
    benchmark::Shutdown();
    return esito;
}
