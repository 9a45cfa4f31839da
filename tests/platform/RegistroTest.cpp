/*
 * Tests the file-backed registry. Each test points it at a file in its own folder. It checks
 * reading from a missing file, writing values and reading them back from a file with mode 0600,
 * and making an existing file private. It also checks the default location beside the program, and
 * a FIFO occupying the file's name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Registro.h"
#include "tests/support/CartellaProva.h"

using namespace sorvi;
using sorvi::prova::CartellaProva;

namespace {

class Registro : public ::testing::Test {
protected:
    void SetUp() override { ImpostaFileRegistro(dir.File("registry.ini")); }
    // An empty path restores the default file, as DefaultFileLiesBesideProgram shows, so no later
    // test keeps using this folder's file.
    void TearDown() override { ImpostaFileRegistro(""); }
    // Keeps only the permission bits, so the result compares directly with 0600 whatever the file
    // type.
    static unsigned Modo(const std::string& f) {
        struct stat st {};
        EXPECT_EQ(::stat(f.c_str(), &st), 0);
        return st.st_mode & 0777;
    }
    CartellaProva dir;
    const std::string chiave = "Software\\Brask\\MSDE\\";
};

}  // namespace

TEST_F(Registro, MissingFileIsMissingValue) {
    EXPECT_EQ(LeggiRegistro(chiave, "Password"), std::nullopt);
    // Reading a value must not create the file.
    EXPECT_FALSE(std::filesystem::exists(FileRegistro()));
}

TEST_F(Registro, WrittenValueIsReadBackFromPrivateFile) {
    ScriviRegistro(chiave, "Password", "se;gre=to");
    EXPECT_EQ(Modo(FileRegistro()), 0600u);
    EXPECT_EQ(LeggiRegistro(chiave, "Password"), "se;gre=to");
    EXPECT_EQ(LeggiRegistro(chiave, "Altro"), std::nullopt);
    // The same value name under another key is not found, so values are kept apart per section.
    EXPECT_EQ(LeggiRegistro("Software\\Altra\\", "Password"), std::nullopt);
    // An empty value is a value.
    ScriviRegistro(chiave, "Vuoto", "");
    EXPECT_EQ(LeggiRegistro(chiave, "Vuoto"), "");
}

TEST_F(Registro, ExistingOpenFileIsMadePrivate) {
    // The existing section already holds Utente, which must survive the rewrite that adds
    // Password.
    const std::string f = dir.Scrivi("registry.ini", "[Software\\Brask\\MSDE\\]\nUtente=sa\n");
    ::chmod(f.c_str(), 0644);
    ScriviRegistro(chiave, "Password", "x");
    EXPECT_EQ(Modo(f), 0600u);
    EXPECT_EQ(LeggiRegistro(chiave, "Utente"), "sa");
}

TEST_F(Registro, DefaultFileLiesBesideProgram) {
    ImpostaFileRegistro("");
    const std::string f = FileRegistro();
    EXPECT_EQ(f.substr(f.size() - std::string("/registry.ini").size()), "/registry.ini");
}

// A FIFO in its place is not waited on: it reads as a missing value, and a
// write replaces it with a private regular file.
TEST_F(Registro, FifoInItsPlaceIsReplacedPrivate) {
    ASSERT_EQ(::mkfifo(FileRegistro().c_str(), 0644), 0);
    EXPECT_EQ(LeggiRegistro(chiave, "Password"), std::nullopt);
    ScriviRegistro(chiave, "Password", "x");
    struct stat st {};
    ASSERT_EQ(::lstat(FileRegistro().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Modo(FileRegistro()), 0600u);
    EXPECT_EQ(LeggiRegistro(chiave, "Password"), "x");
}
