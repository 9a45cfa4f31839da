#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BloccoFile.h"
#include "platform/FileAtomico.h"
#include "platform/IniFile.h"
#include "platform/Pausa.h"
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

// The file step that fails (by default with a full disk) while it lives.
class PassoGuasto {
public:
    explicit PassoGuasto(const char* passo, int errore = ENOSPC) {
        passo_ = passo;
        errore_ = errore;
        test::ImpostaGuastoFile([](const char* p) { return std::strcmp(p, passo_) == 0 ? errore_ : 0; });
    }
    ~PassoGuasto() { test::ImpostaGuastoFile(nullptr); }

private:
    static inline const char* passo_ = nullptr;
    static inline int errore_ = 0;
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
            const PassoGuasto pieno(passo);
            EXPECT_NO_THROW(ini.WriteString("Nuova", "K", passo));
        }
        EXPECT_EQ(CartellaProva::Leggi(f), testo);
        EXPECT_EQ(ContaFile(dir.Percorso()), 2u) << "no half file is left beside the file and its lock";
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
    ASSERT_EQ(::chmod(fuori.c_str(), 0600), 0);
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
        // What only its owner could read stays so.
        if (std::string_view(nome) == "link.ini") {
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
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

// A file that is there but could not be read (past the limit, or a read
// that fails) is never saved over: a write would keep only the new key and
// lose the rest. Once it reads again, a write keeps what it held.
TEST(IniFile, FileThatCouldNotBeReadIsNeverSavedOver) {
    const std::string contenuto = "[S]\nK=1\n";
    const auto oltre = static_cast<off_t>(LimiteFileImpostazioni) + 1;
    for (const bool troppoGrande : {true, false}) {
        SCOPED_TRACE(troppoGrande ? "past the limit" : "a read error");
        CartellaProva dir;
        const std::string f = dir.Scrivi("sorvi.ini", contenuto);
        std::optional<PassoGuasto> illeggibile;
        if (troppoGrande) {
            ASSERT_EQ(::truncate(f.c_str(), oltre), 0);
        } else {
            illeggibile.emplace("leggi", EIO);
        }
        LogIni log;
        TIniFile ini(f);
        ini.WriteString("T", "X", "2");
        if (troppoGrande) {
            EXPECT_EQ(std::filesystem::file_size(f), static_cast<std::uintmax_t>(oltre));
        } else {
            EXPECT_EQ(CartellaProva::Leggi(f), contenuto);
        }
        ASSERT_EQ(log.righe.size(), 2u);
        EXPECT_NE(log.righe[0].find(f), std::string::npos) << log.righe[0];
        EXPECT_NE(log.righe[1].find(f), std::string::npos) << log.righe[1];
        EXPECT_EQ(ini.ReadString("T", "X", ""), "2");  // kept for this run

        // Readable again (and changed on disk, so read again).
        illeggibile.reset();
        ASSERT_EQ(::truncate(f.c_str(), static_cast<off_t>(contenuto.size())), 0);
        ImpostaOra(f, 3000000);
        ini.WriteString("T", "X", "3");
        const TIniFile riletto(f);
        EXPECT_EQ(riletto.ReadInteger("S", "K", 0), 1);
        EXPECT_EQ(riletto.ReadInteger("T", "X", 0), 3);
    }
}

// Two processes (two hosts, a host and the editor) saving one file keep each
// other's keys, whether they write at once or at a person's pace, each in
// its own section or both in one: in the end every key of both is there,
// and no save failed.
TEST(IniFile, TwoProcessesSavingOneFileKeepEachOthersKeys) {
    struct Caso {
        int chiavi;
        int pausaMs;  // between two writes
        bool stessaSezione;
    };
    const Caso casi[] = {{400, 0, false}, {60, 10, false}, {200, 0, true}};
    for (const Caso& k : casi) {
        SCOPED_TRACE(std::to_string(k.chiavi) + " keys, " + std::to_string(k.pausaMs) + " ms apart" +
                     (k.stessaSezione ? ", one section" : ""));
        CartellaProva dir(CartellaProva::InMemoria());
        const std::string f = dir.File("sorvi.ini");
        const auto sezione = [&](int p) { return k.stessaSezione ? std::string("Comune") : "P" + std::to_string(p); };
        const auto chiave = [](int p, int i) { return "P" + std::to_string(p) + "K" + std::to_string(i); };
        int via[2];
        ASSERT_EQ(::pipe(via), 0);
        pid_t figli[2];
        for (int p = 0; p < 2; ++p) {
            figli[p] = ::fork();
            ASSERT_GE(figli[p], 0);
            if (figli[p] != 0) continue;
            ::close(via[1]);
            char c;
            [[maybe_unused]] const ssize_t n = ::read(via[0], &c, 1);  // both start together
            int esito = 0;
            try {
                ImpostaLogIniFile([&](const std::string&) { esito = 2; });
                TIniFile ini(f);
                for (int i = 0; i < k.chiavi; ++i) {
                    ini.WriteInteger(sezione(p), chiave(p, i), i);
                    if (k.pausaMs > 0) ::usleep(static_cast<useconds_t>(k.pausaMs) * 1000);
                }
            } catch (...) {
                esito = 1;
            }
            ::_exit(esito);
        }
        ::close(via[0]);
        ::close(via[1]);  // the start
        for (const pid_t figlio : figli) {
            int stato = 0;
            ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
            EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0) << "a save failed in process " << figlio;
        }
        const TIniFile letto(f);
        for (int p = 0; p < 2; ++p) {
            int tenute = 0;
            for (int i = 0; i < k.chiavi; ++i) tenute += letto.ReadInteger(sezione(p), chiave(p, i), -1) == i;
            EXPECT_EQ(tenute, k.chiavi) << "keys of process " << p;
        }
    }
}

// A lock another holder keeps is waited on for a bounded time: for a stuck
// holder (the file stays as it is) a short one, for a busy one (it keeps
// saving) a longer one. The save is then skipped with a log line, as a
// failed save is, and the next save writes the change too. A lock whose
// holder ended is free at once.
TEST(IniFile, ALockHeldTooLongSkipsTheSaveAndADeadHoldersLockIsFree) {
    CartellaProva dir(CartellaProva::InMemoria());
    const std::string contenuto = "[S]\nK=1\n";
    const std::string f = dir.Scrivi("sorvi.ini", contenuto);
    static std::chrono::milliseconds atteso{0};
    static bool occupato = false;  // the holder saves at each pause
    static std::string file;
    file = f;
    test::ImpostaPausa([](std::chrono::milliseconds ms) {
        atteso += ms;
        if (occupato) SostituisciFile(file, "[S]\nK=1\n");
    });
    TIniFile ini(f);
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "a busy holder" : "a stuck holder");
        LogIni log;
        const BloccoFile altro(f);
        atteso = std::chrono::milliseconds{0};
        occupato = busy;
        ini.WriteString("S", busy ? "A" : "B", "2");
        occupato = false;
        EXPECT_EQ(CartellaProva::Leggi(f), contenuto);
        ASSERT_EQ(log.righe.size(), 1u);
        EXPECT_NE(log.righe[0].find(f), std::string::npos) << log.righe[0];
        const auto limite = busy ? AttesaMassimaTotale : AttesaMassimaBlocco;
        EXPECT_GE(atteso, limite);
        EXPECT_LT(atteso, limite + AttesaMassimaBlocco / 2) << "the wait is bounded";
        EXPECT_EQ(ini.ReadString("S", busy ? "A" : "B", ""), "2");
    }
    const pid_t figlio = ::fork();
    ASSERT_GE(figlio, 0);
    if (figlio == 0) {
        const BloccoFile b(f);
        ::_exit(0);  // ends holding it: no destructor lets go
    }
    int stato = 0;
    ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
    atteso = std::chrono::milliseconds{0};
    ini.WriteString("S", "C", "3");
    EXPECT_EQ(atteso.count(), 0);
    test::ImpostaPausa(nullptr);
    const TIniFile letto(f);
    EXPECT_EQ(letto.ReadInteger("S", "K", 0), 1);
    EXPECT_EQ(letto.ReadInteger("S", "A", 0), 2);
    EXPECT_EQ(letto.ReadInteger("S", "B", 0), 2);
    EXPECT_EQ(letto.ReadInteger("S", "C", 0), 3);
}
