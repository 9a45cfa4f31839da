/*
 * Reads the rows of attributi into an attribute list and serves each attribute to the host. The
 * TAttributi constructor makes one TAttributo per row and keeps it in m_lista. Each attribute
 * points back to its list, so DescW follows whatever language SetIdLingua last chose. Name, Desc
 * and FontName convert into buffers owned by the attribute. Spezza is a standalone parser for
 * length-prefixed code fields, where lengths count UTF-8 characters.
 */
#include "foundation/UAttributi.h"

#include <limits>

#include "foundation/UnitQrListino.h"
#include "foundation/Variant.h"
#include "platform/CodePage.h"

namespace sorvi {

namespace {

// Desc answers at most this many bytes, terminator included.
constexpr std::size_t MaxDesc = 1024;

// Bytes taken by the first n characters of s from byte pos on (all of the
// rest when it holds fewer).
std::size_t ByteDiCaratteri(const std::string& s, std::size_t pos, std::size_t n) {
    // Each step takes one lead byte and then skips the continuation bytes (10xxxxxx). For s =
    // "aè:", where è is two bytes, pos 0 and n 2 give i = 1 and then 3, so the answer is 3.
    std::size_t i = pos;
    while (i < s.size() && n > 0) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --n;
    }
    return i - pos;
}

// A length made of decimal digits only; false for anything else.
bool LeggiLunghezza(std::string_view cifre, std::size_t& n) {
    if (cifre.empty()) return false;
    n = 0;
    for (char c : cifre) {
        if (c < '0' || c > '9') return false;
        // Refuses the digit before n * 10 + 9 could pass the size_t maximum, so an overlong digit
        // string answers false instead of wrapping.
        if (n > (std::numeric_limits<std::size_t>::max() - 9) / 10) return false;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

std::int32_t Intero32(const Variant& v) { return static_cast<std::int32_t>(v.AsInteger()); }

}  // namespace

std::string TAttributo::DescW() const {
    const int id = m_Contenitore ? m_Contenitore->GetIdLingua() : 0;
    // A position outside 1..MaxLingue goes straight to the base legend. That includes 0, which is
    // what an attribute without a container gets. An empty translation also falls back to the base
    // legend.
    const std::string& tradotta = id >= 1 && id <= MaxLingue ? m_legende[id] : m_legenda;
    return tradotta.empty() ? m_legenda : tradotta;
}

HRESULT TAttributo::QueryInterface(const GUID&, void** obj) {
    if (!obj) return E_POINTER;
    *obj = static_cast<ISorviAttributeApparence*>(this);
    return S_OK;
}

// The three text answers never throw into the host: on failure they answer an
// empty text.
const char* TAttributo::Name() {
    try {
        bufName_ = Utf8ToAnsi(m_codice);
    } catch (...) {
        bufName_.clear();
    }
    return bufName_.c_str();
}

const char* TAttributo::Desc() {
    try {
        // Cutting to MaxDesc - 1 bytes leaves room for the terminator inside the 1024-byte limit.
        bufDesc_ = std::string(TagliaUtf8(DescW(), MaxDesc - 1));
    } catch (...) {
        bufDesc_.clear();
    }
    return bufDesc_.c_str();
}

const char* TAttributo::FontName() {
    try {
        bufFontName_ = Utf8ToAnsi(m_FontName);
    } catch (...) {
        bufFontName_.clear();
    }
    return bufFontName_.c_str();
}

TAttributi::TAttributi(TBraskQuery2& q, int idLingua) : m_IdLingua(idLingua) {
    // When q has no SQL text object, q is opened with whatever text it already has. Otherwise the
    // select is appended, not substituted.
    if (TLineeSQL* sql = q.SQL()) sql->Add("Select * from attributi");
    q.Open();
    while (!q.Eof()) {
        auto a = std::make_unique<TAttributo>(this);
        a->m_codice = q.GetFieldValue("Codice").AsString();
        a->m_FontName = q.GetFieldValue("FontName").AsString();
        a->m_legenda = q.GetFieldValue("Descrizione").AsString();
        // A Null column leaves the member's default: -1 for sizes and colours, false for styles.
        if (Variant v = q.GetFieldValue("FontSize"); !v.IsNull()) a->m_FontSize = Intero32(v);
        if (Variant v = q.GetFieldValue("FontColor"); !v.IsNull()) a->m_FontColor = Intero32(v);
        if (Variant v = q.GetFieldValue("FontBold"); !v.IsNull()) a->m_FontBold = v.AsBoolean();
        if (Variant v = q.GetFieldValue("FontItalic"); !v.IsNull()) a->m_FontItalic = v.AsBoolean();
        if (Variant v = q.GetFieldValue("FontUnderline"); !v.IsNull()) a->m_FontUnderline = v.AsBoolean();
        if (Variant v = q.GetFieldValue("FontStrike"); !v.IsNull()) a->m_FontStrike = v.AsBoolean();
        if (Variant v = q.GetFieldValue("BackgroundColor"); !v.IsNull()) a->m_BackColor = Intero32(v);
        // Reads columns Descr1 to DescrMaxLingue; a Null one leaves that legend empty.
        for (int i = 1; i <= MaxLingue; ++i)
            if (Variant v = q.GetFieldValue("Descr" + std::to_string(i)); !v.IsNull()) a->m_legende[i] = v.AsString();
        m_lista.push_back(std::move(a));
        q.Next();
    }
}

TAttributo* TAttributi::Item(int i) const {
    return i >= 0 && i < Count() ? m_lista[static_cast<std::size_t>(i)].get() : nullptr;
}

TAttributo* TAttributi::ItemByCode(const std::string& cod) const {
    for (const auto& a : m_lista)
        if (a->m_codice == cod) return a.get();
    return nullptr;
}

void TAttributi::Spezza(const std::string& campo, std::vector<std::string>& lista) {
    if (campo.empty()) return;
    // The prefix is skipped as one character, so a multibyte prefix is skipped whole.
    std::size_t pos = ByteDiCaratteri(campo, 0, 1);  // the prefix character
    while (pos < campo.size()) {
        const std::size_t dp = campo.find(':', pos);
        if (dp == std::string::npos) break;
        std::size_t n = 0;
        // For "#3:abc2:de": pos 1, dp 2 and n 3 push "abc" and set pos 6. Then dp 7 and n 2 push
        // "de" and set pos 10, which ends the loop. A missing ":" also stops the split.
        if (!LeggiLunghezza(std::string_view(campo).substr(pos, dp - pos), n)) break;
        // When fewer than n characters remain, the item takes the rest of the field.
        const std::size_t byte = ByteDiCaratteri(campo, dp + 1, n);
        lista.push_back(campo.substr(dp + 1, byte));
        pos = dp + 1 + byte;
    }
}

}  // namespace sorvi
