// The one rule for a code: characters of UTF-8 text up to the limit; bytes
// that are not UTF-8 are outside it however few characters they seem to be.
#include <gtest/gtest.h>

#include <string>

#include "foundation/LimiteCodice.h"

using namespace sorvi;

TEST(LimiteCodice, CountsCharactersOfUtf8TextOnly) {
    std::string lettere;
    for (std::size_t i = 0; i < LunghezzaMassimaCodice; ++i) lettere += "\xC3\xA8";
    struct Caso {
        const char* nome;
        std::string codice;
        std::string rifiuto;  // empty: within the rule
    } const casi[] = {
        {"empty", "", ""},
        {"at the limit", std::string(LunghezzaMassimaCodice, 'A'), ""},
        {"two-byte letters at the limit", lettere, ""},
        {"one past", std::string(LunghezzaMassimaCodice + 1, 'A'), "Codice di 256 caratteri, oltre il limite di 255"},
        {"continuation bytes", "J" + std::string(100000, '\x80'), CodiceNonUtf8},
        {"1001 bytes", "J" + std::string(1000, '\xBF'), CodiceNonUtf8},
        {"an 8-bit letter", "K\xE8", CodiceNonUtf8},
        {"a cut letter", "K\xC3", CodiceNonUtf8},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(CodiceOltreLimite(c.codice), c.rifiuto);
        EXPECT_EQ(CodiceEntroLimite(c.codice), c.rifiuto.empty());
    }
}
