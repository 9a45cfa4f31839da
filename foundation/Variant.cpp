#include "foundation/Variant.h"

#include <charconv>
#include <cmath>

namespace sorvi {

namespace {

// Trims blanks and reads a whole number; 0 when the text is not one.
std::int64_t ParseIntero(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    std::int64_t r = 0;
    const char* first = s.data() + a;
    if (first < s.data() + b && *first == '+') ++first;
    auto [p, ec] = std::from_chars(first, s.data() + b, r);
    if (ec == std::errc() && p == s.data() + b) return r;
    return 0;
}

// Reads a number with "." or "," as decimal separator, whatever the process
// locale; 0 when it is not one.
double ParseReale(std::string s) {
    for (char& c : s)
        if (c == ',') c = '.';
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    if (a < b && s[a] == '+') ++a;
    double d = 0;
    auto [p, ec] = std::from_chars(s.data() + a, s.data() + b, d);
    return (ec == std::errc() && p == s.data() + b) ? d : 0.0;
}

// Shortest text that reads back as the same number, "." as separator.
std::string TestoReale(double d) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return ec == std::errc() ? std::string(buf, p) : std::string();
}

}  // namespace

std::int64_t Variant::AsInteger() const {
    switch (tipo()) {
        case Tipo::Booleano: return Booleano() ? 1 : 0;
        case Tipo::Intero: return Intero();
        case Tipo::Reale: return static_cast<std::int64_t>(std::llround(Reale()));
        case Tipo::DataOra: return static_cast<std::int64_t>(Data().giorni);
        case Tipo::Testo: return ParseIntero(Testo());
        default: return 0;
    }
}

double Variant::AsFloat() const {
    switch (tipo()) {
        case Tipo::Booleano: return Booleano() ? 1 : 0;
        case Tipo::Intero: return static_cast<double>(Intero());
        case Tipo::Reale: return Reale();
        case Tipo::DataOra: return Data().giorni;
        case Tipo::Testo: return ParseReale(Testo());
        default: return 0;
    }
}

bool Variant::AsBoolean() const {
    switch (tipo()) {
        case Tipo::Booleano: return Booleano();
        case Tipo::Intero: return Intero() != 0;
        case Tipo::Reale: return Reale() != 0;
        case Tipo::Testo: {
            const std::string& t = Testo();
            if (t == "True" || t == "true" || t == "TRUE") return true;
            return AsInteger() != 0;
        }
        default: return false;
    }
}

std::string Variant::AsString() const {
    switch (tipo()) {
        case Tipo::Booleano: return Booleano() ? "True" : "False";
        case Tipo::Intero: return std::to_string(Intero());
        case Tipo::Reale: return TestoReale(Reale());
        case Tipo::DataOra: return TestoReale(Data().giorni);
        case Tipo::Testo: return Testo();
        case Tipo::Blob: return std::string(Bytes().begin(), Bytes().end());
        default: return {};
    }
}

}  // namespace sorvi
