/*
 * Converts text between Windows-1252, UTF-8 and UTF-16. The single table kAlti covers bytes
 * 0x80..0x9F, and DaAnsi and VersoAnsi map through it in both directions. Decodifica is the one
 * strict UTF-8 decoder; IsUtf8, Utf8ToAnsi, RiparaUtf8 and Utf8ToUtf16 each handle a byte it
 * rejects in their own way. AppendUtf8 is the one encoder, used by AnsiToUtf8 and Utf16ToUtf8.
 */
#include "platform/CodePage.h"

#include <array>
#include <cstdint>

namespace sorvi {

namespace {

// Code points of the bytes 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kAlti = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only the 32 bytes 0x80..0x9F go through the table, so 0x80 gives kAlti[0] = 0x20AC; every other
// byte is its own code point.
char32_t DaAnsi(unsigned char c) { return (c >= 0x80 && c < 0xA0) ? kAlti[c - 0x80] : c; }

// A linear search over the 32 entries for the reverse map. A code point in 0x80..0x9F that is not
// in the table, such as 0x80 itself, answers -1.
int VersoAnsi(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (std::size_t i = 0; i < kAlti.size(); ++i)
        if (kAlti[i] == cp) return static_cast<int>(0x80 + i);
    return -1;
}

// Picks the length from the code point's size, so 0xE9 becomes 0xC3 0xA9: 0xC0|(0xE9>>6) and
// 0x80|(0xE9&0x3F).
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 character at s[i]; answers its length, 0 when invalid.
std::size_t Decodifica(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    std::size_t n;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid rather than being read past the
    // end.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Indexed by the length n, this rejects overlong forms, so C0 80 decodes to 0, which is below
    // 0x80 and answers 0.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    // Each byte of 0x80 or above grows to two or three bytes, so a quarter more is only a guess at
    // the final size.
    out.reserve(ansi.size() + ansi.size() / 4);
    for (char c : ansi) AppendUtf8(out, DaAnsi(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        std::size_t n = Decodifica(utf8, i, cp);
        // An invalid byte is copied through unchanged, keeping 8-bit text that was handed in by
        // mistake.
        if (n == 0) {
            out += utf8[i];
            ++i;
            continue;
        }
        int a = VersoAnsi(cp);
        out += a < 0 ? '?' : static_cast<char>(a);
        i += n;
    }
    return out;
}

bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        std::size_t n = Decodifica(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string TestoDaByte(std::string_view byte) { return IsUtf8(byte) ? std::string(byte) : AnsiToUtf8(byte); }

std::string TestoMostrabile(std::string_view byte) {
    // The round trip through UTF-16 keeps valid characters and turns each rejected byte into its
    // Windows-1252 letter, because Utf8ToUtf16 passes such bytes through DaAnsi.
    return IsUtf8(byte) ? std::string(byte) : Utf16ToUtf8(Utf8ToUtf16(byte));
}

std::string RiparaUtf8(std::string_view s, char sostituto) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        const std::size_t n = Decodifica(s, i, cp);
        if (n == 0) {
            r += sostituto;
            ++i;
        } else {
            r.append(s.substr(i, n));
            i += n;
        }
    }
    return r;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        std::size_t n = Decodifica(utf8, i, cp);
        if (n == 0) {
            cp = DaAnsi(static_cast<unsigned char>(utf8[i]));
            n = 1;
        }
        // Above the BMP a surrogate pair is built, so 0x1F600 becomes 0xF600 and then 0xD83D
        // followed by 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::size_t CaratteriUtf8(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string_view TagliaUtf8(std::string_view s, std::size_t maxByte) {
    if (s.size() <= maxByte) return s;
    std::size_t n = maxByte;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

}  // namespace sorvi
