// The one set of text helpers every layer uses: trimming, ASCII case, lines,
// and the checked reading of numbers from outside text.
//
// Blanks are the bytes 32 and below; UTF-8 characters are never cut, since
// every byte of one is above 127. Case changes touch ASCII letters only,
// whatever the process locale.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace sorvi {

// Whether c is a blank (a byte of 32 or below).
constexpr bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// testo without blanks at both ends, as a view of it.
std::string_view Rifila(std::string_view testo);
// testo without blanks at both ends.
std::string Trim(std::string_view testo);

// A copy with the ASCII letters in lower case.
std::string Minuscolo(std::string testo);
// A copy with the ASCII letters in upper case.
std::string Maiuscolo(std::string testo);
// Whether a and b are equal when ASCII case is ignored.
bool UgualiSenzaMaiuscole(std::string_view a, std::string_view b);

// A text cut into lines at CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> DividiRighe(const std::string& testo);
// Takes the first line (as DividiRighe cuts them) off a non-empty testo
// and answers it as a view of it; testo keeps what follows its line break.
std::string_view TogliRiga(std::string_view& testo);

namespace dettaglio {
// testo trimmed, without one leading "+" (a second sign after it is refused:
// the answer is empty then).
std::string_view SenzaPiu(std::string_view testo);
}  // namespace dettaglio

// testo without blanks at both ends read as a whole decimal number (optional
// sign); nothing when it is not one or does not fit T.
template <std::integral T>
std::optional<T> InteroControllato(std::string_view testo) {
    const std::string_view v = dettaglio::SenzaPiu(testo);
    T r{};
    const auto [fine, errore] = std::from_chars(v.data(), v.data() + v.size(), r);
    if (v.empty() || errore != std::errc() || fine != v.data() + v.size()) return std::nullopt;
    return r;
}

// testo without blanks at both ends read as a finite decimal number, with
// either "," or "." as the decimal separator; nothing when it is not one.
std::optional<double> DecimaleControllato(std::string_view testo);

}  // namespace sorvi
