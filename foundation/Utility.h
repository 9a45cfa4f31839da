// Small shared helpers: conversions between texts, numbers and database
// values, the pieces of statements built as text, the field splitting of the
// system's line formats, and a time stamp without milliseconds.
//
// Texts are UTF-8. Splitting and trimming never cut a character in two:
// separators are searched as whole byte sequences and only blanks (code 32
// and below) are trimmed. Positions are byte positions, counted from 1.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Variant.h"
#include "platform/Testo.h"

namespace sorvi {

// --- Decimal separator -------------------------------------------------------
// The decimal separator of the process (default "."): ours, never the C
// locale's. Numbers are formatted with it; readers take both "," and ".".
char SeparatoreDecimale();
void ImpostaSeparatoreDecimale(char separatore);

// Sets the separator for the life of the object and puts the previous one back.
class SeparatoreDecimaleTemporaneo {
public:
    explicit SeparatoreDecimaleTemporaneo(char separatore);
    ~SeparatoreDecimaleTemporaneo();
    SeparatoreDecimaleTemporaneo(const SeparatoreDecimaleTemporaneo&) = delete;
    SeparatoreDecimaleTemporaneo& operator=(const SeparatoreDecimaleTemporaneo&) = delete;

private:
    char precedente_;
};

// --- Texts and numbers -------------------------------------------------------
// Decimal text of n.
std::string IntToAnsi(std::int64_t n);

// testo without blanks (code 32 and below) at both ends, read as a whole
// decimal number (optional sign); 0 when it is not one or exceeds 32 bits.
int AnsiToInt(std::string_view testo);

// testo read as a number, "," or "." as the decimal separator, spaces around
// it allowed; 0 when it is not a (finite) number.
double AnsiToFloat(std::string_view testo);

// Formats printf-style: "%" [ "-" ] [width] [ "." prec ] type,
// with types d (integer; prec = least digits), u, x (upper-case hex),
// f (fixed; prec decimals, default 2, halves rounded away from zero),
// e (scientific; prec significant digits, default 15), g (general; prec
// significant digits, default 15), s (text; prec = most characters), and "%%".
// Numbers use the process's decimal separator. Throws std::invalid_argument
// on a bad format or an argument of the wrong kind or a missing argument.
std::string Formatta(std::string_view formato, std::initializer_list<Variant> argomenti);
// Formatta("%g", {v}) without a format to read, for callers that write many numbers.
std::string NumeroGenerale(double v);

// Formatta with separatore as the decimal separator; the process setting is
// neither used nor changed. FormatConSeparatore("%f", {1.5}, '.') == "1.50".
std::string FormatConSeparatore(std::string_view formato, std::initializer_list<Variant> argomenti,
                                char separatore);

// Mode "I" (either case): "SI" / "NO"; any other mode: testoSi / testoNo.
std::string SiNo(bool valore, char modo, std::string_view testoSi, std::string_view testoNo);

// The current local date and time with the milliseconds set to 0.
DataOra OraSenzaMillisecondi();

// --- Pieces of statements ----------------------------------------------------
// "'" + testo + "'"; quotes inside are NOT doubled: only for texts known to
// hold none. For outside text use QuotaSql or a bound parameter.
std::string Quota(std::string_view testo);
// testo with every single quote written twice.
std::string RaddoppiaApici(std::string_view testo);
// The safe literal: Quota(RaddoppiaApici(testo)).
std::string QuotaSql(std::string_view testo);

// The text of v when v holds a text; empty for every other kind.
std::string VarToAnsi(const Variant& v);
// v itself when it holds a number (integer or real); otherwise the integer 0.
Variant VarToNum(const Variant& v);

// --- Fields ------------------------------------------------------------------
// The n-th field (from 1) of testo cut at sep, trimmed; empty when testo has
// fewer than n fields; n of 1 or less gives the first field.
std::string EstraiCampo(std::string_view sep, std::string_view testo, int n);
// Every field of testo cut at sep, each trimmed as by EstraiCampo (an empty
// text is one empty field): DividiCampi(sep, t)[i - 1] == EstraiCampo(sep, t, i).
std::vector<std::string> DividiCampi(std::string_view sep, std::string_view testo);
// EstraiCampo with "|".
std::string CampoPipe(std::string_view testo, int n);

// Byte position (from 1) of the last occurrence of c in testo; 0 when none.
int UltimaPos(std::string_view c, std::string_view testo);

// Cuts riga at its first "=" into chiave and valore (neither trimmed); false,
// both untouched, when riga holds no "=".
bool DividiChiaveValore(std::string_view riga, std::string& chiave, std::string& valore);

// The first line of lista that begins with chiave + "|"; empty when none does.
std::string TrovaRigaChiave(const std::vector<std::string>& lista, std::string_view chiave);

// Field idLingua + 1 of the ";"-separated testo, trimmed, or field 1 when that
// is empty; cut to maxLen characters when maxLen > 0.
std::string DescrizioneInLingua(std::string_view testo, int idLingua, int maxLen);

// Empties grp, car and val (attr is only added to), then reads lines until the
// end or a line beginning with "---" (consumed): the values of the lines
// "Grp=", "Car=", "Val=" and "Attributo=" go to grp, car, val and attr; other
// lines are skipped. A final CR of a line is dropped.
void LeggiSezioneCaratt(std::istream& lettore, std::vector<std::string>& grp, std::vector<std::string>& car,
                        std::vector<std::string>& val, std::vector<std::string>& attr);

// testo without the characters " * / < > ? and backslash; every other
// character (colon and vertical bar included) stays.
std::string PulisciNomeFile(std::string_view testo);
// Whether a name cleaned by PulisciNomeFile names a file inside its folder:
// not empty, "." or "..".
bool NomeFileUsabile(std::string_view nome);

// Trim, Minuscolo, DividiRighe and the checked number readers: platform/Testo.h.

// codice up to, not including, its first "#": the part shown to the user.
std::string CodiceBase(std::string_view codice);

}  // namespace sorvi
