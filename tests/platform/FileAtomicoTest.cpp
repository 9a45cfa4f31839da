// Replacing a file at once: whatever stands under the name (a regular file,
// a symbolic link, a FIFO) is replaced by the new regular file; a link is
// never followed and a FIFO never opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/FileAtomico.h"
#include "tests/support/CartellaProva.h"

namespace sorvi::prova {
namespace {

mode_t Modo(const std::string& file) {
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return st.st_mode;
}

TEST(SostituzioneFile, ReplacesWhatStandsUnderTheNameWithoutFollowingIt) {
    CartellaProva dir;
    const std::string fuori = dir.Scrivi("fuori.txt", "fuori");
    ASSERT_EQ(::chmod(fuori.c_str(), 0604), 0);
    ASSERT_EQ(::symlink(fuori.c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const std::string vecchio = dir.Scrivi("vecchio", "vecchio");
    ASSERT_EQ(::chmod(vecchio.c_str(), 0640), 0);

    for (const auto scarico : {SostituzioneFile::Scarico::Disco, SostituzioneFile::Scarico::Nessuno}) {
        for (const char* nome : {"link", "fifo", "vecchio", "nuovo"}) {
            SCOPED_TRACE(nome);
            SostituzioneFile s(dir.File(nome), scarico);
            ASSERT_TRUE(s.Scrivi("dati", 4));
            s.Conferma();
            EXPECT_TRUE(S_ISREG(Modo(dir.File(nome))));
            EXPECT_EQ(CartellaProva::Leggi(dir.File(nome)), "dati");
        }
        EXPECT_EQ(CartellaProva::Leggi(fuori), "fuori");
        EXPECT_EQ(Modo(dir.File("vecchio")) & 07777, 0640u) << "a regular file keeps its mode";
        EXPECT_NE(Modo(dir.File("link")) & 07777, 0604u) << "the mode of a link's target is not taken";
    }
    std::size_t file = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Percorso())) ++file;
    EXPECT_EQ(file, 5u) << "no temporary file is left";
}

}  // namespace
}  // namespace sorvi::prova
