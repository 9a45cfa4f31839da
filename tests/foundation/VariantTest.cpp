/*
 * Tests for sorvi::Variant: the As* readers convert between kinds, while the typed accessors read
 * the stored kind as it is.
 */
#include <gtest/gtest.h>

#include "foundation/Variant.h"

using sorvi::Variant;

// AsInteger rounds a double (2.5 gives 3) and parses a blank-padded integer, but gives 0 for
// "3,25", which AsFloat reads with its comma. AsString writes true as "True" and returns strings
// unchanged.
TEST(Variant, ConvertingReaders) {
    struct Caso {
        Variant v;
        std::int64_t i;
        double f;
        std::string s;
    };
    const Caso casi[] = {
        {Variant(), 0, 0, ""},
        {Variant(true), 1, 1, "True"},
        {Variant(42), 42, 42, "42"},
        {Variant(2.5), 3, 2.5, "2.5"},
        {Variant(" 17 "), 17, 17, " 17 "},
        {Variant("3,25"), 0, 3.25, "3,25"},
        {Variant("x"), 0, 0, "x"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(c.v.AsInteger(), c.i) << c.s;
        EXPECT_DOUBLE_EQ(c.v.AsFloat(), c.f) << c.s;
        EXPECT_EQ(c.v.AsString(), c.s);
    }
}

TEST(Variant, KindsAreKept) {
    EXPECT_TRUE(Variant().IsNull());
    EXPECT_EQ(Variant(sorvi::Blob{1, 2}).tipo(), Variant::Tipo::Blob);
    EXPECT_EQ(Variant(sorvi::DataOra{1.5}).Data().giorni, 1.5);
    // Testo does not convert: asking an int Variant for its text throws std::bad_variant_access.
    EXPECT_THROW((void)Variant(1).Testo(), std::bad_variant_access);
}

