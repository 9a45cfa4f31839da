// A fresh list for each input of a fuzz target: the list made once by the
// program's own structure script, then copied before each run and opened in
// a new data module.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "tests/fuzz/SupportoFuzz.h"

namespace sorvi::fuzz {

// The list file the runs work on.
inline std::string FileLista() { return Cartella() + "lista.sqlite"; }

// Runs sql on the list file (the model's extra rows); aborts on failure.
inline void EseguiSulFile(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    char* errore = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &errore) != SQLITE_OK)
        std::abort();
    sqlite3_close(db);
}

// A data module open on a new copy of the model list (made on first use with
// extra, a script of rows of its own).
inline std::unique_ptr<TDMMain> ListaNuova(const std::string& extra = {}) {
    static const std::string modello = [&] {
        const std::string f = Cartella() + "modello.sqlite";
        if (!CreaListinoSQLite(f, false)) std::abort();
        if (!extra.empty()) EseguiSulFile(f, extra);
        return f;
    }();
    std::filesystem::copy_file(modello, FileLista(), std::filesystem::copy_options::overwrite_existing);
    auto dm = std::make_unique<TDMMain>();
    dm->SettaConnessione("Provider=sqlite;Database=" + FileLista(), 0);
    if (!dm->Connetti()) std::abort();
    return dm;
}

// The first column of the first row of sql on the list file, as an integer.
inline long long Conta(const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open(FileLista().c_str(), &db) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW)
        std::abort();
    const long long n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

}  // namespace sorvi::fuzz
