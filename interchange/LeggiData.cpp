/*
 * Parses a day/month/year date and optional time by moving one cursor through the text: Cifre
 * takes a bounded run of digits, Segno one expected character, and any mismatch gives nothing.
 */
#include "interchange/LeggiData.h"

#include <charconv>

namespace sorvi {

namespace {

// The whole number of 1 to massimo digits at t[pos], pos moved past it.
bool Cifre(std::string_view t, std::size_t& pos, std::size_t massimo, int& r) {
    std::size_t fine = pos;
    while (fine < t.size() && fine - pos < massimo && t[fine] >= '0' && t[fine] <= '9') ++fine;
    // A run longer than massimo fails rather than being split: with massimo 2, "123/" is refused,
    // not read as 12.
    if (fine == pos || (fine < t.size() && t[fine] >= '0' && t[fine] <= '9')) return false;
    std::from_chars(t.data() + pos, t.data() + fine, r);
    pos = fine;
    return true;
}

bool Segno(std::string_view t, std::size_t& pos, char c) {
    if (pos >= t.size() || t[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::optional<DataOra> LeggiDataItaliana(std::string_view t) {
    PartiData p{};
    std::size_t i = 0;
    if (!Cifre(t, i, 2, p.giorno) || !Segno(t, i, '/') || !Cifre(t, i, 2, p.mese) || !Segno(t, i, '/'))
        return std::nullopt;
    const std::size_t inizioAnno = i;
    if (!Cifre(t, i, 4, p.anno)) return std::nullopt;
    // Only a two-digit year is windowed: "49" gives 2049, "50" gives 1950; a three-digit year
    // stays as read.
    if (i - inizioAnno == 2) p.anno += p.anno < 50 ? 2000 : 1900;
    if (i < t.size()) {
        if (!Segno(t, i, ' ') || !Cifre(t, i, 2, p.ora) || !Segno(t, i, ':') || !Cifre(t, i, 2, p.minuto))
            return std::nullopt;
        // The seconds may be left out.
        if (i < t.size() && (!Segno(t, i, ':') || !Cifre(t, i, 2, p.secondo))) return std::nullopt;
        // Trailing text after the time, even a blank, refuses the whole date.
        if (i != t.size()) return std::nullopt;
    }
    if (!GiornoEsistente(p.anno, p.mese, p.giorno) || p.ora > 23 || p.minuto > 59 || p.secondo > 59)
        return std::nullopt;
    return ComponiData(p);
}

}  // namespace sorvi
