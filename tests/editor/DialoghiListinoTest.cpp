// The attributes and languages dialogs offscreen: typed editors per column,
// values of the wrong kind refused before they reach the list, a new language
// written once complete, and refusals told in the dialog's words.
#include <gmock/gmock.h>

#include <QApplication>
#include <QColorDialog>
#include <QFontComboBox>
#include <QSpinBox>
#include <QTableView>

#include "ListinoEtichette.h"
#include "ui/DialoghiQt.h"
#include "ui/editor/DialoghiListino.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test starts from a list with two languages (it at position 1, en at position 2) and one
// attribute row N. That row sets font name, size 10 and bold to 1, and leaves italic, colours and
// the other flags null.
class Dialoghi : public ListinoEtichette {
protected:
    void SetUp() override {
        ListinoEtichette::SetUp();
        AssicuraApplicazione();
        Crea();
        Sql("insert into lingue_lis values ('it','Italiano',1,''), ('en','English',2,'');"
            "insert into attributi (Codice, Descrizione, FontName, FontSize, FontBold) "
            "values ('N','Nuovo','Sans',10,1)");
        // The languages are read again after the inserts, so the dialogs built from lingue_ see
        // both rows.
        lingue_.Update(versione_, db_->GetQuery(), false);
    }
    // This assumes the grid's model is a ModelloTabellaDialogo, which is needed for AggiungiRiga
    // and Svuota.
    static ModelloTabellaDialogo& Modello(QTableView* g) { return *static_cast<ModelloTabellaDialogo*>(g->model()); }
    // The column is found by its header text. A missing header records a failure and returns an
    // invalid index.
    static QModelIndex Cella(QTableView* g, int riga, const char* colonna) {
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (g->model()->headerData(c, Qt::Horizontal).toString() == colonna) return g->model()->index(riga, c);
        ADD_FAILURE() << colonna;
        return {};
    }
    // The editor the grid makes for a cell (the caller frees it).
    static QWidget* Editor(QTableView* g, const QModelIndex& i) {
        // The delegate is asked directly, without starting an edit in the view, so the test owns
        // and deletes the widget.
        return g->itemDelegate()->createEditor(g->viewport(), QStyleOptionViewItem(), i);
    }
    TLingue lingue_;
};

TEST_F(Dialoghi, AttributesHaveTypedEditors) {
    TFormAttributi at(*db_, lingue_);
    QTableView* g = at.Griglia();
    struct Caso {
        const char* colonna;
        const char* editor;
    };
    for (const Caso& c : {Caso{"Colore Carattere", "QColorDialog"}, Caso{"Colore Sfondo", "QColorDialog"},
                          Caso{"Font", "QFontComboBox"}, Caso{"Dim", "QSpinBox"}}) {
        std::unique_ptr<QWidget> e(Editor(g, Cella(g, 0, c.colonna)));
        ASSERT_NE(e, nullptr) << c.colonna;
        EXPECT_TRUE(e->inherits(c.editor)) << c.colonna;
    }
    std::unique_ptr<QWidget> dim(Editor(g, Cella(g, 0, "Dim")));
    EXPECT_EQ(static_cast<QSpinBox*>(dim.get())->minimum(), 5);
    // Check boxes, Bold with a third state (Null).
    const Qt::ItemFlags grassetto = Cella(g, 0, "Grassetto").flags();
    EXPECT_TRUE(grassetto & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(grassetto & Qt::ItemIsUserTristate);
    EXPECT_FALSE(grassetto & Qt::ItemIsEditable);
    for (const char* c : {"Corsivo", "Sottolineato", "Barrato"}) {
        EXPECT_TRUE(Cella(g, 0, c).flags() & Qt::ItemIsUserCheckable) << c;
        EXPECT_FALSE(Cella(g, 0, c).flags() & Qt::ItemIsUserTristate) << c;
        // The fixture left these columns null, and a two-state box shows null as Unchecked.
        EXPECT_EQ(Cella(g, 0, c).data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << c;  // Null
    }
    EXPECT_EQ(Cella(g, 0, "Grassetto").data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(Dialoghi, AttributeValuesOfTheWrongKindNeverReachTheList) {
    TFormAttributi at(*db_, lingue_);
    QTableView* g = at.Griglia();
    QAbstractItemModel* m = g->model();
    struct Caso {
        const char* colonna;
        QVariant valore;
        int ruolo;
    };
    // The refused cases are: text in a check column, text that is no colour, size 3 below the
    // minimum of 5, a size that is not a number, and a partial check on a two-state column.
    for (const Caso& c : {Caso{"Corsivo", "si", Qt::EditRole}, Caso{"Colore Carattere", "abc", Qt::EditRole},
                          Caso{"Dim", 3, Qt::EditRole}, Caso{"Dim", "dieci", Qt::EditRole},
                          Caso{"Corsivo", Qt::PartiallyChecked, Qt::CheckStateRole}})
        EXPECT_FALSE(m->setData(Cella(g, 0, c.colonna), c.valore, c.ruolo)) << c.colonna;
    // The row read back is unchanged from the fixture.
    EXPECT_THAT(Righe("select FontItalic, FontColor, FontSize, FontBold from attributi"), ElementsAre("NULL|NULL|10|1"));

    EXPECT_TRUE(m->setData(Cella(g, 0, "Corsivo"), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(m->setData(Cella(g, 0, "Grassetto"), Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_TRUE(m->setData(Cella(g, 0, "Dim"), 12));
    EXPECT_TRUE(m->setData(Cella(g, 0, "Colore Sfondo"), QColor(255, 0, 0)));
    // Checked is stored as 1, and a partial check on Grassetto as NULL. Red is stored as 255 and,
    // further down, blue as 0xFF0000.
    EXPECT_THAT(Righe("select FontItalic, FontBold, FontSize, BackgroundColor from attributi"),
                ElementsAre("1|NULL|12|255"));

    // The colour dialog, opened from the cell, writes the colour accepted.
    at.show();
    const QModelIndex colore = Cella(g, 0, "Colore Carattere");
    g->setCurrentIndex(colore);
    g->edit(colore);
    auto* dialogo = g->findChild<QColorDialog*>();
    ASSERT_NE(dialogo, nullptr);
    dialogo->setCurrentColor(QColor(0, 0, 255));
    dialogo->accept();
    // Pending events are run so that the accepted colour is written before the list is read.
    QApplication::processEvents();
    EXPECT_THAT(Righe("select FontColor from attributi"), ElementsAre(std::to_string(0xFF0000)));
    EXPECT_EQ(colore.data(Qt::DecorationRole).value<QColor>(), QColor(0, 0, 255));
    // Delete clears a colour.
    EXPECT_TRUE(Modello(g).Svuota(colore));
    EXPECT_THAT(Righe("select FontColor from attributi"), ElementsAre("NULL"));
}

TEST_F(Dialoghi, NewLanguageIsWrittenWhenComplete) {
    TFormLingue li(*db_);
    QTableView* g = li.Griglia();
    QAbstractItemModel* m = g->model();
    // The new row is row 2, after it and en.
    Modello(g).AggiungiRiga(true);
    // The first cell left: nothing written, nothing said.
    EXPECT_FALSE(m->setData(Cella(g, 2, "Codice"), "fr"));
    EXPECT_THAT(Righe("select count(*) from lingue_lis"), ElementsAre("2"));
    EXPECT_TRUE(m->setData(Cella(g, 2, "Descrizione"), "Francese"));
    // The row is inserted once the description is given, with position 1 and a null management
    // code.
    EXPECT_THAT(Righe("select cod_lingua, desc_lingua, pos_lingua, cod_gest from lingue_lis where cod_lingua = 'fr'"),
                ElementsAre("fr|Francese|1|NULL"));
    // Then each edit is written.
    EXPECT_TRUE(m->setData(Cella(g, 2, "Codice Gestionale"), "F"));
    EXPECT_THAT(Righe("select cod_gest from lingue_lis where cod_lingua = 'fr'"), ElementsAre("F"));
}

TEST_F(Dialoghi, PositionIsASpinBoxFromOneToTen) {
    TFormLingue li(*db_);
    QTableView* g = li.Griglia();
    std::unique_ptr<QWidget> e(Editor(g, Cella(g, 1, "Posizione")));
    auto* spin = qobject_cast<QSpinBox*>(e.get());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 10);
    // 0 and 11 fall outside the spin box's 1 to 10 range, and "due" is not a number. All three are
    // refused.
    for (const QVariant& v : {QVariant(0), QVariant(11), QVariant("due")})
        EXPECT_FALSE(g->model()->setData(Cella(g, 1, "Posizione"), v)) << v.toString().toStdString();
    EXPECT_TRUE(g->model()->setData(Cella(g, 1, "Posizione"), 3));
    EXPECT_THAT(Righe("select pos_lingua from lingue_lis where cod_lingua = 'en'"), ElementsAre("3"));
}

TEST_F(Dialoghi, RefusedLanguageRowsAreToldInTheDialogsWords) {
    TFormLingue li(*db_);
    QTableView* g = li.Griglia();
    QAbstractItemModel* m = g->model();
    // A code already used.
    Modello(g).AggiungiRiga(true);
    // The message is awaited twice because each edit of the incomplete row is checked again
    // against the existing code "it".
    dialoghi_.AttendiMessaggio("\"Codice\" it è già presente").AttendiMessaggio("\"Codice\" it è già presente");
    EXPECT_FALSE(m->setData(Cella(g, 2, "Codice"), "it"));
    EXPECT_FALSE(m->setData(Cella(g, 2, "Descrizione"), "Doppio"));
    // Corrected, it is written.
    EXPECT_TRUE(m->setData(Cella(g, 2, "Codice"), "de"));
    EXPECT_THAT(Righe("select desc_lingua from lingue_lis where cod_lingua = 'de'"), ElementsAre("Doppio"));
    // An obligatory cell emptied: refused, and the cell shows what the list holds.
    dialoghi_.AttendiMessaggio("\"Descrizione\" non può restare vuoto");
    EXPECT_FALSE(m->setData(Cella(g, 1, "Descrizione"), ""));
    EXPECT_EQ(Cella(g, 1, "Descrizione").data().toString(), "English");
    // A row the list itself refuses: the dialog's words, not the database's.
    Sql("create trigger blocca before insert on lingue_lis begin select raise(abort, 'NOT NULL constraint failed'); end");
    Modello(g).AggiungiRiga(true);
    // Row 3 is the second added row, since row 2 is now "de".
    EXPECT_FALSE(m->setData(Cella(g, 3, "Codice"), "es"));
    dialoghi_.AttendiMessaggio("La riga non è stata salvata");
    EXPECT_FALSE(m->setData(Cella(g, 3, "Descrizione"), "Spagnolo"));
    // Completo checks that every awaited message was shown, and any message that was not awaited
    // is printed.
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
    for (const auto& p : dialoghi_.Poste()) EXPECT_THAT(p.testo, Not(HasSubstr("constraint")));
    EXPECT_EQ(Cella(g, 3, "Descrizione").data().toString(), "Spagnolo");  // kept to be corrected
}

}  // namespace
}  // namespace sorvi::prova
