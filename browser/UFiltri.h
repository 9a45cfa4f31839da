// TSorviFiltri: the two-level list of characteristics and their values handed
// to the host (ISorviFiltri), and its entries, TCodiceCaratt.
//
// Texts are UTF-8 inside and answered as UTF-8 (Desc, Nome): the pointer is the
// entry's own text, valid until that entry changes or is removed, or the list
// is freed - longer than the host's contract asks (until its next text call).
//
// Counts: a list from Crea starts at 1 and is handed to the receiver without a
// further reference; its last Release frees it with every entry. A value list
// belongs to its entry: DammiValori hands it out without a reference, the
// receiver does not release it, and it is freed with its entry whatever its
// count (its own Release never frees it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sorvi/ItfSorvi.h"

namespace sorvi {

class TSorviFiltri;

// Frees a value list whatever its count (used by its owning entry).
struct LiberaValori {
    void operator()(TSorviFiltri* valori) const;
};

// One characteristic, or one value, of a TSorviFiltri.
class TCodiceCaratt {
public:
    // An entry with its empty value list (a list of values: IsCaratt 0).
    TCodiceCaratt(std::int32_t codice, std::string desprinc, std::string deslingua);
    TCodiceCaratt(const TCodiceCaratt&) = delete;
    TCodiceCaratt& operator=(const TCodiceCaratt&) = delete;

    std::int32_t m_codice;    // code of the characteristic or value
    std::string m_desprinc;   // untranslated description
    std::string m_deslingua;  // description in the list's active language

    // The values of this characteristic, owned by the entry.
    TSorviFiltri& Valori() const { return *m_valori; }

private:
    std::unique_ptr<TSorviFiltri, LiberaValori> m_valori;
};

class TSorviFiltri final : public ISorviFiltri {
public:
    // A new, empty list of characteristics with a count of 1; the caller owns
    // that reference (hand it to the host, or Release it).
    static TSorviFiltri* Crea();

    // Appends a new entry (with its empty value list) and answers it; the
    // list owns it.
    TCodiceCaratt* AggiungiFiltro(std::int32_t codice, std::string desprinc, std::string deslingua);
    // The first entry with that code; nil when none (linear search).
    TCodiceCaratt* TrovaCodice(std::int32_t codice) const;
    // The entry at position i (from 0); nil out of range.
    TCodiceCaratt* CodiceCaratt(int i) const;
    // Removes and frees the entry at position i (and its value list); nothing
    // out of range. Pointers the host holds into that entry die with it.
    void EliminaFiltro(int i);
    int Conta() const { return static_cast<int>(m_listaCodici.size()); }

    // Whether this is a list of characteristics (true) or of values (false).
    bool IsListaCaratt() const { return m_iscaratt; }
    void SettaIsCaratt(bool valore) { m_iscaratt = valore; }

    // ---- ISorviFiltri (every method answers its neutral value on an error, logged)
    // 0; obj is not written.
    HRESULT SORVI_STDCALL QueryInterface(const GUID& iid, void** obj) override;
    ULONG SORVI_STDCALL AddRef() override;
    // The new count; a list from Crea is freed at 0.
    ULONG SORVI_STDCALL Release() override;
    std::int32_t SORVI_STDCALL IsCaratt() override;
    // -1 out of range.
    std::int32_t SORVI_STDCALL Codice(std::int32_t i) override;
    // The language description, UTF-8; "" out of range.
    const char* SORVI_STDCALL Desc(std::int32_t i) override;
    std::int32_t SORVI_STDCALL Count() override;
    // The value list of entry i, no reference added; nil on a value list or out of range.
    ISorviFiltri* SORVI_STDCALL DammiValori(std::int32_t i) override;
    // The untranslated description, UTF-8; "" out of range.
    const char* SORVI_STDCALL Nome(std::int32_t i) override;

private:
    friend struct LiberaValori;
    friend class TCodiceCaratt;
    TSorviFiltri(bool iscaratt, bool diUnaVoce) : m_iscaratt(iscaratt), m_diUnaVoce(diUnaVoce) {}
    ~TSorviFiltri() = default;

    std::int32_t m_ref = 1;
    std::vector<std::unique_ptr<TCodiceCaratt>> m_listaCodici;
    bool m_iscaratt;
    bool m_diUnaVoce;  // a value list: freed only by its entry
};

}  // namespace sorvi
