// The label page's widgets offscreen: a tab's codes, a folder dropped on the
// labels, a value added in the registry seen in the label tree after reload.
#include <gmock/gmock.h>

#include <QApplication>
#include <QImage>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "ListinoEtichette.h"
#include "ui/editor/DialoghiListino.h"
#include "ui/editor/EditorEtichette.h"
#include "ui/editor/ListaCodici.h"
#include "ui/TestoQt.h"
#include "ui/DialoghiQt.h"

namespace sorvi::prova {
namespace {

using Tipo = DialoghiScriptati::Tipo;
using ::testing::ElementsAre;

// Returns the first item at any depth whose first column matches exactly, or null when nothing
// matches.
QTreeWidgetItem* Trova(QTreeWidget* t, const QString& testo) {
    const auto trovati = t->findItems(testo, Qt::MatchExactly | Qt::MatchRecursive);
    return trovati.isEmpty() ? nullptr : trovati.front();
}

// Collects the first-column texts of every item, expanded or not, in the iterator's depth-first
// order. Parents come before their children.
QStringList Colonna(QTreeWidget* t) {
    QStringList r;
    for (QTreeWidgetItemIterator i(t); *i; ++i) r << (*i)->text(0);
    return r;
}

// The editor opens on the list built by Crea, gets a size and is shown, then Ricarica fills it.
// Tests use ed_ only after that sequence.
class Finestra : public ListinoEtichette {
protected:
    void SetUp() override {
        ListinoEtichette::SetUp();
        AssicuraApplicazione();
        Crea();
        // Two languages give the translations grid rows 0 and 1. The tests below rely on row 0
        // mapping to Descr1 and row 1 to Descr2.
        Sql("insert into lingue_lis values ('it','Italiano',1,''), ('en','English',2,'')");
        ed_ = std::make_unique<TEditorEtichette>();
        ed_->Apri(*db_, versione_, 1, cartella_ + "cache.txt", "AUX_", 1);
        ed_->resize(1200, 600);
        ed_->show();
        ed_->Ricarica();
    }
    // The editor is destroyed before the base fixture tears the list down.
    void TearDown() override {
        ed_.reset();
        ListinoEtichette::TearDown();
    }
    // A picture of a widget for a look, kept in the test's folder when asked for.
    void Foto(QWidget& w, const char* nome) {
        // A picture is saved as <folder>/<nome>.png only when SORVI_FOTO names a folder. Otherwise
        // nothing is written.
        if (const char* c = std::getenv("SORVI_FOTO")) w.grab().save(QString(c) + "/" + nome + ".png");
    }
    std::unique_ptr<TEditorEtichette> ed_;
};

// Choosing "Bianco" lists A1 and A2. Selecting the second code shows its three labels.
TEST_F(Finestra, ChoosingATabListsItsCodes) {
    ed_->TVMain()->expandAll();
    ed_->TVMain()->setCurrentItem(Trova(ed_->TVMain(), "Bianco"));
    EXPECT_EQ(Colonna(ed_->LVCodici()), (QStringList{"A1", "A2"}));
    ed_->LVCodici()->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(ed_->CodiceAttuale(), "A2");
    EXPECT_EQ(Colonna(ed_->LVLingCodice()), (QStringList{"Tipo", "Colore", "Misura"}));
    // The auxiliary tree makes its list the active one.
    ASSERT_TRUE(ed_->TVAux()->isVisible());
    // A selection in the auxiliary tree makes list 1 active, and the codes list switches to that
    // list's codes.
    ed_->TVAux()->setCurrentItem(Trova(ed_->TVAux(), "Base"));
    EXPECT_EQ(ed_->Attivo(), 1);
    EXPECT_EQ(Colonna(ed_->LVCodici()), QStringList{"A1"});
    Foto(*ed_, "EditorEtichette");
}

TEST_F(Finestra, DroppingAFolderOnTheLabelsLinksTheSelectedCodes) {
    ed_->TVMain()->expandAll();
    ed_->TVMain()->setCurrentItem(Trova(ed_->TVMain(), "Tavoli"));
    ed_->LVCodici()->topLevelItem(0)->setSelected(true);  // T1
    ed_->TVMain()->setCurrentItem(Trova(ed_->TVMain(), "Grande"));
    // The tab change refilled the codes; choose T1 again from the registry's listing.
    ed_->LVCodici()->clear();
    ed_->LVCodici()->addTopLevelItem(new QTreeWidgetItem(QStringList{"T1"}));
    ed_->LVCodici()->topLevelItem(0)->setSelected(true);
    // Dropping onto the labels links the selected code. Afterwards T1 has four legami rows, and
    // the labels list shows four entries.
    ed_->RilasciaSuEtichette(ed_->TVMain());
    EXPECT_EQ(Righe("select CodValori from legami where Codice = 'T1' order by CodValori"),
              (std::vector<std::string>{"10", "11", "20", "31"}));
    EXPECT_EQ(Colonna(ed_->LVLingCodice()).size(), 4);
}

TEST_F(Finestra, ValueAddedInTheRegistryAppearsInTheLabelTreeAfterReload) {
    ed_->TVCaratts()->expandAll();
    ed_->TVCaratts()->setCurrentItem(Trova(ed_->TVCaratts(), "Tipo"));
    // The scripted Input dialog answers Ok with "Letti". The new value appears in the registry
    // tree at once, but reaches the main tree only after Ricarica, where it is the last item.
    dialoghi_.Attendi({Tipo::Input, "", Risposta::Ok, true, "Letti"});
    ed_->NuovoValore();
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_NE(Trova(ed_->TVCaratts(), "Letti"), nullptr);
    EXPECT_EQ(Trova(ed_->TVMain(), "Letti"), nullptr);
    ed_->Ricarica();
    EXPECT_EQ(Colonna(ed_->TVMain()).back(), "Letti");
    // Its translations are written from the grid.
    ed_->TVCaratts()->expandAll();
    ed_->TVCaratts()->setCurrentItem(Trova(ed_->TVCaratts(), "Letti"));
    // Row 1 of the grid is the second language, so the edit is written to Descr2.
    ed_->LVLingue()->item(1, 0)->setText("Beds");
    EXPECT_EQ(Righe("select Descr2 from valori where Descrizione = 'Letti'"), std::vector<std::string>{"Beds"});
    Foto(*ed_->PaginaAnagrafica(), "Anagrafica");
}

TEST_F(Finestra, TranslationsGridShowsOnlyTheSelectedNode) {
    QTreeWidget* reg = ed_->TVCaratts();
    QTableWidget* grid = ed_->LVLingue();
    Sql("update valori set Descr1 = 'White' where Codice = 20");
    reg->expandAll();
    reg->setCurrentItem(Trova(reg, "Bianco"));
    ASSERT_TRUE(grid->isEnabled());
    EXPECT_EQ(grid->item(0, 0)->text(), "White");
    // A group has no translations, so selecting one disables the grid and empties it.
    reg->setCurrentItem(Trova(reg, "Generale"));  // a group has no translations
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_EQ(grid->item(0, 0), nullptr);
    reg->setCurrentItem(Trova(reg, "Bianco"));
    // Ricarica clears the registry's current item, leaving the grid disabled and empty.
    ed_->RicaricaCaratt();  // "Ricarica": nothing selected any more
    EXPECT_EQ(reg->currentItem(), nullptr);
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_EQ(grid->item(0, 0), nullptr);
    // Text reaching the grid without a node is refused, never silently kept.
    dialoghi_.AttendiMessaggio("traduzione non salvata");
    // An item set without a current node triggers the "not saved" message and is removed again.
    // The count query confirms nothing reached the table.
    grid->setItem(0, 0, new QTableWidgetItem("Kitchens"));
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_EQ(grid->item(0, 0), nullptr);
    EXPECT_THAT(Righe("select count(*) from valori where Descr1 = 'Kitchens' or Descr2 = 'Kitchens'"),
                ElementsAre("0"));
}

TEST_F(Finestra, EditingATranslationWritesOnlyItsColumn) {
    QTreeWidget* reg = ed_->TVCaratts();
    QTableWidget* grid = ed_->LVLingue();
    Sql("update valori set Descr1 = 'White' where Codice = 20");
    reg->expandAll();
    reg->setCurrentItem(Trova(reg, "Bianco"));
    // Writing row 1 touches only Descr2. Descr1 keeps "White", and the other columns stay NULL.
    grid->item(1, 0)->setText("Blanc");
    EXPECT_THAT(Righe("select Descr1, Descr2, Descr3, Descr10 from valori where Codice = 20"),
                ElementsAre("White|Blanc|NULL|NULL"));
    // An empty cell is written as NULL, not as an empty string.
    grid->item(0, 0)->setText("");
    EXPECT_THAT(Righe("select Descr1, Descr2 from valori where Codice = 20"), ElementsAre("NULL|Blanc"));
    // A refused write: its message, and the grid shows what the list holds.
    Sql("create trigger blocca before update on valori begin select raise(abort, 'bloccato'); end");
    dialoghi_.AttendiMessaggio("bloccato");
    grid->item(1, 0)->setText("Weiss");
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_EQ(grid->item(1, 0)->text(), "Blanc");
}

// A description of a megabyte is shown cut in the trees and lists (on a
// character boundary); the list keeps it whole.
TEST_F(Finestra, LongTextsAreCutForDisplayOnly) {
    std::string lungo;
    // 600000 characters of two bytes each, which is 1,200,000 bytes.
    for (int i = 0; i < 600000; ++i) lungo += "\xC3\xA8";  // è, two bytes
    Sql("update valori set Descrizione = '" + lungo + "' where Codice = 10;"
        "update composti set DescrEstesa = '" + lungo + "' where Codice = 'A1'");
    // The expected display text is MaxTestoMostrato/2 of the two-byte character, followed by one
    // ellipsis character.
    const QString mostrato = QString(MaxTestoMostrato / 2, QChar(0xE8)) + QChar(0x2026);
    ed_->Ricarica();
    for (QTreeWidget* albero : {ed_->TVMain(), ed_->TVCaratts()}) {
        albero->expandAll();
        EXPECT_TRUE(Colonna(albero).contains(mostrato)) << albero->objectName().toStdString();
    }
    ed_->TVMain()->setCurrentItem(ed_->TVMain()->topLevelItem(0));
    ASSERT_EQ(Colonna(ed_->LVCodici()).front(), "A1");
    EXPECT_EQ(ed_->LVCodici()->topLevelItem(0)->text(1), mostrato);
    ed_->LVCodici()->topLevelItem(0)->setSelected(true);
    bool etichetta = false;
    for (int i = 0; i < ed_->LVLingCodice()->topLevelItemCount(); ++i)
        etichetta = etichetta || ed_->LVLingCodice()->topLevelItem(i)->text(1) == mostrato;
    EXPECT_TRUE(etichetta);
    // The form's codes list as well; the code itself is never cut.
    editor::TModelloCodici codici;
    // A 300-character code is shown in full, while its description is cut like the trees' text.
    codici.Riempi({{std::string(300, 'C'), lungo, {}}});
    EXPECT_EQ(codici.data(codici.index(0, 1), Qt::DisplayRole).toString(), mostrato);
    EXPECT_EQ(codici.data(codici.index(0, 0), Qt::DisplayRole).toString().size(), 300);
    // SQLite's length counts characters, so 600000 confirms the stored text was left whole.
    EXPECT_THAT(Righe("select length(Descrizione) from valori where Codice = 10"), ElementsAre("600000"));
}

TEST_F(Finestra, CountingAnnotatesTheShownTreeAndWritesTheMainListsCache) {
    // Exactly two cache messages are expected, one for each count of the main list.
    dialoghi_.AttendiMessaggio("Generato file di cache").AttendiMessaggio("Generato file di cache");
    ed_->ContaCodici();
    // Each count appends another annotation, so "Armadi -> 3" becomes "Armadi -> 3 -> 3".
    ed_->ContaCodici();  // once more: a second annotation
    EXPECT_EQ(Colonna(ed_->TVMain()).front(), "Armadi -> 3 -> 3");
    // The auxiliary list annotates only: its counts are not the main list's cache.
    ed_->SettaListinoAttivo(1);
    // The cache file is removed first, so its absence afterwards shows the auxiliary count did not
    // write it. No third message is expected either.
    std::filesystem::remove(cartella_ + "cache.txt");
    ed_->ContaCodici();
    EXPECT_EQ(Colonna(ed_->TVAux()).front(), "Base -> 1");
    EXPECT_FALSE(std::filesystem::exists(cartella_ + "cache.txt"));
    EXPECT_TRUE(dialoghi_.Completo()) << dialoghi_.Inattese().size();
}

TEST_F(Finestra, DialogsShowTheirTables) {
    // A single attribute row is inserted, so the dialog's grid shows exactly one row. Its last
    // header is "Colore Sfondo".
    Sql("insert into attributi (Codice, Descrizione, FontName, FontSize) values ('N','Nuovo','Sans',10)");
    TLingue lingue;
    lingue.Update(versione_, db_->GetQuery(), false);
    TFormAttributi at(*db_, lingue);
    EXPECT_EQ(at.Griglia()->model()->rowCount(), 1);
    EXPECT_EQ(at.Griglia()->model()->headerData(at.Griglia()->model()->columnCount() - 1, Qt::Horizontal).toString(),
              "Colore Sfondo");
    at.show();
    Foto(at, "Attributi");
    TFormLingue li(*db_);
    EXPECT_EQ(li.Griglia()->model()->rowCount(), 2);
    // Row 1 is 'en', the second language inserted in SetUp, and column 1 is desc_lingua. The edit
    // is written straight to lingue_lis.
    li.Griglia()->model()->setData(li.Griglia()->model()->index(1, 1), "Inglese");
    EXPECT_EQ(Righe("select desc_lingua from lingue_lis where cod_lingua = 'en'"), std::vector<std::string>{"Inglese"});
    li.show();
    Foto(li, "Lingue");
}

}  // namespace
}  // namespace sorvi::prova
