// The article library named by the host variable InOutDll: loading states,
// 8-bit and UTF-8 texts, buffers, unloading, and the per-language
// descriptions written into infaus. Run against the stand-in library's variants.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/SqlProva.h"
#include "tests/support/AlberoProva.h"
#include "foundation/ValoriProcesso.h"
#include "foundation/LibreriaArticoli.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "host/inoutdll/InOutDllControllo.h"
#include "platform/Libreria.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A fixture that wraps ConMotore and resets the article library's state on both sides of each
// test. That state otherwise lasts for the whole process, as FailureLastsForTheProcess shows.
class Articoli : public ConMotore {
protected:
    void SetUp() override {
        ConMotore::SetUp();
        // Runs after ConMotore::SetUp, so each test starts from an untried library.
        ReimpostaInOutDllPerProva();
    }
    void TearDown() override {
        ReimpostaInOutDllPerProva();
        // Clears the unload hook that the engine installs, so a later test can't call one left by
        // this test.
        Moduli().ScaricaLibreriaArticoli = nullptr;
        ConMotore::TearDown();
    }
    // The variant nome named by InOutDll, its state emptied; the engine bound.
    ControlloInOutDll* Libreria(const std::string& nome) {
        // The order matters: the host variable first, then the controller for that name, then its
        // reset, and Collega last. Collega is what binds the engine.
        ctl->ImpostaTesto("InOutDll", nome);
        ControlloInOutDll* c = CaricaControlloInOutDll(nome);
        EXPECT_NE(c, nullptr) << nome;
        // The same variant can be loaded by earlier tests, so its recorded calls and texts are
        // emptied here.
        if (c) c->Azzera();
        Collega();
        return c;
    }
    // The names of the library entries called, in call order.
    static std::vector<std::string> Entrate(const ControlloInOutDll& c) {
        std::vector<std::string> r;
        for (const ChiamataArticolo& a : c.ChiamateArticoli()) r.push_back(a.entrata);
        return r;
    }
};

// The library has both _UTF8 entries, so it is used in the UTF-8 state. Its texts come back with
// the spaces at both ends removed.
TEST_F(Articoli, Utf8LibraryGivesTrimmedUtf8Texts) {
    ControlloInOutDll* c = Libreria("inoutdll.dll");
    ASSERT_NE(c, nullptr);
    c->ImpostaDescrizione("Caff\xE8", "  Macchina \xC3\xA8  ");
    c->ImpostaDescrizioneLingua("Caff\xE8", "EN", " Coffee \xE2\x82\xAC ");

    EXPECT_TRUE(CaricaInOutDll());
    EXPECT_EQ(StatoLibreriaArticoli(), StatoInOutDll::TestiUtf8);
    // The code is given in UTF-8 but reaches the library as the 8-bit bytes shown in
    // chiamate[0].cod.
    EXPECT_EQ(DesArticolo("Caff\xC3\xA8"), "Macchina \xC3\xA8");
    EXPECT_EQ(DesArticolo2("Caff\xC3\xA8", "EN"), "Coffee \xE2\x82\xAC");
    // An unknown code, or a language with no text, gives an empty string rather than an error.
    EXPECT_EQ(DesArticolo("Ignoto"), "");
    EXPECT_EQ(DesArticolo2("Caff\xC3\xA8", "DE"), "");

    const auto chiamate = c->ChiamateArticoli();
    ASSERT_GE(chiamate.size(), 2u);
    EXPECT_EQ(chiamate[0].entrata, "dammiDesArticolo_UTF8");
    EXPECT_EQ(chiamate[0].cod, "Caff\xE8");  // codes cross as 8-bit texts
    EXPECT_EQ(chiamate[1].entrata, "dammiDesArticolo2_UTF8");
    EXPECT_EQ(chiamate[1].lingua, "EN");
    // The second entry receives an empty buffer to write into.
    EXPECT_TRUE(chiamate[1].bufferVuoto);
}

// A filter text set in 8-bit bytes comes back in UTF-8. IsCodGestionale is true only for a code
// the library marks.
TEST_F(Articoli, FilterAndManagementCode) {
    ControlloInOutDll* c = Libreria("inoutdll.dll");
    ASSERT_NE(c, nullptr);
    c->ImpostaFiltroArticolo("A1", "MOD=X|COL=\xE8");
    c->ImpostaCodGestionale("A1");

    EXPECT_EQ(FiltroArticolo("A1"), "MOD=X|COL=\xC3\xA8");  // the library's 8-bit text, in UTF-8
    EXPECT_EQ(FiltroArticolo("B1"), "");
    EXPECT_TRUE(IsCodGestionale("A1"));
    EXPECT_FALSE(IsCodGestionale("B1"));
    const auto chiamate = c->ChiamateArticoli();
    ASSERT_FALSE(chiamate.empty());
    EXPECT_EQ(chiamate[0].entrata, "dammiFiltroArticolo");
    // One more than the 10000-character cap seen in TextsStayWithinTheirBuffers.
    EXPECT_EQ(chiamate[0].dimensione, 10001);
}

// One variant: the test-name suffix, the library file, the two expected UTF-8 results, and the
// entries expected to be called, in order.
struct CasoVariante {
    const char* nome;
    const char* libreria;
    const char* des;
    const char* des2;
    std::vector<std::string> entrate;
};

class VarianteArticoli : public Articoli, public ::testing::WithParamInterface<CasoVariante> {};

// Every variant stays in the 8-bit state, even the one that exports only the UTF-8 description
// entry. An entry a variant lacks is not called and yields an empty text, as entrate shows for the
// filter and language calls.
TEST_P(VarianteArticoli, EightBitUnlessBothUtf8EntriesExist) {
    const CasoVariante& v = GetParam();
    ControlloInOutDll* c = Libreria(v.libreria);
    ASSERT_NE(c, nullptr);
    c->ImpostaDescrizione("A", " Caff\xE8 ");
    c->ImpostaDescrizioneLingua("A", "EN", " Th\xE8 ");

    EXPECT_TRUE(CaricaInOutDll());
    EXPECT_EQ(StatoLibreriaArticoli(), StatoInOutDll::Testi8bit);
    EXPECT_EQ(DesArticolo("A"), v.des);
    EXPECT_EQ(DesArticolo2("A", "EN"), v.des2);
    // No filter is set in any variant, so the text is empty whether or not the entry exists.
    EXPECT_EQ(FiltroArticolo("A"), "");
    EXPECT_EQ(Entrate(*c), v.entrate);
}

// The empty prefix and the lambda make test names end in the case's nome.
INSTANTIATE_TEST_SUITE_P(
    , VarianteArticoli,
    ::testing::Values(
        // The language text of an 8-bit library is not trimmed.
        CasoVariante{"OttoBit", "inoutdll_8bit.dll", "Caff\xC3\xA8", " Th\xC3\xA8 ",
                     {"dammiDesArticolo", "dammiDesArticolo2", "dammiFiltroArticolo"}},
        CasoVariante{"SoloDescrizioneUtf8", "inoutdll_misto.dll", "Caff\xC3\xA8", " Th\xC3\xA8 ",
                     {"dammiDesArticolo_UTF8", "dammiDesArticolo2"}},
        CasoVariante{"SenzaLingua", "inoutdll_senzalingua.dll", "Caff\xC3\xA8", "", {"dammiDesArticolo"}}),
    [](const auto& info) { return std::string(info.param.nome); });

// Unlike the failures in LibreriaNonCaricata, a library that loads but lacks the description
// entries is left loaded. ScaricaInOutDll then resets it to NonProvata, so a new name can be
// tried.
TEST_F(Articoli, LibraryWithoutDescriptionsStaysLoadedAndUnusable) {
    ControlloInOutDll* c = Libreria("inoutdll_nessuno.dll");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(CaricaInOutDll());
    EXPECT_EQ(StatoLibreriaArticoli(), StatoInOutDll::NonUsabile);
    EXPECT_EQ(DesArticolo("A"), "");
    EXPECT_FALSE(IsCodGestionale("A"));
    // Loaded: the unload makes the next use try again.
    ScaricaInOutDll();
    // Only after the unload does naming a usable library succeed.
    EXPECT_EQ(StatoLibreriaArticoli(), StatoInOutDll::NonProvata);
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    EXPECT_TRUE(CaricaInOutDll());
}

// variabile leaves InOutDll unset when null. With motore false, "IStatus" is refused before
// Collega.
struct CasoFallito {
    const char* nome;
    const char* variabile;  // nullptr: missing
    bool motore;
};

class LibreriaNonCaricata : public Articoli, public ::testing::WithParamInterface<CasoFallito> {};

// In all three cases the load fails and the state stays NonUsabile for the rest of the process:
// neither a new name nor an unload brings another try.
TEST_P(LibreriaNonCaricata, FailureLastsForTheProcess) {
    const CasoFallito& c = GetParam();
    if (c.variabile) ctl->ImpostaTesto("InOutDll", c.variabile);
    if (!c.motore) ctl->Consenti("IStatus", false);
    Collega();

    EXPECT_FALSE(CaricaInOutDll());
    EXPECT_EQ(StatoLibreriaArticoli(), StatoInOutDll::NonUsabile);
    EXPECT_EQ(DesArticolo("A"), "");

    // A usable library named afterwards is not tried, not even after an unload.
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    ScaricaInOutDll();
    EXPECT_FALSE(CaricaInOutDll());
    EXPECT_EQ(StatoLibreriaArticoli(), StatoInOutDll::NonUsabile);
}

INSTANTIATE_TEST_SUITE_P(, LibreriaNonCaricata,
                         ::testing::Values(CasoFallito{"SenzaVariabile", nullptr, true},
                                           CasoFallito{"LibreriaMancante", "nonesiste.dll", true},
                                           CasoFallito{"SenzaMotore", "inoutdll.dll", false}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Articoli, TooLongANameIsRefused) {
    // 1100 letters plus ".dll" makes a 1104-byte name, which is refused.
    ctl->ImpostaTesto("InOutDll", std::string(1100, 'a') + ".dll");
    Collega();
    EXPECT_FALSE(CaricaInOutDll());
}

// The host names the library with its own 8-bit bytes, as every file it names.
TEST_F(Articoli, LibraryNamedInTheHostsLetters) {
    ControlloInOutDll* c = Libreria("inoutdll.dll");
    ASSERT_NE(c, nullptr);
    c->ImpostaDescrizione("A", "Uno");
    // The folder and the link carry a byte above 0x7F. The name reaches the loader as those raw
    // bytes, not converted to UTF-8.
    const std::string cartellaLib = cartella + "gestionale\xE8/";
    std::filesystem::create_directories(cartellaLib);
    // The link points at the library built next to the test program, so only the name differs from
    // the other tests.
    std::filesystem::create_symlink(CartellaProgramma() + "libinoutdll.so", cartellaLib + "inout\xE8.so");
    ctl->ImpostaTesto("InOutDll", cartellaLib + "inout\xE8.so");
    Collega();
    EXPECT_TRUE(CaricaInOutDll());
    EXPECT_EQ(DesArticolo("A"), "Uno");
}

// No CaricaInOutDll call here: the first DesArticolo loads the library. After the hook unloads it,
// the next DesArticolo loads it again and the state returns to TestiUtf8.
TEST_F(Articoli, UnloadedByTheStartUpHookAndLoadedAgain) {
    ControlloInOutDll* c = Libreria("inoutdll.dll");
    ASSERT_NE(c, nullptr);
    c->ImpostaDescrizione("A", "Uno");
    EXPECT_EQ(DesArticolo("A"), "Uno");
    ASSERT_TRUE(Moduli().ScaricaLibreriaArticoli);
    Moduli().ScaricaLibreriaArticoli();
    EXPECT_EQ(StatoLibreriaArticoli(), StatoInOutDll::NonProvata);
    EXPECT_EQ(DesArticolo("A"), "Uno");
    EXPECT_EQ(StatoLibreriaArticoli(), StatoInOutDll::TestiUtf8);
}

TEST_F(Articoli, TextsStayWithinTheirBuffers) {
    ControlloInOutDll* c = Libreria("inoutdll.dll");
    ASSERT_NE(c, nullptr);
    c->ImpostaDescrizione("Lungo", std::string(300, 'a'));
    // 254 bytes and a two-byte character: the buffer cuts it in half.
    c->ImpostaDescrizione("Tagliato", std::string(254, 'b') + "\xC3\xA8");
    c->ImpostaFiltroArticolo("F", std::string(12000, 'f'));
    // 300 letters come back as the first 255.
    EXPECT_EQ(DesArticolo("Lungo"), std::string(255, 'a'));
    // The incomplete two-byte character is dropped, not returned as half a character.
    EXPECT_EQ(DesArticolo("Tagliato"), std::string(254, 'b'));
    // 12000 letters come back as the first 10000.
    EXPECT_EQ(FiltroArticolo("F"), std::string(10000, 'f'));
}

// ---- Per-language descriptions into infaus ------------------------------------------

class DescrizioniInfaus : public Articoli {
protected:
    // Three languages are created, ordered by pos_lingua. IT and DE carry a management code and EN
    // carries an empty one, so each lookup path is tested. TDMMain connects to the same file and
    // must see all three.
    void SetUp() override {
        Articoli::SetUp();
        file_ = cartella + "lista.sqlite";
        ASSERT_TRUE(CreaListinoSQLite(file_, false));
        Sql("insert into lingue_lis (cod_lingua, desc_lingua, pos_lingua, cod_gest) values "
            "('IT', 'Italiano', 1, 'ITA'), ('EN', 'Inglese', 2, ''), ('DE', 'Tedesco', 3, 'DEU')");
        c = Libreria("inoutdll.dll");
        ASSERT_NE(c, nullptr);
        dm = std::make_unique<TDMMain>();
        dm->SettaConnessione("Provider=sqlite;Database=" + file_, 0);
        ASSERT_TRUE(dm->Connetti());
        ASSERT_EQ(dm->m_lingue.ContaLingue(), 3);
    }
    void TearDown() override {
        // Released before the base teardown, reversing SetUp's order.
        dm.reset();
        Articoli::TearDown();
    }
    void Sql(const std::string& sql) {
        sorvi::prova::EseguiSql(file_, sql);
    }
    // Reads infaus sorted by Codice into one string per row: six columns joined by '|', with NULL
    // shown as '-'.
    std::vector<std::string> Infaus() {
        std::vector<std::string> r;
        sqlite3* db = nullptr;
        sqlite3_open(file_.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "select Codice, Modello, ifnull(Descr1,'-'), ifnull(Descr2,'-'), ifnull(Descr3,'-'), "
                           "ifnull(Nota,'-') from infaus order by Codice",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string riga;
            for (int i = 0; i < 6; ++i)
                riga += (i ? "|" : "") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            r.push_back(riga);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return r;
    }

    std::string file_;
    ControlloInOutDll* c = nullptr;
    std::unique_ptr<TDMMain> dm;
};

// The list is replaced, not appended to: one entry per language in position order. IT is found by
// ITA and DE by DEU. EN has no text, so it gives an empty entry. For an unknown code the result is
// false and every entry is empty.
TEST_F(DescrizioniInfaus, OneLinePerLanguageByManagementCode) {
    c->ImpostaDescrizioneLingua("A", "ITA", "Uno");
    c->ImpostaDescrizioneLingua("A", "DEU", "Eins");
    std::vector<std::string> lista = {"vecchia"};
    EXPECT_TRUE(DescrizioniLingue("A", dm->m_lingue, lista));
    EXPECT_THAT(lista, ElementsAre("Uno", "", "Eins"));
    EXPECT_FALSE(DescrizioniLingue("B", dm->m_lingue, lista));
    EXPECT_THAT(lista, ElementsAre("", "", ""));
    // A language without a management code is asked by its own code.
    EXPECT_EQ(c->ChiamateArticoli().at(1).lingua, "EN");
}

// Descr1 to Descr3 follow the language order. A code containing a quote gets a new row with
// Modello '_' and a NULL Nota. The existing row K gains only the EN text, keeping its Descr1 and
// Nota. A code with no texts creates no row.
TEST_F(DescrizioniInfaus, NewRowMadeAndExistingRowUpdated) {
    c->ImpostaDescrizioneLingua("A'1", "ITA", "Uno");
    c->ImpostaDescrizioneLingua("A'1", "DEU", "Ei'ns");
    c->ImpostaDescrizioneLingua("K", "EN", "Two");
    Sql("insert into infaus (Codice, Modello, Descr1, Nota) values ('K', '_', 'tiene', 'n')");

    AggiornaDescrizioniInfaus(dm->GetQuery(), "A'1", dm->m_lingue);
    AggiornaDescrizioniInfaus(dm->GetQuery(), "K", dm->m_lingue);
    AggiornaDescrizioniInfaus(dm->GetQuery(), "NESSUNA", dm->m_lingue);

    EXPECT_THAT(Infaus(), ElementsAre("A'1|_|Uno|-|Ei'ns|-", "K|_|tiene|Two|-|n"));
}

}  // namespace
}  // namespace sorvi::prova
