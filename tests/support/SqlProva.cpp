#include "tests/support/SqlProva.h"

#include <gtest/gtest.h>

#include "platform/SqliteRisorse.h"

namespace sorvi::prova {

void EseguiSql(const std::string& file, const std::string& sql) {
    sqlite3* grezzo = nullptr;
    const int aperto = sqlite3_open(file.c_str(), &grezzo);
    const SqliteDb db(grezzo);
    ASSERT_EQ(aperto, SQLITE_OK) << file;
    char* err = nullptr;
    const int rc = sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
    sqlite3_free(err);
}

}  // namespace sorvi::prova
