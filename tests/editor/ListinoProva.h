// Test lists for the editor: made by the program's own structure script in a
// private folder, filled by plain SQLite statements, read back the same way.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/StrutturaListino.h"
#include "tests/support/CartellaProva.h"
#include "tests/support/SqlProva.h"

namespace sorvi::prova {

class ListinoProva {
public:
    // A list without data recording table version versione.
    explicit ListinoProva(const std::string& file, int versione = VersioneTabelleProgramma) : file_(file) {
        EXPECT_TRUE(CreaListinoSQLite(file_, true));
        // The primary characteristic and the two below it, for the label trees.
        Sql("insert into gruppi (Codice, Descrizione) values (1, 'Gruppo');"
            "insert into caratt (Codice, Descrizione, Gruppo, Vis) values (1, 'Tipo', 1, 1), (2, 'Colore', 1, 1),"
            " (3, 'Finitura', 1, 1)");
        if (versione != VersioneTabelleProgramma) Sql("update opzioni set PathRec = '" + std::to_string(versione) + "'");
    }
    const std::string& File() const { return file_; }
    std::string Connessione() const { return "Provider=sqlite;Database=" + file_; }

    void Sql(const std::string& sql) const {
        sorvi::prova::EseguiSql(file_, sql);
    }
    // The first column of every row, as text ("NULL" for Null).
    std::vector<std::string> Valori(const std::string& sql) const {
        std::vector<std::string> r;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(db);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            r.push_back(t ? t : "NULL");
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return r;
    }
    int Conta(const std::string& sql) const {
        const auto v = Valori(sql);
        return v.empty() ? -1 : std::stoi(v.front());
    }

    const ListinoProva& Valore(int cod, int car, int ordine, const std::string& des) const {
        Sql("insert into valori (Codice, Descrizione, Caratt, Ordine) values (" + std::to_string(cod) + ", '" + des +
            "', " + std::to_string(car) + ", " + std::to_string(ordine) + ")");
        return *this;
    }
    const ListinoProva& Ragno(int val, int car) const {
        Sql("insert into ragni2 (CodValore, CodCaratt) values (" + std::to_string(val) + ", " + std::to_string(car) + ")");
        return *this;
    }
    // A compound linked to each (characteristic, value) pair.
    const ListinoProva& Composto(const std::string& cod, std::initializer_list<std::pair<int, int>> legami) const {
        Sql("insert or ignore into composti (Codice, Modello, DescrEstesa) values ('" + cod + "', '_', 'Des " + cod + "')");
        for (const auto& [car, val] : legami)
            Sql("insert into legami (Codice, Modello, CodCaratt, CodValori) values ('" + cod + "', '_', " +
                std::to_string(car) + ", " + std::to_string(val) + ")");
        return *this;
    }

    // The sample tree: primary values 12 (Ante) and 13 (Basi); 12 carries
    // characteristic 2 (values 40, 50), 40 carries characteristic 3 (value 41).
    // Tab 12/40/41 holds A1, A3, A4; tab 13 holds B1, B2, B3.
    const ListinoProva& Campione() const {
        Valore(12, 1, 1, "Ante").Valore(13, 1, 2, "Basi");
        Valore(40, 2, 1, "Vetro").Valore(50, 2, 2, "Legno").Valore(41, 3, 1, "Satinato");
        Ragno(12, 2).Ragno(40, 3);
        for (const char* c : {"A1", "A3", "A4"}) Composto(c, {{1, 12}, {2, 40}, {3, 41}});
        Composto("A2", {{1, 12}, {2, 50}});
        for (const char* c : {"B1", "B2", "B3"}) Composto(c, {{1, 13}});
        return *this;
    }

private:
    std::string file_;
};

}  // namespace sorvi::prova
