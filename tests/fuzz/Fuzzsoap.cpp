// The web list's SOAP answers: any bytes either read or raise ErroreWeb, and a
// result never holds more than the answer; a well-formed answer built around
// the input gives the input back whole (what XML keeps of it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "foundation/WebSorvi.h"
#include "platform/Testo.h"

namespace {

const std::string kOperazione = "GetIdVersione";

// The answer a service sends with testo as its result.
std::string Risposta(const std::string& testo) {
    pugi::xml_document doc;
    auto busta = doc.append_child("soap:Envelope");
    busta.append_attribute("xmlns:soap") = "http://schemas.xmlsoap.org/soap/envelope/";
    auto esito = busta.append_child("soap:Body").append_child((kOperazione + "Response").c_str());
    esito.append_attribute("xmlns") = sorvi::kNamespaceWebSorvi;
    esito.append_child((kOperazione + "Result").c_str()).text().set(testo.c_str());
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// The texts XML carries unchanged as element text: no NUL, no other C0
// control but tab and line feed (carriage returns become line feeds), and
// not blanks alone (the reader drops those).
bool TestoXml(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 && c != '\t' && c != '\n') return false;
    return s.find_first_not_of(" \t\n") != std::string::npos;
}

// One reading, with the integer reading the version call makes of it.
std::optional<std::string> Leggi(const std::string& risposta, long stato) {
    try {
        auto r = sorvi::LeggiRispostaSoap(risposta, stato, kOperazione, "http://localhost/");
        if (r) (void)sorvi::InteroControllato<int>(*r);
        return r;
    } catch (const sorvi::ErroreWeb&) {
        return std::nullopt;
    }
}

}  // namespace

// The input as a whole answer (with a good and a bad status), then as a result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const std::string in(reinterpret_cast<const char*>(dati), n);
    if (const auto r = Leggi(in, 200); r && r->size() > in.size()) std::abort();
    if (Leggi(in, 500)) std::abort();  // a failing status never reads as a result
    if (TestoXml(in)) {
        const auto r = Leggi(Risposta(in), 200);
        if (!r || *r != in) std::abort();
    }
    return 0;
}
