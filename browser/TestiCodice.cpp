// Block layout: a 32-bit mask of the positions present, then for each of
// them in order its length (7 bits a byte, low first) and its bytes. The
// list position holds its entries the same way, each with its length.
#include "browser/TestiCodice.h"

#include <cstring>
#include <iterator>

namespace sorvi {

namespace {

static_assert(TestiCodice::NumeroCampi <= 32, "the mask holds one bit per position");

// A list entry starting with byte i (1..) stands for "NomiCampi[i - 1]=" and
// the rest; one starting with Letterale is the rest as it is; any other is
// itself. The names are the technical fields of a list's own columns,
// repeated in nearly every code.
constexpr std::string_view NomiCampi[] = {"CodProduttore", "XReale", "YReale", "ZReale", "Prezzo", "CodLavorazione",
                                          "XLav",          "YLav",   "ZLav",   "FileSat", "Nota"};
constexpr char Letterale = 0;

// The mask at the start of a block.
std::uint32_t Maschera(const char* blocco) {
    std::uint32_t m = 0;
    std::memcpy(&m, blocco, sizeof m);
    return m;
}

// Reads a length written by ScriviLunghezza at p and moves p past it.
std::size_t LeggiLunghezza(const char*& p) {
    std::size_t n = 0;
    for (unsigned spostamento = 0;; spostamento += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        n |= static_cast<std::size_t>(b & 0x7F) << spostamento;
        if (!(b & 0x80)) return n;
    }
}

void ScriviLunghezza(std::string& out, std::size_t n) {
    for (; n >= 0x80; n >>= 7) out.push_back(static_cast<char>((n & 0x7F) | 0x80));
    out.push_back(static_cast<char>(n));
}

std::size_t BytesLunghezza(std::size_t n) {
    std::size_t b = 1;
    for (; n >= 0x80; n >>= 7) ++b;
    return b;
}

char* ScriviLunghezza(char* p, std::size_t n) {
    for (; n >= 0x80; n >>= 7) *p++ = static_cast<char>((n & 0x7F) | 0x80);
    *p++ = static_cast<char>(n);
    return p;
}

}  // namespace

TestiCodice::TestiCodice(const TestiCodice& altro) { *this = altro; }

TestiCodice& TestiCodice::operator=(const TestiCodice& altro) {
    if (this == &altro) return *this;
    if (!altro.m_Blocco) {
        m_Blocco.reset();
        return *this;
    }
    const std::size_t n = altro.Dimensione();
    auto copia = std::make_unique_for_overwrite<char[]>(n);
    std::memcpy(copia.get(), altro.m_Blocco.get(), n);
    m_Blocco = std::move(copia);
    return *this;
}

std::size_t TestiCodice::Dimensione() const {
    if (!m_Blocco) return 0;
    const std::uint32_t m = Maschera(m_Blocco.get());
    const char* p = m_Blocco.get() + sizeof m;
    for (unsigned c = 0; c < NumeroCampi; ++c)
        if (m & (1u << c)) p += LeggiLunghezza(p);
    return static_cast<std::size_t>(p - m_Blocco.get());
}

std::string_view TestiCodice::Leggi(Campo c) const {
    if (!m_Blocco) return {};
    const std::uint32_t m = Maschera(m_Blocco.get());
    if (!(m & (1u << c))) return {};
    const char* p = m_Blocco.get() + sizeof m;
    for (unsigned k = 0; k < c; ++k)
        if (m & (1u << k)) p += LeggiLunghezza(p);
    const std::size_t n = LeggiLunghezza(p);
    return {p, n};
}

void TestiCodice::Componi(const Valori& valori) {
    std::uint32_t m = 0;
    std::size_t n = sizeof m;
    for (unsigned c = 0; c < NumeroCampi; ++c)
        if (!valori[c].empty()) {
            m |= 1u << c;
            n += BytesLunghezza(valori[c].size()) + valori[c].size();
        }
    if (m == 0) {
        m_Blocco.reset();
        return;
    }
    auto blocco = std::make_unique_for_overwrite<char[]>(n);
    std::memcpy(blocco.get(), &m, sizeof m);
    char* p = blocco.get() + sizeof m;
    for (unsigned c = 0; c < NumeroCampi; ++c)
        if (!valori[c].empty()) {
            p = ScriviLunghezza(p, valori[c].size());
            std::memcpy(p, valori[c].data(), valori[c].size());
            p += valori[c].size();
        }
    m_Blocco = std::move(blocco);
}

void TestiCodice::Scrivi(Campo c, std::string_view testo) {
    // The new text may lie in this very block: copy it before the block goes.
    const std::string nuovo(testo);
    Valori valori;
    for (unsigned k = 0; k < NumeroCampi; ++k) valori[k] = Leggi(static_cast<Campo>(k));
    valori[c] = nuovo;
    TestiCodice fatto;
    fatto.Componi(valori);
    m_Blocco = std::move(fatto.m_Blocco);
}

std::vector<std::string> TestiCodice::ListaCampi() const {
    std::vector<std::string> lista;
    const std::string_view tutto = Leggi(CampiTecnici);
    const char* p = tutto.data();
    const char* const fine = p + tutto.size();
    while (p < fine) {
        const std::size_t n = LeggiLunghezza(p);
        const std::string_view voce(p, n);
        p += n;
        const auto primo = voce.empty() ? std::size_t{0xFF} : static_cast<unsigned char>(voce[0]);
        if (primo == Letterale)
            lista.emplace_back(voce.substr(1));
        else if (primo <= std::size(NomiCampi))
            lista.emplace_back(std::string(NomiCampi[primo - 1]).append("=").append(voce.substr(1)));
        else
            lista.emplace_back(voce);
    }
    return lista;
}

std::string TestiCodice::ComponiLista(const std::vector<std::string>& lista) {
    std::string out;
    for (const std::string& s : lista) AggiungiALista(out, s);
    return out;
}

void TestiCodice::AggiungiALista(std::string& lista, std::string_view testo) {
    if (const std::size_t uguale = testo.find('='); uguale != std::string_view::npos)
        return AggiungiCampo(lista, testo.substr(0, uguale), testo.substr(uguale + 1));
    const bool marcato = !testo.empty() && static_cast<unsigned char>(testo[0]) <= std::size(NomiCampi);
    ScriviLunghezza(lista, testo.size() + marcato);
    if (marcato) lista.push_back(Letterale);
    lista.append(testo);
}

void TestiCodice::AggiungiCampo(std::string& lista, std::string_view campo, std::string_view valore) {
    for (std::size_t i = 0; i < std::size(NomiCampi); ++i)
        if (campo == NomiCampi[i]) {
            ScriviLunghezza(lista, 1 + valore.size());
            lista.push_back(static_cast<char>(i + 1));
            lista.append(valore);
            return;
        }
    const bool marcato = !campo.empty() && static_cast<unsigned char>(campo[0]) <= std::size(NomiCampi);
    ScriviLunghezza(lista, marcato + campo.size() + 1 + valore.size());
    if (marcato) lista.push_back(Letterale);
    lista.append(campo).append("=").append(valore);
}

}  // namespace sorvi
