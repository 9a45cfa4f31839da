#include <gtest/gtest.h>

#include "platform/CodePage.h"

using namespace sorvi;

TEST(CodePage, AnsiAndUtf8BothWays) {
    struct Caso {
        std::string ansi, utf8;
    };
    const Caso casi[] = {
        {"", ""},
        {"abc", "abc"},
        {"\xE8\x80", "è€"},
        {"\x8A\x9F\xFF", "ŠŸÿ"},
        {"\xA0\xA9", "\xC2\xA0©"},
        // The five bytes the code page leaves undefined: the control characters of the same number.
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8) << c.utf8;
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
    }
}

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    std::string tutti;
    for (int i = 1; i < 256; ++i) tutti += static_cast<char>(i);
    const std::string utf8 = AnsiToUtf8(tutti);
    EXPECT_TRUE(IsUtf8(utf8));
    EXPECT_EQ(Utf8ToAnsi(utf8), tutti);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8);
}

TEST(CodePage, CharactersTheCodePageLacksBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToAnsi("a漢b😀\xC2\x80"), "a?b??");
}

TEST(CodePage, InvalidUtf8IsTakenByteByByte) {
    const std::string casi[] = {
        "\xE8",              // a lone Windows-1252 letter
        "\xC3",              // cut short
        "\xC0\xAF",          // overlong
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xE2\x82",          // three-byte character cut short
    };
    for (const auto& s : casi) {
        EXPECT_FALSE(IsUtf8(s));
        EXPECT_EQ(Utf8ToAnsi(s), s);                     // bytes kept as they are
        EXPECT_EQ(Utf8ToUtf16(s).size(), s.size());      // one unit per byte
        EXPECT_TRUE(IsUtf8(Utf16ToUtf8(Utf8ToUtf16(s))));
    }
    EXPECT_EQ(Utf8ToUtf16("\xE8x"), u"èx");
    EXPECT_EQ(Utf8ToUtf16("\x80"), u"€");
    EXPECT_TRUE(IsUtf8("è€😀"));
}

// A name becoming a code is taken whole: UTF-8 as it is, anything else as
// Windows-1252, even where part of it would read as UTF-8. A path to show
// keeps its UTF-8 characters among 8-bit letters.
TEST(CodePage, BytesOfNoDeclaredEncodingBecomeText) {
    EXPECT_EQ(TestoDaByte("Caff\xC3\xA8"), "Caffè");
    EXPECT_EQ(TestoDaByte("Caff\xE8"), "Caffè");
    EXPECT_EQ(TestoDaByte("\xC3\xA8\x80\xE8"), "Ã¨€è");
    EXPECT_EQ(TestoDaByte(""), "");
    EXPECT_EQ(TestoMostrabile("conf\xE8/Caff\xC3\xA8"), "confè/Caffè");
    EXPECT_EQ(TestoMostrabile("Caff\xC3\xA8"), "Caffè");
}

TEST(CodePage, Utf16WithSurrogates) {
    struct Caso {
        std::string utf8;
        std::u16string utf16;
    };
    const Caso casi[] = {
        {"", u""},
        {"è€", u"è€"},
        {"😀", u"\xD83D\xDE00"},
        {"a\xF4\x8F\xBF\xBF", u"a\xDBFF\xDFFF"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
    // Lone or reversed surrogates become the replacement character.
    EXPECT_EQ(Utf16ToUtf8(u"\xD800"), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00\xD800x"), "\xEF\xBF\xBD\xEF\xBF\xBDx");
}

TEST(CodePage, TagliaUtf8CutsOnCharacterBoundary) {
    struct Caso {
        std::string testo;
        std::size_t max;
        std::string atteso;
    };
    const Caso casi[] = {
        {"abc", 5, "abc"}, {"abc", 3, "abc"}, {"abc", 2, "ab"}, {"abc", 0, ""},
        {"aè", 2, "a"},    {"aè", 3, "aè"},   {"€", 1, ""},     {"€", 2, ""},
        {"€x", 3, "€"},    {"x😀", 4, "x"},   {"x😀", 5, "x😀"},
    };
    for (const auto& c : casi) EXPECT_EQ(TagliaUtf8(c.testo, c.max), c.atteso) << c.testo << " " << c.max;
}
