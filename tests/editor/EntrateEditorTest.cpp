// The editor window's entries with broken lists: a menu command, a button,
// the tree and list clicks, a drop and the window's show each meet a list
// that fails; the process goes on, one message tells what failed, and the
// window is left usable. Also the label lists' colour and the other tree's
// focus, and the saved picture source of the complete fetch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <stdexcept>

#include "EditorFixture.h"
#include "FinestraHost.h"
#include "ListinoEtichette.h"
#include "ListinoProva.h"
#include "VociFinestra.h"
#include "foundation/Host.h"
#include "foundation/ImageDB.h"
#include "host/engine/OrvaneControllo.h"
#include "platform/DialoghiScriptati.h"
#include "plugin/Avvio.h"
#include "plugin/EditorHost.h"
#include "ui/DialoghiQt.h"
#include "ui/ImageDBWidget.h"
#include "ui/editor/EditorEtichette.h"
#include "ui/editor/EditorGlobale.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/ListaCodici.h"

namespace sorvi::prova {
namespace {

using namespace sorvi::editor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

QTreeWidgetItem* Nodo(QTreeWidget* t, const QString& testo) {
    const auto trovati = t->findItems(testo, Qt::MatchExactly | Qt::MatchRecursive);
    return trovati.isEmpty() ? nullptr : trovati.front();
}

std::vector<std::string> Codici(const TFormEdit& f) {
    std::vector<std::string> c;
    for (const RigaCodice& r : f.ModelloCodici().Righe()) c.push_back(r.codice);
    return c;
}

// The action of the main menu titled menu whose text holds testo.
QAction* Voce(TFormEdit& f, const QString& menu, const QString& testo) {
    return prova::Voce(VociBarra(f, menu), testo, Per::ParteTesto);
}

// The translation rows a user sees in the registry's grid.
std::vector<std::string> RigheTraduzioni(TEditorEtichette& p) {
    std::vector<std::string> r;
    QTableWidget* t = p.LVLingue();
    if (t->isHidden()) return r;
    for (int n = 0; n < t->rowCount(); ++n)
        if (!t->isRowHidden(n))
            r.push_back(t->verticalHeaderItem(n) ? t->verticalHeaderItem(n)->text().toStdString()
                                                 : std::to_string(n + 1));
    return r;
}

// The window as the host opens it, on a main list with a tab tree, a
// language, translations and a picture, and a damaged secondary list.
class EntrateEditor : public FinestraHost {
protected:
    std::string PreparaListini() override {
        principale->Sql("insert into lingue_lis values ('en','English',2,'E');"
                        "update caratt set Descr2 = 'Type' where Codice = 1");
        danneggiato = cartella.File("danneggiato.sqlite");
        Scrivi(danneggiato, std::string(4096, 'x'));
        return "Provider=sqlite;Database=" + danneggiato;
    }
    // Shows the window; its label pages.
    TFormEdit& Mostra() {
        EXPECT_TRUE(showSorviLess());
        TFormEdit* f = EditorGlobale();
        pagine = f->findChild<TEditorEtichette*>();
        EXPECT_NE(pagine, nullptr);
        return *f;
    }
    // A click on a tab of the main tree.
    void Linguetta(const QString& testo) {
        pagine->TVMain()->expandAll();
        QTreeWidgetItem* n = Nodo(pagine->TVMain(), testo);
        ASSERT_NE(n, nullptr) << testo.toStdString();
        pagine->TVMain()->setCurrentItem(n);
    }
    void Completo() {
        EXPECT_TRUE(dialoghi.Completo()) << (dialoghi.Inattese().empty() ? "" : dialoghi.Inattese().front());
    }

    std::string danneggiato;
    TEditorEtichette* pagine = nullptr;
    DialoghiScriptati dialoghi;
};

TEST_F(EntrateEditor, SqliteFileThatIsNotAListLeavesTheWindowEmptyAndUsable) {
    TFormEdit& f = Mostra();
    Linguetta("Satinato");
    ASSERT_THAT(Codici(f), ElementsAre("A1", "A3", "A4"));
    const std::string estraneo = cartella.File("estraneo.sqlite");
    EseguiSql(estraneo, "create table x (a integer)");

    dialoghi.Attendi({DialoghiScriptati::Tipo::ApriFile, "Carica listino sqlite", Risposta::Ok, true, estraneo});
    dialoghi.AttendiMessaggio("estraneo.sqlite");
    QAction* carica = Voce(f, "Extra", "Carica listino sqlite");
    EXPECT_NO_THROW(carica->trigger());
    Completo();
    EXPECT_THAT(dialoghi.Poste().back().testo, HasSubstr("opzioni"));
    EXPECT_FALSE(f.Connesso());
    EXPECT_THAT(Codici(f), IsEmpty());
    EXPECT_EQ(pagine->TVMain()->topLevelItemCount(), 0);
    EXPECT_THAT(RigheTraduzioni(*pagine), IsEmpty());

    // The main list again, from the menu.
    Voce(f, "Listini caricati", "Listino Principale")->trigger();
    EXPECT_TRUE(f.Connesso());
    EXPECT_NE(Nodo(pagine->TVMain(), "Ante"), nullptr);
    Completo();
}

TEST_F(EntrateEditor, DamagedListGivesOneMessageAndNothingOfThePreviousList) {
    // Labelled in the menu without a message of its own.
    TFormEdit& f = Mostra();
    Completo();
    // The registry shows a translation, the codes page a picture.
    principale->Sql("update composti set BitMap = x'" + [] {
        std::string h;
        for (unsigned char c : Png(16, 16)) {
            const char* d = "0123456789abcdef";
            h += d[c >> 4];
            h += d[c & 15];
        }
        return h;
    }() + "' where Codice = 'A1'");
    Linguetta("Satinato");
    ASSERT_EQ(f.CodiceCorrente(), "A1");
    ASSERT_FALSE(f.RiquadroImmagine()->Modello().Picture().Vuota());
    pagine->TVCaratts()->setCurrentItem(Nodo(pagine->TVCaratts(), "Tipo"));
    ASSERT_THAT(RigheTraduzioni(*pagine), ElementsAre("English"));
    ASSERT_EQ(pagine->LVLingue()->item(1, 0)->text(), QStringLiteral("Type"));

    QAction* sec = Voce(f, "Listini caricati", "ERRORE");
    dialoghi.AttendiMessaggio("danneggiato.sqlite");
    EXPECT_NO_THROW(sec->trigger());
    Completo();
    EXPECT_THAT(dialoghi.Poste().back().testo, HasSubstr("Listino Elettronico"));
    EXPECT_FALSE(f.Connesso());
    EXPECT_TRUE(f.RiquadroImmagine()->Modello().Picture().Vuota());
    EXPECT_THAT(RigheTraduzioni(*pagine), IsEmpty());
    EXPECT_EQ(pagine->LVLingue()->item(1, 0), nullptr);
    EXPECT_EQ(pagine->TVCaratts()->topLevelItemCount(), 0);
    EXPECT_EQ(f.CodiceCorrente(), "");
}

TEST_F(EntrateEditor, AuxiliaryPrefixWithoutTablesIsAWarningAtEveryOpening) {
    ctl->ImpostaTesto("AliasListinoAux", "manca_");
    dialoghi.AttendiMessaggio("manca_");
    TFormEdit& f = Mostra();
    Completo();
    EXPECT_TRUE(f.Connesso());
    EXPECT_NE(Nodo(pagine->TVMain(), "Ante"), nullptr);
    EXPECT_TRUE(pagine->TVAux()->isHidden());

    dialoghi.AttendiMessaggio("manca_");
    QAction* ricarica = Voce(f, "Utility", "Ricarica");
    EXPECT_NO_THROW(ricarica->trigger());
    Completo();
    EXPECT_NE(Nodo(pagine->TVMain(), "Ante"), nullptr);
}

// A record read, a search and a tab's codes that fail: each shows its
// message; the codes list keeps what it showed and no record stands for a
// code it was not read for.
TEST_F(EntrateEditor, FailingReadsFromClicksAndButtonsLeaveTheWindowUsable) {
    TFormEdit& f = Mostra();
    Linguetta("Satinato");
    ASSERT_THAT(Codici(f), ElementsAre("A1", "A3", "A4"));
    principale->Sql("drop table infcomp");

    dialoghi.AttendiMessaggio("infcomp");
    EXPECT_NO_THROW(f.VistaCodici()->selectionModel()->setCurrentIndex(
        f.ModelloCodici().index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows));
    Completo();
    EXPECT_THAT(Codici(f), ElementsAre("A1", "A3", "A4"));
    EXPECT_EQ(f.CodiceCorrente(), "");

    f.findChild<QLineEdit*>("EdRCod")->setText("A*");
    dialoghi.AttendiMessaggio("infcomp");
    EXPECT_NO_THROW(QTest::mouseClick(f.findChild<QPushButton*>("BTRicerca"), Qt::LeftButton));
    Completo();
    EXPECT_THAT(Codici(f), ElementsAre("A1", "A3", "A4"));

    principale->Sql("drop table OrdineCodici");
    dialoghi.AttendiMessaggio("OrdineCodici");
    EXPECT_NO_THROW(Linguetta("Basi"));
    Completo();
    EXPECT_THAT(Codici(f), ElementsAre("A1", "A3", "A4"));

    // Still usable: a reload opens the list again.
    Voce(f, "Utility", "Ricarica")->trigger();
    EXPECT_TRUE(f.Connesso());
    EXPECT_NE(Nodo(pagine->TVMain(), "Ante"), nullptr);
    Completo();
}

// The editor's drop target as a drop reaches it.
struct AlberoDropProva : AlberoDrop {
    using AlberoDrop::dropEvent;
};

TEST_F(EntrateEditor, WhatADropThrowsStaysInTheDrop) {
    AlberoDropProva etichette;
    etichette.rilascia = [](QWidget*, QTreeWidgetItem*) { throw std::runtime_error("no such table: legami"); };
    QMimeData dati;
    QDropEvent rilascio(QPointF(5, 5), Qt::CopyAction, &dati, Qt::LeftButton, Qt::NoModifier);
    dialoghi.AttendiMessaggio("legami");
    EXPECT_NO_THROW(etichette.dropEvent(&rilascio));
    Completo();
    EXPECT_TRUE(rilascio.isAccepted());
}

TEST_F(EntrateEditor, FailingNewEmptyListIsToldOnce) {
    TFormEdit& f = Mostra();
    const std::string file = cartella.File("manca/nuovo.sqlite");
    dialoghi.Attendi({DialoghiScriptati::Tipo::SalvaFile, "Genera listino sqlite vuoto", Risposta::Ok, true, file});
    dialoghi.AttendiMessaggio("non riuscita");
    EXPECT_NO_THROW(Voce(f, "Extra", "Genera listino sqlite vuoto")->trigger());
    Completo();
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The picture source saved at the last hide is the one the menu shows and
// the fetch uses after a restart.
TEST_F(EntrateEditor, SavedPictureSourceIsShownAfterARestart) {
    GetIniFile().WriteBool("FormEdit", "PrelImm", false);
    TFormEdit& f = Mostra();
    EXPECT_FALSE(f.PrelievoImmaginePelmor());
    QAction* completo = VoceNominata(*f.MenuCodici(), "MIPrelievoCompleto");
    EXPECT_THAT(completo->text().toStdString(), HasSubstr("(Fulgo)"));
    QAction* pelmor = prova::Voce(ConSottomenu(*f.MenuCodici()), "Pelmor");
    EXPECT_FALSE(pelmor->isChecked());

    pelmor->trigger();
    EXPECT_TRUE(f.PrelievoImmaginePelmor());
    EXPECT_THAT(completo->text().toStdString(), HasSubstr("(Pelmor)"));
    f.close();
    EXPECT_TRUE(GetIniFile().ReadBool("FormEdit", "PrelImm", false));
    Completo();
}

// The window with the auxiliary list: which list is active shows in the
// label lists' colour, and entering a tree lists its chosen tab.
class AlberiEditor : public FinestraListino {
protected:
    void SetUp() override {
        FinestraListino::SetUp();
        Mostra();
    }
    bool ColoreAux(QWidget* w) const { return w->styleSheet().contains("#fffae1"); }
    // An action of the label pages' menus.
    QAction* Azione(const QString& testo) const { return prova::Voce(pagina_->findChildren<QAction*>(), testo); }
};

TEST_F(AlberiEditor, FocusOnTheOtherTreeListsItsTabAndReloadGivesBackTheMainColour) {
    pagina_->TVMain()->expandAll();
    pagina_->TVMain()->setCurrentItem(Nodo(pagina_->TVMain(), "Bianco"));
    ASSERT_THAT(Codici(), ElementsAre("A1", "A2"));
    EXPECT_FALSE(ColoreAux(pagina_->LVLingCodice()));
    {
        // Chosen earlier, while the main list was active.
        const QSignalBlocker b(pagina_->TVAux());
        pagina_->TVAux()->setCurrentItem(Nodo(pagina_->TVAux(), "Base"));
    }
    QFocusEvent entra(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(pagina_->TVAux(), &entra);
    EXPECT_EQ(form_->Parametri().Att(), 1);
    EXPECT_THAT(Codici(), ElementsAre("A1"));
    EXPECT_TRUE(ColoreAux(pagina_->LVLingCodice()));
    EXPECT_TRUE(ColoreAux(pagina_->LBEtGenerici()));
    EXPECT_TRUE(ColoreAux(pagina_->TVCaratts()));

    // Every reopening makes the main list active again, in its colour.
    VoceNominata(*form_, "ActRicaricaLinguette")->trigger();
    EXPECT_EQ(form_->Parametri().Att(), 0);
    EXPECT_FALSE(ColoreAux(pagina_->LVLingCodice()));
    EXPECT_FALSE(ColoreAux(pagina_->LBEtGenerici()));
    EXPECT_FALSE(ColoreAux(pagina_->TVCaratts()));
    EXPECT_TRUE(dialoghi_.Completo());
}

// A click on an empty part of the auxiliary tree makes its list active with
// no tab chosen there: the main tab's ids reach none of its tables. The
// commands that need a tab refuse, a new code gets no labels, and going
// back to the main tree gives its tab back.
TEST_F(AlberiEditor, EmptyPartOfTheOtherTreeLeavesNoTabOfTheFirst) {
    // An auxiliary value with the id of a main one, and a main leaf with two codes.
    Sql("insert into AUX_valori (Codice, Descrizione, Caratt, Ordine) values (10, 'Omonimo', 1, 3);"
        "insert into legami values ('A1', '_', 3, 31)");
    pagina_->TVMain()->expandAll();
    pagina_->TVMain()->setCurrentItem(Nodo(pagina_->TVMain(), "Grande"));
    ASSERT_THAT(Codici(), ElementsAre("A1", "A2"));
    VoceNominata(*form_, "ActSpostaGiu")->trigger();
    ASSERT_THAT(Codici(), ElementsAre("A2", "A1"));
    ASSERT_TRUE(form_->AzioneSalvaOrdinamento()->isEnabled());
    ASSERT_EQ(form_->CodiceCorrente(), "A1");
    pagina_->LVLingCodice()->selectAll();
    Azione("Copia selezionate")->trigger();

    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    QWidget* vuoto = pagina_->TVAux()->viewport();
    QTest::mouseClick(vuoto, Qt::LeftButton, {}, QPoint(10, vuoto->height() - 10));
    ASSERT_EQ(form_->Parametri().Att(), 1);
    ASSERT_EQ(pagina_->TVAux()->currentItem(), nullptr);
    EXPECT_TRUE(form_->Linguetta().percorso.empty());

    dialoghi_.AttendiMessaggio("Selezionare una foglia");
    form_->AzioneSalvaOrdinamento()->trigger();
    dialoghi_.AttendiMessaggio("Selezionare una foglia");
    VoceNominata(*form_, "ActEliminaOrdinamento")->trigger();
    dialoghi_.AttendiMessaggio("Selezionare una foglia");
    VoceNominata(*form_, "ActSpostaSu")->trigger();
    VoceNominata(*form_, "ActRefreshCodici")->trigger();
    EXPECT_THAT(Codici(), ElementsAre("A2", "A1"));
    Azione("Incolla")->trigger();
    dialoghi_.Attendi({DialoghiScriptati::Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true, "N1"});
    VoceNominata(*form_, "ActCreaCompostoVuoto")->trigger();
    EXPECT_TRUE(dialoghi_.Completo()) << (dialoghi_.Inattese().empty() ? "" : dialoghi_.Inattese().front());
    EXPECT_THAT(Righe("select count(*) from composti where Codice = 'N1'"), ElementsAre("1"));
    EXPECT_THAT(Righe("select count(*) from AUX_legami where Codice = 'N1'"), ElementsAre("0"));
    EXPECT_THAT(Righe("select count(*) from legami where Codice = 'N1'"), ElementsAre("0"));
    EXPECT_THAT(Righe("select count(*) from AUX_OrdineCodici"), ElementsAre("0"));
    EXPECT_THAT(Righe("select Codice || CodValori from AUX_legami"), ElementsAre("A150"));
    EXPECT_THAT(Righe("select count(*) from OrdineCodici"), ElementsAre("0"));

    // Back in the main tree, its tab is the chosen one again.
    vuoto = pagina_->TVMain()->viewport();
    QTest::mouseClick(vuoto, Qt::LeftButton, {}, QPoint(10, vuoto->height() - 10));
    ASSERT_EQ(form_->Parametri().Att(), 0);
    EXPECT_THAT(form_->Linguetta().percorso, ElementsAre(10, 20, 31));
    EXPECT_TRUE(dialoghi_.Completo()) << (dialoghi_.Inattese().empty() ? "" : dialoghi_.Inattese().front());
}

// The filters page shows the filters of a tab of the active list only.
TEST_F(AlberiEditor, FiltersOfOneListGoWhenTheOtherBecomesActive) {
    form_->PagineCodici()->setCurrentWidget(pagina_->TVFiltri());
    pagina_->TVMain()->setCurrentItem(Nodo(pagina_->TVMain(), "Sedie"));
    ASSERT_NE(Nodo(pagina_->TVFiltri(), "Finitura"), nullptr);
    QFocusEvent entra(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(pagina_->TVAux(), &entra);
    ASSERT_EQ(form_->Parametri().Att(), 1);
    EXPECT_EQ(pagina_->TVFiltri()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace sorvi::prova
