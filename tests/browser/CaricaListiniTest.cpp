// Loading lists into the tab tree: lists made by the structure script and
// filled here, opened and read by the manager.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/SqlProva.h"
#include "tests/support/AlberoProva.h"
#include "browser/filtroNew.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "platform/DialoghiScriptati.h"

namespace sorvi::prova {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A list file made by the structure script (no data), filled by the tests.
class ListaProva {
public:
    // EXPECT_TRUE reports a failed creation but lets the test go on. Any version other than the
    // program's own is written into opzioni.PathRec, and that is where the list's version is read
    // from.
    ListaProva(const std::string& file, int versione = VersioneTabelleProgramma) : file_(file) {
        EXPECT_TRUE(CreaListinoSQLite(file_, true));
        if (versione != VersioneTabelleProgramma) Sql("update opzioni set PathRec = '" + std::to_string(versione) + "'");
    }
    std::string Connessione() const { return "Provider=sqlite;Database=" + file_; }

    void Sql(const std::string& sql) const {
        EseguiSql(file_, sql);
    }
    // tab is a table prefix, so with tab "aux_" the row goes into aux_valori. Each builder answers
    // *this, which allows calls to be chained as in Campione.
    const ListaProva& Valore(int cod, int car, int ordine, const std::string& des, const std::string& tab = "") const {
        Sql("insert into " + tab + "valori (Codice, Descrizione, Caratt, Ordine) values (" + std::to_string(cod) +
            ", '" + des + "', " + std::to_string(car) + ", " + std::to_string(ordine) + ")");
        return *this;
    }
    // A row (val, car) makes value val carry characteristic car, so the values of car become the
    // sub-tabs below val.
    const ListaProva& Ragno(int val, int car, const std::string& tab = "") const {
        Sql("insert into " + tab + "ragni2 (CodValore, CodCaratt) values (" + std::to_string(val) + ", " +
            std::to_string(car) + ")");
        return *this;
    }
    // A compound linked to each (characteristic, value) pair.
    const ListaProva& Composto(const std::string& cod, std::initializer_list<std::pair<int, int>> legami,
                               const std::string& tab = "") const {
        // insert or ignore lets a second Composto call for the same code add only links, as the
        // sibling 42 does for A2 in the first test. The composti row is never prefixed, and its
        // DescrEstesa "Des " + cod is what Descr answers later.
        Sql("insert or ignore into composti (Codice, Modello, DescrEstesa) values ('" + cod + "', '_', 'Des " + cod +
            "')");
        for (const auto& [car, val] : legami)
            Sql("insert into " + tab + "legami (Codice, Modello, CodCaratt, CodValori) values ('" + cod + "', '_', " +
                std::to_string(car) + ", " + std::to_string(val) + ")");
        return *this;
    }
    // One OrdineCodici row gives code cod the position ordine for the path (valPri, valSec, val2);
    // 0 in a value column is used as a wildcard by the ordering tests.
    const ListaProva& Ordine(int valPri, int valSec, int val2, const std::string& cod, int ordine) const {
        Sql("insert into OrdineCodici (ValPri, ValSec, Val2, Codice, Ordine) values (" + std::to_string(valPri) +
            ", " + std::to_string(valSec) + ", " + std::to_string(val2) + ", '" + cod + "', " +
            std::to_string(ordine) + ")");
        return *this;
    }

private:
    std::string file_;
};

// Binary mode writes CR LF exactly as given. The temporary stream is closed at the end of the
// statement, before the test reads the file.
void Scrivi(const std::string& file, const std::string& dati) { std::ofstream(file, std::ios::binary) << dati; }

std::string Codici(const TListaCodici& l) {
    std::string s;
    // Codes are joined with single spaces in list order, and an empty list gives "".
    for (const TCodMdl* c : l.Codici()) s += (s.empty() ? "" : " ") + c->cod;
    return s;
}

void DumpSec(const TVistiSec& s, int livello, std::vector<std::string>& righe) {
    // Each level below the primary tab indents by two spaces, so level 1 becomes "  1 40 [A1 A2]".
    righe.push_back(std::string(static_cast<std::size_t>(2 * livello), ' ') + std::to_string(s.getIdSec()) + " " +
                    std::to_string(s.ValSec()) + " [" + Codici(s.m_ListaCodici) + "]");
    for (const auto& f : s.Figli()) DumpSec(*f, livello + 1, righe);
}

// The tree in pre-order, one line per tab: indentation, id, value, [codes]
// (a primary tab's line starts with its list: "L1 5 12 [...]").
std::vector<std::string> Albero(const TGestore& g) {
    std::vector<std::string> righe;
    for (const auto& p : g.Primarie()) {
        righe.push_back("L" + std::to_string(p->GetIdListino()) + " " + std::to_string(p->getIdPri()) + " " +
                        std::to_string(p->ValPri()) + " [" + Codici(p->m_ListaCodici) + "]");
        for (const auto& f : p->Figli()) DumpSec(*f, 1, righe);
    }
    return righe;
}

class CaricaListini : public ConMotore {
protected:
    // The second argument decides whether a primary value with no codes still gets a tab (see
    // ValueWithoutCodesGetsAnEmptyTabOnlyWhenAsked).
    std::unique_ptr<TGestore> Gestore(bool cartelleVuote = false) {
        return std::make_unique<TGestore>(nullptr, cartelleVuote, false, SorgentiListini{});
    }
    std::vector<std::string> Log() const {
        std::vector<std::string> r;
        // Only the text of each log line is kept; its level is dropped.
        for (const auto& [livello, testo] : ctl->RigheLog()) r.push_back(testo);
        return r;
    }
    // The sample list: primary values 12 (Ante) and 13 (Basi); 12 carries
    // characteristic 2 (values 40, 50), 40 carries characteristic 3 (value 41).
    ListaProva Campione(const std::string& nome) {
        ListaProva l(cartella + nome);
        l.Valore(12, 1, 1, "Ante").Valore(13, 1, 2, "Basi");
        l.Valore(40, 2, 1, "Vetro").Valore(50, 2, 2, "Legno").Valore(41, 3, 1, "Satinato");
        l.Ragno(12, 2).Ragno(40, 3);
        // K is linked to both primary values, so it shows up in both primary tabs. A2 stops at 40,
        // so it appears under 40 but not under 41.
        l.Composto("A1", {{1, 12}, {2, 40}, {3, 41}}).Composto("A2", {{1, 12}, {2, 40}});
        l.Composto("K", {{1, 12}, {1, 13}}).Composto("B1", {{1, 13}});
        return l;
    }

    DialoghiScriptati dialoghi;
};

// A value linked to its own characteristic: that link alone is skipped, and
// the value keeps its codes as a tab (and in search). Before, its siblings
// became its children and it lost its codes.
TEST_F(CaricaListini, ALinkOfAValueToItsOwnCharacteristicIsSkipped) {
    Collega();
    struct Caso {
        const char* nome;
        int valore, caratt;
        std::vector<std::string> albero;
    };
    // Both cases expect the same tree as the sample with sibling 42, which shows that the
    // self-link adds no level and takes no codes away. Case one links 13 to characteristic 1, and
    // case two links 41 to characteristic 3.
    const Caso casi[] = {
        {"a primary tab", 13, 1,
         {"L0 0 12 [A1 A2 K]", "  1 40 [A1 A2]", "    2 41 [A1]", "    3 42 [A2]", "  4 50 []", "L0 5 13 [B1 K]"}},
        {"below a sub-tab", 41, 3,
         {"L0 0 12 [A1 A2 K]", "  1 40 [A1 A2]", "    2 41 [A1]", "    3 42 [A2]", "  4 50 []", "L0 5 13 [B1 K]"}},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        ListaProva l = Campione(std::to_string(k.valore) + ".sqlite");
        // 42 is a second value of characteristic 3, so it becomes a sibling of 41 under 40. A2
        // gains a link to it, which gives "3 42 [A2]".
        l.Valore(42, 3, 2, "Lucido").Composto("A2", {{3, 42}});  // a sibling of 41
        l.Ragno(k.valore, k.caratt);
        auto g = Gestore();
        g->AggiungiDMMain(l.Connessione(), "", false);
        EXPECT_TRUE(g->ripristina_da_database());
        EXPECT_EQ(Albero(*g), k.albero);
        // Search still finds B1, a code of primary value 13, even in the case where 13 carries the
        // self-link.
        EXPECT_NE(g->CercaCodice("B1", false), nullptr);
        EXPECT_THAT(Log(), Contains(HasSubstr("il valore " + std::to_string(k.valore) + " rimanda alla sua caratteristica " +
                                              std::to_string(k.caratt))));
    }
}

TEST_F(CaricaListini, AListWithoutAPrimaryCharacteristicSaysSo) {
    Collega();
    // The characteristic is given as 0, as a negative number and as NULL. The '-' is written as
    // "m" only to build the file name "im.sqlite".
    for (const char* idx : {"0", "-3", "NULL"}) {
        SCOPED_TRACE(idx);
        ListaProva l = Campione(std::string("i") + (idx[0] == '-' ? "m" : idx) + ".sqlite");
        l.Sql(std::string("update opzioni set IdxPrimaria = ") + idx);
        auto g = Gestore();
        g->AggiungiDMMain(l.Connessione(), "", false);
        EXPECT_TRUE(g->ripristina_da_database());
        // Without a primary characteristic the list gives no tabs at all, yet
        // ripristina_da_database still answers true.
        EXPECT_THAT(Albero(*g), IsEmpty());
        EXPECT_THAT(Log(), Contains(HasSubstr("caratteristica primaria (IdxPrimaria) mancante")));
        // The closing lines all the same, the elapsed time last.
        const std::vector<std::string> log = Log();
        ASSERT_GE(log.size(), 2u);
        // Second to last comes the fixed debug line, then the closing line with the elapsed time,
        // which is why only its prefix is checked.
        EXPECT_EQ(log[log.size() - 2], "  TGestore.ripristina_da_tab_new debug 1");
        EXPECT_THAT(log.back(), ::testing::StartsWith("// TGestore.ripristina_da_tab_new fine "));
    }
}

TEST_F(CaricaListini, TabIdsRunInPreOrderAcrossTwoLists) {
    ListaProva a = Campione("a.sqlite");
    ListaProva b(cartella + "b.sqlite");
    b.Valore(12, 1, 1, "Ante").Valore(40, 2, 1, "Vetro").Ragno(12, 2);
    b.Composto("A1", {{1, 12}, {2, 40}}).Composto("Z", {{1, 12}});
    auto g = Gestore();
    g->AggiungiDMMain(a.Connessione(), "", false);
    g->AggiungiDMMain(b.Connessione(), "", false);

    EXPECT_TRUE(g->ripristina_da_database());
    // Ids continue across lists in pre-order: list 0 uses 0 to 4, and list 1 starts at 5.
    EXPECT_THAT(Albero(*g), ElementsAre("L0 0 12 [A1 A2 K]",   //
                                        "  1 40 [A1 A2]",      //
                                        "    2 41 [A1]",       //
                                        "  3 50 []",           //
                                        "L0 4 13 [B1 K]",      //
                                        "L1 5 12 [A1 Z]",      //
                                        "  6 40 [A1]"));
    // The second list's tab is its own, with codes of its own.
    TVistiPri *pri = nullptr, *pri0 = nullptr;
    TVistiSec *sec = nullptr, *sec0 = nullptr;
    ASSERT_TRUE(g->getLinguettaPerId(6, pri, sec));
    ASSERT_TRUE(g->getLinguettaPerId(1, pri0, sec0));
    // The tab with id 6 has a primary tab of its own, distinct from list 0's primary tab that
    // shares the value 12.
    EXPECT_NE(pri, pri0);
    // The sub-tab holds the very object of its primary tab's A1 (the pointers are equal), and that
    // object carries list id 1.
    EXPECT_EQ(sec->m_ListaCodici.DammiElemento(0), pri->TrovaCodice("A1"));
    EXPECT_EQ(pri->TrovaCodice("A1")->GetIdListino(), 1);
    EXPECT_EQ(sec->GetPathLinguetta(), "12\\40");
    // A path of three values joined by backslashes resolves to the id of the tab reached at the
    // end of it, here 41's tab, id 2.
    EXPECT_EQ(g->getIdLinguettaPerPelmor("12\\40\\41"), 2);
    EXPECT_TRUE(dialoghi.Completo());
}

TEST_F(CaricaListini, SiblingsOfALevelTakeOnlyTheirParentsCodes) {
    // Every sibling below 12 reads the same codes of characteristic 3; each
    // keeps those of its parent. The second list asks the same statements of
    // other rows, and 13 asks them of its own primary value.
    auto lista = [&](const std::string& nome, const std::string& sfx) {
        ListaProva l(cartella + nome);
        l.Valore(12, 1, 1, "Ante").Valore(13, 1, 2, "Basi").Valore(40, 2, 1, "Vetro").Valore(50, 2, 2, "Legno");
        l.Valore(41, 3, 1, "Satinato").Valore(42, 3, 2, "Lucido");
        l.Ragno(12, 2).Ragno(13, 2).Ragno(40, 3).Ragno(50, 3);
        l.Composto("A" + sfx, {{1, 12}, {2, 40}, {3, 41}}).Composto("B" + sfx, {{1, 12}, {2, 40}, {3, 42}});
        l.Composto("C" + sfx, {{1, 12}, {2, 50}, {3, 41}}).Composto("D" + sfx, {{1, 12}, {2, 50}, {3, 42}});
        l.Composto("E" + sfx, {{1, 13}, {2, 50}, {3, 42}});
        return l;
    };
    ListaProva a = lista("a.sqlite", ""), b = lista("b.sqlite", "2");
    auto g = Gestore();
    g->AggiungiDMMain(a.Connessione(), "", false);
    g->AggiungiDMMain(b.Connessione(), "", false);
    g->ripristina_da_database();
    // Because 13 also carries characteristic 2, it gets the full set of sub-tabs even where no
    // code links them, for example "8 40 []", while only E lands under 13\50\42. The second list
    // repeats the layout with ids 14 to 27.
    EXPECT_THAT(Albero(*g), ElementsAre("L0 0 12 [A B C D]", "  1 40 [A B]", "    2 41 [A]", "    3 42 [B]",
                                        "  4 50 [C D]", "    5 41 [C]", "    6 42 [D]",  //
                                        "L0 7 13 [E]", "  8 40 []", "    9 41 []", "    10 42 []",  //
                                        "  11 50 [E]", "    12 41 []", "    13 42 [E]",                  //
                                        "L1 14 12 [A2 B2 C2 D2]", "  15 40 [A2 B2]", "    16 41 [A2]",
                                        "    17 42 [B2]", "  18 50 [C2 D2]", "    19 41 [C2]", "    20 42 [D2]",
                                        "L1 21 13 [E2]", "  22 40 []", "    23 41 []", "    24 42 []",
                                        "  25 50 [E2]", "    26 41 []", "    27 42 [E2]"));
}

// Codes that differ only by case: the parent keeps them apart, and a sub-tab
// lists the code of the very spelling its link names.
TEST_F(CaricaListini, SubTabTakesTheCodeOfItsLinksSpelling) {
    ListaProva l(cartella + "a.sqlite");
    l.Valore(12, 1, 1, "Ante").Valore(40, 2, 1, "Vetro").Valore(50, 2, 2, "Legno").Ragno(12, 2);
    // Both spellings are stored. The parent lists "AB" before "ab", and each sub-tab receives the
    // code named by its own link.
    l.Composto("AB", {{1, 12}, {2, 50}}).Composto("ab", {{1, 12}, {2, 40}});
    auto g = Gestore();
    g->AggiungiDMMain(l.Connessione(), "", false);
    g->ripristina_da_database();
    EXPECT_THAT(Albero(*g), ElementsAre("L0 0 12 [AB ab]", "  1 40 [ab]", "  2 50 [AB]"));
    const TVistiPri& p = *g->Primarie()[0];
    // The sub-tab 40 holds the parent's element 1, which is "ab", and not the element "AB" that
    // differs only in case.
    EXPECT_EQ(p.Figli()[0]->m_ListaCodici.DammiElemento(0), p.m_ListaCodici.DammiElemento(1));
}

TEST_F(CaricaListini, ValueWithoutCodesGetsAnEmptyTabOnlyWhenAsked) {
    for (bool vuote : {false, true}) {
        SCOPED_TRACE(vuote);
        ListaProva l(cartella + (vuote ? "v1.sqlite" : "v0.sqlite"));
        l.Valore(12, 1, 1, "Ante").Valore(14, 1, 2, "Vuota").Valore(15, 1, 3, "Piena");
        l.Composto("A", {{1, 12}}).Composto("C", {{1, 15}});
        auto g = Gestore(vuote);
        g->AggiungiDMMain(l.Connessione(), "", false);
        g->ripristina_da_database();
        // When asked, value 14 with no codes gets id 1, and 15 moves from id 1 to id 2.
        if (vuote)
            EXPECT_THAT(Albero(*g), ElementsAre("L0 0 12 [A]", "L0 1 14 []", "L0 2 15 [C]"));
        else
            EXPECT_THAT(Albero(*g), ElementsAre("L0 0 12 [A]", "L0 1 15 [C]"));
    }
}

TEST_F(CaricaListini, ValuesSharingAPositionGetTheirSubTabsOnce) {
    ListaProva l(cartella + "a.sqlite");
    l.Valore(12, 1, 1, "Ante").Valore(13, 1, 1, "Basi").Valore(40, 2, 1, "Vetro").Ragno(12, 2).Ragno(13, 2);
    // The rows come by position, then by code: 13 first, and the two alternate (A, B, C, D).
    l.Composto("A", {{1, 13}, {2, 40}}).Composto("B", {{1, 12}, {2, 40}}).Composto("C", {{1, 13}});
    l.Composto("D", {{1, 12}, {2, 40}});
    ListaProva b(cartella + "b.sqlite");
    b.Valore(7, 1, 1, "Sette").Composto("S", {{1, 7}});
    auto g = Gestore();
    g->AggiungiDMMain(l.Connessione(), "", false);
    g->AggiungiDMMain(b.Connessione(), "", false);
    g->ripristina_da_database();
    // Each change of value takes an id (13 and 12 met again take 4 and 5);
    // a tab met again keeps its sub-tabs, which get the codes of all its rows.
    EXPECT_THAT(Albero(*g),
                ElementsAre("L0 0 13 [A C]", "  1 40 [A]", "L0 2 12 [B D]", "  3 40 [B D]", "L1 6 7 [S]"));
}

TEST_F(CaricaListini, CodeFieldsAreReadFromTheListTables) {
    ListaProva l(cartella + "a.sqlite");
    l.Valore(12, 1, 1, "Ante");
    l.Sql("update valori set Descr2 = 'Doors' where Codice = 12");
    l.Composto("Q#1", {{1, 12}});
    // Several fields carry surrounding spaces, so the checks below also show which fields are
    // trimmed.
    l.Sql("update composti set Filtro = 'F1', FiltroP4 = 'P4', FiltroModalita = ' mm ', FiltroEsteso = ' (X2) ', "
          "Attributo = ' AT ', TipoBitMap = ' png ', Generico = 1 where Codice = 'Q#1';"
          "insert into infaus (Codice, Modello, User2, Descr3, TipoFoto, CodProduttore, XReale, Prezzo, Nota) "
          "values ('Q#1', '_', ' u2 ', ' drei ', 'jpg', 'P-1', 12.5, 0.001, '');"
          "insert into infcomp (Codice, Modello, Azioni) values ('Q#1', '_', 'AZ')");
    auto g = Gestore();
    g->AggiungiDMMain(l.Connessione(), "", false);
    g->ripristina_da_database();

    ASSERT_EQ(g->Primarie().size(), 1u);
    const TVistiPri& p = *g->Primarie()[0];
    EXPECT_EQ(p.getDesPriOri(), "Ante");
    // Descr2 of the values table becomes the translation at position 2 of the primary tab.
    EXPECT_EQ(p.m_traduzioni[2], "Doors");
    const TCodMdl* q = p.TrovaCodice("Q#1");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Descr(), "Des Q#1");
    // The filter joins Filtro, then FiltroModalita trimmed inside "(M=...)", then FiltroEsteso
    // trimmed.
    EXPECT_EQ(q->filtro, "F1 (M=mm)(X2)");
    EXPECT_EQ(q->FiltroAux(), "P4");
    EXPECT_EQ(q->User(2), "u2");
    EXPECT_EQ(q->Traduzione(3), "drei");
    // A TipoFoto of 'jpg' gives ha_foto, while nothing sets ha_scheda.
    EXPECT_TRUE(q->ha_foto);
    EXPECT_FALSE(q->ha_scheda);
    EXPECT_EQ(q->Azioni(), "AZ");
    EXPECT_EQ(q->Attributo(), "AT");
    EXPECT_EQ(q->TipoBitMap(), "png");
    EXPECT_TRUE(q->m_isgenerico);
    // The view code for "Q#1" is "Q".
    EXPECT_EQ(q->Codview(), "Q");
    // Only CodProduttore and XReale appear among the technical fields; Prezzo and the empty Nota
    // do not.
    EXPECT_THAT(q->CampiTecnici(), ElementsAre("CodProduttore=P-1", "XReale=12.5"));
}

// ---- Value-path cache -----------------------------------------------------------------------

struct CasoCache {
    const char* nome;
    std::string dati;
    std::vector<std::string> chiavi;  // the map after loading
};

TEST_F(CaricaListini, CacheFileKeepsTheKeysCountedAboveZero) {
    const std::vector<CasoCache> casi = {
        {"spaziatura", "12- = 3\r\n13-=2\r\n  12-40-  =  1  \r\n", {"12-", "12-40-", "13-"}},
        {"conteggi zero", "12- = 0\r\n13- = 0\r\n", {}},
        {"negativo e secondo uguale", "12- = -1\r\n13- = 4 = 9\r\n", {"13-"}},
        {"riga vuota", "12- = 3\r\n\r\n   \r\n13- = 1", {"12-", "13-"}},
        {"solo LF e CR", "12- = 3\n13- = 1\r14- = 2\n", {"12-", "13-", "14-"}},
        {"firma UTF-8", "\xEF\xBB\xBF" "12- = 3\r\n", {"12-"}},
        {"firma UTF-16", std::string("\xFF\xFE" "1\0" "2\0" "-\0" "=\0" "1\0", 12), {"12-"}},
        {"8 bit", "12-\xE8 = 1\r\n", {"12-\xC3\xA8"}},
        {"UTF-8 con firma", "\xEF\xBB\xBF" "12-\xC3\xA8 = 1\r\n", {"12-\xC3\xA8"}},
        {"vuoto", "", {}},
    };
    auto g = Gestore();
    for (const CasoCache& c : casi) {
        SCOPED_TRACE(c.nome);
        Scrivi(cartella + "c.cache", c.dati);
        g->CaricaMappaCache(cartella + "c.cache");
        EXPECT_EQ(g->m_MappaCache, c.chiavi);
        for (const std::string& k : c.chiavi) EXPECT_TRUE(g->InMappaCache(k));
        // InMappaCache answers true for a path it does not list only when the map is empty.
        EXPECT_EQ(g->InMappaCache("99-"), c.chiavi.empty());  // an empty map lets every path through
    }
    // A missing file or an empty path empties the map without throwing.
    g->CaricaMappaCache(cartella + "manca.cache");
    EXPECT_THAT(g->m_MappaCache, IsEmpty());
    g->CaricaMappaCache("");
    EXPECT_THAT(g->m_MappaCache, IsEmpty());
    // A count that is not a number, a missing '=', an empty count, or a count past the int32 range
    // each throw std::runtime_error.
    for (const char* cattiva : {"12- = tre\r\n", "12-\r\n", "12- = \r\n", "12- = 99999999999\r\n"}) {
        SCOPED_TRACE(cattiva);
        Scrivi(cartella + "c.cache", cattiva);
        EXPECT_THROW(g->CaricaMappaCache(cartella + "c.cache"), std::runtime_error);
    }
    // Each id is followed by '-', which is the key format the cache file uses.
    EXPECT_EQ(TGestore::ChiaveListaId({12, 40, 41}), "12-40-41-");
}

TEST_F(CaricaListini, CacheFileThatIsNoPlainFileIsLeftAside) {
    Collega();
    // A named pipe would block for ever, /dev/zero would fill the memory.
    ASSERT_EQ(::mkfifo((cartella + "fifo.cache").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (cartella + "zero.cache").c_str()), 0);
    auto g = Gestore();
    for (const char* nome : {"fifo.cache", "zero.cache"}) {
        SCOPED_TRACE(nome);
        // The map is filled first so the test shows that a refused file also empties it.
        g->m_MappaCache = {"vecchia"};
        g->CaricaMappaCache(cartella + nome);
        EXPECT_THAT(g->m_MappaCache, IsEmpty());
        // The log names the refused file.
        EXPECT_THAT(Log(), Contains(HasSubstr(nome)));
    }
    EXPECT_EQ(TGestore::ChiaveListaId({}), "");
}

TEST_F(CaricaListini, CacheFileSparesThePathsItDoesNotList) {
    ListaProva l = Campione("a.sqlite");
    l.Valore(14, 1, 3, "Altre").Ragno(14, 2).Composto("C1", {{1, 14}, {2, 40}});
    Scrivi(cartella + "a.cache", "12- = 3\r\n12-40- = 0\r\n13- = 2\r\n");
    auto g = Gestore();
    // With a non-empty map, only listed paths with a count above zero get sub-tabs. 12- lets 40
    // and 50 appear; 12-40- is zero, so 41 is left out; and 14, which carries characteristic 2,
    // gets no sub-tab because 14- is absent.
    g->AggiungiDMMain(l.Connessione(), cartella + "a.cache", false);
    g->ripristina_da_database();
    // 12-40- counts nothing: no tab below 40; 14- is missing: no sub-tab at all.
    EXPECT_THAT(Albero(*g), ElementsAre("L0 0 12 [A1 A2 K]", "  1 40 [A1 A2]", "  2 50 []", "L0 3 13 [B1 K]",
                                        "L0 4 14 [C1]"));
}

TEST_F(CaricaListini, BadCacheLineStopsOnlyItsList) {
    Collega();
    ListaProva a = Campione("a.sqlite");
    ListaProva b(cartella + "b.sqlite");
    b.Valore(7, 1, 1, "Sette").Composto("S", {{1, 7}});
    Scrivi(cartella + "a.cache", "12- = 3\r\n12- = x\r\n");
    auto g = Gestore();
    g->AggiungiDMMain(a.Connessione(), cartella + "a.cache", false);
    g->AggiungiDMMain(b.Connessione(), "", false);
    // The first list is stopped by the bad count "x". Only the second list's tab is left, with id
    // 0, so the first list consumed no ids.
    dialoghi.AttendiMessaggio("Errore caricando listino 0 ");
    EXPECT_TRUE(g->ripristina_da_database());
    EXPECT_TRUE(dialoghi.Completo()) << ::testing::PrintToString(dialoghi.Inattese());
    ASSERT_EQ(dialoghi.Poste().size(), 1u);
    EXPECT_EQ(dialoghi.Poste()[0].titolo, "Listino Elettronico");
    EXPECT_EQ(dialoghi.Poste()[0].icona, IconaDialogo::Nessuna);
    EXPECT_THAT(dialoghi.Poste()[0].testo, HasSubstr("\"x\""));
    EXPECT_THAT(Albero(*g), ElementsAre("L1 0 7 [S]"));
    const std::vector<std::string> log = Log();
    int fine = 0, eccezioni = 0;
    for (const std::string& r : log) {
        if (r.rfind("// TGestore.ripristina_da_tab_new fine ", 0) == 0) ++fine;
        if (r.rfind("// TGestore.ripristina_da_tab_new 0 Eccezione ", 0) == 0) ++eccezioni;
    }
    // There is one closing line for each of the two lists, and one exception line for list 0.
    EXPECT_EQ(fine, 2);
    EXPECT_EQ(eccezioni, 1);
}

// ---- Ordering ---------------------------------------------------------------------------------

TEST_F(CaricaListini, CodesAreOrderedByTheTableOfTheirListVersion) {
    struct Caso {
        int versione;
        const char* ordine41;  // the codes of tab 12\40\41
        const char* ordine13;  // the codes of primary tab 13 (no sub-tabs)
    };
    // In version 16, tab 41 takes rows by sub-value 41: A2's last row gives position 3 and A3 gets
    // 2, and A1, which has no row, comes first. In version 17 the whole-path rows give A3 1, A1 2,
    // A2 3.
    for (const Caso& c : {Caso{16, "A1 A3 A2", "B2 B1"}, Caso{17, "A3 A1 A2", "B2 B1"}}) {
        SCOPED_TRACE(c.versione);
        ListaProva l(cartella + "v" + std::to_string(c.versione) + ".sqlite", c.versione);
        l.Valore(12, 1, 1, "Ante").Valore(13, 1, 2, "Basi").Valore(40, 2, 1, "Vetro").Valore(41, 3, 1, "Satinato");
        l.Ragno(12, 2).Ragno(40, 3);
        for (const char* cod : {"A1", "A2", "A3"}) l.Composto(cod, {{1, 12}, {2, 40}, {3, 41}});
        l.Composto("B1", {{1, 13}}).Composto("B2", {{1, 13}});
        // By sub-value only (up to version 16): A2 is named twice and keeps its last position.
        l.Ordine(0, 41, 0, "A2", 1).Ordine(12, 41, 0, "A3", 2).Ordine(12, 41, 5, "A2", 3);
        // By whole path (from version 17).
        l.Ordine(12, 40, 41, "A3", 1).Ordine(12, 40, 41, "A1", 2).Ordine(0, 40, 41, "A2", 3);
        // A primary tab: its own value with ValSec 0.
        l.Ordine(13, 0, 0, "B2", 1).Ordine(13, 0, 0, "B1", 2);
        auto g = Gestore();
        g->AggiungiDMMain(l.Connessione(), "", false);
        g->ripristina_da_database();
        // Tabs 12 and 40 stay in code order in both versions, and primary tab 13 follows its own
        // rows, giving B2 B1.
        EXPECT_THAT(Albero(*g), ElementsAre("L0 0 12 [A1 A2 A3]", "  1 40 [A1 A2 A3]",
                                            std::string("    2 41 [") + c.ordine41 + "]",
                                            std::string("L0 3 13 [") + c.ordine13 + "]"));
    }
}

// The rows a tab reads are those its statement selects: a primary tab
// without sub-tabs only rows of its own value (ValPri 0 rows apply below
// every primary value, not to it); a first-level sub-tab every row of its
// value, whatever Val2 holds (a code named twice takes its last position).
TEST_F(CaricaListini, OrderingRowsAreThoseTheTabSelects) {
    for (const int versione : {16, 23}) {
        SCOPED_TRACE(versione);
        ListaProva l(cartella + "s" + std::to_string(versione) + ".sqlite", versione);
        l.Valore(12, 1, 1, "Ante").Valore(13, 1, 2, "Basi").Valore(40, 2, 1, "Vetro").Ragno(12, 2);
        for (const char* cod : {"X1", "X2", "X3"}) l.Composto(cod, {{1, 12}, {2, 40}});
        for (const char* cod : {"B1", "B2", "B3"}) l.Composto(cod, {{1, 13}});
        l.Ordine(0, 0, 0, "B3", 1).Ordine(0, 0, 0, "B2", 2).Ordine(0, 0, 0, "B1", 3);
        l.Ordine(12, 40, 0, "X3", 1).Ordine(12, 40, 0, "X2", 2).Ordine(0, 40, 0, "X1", 3);
        l.Ordine(12, 40, 99, "X2", 4);
        auto g = Gestore();
        g->AggiungiDMMain(l.Connessione(), "", false);
        g->ripristina_da_database();
        // Tab 40 takes X3 at 1, X1 at 3, then X2 at 4 from its last row with Val2 99. Tab 13
        // ignores the ValPri 0 rows and stays in code order.
        EXPECT_THAT(Albero(*g), ElementsAre("L0 0 12 [X1 X2 X3]", "  1 40 [X3 X1 X2]", "L0 2 13 [B1 B2 B3]"));
    }
}

// ---- Lists that fail to open ------------------------------------------------------------------

TEST_F(CaricaListini, ThirdOfFourListsFailingStopsTheLoadingThere) {
    std::vector<std::string> conn;
    for (int i = 0; i < 4; ++i) {
        const std::string file = cartella + "l" + std::to_string(i) + ".sqlite";
        if (i == 2) {
            // An empty file opens but has no tables, which is how the "no such table: opzioni"
            // text below arises.
            Scrivi(file, "");  // a file that is no price list
        } else {
            ListaProva l(file);
            l.Valore(10 + i, 1, 1, "V").Composto("C" + std::to_string(i), {{1, 10 + i}});
        }
        conn.push_back("Provider=sqlite;Database=" + file);
    }
    auto g = Gestore();
    for (const std::string& c : conn) g->AggiungiDMMain(c, "", false);
    // The list at position 2 is named by its alias AliasListinoSecondario2.
    dialoghi.AttendiMessaggio("Apertura listino fallita caricando AliasListinoSecondario2\r\n");

    EXPECT_TRUE(g->ripristina_da_database());
    EXPECT_TRUE(dialoghi.Completo()) << ::testing::PrintToString(dialoghi.Inattese());
    ASSERT_EQ(dialoghi.Poste().size(), 1u);
    EXPECT_EQ(dialoghi.Poste()[0].titolo, "Sorviatore");
    EXPECT_EQ(dialoghi.Poste()[0].icona, IconaDialogo::Errore);
    // It opens but its options cannot be read: the database's own words.
    EXPECT_THAT(dialoghi.Poste()[0].testo, HasSubstr("no such table: opzioni"));
    // Loading stops at the failing third list: only lists 0 and 1 give tabs, and the fourth list
    // is never connected.
    EXPECT_THAT(Albero(*g), ElementsAre("L0 0 10 [C0]", "L1 1 11 [C1]"));
    EXPECT_FALSE(g->GetDMMain(2)->GetDatabase().Connected());
    EXPECT_FALSE(g->GetDMMain(3)->GetDatabase().Connected());
}

TEST_F(CaricaListini, OpeningMessageNamesTheFailingAlias) {
    struct Caso {
        int posizione;
        bool ogivo;
        const char* alias;
    };
    // A non-host list at position 0 is named AliasListino0, while a host-supplied list is named
    // AliasListinoOgivo whatever its position.
    for (const Caso& c : {Caso{0, false, "AliasListino0\r\n"}, Caso{1, true, "AliasListinoOgivo\r\n"}}) {
        SCOPED_TRACE(c.alias);
        const std::string rotto = cartella + "rotto.sqlite";
        Scrivi(rotto, "");
        ListaProva buona(cartella + "buona" + std::to_string(c.posizione) + ".sqlite");
        auto g = Gestore();
        if (c.posizione == 1) g->AggiungiDMMain(buona.Connessione(), "", false);
        g->AggiungiDMMain("Provider=sqlite;Database=" + rotto, "", c.ogivo);
        // A fresh script for each case keeps one case's expected message from counting for the
        // other.
        DialoghiScriptati d;
        d.AttendiMessaggio(std::string("Apertura listino fallita caricando ") + c.alias);
        g->ripristina_da_database();
        EXPECT_TRUE(d.Completo()) << ::testing::PrintToString(d.Inattese());
    }
}

// ---- Further characteristics ------------------------------------------------------------------

TEST_F(CaricaListini, LoopInFurtherCharacteristicsEnds) {
    ListaProva l(cartella + "a.sqlite");
    l.Valore(12, 1, 1, "Ante").Valore(40, 2, 1, "Vetro").Valore(50, 2, 2, "Legno").Valore(41, 3, 1, "Satinato");
    // 12 -> car 2 (40, 50); 40 -> car 3 (41); 41 -> car 2 again; 50 -> its own characteristic.
    l.Ragno(12, 2).Ragno(40, 3).Ragno(41, 2).Ragno(50, 2);
    l.Composto("A1", {{1, 12}, {2, 40}, {3, 41}, {2, 50}});
    auto g = Gestore();
    g->AggiungiDMMain(l.Connessione(), "", false);
    g->ripristina_da_database();
    // 41 leads back to characteristic 2. 40 is skipped because it is already on the path, 50 is
    // added with id 3, and 50's self-link adds nothing below it.
    EXPECT_THAT(Albero(*g), ElementsAre("L0 0 12 [A1]",   //
                                        "  1 40 [A1]",    //
                                        "    2 41 [A1]",  //
                                        "      3 50 [A1]",  // 40 is on the path already
                                        "  4 50 [A1]"));
}

// 40 carries characteristics 3 and 4: a sub-tab for each, both with the
// values of 3 and 4 below them. 50 carries characteristic 5, which has no
// value: the level below 50 is empty, so the primary tab is ordered and 50's
// own codes keep the order they were read in.
TEST_F(CaricaListini, ValueWithSeveralFurtherCharacteristicsGetsATabForEach) {
    ListaProva l(cartella + "a.sqlite", 16);
    l.Valore(12, 1, 1, "Ante").Valore(40, 2, 1, "Vetro").Valore(50, 2, 2, "Legno");
    l.Valore(41, 3, 1, "Satinato").Valore(61, 4, 1, "Opaco");
    l.Ragno(12, 2).Ragno(40, 3).Ragno(40, 4).Ragno(50, 5);
    l.Composto("A", {{1, 12}, {2, 40}, {3, 41}}).Composto("B", {{1, 12}, {2, 50}}).Composto("C", {{1, 12}, {2, 50}});
    l.Ordine(12, 0, 0, "C", 1).Ordine(12, 0, 0, "B", 2).Ordine(12, 0, 0, "A", 3);  // the primary tab
    l.Ordine(12, 50, 0, "C", 1).Ordine(12, 50, 0, "B", 2);                          // the sub-tab 50
    auto g = Gestore();
    g->AggiungiDMMain(l.Connessione(), "", false);
    g->ripristina_da_database();
    // 40 gets one tab per characteristic, with ids 1 and 4, and each of them has 41 and 61 below
    // it, so the ids run 0 to 7 in pre-order.
    EXPECT_THAT(Albero(*g), ElementsAre("L0 0 12 [C B A]",  //
                                        "  1 40 [A]",       //
                                        "    2 41 [A]",     //
                                        "    3 61 []",      //
                                        "  4 40 [A]",       //
                                        "    5 41 [A]",     //
                                        "    6 61 []",      //
                                        "  7 50 [B C]"));
    EXPECT_EQ(g->getIdLinguettaPerPelmor("12\\40\\61"), 3);  // the first tab of a value answers a path
}

TEST_F(CaricaListini, DescentStopsAtTenValuesOnAPath) {
    ListaProva l(cartella + "a.sqlite");
    // A chain: primary value 100 carries characteristic 2; value 100 + k of
    // characteristic k carries characteristic k + 1. Code C is linked to all.
    l.Valore(100, 1, 1, "P").Ragno(100, 2).Composto("C", {{1, 100}});
    for (int k = 2; k <= 12; ++k) {
        l.Valore(100 + k, k, 1, "V" + std::to_string(k)).Ragno(100 + k, k + 1);
        // The composti row for C already exists, so only the link row (Codice, Modello, CodCaratt,
        // CodValori) is added.
        l.Sql("insert into legami values ('C', '_', " + std::to_string(k) + ", " + std::to_string(100 + k) + ")");
    }
    auto g = Gestore();
    g->AggiungiDMMain(l.Connessione(), "", false);
    g->ripristina_da_database();
    const std::vector<std::string> albero = Albero(*g);
    // The primary tab and nine levels below it: paths of ten values.
    ASSERT_EQ(albero.size(), 10u);
    // Nine levels of two spaces give 18 spaces. The tenth value is 110, which is 100 + 10, for k =
    // 10, and it has id 9.
    EXPECT_EQ(albero.back(), std::string(18, ' ') + "9 110 [C]");
}

// ---- Auxiliary prefix -------------------------------------------------------------------------

TEST_F(CaricaListini, AuxiliaryPrefixReadsOnlyTheTreeTablesOfTheFirstList) {
    struct Caso {
        const char* prefisso;
        std::vector<std::string> atteso;
    };
    const std::vector<Caso> casi = {
        {"aux_", {"L0 0 12 [A1]", "  1 40 []", "L1 2 12 [B]"}},
        {"aux; drop", {"L0 0 99 [Z]", "L1 1 12 [B]"}},  // refused: the list's own tables
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.prefisso);
        // The host is reset and the alias text is set before Collega, so the manager reads the
        // prefix when it connects.
        ReimpostaHostPerProva();
        ctl->ImpostaTesto("AliasListinoAux", c.prefisso);
        Collega();
        // prefisso[3] is '_' only for "aux_", so each case gets its own pair of files.
        ListaProva a(cartella + "a" + std::to_string(c.prefisso[3] == '_') + ".sqlite");
        for (const char* t : {"opzioni", "valori", "legami", "ragni2", "OrdineCodici"})
            a.Sql(std::string("create table aux_") + t + " as select * from " + t);
        a.Valore(12, 1, 1, "Aux", "aux_").Valore(40, 2, 1, "Vetro", "aux_").Ragno(12, 2, "aux_");
        a.Composto("A1", {{1, 12}}, "aux_");
        a.Valore(99, 1, 1, "Principale").Composto("Z", {{1, 99}});
        ListaProva b(cartella + "b" + std::to_string(c.prefisso[3] == '_') + ".sqlite");
        b.Valore(12, 1, 1, "Secondo").Composto("B", {{1, 12}});

        auto g = Gestore();
        g->AggiungiDMMain(a.Connessione(), "", false);
        g->AggiungiDMMain(b.Connessione(), "", false);
        g->ripristina_da_database();
        // With "aux_", the first list reads its aux_ tables and 40 appears with no codes, because
        // A1 links only to 12. The refused prefix falls back to the list's own tables, which hold
        // 99 and Z. The second list is unaffected in both cases.
        EXPECT_EQ(Albero(*g), c.atteso);
        // The compound's own data is read without the prefix.
        if (TCodMdl* cm = g->Primarie()[0]->TrovaCodice("A1")) {
            EXPECT_EQ(cm->Descr(), "Des A1");
        }
        EXPECT_TRUE(dialoghi.Completo()) << ::testing::PrintToString(dialoghi.Inattese());
    }
}

// ---- Statement text -----------------------------------------------------------------------------

TEST_F(CaricaListini, MainStatementFollowsTheListVersion) {
    struct Caso {
        int versione;
        std::vector<const char*> presenti, assenti;
    };
    const std::vector<Caso> casi = {
        {10, {"'' as Attributo", "'' as TipoBitMap", "0 as Generico", "oc.ValSec = l.CodValori"},
         {"c.Attributo", "c.Generico"}},
        {16, {"c.Attributo", "c.TipoBitMap", "0 as Generico", "oc.ValSec = l.CodValori"}, {"oc.ValSec=0"}},
        {17, {"oc.ValPri = l.CodValori and oc.ValSec=0", "0 as Generico"}, {"c.Generico"}},
        {23, {"c.Generico", "oc.ValPri = l.CodValori and oc.ValSec=0", "where v.Caratt = 1 "}, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.versione);
        ListaProva l(cartella + "s" + std::to_string(c.versione) + ".sqlite", c.versione);
        TGestore g(nullptr, false, false, SorgentiListini{});
        g.AggiungiDMMain(l.Connessione(), "", false);
        // The connection must succeed before the statement is composed from the list's version.
        ASSERT_TRUE(g.GetDMMain(0)->Connetti());
        const std::string s = g.ComponiQueryListino(*g.GetDMMain(0));
        for (const char* p : c.presenti) EXPECT_THAT(s, HasSubstr(p));
        for (const char* a : c.assenti) EXPECT_THAT(s, ::testing::Not(HasSubstr(a)));
        EXPECT_THAT(s, HasSubstr(" inner join legami l"));
        // Rows come ordered by value position, then ordering position, then code.
        EXPECT_THAT(s, ::testing::EndsWith(" order by v.Ordine, oc.Ordine, l.Codice "));
        EXPECT_THAT(s, HasSubstr("'' as DesValPriLingua"));
    }
}

// ---- Web tree ---------------------------------------------------------------------------------

constexpr const char* AlberoWeb = R"xml(<?xml version="1.0" encoding="utf-8"?>
<!-- the tree of a web list -->
<Albero>
  <Linguetta CodCar="1" CodVal="12" Descrizione="Ante">
    <Composto Codice="A1" Des="Anta" U1="u1" D2="Door" Fi="F" FiM="m" FiE="(X1)" Azioni="AB"/>
    <Linguetta CodCar="2" CodVal="45" Descrizione="Perso"><Composto Codice="A1"/></Linguetta>
  </Linguetta>
  <Linguetta CodCar="1" CodVal="12" Descrizione="Ante bis">
    <Composto Codice="A2" Des="Anta 2"/>
    <Composto Codice="A1" Des="Altra"/>
    <Linguetta CodCar="2" CodVal="40" Descrizione="Vetro">
      <Composto Codice="A1"/>
      <Composto Codice="N" Des="Nuovo"/>
    </Linguetta>
    <Linguetta CodCar="2" CodVal="50" Descrizione="Legno">
      <Composto Codice="IGN"/>
      <Linguetta CodCar="3" CodVal="41" Descrizione="Rovere"><Composto Codice="A2"/></Linguetta>
      <Linguetta CodCar="2" CodVal="12" Descrizione="Giro"/>
    </Linguetta>
  </Linguetta>
  <Altro/>
  <Linguetta CodCar="1" CodVal="13" Descrizione="Basi"/>
</Albero>
)xml";

TEST_F(CaricaListini, WebTreeMergesConsecutiveTabsOfOneValue) {
    auto g = Gestore();
    TDMMain dm;
    std::int32_t id = 4;
    g->CaricaAlberoWeb(AlberoWeb, 2, id, dm);
    // id holds the last id given: starting from 4, the tabs take 5 to 9 and id ends at 9.
    EXPECT_EQ(id, 9);
    EXPECT_THAT(Albero(*g), ElementsAre("L2 5 12 [A1 A2 N]",  //
                                        "  6 40 [A1 N]",      //
                                        "  7 50 []",          //
                                        "    8 41 [A2]",      //
                                        "L2 9 13 []"));  // value 12 below 50 loops back: no tab
    const TVistiPri& p = *g->Primarie()[0];
    // The two consecutive tabs of value 12 become one tab. It keeps the first block's description
    // "Ante", and A1 keeps its first attributes ("Anta", not "Altra").
    EXPECT_EQ(p.getDesPri(), "Ante");
    const TCodMdl* a1 = p.TrovaCodice("A1");
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1->Descr(), "Anta");
    EXPECT_EQ(a1->DescrizioneOri(), "Anta");
    EXPECT_EQ(a1->filtro, "F (M=m)(X1)");
    EXPECT_EQ(a1->User(1), "u1");
    EXPECT_EQ(a1->Traduzione(2), "Door");
    EXPECT_EQ(a1->Azioni(), "AB");
    EXPECT_FALSE(a1->ha_foto);
    // The list id passed in (2) goes to every tab and code, so the tabs print as "L2".
    EXPECT_EQ(a1->GetIdListino(), 2);
    EXPECT_EQ(p.Figli()[0]->getDesSec(), "Vetro");
}

TEST_F(CaricaListini, WebTreeErrors) {
    auto g = Gestore();
    TDMMain dm;
    std::int32_t id = -1;
    // Both an unclosed element and a non-numeric CodCar throw, and neither leaves any tab behind.
    EXPECT_THROW(g->CaricaAlberoWeb("<Albero><Linguetta CodCar=\"1\" CodVal=\"2\">", 0, id, dm), std::runtime_error);
    EXPECT_THROW(g->CaricaAlberoWeb("<Albero><Linguetta CodCar=\"uno\" CodVal=\"2\"/></Albero>", 0, id, dm),
                 std::runtime_error);
    EXPECT_THAT(g->Primarie(), IsEmpty());
    // Input made only of whitespace adds nothing and leaves id at -1, so the next tab takes 0.
    g->CaricaAlberoWeb("  \r\n", 0, id, dm);
    EXPECT_THAT(g->Primarie(), IsEmpty());
    EXPECT_EQ(id, -1);
    // Without a declaration the first node is the root all the same.
    g->CaricaAlberoWeb("<X><Linguetta CodCar=\"1\" CodVal=\"2\" Descrizione=\"D\"/></X>", 0, id, dm);
    EXPECT_THAT(Albero(*g), ElementsAre("L0 0 2 []"));
}

}  // namespace
}  // namespace sorvi::prova
