// The file-mask match of the code search: "*" any run of characters, "?" one
// character, "[abc]" one of a set, "[a-z]" a range, "[!...]" outside the set;
// letters compared without regard to case. Texts and masks are UTF-8.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi {

// A malformed mask (an unclosed "[").
class ErroreMaschera : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class TMaschera {
public:
    // Reads the mask once, to match many texts. Throws ErroreMaschera.
    // Inside a set a "]" right after "[" or "[!" is a member, and so is a "-"
    // first or last; a range written backwards holds nothing. No escapes.
    explicit TMaschera(std::string_view maschera);

    // True when the whole text matches the mask. Time grows with the text's
    // length times the mask's, whatever the mask.
    bool Corrisponde(std::string_view testo) const;

private:
    struct Intervallo {
        char32_t da, a;
    };
    enum class Tipo { Carattere, Qualsiasi, Stella, Insieme };
    struct Elemento {
        explicit Elemento(Tipo t, char32_t c = 0) : tipo(t), carattere(c) {}
        Tipo tipo;
        char32_t carattere;      // Carattere: folded
        bool negato = false;     // Insieme
        std::vector<Intervallo> intervalli;
    };

    bool Accetta(const Elemento& e, char32_t c) const;

    std::vector<Elemento> m_elementi;
};

// One-off match of testo against maschera. Throws ErroreMaschera.
bool CorrispondeMaschera(std::string_view testo, std::string_view maschera);

}  // namespace sorvi
