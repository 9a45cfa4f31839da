#include "foundation/ComprimiListino.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "foundation/FileListino.h"
#include "platform/SqliteRisorse.h"

namespace sorvi {

namespace {

using Db = SqliteDb;

// The first column of every row of sql joined by line breaks; throws on failure.
std::string Righe(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    std::string r;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!r.empty()) r += "\n";
        r += t ? t : "";
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    return r;
}

}  // namespace

EsitoCompressione ComprimiListinoSQLite(const std::string& file, std::string& messaggio) {
    if (file.rfind("\\\\", 0) == 0 || file.rfind("//", 0) == 0) {
        messaggio = "Listino di rete: compressione non eseguita";
        return EsitoCompressione::FileDiRete;
    }
    try {
        const std::string temporaneo = file + ".compatta-" + std::to_string(::getpid());
        FileTemporaneo pulizia(temporaneo);
        {
            sqlite3* grezzo = nullptr;
            const int rc = sqlite3_open_v2(file.c_str(), &grezzo, SQLITE_OPEN_READWRITE, nullptr);
            Db db(grezzo);
            if (rc != SQLITE_OK) throw std::runtime_error(grezzo ? sqlite3_errmsg(grezzo) : "sqlite3_open");
            messaggio = Righe(db.get(), "PRAGMA integrity_check");
            if (messaggio != "ok") return EsitoCompressione::IntegritaFallita;
            std::filesystem::remove(temporaneo);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db.get(), "VACUUM INTO ?", -1, &st, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db.get()));
            sqlite3_bind_text(st, 1, temporaneo.c_str(), -1, SQLITE_TRANSIENT);
            const int passo = sqlite3_step(st);
            sqlite3_finalize(st);
            if (passo != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.get()));
        }
        SincronizzaFile(temporaneo);
        std::filesystem::rename(temporaneo, file);
        pulizia.Tieni();
        SincronizzaCartella(file);
        return EsitoCompressione::Fatto;
    } catch (const std::exception& e) {
        messaggio = e.what();
        return EsitoCompressione::Errore;
    }
}

}  // namespace sorvi
