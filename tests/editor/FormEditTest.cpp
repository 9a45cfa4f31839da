// The editor window offscreen: shown through the host entry operations, a
// list chosen from the menu, a tab's codes selected, a field edited in the
// record grid and seen in the list, closed (hidden), freed by destroySorvi
// and shown again. Also the picture of the window for the screenshots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "FinestraHost.h"
#include "ListinoProva.h"
#include "VociFinestra.h"
#include "host/demo/ListinoEsempio.h"
#include "plugin/Avvio.h"
#include "foundation/Host.h"
#include "foundation/UnitTraduciMdb.h"
#include "host/engine/OrvaneControllo.h"
#include "platform/DialoghiScriptati.h"
#include "plugin/EditorHost.h"
#include "ui/DialoghiQt.h"
#include "ui/TestoQt.h"
#include "ui/editor/EditorGlobale.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/GrigliaRecord.h"
#include "ui/editor/ListaCodici.h"
#include "ui/DialoghiQt.h"

namespace sorvi::prova {
namespace {

using namespace sorvi::editor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class FinestraEditor : public FinestraHost {
protected:
    std::string PreparaListini() override {
        principale->Sql("update infaus set Nota = 'n' where 0");
        secondario = std::make_unique<ListinoProva>(cartella.File("secondario.sqlite"), 12);
        return secondario->Connessione();
    }

    // The action of "Listini caricati" whose text holds testo.
    static QAction* VoceListino(TFormEdit& f, const QString& testo) {
        return Voce(VociBarra(f, "Listini caricati"), testo, Per::ParteTesto);
    }
    static std::vector<std::string> CodiciMostrati(const TFormEdit& f) {
        std::vector<std::string> c;
        for (const RigaCodice& r : f.ModelloCodici().Righe()) c.push_back(r.codice);
        return c;
    }

    std::unique_ptr<ListinoProva> secondario;
    DialoghiScriptati dialoghi;
};

TEST_F(FinestraEditor, ShowChooseSelectEditCloseFreeShowAgain) {
    ASSERT_TRUE(showSorviLess());
    TFormEdit* f = EditorGlobale();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(Processo().ComponentiInizializzati);
    EXPECT_THAT(f->TestoPannello(1).toStdString(), HasSubstr("Versione Tabelle = 23"));

    // The secondary list (version 12), then the main list again, from the menu.
    QAction* sec = VoceListino(*f, QStringLiteral("Listino Secondario1"));
    sec->trigger();
    EXPECT_EQ(f->VersioneTabelle(), 12);
    EXPECT_TRUE(sec->isChecked());
    EXPECT_TRUE(f->Griglia()->RigaNascosta("DataCreazione"));
    QAction* pri = VoceListino(*f, QStringLiteral("Listino Principale"));
    pri->trigger();
    EXPECT_EQ(f->VersioneTabelle(), 23);
    // Hidden by a list of version 12: stays hidden while the window lives.
    EXPECT_TRUE(f->Griglia()->RigaNascosta("DataCreazione"));

    // A tab's codes; the first is current.
    std::string notificato;
    f->SuCambioCodice([&](const std::string& c) { notificato = c; });
    f->SelezionaLinguetta({{12, 40, 41}, true, 0});
    EXPECT_THAT(CodiciMostrati(*f), ElementsAre("A1", "A3", "A4"));
    EXPECT_EQ(f->CodiceCorrente(), "A1");
    EXPECT_EQ(f->TestoPannello(0).toStdString(), "Codici: 3");

    // The user picks the second code.
    QTableView* v = f->VistaCodici();
    v->selectionModel()->setCurrentIndex(f->ModelloCodici().index(1, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(f->CodiceCorrente(), "A3");
    EXPECT_EQ(notificato, "A3");
    // Its missing info rows were made when it was shown.
    EXPECT_THAT(principale->Valori("select Modello from infaus where Codice='A3'"), ElementsAre("_"));

    // An edit in the record grid is written back when posted, and seen in the list.
    TGrigliaRecord* g = f->Griglia();
    ASSERT_TRUE(g->model()->setData(g->IndiceValore("DescrEstesa"), QStringLiteral("Anta vetrata"), Qt::EditRole));
    VoceNominata(*f, "NavRegistra")->trigger();
    EXPECT_THAT(principale->Valori("select DescrEstesa from composti where Codice='A3'"), ElementsAre("Anta vetrata"));
    EXPECT_EQ(f->ModelloCodici().data(f->ModelloCodici().index(1, 1), Qt::DisplayRole).toString(),
              QStringLiteral("Anta vetrata"));
    // An action letter toggles in Azioni.
    f->SStrutturali1Click('S');
    EXPECT_THAT(principale->Valori("select Azioni from infcomp where Codice='A3'"), ElementsAre("S"));
    f->SStrutturali1Click('S');
    EXPECT_THAT(principale->Valori("select Azioni from infcomp where Codice='A3'"), ElementsAre(""));

    // Moving a code and saving the order.
    f->SpostaSuGiuCodiciClick(true);
    EXPECT_THAT(CodiciMostrati(*f), ElementsAre("A3", "A1", "A4"));
    EXPECT_TRUE(f->AzioneSalvaOrdinamento()->isEnabled());
    f->Salvavariazioneordinamento1Click();
    EXPECT_THAT(CodiciMostrati(*f), ElementsAre("A3", "A1", "A4"));
    EXPECT_THAT(principale->Valori("select Codice from OrdineCodici order by Ordine"), ElementsAre("A3", "A1", "A4"));

    // A search, then the invisible codes.
    f->ImpostaRicerca("B*", CampoRicerca::Codice, false, false);
    f->RicercaCodici({});
    EXPECT_THAT(CodiciMostrati(*f), ElementsAre("B1", "B2", "B3"));
    principale->Sql("insert into composti (Codice, Modello) values ('SOLO', '_')");
    f->ActInvisibiliExecute();
    EXPECT_THAT(CodiciMostrati(*f), ElementsAre("SOLO"));

    // Closing hides; destroySorvi frees; the next show makes a new window.
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(EditorGlobale(), f);
    destroySorvi();
    EXPECT_EQ(EditorGlobale(), nullptr);
    EXPECT_FALSE(Processo().ComponentiInizializzati);
    ASSERT_TRUE(showSorviLess());
    ASSERT_NE(EditorGlobale(), nullptr);
    EXPECT_TRUE(EditorGlobale()->isVisible());
    EXPECT_FALSE(EditorGlobale()->Griglia()->RigaNascosta("DataCreazione"));
    EXPECT_TRUE(dialoghi.Completo()) << (dialoghi.Inattese().empty() ? "" : dialoghi.Inattese().front());
}

TEST_F(FinestraEditor, CommandsOfTheCodesPage) {
    ASSERT_TRUE(showSorviLess());
    TFormEdit& f = *EditorGlobale();
    f.SelezionaLinguetta({{13}, true, 0});
    EXPECT_THAT(CodiciMostrati(f), ElementsAre("B1", "B2", "B3"));

    dialoghi.Attendi({DialoghiScriptati::Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true, "B9"});
    f.Creacompostovuoto1Click();
    EXPECT_THAT(CodiciMostrati(f), ElementsAre("B1", "B2", "B3", "B9"));
    EXPECT_EQ(f.CodiceCorrente(), "B9");
    dialoghi.Attendi({DialoghiScriptati::Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true, "B1"});
    dialoghi.AttendiMessaggio("Codice già presente!");
    f.Creacompostovuoto1Click();

    // A code past the limit of code lengths is refused naming it.
    dialoghi.Attendi({DialoghiScriptati::Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true,
                      std::string(256, 'L')});
    dialoghi.AttendiMessaggio("oltre il limite di 255");
    f.Creacompostovuoto1Click();
    dialoghi.Attendi({DialoghiScriptati::Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true,
                      std::string(256, 'L')});
    dialoghi.AttendiMessaggio("oltre il limite di 255");
    f.Duplica1Click();
    EXPECT_THAT(CodiciMostrati(f), ElementsAre("B1", "B2", "B3", "B9"));

    dialoghi.Attendi({DialoghiScriptati::Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true, "B9_1"});
    f.Duplica1Click();
    EXPECT_THAT(CodiciMostrati(f), ElementsAre("B1", "B2", "B3", "B9", "B9_1"));
    EXPECT_EQ(f.CodiceCorrente(), "B9_1");

    f.SelezionaRighe({3, 4});
    dialoghi.AttendiMessaggio("Cancello i Composti selezionati", Risposta::Ok);
    f.Elimina4Click();
    EXPECT_THAT(CodiciMostrati(f), ElementsAre("B1", "B2", "B3"));
    EXPECT_EQ(principale->Conta("select count(*) from composti where Codice like 'B9%'"), 0);

    // The order needs a tab's leaf.
    f.ImpostaRicerca("A", CampoRicerca::Codice, false, false);
    f.RicercaCodici({});
    dialoghi.AttendiMessaggio("Codici non legati a una linguetta");
    EXPECT_EQ(f.VerificaOrdinamento(nullptr), 0);
    f.SelezionaLinguetta({{12}, false, 0});
    dialoghi.AttendiMessaggio("Selezionare una foglia");
    EXPECT_EQ(f.VerificaOrdinamento(nullptr), 0);
    EXPECT_TRUE(dialoghi.Completo()) << (dialoghi.Inattese().empty() ? "" : dialoghi.Inattese().front());
}

TEST_F(FinestraEditor, ExtraMenuMakesLoadsAndCompactsLists) {
    ASSERT_TRUE(showSorviLess());
    TFormEdit& f = *EditorGlobale();
    const std::string nuovo = cartella.File("nuovo");
    dialoghi.Attendi({DialoghiScriptati::Tipo::SalvaFile, "Genera listino sqlite vuoto", Risposta::Ok, true, nuovo});
    dialoghi.AttendiMessaggio("Listino creato " + nuovo + ".sqlite");
    f.Generalistinosqlitevuoto1Click();
    EXPECT_TRUE(std::filesystem::exists(nuovo + ".sqlite"));

    // A list loaded by hand becomes active at once; it is gone after the next show.
    dialoghi.Attendi({DialoghiScriptati::Tipo::ApriFile, "Carica listino sqlite", Risposta::Ok, true, nuovo + ".sqlite"});
    f.Aggiuntilistinoutentesqlite1Click();
    EXPECT_THAT(f.TestoPannello(1).toStdString(), HasSubstr("nuovo.sqlite"));
    EXPECT_TRUE(VoceListino(f, QStringLiteral("User : Provider=sqlite"))->isChecked());

    // Compaction of the active list, which is then opened again.
    principale->Sql("insert into composti (Codice, Modello) values ('Z', '_')");
    dialoghi.AttendiMessaggio("Listino compresso");
    f.Comprimilistinosqlite1Click();
    EXPECT_TRUE(f.Connesso());
    EXPECT_THAT(f.TestoPannello(1).toStdString(), HasSubstr("nuovo.sqlite"));

    f.close();
    ASSERT_TRUE(showSorviLess());
    EXPECT_EQ(CercaVoce(VociBarra(f, "Listini caricati"), QStringLiteral("User : "), Per::ParteTesto), nullptr);
    EXPECT_THAT(f.TestoPannello(1).toStdString(), HasSubstr("principale.sqlite"));
    EXPECT_TRUE(dialoghi.Completo()) << (dialoghi.Inattese().empty() ? "" : dialoghi.Inattese().front());
}

// "Carica listino ADO" accepted with an entry that lacks something says what
// and keeps the dialog; the entry completed is loaded as a user list.
TEST_F(FinestraEditor, IncompleteAdoEntryIsToldAndTheDialogStays) {
    ASSERT_TRUE(showSorviLess());
    TFormEdit& f = *EditorGlobale();
    struct Voce {
        int tipo;  // SQLite, SQL Server, ODBC
        std::vector<std::pair<const char*, std::string>> campi;
        const char* messaggio;  // empty: accepted
    };
    const Voce voci[] = {
        {0, {}, "\"File\""},
        {0, {{"EdFile", "a;b.sqlite"}}, "\"File\" non può contenere \";\""},
        {1, {{"EdServer", "srv"}}, "\"Database\""},
        {1, {{"EdDatabase", "lis"}}, "\"Server\""},
        {1, {{"EdServer", "srv"}, {"EdDatabase", "lis"}, {"EdUtente", "u"}, {"EdPassword", "p;q"}}, "\"Password\""},
        {2, {}, "\"Stringa ODBC\""},
        {0, {{"EdFile", secondario->File()}}, ""},
    };
    bool chiuso = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        QPushButton* ok = dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // The file is chosen through the program's own file question.
        QPushButton* sfoglia = nullptr;
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("...")) sfoglia = b;
        ASSERT_NE(sfoglia, nullptr);
        QTimer::singleShot(0, [] {
            if (auto* altro = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) altro->reject();
        });
        dialoghi.Attendi({DialoghiScriptati::Tipo::ApriFile, "Listino", Risposta::Ok, true, secondario->File()});
        QTest::mouseClick(sfoglia, Qt::LeftButton);
        EXPECT_TRUE(dialoghi.Completo());
        EXPECT_EQ(dlg->findChild<QLineEdit*>("EdFile")->text().toStdString(), secondario->File());
        for (const Voce& v : voci) {
            dlg->findChild<QComboBox*>("CBTipo")->setCurrentIndex(v.tipo);
            for (QLineEdit* e : dlg->findChildren<QLineEdit*>()) e->clear();
            for (const auto& [nome, valore] : v.campi) dlg->findChild<QLineEdit*>(nome)->setText(Q(valore));
            if (*v.messaggio) dialoghi.AttendiMessaggio(v.messaggio);
            QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_TRUE(dialoghi.Completo()) << v.messaggio;
            EXPECT_EQ(dlg->isVisible(), *v.messaggio != 0) << v.messaggio;
        }
        chiuso = !dlg->isVisible();
        if (!chiuso) dlg->reject();
    });
    prova::Voce(MenuNominato(f, "MenuExtra").actions(), "Carica listino ADO")->trigger();
    ASSERT_TRUE(chiuso);
    QAction* utente = VoceListino(f, QStringLiteral("User : Provider=sqlite;Database="));
    EXPECT_TRUE(utente->isChecked());
    EXPECT_EQ(f.VersioneTabelle(), 12);
}

// The editor on the demo host's sample list with a tab selected and a record
// shown, saved as a picture into the build folder's "schermate".
TEST_F(FinestraEditor, Screenshot) {
    const std::string esempio = cartella.File("listino-esempio.sqlite");
    ASSERT_TRUE(demo::CreaListinoEsempio(esempio));
    ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + esempio);
    ASSERT_TRUE(showSorviLess());
    TFormEdit& f = *EditorGlobale();
    f.resize(1280, 760);
    f.SelezionaLinguetta({{10, 20}, false, 0});
    ASSERT_GT(f.ModelloCodici().rowCount(), 1);
    f.SelezionaRighe({1});
    f.MostraDatiComposto(f.ModelloCodici().Righe()[1].codice);
    f.PagineRecord()->setCurrentIndex(0);
    f.Griglia()->expandAll();
    QApplication::processEvents();
    const std::string cartellaPng = std::string(SORVI_BIN_DIR) + "/../schermate";
    std::filesystem::create_directories(cartellaPng);
    EXPECT_TRUE(f.grab().save(QString::fromStdString(cartellaPng + "/FormEdit.png")));
}

}  // namespace
}  // namespace sorvi::prova
