#include "foundation/Variant.h"
#include "platform/Testo.h"

#include <charconv>
#include <cmath>

namespace sorvi {

namespace {

// Trims blanks and reads a whole number; 0 when the text is not one.
std::int64_t ParseIntero(const std::string& s) { return InteroControllato<std::int64_t>(s).value_or(0); }

// Reads a number with "." or "," as decimal separator, whatever the process
// locale; 0 when it is not one.
double ParseReale(const std::string& s) { return DecimaleControllato(s).value_or(0.0); }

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
