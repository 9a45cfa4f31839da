// A data module over a small SQLite list made by the program's own structure
// script in a fresh folder, with the stand-in engine bound (host variables,
// log, collection) and every hook of the units involved put back afterwards.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/SqlProva.h"
#include "tests/support/HostFixture.h"
#include "tests/support/ServerWebFinto.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "foundation/ULingueMot.h"
#include "platform/CartellaTemp.h"
#include "platform/DialoghiScriptati.h"
#include "platform/IniFile.h"

namespace sorvi::prova {

class ModNBTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Collega();
        std::filesystem::create_directories(Cartella() + "tmp");
        ImpostaBaseCartellaTemp(Cartella() + "tmp");
        iniLingue_ = std::make_unique<TIniFile>(Cartella() + "sorvi.ini");
        test::ImpostaIniLingue(iniLingue_.get());
        file_ = Cartella() + "lista.sqlite";
    }
    void TearDown() override {
        dm_.reset();
        test::ImpostaIniLingue(nullptr);
        ImpostaFileIniHost(nullptr);
        ImpostaCartellaConvertitoreHtml("");
        ImpostaBaseCartellaTemp("");
        HostTest::TearDown();
    }

    // A new list at file_ (with the first group, characteristic and value
    // unless senzaDati) recording table version versione.
    void NuovaLista(int versione = VersioneTabelleProgramma, bool senzaDati = false) {
        ASSERT_TRUE(CreaListinoSQLite(file_, senzaDati));
        if (versione != VersioneTabelleProgramma)
            Sql("update opzioni set PathRec = '" + std::to_string(versione) + "'");
    }
    // The list made and opened in a new data module.
    void Apri(int versione = VersioneTabelleProgramma, bool senzaDati = false) {
        NuovaLista(versione, senzaDati);
        dm_ = std::make_unique<TDMMain>();
        dm_->SettaConnessione(Connessione(), 0);
        ASSERT_TRUE(dm_->Connetti());
    }
    std::string Connessione() const { return "Provider=sqlite;Database=" + file_; }

    // Runs sql on the list file directly.
    void Sql(const std::string& sql) {
        EseguiSql(file_, sql);
    }
    // The first column of every row of sql, as text ("NULL" for Null; blobs as their bytes).
    std::vector<std::string> Valori(const std::string& sql) {
        std::vector<std::string> r;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            if (sqlite3_column_type(st, 0) == SQLITE_NULL) {
                r.push_back("NULL");
                continue;
            }
            const auto* p = static_cast<const char*>(sqlite3_column_blob(st, 0));
            r.emplace_back(p ? p : "", sqlite3_column_bytes(st, 0));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return r;
    }
    int Conta(const std::string& tabella, const std::string& codice) {
        return std::stoi(Valori("select count(*) from " + tabella + " where Codice = '" + codice + "'").at(0));
    }

    // Log lines written through the engine.
    std::vector<std::string> Log() const {
        std::vector<std::string> r;
        for (const auto& [livello, testo] : ctl->RigheLog()) r.push_back(testo);
        return r;
    }
    std::vector<std::string> LogVersione() const {
        std::vector<std::string> r;
        for (const auto& l : Log())
            if (l.rfind("Apertura", 0) == 0) r.push_back(l);
        return r;
    }

    static std::string Scrivi(const std::string& file, const std::string& dati) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << dati;
        return file;
    }
    static std::string Leggi(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A w x h PNG with a pattern (well above the 64 bytes a picture needs).
    static std::string Png(int w, int h) {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 37 + (i / 4) * 11);
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        img.width = static_cast<png_uint_32>(w);
        img.height = static_cast<png_uint_32>(h);
        img.format = PNG_FORMAT_RGBA;
        png_alloc_size_t n = 0;
        EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &n, 0, px.data(), 0, nullptr));
        std::string out(n, '\0');
        EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &n, 0, px.data(), 0, nullptr));
        out.resize(n);
        return out;
    }
    static std::string Esadecimale(const std::string& dati) {
        static const char* cifre = "0123456789ABCDEF";
        std::string r = "x'";
        for (unsigned char c : dati) {
            r += cifre[c >> 4];
            r += cifre[c & 15];
        }
        return r + "'";
    }

    std::string file_;
    std::unique_ptr<TDMMain> dm_;
    std::unique_ptr<TIniFile> iniLingue_;
    DialoghiScriptati dialoghi_;
};

// A data module test with the stand-in web service answering table version 3
// and the host's collection "Coll".
class ModNBWebTest : public ModNBTest {
protected:
    void SetUp() override {
        ModNBTest::SetUp();
        setenv("NO_PROXY", "127.0.0.1", 1);
        server_.SoapRisultato("GetIdVersione", "3");
        ctl->ImpostaNomeCollezione("Coll");
    }
    sorvi::test::ServerWebFinto server_;
};

}  // namespace sorvi::prova
