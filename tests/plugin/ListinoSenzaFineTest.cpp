// A list is outside input and SQLite runs its views: a list whose values
// never end costs the host its tree, not its process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/UnitQrListino.h"
#include "tests/support/AvvioFixture.h"
#include "tests/support/CartellaProva.h"
#include "tests/support/LimitiListinoProva.h"
#include "tests/support/ListiniContainer.h"

namespace sorvi::prova {
namespace {

class ListinoSenzaFineTest : public AvvioTest {
protected:
    void Prepara() override {
        Cartella();
        const std::string file = cartella + "l0.sqlite";
        CreaListinoZero(file);
        // Every value again and again, without end.
        EseguiSql(file,
                  "alter table valori rename to valori_veri;"
                  "create view valori as with recursive r(n) as (select 1 union all select n + 1 from r) "
                  "select v.* from valori_veri v, r");
        ctl->ImpostaCartellaConfigurazione(cartella);
        ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + file);
    }

    LimitiListinoProva limiti_;
};

TEST_F(ListinoSenzaFineTest, TheTreeAnswersNeutrallyAndTheLogSaysTheListTookTooLong) {
    dialoghi.AttendiMessaggio(MessaggioListinoTroppoLento);
    TSorviContainer* c = Nuovo();
    ISorviTree* radice = c->GetSorviTreeExt(0);
    // No tab of the list: the user's favourites only.
    ASSERT_NE(radice, nullptr);
    ASSERT_EQ(radice->Count(), 1);
    EXPECT_STREQ(radice->Figlio(0)->Tipo(), "PREF");
    EXPECT_THAT(Log(), ::testing::Contains(::testing::HasSubstr(MessaggioListinoTroppoLento)));
    c->Release();
}

}  // namespace
}  // namespace sorvi::prova
