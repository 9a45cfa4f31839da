// Tab tree nodes as the host walks them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "tests/support/AvvioFixture.h"
#include "plugin/SorviTree.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;

// The container side of a tree: language per list and code counts per tab.
class ContenitoreFinto final : public ContenitoreAlbero {
public:
    // Returns the language mapped to the list, or 0 for a list not in the map. When fallisci is
    // set it throws instead, which lets the boundary test check that Desc catches the error and
    // logs it.
    int LinguaAttivaListino(std::int32_t idListino) override {
        if (fallisci) throw std::runtime_error("lingue non lette");
        auto it = lingua.find(idListino);
        return it == lingua.end() ? 0 : it->second;
    }
    // Records every (parent, id) pair it is asked for, then answers 5 with totfiltrati set to 2
    // whatever the ids are. Tests can then check which ids the tree passes and that both counts
    // reach the caller's outputs.
    std::int32_t ContaCodiciGes(std::int32_t idPadre, std::int32_t id, std::int32_t& totfiltrati) override {
        chiesti.emplace_back(idPadre, id);
        totfiltrati = 2;
        return 5;
    }
    std::map<std::int32_t, int> lingua;
    std::vector<std::pair<std::int32_t, std::int32_t>> chiesti;
    bool fallisci = false;
};

// Fills positions in the order given, so a repeated position keeps its last text.
TTraduzioni Traduzioni(std::initializer_list<std::pair<int, const char*>> voci) {
    TTraduzioni t;
    for (const auto& [pos, testo] : voci) t[pos] = testo;
    return t;
}

// root
//   "Cucine" (list 0, id 1)         parent nil (first level of a list)
//     "Basi" (id 2, below 1)        parent "Cucine"
//     "Pensili" (id 3, below 1)
//   "Temporanea" (id 100001, TMP)   parent root
class AlberoTest : public ::testing::Test {
protected:
    // cucine is added with a null parent, so its Padre() is nil, while temporanea names the root.
    // This is why the two children of the root answer Padre() differently.
    AlberoTest() : radice(&cont, DatiNodo{}, nullptr) {
        // Only translation position 2 is set. The fifth field, "Cucine ori", is the text Desc and
        // DescLingua give at position 0, and the fourth is the fallback for an empty translation.
        cucine = &radice.AggiungiFiglio({1, -1, 0, "Cucine", "Cucine ori", Traduzioni({{2, "Kitchens"}}), LIN_NORMALE, false},
                                        nullptr);
        basi = &cucine->AggiungiFiglio({2, 1, 0, "Basi", "Basi", {}, LIN_NORMALE, false}, cucine);
        cucine->AggiungiFiglio({3, 1, 0, "Pensili", "Pensili", {}, LIN_NORMALE, false}, cucine);
        temporanea = &radice.AggiungiFiglio({100001, -1, -1, "Temporanea", "", {}, LIN_TEMPORANEE, false}, &radice);
    }

    ContenitoreFinto cont;
    TSorviTree radice;
    TSorviTree* cucine;
    TSorviTree* basi;
    TSorviTree* temporanea;
};

TEST_F(AlberoTest, ChildrenByPositionAndParents) {
    // Index gives the node's id, so the root's empty DatiNodo answers -1.
    EXPECT_EQ(radice.Index(), -1);
    EXPECT_EQ(radice.Count(), 2);
    EXPECT_EQ(radice.Figlio(0), cucine);
    EXPECT_EQ(radice.Figlio(1), temporanea);
    // Out-of-range positions on either side, -1 and Count(), give nil rather than failing.
    EXPECT_EQ(radice.Figlio(-1), nullptr);
    EXPECT_EQ(radice.Figlio(2), nullptr);
    EXPECT_EQ(radice.Padre(), nullptr);
    EXPECT_EQ(cucine->Padre(), nullptr) << "first-level tabs of a list have no parent";
    EXPECT_EQ(temporanea->Padre(), &radice);
    EXPECT_EQ(basi->Padre(), cucine);
    EXPECT_EQ(basi->Count(), 0);
    EXPECT_EQ(basi->Figlio(0), nullptr);
    EXPECT_EQ(basi->ValNonUsato(), 0);
}

// ProssimoFiglio advances before reading. A fresh cursor at 0 therefore yields child 1 first,
// PrimoFiglio resets it to child 0, and past the last child it stays nil on every call.
TEST_F(AlberoTest, ChildCursorKeepsCountingPastTheLast) {
    EXPECT_EQ(cucine->ProssimoFiglio(), cucine->Figlio(1)) << "the cursor starts at 0";
    EXPECT_EQ(cucine->PrimoFiglio(), basi);
    EXPECT_EQ(cucine->ProssimoFiglio(), cucine->Figlio(1));
    EXPECT_EQ(cucine->ProssimoFiglio(), nullptr);
    EXPECT_EQ(cucine->ProssimoFiglio(), nullptr);
    EXPECT_EQ(cucine->PrimoFiglio(), basi);
    EXPECT_EQ(basi->PrimoFiglio(), nullptr);
    EXPECT_EQ(basi->ProssimoFiglio(), nullptr);
}

// COM-style calls with no real counting. QueryInterface answers 0 yet leaves obj at 1, AddRef
// always says 2 and Release always says 1, so the node is never freed through them.
TEST_F(AlberoTest, CountsNothingAndNeverFrees) {
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(basi->QueryInterface(IID_IUnknown, &obj), 0);
    EXPECT_EQ(obj, reinterpret_cast<void*>(1));
    EXPECT_EQ(basi->AddRef(), 2u);
    EXPECT_EQ(basi->Release(), 1u);
    EXPECT_EQ(basi->Release(), 1u);
    EXPECT_EQ(basi->Index(), 2);
}

// The list's active language picks the translation position. Language 0 gives "Cucine ori" and 2
// gives "Kitchens". Language 3 has no text, so Desc falls back to the fourth field, "Cucine".
TEST_F(AlberoTest, DescFollowsTheListsActiveLanguage) {
    EXPECT_STREQ(cucine->Desc(), "Cucine ori") << "no active language: position 0, the stored text";
    cont.lingua[0] = 2;
    EXPECT_STREQ(cucine->Desc(), "Kitchens");
    cont.lingua[0] = 3;
    EXPECT_STREQ(cucine->Desc(), "Cucine") << "an empty translation gives the tree's description";
    EXPECT_STREQ(temporanea->Desc(), "Temporanea") << "a tab of no list";
    EXPECT_STREQ(radice.Desc(), "");
}

// Desc's pointer is only valid until the next Desc or DescLingua call, so the text is copied
// before calling DescLingua.
TEST_F(AlberoTest, DescKeepsItsTextUntilTheNextCall) {
    cont.lingua[0] = 2;
    const char* a = cucine->Desc();
    const std::string copia = a;
    const char* b = cucine->DescLingua(0);
    EXPECT_EQ(copia, "Kitchens");
    EXPECT_STREQ(b, "Cucine ori");
}

// Positions 0 to 10 answer text, empty where nothing was set; 11 and -1 answer nil.
TEST_F(AlberoTest, DescLinguaByPosition) {
    EXPECT_STREQ(cucine->DescLingua(0), "Cucine ori");
    EXPECT_STREQ(cucine->DescLingua(2), "Kitchens");
    EXPECT_STREQ(cucine->DescLingua(1), "");
    EXPECT_STREQ(cucine->DescLingua(10), "");
    EXPECT_EQ(cucine->DescLingua(11), nullptr);
    EXPECT_EQ(cucine->DescLingua(-1), nullptr);
}

TEST_F(AlberoTest, TipoByKind) {
    TSorviTree ogivoTmp(&cont, {5, -1, 3, "o", "o", {}, LIN_TEMPORANEE, true}, nullptr);
    TSorviTree pref(&cont, {200001, -1, -1, "p", "", {}, LIN_PREFERITI, false}, nullptr);
    // The final true field yields "OGIV" even though the kind is LIN_TEMPORANEE.
    EXPECT_STREQ(ogivoTmp.Tipo(), "OGIV") << "a host-supplied list wins over the kind";
    EXPECT_STREQ(temporanea->Tipo(), "TMP");
    EXPECT_STREQ(pref.Tipo(), "PREF");
    EXPECT_STREQ(cucine->Tipo(), "");
}

TEST_F(AlberoTest, ContaCodiciOfAFolderAndOfATab) {
    std::int32_t cnt = 9, tot = 9;
    // A node with children answers -1, zeroes both outputs and never asks the container.
    EXPECT_EQ(cucine->ContaCodici(&cnt, &tot), -1);
    EXPECT_EQ(cnt, 0);
    EXPECT_EQ(tot, 0);
    EXPECT_TRUE(cont.chiesti.empty());
    EXPECT_EQ(basi->ContaCodici(&cnt, &tot), 5);
    EXPECT_EQ(cnt, 5);
    EXPECT_EQ(tot, 2);
    // The leaf asks with its parent's id 1 and its own id 2, and passes on the fake's 5 and 2.
    EXPECT_THAT(cont.chiesti, ElementsAre(std::pair{1, 2}));
    EXPECT_EQ(basi->ContaCodici(nullptr, nullptr), 5) << "nil outputs are skipped";
}

TEST_F(AlberoTest, AggiornaDatiFindsTheNodeById) {
    // Id 3 is "Pensili", found under cucine from the root's search.
    EXPECT_TRUE(radice.AggiornaDati(3, "Pensili alti", Traduzioni({{1, "Wall units"}})));
    TSorviTree* pensili = cucine->ListaFigli().Figlio(1);
    EXPECT_EQ(pensili->Descrizione(), "Pensili alti");
    EXPECT_EQ(pensili->Traduzioni()[1], "Wall units");

    // Empty texts keep what was there.
    EXPECT_TRUE(radice.AggiornaDati(1, "", Traduzioni({{3, "Cuisines"}})));
    // The empty description left "Cucine" unchanged. Translations merge by position: 2 is kept and
    // 3 is added.
    EXPECT_EQ(cucine->Descrizione(), "Cucine");
    EXPECT_EQ(cucine->Traduzioni()[2], "Kitchens");
    EXPECT_EQ(cucine->Traduzioni()[3], "Cuisines");

    // An id absent from the whole tree answers false.
    EXPECT_FALSE(radice.AggiornaDati(77, "x", {}));
    EXPECT_TRUE(radice.AggiornaDati(-1, "Radice", {})) << "the root answers its own id";
}

// The host never sees what the container throws.
class AlberoConfineTest : public AvvioTest {};

// Desc catches the container's exception, answers an empty string and logs the method name with
// the exception's message.
TEST_F(AlberoConfineTest, DescWhoseContainerThrowsAnswersEmptyAndLogs) {
    ContenitoreFinto cont;
    cont.fallisci = true;
    TSorviTree nodo(&cont, {1, -1, 0, "Cucine", "Cucine", {}, LIN_NORMALE, false}, nullptr);
    EXPECT_STREQ(nodo.Desc(), "");
    EXPECT_THAT(Log(), ElementsAre("TSorviTree.Desc: lingue non lette"));
}

}  // namespace
}  // namespace sorvi::prova
