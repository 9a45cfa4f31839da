// The generic characteristics a code carries (TListaCarattGenerici of
// TZuvCaratt of TZuvValore, read from a list's caratt and valori), and the
// generic-prices library "Covantri.dll" with its interface ICovantri.
//
// Texts are UTF-8. Each object is owned by the one above it (a code entry owns
// its TListaCarattGenerici); the data module is not owned and must outlive
// them. A statement error (missing table or column, a list without a
// connection) propagates from the constructors as EDatabaseError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Variant.h"
#include "sorvi/ItfSorvi.h"
#include "sorvi/ComBase.h"
#include "sorvi/ICovantri.h"

namespace sorvi {

class TDMMain;
class TZuvCaratt;

// ---- Generic characteristics ---------------------------------------------------

// One value of a generic characteristic.
class TZuvValore {
public:
    // Reads value Codice from valori of DM; m_Codice is 0 (invalid) when the
    // table has no such row.
    TZuvValore(TDMMain& DM, TZuvCaratt* Caratt, std::int32_t Codice);

    bool IsValid() const { return m_Codice > 0; }
    // id 0: the untranslated description; any other: the list-language one.
    const std::string& Descrizione(int id) const { return id == 0 ? m_DescrizioneOri : m_DescrizioneLingua; }

    std::int32_t m_Codice;
    std::string m_DescrizioneOri;
    std::string m_DescrizioneLingua;  // the untranslated one when the language has none
    TZuvCaratt* m_Caratt;             // the characteristic it belongs to (not owned)
};

// One generic characteristic with the values added to it.
class TZuvCaratt {
public:
    // Reads characteristic Codice from caratt of DM, with no values; m_Codice
    // is 0 (invalid) when the table has no such row.
    TZuvCaratt(TDMMain& DM, std::int32_t Codice);
    TZuvCaratt(const TZuvCaratt&) = delete;
    TZuvCaratt& operator=(const TZuvCaratt&) = delete;

    bool IsValid() const { return m_Codice > 0; }
    // Reads value Codice and appends it when valori holds it (no check for a
    // value already in the list): answers it, owned here; nil otherwise.
    TZuvValore* AddValore(std::int32_t Codice);
    int Conta() const { return static_cast<int>(m_ListaValori.size()); }
    // The value at position i (from 0); nil out of range.
    TZuvValore* GetValore(int i) const;
    // id 0: the untranslated description; any other: the list-language one.
    const std::string& Descrizione(int id) const { return id == 0 ? m_DescrizioneOri : m_DescrizioneLingua; }
    // Whether one of its values has exactly descr (case-sensitive) as its
    // untranslated description.
    bool HaValore(std::string_view descr) const;

    std::int32_t m_Codice;
    std::string m_DescrizioneOri;
    std::string m_DescrizioneLingua;  // the untranslated one when the language has none

private:
    std::vector<std::unique_ptr<TZuvValore>> m_ListaValori;
    TDMMain* m_DM;
};

// The generic characteristics of one code (or of a tag), no two with the same code.
class TListaCarattGenerici {
public:
    // An empty list on DM; reads the code of the group "GENERICI" (IdGruppo).
    explicit TListaCarattGenerici(TDMMain& DM);
    TListaCarattGenerici(const TListaCarattGenerici&) = delete;
    TListaCarattGenerici& operator=(const TListaCarattGenerici&) = delete;

    // The characteristic Codice: the one already in the list, else read and
    // appended when caratt holds it; nil otherwise. Owned here.
    TZuvCaratt* AddCaratt(std::int32_t Codice);
    // The characteristic of the list with that code; nil when none.
    TZuvCaratt* TrovaCaratt(std::int32_t Codice) const;
    int Conta() const { return static_cast<int>(m_ListaCaratt.size()); }
    // The characteristic at position i (from 0); nil out of range.
    TZuvCaratt* GetCaratt(int i) const;
    // Whether any characteristic has a value whose untranslated description is descr.
    bool HaValore(std::string_view descr) const;
    // The code of the row of gruppi described "GENERICI"; 0 when there is none.
    std::int32_t IdGruppo() const { return m_IdGruppo; }

private:
    TDMMain* m_DM;
    std::vector<std::unique_ptr<TZuvCaratt>> m_ListaCaratt;
    std::int32_t m_IdGruppo = 0;
};

// The characteristics and values a tag (UTF-8) names, read from caratt and
// valori of dm: the tag is pairs "characteristic=value" cut at ";" (an empty
// pair ends it); for each pair the characteristic (once, whatever the number
// of its pairs) and, when it exists, the value appended to it.
// Characteristics and values the list does not hold are left out; a pair
// without "=" names a characteristic without a value. The caller owns the list.
std::unique_ptr<TListaCarattGenerici> LeggiTag(TDMMain& dm, std::string_view tag);

// The statement of the codes linked (legami) to a value of every
// characteristic of listaCaratt; one bound parameter per value is appended to
// parametri. Empty when a characteristic has no value (it matches no code).
std::string TestoCodiciPerCaratt(const TListaCarattGenerici& listaCaratt, std::vector<Variant>& parametri);

// ---- The generic-prices library ---------------------------------------------------

// The ICovantri interface of the generic-prices library: a counted copy the
// caller releases, or nil when the library, its export or the interface is
// missing. The first success is cached for the process (the library is loaded
// once and never unloaded); after a failure the next call tries again.
ICovantri* DammiCovantri();

// One entry of the library, read into our texts.
struct ElementoCovantri {
    std::string codice;       // UTF-8 (from the library's 8-bit text)
    std::string descrizione;  // UTF-8 (from UTF-16)
    double prezzo = 0.0;
    std::string valore;  // UTF-8 (from UTF-16): the generic value of the entry
};
// Entry i of cov, or nothing when the library did not write it. Each text is
// cut at the end of its buffer when the library left it without a zero.
std::optional<ElementoCovantri> LeggiElementoCovantri(ICovantri& cov, std::int32_t i);
// The substitution text (UTF-8) of codiceHost (the host's 8-bit text, handed
// to the library unchanged), or nothing when the library wrote none.
std::optional<std::string> TipoSostituzioneCovantri(ICovantri& cov, const char* codiceHost);

namespace test {
// Forgets the cached interface (releasing it) and the library handle (the
// library stays loaded), and loads the library by nome from now on ("" puts
// "Covantri.dll" back).
void ReimpostaCovantri(const std::string& nome = "");
}  // namespace test

}  // namespace sorvi
