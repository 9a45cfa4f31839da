#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileAtomico.h"
#include "platform/IniFile.h"
#include "tests/support/CartellaProva.h"

using namespace sorvi;
using sorvi::prova::CartellaProva;

namespace {

// Gives the file a modification time of its own, so that a rewrite of the
// same size within one clock tick is still seen as a change.
void ImpostaOra(const std::string& file, time_t secondi) {
    struct timespec t[2] = {{secondi, 0}, {secondi, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), t, 0), 0);
}

// The lines settings files log while it lives.
class LogIni {
public:
    LogIni() {
        ImpostaLogIniFile([this](const std::string& r) { righe.push_back(r); });
    }
    ~LogIni() { ImpostaLogIniFile({}); }
    std::vector<std::string> righe;
};

// The step of a file replacement that fails (with a full disk) while it lives.
class DiscoPieno {
public:
    explicit DiscoPieno(const char* passo) {
        passo_ = passo;
        test::ImpostaGuastoFile([](const char* p) { return std::strcmp(p, passo_) == 0 ? ENOSPC : 0; });
    }
    ~DiscoPieno() { test::ImpostaGuastoFile(nullptr); }

private:
    static inline const char* passo_ = nullptr;
};

std::size_t ContaFile(const std::string& cartella) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(cartella)) ++n;
    return n;
}

}  // namespace

TEST(IniFile, MissingFileGivesDefaultsAndIsNotCreated) {
    CartellaProva dir;
    TIniFile ini(dir.File("sorvi.ini"));
    EXPECT_EQ(ini.ReadString("S", "K", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("S", "K", 7), 7);
    EXPECT_TRUE(ini.ReadBool("S", "K", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "K", 2.5), 2.5);
    EXPECT_FALSE(ini.SectionExists("S"));
    EXPECT_FALSE(ini.ValueExists("S", "K"));
    EXPECT_TRUE(ini.ReadSection("S").empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("sorvi.ini")));
}

TEST(IniFile, UnreadableFileGivesDefaults) {
    CartellaProva dir;
    // A folder where the file should be cannot be read as one.
    std::filesystem::create_directory(dir.File("sorvi.ini"));
    TIniFile ini(dir.File("sorvi.ini"));
    EXPECT_EQ(ini.ReadString("S", "K", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("S", "K", -1), -1);
}

TEST(IniFile, SectionsAndKeysIgnoreCase) {
    CartellaProva dir;
    TIniFile ini(dir.Scrivi("sorvi.ini", "[FormEdit]\r\nTop=12\r\nNome = valore con spazi \r\n"));
    EXPECT_EQ(ini.ReadInteger("formedit", "TOP", -1), 12);
    EXPECT_EQ(ini.ReadString("FORMEDIT", "nome", ""), "valore con spazi");
    EXPECT_TRUE(ini.SectionExists("FORMEDIT"));
    EXPECT_TRUE(ini.ValueExists("formEdit", "top"));
    ini.WriteInteger("FORMEDIT", "TOP", 30);
    EXPECT_EQ(ini.ReadInteger("FormEdit", "Top", -1), 30);
    EXPECT_EQ(ini.ReadSection("formedit").size(), 2u);
}

TEST(IniFile, ReadIntegerTakesDecimalAndHex) {
    CartellaProva dir;
    TIniFile ini(dir.File("n.ini"));
    const std::pair<const char*, int> casi[] = {
        {"12", 12},     {" 7 ", 7},  {"010", 10},        {"0x1F", 31}, {"$10", 16},
        {"-3", -3},     {"+4", 4},   {"abc", -99},       {"12abc", -99}, {"", -99},
        {"+-5", -99},   {"1.5", -99}, {"99999999999", -99}, {"-2147483648", INT32_MIN},
    };
    for (auto [testo, atteso] : casi) {
        ini.WriteString("S", "K", testo);
        EXPECT_EQ(ini.ReadInteger("S", "K", -99), atteso) << '"' << testo << '"';
    }
    ini.WriteString("S", "K", "0");
    EXPECT_FALSE(ini.ReadBool("S", "K", true));
    ini.WriteString("S", "K", "2");
    EXPECT_TRUE(ini.ReadBool("S", "K", false));
}

TEST(IniFile, ReadFloatTakesEitherSeparator) {
    CartellaProva dir;
    TIniFile ini(dir.File("n.ini"));
    const std::pair<const char*, double> casi[] = {
        {"1.5", 1.5}, {"1,5", 1.5}, {"-0,25", -0.25}, {"1e3", 1000}, {"x", -1}, {"1.5x", -1}, {"nan", -1},
    };
    for (auto [testo, atteso] : casi) {
        ini.WriteString("S", "K", testo);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "K", -1), atteso) << testo;
    }
}

TEST(IniFile, ReReadsWhenFileChangesOnDisk) {
    CartellaProva dir;
    const std::string f = dir.Scrivi("sorvi.ini", "[S]\nK=1\n");
    ImpostaOra(f, 1000000);
    TIniFile ini(f);
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);

    // Same size, another time: read again.
    dir.Scrivi("sorvi.ini", "[S]\nK=2\n");
    ImpostaOra(f, 2000000);
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 2);

    // Written by another reader of the same file.
    TIniFile altro(f);
    altro.WriteString("S", "Nuova", "x");
    EXPECT_EQ(ini.ReadString("S", "Nuova", ""), "x");
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 2);

    // Removed: defaults again.
    std::filesystem::remove(f);
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 0);
}

TEST(IniFile, FirstWriteCreatesFileAndEachWriteSaves) {
    CartellaProva dir;
    const std::string f = dir.File("sorvi.ini");
    {
        TIniFile ini(f);
        ini.WriteString("Sez", "Testo", "è€");
        ASSERT_TRUE(std::filesystem::exists(f));
        ini.WriteInteger("Sez", "Numero", 5);
        ini.WriteBool("Sez", "Flag", true);
    }
    TIniFile letto(f);
    EXPECT_EQ(letto.ReadString("Sez", "Testo", ""), "è€");
    EXPECT_EQ(letto.ReadInteger("Sez", "Numero", 0), 5);
    EXPECT_TRUE(letto.ReadBool("Sez", "Flag", false));
    EXPECT_EQ(letto.ReadSection("Sez"), (std::vector<std::string>{"Testo", "Numero", "Flag"}));
}

TEST(IniFile, EraseSectionAndDeleteKeyAreSaved) {
    CartellaProva dir;
    const std::string f = dir.Scrivi("sorvi.ini", "[A]\nx=1\ny=2\n[B]\nz=3\n");
    TIniFile ini(f);
    ini.DeleteKey("a", "X");
    ini.EraseSection("b");
    TIniFile letto(f);
    EXPECT_FALSE(letto.ValueExists("A", "x"));
    EXPECT_EQ(letto.ReadInteger("A", "y", 0), 2);
    EXPECT_FALSE(letto.SectionExists("B"));
}

TEST(IniFile, FailedSaveIsIgnored) {
    CartellaProva dir;
    const std::string f = dir.File("manca/sorvi.ini");
    TIniFile ini(f);
    EXPECT_NO_THROW(ini.WriteString("S", "K", "v"));
    EXPECT_NO_THROW(ini.DeleteKey("S", "K"));
    EXPECT_FALSE(std::filesystem::exists(f));
}

// A save that fails at any step (a full disk) leaves the old file whole, with
// no half file beside it, and is logged; the next save writes everything.
TEST(IniFile, FailedSaveLeavesTheOldFileWholeAndIsLogged) {
    CartellaProva dir;
    std::string testo;
    for (int i = 0; i < 190; ++i) testo += "[Form" + std::to_string(i) + "]\r\nTop=" + std::to_string(i) + "\r\n";
    const std::string f = dir.Scrivi("sorvi.ini", testo);
    TIniFile ini(f);
    for (const char* passo : {"crea", "scrivi", "sincronizza", "chiudi", "rinomina"}) {
        SCOPED_TRACE(passo);
        LogIni log;
        {
            const DiscoPieno pieno(passo);
            EXPECT_NO_THROW(ini.WriteString("Nuova", "K", passo));
        }
        EXPECT_EQ(CartellaProva::Leggi(f), testo);
        EXPECT_EQ(ContaFile(dir.Percorso()), 1u) << "no half file is left";
        ASSERT_EQ(log.righe.size(), 1u);
        EXPECT_NE(log.righe[0].find(f), std::string::npos) << log.righe[0];
    }
    ini.WriteString("Nuova", "K", "v");
    TIniFile letto(f);
    EXPECT_EQ(letto.ReadInteger("Form189", "Top", -1), 189);
    EXPECT_EQ(letto.ReadString("Nuova", "K", ""), "v");
}

// A FIFO or a link under the name is neither waited on when reading nor
// opened when saving: the save puts a regular file in its place.
TEST(IniFile, FifoOrLinkUnderTheNameIsReplacedNeverOpened) {
    CartellaProva dir;
    const std::string fuori = dir.Scrivi("fuori.ini", "[S]\nK=fuori\n");
    ASSERT_EQ(::mkfifo(dir.File("fifo.ini").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fuori.c_str(), dir.File("link.ini").c_str()), 0);
    for (const auto& [nome, letto] : {std::pair{"fifo.ini", "def"}, {"link.ini", "fuori"}}) {
        SCOPED_TRACE(nome);
        TIniFile ini(dir.File(nome));
        EXPECT_EQ(ini.ReadString("S", "K", "def"), letto);
        ini.WriteString("S", "K", "nuovo");
        struct stat st {};
        ASSERT_EQ(::lstat(dir.File(nome).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(TIniFile(dir.File(nome)).ReadString("S", "K", ""), "nuovo");
    }
    EXPECT_EQ(CartellaProva::Leggi(fuori), "[S]\nK=fuori\n");
}

// A file beyond the limit (sparse here: nothing large is allocated) reads
// as empty, with one log line however often it is read; within it, it is read.
TEST(IniFile, LargerThanTheLimitReadsAsEmptyWithOneLogLine) {
    CartellaProva dir;
    const std::string contenuto = "[S]\nK=1\n";
    const std::string f = dir.Scrivi("sorvi.ini", contenuto);
    ASSERT_EQ(::truncate(f.c_str(), static_cast<off_t>(LimiteFileImpostazioni) + 1), 0);
    LogIni log;
    TIniFile ini(f);
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 0);
    EXPECT_FALSE(ini.SectionExists("S"));
    ASSERT_EQ(log.righe.size(), 1u);
    EXPECT_NE(log.righe[0].find(f), std::string::npos) << log.righe[0];
    ASSERT_EQ(::truncate(f.c_str(), static_cast<off_t>(contenuto.size())), 0);
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
    EXPECT_EQ(log.righe.size(), 1u);
}
