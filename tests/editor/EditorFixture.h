// A list made by the program's own structure script in a private folder,
// opened in a data module as the editor opens it, with the stand-in host
// engine bound and the dialogs scripted.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LibreriaArticoli.h"
#include "foundation/DecodificaImmagini.h"
#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "host/engine/OrvaneControllo.h"
#include "platform/CartellaTemp.h"
#include "platform/DialoghiScriptati.h"
#include "tests/support/HostFixture.h"
#include "tests/support/SqlProva.h"
#include "plugin/Avvio.h"
#include "plugin/EditorHost.h"
#include "ui/DialoghiQt.h"
#include "ui/editor/EditorGlobale.h"
#include "ui/editor/FormEdit.h"

namespace sorvi::prova {

using Righe = std::vector<std::string>;

inline void Scrivi(const std::string& file, const std::string& dati) {
    std::ofstream(file, std::ios::binary) << dati;
}
inline std::string Leggi(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A w x h PNG of one colour.
inline std::string Png(int w, int h, ColoreRGBA colore = 0xFF2040C0u) {
    ImmagineRGBA im;
    im.Ridimensiona(w, h, colore);
    const auto png = CodificaPng(im);
    return png ? std::string(png->begin(), png->end()) : std::string();
}

class EditorTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ReimpostaInOutDllPerProva();
        Cartella();
        std::filesystem::create_directories(cartella + "tmp");
        std::filesystem::create_directories(cartella + "lista");
        ImpostaBaseCartellaTemp(cartella + "tmp");
        ctl->ImpostaFileIni(cartella + "host.ini");
        ctl->ImpostaCartellaConfigurazione(cartella);
        ctl->ImpostaCartellaInstallazione(cartella + "Host");
        CaricaHost();
        file_ = cartella + "lista/lista.sqlite";
    }
    void TearDown() override {
        dm.reset();
        EXPECT_THAT(dialoghi.Inattese(), ::testing::IsEmpty());
        ReimpostaInOutDllPerProva();
        LiberaTraduttore();
        ImpostaBaseCartellaTemp("");
        HostTest::TearDown();
    }

    // The list at table version versione with compounds C1, C2, C3, opened.
    void Apri(int versione = VersioneTabelleProgramma) {
        ASSERT_TRUE(CreaListinoSQLite(file_, false));
        Sql("update opzioni set PathRec = '" + std::to_string(versione) + "'");
        for (const char* c : {"C1", "C2", "C3"})
            Sql(std::string("insert into composti (Codice, Modello, DescrEstesa, CmpBlob) values ('") + c +
                "', '_', 'vecchia', 'VECCHIO')");
        dm = std::make_unique<TDMMain>();
        dm->SettaConnessione("Provider=sqlite;Database=" + file_, 0);
        ASSERT_TRUE(dm->Connetti());
    }

    void Sql(const std::string& sql) {
        sorvi::prova::EseguiSql(file_, sql);
    }
    // Every row of sql, its columns joined by "|" ("NULL" for Null, blobs as bytes).
    Righe Valori(const std::string& sql) { return RigheSql(file_, sql); }
    // Makes every statement of kind evento ("update", "insert", "delete") on tabella fail.
    void FaFallire(const std::string& evento, const std::string& tabella) {
        Sql("create trigger blocca_" + evento + "_" + tabella + " before " + evento + " on " + tabella +
            " begin select raise(abort, 'bloccato'); end");
    }
    // The names in a folder, sorted.
    static Righe Nomi(const std::string& dir) {
        Righe r;
        for (const auto& e : std::filesystem::directory_iterator(dir)) r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }

    std::string file_;
    std::unique_ptr<TDMMain> dm;
    DialoghiScriptati dialoghi;
};

// The editor window opened as the host opens it (showSorviLess) on the list
// of Apri, with C1 and C2 labelled on the tab "Ante" (12), which is chosen:
// C1 is the current code.
class EditorAperto : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        AssicuraApplicazione();
        Apri();
        Sql("insert into valori (Codice, Descrizione, Caratt, Ordine) values (12, 'Ante', 1, 1);"
            "insert into legami (Codice, Modello, CodCaratt, CodValori) values ('C1', '_', 1, 12);"
            "insert into legami (Codice, Modello, CodCaratt, CodValori) values ('C2', '_', 1, 12)");
        dm.reset();
        ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + file_);
        InstallaEditorHost();
        ASSERT_TRUE(showSorviLess());
        form = editor::EditorGlobale();
        ASSERT_NE(form, nullptr);
        form->SelezionaLinguetta({{12}, true, 0});
        ASSERT_EQ(form->CodiceCorrente(), "C1");
    }
    void TearDown() override {
        editor::LiberaEditor();
        RimuoviEditorHost();
        EditorTest::TearDown();
    }

    editor::TFormEdit* form = nullptr;
};

}  // namespace sorvi::prova
