// The two highlight commands as plain logic: the hidden-folder flag on the
// label tree's nodes and the codes' visibility with its count.
#include <gmock/gmock.h>

#include "ContainerRecenteFinto.h"
#include "ui/editor/AlberoLinguette.h"
#include "ui/editor/ListaCodici.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;

// A single escape character, the separator placed before the HIDE flag.
const std::string Esc(1, '\x1b');

// MarcaNascosta appends a space, the escape character and HIDE. Any earlier flag and all text
// after it are dropped first, and a flag with no space before it is rewritten with one. Empty text
// gets just the flag, and accented text stays as it is.
TEST(EvidenziaNascoste, FlagReplacesAnEarlierOne) {
    struct Caso {
        std::string testo, atteso;
    };
    const Caso casi[] = {
        {"Armadi", "Armadi " + Esc + " HIDE"},
        {"Armadi -> 3", "Armadi -> 3 " + Esc + " HIDE"},
        {"Armadi " + Esc + " HIDE", "Armadi " + Esc + " HIDE"},
        {"Armadi " + Esc + " HIDE -> 2", "Armadi " + Esc + " HIDE"},  // everything from the old flag goes
        {"Armadi" + Esc + " HIDE", "Armadi " + Esc + " HIDE"},
        {"", " " + Esc + " HIDE"},
        {"Ante à vetro", "Ante à vetro " + Esc + " HIDE"},
    };
    for (const Caso& c : casi) EXPECT_EQ(MarcaNascosta(c.testo), c.atteso) << c.testo;
}

// The container hides the nodes whose text is in nascoste. Armadi is listed by its already flagged
// text, so it must be matched by the text as shown.
TEST(EvidenziaNascoste, OnlyNodesTheContainerHidesAreMarkedAtEveryDepth) {
    DatiContainerFinto d;
    d.nascoste = {"Bianco", "Armadi " + Esc + " HIDE", "Grande"};
    ContainerRecenteFinto c(d);
    // Armadi already flagged; Bianco below a characteristic node; Grande two levels down.
    std::vector<NodoAlbero> nodi{
        {NodoValore, 10, "Armadi", "Armadi " + Esc + " HIDE",
         {{NodoCaratt, 2, "Colore", "Colore",
           {{NodoValore, 20, "Bianco", "Bianco", {{NodoValore, 31, "Grande", "Grande", {}}}},
            {NodoValore, 21, "Nero", "Nero -> 1", {}}}}}},
        {NodoValore, 11, "Tavoli", "Tavoli", {}},
    };
    // The three marked nodes are Armadi, Bianco and Grande. The characteristic node Colore and the
    // value Nero are asked about but left unmarked.
    EXPECT_EQ(EvidenziaNascoste(nodi, c), 3);
    EXPECT_EQ(nodi[0].testo, "Armadi " + Esc + " HIDE") << "one flag, not two";
    EXPECT_EQ(nodi[0].figli[0].testo, "Colore");
    EXPECT_EQ(nodi[0].figli[0].figli[0].testo, "Bianco " + Esc + " HIDE");
    EXPECT_EQ(nodi[0].figli[0].figli[0].figli[0].testo, "Grande " + Esc + " HIDE");
    EXPECT_EQ(nodi[0].figli[0].figli[1].testo, "Nero -> 1");
    EXPECT_EQ(nodi[1].testo, "Tavoli");
    // Depth first, each node asked by its text as shown.
    EXPECT_THAT(d.chiesti, ElementsAre("Armadi " + Esc + " HIDE", "Colore", "Bianco", "Grande", "Nero -> 1", "Tavoli"));

    // A second run over the marked tree changes nothing.
    const std::vector<NodoAlbero> prima = nodi;
    // A second run over the marked tree leaves the texts checked below as they were, so no flag is
    // doubled.
    EvidenziaNascoste(nodi, c);
    EXPECT_EQ(nodi[0].figli[0].figli[0].testo, prima[0].figli[0].figli[0].testo);
    EXPECT_EQ(nodi[0].testo, prima[0].testo);
}

// Codes missing from motivi get "NON TROVATO". Only codes with an empty reason count as visible,
// here A1 and A4, and earlier extras such as ISGEST are replaced.
TEST(EvidenziaVisibilita, EachCodeGetsItsReasonAndTheVisibleOnesAreCounted) {
    DatiContainerFinto d;
    d.motivi = {{"A1", ""}, {"A2", "FILTRO DLL"}, {"A4", ""}};
    ContainerRecenteFinto c(d);
    editor::TModelloCodici m;
    m.Riempi({{"A1", "Uno", "ISGEST"}, {"A2", "Due", ""}, {"A3", "Tre", "NUOVO"}, {"A4", "Quattro", ""}});
    EXPECT_EQ(m.EvidenziaVisibilita(c), 2);
    std::vector<std::string> extra;
    for (const editor::RigaCodice& r : m.Righe()) extra.push_back(r.extra);
    EXPECT_THAT(extra, ElementsAre("", "FILTRO DLL", "NON TROVATO", ""));
    EXPECT_EQ(m.data(m.index(1, 2), Qt::DisplayRole).toString(), "FILTRO DLL");
    EXPECT_EQ(m.data(m.index(1, 1), Qt::DisplayRole).toString(), "Due") << "descriptions stay";
    EXPECT_EQ(editor::TestoCodiciVisibili(2, 4), "Codici Vis: 2 su 4");

    // An empty model counts zero visible codes, and the text still reads 0 of 0.
    editor::TModelloCodici vuoto;
    EXPECT_EQ(vuoto.EvidenziaVisibilita(c), 0);
    EXPECT_EQ(editor::TestoCodiciVisibili(0, 0), "Codici Vis: 0 su 0");
}

TEST(ContainerRecente, NoSourceOrNoContainerMeansNone) {
    // With no source set, or a source that yields a null container, there is no recent container.
    editor::ImpostaFonteContainerRecente({});
    EXPECT_FALSE(editor::EsisteContainerRecente());
    EXPECT_EQ(editor::ContainerRecente(), nullptr);
    editor::ImpostaFonteContainerRecente([] { return std::unique_ptr<editor::IContainerRecente>(); });
    EXPECT_FALSE(editor::EsisteContainerRecente());
    {
        FonteContainerFinta f;
        EXPECT_TRUE(editor::EsisteContainerRecente());
    }
    EXPECT_FALSE(editor::EsisteContainerRecente()) << "the source goes with its owner";
}

}  // namespace
}  // namespace sorvi::prova
