// The label pages inside the editor window offscreen: the trees of the main
// and auxiliary lists, a tab's codes in the window's codes list, a folder
// dropped on the labels of the selected codes, a value added in the registry
// seen in the label tree after "Ricarica".
#include <gmock/gmock.h>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QListWidget>
#include <QTreeWidget>
#include <filesystem>

#include "ContainerRecenteFinto.h"
#include "ListinoEtichette.h"
#include "VociFinestra.h"
#include "ui/editor/EditorEtichette.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/ListaCodici.h"
#include "ui/editor/PagineImmagini.h"
#include "ui/editor/PagineImmaginiEditor.h"
#include "ui/DialoghiQt.h"

namespace sorvi::prova {
namespace {

using Tipo = DialoghiScriptati::Tipo;
using ::testing::ElementsAre;

QTreeWidgetItem* Trova(QTreeWidget* t, const QString& testo) {
    const auto trovati = t->findItems(testo, Qt::MatchExactly | Qt::MatchRecursive);
    return trovati.isEmpty() ? nullptr : trovati.front();
}

class FinestraEtichette : public FinestraListino {
protected:
    void SetUp() override {
        FinestraListino::SetUp();
        Mostra();
    }
};

TEST_F(FinestraEtichette, TreesOfBothListsAndATabsCodesInTheWindow) {
    ASSERT_TRUE(form_->Connesso());
    EXPECT_NE(Trova(pagina_->TVMain(), "Armadi"), nullptr);
    EXPECT_TRUE(pagina_->TVAux()->isVisible());
    EXPECT_NE(Trova(pagina_->TVAux(), "Base"), nullptr);
    pagina_->TVMain()->expandAll();
    pagina_->TVMain()->setCurrentItem(Trova(pagina_->TVMain(), "Bianco"));
    EXPECT_THAT(Codici(), ElementsAre("A1", "A2"));
    EXPECT_EQ(form_->CodiceCorrente(), "A1");
    EXPECT_EQ(pagina_->LVLingCodice()->topLevelItemCount(), 3);
    // The auxiliary tree makes its list the window's active one.
    pagina_->TVAux()->setCurrentItem(Trova(pagina_->TVAux(), "Base"));
    EXPECT_EQ(form_->Parametri().Att(), 1);
    EXPECT_THAT(Codici(), ElementsAre("A1"));
    EXPECT_EQ(pagina_->LVLingCodice()->topLevelItem(0)->text(1), "Base");
    form_->grab();
}

TEST_F(FinestraEtichette, DroppedFolderLinksTheSelectedCodes) {
    pagina_->TVMain()->expandAll();
    pagina_->TVMain()->setCurrentItem(Trova(pagina_->TVMain(), "Armadi"));
    ASSERT_THAT(Codici(), ElementsAre("A1", "A2", "A3"));
    form_->SelezionaRighe({1, 2});
    // The folder Grande (below Bianco, below Armadi) dropped on the labels.
    {
        const QSignalBlocker b(pagina_->TVMain());
        pagina_->TVMain()->setCurrentItem(Trova(pagina_->TVMain(), "Grande"));
    }
    pagina_->RilasciaSuEtichette(pagina_->TVMain());
    EXPECT_EQ(Righe("select CodValori from legami where Codice = 'A3' order by CodValori"),
              (std::vector<std::string>{"10", "20", "21", "31"}));
    EXPECT_EQ(Righe("select count(*) from legami where Codice = 'A1'"), std::vector<std::string>{"3"});
    EXPECT_EQ(pagina_->LVLingCodice()->topLevelItemCount(), 3);  // A2's labels: it had them all
}

TEST_F(FinestraEtichette, ValueAddedInTheRegistryShowsAfterReload) {
    QTreeWidget* reg = pagina_->TVCaratts();
    reg->expandAll();
    reg->setCurrentItem(Trova(reg, "Tipo"));
    dialoghi_.Attendi({Tipo::Input, "", Risposta::Ok, true, "Letti"});
    pagina_->NuovoValore();
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_EQ(Trova(pagina_->TVMain(), "Letti"), nullptr);
    form_->ActRicaricaExecute();
    EXPECT_NE(Trova(pagina_->TVMain(), "Letti"), nullptr);
}

// With the characteristic nodes shown, a characteristic chosen in the tree
// is no tab: it lists nothing and has no order, but a compound made there
// is labelled with the values above it.
TEST_F(FinestraEtichette, NewCompoundUnderACharacteristicNodeTakesTheValuesAboveIt) {
    Voce(pagina_->MenuAlbero()->actions(), "Visualizza caratteristiche")->trigger();
    pagina_->TVMain()->expandAll();
    QTreeWidgetItem* misura = Trova(pagina_->TVMain(), "Misura");  // below Bianco, below Armadi
    ASSERT_NE(misura, nullptr);
    ASSERT_EQ(misura->parent()->text(0), "Bianco");
    pagina_->TVMain()->setCurrentItem(misura);
    EXPECT_THAT(Codici(), ElementsAre());
    dialoghi_.AttendiMessaggio("Selezionare una foglia");
    EXPECT_EQ(form_->VerificaOrdinamento(nullptr), 0);
    dialoghi_.Attendi({Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true, "N1"});
    form_->Creacompostovuoto1Click();
    EXPECT_THAT(Righe("select CodCaratt || '=' || CodValori from legami where Codice = 'N1' order by CodCaratt"),
                ElementsAre("1=10", "2=20"));
    EXPECT_TRUE(dialoghi_.Completo()) << (dialoghi_.Inattese().empty() ? "" : dialoghi_.Inattese().front());
}

// The search runs whenever the box holds something, blanks included: blanks
// search for the empty text (anywhere in "like" mode: every code); an empty
// box leaves the list as it was.
TEST_F(FinestraEtichette, SearchBoxOfBlanksSearchesTheEmptyText) {
    pagina_->TVMain()->expandAll();
    pagina_->TVMain()->setCurrentItem(Trova(pagina_->TVMain(), "Bianco"));
    ASSERT_THAT(Codici(), ElementsAre("A1", "A2"));
    form_->ImpostaRicerca("", editor::CampoRicerca::Codice, false, false);
    form_->RicercaCodici({});
    EXPECT_THAT(Codici(), ElementsAre("A1", "A2"));
    EXPECT_TRUE(form_->CodiciSuLinguetta());
    form_->ImpostaRicerca("  ", editor::CampoRicerca::Codice, false, false);
    form_->RicercaCodici({});
    EXPECT_THAT(Codici(), ElementsAre("A1", "A2", "A3", "T1"));
    EXPECT_FALSE(form_->CodiciSuLinguetta());
    form_->ImpostaRicerca("  ", editor::CampoRicerca::Codice, true, false);
    form_->RicercaCodici({});
    EXPECT_THAT(Codici(), ElementsAre());
    EXPECT_EQ(form_->TestoPannello(0), "Nessun composto trovato");
}

// The action of the window's menus with this text.
QAction* Azione(QWidget* w, const QString& testo) {
    QList<QAction*> voci;
    for (QMenu* m : w->findChildren<QMenu*>()) voci << m->actions();
    return Voce(voci, testo);
}

// With "Cambia finestra composti al click" off a click only chooses the tab
// (hand cursor), a double click lists it; "Trova su Albero" chooses a label's
// folder without listing it.
TEST_F(FinestraEtichette, ClickSwitchDoubleClickAndFindOnTree) {
    QTreeWidget* t = pagina_->TVMain();
    t->expandAll();
    QAction* agg = Azione(pagina_, "Cambia finestra composti al click");
    ASSERT_TRUE(agg->isChecked());
    t->setCurrentItem(Trova(t, "Bianco"));
    ASSERT_THAT(Codici(), ElementsAre("A1", "A2"));
    agg->trigger();
    EXPECT_EQ(t->cursor().shape(), Qt::PointingHandCursor);
    QTreeWidgetItem* tavoli = Trova(t, "Tavoli");
    t->setCurrentItem(tavoli);
    EXPECT_THAT(Codici(), ElementsAre("A1", "A2"));
    emit t->itemDoubleClicked(tavoli, 0);
    EXPECT_THAT(Codici(), ElementsAre("T1"));
    agg->trigger();
    EXPECT_EQ(t->cursor().shape(), Qt::ArrowCursor);

    t->setCurrentItem(Trova(t, "Bianco"));
    ASSERT_EQ(form_->CodiceCorrente(), "A1");
    const auto piccolo = pagina_->LVLingCodice()->findItems("Piccolo", Qt::MatchExactly, 1);
    ASSERT_EQ(piccolo.size(), 1);
    pagina_->LVLingCodice()->setCurrentItem(piccolo.front());
    Azione(pagina_, "Trova su Albero")->trigger();
    EXPECT_EQ(t->currentItem()->text(0), "Piccolo");
    EXPECT_THAT(Codici(), ElementsAre("A1", "A2"));
}

// The registry tree follows the chosen tab only while its page is shown.
TEST_F(FinestraEtichette, RegistryFollowsTheTabOnlyOnItsPage) {
    QTreeWidget* t = pagina_->TVMain();
    t->expandAll();
    QTabWidget* destra = form_->PagineRecord();
    destra->setCurrentIndex(0);
    ASSERT_NE(destra->currentWidget(), pagina_->PaginaAnagrafica());
    t->setCurrentItem(Trova(t, "Bianco"));
    EXPECT_EQ(pagina_->TVCaratts()->currentItem(), nullptr);
    destra->setCurrentWidget(pagina_->PaginaAnagrafica());
    t->setCurrentItem(Trova(t, "Nero"));
    ASSERT_NE(pagina_->TVCaratts()->currentItem(), nullptr);
    EXPECT_EQ(pagina_->TVCaratts()->currentItem()->text(0), "Nero");
}

// "Esporta Xls" appends ".xlsx" to another extension; a workbook that cannot
// be written is told and nothing is left.
TEST_F(FinestraEtichette, ExportNamesTheWorkbookAndTellsAFailure) {
    const std::string scelto = cartella_ + "e.xls";
    dialoghi_.Attendi({Tipo::SalvaFile, "", Risposta::Ok, true, scelto});
    Azione(pagina_, "Esporta Xls")->trigger();
    EXPECT_TRUE(std::filesystem::exists(scelto + ".xlsx"));
    dialoghi_.Attendi({Tipo::SalvaFile, "", Risposta::Ok, true, cartella_ + "manca/x.xlsx"});
    dialoghi_.AttendiMessaggio("manca/x.xlsx");
    Azione(pagina_, "Esporta Xls")->trigger();
    EXPECT_FALSE(std::filesystem::exists(cartella_ + "manca"));
    EXPECT_TRUE(dialoghi_.Completo()) << (dialoghi_.Inattese().empty() ? "" : dialoghi_.Inattese().front());
}

// Rename, duplicate and delete of codes: an object of Ogivo is refused or
// skipped, a rename to an existing code keeps both, the duplicate proposes
// "_1", an invalid code is refused, moving the only code of a leaf does
// nothing.
TEST_F(FinestraEtichette, RenameDuplicateDeleteAndMoveRefusals) {
    Sql("insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto, Oggetto) values ('A2','_','P4S','txt',x'00')");
    QTreeWidget* t = pagina_->TVMain();
    t->expandAll();
    t->setCurrentItem(Trova(t, "Nero"));
    ASSERT_THAT(Codici(), ElementsAre("A3"));
    form_->SpostaSuGiuCodiciClick(true);
    form_->SpostaSuGiuCodiciClick(false);
    EXPECT_FALSE(form_->AzioneSalvaOrdinamento()->isEnabled());

    t->setCurrentItem(Trova(t, "Armadi"));
    ASSERT_THAT(Codici(), ElementsAre("A1", "A2", "A3"));
    form_->SelezionaRighe({1});
    form_->MostraDatiComposto("A2");
    dialoghi_.AttendiMessaggio("Oggetto Ogivo, modificarlo da programma apposito");
    form_->ActRinominaCompostoExecute();
    dialoghi_.AttendiMessaggio("Oggetto Ogivo, modificarlo da programma apposito");
    form_->Duplica1Click();

    form_->SelezionaRighe({0});
    form_->MostraDatiComposto("A1");
    dialoghi_.Attendi({Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true, "A3"});
    dialoghi_.AttendiMessaggio("Codice già presente");
    form_->ActRinominaCompostoExecute();
    const auto& poste = dialoghi_.Poste();
    EXPECT_EQ(poste[poste.size() - 2].proposta, "A1");
    EXPECT_THAT(Codici(), ElementsAre("A1", "A2", "A3"));
    EXPECT_EQ(form_->CodiceCorrente(), "A3");
    EXPECT_THAT(Righe("select count(*) from legami where Codice='A1'"), ElementsAre("3"));
    dialoghi_.Attendi({Tipo::Input, "Inserire nuovo codice", Risposta::Ok, false, ""});
    form_->Duplica1Click();
    EXPECT_EQ(dialoghi_.Poste().back().proposta, "A3_1");
    // Each command's own words for a code it cannot take.
    dialoghi_.Attendi({Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true, "A3*"});
    dialoghi_.AttendiMessaggio("Cdice non valido");
    form_->Duplica1Click();
    dialoghi_.Attendi({Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true, "N,1"});
    dialoghi_.AttendiMessaggio("Codice non valido");
    form_->Creacompostovuoto1Click();

    form_->SelezionaRighe({0, 1, 2});
    dialoghi_.AttendiMessaggio("Cancello i Composti selezionati  ?", Risposta::Ok);
    form_->Elimina4Click();
    EXPECT_THAT(Righe("select Codice from composti where Codice like 'A%'"), ElementsAre("A2"));
    EXPECT_THAT(Codici(), ElementsAre("A2"));
    EXPECT_TRUE(dialoghi_.Completo()) << (dialoghi_.Inattese().empty() ? "" : dialoghi_.Inattese().front());
}

// A whole compound lives in both trees: renaming, duplicating and deleting it
// in the editor carry its links and order rows of the auxiliary tree too,
// whichever tree is active.
TEST_F(FinestraEtichette, WholeCompoundsKeepTheirPlaceInTheAuxiliaryTree) {
    Sql("insert into AUX_OrdineCodici (ValPri, ValSec, Codice, Ordine) values (50, 0, 'A1', 1)");
    auto aux = [this] {
        return Righe("select 'L ' || Codice || '=' || CodValori from AUX_legami union all"
                     " select 'O ' || Codice || '=' || Ordine from AUX_OrdineCodici order by 1");
    };
    QTreeWidget* t = pagina_->TVMain();
    t->expandAll();
    t->setCurrentItem(Trova(t, "Armadi"));
    ASSERT_EQ(form_->CodiceCorrente(), "A1");
    dialoghi_.Attendi({Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true, "R1"});
    form_->ActRinominaCompostoExecute();
    EXPECT_THAT(aux(), ElementsAre("L R1=50", "O R1=1"));
    ASSERT_EQ(form_->CodiceCorrente(), "R1");
    dialoghi_.Attendi({Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true, "D1"});
    form_->Duplica1Click();
    EXPECT_THAT(aux(), ElementsAre("L D1=50", "L R1=50", "O D1=1", "O R1=1"));

    // From the auxiliary tree, the main tree's rows go as well.
    pagina_->TVAux()->setCurrentItem(Trova(pagina_->TVAux(), "Base"));
    ASSERT_EQ(form_->Parametri().Att(), 1);
    form_->SelezionaRighe({0, 1});
    ASSERT_THAT(form_->CodiciSelezionati(), ElementsAre("D1", "R1"));
    dialoghi_.AttendiMessaggio("Cancello i Composti selezionati  ?", Risposta::Ok);
    form_->Elimina4Click();
    EXPECT_THAT(aux(), ElementsAre());
    EXPECT_THAT(Righe("select count(*) from legami where Codice in ('A1', 'R1', 'D1')"), ElementsAre("0"));
    EXPECT_TRUE(dialoghi_.Completo()) << (dialoghi_.Inattese().empty() ? "" : dialoghi_.Inattese().front());
}

// The refusals of older lists: the search by "Archetipo" below version 15,
// the attributes editor at version 10 or less.
TEST_F(FinestraEtichette, OlderListsRefuseArchetypeSearchAndAttributes) {
    dialoghi_.AttendiMessaggio("non allineate");  // the auxiliary list stays at the newest version
    Sql("update opzioni set PathRec='14'");
    ASSERT_TRUE(form_->ActRicaricaExecute());
    form_->ImpostaRicerca("x", editor::CampoRicerca::Archetipo, false, false);
    dialoghi_.AttendiMessaggio("Passare alla versione 15 del listino");
    form_->RicercaCodici({});
    dialoghi_.AttendiMessaggio("non allineate");
    Sql("update opzioni set PathRec='10'");
    ASSERT_TRUE(form_->ActRicaricaExecute());
    dialoghi_.AttendiMessaggio("Listino non abilitato alla gestione degli attributi");
    form_->ActEditAttributiExecute();
    EXPECT_TRUE(dialoghi_.Completo()) << (dialoghi_.Inattese().empty() ? "" : dialoghi_.Inattese().front());
}

// Objects and versioned pictures are read from the list of the tab chosen,
// each time another tab is chosen.
TEST_F(FinestraEtichette, ObjectsAndVersionedPicturesFollowTheListOfTheTab) {
    std::string s;
    for (const TabellaListino& tab : TabelleListino())
        if (tab.nome == "oggetti" || tab.nome == "immagini") {
            TabellaListino aux = tab;
            aux.nome = "AUX_" + tab.nome;
            s += IstruzioneCreazione(aux) + ";";
        }
    Sql(s + "insert into oggetti values ('A1', '_', 'Principale', 'dwg', x'00');"
            "insert into AUX_oggetti values ('A1', '_', 'Ausiliario', 'dwg', x'00');"
            "insert into immagini (Codice, Versione, TipoImmagine) values ('A1', 'VP', 'png');"
            "insert into AUX_immagini (Codice, Versione, TipoImmagine) values ('A1', 'VA', 'png');");
    editor::RegistraPagineImmagini();
    form_ = std::make_unique<editor::TFormEdit>();
    form_->show();
    pagina_ = form_->findChild<TEditorEtichette*>();
    auto* oggetti = form_->findChild<TPaginaOggetti*>("TabOggetti");
    auto* versioni = form_->findChild<TPaginaImmagini*>("TabImmaginiVersione");
    ASSERT_TRUE(pagina_ && oggetti && versioni);
    auto mostrati = [&] {
        form_->PagineInferiori()->setCurrentWidget(oggetti);
        QTreeWidget* o = oggetti->Lista();
        std::string r = o->topLevelItemCount() == 1 ? o->topLevelItem(0)->text(0).toStdString() : "?";
        form_->PagineInferiori()->setCurrentWidget(versioni);
        QListWidget* v = versioni->ListaVersioni();
        return r + (v->count() == 1 ? " " + v->item(0)->text().toStdString() : " ?");
    };
    struct Caso {
        QTreeWidget* albero;
        const char* tab;
        const char* atteso;
    };
    pagina_->TVMain()->expandAll();
    for (const Caso& c : {Caso{pagina_->TVMain(), "Bianco", "Principale VP"},
                          Caso{pagina_->TVAux(), "Base", "Ausiliario VA"},
                          Caso{pagina_->TVMain(), "Armadi", "Principale VP"}}) {
        c.albero->setCurrentItem(Trova(c.albero, c.tab));
        ASSERT_EQ(form_->CodiceCorrente(), "A1") << c.tab;
        EXPECT_EQ(mostrati(), c.atteso) << c.tab;
    }
}

// The two highlight commands as the menus reach them: enabled and effective
// only while the host has a most recent container.
class EvidenziaFinestra : public FinestraEtichette {
protected:
    QAction* Voce(QMenu* m, const char* nome) {
        QAction* a = prova::Voce(m->actions(), nome, Per::Nome);
        emit m->aboutToShow();
        return a;
    }
    QAction* Nascoste() { return Voce(pagina_->MenuAlbero(), "Evidenziacartellenascoste1"); }
    QAction* Visibilita() { return Voce(form_->MenuCodici(), "EvidenziaVisibilit1"); }
    const std::string flag = std::string(" ") + '\x1b' + " HIDE";
};

TEST_F(EvidenziaFinestra, WithoutAContainerBothCommandsAreDisabledAndDoNothing) {
    editor::ImpostaFonteContainerRecente({});
    pagina_->TVMain()->expandAll();
    pagina_->TVMain()->setCurrentItem(Trova(pagina_->TVMain(), "Armadi"));
    ASSERT_THAT(Codici(), ElementsAre("A1", "A2", "A3"));
    const QString pannello = form_->TestoPannello(0);
    QAction* nascoste = Nascoste();
    QAction* visibilita = Visibilita();
    EXPECT_FALSE(nascoste->isEnabled());
    EXPECT_FALSE(visibilita->isEnabled());
    pagina_->EvidenziaNascoste();
    form_->EvidenziaVisibilit1Click();
    EXPECT_NE(Trova(pagina_->TVMain(), "Bianco"), nullptr);
    EXPECT_TRUE(form_->VistaCodici()->isColumnHidden(2));
    EXPECT_EQ(form_->TestoPannello(0), pannello);
}

TEST_F(EvidenziaFinestra, HiddenFoldersAreFlaggedAndCodesShowWhyTheyAreHidden) {
    FonteContainerFinta fonte;
    fonte.dati.nascoste = {"Bianco", "Tavoli"};
    fonte.dati.motivi = {{"A1", ""}, {"A2", "FILTRO MODELLO"}};
    QTreeWidget* t = pagina_->TVMain();
    t->expandAll();
    t->setCurrentItem(Trova(t, "Armadi"));
    ASSERT_THAT(Codici(), ElementsAre("A1", "A2", "A3"));

    QAction* nascoste = Nascoste();
    ASSERT_TRUE(nascoste->isEnabled());
    nascoste->trigger();
    nascoste->trigger();  // a second run leaves one flag
    EXPECT_NE(Trova(t, QString::fromStdString("Bianco" + flag)), nullptr);
    EXPECT_NE(Trova(t, QString::fromStdString("Tavoli" + flag)), nullptr);
    for (const char* intatto : {"Armadi", "Nero", "Grande", "Sedie"}) EXPECT_NE(Trova(t, intatto), nullptr) << intatto;
    EXPECT_TRUE(Trova(pagina_->TVAux(), "Base") != nullptr) << "the other list's tree is not touched";

    QAction* visibilita = Visibilita();
    ASSERT_TRUE(visibilita->isEnabled());
    visibilita->trigger();
    QTableView* v = form_->VistaCodici();
    EXPECT_FALSE(v->isColumnHidden(2));
    EXPECT_EQ(v->columnWidth(2), 100);
    const editor::TModelloCodici& m = form_->ModelloCodici();
    EXPECT_EQ(m.Righe()[0].extra, "");
    EXPECT_EQ(m.Righe()[1].extra, "FILTRO MODELLO");
    EXPECT_EQ(m.Righe()[2].extra, "NON TROVATO");
    EXPECT_EQ(form_->TestoPannello(0), "Codici Vis: 1 su 3");
    form_->grab();
}

}  // namespace
}  // namespace sorvi::prova
