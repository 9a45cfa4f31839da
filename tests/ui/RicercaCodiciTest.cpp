// The code search window: masks, results and limits, choosing codes, and the
// Qt window over it opened offscreen.
#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QAction>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "ui/DialoghiQt.h"
#include "tests/support/AlberoProva.h"
#include "ui/URicercaCodici.h"
#include "platform/DialoghiScriptati.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tree of AlberoDueListini with its two lists declared, never opened.
struct AlberoConListini : AlberoDueListini {
    // Declares two lists whose database files do not exist, so they are never opened. Results
    // still carry list ids 0 and 1, and their pictures cannot be read.
    AlberoConListini() {
        g->AggiungiDMMain("Provider=sqlite;Database=/nonesiste/l0.sqlite", "", false);
        g->AggiungiDMMain("Provider=sqlite;Database=/nonesiste/l1.sqlite", "", true);
    }
};

class RicercaCodici : public ::testing::Test {
protected:
    // MassimoRicerca is global; one test sets it to 2, so it is put back to 0 here. The streamed
    // message is evaluated only when the check fails, so front() is read only for a non-empty
    // list.
    void TearDown() override {
        MassimoRicerca = 0;
        LiberaTraduttore();  // made on first use by the window's texts
        EXPECT_TRUE(dialoghi.Inattese().empty()) << dialoghi.Inattese().front();
    }
    // "code@tab/list" of each row.
    std::vector<std::string> Righe() const {
        // Builds "codice@idLinguetta/idListino" for each row, e.g. "A1@6/1" for A1 in tab 6 of
        // list 1.
        std::vector<std::string> v;
        for (const RigaRicerca& r : l.Righe())
            v.push_back(r.codice + "@" + std::to_string(r.idLinguetta) + "/" + std::to_string(r.idListino));
        return v;
    }

    DialoghiScriptati dialoghi;
    AlberoConListini t;
    // Built from `t.g`, so `t` must be declared before it, as it is.
    TRicercaCodiciLogica l{*t.g};
};

// Mode 0 wraps the text as "*AB*" to match anything containing it; mode 1 uses the text as
// written. CambiaModo toggles between the two.
TEST_F(RicercaCodici, TheRightButtonChoosesBetweenContainsAndTheMaskAsWritten) {
    l.Testo = "AB";
    EXPECT_EQ(l.ImmagineBottone, 0);
    EXPECT_EQ(l.Maschera(), "*AB*");
    l.CambiaModo();
    EXPECT_EQ(l.ImmagineBottone, 1);
    EXPECT_EQ(l.Maschera(), "AB");
    l.CambiaModo();
    EXPECT_EQ(l.Maschera(), "*AB*");
}

// "a" in mode 0 matches A1 and Caffè in list 0 and A1 in list 1, so matching ignores case. Exact
// "a" matches nothing, but exact "a1" matches both A1 codes. "uno" matches only descriptions. The
// last check reads the rows left by the final case.
TEST_F(RicercaCodici, SearchesCodesOrDescriptions) {
    struct Caso {
        const char* testo;
        bool suDescrizione;
        int modo;
        std::vector<std::string> attesi;
    };
    const Caso casi[] = {
        {"a", false, 0, {"A1@2/0", "Caff\xC3\xA8@4/0", "A1@6/1"}},
        {"a", false, 1, {}},
        {"a1", false, 1, {"A1@2/0", "A1@6/1"}},
        {"uno", true, 0, {"A1@2/0", "A1@6/1"}},
        {"uno", false, 0, {}},
        {"macchina*", true, 1, {"Caff\xC3\xA8@4/0"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.testo);
        l.Testo = c.testo;
        l.SuDescrizione = c.suDescrizione;
        l.ImmagineBottone = c.modo;
        EXPECT_TRUE(l.EseguiRicerca());
        EXPECT_EQ(Righe(), c.attesi);
    }
    EXPECT_EQ(l.Righe().empty() ? "" : l.Righe()[0].descrizione, "Macchina del caff\xC3\xA8");
}

// With MassimoRicerca 2, "*" as written stops after two rows. An empty text returns false and
// leaves the earlier rows in place.
TEST_F(RicercaCodici, AnEmptyTextSearchesNothingAndTheMaximumHolds) {
    l.Testo = "*";
    l.ImmagineBottone = 1;
    MassimoRicerca = 2;
    EXPECT_TRUE(l.EseguiRicerca());
    EXPECT_THAT(Righe(), ElementsAre("A1@2/0", "K@4/0"));
    l.Testo = "";
    EXPECT_FALSE(l.EseguiRicerca());
    EXPECT_EQ(l.Righe().size(), 2u) << "the rows stay";
}

// "[a" never closes its bracket. The search still returns true, but it posts the message and
// clears the rows.
TEST_F(RicercaCodici, AMalformedMaskIsReportedAndLeavesNoRow) {
    l.Testo = "*";
    EXPECT_TRUE(l.EseguiRicerca());
    ASSERT_FALSE(l.Righe().empty());
    l.Testo = "[a";
    dialoghi.AttendiMessaggio("Maschera di ricerca non valida");
    EXPECT_TRUE(l.EseguiRicerca());
    EXPECT_THAT(l.Righe(), IsEmpty());
    EXPECT_TRUE(dialoghi.Completo());
}

// With no rows chosen, Scegli warns with title "Attenzione" and returns false. Rows 1 and 2 are
// Caffè and A1 from list 1, and 9 is out of range and ignored. Codes are appended after what the
// list already holds.
TEST_F(RicercaCodici, ChoosingNeedsARowAndAppendsCodesInRowOrder) {
    l.Testo = "a";
    l.EseguiRicerca();
    std::vector<std::string> lista{"gia"};
    dialoghi.AttendiMessaggio("Nessun codice selezionato");
    EXPECT_FALSE(l.Scegli({}, lista));
    EXPECT_EQ(dialoghi.Poste().back().titolo, "Attenzione");
    EXPECT_EQ(dialoghi.Poste().back().icona, IconaDialogo::Avviso);
    EXPECT_THAT(lista, ElementsAre("gia"));
    EXPECT_TRUE(l.Scegli({1, 2, 9}, lista));
    EXPECT_THAT(lista, ElementsAre("gia", "Caff\xC3\xA8", "A1"));
    ImmagineRGBA bmp;
    EXPECT_FALSE(l.Immagine(0, 50, 50, bmp)) << "its list is not open";
    EXPECT_FALSE(l.Immagine(7, 50, 50, bmp));
    EXPECT_TRUE(dialoghi.Completo());
}

// ---- The window, offscreen ------------------------------------------------------------------------

TEST_F(RicercaCodici, TheWindowSearchesAndHandsBackTheSelectedCodes) {
    // Searching "uno" on descriptions finds two rows, the second from the second list. OK with no
    // selection keeps the window open; with a row selected it accepts, and Scelti returns that
    // code.
    AssicuraApplicazione();
    TFormRicercaCodici form(*t.g);
    auto* edit = form.findChild<QLineEdit*>("EdRCod");
    auto* scelta = form.findChild<QComboBox*>("CBRicerca");
    auto* righe = form.findChild<QTreeWidget*>("LVCodici");
    auto* ricerca = form.findChild<QPushButton*>("BTRicerca");
    auto* ok = form.findChild<QPushButton*>("Button1");
    ASSERT_TRUE(edit && scelta && righe && ricerca && ok);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Ricerca Codici");
    EXPECT_EQ(scelta->currentIndex(), 0);
    EXPECT_EQ(scelta->itemText(1), "Descrizione");

    edit->setText("uno");
    scelta->setCurrentIndex(1);
    ricerca->click();
    ASSERT_EQ(righe->topLevelItemCount(), 2);
    EXPECT_EQ(righe->topLevelItem(1)->text(0), "A1");
    EXPECT_EQ(righe->topLevelItem(1)->text(1), "Anta uno, secondo listino");

    dialoghi.AttendiMessaggio("Nessun codice selezionato");
    ok->click();
    EXPECT_TRUE(form.isVisible()) << "kept open";
    righe->setCurrentItem(righe->topLevelItem(1));
    ok->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_THAT(form.Scelti(), ElementsAre("A1"));
    EXPECT_TRUE(dialoghi.Completo());
}

// The edit has the focus; Enter in it searches and leaves the window open;
// the list's context menu selects and deselects every row.
TEST_F(RicercaCodici, EnterSearchesAndTheMenuSelectsOrDeselectsEveryRow) {
    // Return in the edit runs the search instead of closing the dialog, and the search selects no
    // rows; the two context-menu actions then select every row and clear the selection.
    AssicuraApplicazione();
    TFormRicercaCodici form(*t.g);
    auto* edit = form.findChild<QLineEdit*>("EdRCod");
    auto* righe = form.findChild<QTreeWidget*>("LVCodici");
    ASSERT_TRUE(edit && righe);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, "A");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    ASSERT_GE(righe->topLevelItemCount(), 2);
    EXPECT_TRUE(righe->selectedItems().isEmpty());
    form.findChild<QAction*>("SelezionaTutti")->trigger();
    EXPECT_EQ(righe->selectedItems().size(), righe->topLevelItemCount());
    form.findChild<QAction*>("DeselezionaTutti")->trigger();
    EXPECT_TRUE(righe->selectedItems().isEmpty());
}

// The mode switch at the right of the edit says in words which mode is on.
TEST_F(RicercaCodici, TheModeSwitchSaysWhichModeIsOn) {
    // The tool button that shows the edit's mode action is found among the action's associated
    // objects. Across the three steps the text goes contains, exact, contains, with one click
    // between each.
    AssicuraApplicazione();
    TFormRicercaCodici form(*t.g);
    form.show();
    auto* bottone = form.findChild<QAction*>("EdRCodBottone");
    ASSERT_NE(bottone, nullptr);
    QWidget* pulsante = nullptr;
    for (QObject* o : bottone->associatedObjects())
        if (auto* w = qobject_cast<QToolButton*>(o)) pulsante = w;
    ASSERT_NE(pulsante, nullptr);
    for (const char* modo : {"contiene il testo (*a*)", "testo esatto (a)", "contiene il testo (*a*)"}) {
        EXPECT_THAT(bottone->toolTip().toStdString(), ::testing::HasSubstr(modo));
        EXPECT_THAT(pulsante->accessibleName().toStdString(), ::testing::HasSubstr(modo));
        EXPECT_EQ(pulsante->toolTip(), bottone->toolTip());
        QTest::mouseClick(pulsante, Qt::LeftButton);
    }
    EXPECT_EQ(form.findChild<QLineEdit*>("EdRCod")->accessibleName(), "");
}

// singleShot(0) runs inside the modal loop started by ShowRicercaCodici. It searches "K", selects
// every row, and presses OK (Button1) or Button2. The result is the list's size: still 1 after
// Button2, and 2 after OK appends K.
TEST_F(RicercaCodici, ShowRicercaCodiciAddsOnlyWhatOkChose) {
    AssicuraApplicazione();
    auto chiudi = [](bool scegli) {
        QTimer::singleShot(0, [scegli] {
            auto* form = qobject_cast<TFormRicercaCodici*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            form->findChild<QLineEdit*>("EdRCod")->setText("K");
            form->EseguiRicerca();
            auto* righe = form->findChild<QTreeWidget*>("LVCodici");
            righe->selectAll();
            form->findChild<QPushButton*>(scegli ? "Button1" : "Button2")->click();
        });
    };
    std::vector<std::string> lista{"X"};
    chiudi(false);
    EXPECT_EQ(ShowRicercaCodici(*t.g, lista), 1);
    chiudi(true);
    EXPECT_EQ(ShowRicercaCodici(*t.g, lista), 2);
    EXPECT_THAT(lista, ElementsAre("X", "K"));
}

}  // namespace
}  // namespace sorvi::prova
