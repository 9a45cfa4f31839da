// A list is outside input and SQLite runs its triggers: a trigger on the
// compounds that never ends fails a text import instead of holding the host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "interchange/ImportaTesto.h"
#include "tests/support/LimitiListinoProva.h"
#include "tests/support/ModNBFixture.h"
#include "ui/Splash1.h"

namespace sorvi::prova {
namespace {

using ::testing::HasSubstr;

// Test fixture for a text import of a whole list that meets a compound trigger that never returns.
// Teardown closes the splash and frees the translator before the base fixture's own teardown, and
// the fixture holds a LimitiListinoProva for each test's lifetime. The test expects the import to
// end with an error, the slow-list message and no compounds written.
class ImportaSenzaFine : public ModNBTest {
protected:
    void TearDown() override {
        ChiudiSplash();
        LiberaTraduttore();
        ModNBTest::TearDown();
    }

    LimitiListinoProva limiti_;
};

TEST_F(ImportaSenzaFine, ANeverEndingTriggerOnTheCompoundsFailsTheImportWithItsMessage) {
    Apri(VersioneTabelleProgramma, true);
    // The recursive query has no stopping case and its filter n < 0 never matches, so counting the
    // view never ends; the trigger runs it after every insert into composti.
    Sql("create view muta as with recursive r(n) as (select 1 union all select n + 1 from r) "
        "select n from r where n < 0;"
        "create trigger senza_fine after insert on composti begin select count(*) from muta; end;");
    // A signature, a version line matching the program's tables, then two compounds, A and B, each
    // closed by "-----".
    const std::string f =
        Scrivi(Cartella() + "TuttoLis.txt", "\xEF\xBB\xBFVersione_tabelle=" + std::to_string(VersioneTabelleProgramma) +
                                                "\r\n-----\r\n+Cod=A\r\nDesEstes=uno\r\n*=*\r\n-----\r\n+Cod=B\r\n*=*\r\n"
                                                "-----\r\n");
    const EsitoImportazioneTesto e = ImportaTuttoUTF8(*dm_, f, 0, false, false, false);
    EXPECT_EQ(e.stato, Esito::Stato::Errore);
    // The message may be in the returned text or only in the log, so both are searched together.
    EXPECT_THAT(e.testo + Leggi(Cartella() + "sorvi.log"), HasSubstr(MessaggioListinoTroppoLento));
    EXPECT_EQ(dm_->TotaleImportati, 0);
    // Not even A, the first compound inserted, is left in composti.
    EXPECT_EQ(Valori("select count(*) from composti"), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace sorvi::prova
