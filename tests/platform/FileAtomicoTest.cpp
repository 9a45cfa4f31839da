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
        EXPECT_EQ(Modo(dir.File("link")) & 07777, 0604u) << "a link's target gives its mode";
    }
    std::size_t file = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Percorso())) ++file;
    EXPECT_EQ(file, 5u) << "no temporary file is left";
}

// A file replaced at a link, by either helper, keeps the permissions of the
// file the link named, never the wider ones a new file gets; a link to
// nothing or to no regular file gives the usual mode.
TEST(SostituzioneFile, AtALinkTheNewFileKeepsTheModeOfWhatWasThere) {
    struct Maschera {
        mode_t prima = ::umask(022);
        ~Maschera() { ::umask(prima); }
    } maschera;
    struct Caso {
        const char* nome;
        mode_t bersaglio;  // 0: the link names nothing; S_IFIFO: a FIFO
        mode_t atteso;
    };
    const Caso casi[] = {
        {"privato", 0600, 0600},
        {"gruppo", 0640, 0640},
        {"sola-lettura", 0400, 0400},
        {"nessuno", 0, 0644},
        {"fifo", S_IFIFO, 0644},
    };
    for (const bool rifatto : {false, true}) {
        for (const Caso& k : casi) {
            SCOPED_TRACE(std::string(k.nome) + (rifatto ? " (remade)" : " (replaced)"));
            CartellaProva dir;
            const std::string bersaglio = dir.File("bersaglio"), link = dir.File("sorvi.ini");
            if (k.bersaglio == S_IFIFO) {
                ASSERT_EQ(::mkfifo(bersaglio.c_str(), 0600), 0);
            } else if (k.bersaglio != 0) {
                dir.Scrivi("bersaglio", "vecchio");
                ASSERT_EQ(::chmod(bersaglio.c_str(), k.bersaglio), 0);
            }
            ASSERT_EQ(::symlink(bersaglio.c_str(), link.c_str()), 0);
            if (rifatto) {
                const FileRifatto f(link);
            } else {
                SostituisciFile(link, "nuovo");
            }
            EXPECT_TRUE(S_ISREG(Modo(link)));
            EXPECT_EQ(Modo(link) & 07777, k.atteso);
            if (k.bersaglio != 0 && k.bersaglio != S_IFIFO) {
                EXPECT_EQ(CartellaProva::Leggi(bersaglio), "vecchio");
                EXPECT_EQ(Modo(bersaglio) & 07777, k.bersaglio);
            }
        }
    }
}

}  // namespace
}  // namespace sorvi::prova
