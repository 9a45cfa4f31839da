/*
 * Tests the language list TLingue. Update takes the languages either from the list database's
 * lingue_lis table or from the "lingue" section of sorvi.ini, and the active language is then
 * chosen by id, by code or from the host's settings file. The LingueTest fixture gives each test a
 * fresh folder and hooks the sorvi.ini and host-file lookups into the unit through setters, which
 * TearDown clears again. Most tests run a table of cases under SCOPED_TRACE. LingueLog checks the
 * host log lines that Update writes, and the last test covers TTraduzioni's positions.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/ULingueMot.h"
#include "tests/support/HostFixture.h"
#include "tests/support/SqlProva.h"
#include "foundation/UnitQrListino.h"
#include "platform/IniFile.h"
#include "tests/support/CartellaProva.h"

namespace fs = std::filesystem;
using namespace sorvi;

namespace {

// A fresh folder per test with a list database, a sorvi.ini and a host
// settings file; every hook of the unit is put back afterwards.
class LingueTest : public ::testing::Test {
protected:
    // The ini hook gets a raw pointer to sorviIni_, and the host-file hook captures this. Later
    // changes to fileIniHost_, made by ScriviIniHost or by clear(), are therefore seen on the next
    // read.
    void SetUp() override {
        cartella_ = cartellaProva_.Percorso();
        sorviIni_ = std::make_unique<TIniFile>(cartella_ + "/sorvi.ini");
        test::ImpostaIniLingue(sorviIni_.get());
        ImpostaFileIniHost([this] { return fileIniHost_; });
    }
    // The hooks are cleared before the fixture's members they point at are destroyed.
    void TearDown() override {
        test::ImpostaIniLingue(nullptr);
        ImpostaFileIniHost(nullptr);
        ImpostaModalitaISorvi(nullptr);
        query_.reset();
        conn_.reset();
    }

    // Runs sql on the list database (made when missing).
    void Esegui(const std::string& sql) {
        // A separate raw connection on each call; sqlite3_open creates the file when it is
        // missing.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((cartella_ + "/lista.sqlite").c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        // Any SQLite error text goes into the failure message; sqlite3_free accepts null.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    void CreaLingueLis() {
        Esegui("CREATE TABLE lingue_lis (cod_lingua CHAR(2) NOT NULL PRIMARY KEY, desc_lingua NVARCHAR(30) NOT NULL,"
               " pos_lingua INTEGER NOT NULL, cod_gest VARCHAR(10))");
    }

    // A new statement on the list database (the connection lives until TearDown).
    std::unique_ptr<TBraskQuery2> Query() {
        // Running "SELECT 1" makes the file exist before the connection opens it. The connection
        // is made once and kept in conn_, so a test that removes the file must reset conn_ first.
        Esegui("SELECT 1");
        if (!conn_) {
            conn_ = std::make_unique<TBraskConnection>(false);
            conn_->SetConnectionString("Provider=sqlite;Database=" + cartella_ + "/lista.sqlite");
            EXPECT_TRUE(conn_->ConnettiConProvider());
        }
        return conn_->GetQuery();
    }

    // The hook set in SetUp returns this path, so the next host-settings read sees the new text.
    void ScriviIniHost(const std::string& testo) {
        fileIniHost_ = cartella_ + "/host.ini";
        std::ofstream(fileIniHost_) << testo;
    }

    // Flattens each language to "code@position", e.g. "de@2", so order, trimming and positions are
    // checked with one vector comparison.
    static std::vector<std::string> Codici(const TLingue& l) {
        std::vector<std::string> v;
        for (const auto& x : l.Lingue()) v.push_back(x->m_codice + "@" + std::to_string(x->m_posizione));
        return v;
    }

    sorvi::prova::CartellaProva cartellaProva_;
    std::string cartella_;
    std::string fileIniHost_;
    std::unique_ptr<TIniFile> sorviIni_;
    std::unique_ptr<TBraskConnection> conn_;
    std::unique_ptr<TBraskQuery2> query_;
};

// The cases show the rules. With version 12 and no web list, the table is read: ' de ' is trimmed
// to "de", and rows at positions 0 and 11 are dropped, so positions run from 1 to 10. Version 11,
// or a web list, reads sorvi.ini even when a table exists. A table holding only out-of-range rows
// gives no language, while an empty table or a missing table falls back to sorvi.ini. Every Update
// leaves no active language.
TEST_F(LingueTest, SourcesOfTheLanguages) {
    // The number in the key is the position: lingua1 gives "it@1", and lingua3 gives "en@3".
    sorviIni_->WriteString("lingue", "lingua1", "it");
    sorviIni_->WriteString("lingue", "lingua3", "en");
    struct Caso {
        const char* nome;
        const char* righe;  // rows of lingue_lis; nullptr: no table
        int versione;
        bool web;
        std::vector<std::string> attese;
    };
    const Caso casi[] = {
        {"table", "(' de ','Deutsch',2,'DE1'),('fr','',4,NULL),('xx','zero',0,NULL),('yy','eleven',11,NULL)", 12,
         false, {"de@2", "fr@4"}},
        {"old version reads sorvi.ini", "('de','Deutsch',2,NULL)", 11, false, {"it@1", "en@3"}},
        {"web list reads sorvi.ini", "('de','Deutsch',2,NULL)", 23, true, {"it@1", "en@3"}},
        {"only positions out of range: no language", "('xx','zero',0,NULL),('yy','eleven',11,NULL)", 23, false, {}},
        {"empty table reads sorvi.ini", "", 23, false, {"it@1", "en@3"}},
        {"no table reads sorvi.ini", nullptr, 23, false, {"it@1", "en@3"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Drops the connection and the file so that each case starts from its own database; Query
        // recreates an empty file.
        conn_.reset();
        fs::remove(cartella_ + "/lista.sqlite");
        if (c.righe) {
            CreaLingueLis();
            if (*c.righe)
                Esegui(std::string("INSERT INTO lingue_lis (cod_lingua, desc_lingua, pos_lingua, cod_gest) VALUES ") +
                       c.righe);
        }
        TLingue l;
        l.Update(c.versione, Query(), c.web);
        EXPECT_EQ(Codici(l), c.attese);
        EXPECT_EQ(l.ContaLingue(), static_cast<int>(c.attese.size()));
        EXPECT_EQ(l.GetIdLinguaPelmor(), 0);
    }
}

// GetCodice returns the code and sets des to the description, or to the code when the description
// is empty. GetDescrizione gives the empty description as it is. GetCodiceGest falls back to the
// code when cod_gest is NULL or empty. An unknown position gives "" and also clears des.
TEST_F(LingueTest, CodesAndDescriptionsByPosition) {
    CreaLingueLis();
    Esegui("INSERT INTO lingue_lis VALUES ('de','Deutsch',2,'DE1'),('fr','',4,NULL),('es','Espanol',5,'')");
    TLingue l;
    l.Update(23, Query(), false);
    std::string des = "old";
    EXPECT_EQ(l.GetCodice(2, des), "de");
    EXPECT_EQ(des, "Deutsch");
    EXPECT_EQ(l.GetCodice(4, des), "fr");
    EXPECT_EQ(des, "fr");  // no description: the code
    EXPECT_EQ(l.GetCodice(7, des), "");
    EXPECT_EQ(des, "");
    EXPECT_EQ(l.GetCodiceGest(2), "DE1");
    EXPECT_EQ(l.GetCodiceGest(4), "fr");
    EXPECT_EQ(l.GetCodiceGest(5), "es");
    EXPECT_EQ(l.GetCodiceGest(7), "");
    EXPECT_EQ(l.GetDescrizione(2), "Deutsch");
    EXPECT_EQ(l.GetDescrizione(4), "");
}

// A second Update over the same languages still resets the active id to 0.
TEST_F(LingueTest, UpdateForgetsTheActiveLanguage) {
    sorviIni_->WriteString("lingue", "lingua2", "en");
    TLingue l;
    l.Update(11, nullptr, false);
    EXPECT_TRUE(l.SettaLinguaId(2));
    EXPECT_EQ(l.GetIdLinguaPelmor(), 2);
    l.Update(11, nullptr, false);
    EXPECT_EQ(l.GetIdLinguaPelmor(), 0);
    EXPECT_EQ(l.GetDescrizione(2), "en");
}

// In compatibility mode, an Update that finds no language fills positions 1 to 10 with code "N"
// and description "Lingua N". Once sorvi.ini names a language, only that language is kept.
TEST_F(LingueTest, CompatibilityModePlaceholders) {
    ImpostaModalitaISorvi([] { return true; });
    TLingue l;
    l.Update(11, nullptr, false);
    ASSERT_EQ(l.ContaLingue(), 10);
    std::string des;
    EXPECT_EQ(l.GetCodice(1, des), "1");
    EXPECT_EQ(des, "Lingua 1");
    EXPECT_EQ(l.GetCodice(10, des), "10");
    EXPECT_EQ(des, "Lingua 10");

    // Found languages are kept as they are.
    sorviIni_->WriteString("lingue", "lingua4", "en");
    l.Update(11, nullptr, false);
    EXPECT_EQ(Codici(l), std::vector<std::string>{"en@4"});

    // The host's choice is not read in this mode.
    ScriviIniHost("[Translate]\nid_attiva_listino=9\n");
    // SettaLinguaDaPelmor reports true and keeps id 4, so the host's id_attiva_listino=9 is
    // ignored.
    ASSERT_TRUE(l.SettaLinguaId(4));
    EXPECT_TRUE(l.SettaLinguaDaPelmor());
    EXPECT_EQ(l.GetIdLinguaPelmor(), 4);
}

// A failed set, by code or by id, also clears the active language to 0.
TEST_F(LingueTest, SetByIdAndCode) {
    sorviIni_->WriteString("lingue", "lingua2", "en");
    sorviIni_->WriteString("lingue", "lingua5", "de");
    TLingue l;
    l.Update(11, nullptr, false);
    EXPECT_TRUE(l.SettaLinguaCod("de"));
    EXPECT_EQ(l.GetIdLinguaPelmor(), 5);
    EXPECT_FALSE(l.SettaLinguaCod("DE"));  // exact comparison
    EXPECT_EQ(l.GetIdLinguaPelmor(), 0);
    EXPECT_TRUE(l.SettaLinguaId(2));
    EXPECT_FALSE(l.SettaLinguaId(3));
    EXPECT_EQ(l.GetIdLinguaPelmor(), 0);
}

// Each case first sets id 2, so an expected 0 shows that the active language was cleared.
// ListLanguage wins over id_attiva_listino when it names a known code. An unknown code fails even
// though the id is valid. An empty ListLanguage falls through to the id. An id that is not a
// language's position, a section with no keys, or an empty file all fail.
TEST_F(LingueTest, ActiveLanguageFromTheHostSettings) {
    sorviIni_->WriteString("lingue", "lingua2", "en");
    sorviIni_->WriteString("lingue", "lingua5", "de");
    struct Caso {
        const char* ini;
        bool risposta;
        int id;
    };
    const Caso casi[] = {
        {"[Translate]\nListLanguage=de\nid_attiva_listino=2\n", true, 5},
        {"[Translate]\nListLanguage=fr\nid_attiva_listino=2\n", false, 0},  // code unknown: none, id ignored
        {"[Translate]\nid_attiva_listino=2\n", true, 2},
        {"[Translate]\nListLanguage=\nid_attiva_listino=5\n", true, 5},
        {"[Translate]\nid_attiva_listino=3\n", false, 0},
        {"[Translate]\n", false, 0},
        {"", false, 0},
    };
    TLingue l;
    l.Update(11, nullptr, false);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.ini);
        ScriviIniHost(c.ini);
        l.SettaLinguaId(2);
        EXPECT_EQ(l.SettaLinguaDaPelmor(), c.risposta);
        EXPECT_EQ(l.GetIdLinguaPelmor(), c.id);
    }
}

TEST_F(LingueTest, NoHostSettingsFileMeansNoActiveLanguage) {
    sorviIni_->WriteString("lingue", "lingua2", "en");
    TLingue l;
    l.Update(11, nullptr, false);
    ASSERT_TRUE(l.SettaLinguaId(2));
    // An empty path from the hook counts as no host file, and the active language is still
    // cleared.
    fileIniHost_.clear();
    EXPECT_FALSE(l.SettaLinguaDaPelmor());
    EXPECT_EQ(l.GetIdLinguaPelmor(), 0);
}

// Each language read from the list's table leaves one line in the host's log.
class LingueLog : public sorvi::prova::HostTest {};

// Each kept row logs "Lingue <code> <gest> <desc> <pos>". The code is trimmed, a NULL cod_gest and
// an empty description print as empty, and the row at position 0 leaves no line. AzzeraChiamate
// drops the lines from connecting, so only Update's lines are compared.
TEST_F(LingueLog, EachLanguageOfTheTableIsLogged) {
    Collega();
    const std::string file = Cartella() + "lista.sqlite";
    sorvi::prova::EseguiSql(file,
                            "CREATE TABLE lingue_lis (cod_lingua CHAR(2), desc_lingua NVARCHAR(30), pos_lingua INTEGER,"
                            " cod_gest VARCHAR(10));"
                            "INSERT INTO lingue_lis VALUES (' de ','Deutsch',2,'DE1'),('fr','',4,NULL),('xx','z',0,NULL)");
    TBraskConnection conn;
    conn.SetConnectionString("Provider=sqlite;Database=" + file);
    ASSERT_TRUE(conn.ConnettiConProvider());
    ctl->AzzeraChiamate();
    TLingue l;
    l.Update(23, conn.GetQuery(), false);
    std::vector<std::string> righe;
    for (const auto& [livello, riga] : ctl->RigheLog())
        if (riga.rfind("Lingue ", 0) == 0) righe.push_back(riga);
    EXPECT_EQ(righe, (std::vector<std::string>{"Lingue <de> <DE1> <Deutsch> <2>", "Lingue <fr> <> <> <4>"}));
}

// Positions 1 to 10 only. operator[] throws std::out_of_range outside that range, while Testo
// returns "". A copy compares equal to the original, and writing into the copy leaves the original
// unchanged.
TEST(Traduzioni, PositionsOneToTen) {
    TTraduzioni t;
    t[1] = "uno";
    t[10] = "dieci";
    EXPECT_EQ(t.Testo(1), "uno");
    EXPECT_EQ(t.Testo(10), "dieci");
    EXPECT_EQ(t.Testo(0), "");
    EXPECT_EQ(t.Testo(11), "");
    EXPECT_THROW(t[0], std::out_of_range);
    EXPECT_THROW(t[11], std::out_of_range);
    TTraduzioni u = t;
    EXPECT_EQ(u, t);
    u[5] = "cinque";
    EXPECT_NE(u, t);
}

}  // namespace
