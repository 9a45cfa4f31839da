// The size dialog of a preconfigured part, without widgets.
#include "browser/IngombsLogica.h"
#include "platform/Testo.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "browser/ScriptComposti.h"
#include "foundation/Host.h"
#include "foundation/Utility.h"
#include "platform/Dialoghi.h"

namespace sorvi {

namespace {

// Pairs each axis's real and nominal members with its menu table; Assi fixes the X, Y, Z order of
// every pass.
struct Asse {
    std::string TIngombLogica::*reale;
    std::string TIngombLogica::*nominale;
    const char* tabella;
};

constexpr Asse Assi[] = {
    {&TIngombLogica::X, &TIngombLogica::XN, "MenuX_pcf"},
    {&TIngombLogica::Y, &TIngombLogica::YN, "MenuY_pcf"},
    {&TIngombLogica::Z, &TIngombLogica::ZN, "MenuZ_pcf"},
};

// testo as a number, "," or "." as the separator, blanks around allowed;
// nothing when it is not wholly a finite number.
std::optional<double> Numero(std::string_view testo) { return DecimaleControllato(testo); }

// A menu value as the real field shows it.
std::string TestoReale(float v) { return Formatta("%g", {static_cast<double>(v)}); }


}  // namespace

// ---- TIngombLogica ---------------------------------------------------------------

bool TIngombLogica::Real2NomClick() {
    for (const Asse& a : Assi) {
        const std::string& reale = this->*a.reale;
        std::string& nominale = this->*a.nominale;
        // An empty size empties the name, and a number with no menu entry keeps its own text as
        // the name.
        nominale = reale;
        if (reale.empty()) continue;
        const std::optional<double> v = Numero(reale);
        // The pass stops here: earlier axes hold their new names, and this axis holds the rejected
        // text.
        if (!v) {
            Dialoghi().Messaggio(TitoloProdotto, "'" + reale + "' is not a valid floating point value", IconaDialogo::Errore,
                                 Pulsanti::Ok);
            return false;
        }
        std::string testo;
        if (RealeANominale(a.tabella, static_cast<float>(*v), testo)) nominale = testo;
    }
    return true;
}

void TIngombLogica::Nom2RealClick() {
    for (const Asse& a : Assi) {
        const std::string& nominale = this->*a.nominale;
        float v = 0;
        // A name that no table holds leaves the real text as typed.
        if (!nominale.empty() && NominaleAReale(a.tabella, nominale, v)) this->*a.reale = TestoReale(v);
    }
}

bool TIngombLogica::OKBtnClick() {
    for (const Asse& a : Assi) {
        const std::string& nominale = this->*a.nominale;
        float v = 0;
        // Only axes whose name is a menu entry are checked.
        if (nominale.empty() || !NominaleAReale(a.tabella, nominale, v)) continue;
        // Texts are compared, not numbers, so the same value written any other way than
        // TestoReale's form counts as not aligned.
        if (this->*a.reale != TestoReale(v)) {
            Messaggio("Situazione non Allineata");
            return false;
        }
    }
    return true;
}

}  // namespace sorvi
