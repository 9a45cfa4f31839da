// The favourites file saved with its Nth file step failing (FileAtomico's
// fault seam): the old file stays whole, the save says it failed, and no
// temporary file is left; once nothing fails the new file is in place.
#include <cerrno>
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

struct GuastoPasso {
    static inline int soglia = 0, contati = 0;
    static inline bool scattato = false;
    // The errno of the planned step: odd steps an I/O error, even ones a full disk.
    static int Passo(const char*) {
        if (soglia <= 0 || scattato || ++contati < soglia) return 0;
        scattato = true;
        return soglia % 2 ? EIO : ENOSPC;
    }
};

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

    test::ImpostaGuastoFile(&GuastoPasso::Passo);
    PerOgniGuasto([&](int n) {
        SostituisciFile(file, vecchio);
        GuastoPasso::soglia = n;
        GuastoPasso::contati = 0;
        GuastoPasso::scattato = false;
        bool riuscita = false;
        try {
            riuscita = pref.SalvaSuFile(file);
        } catch (const std::system_error&) {
        }
        GuastoPasso::soglia = 0;
        const std::string ora = LeggiTutto(file);
        EXPECT_EQ(ora, riuscita ? nuovo : vecchio);
        EXPECT_THAT(Estranei(cartella, file), ::testing::IsEmpty());
        if (!GuastoPasso::scattato) { EXPECT_TRUE(riuscita); }
        return GuastoPasso::scattato;
    });
    test::ImpostaGuastoFile(nullptr);
}

}  // namespace
}  // namespace sorvi::prova
