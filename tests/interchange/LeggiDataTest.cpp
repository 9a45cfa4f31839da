// The date of a whole-list text file: the Italian form, two-digit years in
// the usual window, a time with or without seconds, and what is no date.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "interchange/LeggiData.h"

namespace sorvi::prova {
namespace {

TEST(LeggiDataItaliana, ReadsTheItalianFormAndRefusesTheRest) {
    const struct {
        const char* testo;
        const char* attesa;  // "YYYY-MM-DD HH:MM:SS"; nullptr: no date
    } casi[] = {
        {"31/12/2024", "2024-12-31 00:00:00"},
        {"31/12/2024 10:20:30", "2024-12-31 10:20:30"},
        {"31/12/2024 10:20", "2024-12-31 10:20:00"},
        {"31/12/24", "2024-12-31 00:00:00"},
        {"1/2/00 7:05", "2000-02-01 07:05:00"},
        {"01/01/49", "2049-01-01 00:00:00"},
        {"01/01/50", "1950-01-01 00:00:00"},
        {"15/06/99 23:59:59", "1999-06-15 23:59:59"},
        {"29/02/24", "2024-02-29 00:00:00"},
        {"29/02/2023", nullptr},
        {"31/02/2024", nullptr},
        {"31/12/2024 10", nullptr},
        {"31/12/2024 10:", nullptr},
        {"31/12/2024 10:20:", nullptr},
        {"31/12/2024 10:20:30:40", nullptr},
        {"31/12/2024 24:00", nullptr},
        {"31/12/2024 10:60", nullptr},
        {"31/12/2024x", nullptr},
        {"31/12/20245", nullptr},
        {"2024-12-31", nullptr},
        {"", nullptr},
    };
    for (const auto& c : casi) {
        const std::optional<DataOra> d = LeggiDataItaliana(c.testo);
        if (!c.attesa) {
            EXPECT_FALSE(d) << c.testo;
            continue;
        }
        ASSERT_TRUE(d) << c.testo;
        EXPECT_EQ(DataOraInTesto(*d).substr(0, 19), c.attesa) << c.testo;
    }
}

}  // namespace
}  // namespace sorvi::prova
