/*
 * Tests the per-user temporary folder that CartellaTemp() returns, at base/sorvi-<uid>/, where the
 * base comes from a hook set with ImpostaBaseCartellaTemp or else from TMPDIR. The fixture gives
 * each test a fresh base and the path it expects. The tests check four things: the folder is
 * created private; a folder, link or file of the wrong kind, mode or owner makes CartellaTemp
 * throw; leftovers of gone processes are removed at first use; and temporaries carry the process
 * id in their names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/CartellaTemp.h"
#include "tests/support/CartellaProva.h"

using namespace sorvi;
using sorvi::prova::CartellaProva;

namespace {

class CartellaTempTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own base, so the expected folder never exists before the test creates
        // it or calls CartellaTemp.
        ImpostaBaseCartellaTemp(base.Percorso());
        atteso = base.Percorso() + "/sorvi-" + std::to_string(::getuid());
    }
    // The hook is emptied again, so a later test without it falls back to TMPDIR.
    void TearDown() override { ImpostaBaseCartellaTemp(""); }
    static struct stat Stato(const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0);
        return st;
    }
    CartellaProva base;
    std::string atteso;
};

}  // namespace

TEST_F(CartellaTempTest, CreatesPrivateFolderEndingWithSlash) {
    mode_t vecchia = ::umask(0);  // even a permissive umask gives 0700
    std::string c = CartellaTemp();
    ::umask(vecchia);
    EXPECT_EQ(c, atteso + "/");
    struct stat st = Stato(atteso);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Masking with 0777 drops the file-type bits, leaving only the permission bits to compare.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // An existing good folder is used again.
    EXPECT_EQ(CartellaTemp(), c);
}

TEST_F(CartellaTempTest, BaseWithFinalSlash) {
    ImpostaBaseCartellaTemp(base.Percorso() + "/");
    EXPECT_EQ(CartellaTemp(), atteso + "/");
}

TEST_F(CartellaTempTest, TakesTmpdirWithoutHook) {
    ImpostaBaseCartellaTemp("");
    const char* vecchio = std::getenv("TMPDIR");
    // The value is copied before setenv, since setenv may invalidate the pointer getenv gave.
    std::string salvato = vecchio ? vecchio : "";
    ::setenv("TMPDIR", base.Percorso().c_str(), 1);
    std::string c = CartellaTemp();
    if (vecchio)
        ::setenv("TMPDIR", salvato.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(c, atteso + "/");
}

TEST_F(CartellaTempTest, FolderWithRightsForOthersIsRefused) {
    // Each mode grants some right to the group or to others, even a lone execute bit as in 0701.
    // The result of mkdir is not checked: from the second mode on the folder already exists, and
    // chmod alone gives it the next mode.
    for (mode_t modo : {0750, 0705, 0777, 0701}) {
        ::mkdir(atteso.c_str(), 0700);
        ASSERT_EQ(::chmod(atteso.c_str(), modo), 0);
        EXPECT_THROW(CartellaTemp(), std::runtime_error) << std::oct << modo;
        // Not silently repaired either.
        EXPECT_EQ(Stato(atteso).st_mode & 0777, modo);
    }
}

TEST_F(CartellaTempTest, LinkInItsPlaceIsRefused) {
    const std::string vera = base.File("altrove");
    ASSERT_EQ(::mkdir(vera.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(vera.c_str(), atteso.c_str()), 0);
    EXPECT_THROW(CartellaTemp(), std::runtime_error);
}

TEST_F(CartellaTempTest, FileInItsPlaceIsRefused) {
    base.Scrivi("sorvi-" + std::to_string(::getuid()), "x");
    EXPECT_THROW(CartellaTemp(), std::runtime_error);
}

TEST_F(CartellaTempTest, FolderOfAnotherUserIsRefused) {
    // Only root may chown a folder to another uid, so other users skip this test.
    if (::getuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_EQ(::mkdir(atteso.c_str(), 0700), 0);
    ASSERT_EQ(::chown(atteso.c_str(), 65534, 65534), 0);
    EXPECT_THROW(CartellaTemp(), std::runtime_error);
}

TEST_F(CartellaTempTest, MissingBaseIsAnError) {
    ImpostaBaseCartellaTemp(base.File("non/esiste"));
    EXPECT_THROW(CartellaTemp(), std::runtime_error);
}

// What a process killed before removing its temporaries leaves goes at the
// next process's first use of the folder: not a live process's, nor the
// fixed files or any name the program's temporaries do not have.
TEST_F(CartellaTempTest, LeftOversOfGoneProcessesGoAtFirstUse) {
    // The child exits at once, and waitpid reaps it, so its pid names a process that no longer
    // exists; the parent (getppid) is alive, and so is this process.
    const pid_t figlio = ::fork();
    if (figlio == 0) ::_exit(0);
    ASSERT_GT(figlio, 0);
    ASSERT_EQ(::waitpid(figlio, nullptr, 0), figlio);
    const std::string morto = std::to_string(figlio), vivo = std::to_string(::getppid()),
                      proprio = std::to_string(::getpid());
    struct Caso {
        std::string nome;
        bool cartella, resta;
    };
    // The first four cases follow the form prefix~pid~eight lowercase hex digits and name the dead
    // pid, so they must go. Every later case must stay: it names a live pid, is a fixed file, has
    // no ~pid~ part, has uppercase or only four hex digits, or has a letter before the pid.
    const Caso casi[] = {
        {"metafile-~" + morto + "~a1b2c3d4.tmp", false, false},
        {"listino.~" + morto + "~a1b2c3d4.sqlite", false, false},
        {".rete_~" + morto + "~a1b2c3d4.part", false, false},
        {"ConvHtml-~" + morto + "~a1b2c3d4", true, false},
        {"metafile-~" + vivo + "~a1b2c3d4.tmp", false, true},
        {"metafile-~" + proprio + "~a1b2c3d4.tmp", false, true},
        {"ConvHtml-~" + vivo + "~a1b2c3d4", true, true},
        {"sorvi.bdm", false, true},
        {"zuvdll.cmp", false, true},
        {"metafile-a1b2c3d4.tmp", false, true},
        {"metafile-~" + morto + "~A1B2C3D4.tmp", false, true},
        {"metafile-~" + morto + "~a1b2.tmp", false, true},
        {"metafile-~x" + morto + "~a1b2c3d4.tmp", false, true},
    };
    ASSERT_EQ(::mkdir(atteso.c_str(), 0700), 0);
    for (const auto& c : casi) {
        const std::string p = atteso + "/" + c.nome;
        if (c.cartella) {
            ASSERT_EQ(::mkdir(p.c_str(), 0700), 0) << c.nome;
            // Each folder case gets a file inside, so a removed folder is checked while it still
            // holds content.
            base.Scrivi("sorvi-" + std::to_string(::getuid()) + "/" + c.nome + "/in.dis", "x");
        } else {
            base.Scrivi("sorvi-" + std::to_string(::getuid()) + "/" + c.nome, "x");
        }
    }
    // The first call on the folder is what clears the leftovers; its return value is not needed
    // here.
    CartellaTemp();
    for (const auto& c : casi) EXPECT_EQ(::access((atteso + "/" + c.nome).c_str(), F_OK) == 0, c.resta) << c.nome;
}

// The temporaries the program makes carry its process and are made afresh.
TEST_F(CartellaTempTest, TemporariesNameTheirProcess) {
    const std::string file = CreaFileTemporaneo("metafile-", ".tmp"), cartella = CreaCartellaTemporanea("ConvHtml-");
    // The third argument names another folder, with its final slash, in place of the temporary
    // folder.
    const std::string altro = CreaFileTemporaneo("listino.", ".sqlite", base.Percorso() + "/");
    EXPECT_EQ(file.rfind(atteso + "/metafile-~", 0), 0u);
    EXPECT_EQ(cartella.rfind(atteso + "/ConvHtml-~", 0), 0u);
    EXPECT_EQ(altro.rfind(base.Percorso() + "/listino.~", 0), 0u);
    // The folder path is returned with a final slash, which is cut so that filename() yields its
    // last name and not an empty one.
    for (const std::string& nome : {file, cartella.substr(0, cartella.size() - 1), altro})
        EXPECT_EQ(ProcessoDelTemporaneo(std::filesystem::path(nome).filename().string()), ::getpid()) << nome;
    EXPECT_TRUE(std::filesystem::is_directory(cartella));
    EXPECT_EQ(Stato(file).st_mode & 0777, 0600u);
    // A second call with the same prefix and suffix gives a new name, not the earlier file.
    EXPECT_NE(CreaFileTemporaneo("metafile-", ".tmp"), file);
}
