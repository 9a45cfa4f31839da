#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/CartellaProva.h"
#include "platform/FileEsterno.h"

namespace sorvi::prova {
namespace {

// The error a read ends with, 0 when it succeeds.
int Errore(const std::string& file, std::size_t limite) {
    try {
        LeggiFileEsterno(file, limite);
        return 0;
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << "the message names the file";
        return e.code().value();
    }
}

TEST(LeggiFileEsterno, RegularFilesUpToTheLimitOnly) {
    CartellaProva dir;
    const std::string f = dir.Scrivi("a.txt", std::string("ab\0c", 4));
    EXPECT_EQ(LeggiFileEsterno(f, 4), std::string("ab\0c", 4));
    EXPECT_EQ(LeggiFileEsterno(dir.Scrivi("vuoto", ""), 0), "");
    ASSERT_EQ(::symlink(f.c_str(), dir.File("link").c_str()), 0);
    EXPECT_EQ(LeggiFileEsterno(dir.File("link"), 10), std::string("ab\0c", 4)) << "a link to a file is followed";

    struct Caso {
        std::string file;
        std::size_t limite;
        int errore;
    };
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.File("zero").c_str()), 0);
    for (const Caso& k : {
             Caso{f, 3, EFBIG},
             Caso{dir.File("manca"), 10, ENOENT},
             Caso{dir.Percorso(), 10, EINVAL},
             Caso{dir.File("fifo"), 10, EINVAL},  // would block for ever
             Caso{dir.File("zero"), 10, EINVAL},  // would read without end
             Caso{"/dev/null", 10, EINVAL},
         }) {
        EXPECT_EQ(Errore(k.file, k.limite), k.errore) << k.file;
    }
}

// A name inside a folder is removed as a reader of the folder reaches it:
// a link itself, never what it names, and nothing through a link on the way.
TEST(RimuoviFileInCartella, RemovesWhatStandsNeverFollowingALink) {
    CartellaProva dir, fuori;
    const std::string segreto = fuori.Scrivi("x", "segreto");
    const std::string c = dir.Percorso() + "/";
    std::filesystem::create_directories(c + "sotto/cartella");
    dir.Scrivi("sotto/file", "f");
    ASSERT_EQ(::symlink(segreto.c_str(), (c + "sotto/link").c_str()), 0);
    ASSERT_EQ(::mkfifo((c + "sotto/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fuori.Percorso().c_str(), (c + "via").c_str()), 0);
    for (const char* nome : {"sotto/file", "sotto/link", "sotto/fifo", "sotto/manca", "manca/x", "sotto/file/x"}) {
        EXPECT_NO_THROW(RimuoviFileInCartella(c, nome)) << nome;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(c + nome))) << nome;
    }
    // The file reached through the link "via" is no file of the folder.
    EXPECT_NO_THROW(RimuoviFileInCartella(c, "via/x"));
    EXPECT_EQ(CartellaProva::Leggi(segreto), "segreto");
    EXPECT_TRUE(std::filesystem::is_symlink(c + "via"));

    for (const auto& [nome, errore] : {std::pair{"sotto/cartella", EISDIR}, std::pair{"../x", EINVAL}}) {
        try {
            RimuoviFileInCartella(c, nome);
            ADD_FAILURE() << nome;
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), errore) << nome;
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(c + "sotto/cartella"));
}

}  // namespace
}  // namespace sorvi::prova
