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
    const std::vector<std::string_view> viste = DividiRigheVista(testo);
    return {viste.begin(), viste.end()};
}

std::vector<std::string_view> DividiRigheVista(std::string_view testo) {
    std::vector<std::string_view> righe;
    std::size_t inizio = 0;
    for (std::size_t i = 0; i < testo.size(); ++i) {
        const char c = testo[i];
        if (c != '\r' && c != '\n') continue;
        righe.push_back(testo.substr(inizio, i - inizio));
        if (c == '\r' && i + 1 < testo.size() && testo[i + 1] == '\n') ++i;
        inizio = i + 1;
    }
    if (inizio < testo.size()) righe.push_back(testo.substr(inizio));
    return righe;
}

namespace dettaglio {

std::string_view SenzaPiu(std::string_view testo) {
    std::string_view v = Rifila(testo);
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        if (!v.empty() && (v.front() == '+' || v.front() == '-')) return {};
    }
    return v;
}

}  // namespace dettaglio

std::optional<double> DecimaleControllato(std::string_view testo) {
    std::string t(testo);
    for (char& c : t)
        if (c == ',') c = '.';
    const std::string_view v = dettaglio::SenzaPiu(t);
    double r = 0;
    const auto [fine, errore] = std::from_chars(v.data(), v.data() + v.size(), r);
    if (v.empty() || errore != std::errc() || fine != v.data() + v.size() || !std::isfinite(r)) return std::nullopt;
    return r;
}

}  // namespace sorvi
