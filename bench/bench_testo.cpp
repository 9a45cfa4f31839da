// The whole-list text exchange on the generated list of 50,000 codes: the
// export against a plain read of the rows it writes out, and the import of
// that export into an empty list against the same rows inserted through the
// SQLite API with prepared statements in one transaction.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ListinoBench.h"
#include "foundation/Avanzamento.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "interchange/EsportaTesto.h"
#include "interchange/ImportaTesto.h"
#include "interchange/LogImportazione.h"
#include "foundation/Utility.h"

namespace fs = std::filesystem;
using namespace sorvi;
using namespace sorvi::bench;

namespace {

// The tab-tree benchmark's list: 50,000 codes with four links each.
constexpr FormaListino kForma{9, 13, 16, 5000, 1, 5000, 4};

// The tables a whole-list export writes out and its import fills.
const std::vector<std::string> kTabelle = {"gruppi", "caratt", "valori", "ragni", "ragni2", "composti",
                                           "infaus", "infcomp", "legami", "OrdineCodici"};

struct Ambiente {
    std::string listino;     // the generated list
    std::string vuoto;       // an empty list made by the structure script
    std::string copia;       // where each import and insert run writes
    std::string esportati;   // the export's folder
};
Ambiente& Amb() {
    static Ambiente a;
    return a;
}

// A list connection of the data module, as the exchange windows open it.
void Connetti(TDMMain& dm, const std::string& file) {
    dm.SettaConnessione("Provider=sqlite;Database=" + file, 0);
    if (!dm.Connetti()) throw std::runtime_error("list not opened: " + file);
}

void Esporta(const std::string& listino, const std::string& cartella) {
    TDMMain dm;
    Connetti(dm, listino);
    const Esito e = EsportaTuttoUTF8(dm, cartella, tsNESSUNA, true, false, false, {}, AvanzamentoMuto());
    if (!e.Riuscito()) throw std::runtime_error("export failed: " + e.testo);
}

// The export of the whole list without pictures.
void BM_EsportaTesto(benchmark::State& state) {
    const Ambiente& a = Amb();
    Misura(
        state,
        [&] {
            std::error_code ec;
            fs::remove_all(a.esportati, ec);
        },
        [&] { Esporta(a.listino, a.esportati); });
}

// Every row of the tables the export writes out, read once.
void BM_LetturaTabelle(benchmark::State& state) {
    long righe = 0, byte = 0;
    Misura(state, [&] {
        Sqlite db(Amb().listino, SQLITE_OPEN_READONLY);
        righe = 0;
        for (const std::string& t : kTabelle) righe += LeggiRighe(db, "select * from " + t, byte);
    });
    benchmark::DoNotOptimize(byte);
    state.counters["rows"] = static_cast<double>(righe);
}

// The statements a whole export of the generated list runs, read through the
// SQLite API as the plain read is: the part of the export's time that is
// SQLite's own work.
void BM_IstruzioniEsportazione(benchmark::State& state) {
    static const std::vector<std::string> istruzioni = {
        "select Codice, Descrizione from gruppi order by Codice",
        "select * from caratt left join ragni2 on caratt.Codice = ragni2.CodCaratt order by caratt.Codice, "
        "ragni2.CodValore",
        "select * from valori left join ragni on valori.Codice = ragni.CodValore order by valori.Caratt, "
        "valori.Ordine, valori.Codice, ragni.CodCaratt",
        "select * from attributi order by Codice",
        "select Codice, Descrizione from caratt",
        "select Codice, Descrizione from valori",
        "select count(*) from composti",
        "select composti.*, infcomp.Azioni, infaus.* from (composti left join infaus on infaus.Codice=composti.Codice) "
        "left join infcomp on infcomp.Codice=composti.Codice order by composti.Codice, composti.Modello",
        "select l.Codice, l.CodCaratt, l.CodValori from legami l order by l.Codice, l.Modello, l.CodCaratt, l.CodValori",
        "select o.Codice, o.* from OrdineCodici o order by o.Codice, o.ValPri, o.ValSec, o.Ordine"};
    long byte = 0;
    Misura(state, [&] {
        Sqlite db(Amb().listino, SQLITE_OPEN_READONLY);
        for (const std::string& sql : istruzioni) LeggiRighe(db, sql, byte);
    });
    benchmark::DoNotOptimize(byte);
}

// The import of the export into an empty list.
void BM_ImportaTesto(benchmark::State& state) {
    const Ambiente& a = Amb();
    std::unique_ptr<TDMMain> dm;
    Misura(
        state,
        [&] {
            dm.reset();
            fs::copy_file(a.vuoto, a.copia, fs::copy_options::overwrite_existing);
            dm = std::make_unique<TDMMain>();
            Connetti(*dm, a.copia);
        },
        [&] {
            const EsitoImportazioneTesto e =
                ImportaTuttoUTF8(*dm, a.esportati + FileTuttoLis, 0, false, false, false, AvanzamentoMuto());
            if (!e.Riuscito() || e.importati != kForma.Codici())
                state.SkipWithError(
                    ("import failed: " + e.testo + ", " + std::to_string(e.importati) + " codes").c_str());
        });
}

// The rows of the generated list inserted into an empty one with one prepared
// insert per table, values bound from the source, in one transaction. With
// cerca, each compound is first looked for in the eight tables of a compound,
// as the import asks whether the list holds its code.
void InserisciRighe(benchmark::State& state, bool cerca) {
    const Ambiente& a = Amb();
    const auto prepara = [&] { fs::copy_file(a.vuoto, a.copia, fs::copy_options::overwrite_existing); };
    Misura(state, prepara, [&] {
        Sqlite da(a.listino, SQLITE_OPEN_READONLY);
        Sqlite in(a.copia);
        in.Esegui("BEGIN");
        if (cerca) {
            std::string sql = "select 1 where 0";
            for (const char* t : {"legami_generici", "legami", "infaus", "infcomp", "OrdineCodici", "oggetti", "immagini",
                                  "composti"})
                sql += std::string(" or exists (select 1 from ") + t + " where Codice = ?1)";
            sqlite3_stmt* leggi = da.Prepara("select Codice from composti");
            sqlite3_stmt* esiste = in.Prepara(sql);
            while (sqlite3_step(leggi) == SQLITE_ROW) {
                sqlite3_bind_value(esiste, 1, sqlite3_column_value(leggi, 0));
                while (sqlite3_step(esiste) == SQLITE_ROW) {
                }
                sqlite3_reset(esiste);
            }
            sqlite3_finalize(esiste);
            sqlite3_finalize(leggi);
        }
        for (const std::string& t : kTabelle) {
            sqlite3_stmt* leggi = da.Prepara("select * from " + t);
            const int nc = sqlite3_column_count(leggi);
            std::string sql = "insert into " + t + " values (";
            for (int c = 0; c < nc; ++c) sql += c ? ",?" : "?";
            sqlite3_stmt* scrivi = in.Prepara(sql + ")");
            while (sqlite3_step(leggi) == SQLITE_ROW) {
                for (int c = 0; c < nc; ++c) sqlite3_bind_value(scrivi, c + 1, sqlite3_column_value(leggi, c));
                Controlla(sqlite3_step(scrivi), in.get());
                sqlite3_reset(scrivi);
            }
            sqlite3_finalize(scrivi);
            sqlite3_finalize(leggi);
        }
        in.Esegui("COMMIT");
    });
}
void BM_InsertSqlite(benchmark::State& state) { InserisciRighe(state, false); }
// The work the import asks of SQLite: the same inserts and a look-up per code.
void BM_IstruzioniImportazione(benchmark::State& state) { InserisciRighe(state, true); }

// The export's text read line by line as the import reads it, each line cut at its "=".
void BM_LetturaFile(benchmark::State& state) {
    long righe = 0;
    Misura(state, [&] {
        LettoreRighe file(Amb().esportati + FileTuttoLis);
        std::string riga, chiave, valore;
        righe = 0;
        while (file.Leggi(riga)) righe += DividiChiaveValore(riga, chiave, valore) ? 1 : 0;
    });
    state.counters["lines"] = static_cast<double>(righe);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    int esito = 0;
    try {
        CartellaBench cartella("bench_testo");
        Ambiente& a = Amb();
        a.listino = cartella() + "listino.sqlite";
        a.vuoto = cartella() + "vuoto.sqlite";
        a.copia = cartella() + "copia.sqlite";
        a.esportati = cartella() + "esportati/";
        const auto inizio = std::chrono::steady_clock::now();
        GeneraListino(a.listino, kForma);
        if (!CreaListinoSQLite(a.vuoto, true)) throw std::runtime_error("empty list not created");
        HostBench host;  // the export and import log through the host
        host.Listino(a.listino);
        Esporta(a.listino, a.esportati);
        std::printf("List of %d codes exported in %.1f s (with its generation): %.0f MB of text\n", kForma.Codici(),
                    Secondi(inizio), static_cast<double>(fs::file_size(a.esportati + FileTuttoLis)) / 1e6);
        // Each operation beside its baseline; the import's parts at the end of the round.
        Giri t({{"BM_LetturaTabelle", BM_LetturaTabelle},
                {"BM_EsportaTesto", BM_EsportaTesto},
                {"BM_InsertSqlite", BM_InsertSqlite},
                {"BM_ImportaTesto", BM_ImportaTesto},
                {"BM_IstruzioniEsportazione", BM_IstruzioniEsportazione},
                {"BM_IstruzioniImportazione", BM_IstruzioniImportazione},
                {"BM_LetturaFile", BM_LetturaFile}});
        t.Esegui();
        host.NessunMessaggio();
        t.StampaObiettivo("text export / plain read of its rows", "BM_EsportaTesto", "BM_LetturaTabelle", 1.5,
                          "SQLite's own steps beyond the plain read (a search in infaus and infcomp "
                          "per compound through their key indexes), some thirty field reads per "
                          "compound through the data set, the numbers formatted, and the 26 MB written");
        if (const double esporta = t.Secondi("BM_EsportaTesto"), istruzioni = t.Secondi("BM_IstruzioniEsportazione");
            esporta > 0 && istruzioni > 0)
            std::printf("    the export's time: its statements in SQLite %.0f ms (%.2f x the plain read), "
                        "the rest (data set, lines, files) %.0f ms\n",
                        istruzioni * 1e3, istruzioni / t.Secondi("BM_LetturaTabelle"), (esporta - istruzioni) * 1e3);
        t.StampaObiettivo("text import / the same inserts in SQLite", "BM_ImportaTesto", "BM_InsertSqlite", 2,
                          "per compound the import asks once whether the list holds the code (a look-up in "
                          "the eight tables of a compound, which a code with rows left elsewhere needs), "
                          "binds every statement through the query layer, and reads, checks and cuts 26 MB "
                          "of lines");
        if (const double importa = t.Secondi("BM_ImportaTesto"), istruzioni = t.Secondi("BM_IstruzioniImportazione"),
            lettura = t.Secondi("BM_LetturaFile");
            importa > 0 && istruzioni > 0)
            std::printf("    the import's time: its statements in SQLite %.0f ms (%.2f x the plain inserts), the "
                        "file's lines %.0f ms, the rest (query layer, fields, log, transactions) %.0f ms\n",
                        istruzioni * 1e3, istruzioni / t.Secondi("BM_InsertSqlite"), lettura * 1e3,
                        (importa - istruzioni - lettura) * 1e3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_testo: %s\n", e.what());
        esito = 1;
    }
    benchmark::Shutdown();
    return esito;
}
