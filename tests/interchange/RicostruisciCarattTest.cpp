// The characteristics tree rebuilt from a short section: what goes in, what
// is passed over, the nesting tables, the primary characteristic, the
// language of the descriptions, the order of the values and the attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/RicostruisciCaratt.h"
#include "tests/support/ModNBFixture.h"

namespace sorvi::prova {
namespace {

using V = std::vector<std::string>;

class Ricostruisci : public ModNBTest {
protected:
    void SetUp() override {
        ModNBTest::SetUp();
        Apri();
        Sql("insert into ragni values (99, 98); insert into ragni2 values (97, 96);"
            "insert into attributi (Codice) values ('VECCHIO');");
    }
    V grp_{"1|Generale", "3|Porte", "8|Vuoto"};
    V car_{"1|1;P|Modelli|,,,,,,,,,", "5|3|Colore;Colour|Colour,rosso{V} blu,,,,,,,,",
           "12|3;S40S41|Finitura|,,,,,,,,,", "20|3|Senza valori|", "7|3;P|Altra;|,,,,,,,,,"};
    V val_{"40|5;12;14|Rosso;Red|Red,,,,,,,,,", "10|1|Tavoli|", "41|5|Blu|x{V}y", "57|12|Lucido|",
           "58|12||", "X9|12|Non numero|", "61|7|Altra|"};
    V attr_{"Codice;A1|FontBold;True|FontSize;10|FontItalic;no|Descr1;Uno|",
            "Codice;A2|Colonna;x|", "Codice;A3|"};
};

TEST_F(Ricostruisci, RebuildsTheTreeFromTheSection) {
    SistemaPriSecOrdNew(*dm_, grp_, car_, val_, attr_, 1);

    // Only what a value line reaches; an unknown, empty or non-numeric line is passed over.
    EXPECT_EQ(Valori("select Codice || ':' || Descrizione from gruppi order by Codice"), (V{"1:Generale", "3:Porte"}));
    EXPECT_EQ(Valori("select Codice || ':' || Descrizione || ':' || Vis from caratt order by Codice"),
              (V{"1:Modelli:1", "5:Colour:1", "7:Altra:1", "12:Finitura:1"}));
    EXPECT_EQ(Valori("select Codice || ':' || Descrizione || ':' || Caratt || ':' || Ordine from valori order by "
                     "Ordine"),
              (V{"40:Rosso;Red:5:1", "10:Tavoli:1:2", "41:Blu:5:3", "57:Lucido:12:4", "61:Altra:7:5"}));
    // Translations with their commas back.
    EXPECT_EQ(Valori("select Descr2 from caratt where Codice = 5"), V{"rosso, blu"});
    EXPECT_EQ(Valori("select Descr1 from valori where Codice = 41"), V{"x,y"});
    EXPECT_EQ(Valori("select Descr1 from valori where Codice = 10"), V{"NULL"});
    // Nesting: the old rows are gone.
    EXPECT_EQ(Valori("select CodValore || ',' || CodCaratt from ragni order by 1"), (V{"40,12", "40,14"}));
    EXPECT_EQ(Valori("select CodValore || ',' || CodCaratt from ragni2 order by 1"), (V{"40,12", "41,12"}));
    // The last ";P" line wins.
    EXPECT_EQ(Valori("select IdxPrimaria from opzioni"), V{"7"});
    EXPECT_EQ(dm_->GetIdxPrimaria(), 7);
    // A line with an unknown column is passed over; the lines after it go in.
    EXPECT_EQ(Valori("select Codice || ':' || FontBold || ':' || FontSize || ':' || FontItalic || ':' || Descr1 "
                     "from attributi where Codice = 'A1'"),
              V{"A1:1:10:0:Uno"});
    EXPECT_EQ(Valori("select Codice from attributi order by 1"), (V{"A1", "A3"}));
}

TEST_F(Ricostruisci, IncompleteSectionLeavesTheTreeUntouched) {
    const auto gruppi = Valori("select Codice from gruppi");
    for (const auto& [g, c, v] : {std::tuple{grp_, car_, V{}}, std::tuple{V{}, car_, val_}, std::tuple{grp_, V{}, val_}}) {
        SistemaPriSecOrdNew(*dm_, g, c, v, attr_, 0);
        EXPECT_EQ(Valori("select Codice from gruppi"), gruppi);
        EXPECT_EQ(Valori("select CodValore from ragni"), V{"99"});
        EXPECT_EQ(Valori("select Codice from attributi"), V{"VECCHIO"});
    }
}

TEST_F(Ricostruisci, FirstLanguageAndWholeNumbers) {
    SistemaPriSecOrdNew(*dm_, grp_, car_, val_, {}, 0);
    EXPECT_EQ(Valori("select Descrizione from caratt where Codice = 5"), V{"Colore"});
    int n = 0;
    EXPECT_TRUE(LeggiIntero(" -12 ", n));
    EXPECT_EQ(n, -12);
    for (const char* t : {"", "1a", "3.5", "99999999999", " "}) EXPECT_FALSE(LeggiIntero(t, n)) << t;
    EXPECT_EQ(n, -12);
}

}  // namespace
}  // namespace sorvi::prova
