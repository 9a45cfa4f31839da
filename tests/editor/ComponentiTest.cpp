// The editor's reusable pieces: the in-memory record, the codes list model
// (moving rows, drawing with display attributes) and the attribute field of
// the record grid.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>

#include "ListinoProva.h"
#include "foundation/UAttributi.h"
#include "foundation/UnitQrListino.h"
#include "ui/editor/GrigliaRecord.h"
#include "ui/editor/ListaCodici.h"
#include "ui/editor/TabellaRecord.h"

namespace sorvi::prova {
namespace {

using namespace sorvi::editor;
using ::testing::ElementsAre;

// The record is walked through its states: calls made before Apri change nothing, Imposta starts
// an edit, Cancel brings back the values given to Apri, and DopoPost runs only for a Post that has
// an edit to write, so two Post calls leave post at 1.
TEST(TabellaRecord, EditPostAndCancel) {
    TTabellaRecord t;
    int post = 0, cambi = 0;
    t.DopoPost = [&] { ++post; };
    t.DopoCambio = [&] { ++cambi; };
    EXPECT_FALSE(t.Attiva());
    t.Imposta("A", Variant(1));  // nothing open: nothing happens
    t.Apri({{"Codice", ftString}, {"Nota", ftString}}, {Variant("X"), Variant()});
    // The test expects lookup by name to ignore case: "nota" finds the column opened as "Nota".
    EXPECT_TRUE(t.Valore("nota").IsNull());
    t.Imposta("Nota", Variant("n"));
    EXPECT_TRUE(t.InModifica());
    EXPECT_EQ(t.Valore(1).AsString(), "n");
    // Cancel drops the pending "n", so column 1 is back to the null it was opened with.
    t.Cancel();
    EXPECT_TRUE(t.Valore(1).IsNull());
    t.Imposta(1, Variant("m"));
    t.Post();
    t.Post();  // nothing to post
    EXPECT_EQ(post, 1);
    EXPECT_EQ(t.Valore("Nota").AsString(), "m");
    // An unknown name gives -1, and an index past the last column gives a null value rather than
    // an error.
    EXPECT_EQ(t.Indice("assente"), -1);
    EXPECT_TRUE(t.Valore(7).IsNull());
    // Only a lower bound is checked, because the exact number of DopoCambio calls for each step is
    // not pinned down here.
    EXPECT_GE(cambi, 4);
}

// Copia takes the column names and the current row of an open result, and a null column stays null
// in the copy.
TEST(TabellaRecord, CopiesTheCurrentRowOfAResult) {
    CartellaProva c;
    ListinoProva l(c.File("l.sqlite"));
    l.Sql("insert into composti (Codice, Modello, DescrEstesa) values ('A', '_', 'Uno')");
    TBraskConnection db(false);
    db.SetConnectionString(l.Connessione());
    ASSERT_TRUE(db.ConnettiConProvider());
    auto q = db.GetQuery();
    q->SQL()->SetText("select Codice, DescrEstesa, Filtro from composti where Codice = 'A'");
    q->Open();
    TTabellaRecord t;
    t.Copia(*q->DataSet());
    ASSERT_EQ(t.ContaColonne(), 3);
    EXPECT_EQ(t.ColonnaN(1).nome, "DescrEstesa");
    EXPECT_EQ(t.Valore("DescrEstesa").AsString(), "Uno");
    EXPECT_TRUE(t.Valore("Filtro").IsNull());
    q->Close();
    // A query with no rows still leaves the record active, with null values in its columns.
    q->SQL()->SetText("select Codice, DescrEstesa from composti where Codice = 'Z'");
    q->Open();
    t.Copia(*q->DataSet());
    EXPECT_TRUE(t.Attiva());
    EXPECT_TRUE(t.Valore(0).IsNull());
}

std::vector<std::string> Codici(const TModelloCodici& m) {
    std::vector<std::string> r;
    for (const auto& x : m.Righe()) r.push_back(x.codice);
    return r;
}

// The moved rows keep their relative order in the list, whatever order they are passed in. {3, 1}
// before row 0 turns A B C D E into B D A C E and returns 0, 1. A target of 5, one past the end,
// appends. An index that is out of range moves nothing and returns an empty list.
TEST(ModelloCodici, MovingRowsKeepsTheirOrder) {
    TModelloCodici m;
    m.Riempi({{"A", "", ""}, {"B", "", ""}, {"C", "", ""}, {"D", "", ""}, {"E", "", ""}});
    EXPECT_THAT(m.SpostaPrima({3, 1}, 0), ElementsAre(0, 1));
    EXPECT_THAT(Codici(m), ElementsAre("B", "D", "A", "C", "E"));
    EXPECT_THAT(m.SpostaPrima({0}, 5), ElementsAre(4));
    EXPECT_THAT(Codici(m), ElementsAre("D", "A", "C", "E", "B"));
    // In D A C E B, rows 1 and 2 (A, C) go before row 4 (B), which gives D E A C B, and their new
    // indices are 2 and 3.
    EXPECT_THAT(m.SpostaPrima({1, 2}, 4), ElementsAre(2, 3));
    EXPECT_THAT(Codici(m), ElementsAre("D", "E", "A", "C", "B"));
    EXPECT_TRUE(m.SpostaPrima({9}, 0).empty());
    EXPECT_EQ(m.Trova("C"), 3);
    EXPECT_EQ(m.Trova("Z"), -1);
}

TEST(ModelloCodici, DrawsWithTheDisplayAttributes) {
    CartellaProva c;
    ListinoProva l(c.File("l.sqlite"));
    // Colours as the platform keeps them: 0x00BBGGRR.
    l.Sql("insert into attributi (Codice, Descrizione, BackgroundColor, FontBold) values ('R', 'rosso', 255, 0)");
    // In the 0x00BBGGRR order, FontColor 16711680 (0xFF0000) is blue, and BackgroundColor 255 for
    // R is red. G's -1 background does not replace R's red on row A.
    l.Sql("insert into attributi (Codice, Descrizione, BackgroundColor, FontBold, FontColor) values ('G', 'grassetto', -1, 1, 16711680)");
    TBraskConnection db(false);
    db.SetConnectionString(l.Connessione());
    ASSERT_TRUE(db.ConnettiConProvider());
    auto q = db.GetQuery();
    TAttributi attributi(*q, 0);

    TModelloCodici m;
    m.ImpostaAttributi(&attributi);
    const std::string campo = TGrigliaRecord::ComponiAttributi({"R", "G"});
    // Row A carries both codes and takes its background from R and its bold and font colour from
    // G. Row B has no attributes, so it has no background. Row C is marked with MarcaGestionale
    // and shows yellow.
    m.Riempi({{"A", "a", campo}, {"B", "b", ""}, {"C", "c", MarcaGestionale}});
    EXPECT_EQ(m.data(m.index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_TRUE(m.data(m.index(0, 1), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    EXPECT_FALSE(m.data(m.index(1, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(m.data(m.index(2, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    // The attribute column shows the raw field text, not the decoded codes.
    EXPECT_EQ(m.data(m.index(0, 2), Qt::DisplayRole).toString().toStdString(), campo);
}

TEST(GrigliaRecord, AttributeFieldRoundTrip) {
    const std::vector<std::string> codici = {"R", "Caff\xC3\xA8", "a:b"};
    const std::string campo = TGrigliaRecord::ComponiAttributi(codici);
    // The field is ";" followed by each code as its byte length, ":" and the code. "Caffè" counts
    // 5 because the è takes two bytes in UTF-8, and "a:b" survives because its length is given
    // first. The literal is split so that \xA8 and the following 3 are not read as one hex escape.
    EXPECT_EQ(campo, ";1:R5:Caff\xC3\xA8" "3:a:b");
    EXPECT_EQ(TGrigliaRecord::LeggiAttributi(campo), codici);
    // An empty list gives an empty field, not a lone ";".
    EXPECT_EQ(TGrigliaRecord::ComponiAttributi({}), "");
}

}  // namespace
}  // namespace sorvi::prova
