// The code-search mask: the first line of the input is the mask, the rest the
// text. A mask either reads or is refused as malformed; a read mask answers
// for any text; "*" takes every text and a plain text matches itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "browser/Maschera.h"

namespace {

// True when t holds none of the mask's special characters.
bool Piano(std::string_view t) { return t.find_first_of("*?[") == std::string_view::npos; }

}  // namespace

// One mask and one text per input; aborts on a broken promise.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const std::string_view in(reinterpret_cast<const char*>(dati), n);
    const std::size_t a_capo = in.find('\n');
    const std::string_view maschera = in.substr(0, a_capo);
    const std::string_view testo = a_capo == std::string_view::npos ? std::string_view() : in.substr(a_capo + 1);
    try {
        const sorvi::TMaschera m(maschera);
        (void)m.Corrisponde(testo);
        (void)m.Corrisponde(maschera);
    } catch (const sorvi::ErroreMaschera&) {
    }
    if (!sorvi::TMaschera("*").Corrisponde(testo)) std::abort();
    if (Piano(testo) && !sorvi::TMaschera(testo).Corrisponde(testo)) std::abort();
    return 0;
}
