// Every writing operation on a list run with its Nth write, sync or truncate
// failing, N = 1, 2, 3, ... until it completes: after each failure the list
// passes its integrity check, holds each compound whole or not at all, the
// operation did not report success, and nothing is left beside the list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/UnitTraduciMdb.h"
#include "interchange/EsportaTesto.h"
#include "interchange/ImportaTesto.h"
#include "tests/support/ModNBFixture.h"
#include "tests/support/VfsGuasto.h"
#include "ui/Splash1.h"

namespace sorvi::prova {
namespace {

using V = std::vector<std::string>;
constexpr int kMassimo = 2000;  // a loop that never completes is a fault too

class Guasti : public ModNBTest {
protected:
    void TearDown() override {
        ChiudiSplash();
        LiberaTraduttore();
        ModNBTest::TearDown();
    }

    // The files in the list's folder other than the list and the test's own.
    V Estranei(const std::string& cartella, const std::string& lista) {
        V r;
        for (const auto& e : std::filesystem::directory_iterator(cartella)) {
            const std::string n = e.path().filename().string();
            if (e.path().string() != lista) r.push_back(n);
        }
        return r;
    }
    // "ok" when the list at file_ passes SQLite's integrity check.
    std::string Integrita() { return Valori("pragma integrity_check").at(0); }

    // Per compound: its code and how many rows each of its tables holds.
    V Composti() {
        return Valori("select c.Codice || '|' || (select count(*) from infcomp i where i.Codice = c.Codice) || '|' ||"
                      " (select count(*) from infaus a where a.Codice = c.Codice) || '|' ||"
                      " (select count(*) from legami l where l.Codice = c.Codice) from composti c order by 1");
    }
};

// List creation: a failed creation throws (or answers false) and leaves no
// file; a creation answering true gives the whole structure.
TEST_F(Guasti, ListCreation) {
    const std::string cartella = Cartella() + "crea/";
    std::filesystem::create_directories(cartella);
    file_ = cartella + "lista.sqlite";
    ASSERT_TRUE(CreaListinoSQLite(file_, false));
    const V tabelle = Valori("select name from sqlite_master order by name");
    std::filesystem::remove(file_);
    VfsGuasto vfs;
    for (int n = 1; n < kMassimo; ++n) {
        SCOPED_TRACE("failing operation " + std::to_string(n));
        vfs.Guasta(n, n % 2 ? SQLITE_IOERR : SQLITE_FULL);
        bool riuscita = false;
        try {
            riuscita = CreaListinoSQLite(file_, false);
        } catch (const std::runtime_error&) {
        }
        const bool scattato = vfs.Scattato();
        vfs.Guasta(0);
        EXPECT_EQ(std::filesystem::exists(file_), riuscita);
        if (riuscita) {
            EXPECT_EQ(Integrita(), "ok");
            EXPECT_EQ(Valori("select name from sqlite_master order by name"), tabelle);
        }
        EXPECT_THAT(Estranei(cartella, file_), ::testing::IsEmpty());
        std::filesystem::remove(file_);
        if (!scattato) {
            EXPECT_TRUE(riuscita);
            return;
        }
    }
    ADD_FAILURE() << "the creation never completed";
}

// The whole-list text import into a new list.
TEST_F(Guasti, TextImport) {
    Apri();
    Sql("insert into composti (Codice, Modello, CmpBlob, DescrEstesa, DataCreazione) values"
        " ('A1', '_', 'a' || char(13, 10), 'Armadio', '2020-01-02 00:00:00'),"
        " ('B2', '_', 'b' || char(13, 10), 'Banco', '2020-01-03 00:00:00');"
        "insert into infcomp (Codice, Modello) values ('A1', '_'), ('B2', '_');"
        "insert into infaus (Codice, Modello, Prezzo) values ('A1', '_', 10), ('B2', '_', 20);"
        "insert into legami values ('A1', '_', 1, 1), ('B2', '_', 1, 1);");
    const std::string uscita = Cartella() + "uscita/";
    EsportaTuttoUTF8(*dm_, uscita, tsNESSUNA, false, false, false);
    const V attesi = Composti();
    dm_.reset();

    const std::string cartella = Cartella() + "importa/";
    std::filesystem::create_directories(cartella);
    file_ = cartella + "lista.sqlite";
    VfsGuasto vfs;
    for (int n = 1; n < kMassimo; ++n) {
        SCOPED_TRACE("failing operation " + std::to_string(n));
        std::filesystem::remove(file_);
        Apri();
        vfs.Guasta(n, n % 2 ? SQLITE_IOERR : SQLITE_FULL);
        bool eccezione = false;
        try {
            ImportaTuttoUTF8(*dm_, uscita + FileTuttoLis, 0, false, false, false);
        } catch (const std::exception&) {
            eccezione = true;
        }
        const bool scattato = vfs.Scattato();
        const int importati = dm_->TotaleImportati;
        dm_.reset();
        vfs.Guasta(0);
        EXPECT_EQ(Integrita(), "ok");
        const V presenti = Composti();
        for (const std::string& c : presenti) EXPECT_THAT(attesi, ::testing::Contains(c)) << "a compound in part";
        if (!eccezione) EXPECT_EQ(importati, static_cast<int>(presenti.size())) << "failure reported as success";
        EXPECT_THAT(Estranei(cartella, file_), ::testing::IsEmpty());
        if (!scattato) {
            EXPECT_FALSE(eccezione);
            EXPECT_EQ(presenti, attesi);
            return;
        }
    }
    ADD_FAILURE() << "the import never completed";
}

}  // namespace
}  // namespace sorvi::prova
