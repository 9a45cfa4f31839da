// Alias resolution against the stand-in engine's host variables.
#include <gtest/gtest.h>

#include "tests/support/HostFixture.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"

namespace sorvi::prova {
namespace {

// Collega runs only after the base SetUp, so each test starts with the host fixture ready before
// it sets any variable.
class AliasListino : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Collega();
    }
};

TEST_F(AliasListino, ResolvesMainSecondaryAndSpecialLists) {
    // The main alias refers to %DATI%, which is only set on the next line: the reference is
    // expanded at lookup, so "%DATI%main.sqlite" with DATI = "/srv/listini/" gives
    // "/srv/listini/main.sqlite".
    ctl->ImpostaTesto("AliasListino", "Data Source=%DATI%main.sqlite");
    ctl->ImpostaTesto("DATI", "/srv/listini/");
    ctl->ImpostaTesto("AliasListino_cachefile", "%DATI%main.cache");
    // Secondary list 3's connection string names DulmTCompl, and a special alias of that name
    // exists, so slot 3 is expected to resolve to the special list instead.
    ctl->ImpostaTesto("AliasListinoSecondario3", "Data Source=/x/DulmTCompl_rif.sqlite");
    ctl->ImpostaTesto("AliasListinoDulmTCompl", "Data Source=/x/speciale.sqlite");
    ctl->ImpostaTesto("AliasListinoDulmTCompl_cachefile", "/x/speciale.cache");

    std::string conn, nome, cache;
    bool dulm = false;
    ASSERT_TRUE(GetConnectionListino(0, conn, nome, cache, dulm));
    EXPECT_EQ(conn, "Data Source=/srv/listini/main.sqlite");
    EXPECT_EQ(nome, "AliasListino");
    EXPECT_EQ(cache, "/srv/listini/main.cache");
    EXPECT_FALSE(dulm);

    // Nothing is set for secondary 1, so the call reports no list.
    EXPECT_FALSE(GetConnectionListino(1, conn, nome, cache, dulm));

    // A list naming the special list is replaced by it, and the special slot is then spent.
    ASSERT_TRUE(GetConnectionListino(3, conn, nome, cache, dulm));
    EXPECT_EQ(conn, "Data Source=/x/speciale.sqlite");
    EXPECT_EQ(nome, "DulmTCompl");
    EXPECT_EQ(cache, "/x/speciale.cache");
    EXPECT_TRUE(dulm);
    // The flag is read as well as written: dulm is now true, so slot 10 (the special list itself)
    // is refused.
    EXPECT_FALSE(GetConnectionListino(10, conn, nome, cache, dulm));

    bool libero = false;
    // With a fresh false flag, slot 10 hands out the special alias under its own variable name.
    ASSERT_TRUE(GetConnectionListino(10, conn, nome, cache, libero));
    EXPECT_EQ(nome, "AliasListinoDulmTCompl");
}

// The engine finds variables without regard to case: the name given back is
// the one the host holds, not the one asked for.
TEST_F(AliasListino, NameAsTheHostHoldsIt) {
    ctl->ImpostaTesto("ALIASLISTINO", "Data Source=/x/main.sqlite");
    ctl->ImpostaTesto("aliaslistinosecondario4", "Data Source=/x/quarto.sqlite");
    std::string conn, nome, cache;
    bool dulm = false;
    ASSERT_TRUE(GetConnectionListino(0, conn, nome, cache, dulm));
    EXPECT_EQ(nome, "ALIASLISTINO");
    ASSERT_TRUE(GetConnectionListino(4, conn, nome, cache, dulm));
    EXPECT_EQ(nome, "aliaslistinosecondario4");
    EXPECT_EQ(conn, "Data Source=/x/quarto.sqlite");
}

TEST_F(AliasListino, EmptyAliasIsNoListAndPasswordsStayOutOfTheLog) {
    // An alias that exists but holds an empty string counts as no list, as the false result at
    // index 0 shows.
    ctl->ImpostaTesto("AliasListino", "");
    ctl->ImpostaTesto("AliasListinoSecondario2", "Provider=SQLOLEDB;Data Source=srv;Password=segreta;");
    std::string conn, nome, cache;
    bool dulm = false;
    EXPECT_FALSE(GetConnectionListino(0, conn, nome, cache, dulm));
    ASSERT_TRUE(GetConnectionListino(2, conn, nome, cache, dulm));
    bool loggata = false;
    // Every log line is checked for the password, and one must start with the call name and alias;
    // rfind with position 0 is a starts-with test.
    for (const auto& [livello, riga] : ctl->RigheLog()) {
        EXPECT_EQ(riga.find("segreta"), std::string::npos) << riga;
        if (riga.rfind("GetConnectionListino AliasListinoSecondario2 ", 0) == 0) loggata = true;
    }
    EXPECT_TRUE(loggata);
}

}  // namespace
}  // namespace sorvi::prova
