// The interface of the generic-prices library "Covantri.dll".
#pragma once

#include <cstddef>
#include <cstdint>

#include "sorvi/ComBase.h"
#include "sorvi/ItfSorvi.h"

namespace sorvi {

// Sizes of the buffers ICovantri writes into, terminating zero included.
inline constexpr std::size_t DimCodiceCovantri = 51;         // 8-bit characters
inline constexpr std::size_t DimTestoCovantri = 256;         // UTF-16 code units
inline constexpr std::size_t DimSostituzioneCovantri = 1025;  // 8-bit characters

// The interface of the generic-prices library, asked of its own
// get_InstanceByName as "ICovantri". Shared with the stand-in library.
// 8-bit texts are Windows-1252; wide buffers are UTF-16. No slot may move.
class ICovantri : public IUnknown {
public:
    virtual std::int32_t SORVI_STDCALL Riservato3() = 0;  // 3..5: never called
    virtual std::int32_t SORVI_STDCALL Riservato4() = 0;
    virtual std::int32_t SORVI_STDCALL Riservato5() = 0;
    // 6: sets the prices of the codes of codici (through SettaPrezzo) for the
    // price band Fascia. Its answer is not examined.
    virtual std::int32_t SORVI_STDCALL AggiornaPrezzi(const char* Fascia, ISorviCodici* codici) = 0;
    // 7: the number of the library's entries.
    virtual std::int32_t SORVI_STDCALL Conta() = 0;
    // 8: entry i (0..Conta-1) into the buffers: codice DimCodiceCovantri
    // chars, descrizione and valore DimTestoCovantri units each, zero-terminated
    // within them; valore is the generic value the entry belongs to. 1 when
    // written.
    virtual std::int32_t SORVI_STDCALL Elemento(std::int32_t i, char* codice, char16_t* descrizione, double* prezzo,
                                                char16_t* valore) = 0;
    // 9: the substitution text of codice into testo (DimSostituzioneCovantri
    // chars, zero-terminated); 1 when a text was written.
    virtual std::int32_t SORVI_STDCALL TipoSostituzione(const char* codice, char* testo) = 0;

protected:
    ~ICovantri() = default;  // freed through Release only
};

}  // namespace sorvi
