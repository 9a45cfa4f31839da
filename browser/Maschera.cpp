/*
 * Matches file masks over Unicode code points: texts and masks are decoded from UTF-8, and the
 * mask is compiled once into a list of elements (single character, any character, star, set).
 * Matching walks text and elements together and backtracks only to the most recent star.
 * Characters are compared after Qt's case folding; mask characters are folded when compiled, text
 * characters when tested.
 */
#include "browser/Maschera.h"

#include <QChar>

namespace sorvi {

namespace {

// Decodes one UTF-8 character at s[i], advancing i. A byte that starts no
// valid sequence stands for itself, mapped into the low surrogates so that it
// equals only the same byte.
char32_t Prossimo(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Invalid bytes become 0xDC00 plus the byte, which lies in 0xDC80 to 0xDCFF. The surrogate
    // check below keeps real decodes out of that range, so these never equal a decoded character.
    // Only one byte is consumed, so each stray continuation byte maps on its own.
    auto grezzo = [&]() {
        ++i;
        return static_cast<char32_t>(0xDC00 + b0);
    };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t n;
    char32_t cp;
    char32_t minimo;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, cp = b0 & 0x1F, minimo = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, cp = b0 & 0x0F, minimo = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, cp = b0 & 0x07, minimo = 0x10000;
    } else {
        return grezzo();
    }
    if (i + n > s.size()) return grezzo();
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return grezzo();
        // Example: 0xC3 0xA9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms (0xC0 0x80 gives 0, below the minimum 0x80), values past 0x10FFFF and encoded
    // surrogates all fall back to the raw first byte.
    if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return grezzo();
    i += n;
    return cp;
}

std::u32string Decodifica(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out += Prossimo(s, i);
    return out;
}

char32_t Piega(char32_t c) { return QChar::toCaseFolded(c); }

}  // namespace

TMaschera::TMaschera(std::string_view maschera) {
    const std::u32string m = Decodifica(maschera);
    for (std::size_t i = 0; i < m.size(); ++i) {
        const char32_t c = m[i];
        if (c == U'*') {
            // A run of stars matches what one does.
            if (m_elementi.empty() || m_elementi.back().tipo != Tipo::Stella) m_elementi.emplace_back(Tipo::Stella);
        } else if (c == U'?') {
            m_elementi.emplace_back(Tipo::Qualsiasi);
        } else if (c == U'[') {
            Elemento e(Tipo::Insieme);
            std::size_t j = i + 1;
            if (j < m.size() && m[j] == U'!') {
                e.negato = true;
                ++j;
            }
            const std::size_t inizio = j;
            // A ']' at inizio is a member, not the end: "[]a]" holds ']' and 'a'.
            while (j < m.size() && (m[j] != U']' || j == inizio)) {
                // A '-' followed by ']' is not a range, so in "[a-]" both 'a' and '-' are members.
                if (j + 2 < m.size() && m[j + 1] == U'-' && m[j + 2] != U']') {
                    e.intervalli.push_back({m[j], m[j + 2]});
                    j += 3;
                } else {
                    e.intervalli.push_back({m[j], m[j]});
                    ++j;
                }
            }
            if (j >= m.size()) throw ErroreMaschera("Maschera non valida: \"[\" senza \"]\"");
            m_elementi.push_back(std::move(e));
            // Leaves i on the closing ']', which the loop's ++i steps past.
            i = j;
        } else {
            m_elementi.emplace_back(Tipo::Carattere, Piega(c));
        }
    }
}

bool TMaschera::Accetta(const Elemento& e, char32_t c) const {
    switch (e.tipo) {
        case Tipo::Carattere:
            return Piega(c) == e.carattere;
        case Tipo::Qualsiasi:
            return true;
        case Tipo::Insieme: {
            const char32_t p = Piega(c);
            bool dentro = false;
            for (const Intervallo& r : e.intervalli) {
                // Tests the raw character, then the folded one against folded bounds: 'q' misses
                // A..Z raw, but Piega gives 'q' within 'a'..'z'.
                if ((c >= r.da && c <= r.a) || (p >= Piega(r.da) && p <= Piega(r.a))) {
                    dentro = true;
                    break;
                }
            }
            return dentro != e.negato;
        }
        case Tipo::Stella:
            break;
    }
    return false;
}

bool TMaschera::Corrisponde(std::string_view testo) const {
    const std::u32string t = Decodifica(testo);
    // Every element but a star takes exactly one character, so only the last
    // star needs to be retried: it takes one character more each time.
    std::size_t it = 0, im = 0;
    std::size_t stella = std::u32string::npos, ripresa = 0;
    while (it < t.size()) {
        if (im < m_elementi.size() && m_elementi[im].tipo == Tipo::Stella) {
            stella = im++;
            ripresa = it;
        } else if (im < m_elementi.size() && Accetta(m_elementi[im], t[it])) {
            ++im;
            ++it;
        } else if (stella != std::u32string::npos) {
            im = stella + 1;
            // The last star takes one more character, and matching resumes after it. Example:
            // "a*c" on "abcbc" fails at the first 'b' and retries from 'c'. It then reaches the
            // mask's end with "bc" left and retries twice more, ending with the star taking "bcb".
            it = ++ripresa;
        } else {
            return false;
        }
    }
    while (im < m_elementi.size() && m_elementi[im].tipo == Tipo::Stella) ++im;
    // Trailing stars have matched the empty rest, so an empty text matches only a mask made of
    // stars, or an empty mask.
    return im == m_elementi.size();
}

bool CorrispondeMaschera(std::string_view testo, std::string_view maschera) {
    return TMaschera(maschera).Corrisponde(testo);
}

}  // namespace sorvi
