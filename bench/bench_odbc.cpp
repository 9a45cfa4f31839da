// The forward read of a statement over ODBC against a plain row-at-a-time
// read (SQLFetch and SQLGetData) through the same driver, on a table
// generated here: 100,000 rows of bounded columns.
// SORVI_BENCH_RIGHE changes the number of rows.
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "ListinoBench.h"
#include "foundation/UnitQrListino.h"
#include "platform/IniFile.h"

using namespace sorvi;
using namespace sorvi::bench;

namespace {

// Five columns of different types in key order, read the same way by both benchmarks.
const char* const kSelect = "SELECT n, codice, prezzo, quando, flag FROM righe ORDER BY n";

// The database path shared by main and the benchmark functions.
struct Ambiente {
    std::string file;
};
Ambiente& Amb() {
    static Ambiente a;
    return a;
}

// The recursive CTE counts n from 1 to righe and inserts one row per n: row 3 gets ART3, 4.5,
// 2024-01-01 00:03:00 and flag 1. No column is ever null.
void Genera(const std::string& file, int righe) {
    const Sqlite db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.Esegui(
        "CREATE TABLE righe (n INTEGER PRIMARY KEY, codice VARCHAR(20), prezzo FLOAT, quando DATETIME, flag BIT);"
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < " +
        std::to_string(righe) +
        ") INSERT INTO righe SELECT n, 'ART' || n, n * 1.5, "
        "strftime('%Y-%m-%d %H:%M:%S', '2024-01-01', '+' || n || ' minutes'), n % 2 FROM c");
}

// Every value of the statement through TBraskQuery2::ApriAvanti.
void BM_AvantiOdbc(benchmark::State& state) {
    TBraskConnection conn;
    // PROVA is the name main writes under ProviderOdbc with the value SQLite3, the driver the
    // plain read names directly.
    conn.SetConnectionString("Provider=PROVA;Data Source=localhost;Initial Catalog=" + Amb().file);
    // Without a connection the benchmark is marked errored and returns before any timed run.
    if (!conn.ConnettiConProvider()) {
        state.SkipWithError(conn.UltimoErrore().c_str());
        return;
    }
    Misura(state, [&] {
        auto q = conn.GetQuery();
        q->SQL()->SetText(kSelect);
        q->ApriAvanti();
        long valori = 0;
        // Counts non-null values: with 100,000 rows and no nulls each run reaches 500,000.
        for (; !q->Eof(); q->Next())
            for (int c = 0; c < q->DataSet()->FieldCount(); ++c) valori += !q->DataSet()->Field(c)->Value().IsNull();
        benchmark::DoNotOptimize(valori);
    });
}

// The same rows fetched one at a time, each value read with SQLGetData.
void BM_OdbcSemplice(benchmark::State& state) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // ODBC requires the version attribute on the environment before a connection handle is
    // allocated from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string cs = "DRIVER=SQLite3;DATABASE=" + Amb().file + ";";
    // SQL_DRIVER_NOPROMPT with no window handle means the driver never shows a dialog; a failed
    // connect only marks the benchmark errored.
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT)))
        state.SkipWithError("no ODBC connection");
    Misura(state, [&] {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        // Each run allocates, executes and frees its own statement, so every timed run reads from
        // the first row.
        SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kSelect)), SQL_NTS);
        long valori = 0;
        while (SQL_SUCCEEDED(SQLFetch(st))) {
            SQLBIGINT n = 0;
            double prezzo = 0;
            SQL_TIMESTAMP_STRUCT quando{};
            // 64 bytes holds every generated code, which reaches ART100000 at the default row
            // count.
            char codice[64], flag[8];
            SQLLEN ind[5];
            SQLGetData(st, 1, SQL_C_SBIGINT, &n, sizeof n, &ind[0]);
            SQLGetData(st, 2, SQL_C_CHAR, codice, sizeof codice, &ind[1]);
            SQLGetData(st, 3, SQL_C_DOUBLE, &prezzo, sizeof prezzo, &ind[2]);
            SQLGetData(st, 4, SQL_C_TYPE_TIMESTAMP, &quando, sizeof quando, &ind[3]);
            SQLGetData(st, 5, SQL_C_CHAR, flag, sizeof flag, &ind[4]);
            // A column is counted unless its indicator says SQL NULL, matching the forward read's
            // count.
            for (SQLLEN i : ind) valori += i != SQL_NULL_DATA;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        benchmark::DoNotOptimize(valori);
    });
    // Handles are released in reverse order of allocation: disconnect, then connection, then
    // environment.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* n = std::getenv("SORVI_BENCH_RIGHE");
    const int righe = n ? std::atoi(n) : 100000;
    int esito = 0;
    try {
        CartellaBench cartella("bench_odbc");
        Amb().file = cartella() + "righe.sqlite";
        Genera(Amb().file, righe);
        // The ini written here is what the PROVA provider name in BM_AvantiOdbc resolves through.
        TIniFile ini(cartella() + "sorvi.ini");
        ini.WriteString("ProviderOdbc", "PROVA", "SQLite3");
        ImpostaIniConnessione(&ini);
        Giri t({{"BM_OdbcSemplice", BM_OdbcSemplice, 3}, {"BM_AvantiOdbc", BM_AvantiOdbc, 3}});
        t.Esegui();
        t.Stampa("forward read / plain ODBC read", "BM_AvantiOdbc", "BM_OdbcSemplice");
        // Cleared with nullptr while ini still exists; ini is destroyed when the try block ends.
        ImpostaIniConnessione(nullptr);
    } catch (const std::exception& e) {
        // Any exception from setup ends with status 1, and Shutdown still runs.
        std::fprintf(stderr, "bench_odbc: %s\n", e.what());
        esito = 1;
    }
    benchmark::Shutdown();
    return esito;
}
