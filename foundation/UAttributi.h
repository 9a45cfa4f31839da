// The display attributes of a price list (table attributi): a code, legends in
// the list's languages, font and background. The host reads each one through
// ISorviAttributeApparence.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sorvi/ComBase.h"
#include "foundation/ULingueMot.h"

namespace sorvi {

class TBraskQuery2;
class TAttributi;

// One display attribute as the host sees it. The host never frees it: it
// lives as long as its attribute list, and AddRef/Release do not count.
// Texts handed out stay valid until the next call of the same operation on the
// same attribute, or until the attribute list is freed.
class ISorviAttributeApparence : public IUnknown {
public:
    // The code, zero-terminated, Windows-1252.
    virtual const char* SORVI_STDCALL Name() = 0;
    // The legend in the list's language, zero-terminated UTF-8, at most 1024
    // bytes with the terminator (cut on a character boundary).
    virtual const char* SORVI_STDCALL Desc() = 0;
    // The font name, zero-terminated, Windows-1252; empty when not set.
    virtual const char* SORVI_STDCALL FontName() = 0;
    // Size, colour and background colour; -1 when not set.
    virtual std::int32_t SORVI_STDCALL FontSize() = 0;
    virtual std::int32_t SORVI_STDCALL FontColor() = 0;
    // Font styles: 1 or 0.
    virtual std::int32_t SORVI_STDCALL FontStyleIsBold() = 0;
    virtual std::int32_t SORVI_STDCALL FontStyleIsItalic() = 0;
    virtual std::int32_t SORVI_STDCALL FontStyleIsUnderline() = 0;
    virtual std::int32_t SORVI_STDCALL FontStyleIsStrikeout() = 0;
    virtual std::int32_t SORVI_STDCALL BackColor() = 0;
};

// One attribute, owned by its TAttributi.
class TAttributo final : public ISorviAttributeApparence {
public:
    explicit TAttributo(const TAttributi* contenitore) : m_Contenitore(contenitore) {}
    TAttributo(const TAttributo&) = delete;
    TAttributo& operator=(const TAttributo&) = delete;

    std::string m_codice;        // Codice
    std::string m_legenda;       // Descrizione: the base legend
    TTraduzioni m_legende;       // Descr1..Descr10, empty when Null
    std::string m_FontName;      // empty when not set
    std::int32_t m_FontSize = -1;
    std::int32_t m_FontColor = -1;
    std::int32_t m_BackColor = -1;
    bool m_FontBold = false;
    bool m_FontItalic = false;
    bool m_FontUnderline = false;
    bool m_FontStrike = false;

    // The code (UTF-8).
    const std::string& NameW() const { return m_codice; }
    // The legend at the owner's language position when that is 1..10 and the
    // legend there is not empty; otherwise the base legend.
    std::string DescW() const;
    // The font name (UTF-8).
    const std::string& FontNameW() const { return m_FontName; }

    // ISorviAttributeApparence. QueryInterface hands out the attribute itself
    // for any interface (E_POINTER when obj is null); AddRef answers 2 and
    // Release 1.
    HRESULT SORVI_STDCALL QueryInterface(const GUID& iid, void** obj) override;
    ULONG SORVI_STDCALL AddRef() override { return 2; }
    ULONG SORVI_STDCALL Release() override { return 1; }
    const char* SORVI_STDCALL Name() override;
    const char* SORVI_STDCALL Desc() override;
    const char* SORVI_STDCALL FontName() override;
    std::int32_t SORVI_STDCALL FontSize() override { return m_FontSize; }
    std::int32_t SORVI_STDCALL FontColor() override { return m_FontColor; }
    std::int32_t SORVI_STDCALL FontStyleIsBold() override { return m_FontBold ? 1 : 0; }
    std::int32_t SORVI_STDCALL FontStyleIsItalic() override { return m_FontItalic ? 1 : 0; }
    std::int32_t SORVI_STDCALL FontStyleIsUnderline() override { return m_FontUnderline ? 1 : 0; }
    std::int32_t SORVI_STDCALL FontStyleIsStrikeout() override { return m_FontStrike ? 1 : 0; }
    std::int32_t SORVI_STDCALL BackColor() override { return m_BackColor; }

private:
    const TAttributi* m_Contenitore;  // not owned
    // The texts last handed out by Name, Desc and FontName.
    std::string bufName_, bufDesc_, bufFontName_;
};

// The attributes of a list, in the order of the rows read.
class TAttributi {
public:
    // Adds "Select * from attributi" to q's text, opens it and makes one
    // attribute per row. q stays the caller's; database errors propagate.
    TAttributi(TBraskQuery2& q, int idLingua);
    TAttributi(const TAttributi&) = delete;
    TAttributi& operator=(const TAttributi&) = delete;

    int Count() const { return static_cast<int>(m_lista.size()); }
    // The attribute at i (0..Count-1), or null.
    TAttributo* Item(int i) const;
    // The first attribute whose code equals cod exactly, or null.
    TAttributo* ItemByCode(const std::string& cod) const;
    // The language position whose legends Desc prefers (0 for none).
    int GetIdLingua() const { return m_IdLingua; }
    void SetIdLingua(int id) { m_IdLingua = id; }

    // Splits a field of attribute codes: a one-character prefix, then items
    // written as length, ":", text (lengths count characters). Nothing for an
    // empty field. A length that is not a number stops the split; the items
    // found before it stay in lista.
    static void Spezza(const std::string& campo, std::vector<std::string>& lista);

private:
    std::vector<std::unique_ptr<TAttributo>> m_lista;
    int m_IdLingua = 0;
};

}  // namespace sorvi
