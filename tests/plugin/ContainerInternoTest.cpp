// The container in the test program's own start-up, where the process-wide
// values and the manager can be looked at.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTimer>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/CartellaProva.h"
#include "tests/support/AvvioFixture.h"
#include "tests/support/ListiniContainer.h"
#include "tests/support/ServerWebFinto.h"
#include "foundation/LibreriaArticoli.h"
#include "foundation/WebSorvi.h"
#include "host/inoutdll/InOutDllControllo.h"
#include "platform/CartellaTemp.h"
#include "plugin/EditorHost.h"
#include "plugin/ImplItfContainer.h"
#include "ui/editor/ContainerRecente.h"
#include "browser/UPreferiti.h"
#include "ui/DialoghiQt.h"
#include "ui/UPreferitiForm.h"
#include "platform/Dialoghi.h"
#include "browser/filtroNew.h"
#include "foundation/UAttributi.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Figli(ISorviTree* t) {
    std::vector<std::string> d;
    for (std::int32_t i = 0; i < t->Count(); ++i) d.push_back(t->Figlio(i)->Desc());
    return d;
}

class ContainerInternoTest : public AvvioTest {
protected:
    void Prepara() override {
        Cartella();
        CreaListinoZero(cartella + "l0.sqlite");
        ctl->ImpostaCartellaConfigurazione(cartella);
        ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + cartella + "l0.sqlite");
        PreparaVariabili();
    }
    virtual void PreparaVariabili() {}

};

TEST_F(ContainerInternoTest, ReleasedContainerIsForgotten) {
    TSorviContainer* c = Nuovo();
    EXPECT_EQ(UltimoContainer(), c);
    EXPECT_EQ(ContainerISorvi(), nullptr);
    TSorviContainer* d = Nuovo();
    EXPECT_EQ(UltimoContainer(), d);
    c->Release();
    EXPECT_EQ(UltimoContainer(), d) << "another container stays the last";
    d->Release();
    EXPECT_EQ(UltimoContainer(), nullptr);
}

TEST_F(ContainerInternoTest, KeptContainerIsForgottenWhenItsLastReferenceGoes) {
    void* p = nullptr;
    GetInstanceByName("ISorvi", &p);
    TSorviContainer* c = Nuovo();
    EXPECT_EQ(ContainerISorvi(), c);
    EXPECT_EQ(c->Release(), 1u);
    EXPECT_EQ(ContainerISorvi(), c) << "the kept reference holds it";
    AzzeraStatoISorvi();  // lets the kept reference go
    EXPECT_EQ(ContainerISorvi(), nullptr);
    EXPECT_EQ(UltimoContainer(), nullptr);
}

// A freed container lets the article library go; the next use loads it again.
TEST_F(ContainerInternoTest, FreeingAContainerUnloadsTheArticleLibrary) {
    ControlloInOutDll* dll = CaricaControlloInOutDll();
    ASSERT_NE(dll, nullptr);
    dll->Azzera();
    ReimpostaInOutDllPerProva();
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    TSorviContainer* c = Nuovo();
    ASSERT_TRUE(CaricaInOutDll());
    c->Release();
    EXPECT_EQ(StatoLibreriaArticoli(), StatoInOutDll::NonProvata);
    EXPECT_TRUE(CaricaInOutDll());
    ReimpostaInOutDllPerProva();
}

TEST_F(ContainerInternoTest, WithoutVariablesTheDefaultsHold) {
    Processo().EscludiSist = true;
    TSorviContainer* c = Nuovo();
    EXPECT_TRUE(Processo().EscludiSist) << "a container never sets it back";
    EXPECT_FALSE(Processo().NascondiCodici);
    EXPECT_EQ(Processo().NomeNonGraficato, "NonGraficato");
    EXPECT_FALSE(ValoriContainerProcesso().SoloEtichetteValide);
    EXPECT_TRUE(c->CercaNonVisibiliSuModello()) << "missing counts as set";
    EXPECT_FALSE(CercaSuUser);
    c->GetSorviTree();
    EXPECT_TRUE(c->Gestore()->m_CercaNonVisibiliSuModello) << "handed to the manager";
    c->Release();
}

class ContainerVariabiliTest : public ContainerInternoTest {
    void PreparaVariabili() override {
        ctl->ImpostaNumero("CMP_ESCLUDISIST", 1);
        ctl->ImpostaNumero("CMP_SOLO_ETICHETTE_VALIDE", 0.6f);
        ctl->ImpostaNumero("CMP_CERCA_NON_VISIBILI", 0.4f);
        ctl->ImpostaTesto("CMP_NONGRAFICATO", "Fantasma");
        ctl->ImpostaNumero("CMP_NASCONDICODICI", 1);
        ctl->ImpostaNumero("CMP_CERCASUUSER", 1);
    }
};

TEST_F(ContainerVariabiliTest, HostVariablesAreReadWhenAContainerIsMade) {
    MassimoRicerca = 7;
    TSorviContainer* c = Nuovo();
    EXPECT_EQ(MassimoRicerca, 0);
    EXPECT_TRUE(CercaSuUser);
    EXPECT_TRUE(Processo().EscludiSist);
    EXPECT_TRUE(Processo().NascondiCodici);
    EXPECT_EQ(Processo().NomeNonGraficato, "Fantasma");
    EXPECT_TRUE(ValoriContainerProcesso().SoloEtichetteValide);
    EXPECT_FALSE(c->CercaNonVisibiliSuModello());
    // The newest container's reading holds for all.
    ctl->ImpostaTesto("CMP_NONGRAFICATO", "");
    ctl->ImpostaNumero("CMP_SOLO_ETICHETTE_VALIDE", 0);
    TSorviContainer* d = Nuovo();
    EXPECT_EQ(Processo().NomeNonGraficato, "NonGraficato");
    EXPECT_FALSE(ValoriContainerProcesso().SoloEtichetteValide);
    c->Release();
    d->Release();
}

TEST_F(ContainerVariabiliTest, EscludiSistCountsOnlyAsANumber) {
    ctl->ImpostaTesto("CMP_ESCLUDISIST", "1");
    TSorviContainer* c = Nuovo();
    EXPECT_FALSE(Processo().EscludiSist);
    c->Release();
}

TEST_F(ContainerInternoTest, TemporaryAndFavouriteTabsAtTheirPlaces) {
    TSorviContainer* c = Nuovo();
    ISorviTree* radice = c->GetSorviTree();
    ASSERT_NE(radice, nullptr);
    TGestore& g = *c->Gestore();
    const std::int32_t scelti = g.AddLinguettaTemporanea("Scelti", -1);
    g.AddLinguettaTemporanea("Sotto", scelti);
    g.AddCodiceSuLinguettaTemporanea(scelti, "B60");
    EXPECT_EQ(c->GetSorviTreeExt(2), radice);
    EXPECT_THAT(Figli(radice), ElementsAre("Preferiti", "Cucine", "Bagni", "Scelti")) << "temporary tabs at the end";
    ISorviTree* tmp = radice->Figlio(3);
    EXPECT_STREQ(tmp->Tipo(), "TMP");
    EXPECT_EQ(tmp->Index(), DeltaLinguetteTemporanee + scelti);
    EXPECT_THAT(Figli(tmp), ElementsAre("Sotto"));
    EXPECT_EQ(tmp->Figlio(0)->Padre(), tmp);

    // Both collections at the beginning: the favourites end up first.
    g.SettaPosizioneLinguetteTemporanea(true);
    c->GetSorviTreeExt(2);
    EXPECT_THAT(Figli(radice), ElementsAre("Preferiti", "Scelti", "Cucine", "Bagni"));
    // A rebuilt tree puts them again too.
    c->ResetTree();
    EXPECT_THAT(Figli(c->GetSorviTree()), ElementsAre("Preferiti", "Scelti", "Cucine", "Bagni"));
    c->Release();
}

// Favourites files of many tabs: a chain nested thousands deep, and a flat
// row of a hundred thousand. Both become the tree, parents before children;
// the chain no deeper than the tab trees go (its deeper folders hang from the
// last level but one), so a host walking it by recursion stays shallow.
TEST_F(ContainerInternoTest, DeepAndWideFavouritesBecomeTheTree) {
    TSorviContainer* c = Nuovo();
    ISorviTree* radice = c->GetSorviTree();
    ASSERT_NE(radice, nullptr);
    TLinguetteTemporanee& pref = c->Gestore()->LinguettePreferiti();
    const std::string file = cartella + "pref";

    constexpr int Profondita = 8000;
    std::string testo = "0|0|Preferiti\r\n";
    for (int i = 1; i <= Profondita; ++i) testo += std::to_string(i) + "|" + std::to_string(i - 1) + "|L" + std::to_string(i) + "\r\n";
    testo += "CODICI\r\n" + std::to_string(Profondita) + "|B60\r\n";
    std::ofstream(file, std::ios::binary) << testo;
    ASSERT_TRUE(pref.CaricaDaFile(file));
    c->GetSorviTreeExt(2);
    ISorviTree* n = radice->Figlio(0);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->Desc(), "Preferiti");
    constexpr int Ultimo = TLinguetteTemporanee::ProfonditaMassima - 2;  // the root at level 1
    for (int i = 1; i <= Ultimo && n; ++i) {
        ASSERT_EQ(n->Count(), 1) << "level " << i;
        n = n->Figlio(0);
    }
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Desc(), "L" + std::to_string(Ultimo));
    ASSERT_EQ(n->Count(), Profondita - Ultimo);
    for (int i = 0; i < n->Count(); ++i) EXPECT_EQ(n->Figlio(i)->Count(), 0);
    n = n->Figlio(n->Count() - 1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Desc(), "L" + std::to_string(Profondita));
    EXPECT_EQ(pref.ContaCodici(Profondita) + pref.Item(Profondita)->CodiciNonTrovati().size(), 1u);

    // As many folders beside the root as the favourites' ids can name.
    constexpr int Larghezza = TLinguetteTemporanee::MassimoLinguette - 1;
    testo = "0|0|Preferiti\r\n";
    for (int i = 1; i <= Larghezza; ++i) testo += std::to_string(i) + "|0|L" + std::to_string(i) + "\r\n";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << testo + "CODICI\r\n";
    ASSERT_TRUE(pref.CaricaDaFile(file));
    EXPECT_EQ(pref.ContaLinguetteFiglie(0), Larghezza);
    c->GetSorviTreeExt(2);
    ASSERT_STREQ(radice->Figlio(0)->Desc(), "Preferiti");
    ASSERT_EQ(radice->Figlio(0)->Count(), Larghezza);
    EXPECT_STREQ(radice->Figlio(0)->Figlio(Larghezza - 1)->Desc(), ("L" + std::to_string(Larghezza)).c_str());
    c->Release();
}

// The host frees the container while the favourites window is open on its
// manager: the window forgets the manager and can still be used and closed.
TEST_F(ContainerInternoTest, FavouritesWindowOutlivesItsContainer) {
    ASSERT_TRUE(AssicuraApplicazione());
    TSorviContainer* c = Nuovo();
    ASSERT_NE(c->GetSorviTree(), nullptr);
    TGestore& g = *c->Gestore();
    g.LinguettePreferiti().Add("Cartella", 0);
    bool usata = false;
    QTimer::singleShot(0, [&] {
        TFormPreferiti* f = PreferitiGlobale();
        ASSERT_NE(f, nullptr);
        f->Logica().Seleziona(1);
        c->Release();  // the manager goes with it
        EXPECT_EQ(f->Logica().Gestore(), nullptr);
        EXPECT_EQ(f->Logica().AggiungiCodici({"B60"}), 0);
        EXPECT_TRUE(f->Logica().CaricaAlbero().empty());
        f->CaricaAlbero();
        f->RiempiCodici();
        f->close();
        usata = true;
    });
    MostraPreferiti(g);
    EXPECT_TRUE(usata);
    LiberaPreferitiGlobale();
}

TEST_F(ContainerInternoTest, DataModulesThroughTheContainer) {
    TSorviContainer* c = Nuovo();
    EXPECT_EQ(c->GetDMMain(0), nullptr);
    EXPECT_EQ(c->CercaCodice("B60"), nullptr);
    EXPECT_EQ(c->GetAttributi(), nullptr);
    c->GetSorviTree();
    ASSERT_NE(c->GetDMMain(0), nullptr);
    EXPECT_EQ(c->GetDMMain(1), nullptr);
    ASSERT_NE(c->CercaCodice("B60"), nullptr);
    EXPECT_EQ(c->CercaCodice("b60"), nullptr) << "case matters";
    ASSERT_NE(c->GetAttributi(), nullptr);
    EXPECT_EQ(c->GetAttributi()->Count(), 1);
    c->Release();
}

// The editor asks the container the export made last, until it goes or the plug-in unloads.
TEST_F(ContainerInternoTest, EditorAsksTheMostRecentContainer) {
    InstallaEditorHost();
    EXPECT_EQ(editor::ContainerRecente(), nullptr) << "no container yet";
    TSorviContainer* c = Nuovo();
    {
        const std::unique_ptr<editor::IContainerRecente> r = editor::ContainerRecente();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->IsVisibilePerFiltri("B60"), "NON TROVATO") << "no manager before the tree";
        EXPECT_FALSE(r->IsLinguettaNascosta("Bagni"));
        c->GetSorviTree();
        c->Gestore()->m_LinguetteNascoste.Aggiungi(-1, "Bagni");
        EXPECT_EQ(r->IsVisibilePerFiltri("B60"), "");
        EXPECT_EQ(r->IsVisibilePerFiltri("ZZ9"), "NON TROVATO");
        EXPECT_TRUE(r->IsLinguettaNascosta("Bagni"));
        EXPECT_FALSE(r->IsLinguettaNascosta("Cucine"));
    }
    // The editor's hold is let go after its command: the host's release frees the container.
    EXPECT_EQ(c->Release(), 0u);
    EXPECT_FALSE(editor::EsisteContainerRecente());

    TSorviContainer* d = Nuovo();
    EXPECT_TRUE(editor::EsisteContainerRecente());
    RimuoviEditorHost();
    EXPECT_FALSE(editor::EsisteContainerRecente()) << "removed at unload";
    d->Release();
}

// ---- A web list ------------------------------------------------------------------------

// A container on a web list of one code, A1, served by the stand-in service,
// with the download limit lowered.
class ContainerWebTest : public AvvioTest {
protected:
    static constexpr std::size_t kLimite = 64 << 10;
    void Prepara() override {
        Cartella();
        setenv("NO_PROXY", "127.0.0.1", 1);
        std::filesystem::create_directories(cartella + "tmp");
        ImpostaBaseCartellaTemp(cartella + "tmp");
        ctl->ImpostaCartellaConfigurazione(cartella);
        ctl->ImpostaNomeCollezione("Coll");
        ctl->ImpostaTesto("AliasListino", server.Base());
        server.SoapRisultato("GetIdVersione", "1");
        server.SoapRisultato("GetTreeLingua", "<Albero><Linguetta CodCar=\"1\" CodVal=\"2\" Descrizione=\"Ante\">"
                                              "<Composto Codice=\"A1\" Des=\"Anta\"/></Linguetta></Albero>");
        server.SoapRisultato("GetFilesComposto2", "2");
        test::ImpostaLimitiWeb(0, kLimite);
    }
    void TearDown() override {
        test::ImpostaLimitiWeb(0, 0);
        AvvioTest::TearDown();
        ImpostaBaseCartellaTemp("");
    }
    sorvi::test::ServerWebFinto server;
};

// A body that never ends is cut at the download limit: getCompostoDB answers
// 0 with a log line naming the limit, and leaves no script and no cache file.
TEST_F(ContainerWebTest, BodyPastTheDownloadLimitAnswersFailure) {
    Sorvi()->createSorvi(nullptr);
    TSorviContainer* c = Nuovo();
    ASSERT_NE(c->GetSorviTree(), nullptr);
    const std::string script = cartella + "a1.cmp";
    const std::string cache = ImpostaDatiWeb(server.Base(), Temp(), "Coll", std::nullopt).m_WebCacheLocale + "cmp";
    server.Get("/GetOggetto.ashx?Cmp=A1", {200, "", "application/octet-stream", false, true});
    EXPECT_EQ(c->getCompostoDB("A1", script.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(script));
    EXPECT_TRUE(std::filesystem::is_empty(cache));
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& r) {
        return r.find("beyond the limit of " + std::to_string(kLimite) + " bytes") != std::string::npos;
    }));
    // A body within the limit gives the script.
    server.Get("/GetOggetto.ashx?Cmp=A1", {200, "crea A1\r\n", "application/octet-stream"});
    EXPECT_EQ(c->getCompostoDB("A1", script.c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(script));
    c->Release();
    Sorvi()->destroySorvi();
}

}  // namespace
}  // namespace sorvi::prova
