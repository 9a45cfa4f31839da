/*
 * Unit tests for the text and number helpers in foundation/Utility. They cover field splitting,
 * integer and decimal parsing, printf-like formatting with a chosen decimal separator, quoting,
 * Variant conversion, and small parsers for key=value lines, keyed rows, per-language descriptions
 * and a characteristic section read from a stream. Most tests are table-driven: an array of cases
 * goes through a loop that streams the input into the failure message. The separator tests rely on
 * SeparatoreDecimaleTemporaneo setting the process-wide separator for its scope and restoring it
 * when the scope ends, including when an exception unwinds it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>

#include "foundation/Utility.h"

using namespace sorvi;

// Fields are numbered from 1. A number past the last field gives an empty string, while zero or a
// negative number reads as the first field, as the 0 and -5 cases show. Blanks and tabs around a
// field are dropped, so " b " gives "b" and "due\t" gives "due".
TEST(Utility, EstraiCampo) {
    struct Caso {
        const char* sep;
        const char* testo;
        int n;
        const char* atteso;
    };
    // An empty text counts as one empty field, so fields 1 and 2 are both empty. "a|" has an empty
    // second field, and its third field is past the end.
    const Caso casi[] = {
        {"|", "a|b|c", 3, "c"},
        {"|", "a|b|c", 4, ""},
        {"|", "a|b|c", 0, "a"},
        {"|", "a|b|c", -5, "a"},
        {"|", "a| b |c", 2, "b"},
        {"|", "", 1, ""},
        {"|", "", 2, ""},
        {"|", "a||c", 2, ""},
        {"|", "a|", 2, ""},
        {"|", "a|", 3, ""},
        {";", " uno ; due\t;tre", 2, "due"},
        {"|", "è|€ x |ü", 2, "€ x"},
        // A separator of more than one byte is matched whole.
        {"§", "a§b§c", 2, "b"},
        {"§", "\xC2\xA7x§y", 2, "x"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(EstraiCampo(c.sep, c.testo, c.n), c.atteso) << c.testo << " " << c.n;
        // CampoPipe is checked only on the "|" cases, where it must give the same field as
        // EstraiCampo.
        if (std::string_view(c.sep) == "|") {
            EXPECT_EQ(CampoPipe(c.testo, c.n), c.atteso);
        }
    }
    // The "§" of the last case is the same bytes as "\xC2\xA7": both split.
    EXPECT_EQ(EstraiCampo("§", "\xC2\xA7x§y", 3), "y");
}

// DividiCampi never returns an empty vector, because an empty text yields one empty field. Element
// i must equal EstraiCampo's field i+1, and the field one past the count must be empty.
TEST(Utility, DividiCampiAgreesWithEstraiCampo) {
    const char* testi[] = {"a| b |c", "", "|", "a||", " x ", "è|€"};
    for (const char* t : testi) {
        auto campi = DividiCampi("|", t);
        ASSERT_FALSE(campi.empty());
        for (std::size_t i = 0; i < campi.size(); ++i)
            EXPECT_EQ(campi[i], EstraiCampo("|", t, static_cast<int>(i) + 1)) << t << " " << i;
        EXPECT_EQ(EstraiCampo("|", t, static_cast<int>(campi.size()) + 1), "");
    }
    EXPECT_EQ(DividiCampi("|", "a| b |c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(DividiCampi("|", ""), (std::vector<std::string>{""}));
    // A trailing separator adds a trailing empty field, so "a;;b;" splits into four parts.
    EXPECT_EQ(DividiCampi(";", "a;;b;"), (std::vector<std::string>{"a", "", "b", ""}));
}

// Blanks, tabs and CR/LF around the number are trimmed and one sign is allowed. Anything else
// gives 0: inner blanks, a decimal point, two signs, trailing letters, or a value outside the
// 32-bit int range. So 2147483648 reads as 0, while -2147483648 is accepted.
TEST(Utility, AnsiToInt) {
    const std::pair<const char*, int> casi[] = {
        {" 42 ", 42},  {"\t42\r\n", 42}, {"4x", 0},   {"", 0},       {"-7", -7},
        {"+7", 7},     {"+-7", 0},       {"4 2", 0},  {"1.5", 0},    {"2147483647", 2147483647},
        {"2147483648", 0}, {"-2147483648", INT32_MIN},
    };
    for (auto [t, n] : casi) EXPECT_EQ(AnsiToInt(t), n) << '"' << t << '"';
    // IntToAnsi takes a 64-bit value, as the 9000000000 case shows.
    EXPECT_EQ(IntToAnsi(-12), "-12");
    EXPECT_EQ(IntToAnsi(0), "0");
    EXPECT_EQ(IntToAnsi(9000000000LL), "9000000000");
}

// Either '.' or ',' is taken as the decimal mark, but both in one string give 0. Exponents are
// read. "nan", "inf" and trailing letters also give 0.
TEST(Utility, AnsiToFloatTakesBothSeparators) {
    const std::pair<const char*, double> casi[] = {
        {"12.5", 12.5}, {"12,5", 12.5}, {"-0,25", -0.25}, {"+3", 3},    {" 1.5 ", 1.5}, {"1e3", 1000},
        {"", 0},        {"x", 0},       {"1.5x", 0},      {"1,2.3", 0}, {"nan", 0},     {"inf", 0},
    };
    for (auto [t, v] : casi) EXPECT_DOUBLE_EQ(AnsiToFloat(t), v) << '"' << t << '"';
    // The process separator does not matter to a reader.
    SeparatoreDecimaleTemporaneo virgola(',');
    EXPECT_DOUBLE_EQ(AnsiToFloat("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(AnsiToFloat("2,5"), 2.5);
}

// A bare %f prints two decimals. It rounds halves away from zero on the value the double really
// holds: 0.125 is exact and becomes 0.13, while 1.005 is stored just below and gives 1.00. A
// result that rounds to zero loses its sign, as -0.001 shows.
TEST(Utility, FormatConSeparatore) {
    struct Caso {
        const char* formato;
        Variant arg;
        char sep;
        const char* atteso;
    };
    // %x prints uppercase hex and shows -1 as its 32-bit pattern. %g and %e use an uppercase E,
    // and %e has a three-digit exponent. An int argument is accepted by %f, and %.2s counts
    // characters rather than bytes.
    const Caso casi[] = {
        {"%f", 1.5, '.', "1.50"},
        {"%f", 1.5, ',', "1,50"},
        {"%f", 0.0, '.', "0.00"},
        {"%f", -2.0, '.', "-2.00"},
        {"%f", 1234567.891, '.', "1234567.89"},
        {"%f", 0.125, '.', "0.13"},        // halves away from zero
        {"%f", -0.125, '.', "-0.13"},
        {"%f", 1.005, '.', "1.00"},        // 1.00499999... in binary
        {"%f", 9.999, '.', "10.00"},
        {"%f", -0.001, '.', "0.00"},
        {"%f", 1e-20, '.', "0.00"},
        {"%f", 1e20, '.', "100000000000000000000.00"},
        {"%f", static_cast<double>(1.1f), '.', "1.10"},
        {"%f", 3, '.', "3.00"},
        {"%.3f", 2.0 / 3, '.', "0.667"},
        {"%.0f", 2.5, '.', "3"},
        {"%8.1f", -1.25, ',', "    -1,3"},
        {"%-6.1fX", 1.0, '.', "1.0   X"},
        {"[%f]", 2.0, '.', "[2.00]"},
        {"%d", 42, '.', "42"},
        {"%.4d", -42, '.', "-0042"},
        {"%5d", 42, '.', "   42"},
        {"%x", 255, '.', "FF"},
        {"%x", -1, '.', "FFFFFFFF"},
        {"%s", "testo", '.', "testo"},
        {"%.2s|", "èéà", '.', "èé|"},
        {"%g", 0.1, ',', "0,1"},
        {"%g", 1e20, '.', "1E20"},
        {"%g", 1e-7, '.', "1E-7"},
        {"%e", 1234.5, '.', "1.23450000000000E+003"},
        {"%.3e", -0.00125, ',', "-1,25E-003"},
        {"100%%: %d", 1, '.', "100%: 1"},
    };
    // Each case passes its one argument as a one-element list. On failure the stream shows the
    // format and the argument's text.
    for (const auto& c : casi)
        EXPECT_EQ(FormatConSeparatore(c.formato, {c.arg}, c.sep), c.atteso) << c.formato << " " << c.arg.AsString();

    // Several specifiers take their arguments in order. The literal commas in the format are left
    // alone, whatever separator is chosen.
    EXPECT_EQ(FormatConSeparatore("[%f,%f,%f]", {1.0, 2.5, -3.0}, '.'), "[1.00,2.50,-3.00]");
}

// Each bad format raises std::invalid_argument. The cases are a specifier whose kind does not
// match the Variant (double for %d, string for %f, int for %s), an unknown or unfinished
// specifier, and fewer arguments than specifiers.
TEST(Utility, FormatConSeparatoreRefusesBadFormats) {
    const std::pair<const char*, Variant> casi[] = {
        {"%d", 1.5}, {"%f", "x"}, {"%s", 1}, {"%q", 1}, {"%", 1}, {"%5", 1}, {"%f %f", 1.0},
    };
    for (const auto& [f, a] : casi) EXPECT_THROW(FormatConSeparatore(f, {a}, '.'), std::invalid_argument) << f;
}

// The process default is '.'. SeparatoreDecimaleTemporaneo changes it only for the life of the
// object.
TEST(Utility, ProcessSeparatorIsRestored) {
    EXPECT_EQ(SeparatoreDecimale(), '.');
    {
        SeparatoreDecimaleTemporaneo virgola(',');
        // Formatta follows the process separator, unlike FormatConSeparatore, which takes its
        // separator as an argument.
        EXPECT_EQ(Formatta("%f", {1.5}), "1,50");
        // The general form without a format is Formatta's "%g".
        for (const double v : {109.5, -0.25, 600.0, 1e20, 1e-7, 123456789012345678.0})
            EXPECT_EQ(NumeroGenerale(v), Formatta("%g", {v})) << v;
        EXPECT_EQ(NumeroGenerale(0.1), "0,1");
        // A formatter with its own separator neither uses nor changes ours.
        EXPECT_EQ(FormatConSeparatore("%f", {1.5}, '.'), "1.50");
        EXPECT_EQ(SeparatoreDecimale(), ',');
    }
    EXPECT_EQ(SeparatoreDecimale(), '.');
    EXPECT_EQ(Formatta("%f", {1.5}), "1.50");
    // The format throws while the temporary ',' is in force. The check after the catch shows that
    // unwinding restored '.'.
    try {
        SeparatoreDecimaleTemporaneo virgola(',');
        FormatConSeparatore("%d", {1.5}, '.');
    } catch (const std::invalid_argument&) {
    }
    EXPECT_EQ(SeparatoreDecimale(), '.');
}

// With 'i' or 'I' the result is the fixed pair SI/NO, whatever the case of the mode letter. With
// 'S', and in the last case with '\0', the caller's yes or no text is returned.
TEST(Utility, SiNo) {
    EXPECT_EQ(SiNo(true, 'i', "yes", "no"), "SI");
    EXPECT_EQ(SiNo(false, 'I', "yes", "no"), "NO");
    EXPECT_EQ(SiNo(true, 'S', "yes", "no"), "yes");
    EXPECT_EQ(SiNo(false, 'S', "yes", "no"), "no");
    EXPECT_EQ(SiNo(false, '\0', "", "vero no"), "vero no");
}

// DataOra holds days as a double, with the time of day as the fraction.
TEST(Utility, OraSenzaMillisecondi) {
    // Today as days since 1899-12-30 (the local date may lead or trail UTC by a day).
    auto giorniUtc = std::chrono::duration_cast<std::chrono::days>(
                         std::chrono::system_clock::now().time_since_epoch()).count() + 25569;
    DataOra d = OraSenzaMillisecondi();
    // The 1.5-day tolerance covers the local date being a day ahead of or behind the UTC date.
    EXPECT_NEAR(d.giorni, static_cast<double>(giorniUtc), 1.5);
    double secondi = (d.giorni - std::floor(d.giorni)) * 86400.0;
    // The fraction of the day times 86400 must be within 1e-4 of a whole second, which shows that
    // milliseconds were dropped.
    EXPECT_NEAR(secondi, std::round(secondi), 1e-4);
}

// Quota only wraps the text in apostrophes and leaves inner ones alone. RaddoppiaApici doubles
// every apostrophe. QuotaSql does both, which the last check ties together. An empty string quotes
// to two apostrophes.
TEST(Utility, QuotaAndQuotaSql) {
    EXPECT_EQ(Quota("abc"), "'abc'");
    EXPECT_EQ(Quota("l'uno"), "'l'uno'");        // kept single: not a safe literal
    EXPECT_EQ(RaddoppiaApici("l'uno''"), "l''uno''''");
    EXPECT_EQ(QuotaSql("l'uno"), "'l''uno'");
    EXPECT_EQ(QuotaSql("' OR 1=1 --"), "''' OR 1=1 --'");
    EXPECT_EQ(QuotaSql(""), "''");
    EXPECT_EQ(Quota(RaddoppiaApici("a'b")), QuotaSql("a'b"));
}

// VarToAnsi returns text only for a string Variant and "" for every other kind. VarToNum keeps
// int, int64 and double values and maps null, bool, date, string and blob to integer 0. So even
// the digit string "12" becomes 0.
TEST(Utility, VarToAnsiAndVarToNumByKind) {
    struct Caso {
        Variant v;
        std::string testo;
        Variant numero;
    };
    const Caso casi[] = {
        {Variant(), "", Variant(0)},
        {Variant(true), "", Variant(0)},
        {Variant(5), "", Variant(5)},
        {Variant(std::int64_t{9000000000}), "", Variant(std::int64_t{9000000000})},
        {Variant(2.5), "", Variant(2.5)},
        {Variant(DataOra{45000.5}), "", Variant(0)},
        {Variant("12"), "12", Variant(0)},
        {Variant(Blob{1, 2}), "", Variant(0)},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(VarToAnsi(c.v), c.testo) << c.v.AsString();
        EXPECT_EQ(VarToNum(c.v), c.numero) << c.v.AsString();
    }
}

// The result is the 1-based byte offset of the last separator, or 0 when there is none. In "è|x"
// the first character takes two bytes, so the bar is at 3.
TEST(Utility, UltimaPos) {
    EXPECT_EQ(UltimaPos("|", "a|b|c"), 4);
    EXPECT_EQ(UltimaPos("|", "abc"), 0);
    EXPECT_EQ(UltimaPos("|", ""), 0);
    EXPECT_EQ(UltimaPos("a", "a"), 1);
    EXPECT_EQ(UltimaPos("|", "è|x"), 3);  // byte position
}

// Without an '=' the call returns false and leaves both outputs as they were.
TEST(Utility, DividiChiaveValore) {
    std::string k = "k0", v = "v0";
    EXPECT_FALSE(DividiChiaveValore("senza uguale", k, v));
    EXPECT_EQ(k, "k0");
    EXPECT_EQ(v, "v0");
    // The split is at the first '=' and nothing is trimmed, so the key and value keep their blanks
    // and the value keeps later '=' signs.
    EXPECT_TRUE(DividiChiaveValore(" Grp = a=b ", k, v));
    EXPECT_EQ(k, " Grp ");
    EXPECT_EQ(v, " a=b ");
    EXPECT_TRUE(DividiChiaveValore("=", k, v));
    EXPECT_EQ(k, "");
    EXPECT_EQ(v, "");
}

// The search returns the first row whose first "|" field equals the key exactly, with case
// counted. "A" passes over "AB|1" and stops at "A|2" before "A|3". It returns "" when nothing
// matches, and an empty key matches a row that starts with "|".
TEST(Utility, TrovaRigaChiave) {
    const std::vector<std::string> lista = {"AB|1", "A|2", "A|3", "a|4", "A"};
    EXPECT_EQ(TrovaRigaChiave(lista, "A"), "A|2");
    EXPECT_EQ(TrovaRigaChiave(lista, "AB"), "AB|1");
    EXPECT_EQ(TrovaRigaChiave(lista, "a"), "a|4");
    EXPECT_EQ(TrovaRigaChiave(lista, "B"), "");
    EXPECT_EQ(TrovaRigaChiave({}, "A"), "");
    EXPECT_EQ(TrovaRigaChiave({"|x"}, ""), "|x");
}

// The result is entry number lingua (0-based) of the ';' list, trimmed. An empty or missing entry
// falls back to the first entry, as in "uno;;tre" and "uno" at language 5. A positive max cuts the
// result to that many characters, counting a multi-byte character as one; 0 means no cut.
TEST(Utility, DescrizioneInLingua) {
    struct Caso {
        const char* testo;
        int lingua, max;
        const char* atteso;
    };
    const Caso casi[] = {
        {"uno;;tre", 1, 0, "uno"},
        {"uno;due", 1, 2, "du"},
        {"uno;due", 1, 0, "due"},
        {"uno;due", 0, 0, "uno"},
        {"uno; due ;tre", 1, 0, "due"},
        {" uno ;  ", 1, 0, "uno"},
        {"uno", 5, 0, "uno"},
        {"", 1, 3, ""},
        {"x;èéàù", 1, 2, "èé"},  // characters, not bytes
        {"x;€", 1, 1, "€"},
        {"x;ab", 1, 5, "ab"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(DescrizioneInLingua(c.testo, c.lingua, c.max), c.atteso) << c.testo << " " << c.lingua;
}

// Lines are read until the dashes line or the end of the stream and split at the first '='. The CR
// is stripped, but other blanks in values are kept. Grp, Car and Val are cleared first and then
// collect their values, while the attribute list keeps "A0" and is appended to. Keys are
// case-sensitive, so "grp=" is skipped, like a line without '='.
TEST(Utility, LeggiSezioneCaratt) {
    std::istringstream in(
        "Grp=G1\r\n"
        "Car=C1\r\n"
        "Val=V1=x\r\n"
        "Attributo=A1\r\n"
        "commento senza uguale\r\n"
        "grp=minuscolo\r\n"
        "Val= V2 \r\n"
        "---- fine\r\n"
        "Grp=dopo\r\n");
    std::vector<std::string> grp{"vecchio"}, car{"vecchio"}, val{"vecchio"}, attr{"A0"};
    LeggiSezioneCaratt(in, grp, car, val, attr);
    EXPECT_EQ(grp, (std::vector<std::string>{"G1"}));
    EXPECT_EQ(car, (std::vector<std::string>{"C1"}));
    EXPECT_EQ(val, (std::vector<std::string>{"V1=x", " V2 "}));
    EXPECT_EQ(attr, (std::vector<std::string>{"A0", "A1"}));
    // The dashes line was consumed; the reader goes on after it.
    std::string dopo;
    std::getline(in, dopo);
    EXPECT_EQ(dopo, "Grp=dopo\r");

    // To the end without a dashes line.
    std::istringstream breve("Car=X\nVal=Y");
    LeggiSezioneCaratt(breve, grp, car, val, attr);
    EXPECT_TRUE(grp.empty());
    EXPECT_EQ(car, (std::vector<std::string>{"X"}));
    EXPECT_EQ(val, (std::vector<std::string>{"Y"}));
}

TEST(Utility, PulisciNomeFile) {
    const std::pair<const char*, const char*> casi[] = {
        {"a/b:c?", "ab:c"},
        {"\"x*y<z>w\\v|", "xyzwv|"},
        {"../../etc/passwd", "....etcpasswd"},
        {"è€ ok.txt", "è€ ok.txt"},
        {"", ""},
    };
    for (auto [t, a] : casi) EXPECT_EQ(PulisciNomeFile(t), a) << t;
}

// The result is the part before the first '#', or the whole code when there is no '#'.
TEST(Utility, CodiceBase) {
    const std::pair<const char*, const char*> casi[] = {
        {"ABC#12", "ABC"}, {"#12", ""}, {"ABC", "ABC"}, {"A#B#C", "A"}, {"", ""},
    };
    for (auto [t, a] : casi) EXPECT_EQ(CodiceBase(t), a) << t;
}
