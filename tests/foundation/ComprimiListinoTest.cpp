// Compaction of a SQLite list while others hold it: the host's own
// connections (the container's lists) stay open on the file the editor
// compacts, and the file keeps what the user gave it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "foundation/ComprimiListino.h"
#include "foundation/StrutturaListino.h"
#include "foundation/UnitQrListino.h"
#include "tests/support/CartellaProva.h"
#include "tests/support/SqlProva.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

class Compressione : public ::testing::Test {
protected:
    void SetUp() override {
        file = cartella.File("lista.sqlite");
        ASSERT_TRUE(CreaListinoSQLite(file, false));
        EseguiSql(file, "with recursive n(i) as (select 1 union all select i+1 from n where i<2000) "
                        "insert into composti (Codice, Modello, CmpBlob) select 'C'||i, '_', hex(randomblob(500)) from n;"
                        "delete from composti where Codice <> 'C1'");
    }
    CartellaProva cartella;
    std::string file;
};

// What another connection writes after the compaction reaches the list
// everyone reads; the file keeps its permissions.
TEST_F(Compressione, OtherConnectionsKeepWritingToTheListAndItsModeStays) {
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    TBraskConnection ospite(false);
    ospite.SetConnectionString("Provider=sqlite;Database=" + file);
    ASSERT_TRUE(ospite.ConnettiConProvider());
    const auto prima = fs::file_size(file);

    std::string rapporto;
    ASSERT_EQ(ComprimiListinoSQLite(file, rapporto), EsitoCompressione::Fatto) << rapporto;
    EXPECT_LT(fs::file_size(file), prima / 4);

    auto q = ospite.GetQuery();
    q->SQL()->SetText("insert into composti (Codice, Modello) values ('DOPO', '_')");
    std::string errore;
    ASSERT_TRUE(q->EseguiSQL(false, &errore)) << errore;
    EXPECT_THAT(RigheSql(file, "select Codice from composti order by Codice"), ElementsAre("C1", "DOPO"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace sorvi::prova
