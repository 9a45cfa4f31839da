// The code lists handed to the host: TSorviCodici (ISorviCodici) and
// TSorviCodiciGenerici (ISorviCodiciGenerici), with their entries,
// TCodiceListino. The container, the tab manager's search and the code-search
// window fill them; the objects only hold and answer.
//
// Texts: every field is UTF-8 inside. What the host reads:
// - Codice, Azioni, Filtro, Attributo, GetUserData, DesPri, DesSec and
//   CodiceView answer 8-bit texts in the system code page (Windows-1252, a
//   character it lacks as "?");
// - Desc, Traduzione, DescrizioneCarattGen and DescrizioneValoreGen answer UTF-8.
// Lifetime of a text answered: CodiceView, Traduzione and Desc answered from
// a translation share one holder, valid until the next of those three calls
// on the list or its release; every other text stays valid until the list is
// freed or the filler changes that field.
//
// Counts: a list from Crea starts at 1 and is handed to the receiver without
// a further reference; its last Release frees it with every entry. The filter
// list of a generic list carries one reference of the list and one more for
// each GetFiltri, so each receiver releases it once, in any order.
//
// A code list keeps an uncounted pointer to the container that made it and
// must not outlive it (it is read in compatibility mode only).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sorvi/ItfSorvi.h"
#include "browser/filtroNew.h"
#include "foundation/ULingueMot.h"

namespace sorvi {

class TDMMain;
class TListaCarattGenerici;
class TSorviContainer;
class TSorviFiltri;

// ---- The container seam -----------------------------------------------------------

// How a list reaches the data module of list IdListino of its container: the
// container installs it; nil answers "no data module". Without it (the
// default) Desc never translates.
using DMMainDelContainerFn = TDMMain* (*)(TSorviContainer* container, int IdListino);
void ImpostaDMMainDelContainer(DMMainDelContainerFn fn);

// ---- One code -----------------------------------------------------------------

class TCodiceListino {
public:
    // An entry of price list id with the defaults: no texts, tab -1, legacy
    // codes -1, no sheet or photo, active in the model, price 0. With a data
    // module also an empty list of generic characteristics on it (which reads
    // the group "GENERICI": its statement error propagates).
    TCodiceListino(std::int32_t id, TDMMain* DMMainLoc);
    ~TCodiceListino();
    TCodiceListino(const TCodiceListino&) = delete;
    TCodiceListino& operator=(const TCodiceListino&) = delete;

    std::string m_codice;
    std::string m_descrizione;  // the description shown
    std::int32_t m_IdLinguetta = -1;
    std::string m_desvalpri_old, m_desvalsec_old;  // legacy: nothing fills them
    std::int32_t m_carpri_old = -1, m_valpri_old = -1, m_carsec_old = -1, m_valsec_old = -1;
    bool m_ha_scheda = false;
    bool m_ha_foto = false;
    bool m_is_attivo_in_modello = true;
    TUser m_user;  // user fields 1..5
    std::string m_azioni;
    std::string m_filtro;
    std::int32_t m_id_listino;
    std::string m_descrizione_ori;
    TTraduzioni m_traduzioni;  // languages 1..10
    std::string m_attributo;
    bool m_isgenerico = false;
    bool m_isogivo = false;
    std::unique_ptr<TListaCarattGenerici> m_FiltriGenerici;  // nil without a data module
    double m_prezzo = 0.0;

private:
    friend class TSorviCodici;
    enum CampoAnsi { caCodice, caAzioni, caFiltro, caAttributo, caUser1, caNumero = caUser1 + TUser::Numero };
    // The Windows-1252 text of a field for the host: the field itself when it
    // is plain ASCII, else a copy kept until the field changes.
    const char* Ansi(CampoAnsi campo, const std::string& utf8) const;

    struct CopiaAnsi {
        std::string fonte, ansi;
    };
    mutable std::unique_ptr<std::array<CopiaAnsi, caNumero>> m_ansi;  // made on the first non-ASCII text
};

// ---- The lists ----------------------------------------------------------------

// A list of codes. Implements the generic slots too (answering from the
// entries' generic characteristics; GetFiltri nil), so that the generic list
// can derive from it with one slot table; it is handed out as ISorviCodici.
class TSorviCodici : public ISorviCodiciGenerici {
public:
    // A new, empty list with a count of 1, made by container (nil for none;
    // not counted). The caller owns that reference.
    static TSorviCodici* Crea(TSorviContainer* container);

    // Appends an entry the list takes over; answers it.
    TCodiceListino* Aggiungi(std::unique_ptr<TCodiceListino> codice);
    // The entry at position i (from 0); nil out of range.
    TCodiceListino* CodiceListino(int i) const;
    int Conta() const { return static_cast<int>(m_listaCodici.size()); }
    TSorviContainer* Container() const { return m_Container; }

    // ---- ISorviCodici. Every method answers its neutral value on an error
    // (logged) and out of range: "" for texts, -1 for IdListino and
    // IdLinguetta, 0 for flags, 0.0 for Prezzo.
    HRESULT SORVI_STDCALL QueryInterface(const GUID& iid, void** obj) override;  // 0; obj not written
    ULONG SORVI_STDCALL AddRef() override;
    ULONG SORVI_STDCALL Release() override;  // the new count; freed at 0
    const char* SORVI_STDCALL Codice(std::int32_t i) override;
    // In compatibility mode the translation in the host's language of list 0
    // when there is one; else the description shown.
    const char* SORVI_STDCALL Desc(std::int32_t i) override;
    std::int32_t SORVI_STDCALL Count() override;
    const char* SORVI_STDCALL DesPri(std::int32_t i) override;  // always ""
    const char* SORVI_STDCALL DesSec(std::int32_t i) override;  // always ""
    std::int32_t SORVI_STDCALL HaScheda(std::int32_t i) override;
    std::int32_t SORVI_STDCALL HaFoto(std::int32_t i) override;
    std::int32_t SORVI_STDCALL IsAttivoInModello(std::int32_t i) override;
    const char* SORVI_STDCALL GetUserData(std::int32_t i, std::int32_t quale) override;  // "" outside 1..5
    // "" while Processo().NascondiCodici (foundation/ValoriProcesso.h); else the code up to its first "#".
    const char* SORVI_STDCALL CodiceView(std::int32_t i) override;
    const char* SORVI_STDCALL Azioni(std::int32_t i) override;
    std::int32_t SORVI_STDCALL IdListino(std::int32_t i) override;
    std::int32_t SORVI_STDCALL IdLinguetta(std::int32_t i) override;
    // IdLingua 0: the untranslated description; 1..10: that translation;
    // otherwise "" (the holder emptied).
    const char* SORVI_STDCALL Traduzione(std::int32_t i, std::int32_t IdLingua) override;
    const char* SORVI_STDCALL Attributo(std::int32_t i) override;
    std::int32_t SORVI_STDCALL IsGenerico(std::int32_t i) override;
    double SORVI_STDCALL Prezzo(std::int32_t i) override;
    void SORVI_STDCALL SettaPrezzo(std::int32_t i, double prz) override;  // nothing out of range
    std::int32_t SORVI_STDCALL IsOgivo(std::int32_t i) override;
    const char* SORVI_STDCALL Filtro(std::int32_t i) override;

    // ---- The generic slots: 0 or "" when an index is out of range or the
    // code has no generic characteristics. IdTraduzione 0: the untranslated
    // description; any other: the list-language one.
    std::int32_t SORVI_STDCALL ContaCarattGen(std::int32_t IdCodice) override;
    std::int32_t SORVI_STDCALL ContaValoriGen(std::int32_t IdCodice, std::int32_t IdCaratt) override;
    const char* SORVI_STDCALL DescrizioneCarattGen(std::int32_t IdCodice, std::int32_t IdCaratt,
                                                   std::int32_t IdTraduzione) override;
    const char* SORVI_STDCALL DescrizioneValoreGen(std::int32_t IdCodice, std::int32_t IdCaratt,
                                                   std::int32_t IdValore, std::int32_t IdTraduzione) override;
    // Nil: a plain list has no filter list.
    ISorviFiltri* SORVI_STDCALL GetFiltri() override;

protected:
    explicit TSorviCodici(TSorviContainer* container) : m_Container(container) {}
    virtual ~TSorviCodici();

private:
    // The description of entry i in compatibility mode, when it has one.
    const char* DescCompatibilita(const TCodiceListino& c);
    const char* NelBuffer(std::string testo);

    std::vector<std::unique_ptr<TCodiceListino>> m_listaCodici;
    std::int32_t m_ref = 1;
    std::string m_buff;  // CodiceView, Traduzione, Desc from a translation
    TSorviContainer* m_Container;
};

// A list of generic codes with the characteristics and values of them all.
class TSorviCodiciGenerici final : public TSorviCodici {
public:
    // A new, empty list with a count of 1 and an empty filter list; as TSorviCodici::Crea.
    static TSorviCodiciGenerici* Crea(TSorviContainer* container);

    // The filter list the fillers fill (characteristics, each with its values).
    TSorviFiltri& Filtri() const { return *m_sorvifiltri; }

    // The filter list with one reference added for the receiver, who releases
    // it once; it lives until the list and every receiver released it.
    ISorviFiltri* SORVI_STDCALL GetFiltri() override;

private:
    explicit TSorviCodiciGenerici(TSorviContainer* container);
    ~TSorviCodiciGenerici() override;

    TSorviFiltri* m_sorvifiltri;  // one reference held by this list
};

}  // namespace sorvi
