/*
 * Implements the text helpers over byte views: trimming and line cutting answer views into the
 * caller's text, valid only while that text lives, and numbers are read with std::from_chars,
 * which ignores the process locale.
 */
#include "platform/Testo.h"

#include <cmath>

namespace sorvi {

namespace {

char MinuscoloAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view Rifila(std::string_view testo) {
    while (!testo.empty() && Blank(testo.front())) testo.remove_prefix(1);
    while (!testo.empty() && Blank(testo.back())) testo.remove_suffix(1);
    return testo;
}

std::string Trim(std::string_view testo) { return std::string(Rifila(testo)); }

std::string Minuscolo(std::string testo) {
    for (char& c : testo) c = MinuscoloAscii(c);
    return testo;
}

std::string Maiuscolo(std::string testo) {
    for (char& c : testo)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return testo;
}

bool UgualiSenzaMaiuscole(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (MinuscoloAscii(a[i]) != MinuscoloAscii(b[i])) return false;
    return true;
}

std::vector<std::string> DividiRighe(const std::string& testo) {
    std::vector<std::string> righe;
    // Each TogliRiga call shortens resto, so the loop ends; "a\n" gives one line, "a\n\nb" gives
    // "a", "", "b".
    for (std::string_view resto = testo; !resto.empty();) righe.emplace_back(TogliRiga(resto));
    return righe;
}

std::string_view TogliRiga(std::string_view& testo) {
    std::size_t fine = 0;
    while (fine < testo.size() && testo[fine] != '\r' && testo[fine] != '\n') ++fine;
    const std::string_view riga = testo.substr(0, fine);
    if (fine == testo.size()) {
        testo = {};
    } else {
        // A lone CR is a break of its own; only CR directly before LF is taken as one two-byte
        // break, so "a\r\rb" gives "a", "", "b".
        const bool crlf = testo[fine] == '\r' && fine + 1 < testo.size() && testo[fine + 1] == '\n';
        testo.remove_prefix(fine + (crlf ? 2 : 1));
    }
    return riga;
}

namespace dettaglio {

std::string_view SenzaPiu(std::string_view testo) {
    std::string_view v = Rifila(testo);
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        // from_chars accepts a leading '-' but not '+', so one '+' is stripped here; "+-5" must
        // not read as -5, hence the empty answer.
        if (!v.empty() && (v.front() == '+' || v.front() == '-')) return {};
    }
    return v;
}

}  // namespace dettaglio

std::optional<double> DecimaleControllato(std::string_view testo) {
    std::string t(testo);
    // Turning every comma into a dot lets "3,5" read as 3.5; "1,000" thus reads as 1.0.
    for (char& c : t)
        if (c == ',') c = '.';
    const std::string_view v = dettaglio::SenzaPiu(t);
    double r = 0;
    const auto [fine, errore] = std::from_chars(v.data(), v.data() + v.size(), r);
    // from_chars reads "inf" and "nan", which isfinite turns away; a partial read such as "2x"
    // fails the end check, and an overflowing value fails through errore.
    if (v.empty() || errore != std::errc() || fine != v.data() + v.size() || !std::isfinite(r)) return std::nullopt;
    return r;
}

}  // namespace sorvi
