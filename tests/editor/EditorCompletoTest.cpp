// The editor window's finishing details offscreen, on the small labelled list
// with its auxiliary list: node images, the labels list after the invisible
// codes, the order of menus and lower pages, the labels lists' columns and
// colours, the order-save action, "Splitter3", the translator reaching the
// record grid and the codes list, Qt's own texts, the management codes and
// the tool bar's overflow.
#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <fstream>

#include "ListinoEtichette.h"
#include "VociFinestra.h"
#include "foundation/Host.h"
#include "foundation/LibreriaArticoli.h"
#include "foundation/UAttributi.h"
#include "host/inoutdll/InOutDllControllo.h"
#include "ui/DialoghiQt.h"
#include "ui/TraduciForm.h"
#include "ui/editor/DialoghiListino.h"
#include "ui/editor/EditorEtichette.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/GrigliaRecord.h"
#include "ui/editor/ListaCodici.h"
#include "ui/editor/PagineImmaginiEditor.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;

// Searches every depth of the tree for an item whose first column matches exactly, and returns the
// first hit or null. A null result passed to setCurrentItem leaves the tree with no current item
// rather than failing.
QTreeWidgetItem* Trova(QTreeWidget* t, const QString& testo) {
    const auto trovati = t->findItems(testo, Qt::MatchExactly | Qt::MatchRecursive);
    return trovati.isEmpty() ? nullptr : trovati.front();
}

// Builds on FinestraListino, which supplies form_, pagina_, ctl, the SQL helpers and the scripted
// dialogs used below. SetUp registers the picture pages after the label pages, and that order is
// what the lower tabs are checked against.
class EditorCompleto : public FinestraListino {
protected:
    void SetUp() override {
        FinestraListino::SetUp();
        // The settings file is placed in the test folder, so the widths saved and read back by the
        // splitter tests stay local to the test.
        ctl->ImpostaFileIni(Cartella() + "host.ini");
        // The host's order: the label pages, then the picture pages.
        editor::RegistraPagineImmagini();
    }
    // The window is destroyed first, so it is gone before the library state and the base fixture
    // are reset beneath it.
    void TearDown() override {
        form_.reset();
        ReimpostaInOutDllPerProva();
        FinestraListino::TearDown();
    }
    // Expands the main tree and makes the named node current. Changing the current node is what
    // refills the codes list, the record and the labels in the tests below.
    void Scegli(const char* testo) {
        pagina_->TVMain()->expandAll();
        pagina_->TVMain()->setCurrentItem(Trova(pagina_->TVMain(), testo));
    }
};

TEST_F(EditorCompleto, EveryTreeDrawsOneImagePerNodeKind) {
    Mostra();
    pagina_->TVCaratts()->expandAll();
    // Renders an icon at 16x16 so that two icons can be compared by their pixels. A null item
    // yields an empty image, so a missing node makes the comparison fail instead of crashing.
    auto chiave = [](QTreeWidgetItem* it) { return it ? it->icon(0).pixmap(16, 16).toImage() : QImage(); };
    QTreeWidgetItem* valore = Trova(pagina_->TVMain(), "Armadi");
    QTreeWidgetItem* gruppo = Trova(pagina_->TVCaratts(), "Generale");
    QTreeWidgetItem* caratt = Trova(pagina_->TVCaratts(), "Colore");
    ASSERT_TRUE(valore && gruppo && caratt);
    for (QTreeWidgetItem* it : {valore, gruppo, caratt}) EXPECT_FALSE(it->icon(0).isNull()) << it->text(0).toStdString();
    EXPECT_NE(chiave(valore), chiave(gruppo));
    EXPECT_NE(chiave(valore), chiave(caratt));
    EXPECT_NE(chiave(gruppo), chiave(caratt));
    EXPECT_EQ(chiave(valore), chiave(Trova(pagina_->TVCaratts(), "Bianco"))) << "a value looks alike in both trees";
    EXPECT_EQ(chiave(valore), chiave(Trova(pagina_->TVAux(), "Base")));
    // A selected node of any kind shows the one selected image.
    EXPECT_EQ(valore->icon(0).pixmap(16, 16, QIcon::Selected).toImage(),
              caratt->icon(0).pixmap(16, 16, QIcon::Selected).toImage());
}

TEST_F(EditorCompleto, InvisibleCodesEmptyTheLabelsList) {
    // Z1 is added with no legami rows, and it is the only code the invisible-codes action is
    // expected to list.
    Sql("insert into composti (Codice, Modello) values ('Z1', '_')");
    Mostra();
    Scegli("Bianco");
    ASSERT_EQ(form_->CodiceCorrente(), "A1");
    // Three labels for A1 before the action, so the later count of 0 shows the list was actually
    // emptied.
    ASSERT_EQ(pagina_->LVLingCodice()->topLevelItemCount(), 3);
    form_->ActInvisibiliExecute();
    EXPECT_THAT(Codici(), ElementsAre("Z1"));
    EXPECT_EQ(pagina_->LVLingCodice()->topLevelItemCount(), 0);
    EXPECT_EQ(form_->CodiceCorrente(), "");
}

TEST_F(EditorCompleto, MenusPagesAndLabelListsAsLaidOut) {
    Mostra();
    const QList<QAction*> utility = form_->MenuUtility()->actions();
    // At least three entries are required, so the first and last checked are distinct items with
    // others between them.
    ASSERT_GE(utility.size(), 3);
    EXPECT_EQ(utility.front()->text(), "Configura lingue");
    EXPECT_EQ(utility.back()->text(), "Ricarica");
    std::vector<std::string> voci;
    for (QAction* a : form_->menuBar()->actions()) voci.push_back(a->text().toStdString());
    EXPECT_THAT(voci, ElementsAre("Utility", "Listini caricati", "Extra"));
    voci.clear();
    // Separators are recorded as "-", so their positions are part of the expected order.
    for (QAction* a : form_->MenuExtra()->actions()) voci.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_THAT(voci, ElementsAre("Carica listino ADO", "Carica listino sqlite", "-", "Genera listino sqlite vuoto",
                                  "Comprimi listino sqlite"));
    voci.clear();
    // The tool bar is compared by object name, one entry per action, with separators again shown
    // as "-".
    for (QAction* a : form_->BarraCodici()->actions())
        voci.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
    EXPECT_THAT(voci, ElementsAre("ActRefreshCodici", "ActCreaCompostoVuoto", "ActDuplicaComposto",
                                  "ActEliminaComposto", "-", "ActApriEditComposti", "ActEditAttributi",
                                  "ActInvisibili", "-", "ActSalvaVariazioneOrdinamento"));
    EXPECT_EQ(form_->windowTitle(), "Edit");
    std::vector<std::string> pagine;
    for (int i = 0; i < form_->PagineInferiori()->count(); ++i)
        pagine.push_back(form_->PagineInferiori()->tabText(i).toStdString());
    EXPECT_THAT(pagine, ElementsAre("Etichette", "Oggetti", "Immagini Versione", "Etichette Generici"));
    // The cast gives the braced list a single element type, QTreeWidget*, which the range-for
    // needs in order to deduce it.
    for (QTreeWidget* l : {static_cast<QTreeWidget*>(pagina_->LVLingCodice()),
                           form_->findChild<QTreeWidget*>("TabEtichetteGenerici")}) {
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->columnWidth(0), 100);
        EXPECT_EQ(l->columnWidth(1), 200);
        EXPECT_TRUE(l->styleSheet().contains("border-bottom")) << "grid lines";
    }

    // The objects and versioned pictures take the active tree's colour, as the labels do.
    auto* oggetti = form_->findChild<QWidget*>("TabOggetti");
    ASSERT_NE(oggetti, nullptr);
    form_->PagineInferiori()->setCurrentWidget(oggetti);
    QTreeWidget* lista = oggetti->findChild<QTreeWidget*>();
    ASSERT_NE(lista, nullptr);
    pagina_->TVAux()->setCurrentItem(Trova(pagina_->TVAux(), "Base"));
    // Selecting a node in the auxiliary tree makes list 1 the active one. The objects list and the
    // labels list must then carry the auxiliary colour, and selecting "Bianco" in the main tree
    // must remove it again.
    ASSERT_EQ(form_->Parametri().Att(), 1);
    const QString aux = QColor(editor::ColoreListinoAux).name();
    EXPECT_TRUE(lista->styleSheet().contains(aux)) << lista->styleSheet().toStdString();
    EXPECT_TRUE(pagina_->LVLingCodice()->styleSheet().contains(aux));
    Scegli("Bianco");
    EXPECT_FALSE(lista->styleSheet().contains(aux));
}

TEST_F(EditorCompleto, DeletingASecondaryWithNothingSelectedAsksForALeaf) {
    Mostra();
    // With no current node, the delete action has no leaf to work on. The test passes only if the
    // scripted dialogs report completion after the expected message.
    pagina_->TVMain()->setCurrentItem(nullptr);
    QAction* elimina = Voce(pagina_->MenuAlbero()->actions(), "Elimina secondaria");
    dialoghi_.AttendiMessaggio("Selezionare un nodo foglia");
    elimina->trigger();
    EXPECT_TRUE(dialoghi_.Completo());
}

// In each of three setups, choosing a node must switch the order-save action off: the default
// codes page, the filters page, and the click option toggled.
TEST_F(EditorCompleto, AnotherTabDisablesTheOrderSaveOnEveryPath) {
    Mostra();
    QAction* salva = form_->AzioneSalvaOrdinamento();
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
    } casi[] = {
        {"codes page", [] {}},
        {"filters page", [&] { form_->PagineCodici()->setCurrentWidget(pagina_->TVFiltri()); }},
        {"click option off",
         [&] {
             // Returns to page 0 first, so this case differs from the default case only in the
             // toggled option.
             form_->PagineCodici()->setCurrentIndex(0);
             Voce(pagina_->MenuAlbero()->actions(), "Cambia finestra composti al click")->trigger();
         }},
    };
    const char* nodi[] = {"Bianco", "Nero"};
    int k = 0;
    for (const Caso& c : casi) {
        c.prepara();
        // The action is re-enabled before every choice, so each case proves its own disabling and
        // does not inherit the previous one.
        salva->setEnabled(true);
        // Alternates between nodes so every choice changes the current item: case 0 picks Bianco,
        // case 1 Nero, case 2 Bianco again.
        Scegli(nodi[k++ % 2]);
        EXPECT_FALSE(salva->isEnabled()) << c.nome;
    }
}

TEST_F(EditorCompleto, TranslationsGridWidthIsKeptAsSplitter3) {
    // The grid is shown only for a list with languages.
    Sql("insert into lingue_lis (cod_lingua, desc_lingua, pos_lingua) values ('en', 'English', 1)");
    Mostra();
    auto* lingue = form_->findChild<QWidget*>("LVLingue");
    ASSERT_NE(lingue, nullptr);
    auto* divisore = qobject_cast<QSplitter*>(lingue->parentWidget());
    ASSERT_NE(divisore, nullptr);
    // The splitter sits on the record's second page, which must be current for its sizes to be
    // laid out.
    form_->PagineRecord()->setCurrentWidget(form_->PagineRecord()->widget(1));
    QList<int> l = divisore->sizes();
    // k is LVLingue's pane and 1 - k is the other pane. Asking for 160/200 lets the splitter scale
    // the pair to its real width, so the saved value is read back rather than assumed.
    const int k = divisore->indexOf(lingue);
    l[k] = 160;
    l[1 - k] = 200;
    divisore->setSizes(l);
    const int scelta = divisore->sizes()[k];  // fitted to the splitter's width
    ASSERT_GT(scelta, 100);
    // Hiding the window saves the grid's width under FormEdit/Splitter3. The default of -1 makes a
    // missing key fail the comparison.
    form_->hide();
    EXPECT_EQ(GetIniFile().ReadInteger("FormEdit", "Splitter3", -1), scelta);
    // A width written while the window is hidden must be restored when it is shown again.
    GetIniFile().WriteInteger("FormEdit", "Splitter3", 140);
    form_->show();
    EXPECT_EQ(divisore->sizes()[k], 140);
}

// The trees' display switches build the trees again: no tab is chosen any
// more, so the codes list, the record and the labels are emptied too.
TEST_F(EditorCompleto, DisplaySwitchesEmptyTheCodesOfATabNoLongerChosen) {
    Mostra();
    // For each display switch in turn, the test first re-establishes a chosen tab with codes A1,
    // A2 and three labels, then checks that the switch empties all of it.
    for (const char* voce : {"Visualizza caratteristiche", "Visualizza Id"}) {
        Scegli("Bianco");
        ASSERT_THAT(Codici(), ElementsAre("A1", "A2")) << voce;
        ASSERT_EQ(pagina_->LVLingCodice()->topLevelItemCount(), 3) << voce;
        Voce(pagina_->MenuAlbero()->actions(), voce)->trigger();
        // The menu items are checkable, and triggering one leaves it checked.
        EXPECT_TRUE(Voce(pagina_->MenuAlbero()->actions(), voce)->isChecked()) << voce;
        EXPECT_THAT(Codici(), ElementsAre()) << voce;
        EXPECT_EQ(form_->CodiceCorrente(), "") << voce;
        EXPECT_TRUE(form_->Linguetta().percorso.empty()) << voce;
        EXPECT_EQ(pagina_->LVLingCodice()->topLevelItemCount(), 0) << voce;
        EXPECT_EQ(pagina_->TVMain()->currentItem(), nullptr) << voce;
    }
    // With both switches on, node texts carry a number before the name, as in "20 Bianco" and "2
    // Colore".
    EXPECT_NE(Trova(pagina_->TVMain(), "20 Bianco"), nullptr);
    EXPECT_NE(Trova(pagina_->TVMain(), "2 Colore"), nullptr);
    EXPECT_TRUE(dialoghi_.Completo());
}

// While the list is compacted nothing of it stays on screen: the current
// code's labels go with the codes and the trees, and all come back with it.
TEST_F(EditorCompleto, CompactionEmptiesTheLabelsWithTheRest) {
    // Answers the compaction's message, noting what the window shows meanwhile.
    struct Spia final : TDialoghi {
        // Runs inside the compaction's message, while the list is closed.
        std::function<void()> alMessaggio;
        // Every message runs the probe and answers Ok. The other dialog kinds are refused by
        // returning false.
        Risposta Messaggio(const std::string&, const std::string&, IconaDialogo, Pulsanti) override {
            alMessaggio();
            return Risposta::Ok;
        }
        bool Input(const std::string&, const std::string&, std::string&) override { return false; }
        bool ApriFile(const std::string&, const std::string&, std::string&) override { return false; }
        bool SalvaFile(const std::string&, const std::string&, std::string&) override { return false; }
        bool ScegliCartella(const std::string&, std::string&) override { return false; }
    } spia;
    Mostra();
    Scegli("Bianco");
    ASSERT_EQ(pagina_->LVLingCodice()->topLevelItemCount(), 3);
    // The values -1 and "?" are sentinels, so a probe that never runs makes all three expectations
    // fail.
    int etichette = -1, nodi = -1;
    std::vector<std::string> codici{"?"};
    spia.alMessaggio = [&] {
        etichette = pagina_->LVLingCodice()->topLevelItemCount();
        nodi = pagina_->TVMain()->topLevelItemCount();
        codici = Codici();
    };
    // The probe is installed only around the compaction, and the scripted dialogs are restored
    // right after.
    ImpostaDialoghi(&spia);
    form_->Comprimilistinosqlite1Click();
    ImpostaDialoghi(&dialoghi_);
    EXPECT_EQ(etichette, 0);
    EXPECT_EQ(nodi, 0);
    EXPECT_THAT(codici, ElementsAre());
    // After compaction the list is connected again and the main tree is refilled.
    EXPECT_TRUE(form_->Connesso());
    EXPECT_NE(Trova(pagina_->TVMain(), "Armadi"), nullptr);
}

// With no width saved, or a width of 0 saved by an earlier run, the grid of a
// list with languages is shown with a width, and that width is what is saved.
TEST_F(EditorCompleto, TranslationsGridIsNeverShownCollapsed) {
    Sql("insert into lingue_lis (cod_lingua, desc_lingua, pos_lingua) values ('en', 'English', 1)");
    // Two passes: the first has no saved width, the second has a saved width of 0.
    for (const bool salvatoZero : {false, true}) {
        if (salvatoZero) GetIniFile().WriteInteger("FormEdit", "Splitter3", 0);
        Mostra();
        auto* lingue = form_->findChild<QWidget*>("LVLingue");
        ASSERT_NE(lingue, nullptr);
        form_->PagineRecord()->setCurrentWidget(form_->PagineRecord()->widget(1));
        // Processes pending events so the splitter's layout is applied before the grid's
        // visibility and width are read.
        QApplication::processEvents();
        EXPECT_TRUE(lingue->isVisible()) << salvatoZero;
        EXPECT_GT(lingue->width(), 50) << salvatoZero;
        form_->hide();
        EXPECT_GT(GetIniFile().ReadInteger("FormEdit", "Splitter3", -1), 50) << salvatoZero;
        // The window is destroyed at the end of each pass, so the next pass's Mostra shows a new
        // window that reads the 0 just written.
        form_.reset();
    }
}

// The language database beside the host program: English texts of the
// editor's windows.
class EditorTradotto : public EditorCompleto {
protected:
    // The message keys are prefixed by the form's name. pos_lingua pairs each language with a
    // msg_N column: 'en' is at position 2, and its texts sit in msg_2.
    void SetUp() override {
        EditorCompleto::SetUp();
        test::ImpostaCartellaLingue(Cartella());
        EseguiSql(Cartella() + "SorviLang.sqlite",
                  "CREATE TABLE lingue (cod_lingua TEXT, pos_lingua INTEGER);"
                  "INSERT INTO lingue VALUES ('it', 1), ('en', 2);"
                  "CREATE TABLE righe_msg (cod_msg TEXT, msg_1 TEXT, msg_2 TEXT);"
                  "INSERT INTO righe_msg VALUES ('FormEdit.Composto', 'Composto', 'Compound'),"
                  " ('FormEdit.Campi utente', 'Campi utente', 'User fields'),"
                  " ('FormEdit.DescrEstesa', 'DescrEstesa', 'Description'),"
                  " ('FormEdit.Codice', 'Codice', 'Code'), ('FormEdit.Descrizione', 'Descrizione', 'Text'),"
                  " ('FormAttributi.Codice', 'Codice', 'Code'),"
                  " ('FormAttributi.Descrizione', 'Descrizione', 'Name');");
        Lingua("en");
    }
    // The empty language and the reload of Qt's texts come before the base teardown, so English
    // does not carry over into later tests.
    void TearDown() override {
        Lingua("");
        CaricaTraduzioniQt();
        test::ImpostaCartellaLingue("");
        EditorCompleto::TearDown();
    }
    // Overwrites the whole settings file with a single [Translate] section, then frees the
    // translator so the next lookup reads the new language.
    void Lingua(const std::string& codice) {
        std::ofstream(Cartella() + "host.ini") << "[Translate]\nLanguage=" << codice << "\n";
        LiberaTraduttore();
    }
    // A row's caption is column 0 of the row whose value cell IndiceValore returns.
    static QString Didascalia(editor::TGrigliaRecord* g, const char* id) {
        const QModelIndex v = g->IndiceValore(id);
        return v.sibling(v.row(), 0).data().toString();
    }
};

TEST_F(EditorTradotto, RecordGridAndCodesListFollowTheInterfaceLanguage) {
    Mostra();
    editor::TGrigliaRecord* g = form_->Griglia();
    EXPECT_EQ(Didascalia(g, "CmpBlob"), "Compound");
    EXPECT_EQ(Didascalia(g, "DescrEstesa"), "Description");
    EXPECT_EQ(Didascalia(g, "Campi utente"), "User fields");
    EXPECT_EQ(Didascalia(g, "Azioni"), "Azioni") << "no translation: as it stands";
    const editor::TModelloCodici& m = form_->ModelloCodici();
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Code");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Text");
    EXPECT_EQ(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Extra");
}

TEST_F(EditorTradotto, AttributesDialogColumnsInOrderWithTranslatedCaptions) {
    TFormAttributi d(*db_, TLingue());
    QHeaderView* h = d.Griglia()->horizontalHeader();
    QAbstractItemModel* m = d.Griglia()->model();
    // Reads the first ten columns in visual order. logicalIndex maps each visual position to its
    // model column, so the order checked is the order on screen. Only Codice and Descrizione have
    // translations.
    std::vector<std::string> visti;
    for (int v = 0; v < 10 && v < h->count(); ++v)
        visti.push_back(m->headerData(h->logicalIndex(v), Qt::Horizontal).toString().toStdString());
    EXPECT_THAT(visti, ElementsAre("Code", "Name", "Colore Carattere", "Font", "Dim", "Grassetto", "Corsivo",
                                   "Sottolineato", "Barrato", "Colore Sfondo"));
}

TEST_F(EditorTradotto, QtsOwnTextsInTheInterfaceLanguage) {
    Lingua("it");
    CaricaTraduzioniQt();
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // remove('&') strips the mnemonic marker before the button text is compared.
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), "Annulla");
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QString::fromUtf8("Sì"));
    // Another language: Qt's own texts follow it.
    Lingua("en");
    CaricaTraduzioniQt();
    QMessageBox inglese;
    inglese.setStandardButtons(QMessageBox::Cancel);
    EXPECT_EQ(inglese.button(QMessageBox::Cancel)->text().remove('&'), "Cancel");
}

TEST_F(EditorCompleto, ManagementCodesNeedTheLibrarysEntry) {
    Mostra();
    Scegli("Armadi");
    ASSERT_THAT(Codici(), ElementsAre("A1", "A2", "A3"));
    // A library that loads but lacks IsCodGestionale: the message, nothing marked.
    ctl->ImpostaTesto("InOutDll", "inoutdll_misto.dll");
    ReimpostaInOutDllPerProva();
    dialoghi_.AttendiMessaggio("Dll gestionale non abilitata a questa funzionalit");
    form_->ActEvidenziaCodiciExecute();
    EXPECT_TRUE(dialoghi_.Completo());
    for (const editor::RigaCodice& r : form_->ModelloCodici().Righe()) EXPECT_NE(r.extra, editor::MarcaGestionale);

    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    ReimpostaInOutDllPerProva();
    ControlloInOutDll* lib = CaricaControlloInOutDll("inoutdll.dll");
    ASSERT_NE(lib, nullptr);
    // Clears the library's marks, then marks A2 alone. Among A1, A2 and A3, only the second row
    // gets MarcaGestionale.
    lib->Azzera();
    lib->ImpostaCodGestionale("A2");
    form_->ActEvidenziaCodiciExecute();
    std::vector<std::string> extra;
    for (const editor::RigaCodice& r : form_->ModelloCodici().Righe()) extra.push_back(r.extra);
    EXPECT_THAT(extra, ElementsAre("", editor::MarcaGestionale, ""));

    // A save of its record keeps the mark, and shows the new description.
    form_->SelezionaRighe({1});
    form_->MostraDatiComposto("A2");
    editor::TGrigliaRecord* g = form_->Griglia();
    ASSERT_TRUE(g->model()->setData(g->IndiceValore("DescrEstesa"), QStringLiteral("Armadio gestito"), Qt::EditRole));
    form_->RecordBuffer().Post();
    EXPECT_EQ(form_->ModelloCodici().Righe()[1].descrizione, "Armadio gestito");
    EXPECT_EQ(form_->ModelloCodici().Righe()[1].extra, editor::MarcaGestionale);
}

TEST_F(EditorCompleto, ToolBarOverflowOpensItsMenuAndTheCentreKeepsItsShare) {
    Mostra();
    // At 900 px wide the codes bar cannot show all its actions, so Qt's overflow button appears.
    form_->resize(900, 700);
    QApplication::processEvents();
    QToolBar* barra = form_->BarraCodici();
    auto* altre = barra->findChild<QToolButton*>("qt_toolbar_ext_button");
    ASSERT_NE(altre, nullptr);
    ASSERT_TRUE(altre->isVisible()) << "the bar does not fit at this width";
    // Every action the bar cannot show is in the overflow's menu.
    QStringList nascoste;
    // Runs from the event loop once the click has opened the overflow popup. It collects the
    // menu's non-separator texts and closes it, which lets the click return.
    QTimer::singleShot(0, [&] {
        if (QMenu* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : m->actions())
                if (!a->isSeparator()) nascoste << a->text();
            m->close();
        }
    });
    altre->click();
    EXPECT_TRUE(nascoste.contains("Salva variazione ordinamento")) << nascoste.join(",").toStdString();
    // The search field keeps at least 100 px beside the overflowing bar.
    auto* ricerca = form_->findChild<QWidget*>("EdRCod");
    ASSERT_NE(ricerca, nullptr);
    EXPECT_GE(ricerca->width(), 100);
}

}  // namespace
}  // namespace sorvi::prova
