#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/CartellaTemp.h"
#include "tests/support/CartellaProva.h"

using namespace sorvi;
using sorvi::prova::CartellaProva;

namespace {

class CartellaTempTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImpostaBaseCartellaTemp(base.Percorso());
        atteso = base.Percorso() + "/sorvi-" + std::to_string(::getuid());
    }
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
    if (::getuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_EQ(::mkdir(atteso.c_str(), 0700), 0);
    ASSERT_EQ(::chown(atteso.c_str(), 65534, 65534), 0);
    EXPECT_THROW(CartellaTemp(), std::runtime_error);
}

TEST_F(CartellaTempTest, MissingBaseIsAnError) {
    ImpostaBaseCartellaTemp(base.File("non/esiste"));
    EXPECT_THROW(CartellaTemp(), std::runtime_error);
}
