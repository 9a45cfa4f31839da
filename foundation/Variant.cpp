#include "foundation/Variant.h"
#include "platform/Testo.h"

#include <charconv>
#include <cmath>
#include <cstdio>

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

// ---- Dates ----

namespace {

// Days from 1970-01-01 of a civil date, and back.
long long GiorniDaCivile(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivileDaGiorni(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

constexpr long long kGiorniEpoca = -25569;  // 1899-12-30 from 1970-01-01
constexpr long long kMsGiorno = 86400000;

}  // namespace

PartiData ScomponiData(DataOra d) {
    // The integer part counts days; the fraction, taken unsigned, is the time.
    double giorno = std::trunc(d.giorni);
    long long ms = std::llround(std::fabs(d.giorni - giorno) * kMsGiorno);
    long long g = static_cast<long long>(giorno);
    if (ms >= kMsGiorno) {
        ms -= kMsGiorno;
        g += d.giorni < 0 ? -1 : 1;
    }
    PartiData p{};
    CivileDaGiorni(g + kGiorniEpoca, p.anno, p.mese, p.giorno);
    p.ora = static_cast<int>(ms / 3600000);
    p.minuto = static_cast<int>(ms / 60000 % 60);
    p.secondo = static_cast<int>(ms / 1000 % 60);
    p.milli = static_cast<int>(ms % 1000);
    return p;
}

DataOra ComponiData(const PartiData& p) {
    const long long g = GiorniDaCivile(p.anno, static_cast<unsigned>(p.mese), static_cast<unsigned>(p.giorno)) -
                        kGiorniEpoca;
    const double frazione =
        ((p.ora * 60.0 + p.minuto) * 60.0 + p.secondo + p.milli / 1000.0) / 86400.0;
    return DataOra{g < 0 ? static_cast<double>(g) - frazione : static_cast<double>(g) + frazione};
}

bool GiornoEsistente(int anno, int mese, int giorno) {
    if (anno < 1 || anno > 9999 || mese < 1 || mese > 12 || giorno < 1 || giorno > 31) return false;
    // A day past the month's end comes back as a day of the next month.
    int a = 0, m = 0, g = 0;
    CivileDaGiorni(GiorniDaCivile(anno, static_cast<unsigned>(mese), static_cast<unsigned>(giorno)), a, m, g);
    return a == anno && m == mese && g == giorno;
}

bool DataLeggibile(DataOra d) {
    // 0001-01-01 and 9999-12-31 as days since 1899-12-30.
    return std::isfinite(d.giorni) && d.giorni >= -693593.0 && d.giorni < 2958466.0;
}

std::string DataOraInTesto(DataOra d) {
    const PartiData p = ScomponiData(d);
    char buf[48];
    if (p.milli)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.anno, p.mese, p.giorno, p.ora,
                      p.minuto, p.secondo, p.milli);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.anno, p.mese, p.giorno, p.ora, p.minuto,
                      p.secondo);
    return buf;
}

std::optional<DataOra> TestoInDataOra(const std::string& s) {
    PartiData p{};
    p.anno = p.mese = p.giorno = 0;
    char sep = 0;
    double sec = 0;
    int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%lf", &p.anno, &p.mese, &p.giorno, &sep, &p.ora,
                        &p.minuto, &sec);
    if (n < 3) {
        // A time alone.
        p = PartiData{1899, 12, 30, 0, 0, 0, 0};
        if (std::sscanf(s.c_str(), "%2d:%2d:%lf", &p.ora, &p.minuto, &sec) < 2) return std::nullopt;
    } else if (n != 3 && n < 6) {
        return std::nullopt;
    }
    if ((n >= 3 && !GiornoEsistente(p.anno, p.mese, p.giorno)) || p.ora < 0 || p.ora > 23 || p.minuto < 0 ||
        p.minuto > 59 || sec < 0 || sec >= 61)
        return std::nullopt;
    const long long ms = std::llround(sec * 1000);
    p.secondo = static_cast<int>(ms / 1000);
    p.milli = static_cast<int>(ms % 1000);
    return ComponiData(p);
}

}  // namespace sorvi
