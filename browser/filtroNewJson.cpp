// The JSON dump of the whole tab tree, one element per line, in the layout
// the host's readers expect.
#include <cstdio>

#include "browser/filtroNew.h"
#include "foundation/Utility.h"

namespace sorvi {

namespace {

// Length of the valid UTF-8 sequence at s[i], 0 when none starts there.
std::size_t SequenzaUtf8(std::string_view s, std::size_t i) {
    // Bytes are read as unsigned so the comparisons with 0x80 and above hold whatever the
    // signedness of char.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n;
    // Only the second byte has a narrowed range; each further byte just needs the continuation
    // pattern 10xxxxxx checked below.
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms; 0x80 to
    // 0xBF are continuation bytes and start nothing, so they fall through to 0.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) min2 = 0xA0;   // no overlong forms
        if (c == 0xED) max2 = 0x9F;   // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) min2 = 0x90;
        if (c == 0xF4) max2 = 0x8F;   // nothing above U+10FFFF
    } else
        return 0;
    // A sequence cut off by the end of the text counts as invalid, so each of its bytes is
    // replaced on its own.
    if (i + n > s.size()) return 0;
    if (b(i + 1) < min2 || b(i + 1) > max2) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    // For example é as the bytes C3 A9 gives 2.
    return n;
}

const char* Bool(bool b) { return b ? "true" : "false"; }

// "   \"key\" : value," as the code members are written.
std::string Membro(const char* chiave, const std::string& valore) {
    return std::string("   \"") + chiave + "\" : " + valore + ",";
}

// The translation block: "   \"Traduzioni\":", "  {", the non-empty
// positions, then chiusura ("  }," or "  }").
void ScriviTraduzioni(const TTraduzioni& trad, const char* chiusura, std::vector<std::string>& lista) {
    // Positions 1 to 10 are written, empty ones skipped, and every line but the last gets a comma:
    // with trad2 and trad5 set, "trad2" ends with a comma and "trad5" does not; no translations
    // gives empty braces.
    lista.push_back("   \"Traduzioni\":");
    lista.push_back("  {");
    std::vector<std::string> righe;
    for (int i = 1; i <= 10; ++i)
        if (!trad[i].empty()) righe.push_back("   \"trad" + IntToAnsi(i) + "\" : " + StringaJson(trad[i]));
    for (std::size_t i = 0; i < righe.size(); ++i)
        lista.push_back(i + 1 < righe.size() ? righe[i] + "," : righe[i]);
    lista.push_back(chiusura);
}

void ScriviCmpJson(const TCodMdl& cm, std::vector<std::string>& lista) {
    lista.push_back("{");
    lista.push_back(Membro("codice", StringaJson(cm.cod)));
    lista.push_back(Membro("descrizione", StringaJson(cm.Descr())));
    // Optional members are left out when empty; the others are always written.
    if (!cm.filtro.empty()) lista.push_back(Membro("filtro", StringaJson(cm.filtro)));
    if (!cm.FiltroAux().empty()) lista.push_back(Membro("filtroAux", StringaJson(cm.FiltroAux())));
    lista.push_back(Membro("ha_foto", Bool(cm.ha_foto)));
    lista.push_back(Membro("ha_scheda", Bool(cm.ha_scheda)));
    lista.push_back(Membro("azioni", StringaJson(cm.Azioni())));
    if (!cm.Attributo().empty()) lista.push_back(Membro("attributo", StringaJson(cm.Attributo())));
    // Code A1 with no TipoBitMap gives "A1.dis".
    const std::string immagine = cm.cod + "." + std::string(cm.TipoBitMap().empty() ? "dis" : cm.TipoBitMap());
    lista.push_back(Membro("NomeImmagine", StringaJson(immagine)));
    // Closed without a comma because the translations are the last member of a code object.
    ScriviTraduzioni(cm.Traduzioni(), "  }", lista);
    lista.push_back("}");
}

// The head shared by primary tabs and sub-tabs, up to the translations' "  },".
void ScriviTestaTab(std::int32_t car, std::int32_t val, std::int32_t id, const std::string& descrizione,
                    const TTraduzioni& trad, std::vector<std::string>& lista) {
    lista.push_back("{");
    lista.push_back("\"Car\":" + IntToAnsi(car) + ",");
    lista.push_back("\"Val\":" + IntToAnsi(val) + ",");
    lista.push_back("\"Index\":" + IntToAnsi(id) + ",");
    lista.push_back("\"Descrizione\":" + StringaJson(descrizione) + ",");
    // Closed with a comma because the tab object goes on with its secondarie or Codici member.
    ScriviTraduzioni(trad, "  },", lista);
}

void ScriviSecJson(const std::vector<std::unique_ptr<TVistiSec>>& figli, std::vector<std::string>& lista) {
    lista.push_back("\"secondarie\":");
    lista.push_back("[");
    for (std::size_t i = 0; i < figli.size(); ++i) {
        // The comma goes on its own line between elements, never after the last.
        if (i > 0) lista.push_back(",");
        figli[i]->ScriviJson(lista);
    }
    lista.push_back("]");
}

}  // namespace

std::string StringaJson(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 2);
    r += '"';
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = SequenzaUtf8(s, i);
        // Only the one byte is replaced and skipped, so the next byte is examined again and may
        // start a valid sequence.
        if (n == 0) {
            r += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no valid sequence
            ++i;
            continue;
        }
        // Multi-byte sequences are copied unchanged; JSON allows non-ASCII text as is.
        if (n > 1) {
            r.append(s.substr(i, n));
        } else if (c == '"') {
            r += "\\\"";
        } else if (c == '\\') {
            r += "\\\\";
        } else if (c == '\n') {
            r += "\\n";
        } else if (c == '\r') {
            r += "\\r";
        } else if (c == '\t') {
            r += "\\t";
        } else if (c == '\b') {
            r += "\\b";
        } else if (c == '\f') {
            r += "\\f";
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            r += buf;
        } else {
            r += static_cast<char>(c);
        }
        i += n;
    }
    r += '"';
    return r;
}

void TListaCodici::ScriviListaCmpJson(std::vector<std::string>& lista) const {
    lista.push_back("\"Codici\":");
    lista.push_back("[");
    for (std::size_t i = 0; i < m_Codici.size(); ++i) {
        if (i > 0) lista.push_back(",");
        ScriviCmpJson(*m_Codici[i], lista);
    }
    lista.push_back("]");
}

void TVistiPri::ScriviJson(std::vector<std::string>& lista) const {
    ScriviTestaTab(m_CarPri, m_ValPri, m_IndexPri, desValPriOri, m_traduzioni, lista);
    // A tab with children writes only its secondarie, a leaf only its Codici, never both.
    if (HaFigli())
        ScriviSecJson(m_Figli, lista);
    else
        m_ListaCodici.ScriviListaCmpJson(lista);
    lista.push_back("}");
}

void TVistiSec::ScriviJson(std::vector<std::string>& lista) const {
    ScriviTestaTab(m_CarSec, m_ValSec, m_IndexSec, desValSecOri, m_traduzioni, lista);
    if (HaFigli())
        ScriviSecJson(m_Figli, lista);
    else
        m_ListaCodici.ScriviListaCmpJson(lista);
    lista.push_back("}");
}

void TGestore::ScriviGestJson(std::vector<std::string>& lista) const {
    lista.push_back("{");
    lista.push_back("\"primaria\":");
    lista.push_back("[");
    for (std::size_t i = 0; i < m_Primarie.size(); ++i) {
        if (i > 0) lista.push_back(",");
        // Each primary writes its whole subtree through the recursive ScriviJson of its sub-tabs.
        m_Primarie[i]->ScriviJson(lista);
    }
    lista.push_back("]");
    lista.push_back("}");
}

}  // namespace sorvi
