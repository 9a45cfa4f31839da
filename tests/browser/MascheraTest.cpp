#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/Maschera.h"

namespace {

using sorvi::CorrispondeMaschera;
using sorvi::ErroreMaschera;
using sorvi::TMaschera;

struct Caso {
    const char* maschera;
    const char* testo;
    bool atteso;
};

TEST(Maschera, Tabella) {
    const std::vector<Caso> casi = {
        // wildcards
        {"ab*", "ABC", true},
        {"ab*", "abx", true},
        {"ab*", "ab", true},
        {"ab*", "xab", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"*", "", true},
        {"*", "qualsiasi cosa", true},
        {"**", "x", true},
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
        {"*x", "abx", true},
        {"*x", "xab", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXcYYb", false},
        {"*a*a*b", "aaab", true},
        {"*a*a*b", "ab", false},
        // exact, case folded
        {"ABC", "abc", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        // accented Latin letters fold too (UTF-8)
        {"\xC3\xA8*", "\xC3\x88XYZ", true},          // è* / ÈXYZ
        {"CAFF\xC3\x88", "caff\xC3\xA8", true},       // CAFFÈ / caffè
        {"\xC3\xA0", "\xC3\xA1", false},              // à / á
        {"\xC3\x9F", "ss", false},                    // ß is one character
        {"?", "\xE2\x82\xAC", true},                  // ? takes one character: €
        {"??", "\xE2\x82\xAC", false},
        {"a?b", "a\xF0\x9F\x98\x80" "b", true},       // a character outside the basic plane
        // sets and ranges
        {"[abc]1", "b1", true},
        {"[abc]1", "B1", true},
        {"[abc]1", "d1", false},
        {"[a-c]*", "Cx", true},
        {"[a-c]*", "dx", false},
        {"[A-Z][0-9]", "q7", true},
        {"[A-Z][0-9]", "qq", false},
        {"[a-ce-g]", "f", true},
        {"[a-ce-g]", "d", false},
        {"[\xC3\xA0-\xC3\xBE]", "\xC3\x89", true},    // [à-þ] / É
        {"[z-a]", "m", false},                        // backwards: nothing
        // negation
        {"[!abc]1", "d1", true},
        {"[!abc]1", "a1", false},
        {"[!abc]1", "A1", false},
        {"[!a-z]", "5", true},
        {"[!a-z]", "K", false},
        // ] and - as members
        {"[]a]", "]", true},
        {"[!]a]", "]", false},
        {"[!]a]", "b", true},
        {"[a-]", "-", true},
        {"[-a]", "-", true},
        // ! outside a set is an ordinary character
        {"!a", "!A", true},
        {"a!", "ab", false},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(CorrispondeMaschera(c.testo, c.maschera), c.atteso)
            << "mask \"" << c.maschera << "\" text \"" << c.testo << "\"";
    }
}

TEST(Maschera, ParentesiNonChiusa) {
    for (const char* m : {"[abc", "a[", "[", "[!", "[]", "*[a-"}) {
        EXPECT_THROW(TMaschera{m}, ErroreMaschera) << m;
    }
    EXPECT_THROW(CorrispondeMaschera("a", "[a"), ErroreMaschera);
    // A lone "]" is an ordinary character.
    EXPECT_TRUE(CorrispondeMaschera("a]", "a]"));
}

TEST(Maschera, UnaMascheraPerMoltiTesti) {
    const TMaschera m("AB?#*");
    EXPECT_TRUE(m.Corrisponde("abc#12"));
    EXPECT_TRUE(m.Corrisponde("ABx#"));
    EXPECT_FALSE(m.Corrisponde("ab#12"));
}

TEST(Maschera, MolteStelleSenzaEsplosione) {
    // A search against a pattern that fails late: matched in polynomial time.
    const std::string codice(30, 'a');
    EXPECT_FALSE(CorrispondeMaschera(codice, "*a*a*a*a*b"));
    EXPECT_TRUE(CorrispondeMaschera(codice + "b", "*a*a*a*a*b"));
    const std::string lungo(5000, 'a');
    EXPECT_FALSE(CorrispondeMaschera(lungo, "*a*a*a*a*a*a*a*a*a*a*b"));
}

TEST(Maschera, ByteNonUtf8) {
    // A stray byte equals only the same byte.
    EXPECT_TRUE(CorrispondeMaschera("a\xE8", "a\xE8"));
    EXPECT_TRUE(CorrispondeMaschera("a\xE8", "a?"));
    EXPECT_FALSE(CorrispondeMaschera("a\xE8", "a\xE9"));
}

}  // namespace
