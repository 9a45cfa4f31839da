// The label trees, the folder counts with the cache file the tab tree reads,
// the filter tree and the workbook export.
#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>

#include <QLocale>

#include "ListinoEtichette.h"
#include "browser/filtroNew.h"
#include "ui/editor/AlberoLinguette.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;

// The tree as lines "  text [kind id]", indented by depth.
void Righe(const std::vector<NodoAlbero>& nodi, std::vector<std::string>& out, int livello = 0) {
    for (const NodoAlbero& n : nodi) {
        // The kind tag is "c" only for NodoCaratt; every other kind, groups included, prints as
        // "v", so the expected lines never show a group tag.
        out.push_back(std::string(2 * livello, ' ') + n.testo + (n.tipo == NodoCaratt ? " [c" : " [v") +
                      std::to_string(n.id) + "]");
        // Children are emitted right after their parent, so the output is pre-order and each
        // indent level is one step of depth.
        Righe(n.figli, out, livello + 1);
    }
}
// Flattens the whole tree into one vector so a test can compare shape, texts and ids in a single
// ElementsAre.
std::vector<std::string> Forma(const std::vector<NodoAlbero>& nodi) {
    std::vector<std::string> r;
    Righe(nodi, r);
    return r;
}

// Parameterised fixture: GetParam is the schema version handed to Crea, so every expectation below
// must hold unchanged for each listed version.
class AlberoVersioni : public ListinoEtichette, public ::testing::WithParamInterface<int> {};

TEST_P(AlberoVersioni, TreeShapeIdsAndCountsAreTheSameAtEveryVersion) {
    Crea(GetParam());
    // Counting writes its lines to this cache path too; the file's exact contents are checked in
    // CacheFileIsReadBackByTheTabTreeLoader.
    const ListinoEditor l = Principale(cartella_ + "cache.txt");
    TAlberoLinguette albero(l, {});
    std::vector<NodoAlbero> nodi = albero.Carica();
    // Loops (Tavoli -> Tipo, Piccolo -> Colore) and a value's own characteristic add nothing.
    EXPECT_THAT(Forma(nodi), ElementsAre("Armadi [v10]", "  Bianco [v20]", "    Piccolo [v30]", "    Grande [v31]",
                                         "  Nero [v21]", "Tavoli [v11]", "Sedie [v12]"));
    // Each line is a folder path of value ids, each followed by "-", with its code count. A folder
    // counts its subfolders' codes: Bianco 2 = Piccolo 1 + Grande 1, and Armadi 3 = Bianco 2 +
    // Nero 1. Sedie has no codes and gets no line.
    const std::vector<std::string> righe = albero.ContaCodiciCartelle(nodi);
    EXPECT_THAT(righe, ElementsAre("10- = 3", "10-20- = 2", "10-20-30- = 1", "10-20-31- = 1", "10-21- = 1", "11- = 1"));
    // Counting also rewrites the node texts in place with " -> n", and unlike the returned lines
    // it marks zero folders too ("Sedie -> 0").
    EXPECT_THAT(Forma(nodi), ElementsAre("Armadi -> 3 [v10]", "  Bianco -> 2 [v20]", "    Piccolo -> 1 [v30]",
                                         "    Grande -> 1 [v31]", "  Nero -> 1 [v21]", "Tavoli -> 1 [v11]",
                                         "Sedie -> 0 [v12]"));
    // A second count appends again.
    albero.ContaCodiciCartelle(nodi);
    // Annotation is not idempotent: each count appends another suffix, so a tree must be reloaded
    // before it is counted again.
    EXPECT_EQ(nodi[0].testo, "Armadi -> 3 -> 3");
}

INSTANTIATE_TEST_SUITE_P(Versioni, AlberoVersioni, ::testing::Values(16, 17, 21));

TEST_F(ListinoEtichette, CharacteristicNodesAndIdsOnDemandKeepTheSameCountKeys) {
    Crea();
    const ListinoEditor l = Principale();
    // Going by the expected texts, the first flag adds characteristic nodes between value levels
    // and the second prefixes each text with its id.
    TAlberoLinguette albero(l, {true, true});
    std::vector<NodoAlbero> nodi = albero.Carica();
    EXPECT_THAT(Forma(nodi),
                ElementsAre("1 Tipo [c1]", "  10 Armadi [v10]", "    2 Colore [c2]", "      20 Bianco [v20]",
                            "        3 Misura [c3]", "          30 Piccolo [v30]", "          31 Grande [v31]",
                            "      21 Nero [v21]", "  11 Tavoli [v11]", "  12 Sedie [v12]"));
    // Count keys skip characteristic ids, so they match the plain tree's keys and a cache stays
    // valid whichever display options are set.
    EXPECT_THAT(albero.ContaCodiciCartelle(nodi),
                ElementsAre("10- = 3", "10-20- = 2", "10-20-30- = 1", "10-20-31- = 1", "10-21- = 1", "11- = 1"));
}

TEST_F(ListinoEtichette, AuxiliaryTreeReadsItsPrefixedTables) {
    Crea();
    const ListinoEditor l = Ausiliario();
    TAlberoLinguette albero(l, {});
    std::vector<NodoAlbero> nodi = albero.Carica();
    EXPECT_THAT(Forma(nodi), ElementsAre("Base [v50]", "Top [v51]"));
    // Only Base (50) has a code, so Top gets no line.
    EXPECT_THAT(albero.ContaCodiciCartelle(nodi), ElementsAre("50- = 1"));
    // The table prefix is checked when the editor is built: a prefix carrying SQL text is refused
    // with invalid_argument before any query runs.
    EXPECT_THROW(ListinoEditor(*db_, "AUX_; drop table legami", 23, 1), std::invalid_argument);
}

TEST_F(ListinoEtichette, MissingPrimaryCharacteristicGivesTheMessageAndAnEmptyTree) {
    Crea();
    // Primary characteristic 99 is not in the fixture data, so loading must show the scripted
    // message and return an empty tree.
    const ListinoEditor l(*db_, "", 23, 99);
    dialoghi_.AttendiMessaggio("IdPrimaria non settata");
    EXPECT_TRUE(TAlberoLinguette(l, {}).Carica().empty());
    // Completo confirms the expected message was actually posted, not merely allowed.
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(ListinoEtichette, DeepChainStopsAtTenLevels) {
    Crea();
    // Characteristics 100..111, each value 1000+k leading to characteristic k+1: a chain of twelve.
    std::string s = "insert into ragni2 values (12, 100);";
    for (int k = 100; k <= 111; ++k) {
        s += "insert into caratt (Codice, Descrizione, Gruppo, Vis) values (" + std::to_string(k) + ",'C',1,1);";
        s += "insert into valori (Codice, Descrizione, Caratt, Ordine) values (" + std::to_string(1000 + k) + ",'V" +
             std::to_string(k) + "'," + std::to_string(k) + ",1);";
        // Value 1000+k links to characteristic k+1; the last link points to characteristic 112,
        // which is never created.
        s += "insert into ragni2 values (" + std::to_string(1000 + k) + "," + std::to_string(k + 1) + ");";
    }
    Sql(s);
    const ListinoEditor l = Principale();
    std::vector<NodoAlbero> nodi = TAlberoLinguette(l, {}).Carica();
    int profondita = 0;
    // Follows the first child down from Sedie, counting edges, so the result is the number of
    // levels minus one.
    for (const NodoAlbero* n = &nodi[2]; !n->figli.empty(); n = &n->figli[0]) ++profondita;
    EXPECT_EQ(profondita, TAlberoLinguette::MaxProfondita - 1);  // Sedie plus nine below
}

TEST_F(ListinoEtichette, CacheFileIsReadBackByTheTabTreeLoader) {
    Crea();
    const std::string cache = cartella_ + "cache.txt";
    // Old content with a key that the new counts will not produce; it must be gone afterwards, so
    // the cache is rewritten rather than appended.
    std::ofstream(cache) << "vecchio = 7\r\n";
    const ListinoEditor l = Principale(cache);
    TAlberoLinguette albero(l, {});
    std::vector<NodoAlbero> nodi = albero.Carica();
    // ScriviCache returns the path it wrote, so callers can hand it straight to the loader.
    EXPECT_EQ(albero.ScriviCache(nodi), cache);
    // Binary mode keeps the "\r\n" endings, so the comparison checks them byte for byte.
    std::ifstream in(cache, std::ios::binary);
    const std::string testo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(testo, "10- = 3\r\n10-20- = 2\r\n10-20-30- = 1\r\n10-20-31- = 1\r\n10-21- = 1\r\n11- = 1\r\n");

    TGestore g(nullptr, false, false, SorgentiListini{});
    g.CaricaMappaCache(cache);
    // ChiaveListaId must build the same "10-20-31-" form the counter writes, otherwise lookups
    // would miss every folder.
    EXPECT_TRUE(g.InMappaCache(TGestore::ChiaveListaId({10, 20, 31})));
    EXPECT_TRUE(g.InMappaCache(TGestore::ChiaveListaId({11})));
    EXPECT_FALSE(g.InMappaCache(TGestore::ChiaveListaId({12})));
    // Proves the stale key from the earlier file contents was dropped.
    EXPECT_FALSE(g.InMappaCache("vecchio"));

    // Without a cache file the counts only annotate.
    const ListinoEditor senza = Principale();
    TAlberoLinguette a2(senza, {});
    nodi = a2.Carica();
    // With no cache path nothing is written and an empty string comes back, yet the node texts are
    // still annotated.
    EXPECT_EQ(a2.ScriviCache(nodi), "");
    EXPECT_EQ(nodi[0].testo, "Armadi -> 3");
}

TEST_F(ListinoEtichette, FilterTreeListsEachFilterCharacteristicWithItsValues) {
    Crea();
    const ListinoEditor l = Principale();
    TAlberoLinguette albero(l, {true, true});
    // Filters are loaded per value: Sedie (12) carries characteristic Finitura with its two
    // values.
    EXPECT_THAT(Forma(albero.CaricaFiltri(12)), ElementsAre("Finitura [c4]", "  Lucida [v40]", "  Opaca [v41]"));
    // Armadi has no filter characteristic, so the result is empty rather than an error.
    EXPECT_TRUE(albero.CaricaFiltri(10).empty());
}

TEST_F(ListinoEtichette, ClassificationNumbersOnlyFoldersWithCodes) {
    Crea();
    const ListinoEditor l = Principale();
    // The result must be the same with and without characteristic nodes, since numbering follows
    // value folders only.
    for (bool caratt : {false, true}) {
        TAlberoLinguette albero(l, {caratt, false});
        std::vector<std::string> cartelle;
        std::vector<RigaArticoloXls> codici;
        EXPECT_TRUE(albero.ClassificazioneXls(cartelle, codici, albero.Carica(), ""));
        // Each level adds a two-digit position among siblings that have codes: Armadi 01, Bianco
        // 0101, Piccolo 010101. Sedie has no codes and takes no number, and children are listed
        // before their parent.
        EXPECT_THAT(cartelle, ElementsAre("010101;Piccolo", "010102;Grande", "0101;Bianco", "0102;Nero", "01;Armadi",
                                          "02;Tavoli"));
        // Each code gets the number of the folder it sits in; the ";" inside a description is kept
        // as is.
        EXPECT_THAT(codici, ElementsAre(RigaArticoloXls{"010101", "A1", "Armadio uno"},
                                        RigaArticoloXls{"010102", "A2", "Armadio due"},
                                        RigaArticoloXls{"0102", "A3", "Armadio; tre"},
                                        RigaArticoloXls{"02", "T1", "Tavolo"}));
    }
}

TEST(OrdinaCollazione, SortsByTheLocaleWithoutCase) {
    std::vector<std::string> t{"b", "Á", "a", "C", "é"};
    // Sorts in place by the locale's collation ignoring case, so "Á" lands between "a" and "b"
    // rather than after "z".
    OrdinaCollazione(t, "it_IT");
    EXPECT_THAT(t, ElementsAre("a", "Á", "b", "C", "é"));
}

TEST(NomeWorkbookXls, AppendsTheExtensionUnlessItIsThere) {
    // Only ".xlsx" counts as present, in any case; "/x/a.xls" gains ".xlsx" on top of its own
    // extension.
    EXPECT_EQ(NomeWorkbookXls("/x/a.xlsx"), "/x/a.xlsx");
    EXPECT_EQ(NomeWorkbookXls("/x/a.XLSX"), "/x/a.XLSX");
    EXPECT_EQ(NomeWorkbookXls("/x/a.xls"), "/x/a.xls.xlsx");
    EXPECT_EQ(NomeWorkbookXls("/x/a"), "/x/a.xlsx");
}

// Every sheet of a workbook as "sheet|a|b|..." lines, read by openpyxl.
std::string LeggiWorkbook(const std::string& file, const std::string& cartella) {
    const std::string script = cartella + "leggi.py";
    std::ofstream(script) << "import sys, openpyxl\n"
                             "wb = openpyxl.load_workbook(sys.argv[1])\n"
                             "for ws in wb.worksheets:\n"
                             "    for row in ws.iter_rows(values_only=True):\n"
                             "        print('|'.join([ws.title] + ['' if v is None else str(v) for v in row]))\n";
    const std::string uscita = cartella + "uscita.txt";
    // Paths are wrapped in single quotes and stderr is merged, so on failure the Python error text
    // becomes the returned string and shows up in the mismatch.
    const std::string cmd = "/usr/bin/python3 '" + script + "' '" + file + "' > '" + uscita + "' 2>&1";
    // The output is still read and returned after a failed run, so the caller's comparison reports
    // what went wrong.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(uscita);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ListinoEtichette, WorkbookHoldsBothSheetsAndReplacesAnOldOne) {
    Crea();
    // A ";" in a code stays in the code's cell.
    Sql("insert into composti (Codice, Modello, DescrEstesa) values ('T;2', '_', 'Tavolo; due');"
        "insert into legami values ('T;2', '_', 1, 11)");
    const ListinoEditor l = Principale();
    TAlberoLinguette albero(l, {});
    std::vector<std::string> cartelle;
    std::vector<RigaArticoloXls> codici;
    albero.ClassificazioneXls(cartelle, codici, albero.Carica(), "");
    const std::string file = cartella_ + "export.xlsx";
    // A non-workbook file already sits at the path and must be replaced, not opened.
    std::ofstream(file) << "vecchio";
    const QLocale prima;
    // Folder sorting depends on the default locale, so the test pins Italian and restores the
    // saved locale afterwards to keep other tests unaffected.
    QLocale::setDefault(QLocale("it_IT"));
    ScriviWorkbookXls(file, cartelle, codici);
    QLocale::setDefault(prima);
    // Folder lines sort as texts; in the Italian collation ";" comes before the digits.
    EXPECT_EQ(LeggiWorkbook(file, cartella_),
              "Classificazione|Codice|Descrizione\n"
              "Classificazione|01|Armadi\n"
              "Classificazione|0101|Bianco\n"
              "Classificazione|010101|Piccolo\n"
              "Classificazione|010102|Grande\n"
              "Classificazione|0102|Nero\n"
              "Classificazione|02|Tavoli\n"
              "Articoli|Codice|Descrizione|Classificazione\n"
              "Articoli|A1|Armadio uno|010101\n"
              "Articoli|A2|Armadio due|010102\n"
              "Articoli|A3|Armadio; tre|0102\n"
              "Articoli|T1|Tavolo|02\n"
              "Articoli|T;2|Tavolo; due|02\n");
}

TEST_F(ListinoEtichette, FailedExportKeepsTheOldWorkbookAndLeavesNoTemporary) {
    // A directory of its own, so the entry count below sees only what the export left behind.
    const std::string cartella = cartella_ + "export/";
    std::filesystem::create_directories(cartella);
    const std::string file = cartella + "export.xlsx";
    std::ofstream(file) << "vecchio";
    // A cell beyond Excel's limit fails half way through the articles.
    const std::vector<RigaArticoloXls> codici{{"01", "A1", "uno"}, {"01", "A2", std::string(40000, 'x')}};
    EXPECT_THROW(ScriviWorkbookXls(file, {"01;Armadi"}, codici), std::runtime_error);
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "vecchio");
    // Exactly one entry, the old file: any temporary workbook was removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cartella), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace sorvi::prova
