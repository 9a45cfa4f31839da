/*
 * Checks the JSON dump that TGestore::ScriviGestJson appends line by line to a string vector, and
 * the StringaJson helper that quotes one text. Layout tests compare exact lines, using OggettoTab
 * to cut one tab object out of the dump. Other tests join the lines with Unisci and parse them
 * with nlohmann::json to check that the dump is valid and holds the AlberoDueListini tree. The
 * escaping test makes sure that quotes, control bytes and invalid UTF-8 still give a string that
 * parses.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "tests/support/AlberoProva.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using json = nlohmann::json;

// Puts a newline after each line, so {"{", "}"} gives "{\n}\n"; the parser takes the trailing
// newline as whitespace.
std::string Unisci(const std::vector<std::string>& righe) {
    std::string s;
    for (const auto& r : righe) s += r + "\n";
    return s;
}

// The lines of the tab object that starts at the line "\"Index\":<id>,", from its "{".
std::vector<std::string> OggettoTab(const std::vector<std::string>& righe, int id, std::size_t quante) {
    // The id line is the fourth of a tab object, after "{", the Car line and the Val line, so the
    // object starts three lines earlier.
    const auto it = std::find(righe.begin(), righe.end(), "\"Index\":" + std::to_string(id) + ",");
    EXPECT_NE(it, righe.end());
    // A missing id already fails the EXPECT above. Returning empty here also keeps the subtraction
    // below from going before begin().
    if (it == righe.end() || it - righe.begin() < 3) return {};
    const auto inizio = it - 3;
    // Takes at most quante lines, and fewer near the end of the dump, so a short result fails the
    // ElementsAre check instead of reading past the end.
    return {inizio, inizio + static_cast<std::ptrdiff_t>(std::min<std::size_t>(quante, righe.end() - inizio))};
}

// A manager with no lists writes only an empty primaria array, appended after the lines the vector
// already holds.
TEST(Json, EmptyTreeIsFiveLines) {
    TGestore g(nullptr, false, false, SorgentiListini{});
    std::vector<std::string> righe = {"prima"};
    g.ScriviGestJson(righe);
    EXPECT_THAT(righe, ElementsAre("prima", "{", "\"primaria\":", "[", "]", "}"));
    // The first line was not written by the dump, so it is skipped before parsing.
    EXPECT_TRUE(json::accept(Unisci({righe.begin() + 1, righe.end()})));
}

TEST(Json, TabObjectLayout) {
    AlberoDueListini t;
    std::vector<std::string> righe;
    t.g->ScriviGestJson(righe);
    // Translations at positions 2 and 5 only; sub-tabs instead of codes.
    EXPECT_THAT(OggettoTab(righe, 0, 12),
                ElementsAre("{", "\"Car\":1,", "\"Val\":12,", "\"Index\":0,", "\"Descrizione\":\"Ante\",",
                            "   \"Traduzioni\":", "  {", "   \"trad2\" : \"Doors\",",
                            "   \"trad5\" : \"T\xC3\xBCren\"", "  },", "\"secondarie\":", "["));
    // No translation: the braces follow each other; an empty tab has an empty code block.
    EXPECT_THAT(OggettoTab(righe, 3, 12),
                ElementsAre("{", "\"Car\":2,", "\"Val\":50,", "\"Index\":3,", "\"Descrizione\":\"Legno\",",
                            "   \"Traduzioni\":", "  {", "  },", "\"Codici\":", "[", "]", "}"));
}

// Builds one primary tab by hand with two codes and checks the tail of the dump, where the codes
// of the last tab end it.
TEST(Json, CodeObjectLayout) {
    TGestore g(nullptr, false, false, SorgentiListini{});
    TVistiPri* pri;
    TVistiSec* sec = nullptr;
    g.TrovaOInserisciPri(1, 7, -1, -1, 0, -1, "P", "", "", "", pri, sec, 0, {}, false);
    // C1 has a filter, an auxiliary filter, one translation, an attribute padded with spaces and a
    // bitmap type. The expected lines show the attribute trimmed and NomeImmagine built from the
    // code and that type.
    TCodMdl* c = pri->AddCarvalNoCheck("C1", "Caff\xC3\xA8", "AB(M=1)", "P4", true, false, TUser{}, "",
                                       Traduzioni({{1, "Coffee"}}), " AT ", "Caff\xC3\xA8", false, false);
    c->SetTipoBitMap("png");
    // C2 keeps the defaults: it has no filtro, filtroAux or attributo lines, and its image name
    // takes the .dis extension.
    AlberoDueListini::Codice(*pri, "C2", "Due");
    std::vector<std::string> righe;
    g.ScriviGestJson(righe);
    const std::vector<std::string> attese = {
        "\"Codici\":",
        "[",
        "{",
        "   \"codice\" : \"C1\",",
        "   \"descrizione\" : \"Caff\xC3\xA8\",",
        "   \"filtro\" : \"AB(M=1)\",",
        "   \"filtroAux\" : \"P4\",",
        "   \"ha_foto\" : true,",
        "   \"ha_scheda\" : false,",
        "   \"azioni\" : \"\",",
        "   \"attributo\" : \"AT\",",
        "   \"NomeImmagine\" : \"C1.png\",",
        "   \"Traduzioni\":",
        "  {",
        "   \"trad1\" : \"Coffee\"",
        "  }",
        "}",
        ",",
        "{",
        "   \"codice\" : \"C2\",",
        "   \"descrizione\" : \"Due\",",
        "   \"ha_foto\" : false,",
        "   \"ha_scheda\" : false,",
        "   \"azioni\" : \"\",",
        "   \"NomeImmagine\" : \"C2.dis\",",
        "   \"Traduzioni\":",
        "  {",
        "  }",
        "}",
        "]",
        "}",
        "]",
        "}",
    };
    // Only the last lines of the dump are compared, so the tab's own header lines are not checked
    // here.
    ASSERT_GE(righe.size(), attese.size());
    EXPECT_THAT(std::vector<std::string>(righe.end() - static_cast<std::ptrdiff_t>(attese.size()), righe.end()),
                ElementsAreArray(attese));
}

// Walks the parsed fixture by key: four primary tabs in order, sub-tabs nested under secondarie,
// and codes under Codici.
TEST(Json, WholeTreeParsesBack) {
    AlberoDueListini t;
    std::vector<std::string> righe;
    t.g->ScriviGestJson(righe);
    const json j = json::parse(Unisci(righe));
    const json& pri = j.at("primaria");
    ASSERT_EQ(pri.size(), 4u);
    EXPECT_EQ(pri[0]["Index"], 0);
    EXPECT_EQ(pri[0]["Traduzioni"]["trad5"], "T\xC3\xBC" "ren");
    EXPECT_FALSE(pri[0].contains("Codici"));  // a tab with sub-tabs lists no codes
    const json& s1 = pri[0]["secondarie"][0];
    EXPECT_EQ(s1["Val"], 40);
    EXPECT_EQ(s1["secondarie"][0]["Index"], 2);
    EXPECT_EQ(s1["secondarie"][0]["Codici"][0]["codice"], "A1");
    EXPECT_EQ(pri[0]["secondarie"][1]["Index"], 3);
    // An empty tab still writes a Codici array, which parses as an empty array.
    EXPECT_TRUE(pri[0]["secondarie"][1]["Codici"].empty());

    const json& b = pri[1];
    EXPECT_EQ(b["Descrizione"], "Basi");
    ASSERT_EQ(b["Codici"].size(), 2u);
    // A code with an accented letter keeps its UTF-8 bytes, both as the code and inside its image
    // name.
    EXPECT_EQ(b["Codici"][1]["codice"], "Caff\xC3\xA8");
    EXPECT_EQ(b["Codici"][1]["descrizione"], "Macchina del caff\xC3\xA8");
    EXPECT_EQ(b["Codici"][1]["NomeImmagine"], "Caff\xC3\xA8.dis");
    EXPECT_EQ(b["Codici"][1]["ha_foto"], false);
    EXPECT_TRUE(b["Codici"][1]["Traduzioni"].empty());

    EXPECT_EQ(pri[2]["Descrizione"], "Ante secondo");
    EXPECT_EQ(pri[2]["secondarie"][0]["Index"], 6);
    EXPECT_EQ(pri[3]["Index"], 7);
    EXPECT_TRUE(pri[3]["Codici"].empty());
}

TEST(Json, TextsAreEscapedAndStayValid) {
    struct Caso {
        std::string testo;
        std::string letto;  // as a JSON reader gives it back
    };
    // Quotes, backslashes, line breaks, an embedded NUL, other control bytes and valid multi-byte
    // UTF-8 must all come back unchanged. Each invalid byte comes back as one three-byte
    // replacement sequence, so the overlong pair gives two and the surrogate gives three.
    const Caso casi[] = {
        {"dice \"ciao\"", "dice \"ciao\""},
        {"a\\b", "a\\b"},
        {"riga\r\nnuova\tx", "riga\r\nnuova\tx"},
        {std::string("nul\0x", 5), std::string("nul\0x", 5)},
        {"\x01\x1F\x7F", "\x01\x1F\x7F"},
        {"Perch\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "Perch\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"caff\xE8", "caff\xEF\xBF\xBD"},            // a Windows-1252 byte
        {"\xC3", "\xEF\xBF\xBD"},                    // cut sequence
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},    // overlong form
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
    };
    for (const Caso& k : casi) {
        const std::string s = StringaJson(k.testo);
        json j;
        // The streamed text shows which quoted string failed to parse.
        ASSERT_NO_THROW(j = json::parse(s)) << s;
        EXPECT_EQ(j.get<std::string>(), k.letto) << s;
    }
    EXPECT_EQ(StringaJson("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(StringaJson("\x01"), "\"\\u0001\"");
}

// A description with quotes, and a code description that ends in a backslash followed by a quote,
// must still give a dump that parses and reads back the same text.
TEST(Json, DescriptionWithQuoteGivesValidDump) {
    AlberoDueListini t;
    t.A->desValPriOri = "Ante \"speciali\"";
    t.B->TrovaCodice("K")->SetDescr("Comune\\\"");
    std::vector<std::string> righe;
    t.g->ScriviGestJson(righe);
    const json j = json::parse(Unisci(righe));
    EXPECT_EQ(j["primaria"][0]["Descrizione"], "Ante \"speciali\"");
    EXPECT_EQ(j["primaria"][1]["Codici"][0]["descrizione"], "Comune\\\"");
}

}  // namespace
}  // namespace sorvi::prova
