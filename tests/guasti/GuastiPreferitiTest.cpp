// The favourites file saved with its Nth file step failing (FileAtomico's
// fault seam): the old file stays whole, the save says it failed, and no
// temporary file is left; once nothing fails the new file is in place.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "browser/UPreferiti.h"
#include "browser/filtroNew.h"
#include "platform/FileAtomico.h"
#include "tests/guasti/Guasti.h"

namespace sorvi::prova {
namespace {

std::string LeggiTutto(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Guasti, FavouritesSave) {
    const std::string cartella = Cartella() + "pref/";
    std::filesystem::create_directories(cartella);
    const std::string file = cartella + "preferiti";
    TGestore g(nullptr, false, false, SorgentiListini{});
    TLinguetteTemporanee& pref = g.LinguettePreferiti();
    pref.Add("Uno", 0);
    ASSERT_TRUE(pref.SalvaSuFile(file));
    const std::string vecchio = LeggiTutto(file);
    pref.Add("Due", 1);
    ASSERT_TRUE(pref.SalvaSuFile(cartella + "atteso"));
    const std::string nuovo = LeggiTutto(cartella + "atteso");
    std::filesystem::remove(cartella + "atteso");

    GuastoPasso guasto;
    PerOgniGuasto([&](int n) {
        SostituisciFile(file, vecchio);
        guasto.Pianifica(n);
        bool riuscita = false;
        try {
            riuscita = pref.SalvaSuFile(file);
        } catch (const std::system_error&) {
        }
        const bool scattato = guasto.Pianifica(0);
        const std::string ora = LeggiTutto(file);
        EXPECT_EQ(ora, riuscita ? nuovo : vecchio);
        EXPECT_THAT(Estranei(cartella, file), ::testing::IsEmpty());
        if (!scattato) { EXPECT_TRUE(riuscita); }
        return scattato;
    });
}

}  // namespace
}  // namespace sorvi::prova
