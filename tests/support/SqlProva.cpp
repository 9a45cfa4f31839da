/*
 * Helpers that run SQL straight on a list file. EseguiSql and RigheSql report failures through
 * gtest assertions; ApriDb and RigheDb throw std::runtime_error. Each puts its raw handles into
 * SqliteDb or SqliteStmt.
 */
#include "tests/support/SqlProva.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/SqliteRisorse.h"

namespace sorvi::prova {

void EseguiSql(const std::string& file, const std::string& sql) {
    sqlite3* grezzo = nullptr;
    const int aperto = sqlite3_open(file.c_str(), &grezzo);
    const SqliteDb db(grezzo);
    // The handle is wrapped before this assertion, because on failure ASSERT_EQ returns from the
    // function at once.
    ASSERT_EQ(aperto, SQLITE_OK) << file;
    char* err = nullptr;
    const int rc = sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
    sqlite3_free(err);
}

std::vector<std::string> RigheSql(const std::string& file, const std::string& sql) {
    std::vector<std::string> righe;
    sqlite3* grezzo = nullptr;
    // Opening read-only means a query cannot change the file, and a missing file fails to open
    // rather than being created.
    const int aperto = sqlite3_open_v2(file.c_str(), &grezzo, SQLITE_OPEN_READONLY, nullptr);
    const SqliteDb db(grezzo);
    EXPECT_EQ(aperto, SQLITE_OK) << file;
    if (aperto != SQLITE_OK) return righe;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &st, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db.get());
    const SqliteStmt istruzione(st);
    // A failed prepare leaves st null, so no rows are returned.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string riga;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            if (c) riga += "|";
            if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                riga += "NULL";
            } else {
                const auto* p = static_cast<const char*>(sqlite3_column_blob(st, c));
                // Blob access keeps the exact bytes, including zeros, and gives a number its text
                // form, so a row can read "5|NULL|abc".
                riga.append(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
            }
        }
        righe.push_back(std::move(riga));
    }
    return righe;
}

SqliteDb ApriDb(const std::string& file) {
    sqlite3* grezzo = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file fails to open instead of becoming an empty
    // database.
    const int rc = sqlite3_open_v2(file.c_str(), &grezzo, SQLITE_OPEN_READWRITE, nullptr);
    SqliteDb db(grezzo);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + file);
    return db;
}

std::vector<std::vector<std::string>> RigheDb(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    const SqliteStmt istruzione(st);
    std::vector<std::vector<std::string>> righe;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> r;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            // The text is taken up to its first zero byte, unlike RigheSql, which keeps every
            // byte.
            r.push_back(t ? t : "NULL");
        }
        righe.push_back(std::move(r));
    }
    return righe;
}

}  // namespace sorvi::prova
