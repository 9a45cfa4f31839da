/*
 * Applies the code-length rule: a code passes when it is UTF-8 and has at most
 * LunghezzaMassimaCodice characters; the refusal text tells which test failed.
 */
#include "foundation/LimiteCodice.h"

#include "platform/CodePage.h"

namespace sorvi {

bool CodiceEntroLimite(std::string_view codice) {
    return CaratteriUtf8(codice) <= LunghezzaMassimaCodice && IsUtf8(codice);
}

std::string CodiceOltreLimite(std::string_view codice) {
    if (!IsUtf8(codice)) return CodiceNonUtf8;
    const std::size_t caratteri = CaratteriUtf8(codice);
    if (caratteri <= LunghezzaMassimaCodice) return {};
    return "Codice di " + std::to_string(caratteri) + " caratteri, oltre il limite di " +
           std::to_string(LunghezzaMassimaCodice);
}

}  // namespace sorvi
