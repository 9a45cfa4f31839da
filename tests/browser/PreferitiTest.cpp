#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string_view>
#include <fstream>
#include <sstream>

#include "tests/support/AlberoProva.h"
#include "tests/support/SqlProva.h"
#include "tests/support/VfsGuasto.h"
#include "browser/PreferitiLogica.h"
#include "browser/UPreferiti.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "platform/DialoghiScriptati.h"
#include "platform/FileAtomico.h"
#include "platform/Testo.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

const std::string Bom = "\xEF\xBB\xBF";

std::string Leggi(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Scrivi(const std::string& file, const std::string& testo) {
    std::ofstream out(file, std::ios::binary);
    out << testo;
}

std::vector<std::string> Nomi(const TLinguetteTemporanee& l) {
    std::vector<std::string> n;
    for (int i = 0; i < l.Count(); ++i) n.push_back(l.Item(i)->m_Descrizione);
    return n;
}

std::vector<int> Padri(const TLinguetteTemporanee& l) {
    std::vector<int> p;
    for (int i = 0; i < l.Count(); ++i) p.push_back(l.Item(i)->m_Padre ? l.Item(i)->m_Padre->m_Id : -1);
    return p;
}

std::vector<std::string> Codici(const TLinguettaTemporanea& l) {
    std::vector<std::string> c;
    for (const TCodMdl* cm : l.Codici()) c.push_back(cm->cod);
    return c;
}

// ---- Collections and tabs --------------------------------------------------------------------

TEST(LinguetteTemporanee, KindsGiveOffsetsAndPlaces) {
    TGestore g(nullptr, false, false, SorgentiListini{});
    EXPECT_EQ(g.LinguetteTemporanee().m_DeltaLinguetta, 100000);
    EXPECT_EQ(g.LinguetteTemporanee().m_Posizione, plFine);
    EXPECT_EQ(g.LinguetteTemporanee().m_TipoLin, LIN_TEMPORANEE);
    EXPECT_EQ(g.LinguettePreferiti().m_DeltaLinguetta, 200000);
    EXPECT_EQ(g.LinguettePreferiti().m_Posizione, plInizio);
    EXPECT_EQ(g.LinguettePreferiti().m_TipoLin, LIN_PREFERITI);
    TLinguetteTemporanee altra(g, LIN_NORMALE, "x");
    EXPECT_EQ(altra.m_DeltaLinguetta, 0);
    EXPECT_EQ(altra.m_Posizione, plFine);
}

TEST(LinguetteTemporanee, ManagerHooksBuildTemporaryTabs) {
    AlberoDueListini t;
    TGestore& g = *t.g;
    EXPECT_EQ(g.AddLinguettaTemporanea("Prima", -1), 0);
    EXPECT_EQ(g.AddLinguettaTemporanea("Figlia", 0), 1);
    EXPECT_EQ(g.AddLinguettaTemporanea("Orfana", 9), 2);
    TLinguetteTemporanee& tmp = g.LinguetteTemporanee();
    EXPECT_THAT(Padri(tmp), ElementsAre(-1, 0, -1));

    g.AddCodiceSuLinguettaTemporanea(1, "A1");
    g.AddCodiceSuLinguettaTemporanea(1, "K");
    g.AddCodiceSuLinguettaTemporanea(1, "A1");   // the same object once
    g.AddCodiceSuLinguettaTemporanea(1, "NONE");  // found nowhere
    g.AddCodiceSuLinguettaTemporanea(7, "A1");    // no such tab
    EXPECT_THAT(Codici(*tmp.Item(1)), ElementsAre("A1", "K"));
    EXPECT_EQ(tmp.Item(1)->DammiCodice(0), t.A->TrovaCodice("A1"));
    EXPECT_EQ(tmp.ContaCodici(1), 2);
    EXPECT_EQ(tmp.ContaCodici(5), 0);
    EXPECT_EQ(tmp.ContaLinguetteFiglie(0), 1);
    EXPECT_EQ(tmp.DammiCodice(1, 1)->cod, "K");
    EXPECT_EQ(tmp.DammiCodice(1, 2), nullptr);
    tmp.AddCodice(0, t.A->TrovaCodice("A1"));
    EXPECT_EQ(tmp.ContaCodici(0), 1);
    EXPECT_EQ(tmp.DammiCodice(0, 0), nullptr);  // a tab with child tabs gives no code

    g.SettaPosizioneLinguetteTemporanea(true);
    EXPECT_EQ(tmp.m_Posizione, plInizio);
    g.SettaPosizioneLinguetteTemporanea(false);
    EXPECT_EQ(tmp.m_Posizione, plFine);
    g.SvuotaLinguetteTemporanee();
    EXPECT_EQ(tmp.Count(), 0);
    EXPECT_EQ(tmp.Item(0), nullptr);
}

TEST(LinguetteTemporanee, CodesMoveAndLeaveATab) {
    AlberoDueListini t;
    TLinguetteTemporanee& l = t.g->LinguetteTemporanee();
    l.Add("T", -1);
    TLinguettaTemporanea& lin = *l.Item(0);
    for (const char* c : {"A1", "A2#X", "K"}) lin.AddCodice(t.A->TrovaCodice(c));
    lin.SettaPosizione("K", 0);
    EXPECT_THAT(Codici(lin), ElementsAre("K", "A1", "A2#X"));
    lin.SettaPosizione("K", 99);  // kept within the list
    EXPECT_THAT(Codici(lin), ElementsAre("A1", "A2#X", "K"));
    lin.SettaPosizione("A1", -3);
    lin.SettaPosizione("ZZ", 1);
    EXPECT_THAT(Codici(lin), ElementsAre("A1", "A2#X", "K"));
    lin.DelCodice("A2#X");
    lin.DelCodice("a1");
    EXPECT_THAT(Codici(lin), ElementsAre("A1", "K"));
    lin.AddCodice(t.A->TrovaCodice("A2#X"));  // may come back once removed
    EXPECT_EQ(lin.ContaCodici(), 3);
    // A code no list knows is kept once, whatever moved or went in between.
    lin.AggiungiCodiceNonTrovato("Q");
    lin.SettaPosizione("K", 3);
    lin.AggiungiCodiceNonTrovato("Q");
    lin.DelCodice("A1");
    lin.AggiungiCodiceNonTrovato("Q");
    lin.AggiungiCodiceNonTrovato("R");
    EXPECT_THAT(lin.CodiciNonTrovati(), ElementsAre("Q", "R"));
    EXPECT_THAT(Codici(lin), ElementsAre("A2#X", "K"));
    lin.Clear();
    EXPECT_EQ(lin.ContaCodici(), 0);
}

TEST(LinguetteTemporanee, RemovingRenumbersAndKeepsTheRoot) {
    TGestore g(nullptr, false, false, SorgentiListini{});
    TLinguetteTemporanee& p = g.LinguettePreferiti();
    p.Add("Radice", -1);
    p.Add("Uno", 0);
    p.Add("Due", 0);
    p.Add("Tre", 0);
    p.Add("Quattro", 3);
    p.Rimuovi(p.Item(0));  // the root stays
    p.Rimuovi(p.Item(3));  // has a child: stays
    p.Rimuovi(nullptr);
    EXPECT_EQ(p.Count(), 5);
    p.Rimuovi(p.Item(2));
    EXPECT_THAT(Nomi(p), ElementsAre("Radice", "Uno", "Tre", "Quattro"));
    for (int i = 0; i < p.Count(); ++i) EXPECT_EQ(p.Item(i)->m_Id, i);
    EXPECT_EQ(p.Item(3)->m_Padre->m_Id, 2);  // the former tab 3
    EXPECT_EQ(p.ContaLinguetteFiglie(2), 1);
}

// The host names user tabs by ids from 100000 (temporary) and 200000
// (favourites): a collection holds at most 100000 tabs, so that no id of one
// names a tab of the other.
TEST(LinguetteTemporanee, NoTabGetsAnIdBeyondItsCollectionsRange) {
    TGestore g(nullptr, false, false, SorgentiListini{});
    const int massimo = DeltaLinguettePreferiti - DeltaLinguetteTemporanee;
    for (int i = 0; i < massimo; ++i) ASSERT_EQ(g.AddLinguettaTemporanea("T", -1), i);
    EXPECT_EQ(g.AddLinguettaTemporanea("Oltre", 0), -1);
    EXPECT_EQ(g.LinguetteTemporanee().Count(), massimo);
    EXPECT_EQ(g.LinguetteTemporanee().ContaLinguetteFiglie(0), 0);
    const IdLinguettaDecodificato ultima =
        DecodificaIdLinguetta(g.LinguetteTemporanee().m_DeltaLinguetta + g.LinguetteTemporanee().Count() - 1);
    EXPECT_EQ(ultima.tipo, LIN_TEMPORANEE);
}

// ---- The favourites file --------------------------------------------------------------------

class Preferiti : public ConMotore {
protected:
    // The engine with a configuration folder and a collection name.
    void Collega(const std::string& collezione = "Cucine") {
        ctl->ImpostaCartellaConfigurazione(cartella.substr(0, cartella.size() - 1));  // without the "/"
        ctl->ImpostaNomeCollezione(collezione);
        ConMotore::Collega();
        t = std::make_unique<AlberoDueListini>();
    }
    TLinguetteTemporanee& Pref() { return t->g->LinguettePreferiti(); }

    std::unique_ptr<AlberoDueListini> t;
};

TEST_F(Preferiti, DefaultFileLiesInTheConfigurationFolder) {
    Collega("Cucine \xE8");  // the engine's 8-bit name
    EXPECT_EQ(Pref().m_Nome, "Cucine \xC3\xA8");
    EXPECT_EQ(Pref().GetNomeFile(), cartella + ".pref_Cucine \xC3\xA8");
}

// A configuration folder with 8-bit letters is the engine's own bytes: the
// favourites file is read and saved in it, no other folder is made.
TEST_F(Preferiti, FileLiesInAConfigurationFolderWithTheHostsLetters) {
    const std::string conf = cartella + "conf\xE8";
    fs::create_directories(conf);
    Scrivi(conf + "/.pref_Cucine", Bom + "0|0|Preferiti\r\n1|0|Uno\r\nCODICI\r\n");
    Collega();
    ctl->ImpostaCartellaConfigurazione(conf);
    EXPECT_EQ(Pref().GetNomeFile(), conf + "/.pref_Cucine");
    EXPECT_TRUE(Pref().CaricaDaFile(""));
    EXPECT_THAT(Nomi(Pref()), ElementsAre("Preferiti", "Uno"));
    Pref().Add("Due", 0);
    EXPECT_TRUE(Pref().SalvaSuFile(""));
    EXPECT_EQ(Leggi(conf + "/.pref_Cucine"), Bom + "0|0|Preferiti\r\n1|0|Uno\r\n2|0|Due\r\nCODICI\r\n");
    EXPECT_FALSE(fs::exists(cartella + "conf\xC3\xA8"));
}

TEST_F(Preferiti, CollectionNameCannotLeaveTheFolder) {
    Collega();
    struct Caso {
        std::string nome;
        std::string file;  // empty: refused
    };
    // Without its slashes the name is one file name after ".pref_": dots
    // inside it lead nowhere, so a name holding ".." keeps its favourites.
    const Caso casi[] = {
        {"a/b\\c*?<>\"d", cartella + ".pref_abcd"},
        {"../../etc/x", cartella + ".pref_....etcx"},
        {"..", cartella + ".pref_.."},
        {"Linea A..Z", cartella + ".pref_Linea A..Z"},
        {"/x/..y", cartella + ".pref_x..y"},
        {"", cartella + ".pref_"},
        {std::string("a\0b", 3), ""},
    };
    for (const Caso& k : casi) {
        Pref().m_Nome = k.nome;
        EXPECT_EQ(Pref().GetNomeFile(), k.file) << k.nome;
    }
    Pref().m_Nome = std::string("a\0b", 3);
    EXPECT_FALSE(Pref().CaricaDaFile(""));
    EXPECT_THAT(Nomi(Pref()), ElementsAre("Preferiti"));
    EXPECT_THROW(Pref().SalvaSuFile(""), std::runtime_error);
    EXPECT_EQ(std::distance(fs::directory_iterator(cartella), fs::directory_iterator()), 0);
}

TEST_F(Preferiti, RoundTripKeepsUnresolvedCodes) {
    Collega();
    const std::string file = Pref().GetNomeFile();
    Scrivi(file, Bom + "0|0|Preferiti\r\n1|0|Caff\xC3\xA8\r\n2|1|Sotto | dopo\r\n3|0|Altro\r\nCODICI\r\n"
                       "1|A1\r\n1|SPARITO\r\n1|Caff\xC3\xA8\r\n2|K\r\n9|A1\r\n3|\r\n1|SPARITO\r\n3|SPARITO\r\n");
    EXPECT_TRUE(Pref().CaricaDaFile(""));
    EXPECT_THAT(Nomi(Pref()), ElementsAre("Preferiti", "Caff\xC3\xA8", "Sotto", "Altro"));
    EXPECT_THAT(Padri(Pref()), ElementsAre(-1, 0, 1, 0));
    EXPECT_THAT(Codici(*Pref().Item(1)), ElementsAre("A1", "Caff\xC3\xA8"));
    EXPECT_EQ(Pref().Item(1)->DammiCodice(0), t->A->TrovaCodice("A1"));
    EXPECT_THAT(Pref().Item(1)->CodiciNonTrovati(), ElementsAre("SPARITO")) << "once in each tab";
    EXPECT_THAT(Pref().Item(3)->CodiciNonTrovati(), ElementsAre("SPARITO"));
    EXPECT_THAT(Codici(*Pref().Item(2)), ElementsAre("K"));

    Pref().Item(2)->m_Descrizione = "Nome \xC3\xA8";
    EXPECT_TRUE(Pref().SalvaSuFile(""));
    EXPECT_EQ(Leggi(file), Bom +
                               "0|0|Preferiti\r\n1|0|Caff\xC3\xA8\r\n2|1|Nome \xC3\xA8\r\n3|0|Altro\r\nCODICI\r\n"
                               "1|A1\r\n1|SPARITO\r\n1|Caff\xC3\xA8\r\n2|K\r\n3|SPARITO\r\n");
    // Read back, the same file again.
    EXPECT_TRUE(Pref().CaricaDaFile(file));
    Pref().SalvaSuFile(file);
    EXPECT_EQ(Leggi(file), Bom +
                               "0|0|Preferiti\r\n1|0|Caff\xC3\xA8\r\n2|1|Nome \xC3\xA8\r\n3|0|Altro\r\nCODICI\r\n"
                               "1|A1\r\n1|SPARITO\r\n1|Caff\xC3\xA8\r\n2|K\r\n3|SPARITO\r\n");
    // Only the file remains in the folder: no temporary is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(cartella), fs::directory_iterator()), 1);
}

// Codes may hold "|": a code is the whole rest of its line, so it reads back
// whole, never cut to the name of another code.
TEST_F(Preferiti, ACodeHoldingAPipeReadsBackWhole) {
    Collega();
    AlberoDueListini::Codice(*t->D, "A|B", "Con la barra");
    AlberoDueListini::Codice(*t->D, "A", "Il codice prima della barra");
    Pref().CaricaDaFile(cartella + "manca");
    const std::int32_t id = Pref().Add("Barre", 0);
    Pref().AddCodice(id, t->D->TrovaCodice("A|B"));
    Pref().Item(id)->AggiungiCodiceNonTrovato("Z | Y");
    ASSERT_TRUE(Pref().SalvaSuFile(""));
    EXPECT_THAT(Leggi(Pref().GetNomeFile()), ::testing::EndsWith("CODICI\r\n1|A|B\r\n1|Z | Y\r\n"));
    ASSERT_TRUE(Pref().CaricaDaFile(""));
    EXPECT_THAT(Codici(*Pref().Item(id)), ElementsAre("A|B"));
    EXPECT_THAT(Pref().Item(id)->CodiciNonTrovati(), ElementsAre("Z | Y"));
}

// The code lines of the favourites as saved now to file, in the file's order.
std::vector<std::string> CodiciSalvati(const TLinguetteTemporanee& p, const std::string& file) {
    EXPECT_TRUE(p.SalvaSuFile(file));
    const std::string testo = Leggi(file);
    std::string_view resto = testo;
    resto.remove_prefix(std::min(resto.size(), resto.find("CODICI\r\n") + 8));
    std::vector<std::string> righe;
    while (!resto.empty()) righe.emplace_back(TogliRiga(resto));
    return righe;
}

// Codes no open list knows keep their places among the others through the
// load, every edit the window makes to a folder's codes, and the save; the
// window shows and walks only the codes of the lists.
TEST_F(Preferiti, CodesOfClosedListsKeepTheirPlaces) {
    Collega();
    Scrivi(Pref().GetNomeFile(), Bom + "0|0|Preferiti\r\n1|0|Cucina\r\n2|0|Chiusi\r\n3|0|Altra\r\nCODICI\r\n"
                                       "1|X\r\n1|A1\r\n1|ZZ\r\n1|K\r\n2|Y\r\n");
    ASSERT_TRUE(Pref().CaricaDaFile(""));
    const std::string copia = cartella + "copia";
    EXPECT_THAT(CodiciSalvati(Pref(), copia), ElementsAre("1|X", "1|A1", "1|ZZ", "1|K", "2|Y"));

    TPreferitiLogica l;
    l.Init(*t->g, nullptr);
    l.Seleziona(1);
    std::vector<std::string> righe;
    for (const RigaPreferito& r : l.Righe()) righe.push_back(r.didascalia);
    EXPECT_THAT(righe, ElementsAre("A1", "K"));
    std::vector<std::string> cammino;
    t->g->settaAtt(DeltaLinguettePreferiti + 1, -1, "");
    t->g->iteraStartAtt(true);
    while (t->g->iteraOKAtt()) {
        TCodMdl* cm = nullptr;
        bool visibile = false;
        t->g->iteraAtt(cm, visibile);
        cammino.push_back(cm->cod);
    }
    EXPECT_THAT(cammino, ElementsAre("A1", "K"));

    struct Passo {
        const char* cosa;
        std::function<void()> fai;  // on the rows of folder 1 (A1 and K at first)
        std::vector<std::string> righe;
    };
    const Passo passi[] = {
        {"K dragged onto A1", [&] { l.Riordina({1}, 0); }, {"1|X", "1|K", "1|A1", "1|ZZ", "2|Y"}},
        {"K dragged back onto A1, from above", [&] { l.Riordina({0}, 1); }, {"1|X", "1|A1", "1|K", "1|ZZ", "2|Y"}},
        {"a code added", [&] { l.AggiungiCodici({"Caff\xC3\xA8"}); },
         {"1|X", "1|A1", "1|K", "1|ZZ", "1|Caff\xC3\xA8", "2|Y"}},
        {"the row of A1 deleted", [&] { l.EliminaCodici({0}); }, {"1|X", "1|K", "1|ZZ", "1|Caff\xC3\xA8", "2|Y"}},
        {"K moved to folder 3", [&] { l.Rilascia(3, {0}, false); }, {"1|X", "1|ZZ", "1|Caff\xC3\xA8", "2|Y", "3|K"}},
        {"K copied back from folder 3", [&] { l.Rilascia(1, {0}, true); },
         {"1|X", "1|ZZ", "1|Caff\xC3\xA8", "1|K", "2|Y", "3|K"}},
    };
    for (const Passo& p : passi) {
        p.fai();
        EXPECT_EQ(CodiciSalvati(Pref(), copia), p.righe) << p.cosa;
    }
}

// A folder whose codes are all of lists closed today shows no row, yet it is
// not empty: the window refuses to delete it, as any folder with codes.
TEST_F(Preferiti, AFolderOfCodesOfClosedListsIsNotDeletedAsEmpty) {
    Collega();
    Scrivi(Pref().GetNomeFile(), Bom + "0|0|Preferiti\r\n1|0|Chiusi\r\n2|0|Vuota\r\nCODICI\r\n1|Y\r\n");
    ASSERT_TRUE(Pref().CaricaDaFile(""));
    DialoghiScriptati dialoghi;
    dialoghi.AttendiMessaggio("Impossibile cancellare cartelle non vuote");
    TPreferitiLogica l;
    l.Init(*t->g, nullptr);
    l.Seleziona(1);
    EXPECT_THAT(l.Righe(), ::testing::IsEmpty());
    EXPECT_FALSE(l.EliminaCartella());
    l.Seleziona(2);
    EXPECT_TRUE(l.EliminaCartella()) << "a folder with no code at all goes";
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_THAT(Nomi(Pref()), ElementsAre("Preferiti", "Chiusi"));
    EXPECT_THAT(CodiciSalvati(Pref(), cartella + "copia"), ElementsAre("1|Y"));
}

// A code look-up that fails partway through the load (a list statement
// stopped, a database error) leaves the favourites read so far, and the file
// counts as not read whole: the save over it is refused, naming the line.
TEST_F(Preferiti, ALoadStoppedByAFailedLookUpIsNeverSavedOver) {
    const std::string lista = cartella + "lista.sqlite";
    ASSERT_TRUE(CreaListinoSQLite(lista, false));
    EseguiSql(lista, "insert into composti (Codice, Modello, DescrEstesa) values ('Q1', '_', 'Quadro')");
    ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + lista);
    VfsGuasto guasto;  // the list's connection opens over it, and closes before it
    Collega();
    AlberoDueListini albero;
    ASSERT_EQ(albero.g->ContaDMMain(), 1);
    ASSERT_TRUE(albero.g->GetDMMain(0)->Connetti());
    TLinguetteTemporanee& pref = albero.g->LinguettePreferiti();
    const std::string file = pref.GetNomeFile();
    const std::string testo =
        Bom + "0|0|Preferiti\r\n1|0|Uno\r\n2|0|Due\r\nCODICI\r\n1|A1\r\n1|Q1\r\n1|NESSUNO\r\n2|K\r\n";
    Scrivi(file, testo);
    // The look-up of Q1 runs the first statement, that of NESSUNO the second.
    guasto.Guasta(2, SQLITE_IOERR, Colpo::Istruzione);
    const std::size_t log = ctl->RigheLog().size();
    EXPECT_ANY_THROW(pref.CaricaDaFile(""));
    EXPECT_TRUE(guasto.Scattato());
    guasto.Guasta(0);
    EXPECT_THAT(Nomi(pref), ElementsAre("Preferiti", "Uno", "Due"));
    EXPECT_THAT(Codici(*pref.Item(1)), ElementsAre("A1", "Q1"));
    const auto righe = ctl->RigheLog();
    EXPECT_TRUE(std::any_of(righe.begin() + static_cast<std::ptrdiff_t>(log), righe.end(), [&](const auto& r) {
        return r.second.find(file) != std::string::npos && r.second.find("riga 7") != std::string::npos;
    })) << "the log says where the reading stopped";
    EXPECT_FALSE(pref.SalvaSuFile(""));
    EXPECT_EQ(Leggi(file), testo) << "the codes after the failed look-up are kept";
    EXPECT_THAT(pref.RifiutoSalvataggio(""), ::testing::HasSubstr("riga 7"));
    // Read again once the list answers, it loads whole and may be saved.
    EXPECT_TRUE(pref.CaricaDaFile(""));
    EXPECT_THAT(Codici(*pref.Item(2)), ElementsAre("K"));
    EXPECT_TRUE(pref.SalvaSuFile(""));
}

TEST_F(Preferiti, ReadingStopsAtAGapAndToleratesOddLines) {
    Collega();
    const std::string file = cartella + "altro.pref";
    struct Caso {
        std::string testo;
        std::vector<std::string> nomi;
        std::vector<int> padri;
        int codici;  // codes of tab 1
    };
    const Caso casi[] = {
        // Tabs 1, 2, 4: the root and tabs 1 and 2, no codes.
        {"0|0|P\r\n1|0|a\r\n2|0|b\r\n4|0|d\r\nCODICI\r\n1|A1\r\n", {"Preferiti", "a", "b"}, {-1, 0, 0}, 0},
        // A parent beyond the tabs gives no parent; a negative one the root.
        {"1|7|a\r\n2|-3|b\r\nCODICI\r\n1|A1\r\n", {"Preferiti", "a", "b"}, {-1, -1, 0}, 1},
        // Without signature, LF only, a line that is not a number skipped.
        {"x|y|z\n1|0|a\n\nCODICI\n1|A1\n1|K\n", {"Preferiti", "a"}, {-1, 0}, 2},
        // No "CODICI" line: tabs only.
        {Bom + "1|0|a\r\n1|A1\r\n", {"Preferiti", "a"}, {-1, 0}, 0},
        {"", {"Preferiti"}, {-1}, 0},
    };
    for (const Caso& k : casi) {
        Scrivi(file, k.testo);
        EXPECT_TRUE(Pref().CaricaDaFile(file)) << k.testo;
        EXPECT_EQ(Nomi(Pref()), k.nomi) << k.testo;
        EXPECT_EQ(Padri(Pref()), k.padri) << k.testo;
        EXPECT_EQ(Pref().ContaCodici(1), k.codici) << k.testo;
    }
    // A missing file leaves the root only.
    EXPECT_FALSE(Pref().CaricaDaFile(cartella + "manca"));
    EXPECT_THAT(Nomi(Pref()), ElementsAre("Preferiti"));
}

TEST_F(Preferiti, LineBreaksInANameDoNotBreakTheFile) {
    Collega();
    Pref().CaricaDaFile(cartella + "manca");
    Pref().Add("due\r\nrighe", 0);
    const std::string file = cartella + "p";
    Pref().SalvaSuFile(file);
    EXPECT_EQ(Leggi(file), Bom + "0|0|Preferiti\r\n1|0|due  righe\r\nCODICI\r\n");
}

TEST_F(Preferiti, FailedWriteLeavesTheOldFileIntact) {
    Collega();
    const std::string file = Pref().GetNomeFile();
    const std::string vecchio = Bom + "0|0|Preferiti\r\nCODICI\r\n";
    Scrivi(file, vecchio);
    Pref().CaricaDaFile("");
    for (int i = 0; i < 200; ++i) Pref().Add("Cartella con un nome abbastanza lungo " + std::to_string(i), 0);

    // The file-size limit makes every write past 64 bytes fail, as a full disk would.
    struct rlimit prima {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &prima), 0);
    const auto segnale = signal(SIGXFSZ, SIG_IGN);
    struct rlimit stretto = prima;
    stretto.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &stretto), 0);
    EXPECT_THROW(Pref().SalvaSuFile(""), std::system_error);
    setrlimit(RLIMIT_FSIZE, &prima);
    signal(SIGXFSZ, segnale);

    EXPECT_EQ(Leggi(file), vecchio);
    EXPECT_EQ(std::distance(fs::directory_iterator(cartella), fs::directory_iterator()), 1);
    // A folder that does not exist.
    EXPECT_THROW(Pref().SalvaSuFile(cartella + "manca/p"), std::system_error);
    // Once the disk has room again the whole collection is written.
    EXPECT_TRUE(Pref().SalvaSuFile(""));
    EXPECT_TRUE(Pref().CaricaDaFile(""));
    EXPECT_EQ(Pref().Count(), 201);
}

TEST_F(Preferiti, AFileThatIsNoPlainFileOrTooLargeIsRefused) {
    Collega();
    const std::string fifo = cartella + "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(Pref().CaricaDaFile(fifo)) << "a named pipe neither blocks nor counts";
    EXPECT_THAT(Nomi(Pref()), ElementsAre("Preferiti"));

    // One byte beyond the limit: refused with a log line, and never overwritten.
    const std::string file = Pref().GetNomeFile();
    const std::string grande =
        Bom + "0|0|Preferiti\r\n1|0|Tenuta\r\nCODICI\r\n1|" +
        std::string(TLinguetteTemporanee::LimiteFilePreferiti, 'X');
    Scrivi(file, grande.substr(0, TLinguetteTemporanee::LimiteFilePreferiti + 1));
    EXPECT_FALSE(Pref().CaricaDaFile(""));
    EXPECT_THAT(Nomi(Pref()), ElementsAre("Preferiti"));
    bool scritto = false;
    for (const auto& [livello, riga] : ctl->RigheLog()) scritto = scritto || riga.find("troppo grande") != std::string::npos;
    EXPECT_TRUE(scritto);
    EXPECT_FALSE(Pref().SalvaSuFile(""));
    EXPECT_EQ(fs::file_size(file), TLinguetteTemporanee::LimiteFilePreferiti + 1);
    // At the limit it is read.
    Scrivi(file, grande.substr(0, TLinguetteTemporanee::LimiteFilePreferiti));
    EXPECT_TRUE(Pref().CaricaDaFile(""));
    EXPECT_THAT(Nomi(Pref()), ElementsAre("Preferiti", "Tenuta"));
    EXPECT_EQ(Pref().Item(1)->CodiciNonTrovati().size(), 1u) << "kept though no list knows it";
    EXPECT_TRUE(Pref().SalvaSuFile(""));
}

// A file whose reading stops early (a damaged or misplaced folder number, a
// code line where folders are read, a read error) keeps the folders before
// the stop and no code; the log says where the reading stopped, and a save
// over it is refused with a log line naming the file and that line, so the
// later folders and the codes are not lost. A tolerated odd line is no stop.
TEST_F(Preferiti, AFileNotReadWholeIsNeverSavedOver) {
    Collega();
    const std::string file = Pref().GetNomeFile();
    struct Caso {
        std::string righe;  // after the root line "0|0|Preferiti"
        std::vector<std::string> nomi;
        int riga;  // where the reading stops; 0: read whole
    };
    const Caso casi[] = {
        {"1|0|Uno\r\n2x|1|Due\r\n3|1|Tre\r\nCODICI\r\n1|A1\r\n3|K\r\n", {"Preferiti", "Uno"}, 3},
        {"1|0|Uno\r\n3|1|Tre\r\nCODICI\r\n1|A1\r\n", {"Preferiti", "Uno"}, 3},
        {"1|0|Uno\r\n1|0|Ancora\r\nCODICI\r\n1|A1\r\n", {"Preferiti", "Uno"}, 3},
        {"1|0|Uno\r\n-2|1|Due\r\nCODICI\r\n1|A1\r\n", {"Preferiti", "Uno"}, 3},
        {"1|0|Uno\r\n99999999999|1|Due\r\n3|1|Tre\r\nCODICI\r\n1|A1\r\n", {"Preferiti", "Uno"}, 3},
        {"1|0|Uno\r\n|1|Due\r\n3|1|Tre\r\nCODICI\r\n1|A1\r\n", {"Preferiti", "Uno"}, 3},
        {"1|0|Uno\r\n1|A1\r\n", {"Preferiti", "Uno"}, 3},
        {"x|y|z\r\n1|0|Uno\r\n3|0|Tre\r\nCODICI\r\n1|A1\r\n", {"Preferiti", "Uno"}, 4},
        {"x|y|z\r\n1|0|Uno\r\nCODICI\r\n1|A1\r\n", {"Preferiti", "Uno"}, 0},
    };
    const auto righeLogDa = [&](std::size_t da) {
        std::vector<std::string> r;
        const auto log = ctl->RigheLog();
        for (std::size_t i = da; i < log.size(); ++i) r.push_back(log[i].second);
        return r;
    };
    const auto nomina = [&](const std::vector<std::string>& righe, const std::string& testo) {
        return std::any_of(righe.begin(), righe.end(), [&](const std::string& r) {
            return r.find(file) != std::string::npos && r.find(testo) != std::string::npos;
        });
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.righe);
        const std::string testo = Bom + "0|0|Preferiti\r\n" + k.righe;
        Scrivi(file, testo);
        std::size_t log = ctl->RigheLog().size();
        EXPECT_TRUE(Pref().CaricaDaFile(""));
        EXPECT_EQ(Nomi(Pref()), k.nomi);
        const std::string dove = "riga " + std::to_string(k.riga);
        EXPECT_EQ(nomina(righeLogDa(log), dove), k.riga > 0) << "the log says where the reading stopped";
        EXPECT_EQ(Pref().ContaCodici(1), k.riga > 0 ? 0 : 1);

        Pref().Add("Nuova", 0);
        log = ctl->RigheLog().size();
        EXPECT_EQ(Pref().SalvaSuFile(""), k.riga == 0);
        if (k.riga > 0) {
            EXPECT_EQ(Leggi(file), testo) << "later folders and codes are kept";
            EXPECT_TRUE(nomina(righeLogDa(log), dove)) << "the refusal names the file and the line";
            EXPECT_TRUE(Pref().SalvaSuFile(cartella + "altrove")) << "another file may be written";
        }
    }

    // A read that fails: nothing loads, and nothing is saved over the file.
    const std::string testo = Bom + "0|0|Preferiti\r\n1|0|Uno\r\nCODICI\r\n1|A1\r\n";
    Scrivi(file, testo);
    test::ImpostaGuastoFile([](const char* p) { return std::string_view(p) == "leggi" ? EIO : 0; });
    EXPECT_THROW(Pref().CaricaDaFile(""), std::system_error);
    test::ImpostaGuastoFile(nullptr);
    EXPECT_THAT(Nomi(Pref()), ElementsAre("Preferiti"));
    const std::size_t log = ctl->RigheLog().size();
    EXPECT_FALSE(Pref().SalvaSuFile(""));
    EXPECT_EQ(Leggi(file), testo);
    EXPECT_TRUE(nomina(righeLogDa(log), "non sovrascritto"));
}

// A host walks the favourites by recursion: folders nested deeper than the
// tab trees go hang from the last level (their codes kept), with one log line.
TEST_F(Preferiti, FoldersDeeperThanTheTabTreesAreBroughtUpToTheLastLevel) {
    Collega();
    const auto annidate = [](int livelli) {
        std::string testo = Bom + "0|0|Preferiti\r\n";
        for (int i = 1; i < livelli; ++i)
            testo += std::to_string(i) + "|" + std::to_string(i - 1) + "|L" + std::to_string(i) + "\r\n";
        return testo + "CODICI\r\n" + std::to_string(livelli - 1) + "|PROFONDO\r\n";
    };
    const auto righeLog = [&] {
        int n = 0;
        for (const auto& [livello, riga] : ctl->RigheLog()) n += riga.find("oltre il livello 10") != std::string::npos;
        return n;
    };
    const std::string file = Pref().GetNomeFile();

    // Ten levels, the root included, load as they are.
    Scrivi(file, annidate(TLinguetteTemporanee::ProfonditaMassima));
    ASSERT_TRUE(Pref().CaricaDaFile(""));
    EXPECT_EQ(Pref().Profondita(Pref().Count() - 1), 10);
    EXPECT_EQ(Padri(Pref()).back(), Pref().Count() - 2);
    EXPECT_EQ(righeLog(), 0);

    Scrivi(file, annidate(50000));
    ASSERT_TRUE(Pref().CaricaDaFile(""));
    ASSERT_EQ(Pref().Count(), 50000);
    int piuProfonda = 0;
    for (int i = 0; i < Pref().Count(); ++i) piuProfonda = std::max(piuProfonda, Pref().Profondita(i));
    EXPECT_EQ(piuProfonda, 10);
    EXPECT_EQ(Pref().Item(49999)->m_Padre->m_Id, 8) << "the folder at level 9 holds the deeper ones";
    EXPECT_EQ(Pref().Item(49999)->m_Descrizione, "L49999");
    EXPECT_THAT(Pref().Item(49999)->CodiciNonTrovati(), ElementsAre("PROFONDO"));
    EXPECT_EQ(righeLog(), 1);
}

// A favourites file with more folders than the ids can name stops reading at
// the first one too many, and is not saved over.
TEST_F(Preferiti, FoldersBeyondTheIdRangeStopTheReading) {
    Collega();
    const int massimo = DeltaLinguettePreferiti - DeltaLinguetteTemporanee;
    std::string testo = Bom + "0|0|Preferiti\r\n";
    for (int i = 1; i <= massimo; ++i) testo += std::to_string(i) + "|0|F\r\n";
    testo += "CODICI\r\n1|A1\r\n";
    const std::string file = Pref().GetNomeFile();
    Scrivi(file, testo);
    EXPECT_TRUE(Pref().CaricaDaFile(""));
    EXPECT_EQ(Pref().Count(), massimo);
    EXPECT_EQ(Pref().ContaCodici(1), 0);
    const std::size_t log = ctl->RigheLog().size();
    EXPECT_FALSE(Pref().SalvaSuFile(""));
    ASSERT_GT(ctl->RigheLog().size(), log);
    EXPECT_NE(ctl->RigheLog().back().second.find("riga " + std::to_string(massimo + 1)), std::string::npos);
    EXPECT_EQ(Leggi(file), testo);
}

TEST_F(Preferiti, WithoutTheEngineThereIsNoDefaultFile) {
    ReimpostaHostPerProva("nonesiste-orvane.dll");
    CaricaHost();
    TGestore g(nullptr, false, false, SorgentiListini{});
    EXPECT_EQ(g.LinguettePreferiti().m_Nome, "PREF");
    EXPECT_EQ(g.LinguettePreferiti().GetNomeFile(), "");
    EXPECT_FALSE(g.LinguettePreferiti().CaricaDaFile(""));
    EXPECT_EQ(g.LinguettePreferiti().Count(), 1);
    // An explicit file works all the same.
    g.LinguettePreferiti().SalvaSuFile(cartella + "p");
    EXPECT_EQ(Leggi(cartella + "p"), Bom + "0|0|Preferiti\r\nCODICI\r\n");
}

}  // namespace
}  // namespace sorvi::prova
