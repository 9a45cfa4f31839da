/*
 * Gives text and number helpers: a process-wide decimal separator, a printf-like formatter over
 * Variant arguments with its own fixed, scientific and general renderings, local time as days
 * since 1899-12-30, quoting of SQL text literals, and splitting of delimited fields. Formatta
 * reads the separator at call time, FormatConSeparatore takes one explicitly, and
 * SeparatoreDecimaleTemporaneo swaps it for a scope. Every format error throws
 * std::invalid_argument carrying the format text.
 */
#include "foundation/Utility.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace sorvi {

namespace {

// Atomic, so the separator can be read and set from any thread without a lock; it starts as '.'.
std::atomic<char>& Separatore() {
    static std::atomic<char> s{'.'};
    return s;
}

// --- Formatting ---------------------------------------------------------------

[[noreturn]] void FormatoNonValido(std::string_view formato) {
    throw std::invalid_argument("Formato non valido o incompatibile con l'argomento: " + std::string(formato));
}

std::string NonFinito(double v) {
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

// Fixed notation with `decimali` decimals. The value is first taken to 18
// significant digits and then rounded there with halves away from zero, so
// that 0.125 gives 0.13 as a reader of the decimal text expects.
std::string Fisso(double v, int decimali, char sep) {
    if (!std::isfinite(v)) return NonFinito(v);
    char buf[64];
    // Precision 17 after the point gives 18 significant digits as "d.ddd...e+xx"; the sign is
    // handled at the end from v.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 17);
    std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    std::string cifre;
    cifre += sci[0];
    // cifre holds the leading digit and the 17 after the point, skipping the '.'; for 0.125 it is
    // "125000000000000000" with esp -1.
    cifre.append(sci.substr(2, 17));
    // The exponent after "e", with its sign ("e+05", "e-12").
    std::size_t e = sci.find('e');
    int esp = 0;
    // Parsing starts after the sign character; the sign is applied on the next line.
    std::from_chars(sci.data() + e + 2, sci.data() + sci.size(), esp);
    if (sci[e + 1] == '-') esp = -esp;

    // cifre holds d.ddd... x 10^esp; keep the digits up to `decimali` places.
    int tenute = esp + 1 + decimali;
    // A negative count means the value is below a tenth of the last decimal place, so it rounds to
    // zero; a count of 0 still rounds on the first digit.
    if (tenute < 0) {
        cifre.clear();
    } else if (tenute < static_cast<int>(cifre.size())) {
        bool su = cifre[static_cast<std::size_t>(tenute)] >= '5';
        cifre.resize(static_cast<std::size_t>(tenute));
        if (su) {
            int i = tenute - 1;
            // Carry through trailing 9s; when every digit was 9 a leading 1 is added and the
            // exponent grows: 99.5 with 0 decimals gives "100".
            for (; i >= 0 && cifre[static_cast<std::size_t>(i)] == '9'; --i) cifre[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++cifre[static_cast<std::size_t>(i)];
            } else {
                cifre.insert(cifre.begin(), '1');
                ++esp;
            }
        }
    }
    // Integer part: esp + 1 digits (at least one "0").
    int intere = esp + 1;
    std::string out;
    if (intere <= 0) {
        out = "0";
    } else {
        // Positions past the 18 significant digits are filled with zeros, as for 1e20.
        for (int i = 0; i < intere; ++i)
            out += i < static_cast<int>(cifre.size()) ? cifre[static_cast<std::size_t>(i)] : '0';
    }
    if (decimali > 0) {
        out += sep;
        for (int k = 0; k < decimali; ++k) {
            int i = intere + k;  // index into cifre; negative before the first digit
            out += (i >= 0 && i < static_cast<int>(cifre.size())) ? cifre[static_cast<std::size_t>(i)] : '0';
        }
    }
    // The minus sign is added only when a non-zero digit remains, so -0.001 with 2 decimals gives
    // "0.00".
    if (v < 0 && out.find_first_not_of(std::string("0") + sep) != std::string::npos) out.insert(0, "-");
    return out;
}

// Rewrites the exponent of to_chars ("e+05") as "E+005" (scientific) or "E5" (general).
std::string Esponente(std::string s, bool tre) {
    // A general rendering without an exponent is returned unchanged.
    auto e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mant = s.substr(0, e);
    char segno = s[e + 1];
    std::string cifre = s.substr(e + 2);
    while (cifre.size() > 1 && cifre[0] == '0') cifre.erase(0, 1);
    // Example: "1.5e+05" becomes "1.5E+005" with tre, and "1.5E5" without; "2e-07" becomes "2E-7".
    if (tre) {
        while (cifre.size() < 3) cifre.insert(0, "0");
        return mant + "E" + segno + cifre;
    }
    return mant + "E" + (segno == '-' ? "-" : "") + cifre;
}

std::string ConSeparatore(std::string s, char sep) {
    for (char& c : s)
        if (c == '.') c = sep;
    return s;
}

std::string Scientifico(double v, int precisione, char sep) {
    if (!std::isfinite(v)) return NonFinito(v);
    char buf[64];
    // Precision counts significant digits, clamped to 1..18; to_chars wants digits after the
    // point, hence p - 1.
    int p = std::clamp(precisione, 1, 18);
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, p - 1);
    return ConSeparatore(Esponente(std::string(buf, r.ptr), true), sep);
}

std::string Generale(double v, int precisione, char sep) {
    if (!std::isfinite(v)) return NonFinito(v);
    char buf[64];
    int p = std::clamp(precisione, 1, 18);
    // General notation keeps p significant digits and picks fixed or exponent form itself.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, p);
    return ConSeparatore(Esponente(std::string(buf, r.ptr), false), sep);
}

double Numero(const Variant& v, std::string_view formato) {
    // Only real and integer Variants are numbers here; any other kind throws.
    if (v.tipo() == Variant::Tipo::Reale) return v.Reale();
    if (v.tipo() == Variant::Tipo::Intero) return static_cast<double>(v.Intero());
    FormatoNonValido(formato);
}

std::int64_t Intero(const Variant& v, std::string_view formato) {
    if (v.tipo() != Variant::Tipo::Intero) FormatoNonValido(formato);
    return v.Intero();
}

std::string Hex(std::uint64_t n) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, n, 16);
    // to_chars writes base-16 digits in lower case; the result goes through Maiuscolo.
    return Maiuscolo(std::string(buf, r.ptr));
}


// s cut to its first n characters.
std::string_view PrimiCaratteri(std::string_view s, std::size_t n) {
    std::size_t visti = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx) and cuts before the
        // lead byte of character n+1, so no character is split.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (visti == n) return s.substr(0, i);
            ++visti;
        }
    }
    return s;
}

// Reads specs "%[-][width][.precision]letter" with d, u, x, f, e, g, s in either case. Each spec
// takes the next argument in order and extra arguments are ignored; a trailing '%', a missing
// argument, an unknown letter or a wrong argument kind throws.
std::string FormattaCon(std::string_view formato, std::initializer_list<Variant> argomenti, char sep) {
    std::string out;
    auto arg = argomenti.begin();
    for (std::size_t i = 0; i < formato.size(); ++i) {
        char c = formato[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= formato.size()) FormatoNonValido(formato);
        if (formato[i] == '%') {
            out += '%';
            continue;
        }
        bool sinistra = false;
        if (formato[i] == '-') {
            sinistra = true;
            ++i;
        }
        int larghezza = 0, precisione = -1;
        while (i < formato.size() && formato[i] >= '0' && formato[i] <= '9')
            larghezza = std::min(larghezza * 10 + (formato[i++] - '0'), 1000);
        if (i < formato.size() && formato[i] == '.') {
            precisione = 0;
            ++i;
            while (i < formato.size() && formato[i] >= '0' && formato[i] <= '9')
                precisione = std::min(precisione * 10 + (formato[i++] - '0'), 1000);
        }
        if (i >= formato.size()) FormatoNonValido(formato);
        if (arg == argomenti.end()) FormatoNonValido(formato);
        const Variant& v = *arg++;
        std::string pezzo;
        switch (std::tolower(static_cast<unsigned char>(formato[i]))) {
            case 'd': {
                std::int64_t n = Intero(v, formato);
                // The magnitude is taken through unsigned negation so INT64_MIN does not overflow;
                // precision pads only the digits, so "%.3d" with -7 gives "-007".
                std::string cifre = std::to_string(n < 0 ? -static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n));
                if (precisione > static_cast<int>(cifre.size()))
                    cifre.insert(0, static_cast<std::size_t>(precisione) - cifre.size(), '0');
                pezzo = (n < 0 ? "-" : "") + cifre;
                break;
            }
            // The value is cut to 32 bits: -1 gives "4294967295".
            case 'u': pezzo = std::to_string(static_cast<std::uint32_t>(Intero(v, formato))); break;
            case 'x': {
                // A negative 32-bit number shows as its 32-bit pattern (-1: FFFFFFFF).
                std::int64_t n = Intero(v, formato);
                // Negatives below INT32_MIN show as their 64-bit pattern.
                pezzo = Hex(n < 0 && n >= INT32_MIN ? static_cast<std::uint32_t>(n) : static_cast<std::uint64_t>(n));
                if (precisione > static_cast<int>(pezzo.size()))
                    pezzo.insert(0, static_cast<std::size_t>(precisione) - pezzo.size(), '0');
                break;
            }
            // 2 decimals by default, at most 18; e and g default to 15 significant digits.
            case 'f': pezzo = Fisso(Numero(v, formato), precisione < 0 ? 2 : std::min(precisione, 18), sep); break;
            case 'e': pezzo = Scientifico(Numero(v, formato), precisione < 0 ? 15 : precisione, sep); break;
            case 'g': pezzo = Generale(Numero(v, formato), precisione < 0 ? 15 : precisione, sep); break;
            case 's': {
                if (v.tipo() != Variant::Tipo::Testo) FormatoNonValido(formato);
                std::string_view t = v.Testo();
                // For s, precision cuts to characters, not bytes.
                pezzo = precisione < 0 ? std::string(t) : std::string(PrimiCaratteri(t, static_cast<std::size_t>(precisione)));
                break;
            }
            default: FormatoNonValido(formato);
        }
        // Width is compared with CaratteriUtf8 of the piece; the padding is spaces, on the right
        // with '-' and on the left otherwise.
        std::size_t lung = CaratteriUtf8(pezzo);
        if (static_cast<std::size_t>(larghezza) > lung) {
            std::string spazi(static_cast<std::size_t>(larghezza) - lung, ' ');
            pezzo = sinistra ? pezzo + spazi : spazi + pezzo;
        }
        out += pezzo;
    }
    return out;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t GiorniDaEpoca(std::int64_t y, unsigned m, unsigned d) {
    // March is taken as the first month, so a leap day ends its year. Check for 1970-01-01: y
    // 1969, era 4, yoe 369, doy 306, doe 135080, and 4 x 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

// --- Decimal separator ---------------------------------------------------------

char SeparatoreDecimale() { return Separatore().load(); }
void ImpostaSeparatoreDecimale(char separatore) { Separatore().store(separatore); }

SeparatoreDecimaleTemporaneo::SeparatoreDecimaleTemporaneo(char separatore)
    : precedente_(Separatore().exchange(separatore)) {}
SeparatoreDecimaleTemporaneo::~SeparatoreDecimaleTemporaneo() { Separatore().store(precedente_); }

// --- Texts and numbers -----------------------------------------------------------

std::string IntToAnsi(std::int64_t n) { return std::to_string(n); }

// An empty optional from InteroControllato gives 0.
int AnsiToInt(std::string_view testo) { return InteroControllato<int>(testo).value_or(0); }

double AnsiToFloat(std::string_view testo) { return DecimaleControllato(testo).value_or(0); }

std::string Formatta(std::string_view formato, std::initializer_list<Variant> argomenti) {
    return FormattaCon(formato, argomenti, SeparatoreDecimale());
}

// 15 significant digits in general notation, with the current separator.
std::string NumeroGenerale(double v) { return Generale(v, 15, SeparatoreDecimale()); }

std::string FormatConSeparatore(std::string_view formato, std::initializer_list<Variant> argomenti,
                                char separatore) {
    return FormattaCon(formato, argomenti, separatore);
}

std::string SiNo(bool valore, char modo, std::string_view testoSi, std::string_view testoNo) {
    // Modes 'I' and 'i' ignore the given texts and answer "SI" or "NO".
    if (modo == 'I' || modo == 'i') return valore ? "SI" : "NO";
    return std::string(valore ? testoSi : testoNo);
}

DataOra OraSenzaMillisecondi() {
    std::time_t adesso = std::time(nullptr);
    std::tm t{};
    // localtime_r is the POSIX reentrant form, so concurrent calls do not share a result buffer.
    localtime_r(&adesso, &t);
    // Days since 1899-12-30, the time of day as the fraction.
    constexpr std::int64_t kDa1899 = 25569;  // 1899-12-30 .. 1970-01-01
    std::int64_t giorni = GiorniDaEpoca(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1),
                                        static_cast<unsigned>(t.tm_mday)) + kDa1899;
    // A leap second (tm_sec 60) is clamped to 59 so the fraction stays below one day; 12:00:00
    // adds 43200 / 86400 = 0.5.
    int secondi = t.tm_hour * 3600 + t.tm_min * 60 + std::min(t.tm_sec, 59);
    return DataOra{static_cast<double>(giorni) + secondi / 86400.0};
}

// --- Pieces of statements --------------------------------------------------------

std::string Quota(std::string_view testo) {
    // Quota wraps the text without escaping it; QuotaSql doubles quotes first, so O'Neil becomes
    // 'O''Neil'.
    std::string r;
    r.reserve(testo.size() + 2);
    r += '\'';
    r += testo;
    r += '\'';
    return r;
}

std::string RaddoppiaApici(std::string_view testo) {
    std::string r;
    r.reserve(testo.size());
    for (char c : testo) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r;
}

std::string QuotaSql(std::string_view testo) { return Quota(RaddoppiaApici(testo)); }

// Any kind but text gives an empty string.
std::string VarToAnsi(const Variant& v) { return v.tipo() == Variant::Tipo::Testo ? v.Testo() : std::string(); }

// Non-numeric values become integer 0.
Variant VarToNum(const Variant& v) { return v.IsNumero() ? v : Variant(0); }

// --- Fields ----------------------------------------------------------------------

std::vector<std::string> DividiCampi(std::string_view sep, std::string_view testo) {
    std::vector<std::string> campi;
    // With an empty separator the whole text is one field passed through Rifila.
    if (sep.empty()) {
        campi.emplace_back(Rifila(testo));
        return campi;
    }
    std::size_t da = 0;
    for (;;) {
        std::size_t a = testo.find(sep, da);
        if (a == std::string_view::npos) {
            campi.emplace_back(Rifila(testo.substr(da)));
            return campi;
        }
        // Adjacent separators give empty fields: "a;;b" split on ";" gives three pieces, the
        // middle one empty.
        campi.emplace_back(Rifila(testo.substr(da, a - da)));
        da = a + sep.size();
    }
}

std::string EstraiCampo(std::string_view sep, std::string_view testo, int n) {
    // Fields count from 1 and n below 1 is taken as 1; asking past the last separator gives empty.
    // Example: "|" over "a|b|c" with n 2 gives "b".
    if (n < 1) n = 1;
    std::size_t da = 0;
    for (int i = 1; i < n; ++i) {
        std::size_t a = sep.empty() ? std::string_view::npos : testo.find(sep, da);
        if (a == std::string_view::npos) return {};
        da = a + sep.size();
    }
    std::size_t a = sep.empty() ? std::string_view::npos : testo.find(sep, da);
    return std::string(Rifila(testo.substr(da, a == std::string_view::npos ? std::string_view::npos : a - da)));
}

std::string CampoPipe(std::string_view testo, int n) { return EstraiCampo("|", testo, n); }

int UltimaPos(std::string_view c, std::string_view testo) {
    if (c.empty()) return 0;
    std::size_t p = testo.rfind(c);
    // The 1-based position of the last occurrence; 0 when absent or when c is empty.
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

bool DividiChiaveValore(std::string_view riga, std::string& chiave, std::string& valore) {
    // Splits at the first '=', so the value may itself contain '='.
    std::size_t p = riga.find('=');
    if (p == std::string_view::npos) return false;
    chiave = riga.substr(0, p);
    valore = riga.substr(p + 1);
    return true;
}

std::string TrovaRigaChiave(const std::vector<std::string>& lista, std::string_view chiave) {
    for (const auto& riga : lista)
        if (riga.size() > chiave.size() && riga.compare(0, chiave.size(), chiave) == 0 && riga[chiave.size()] == '|')
            return riga;
    return {};
}

std::string DescrizioneInLingua(std::string_view testo, int idLingua, int maxLen) {
    // idLingua counts from 0, so language 1 reads field 2; an empty field falls back to field 1,
    // and maxLen cuts in characters.
    std::string r = EstraiCampo(";", testo, idLingua + 1);
    if (r.empty()) r = EstraiCampo(";", testo, 1);
    if (maxLen > 0) r.resize(PrimiCaratteri(r, static_cast<std::size_t>(maxLen)).size());
    return r;
}

void LeggiSezioneCaratt(std::istream& lettore, std::vector<std::string>& grp, std::vector<std::string>& car,
                        std::vector<std::string>& val, std::vector<std::string>& attr) {
    grp.clear();
    car.clear();
    val.clear();
    std::string riga, chiave, valore;
    while (std::getline(lettore, riga)) {
        // The CR of CRLF files is dropped; a line starting with "---" ends the section, and lines
        // without '=' or with other keys are skipped.
        if (!riga.empty() && riga.back() == '\r') riga.pop_back();
        if (riga.starts_with("---")) break;
        if (!DividiChiaveValore(riga, chiave, valore)) continue;
        if (chiave == "Grp")
            grp.push_back(valore);
        else if (chiave == "Car")
            car.push_back(valore);
        else if (chiave == "Val")
            val.push_back(valore);
        else if (chiave == "Attributo")
            attr.push_back(valore);
    }
}

std::string PulisciNomeFile(std::string_view testo) {
    std::string r;
    r.reserve(testo.size());
    for (char c : testo)
        if (std::string_view("\"*/<>?\\").find(c) == std::string_view::npos) r += c;
    return r;
}

bool NomeFileUsabile(std::string_view nome) { return !nome.empty() && nome != "." && nome != ".."; }

// The part before the first '#', or the whole text when there is none.
std::string CodiceBase(std::string_view codice) { return std::string(codice.substr(0, codice.find('#'))); }

}  // namespace sorvi
