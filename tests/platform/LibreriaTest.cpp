/*
 * Checks the library loader: Windows-style names map to shared-object names, a missing library
 * fails with an error text and no symbols, and a library lying beside the program loads.
 */
#include <gtest/gtest.h>

#include "platform/Libreria.h"

using namespace sorvi;

TEST(Libreria, MapsDllNames) {
    const std::pair<const char*, const char*> casi[] = {
        {"orvane.dll", "liborvane.so"},
        {"Covantri.DLL", "libCovantri.so"},
        {"libx.so", "libx.so"},
        {".dll", ".dll"},
        {"/opt/a/b.so", "/opt/a/b.so"},
    };
    // A bare ".dll" and names already ending in ".so" pass through unchanged.
    for (auto [in, out] : casi) EXPECT_EQ(NomeLibreriaPiattaforma(in), out) << in;
}

TEST(Libreria, MissingLibraryIsReported) {
    Libreria l;
    EXPECT_FALSE(l.Carica("nonesiste.dll"));
    EXPECT_FALSE(l.Caricata());
    EXPECT_FALSE(l.Errore().empty());
    EXPECT_EQ(l.Simbolo("x"), nullptr);
}

TEST(Libreria, FindsStandInBesideProgram) {
    Libreria l;
    ASSERT_TRUE(l.Carica("orvane.dll")) << l.Errore();
    EXPECT_NE(l.Simbolo("get_InstanceByName"), nullptr);
}
