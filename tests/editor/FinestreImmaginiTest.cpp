// The pictures page and the body editor offscreen: a picture loaded from a
// file into a record shows in the picture box; a body changed and saved in
// the body editor reads back from the list.
#include <QAction>
#include <QPushButton>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTableView>
#include <QTreeWidget>

#include "EditorFixture.h"
#include "VociFinestra.h"
#include "browser/CatturaComposti.h"
#include "foundation/ImportaFile.h"
#include "ui/ImageDBWidget.h"
#include "ui/Ingrands.h"
#include "ui/editor/EditCmp.h"
#include "ui/editor/EditorEtichette.h"
#include "ui/editor/ImmaginiEditor.h"
#include "ui/editor/PagineImmagini.h"
#include "plugin/Avvio.h"
#include "plugin/EditorHost.h"
#include "ui/DialoghiQt.h"
#include "ui/editor/EditorGlobale.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/OperazioniComposti.h"
#include <QTabWidget>

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using Tipo = DialoghiScriptati::Tipo;

class Finestre : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        AssicuraApplicazione();
        Apri();
        logica = std::make_unique<TImmaginiEditor>(*dm);
    }
    void TearDown() override {
        logica.reset();
        EditorTest::TearDown();
    }
    std::unique_ptr<TImmaginiEditor> logica;
};

TEST_F(Finestre, PictureFromFileShowsInThePictureBox) {
    TPaginaImmagini pagina(*logica);
    pagina.ImpostaCodici({"C1", {"C1"}});
    pagina.show();
    EXPECT_TRUE(pagina.Riquadro()->Modello().Picture().Vuota());
    QTest::mousePress(pagina.Riquadro(), Qt::LeftButton);  // an empty box opens no enlarged view
    EXPECT_EQ(IngrandimentoAttivo(), nullptr);
    QTest::mouseRelease(pagina.Riquadro(), Qt::LeftButton);

    const std::string file = cartella + "foto.png";
    Scrivi(file, Png(60, 30));
    dialoghi.Attendi({Tipo::ApriFile, "immagine", Risposta::Ok, true, file});
    Voce(pagina.MenuImmagine()->actions(), "Preleva immagine da file")->trigger();

    const TImageDB& box = pagina.Riquadro()->Modello();
    EXPECT_EQ(box.tipo(), imdbPNG);
    EXPECT_EQ(box.Picture().Width(), 60);
    EXPECT_EQ(pagina.Riquadro()->width(), 200);
    EXPECT_EQ(pagina.Riquadro()->height(), 100);
    EXPECT_THAT(Valori("select BitMap from composti where Codice='C1'"), ElementsAre(Leggi(file)));

    // The enlarged view lasts while the left button is held down on the picture.
    QTest::mousePress(pagina.Riquadro(), Qt::LeftButton);
    ASSERT_NE(IngrandimentoAttivo(), nullptr);
    EXPECT_TRUE(IngrandimentoAttivo()->isVisible());
    QTest::mouseRelease(pagina.Riquadro(), Qt::LeftButton);
    EXPECT_EQ(IngrandimentoAttivo(), nullptr);

    pagina.resize(520, 420);
    QApplication::processEvents();
    const std::string cartellaPng = std::string(SORVI_BIN_DIR) + "/../schermate";
    std::filesystem::create_directories(cartellaPng);
    EXPECT_TRUE(pagina.grab().save(QString::fromStdString(cartellaPng + "/EditorImmagini.png")));

    // Another code's record shows its own (empty) picture.
    pagina.ImpostaCodici({"C2", {"C2"}});
    EXPECT_TRUE(box.Picture().Vuota());
}

TEST_F(Finestre, VersionedPicturesAndObjectsListed) {
    const std::string file = cartella + "v.png";
    Scrivi(file, Png(20, 20));
    std::string errore;
    ASSERT_TRUE(ImportaImmagine(*dm, "C1", "V1", file, errore));
    ASSERT_TRUE(ImportaOggetto(*dm, "C1", "Disegno", file, errore));
    TPaginaImmagini pagina(*logica);
    pagina.ImpostaCodici({"C1", {"C1"}});
    ASSERT_EQ(pagina.ListaVersioni()->count(), 1);
    EXPECT_EQ(pagina.ListaVersioni()->item(0)->text(), "V1");
    EXPECT_FALSE(pagina.ListaVersioni()->item(0)->icon().isNull());

    TPaginaOggetti oggetti(*logica);
    oggetti.CaricaOggetti("C1");
    ASSERT_EQ(oggetti.Lista()->topLevelItemCount(), 1);
    EXPECT_EQ(oggetti.Lista()->topLevelItem(0)->text(0), "Disegno");
}

TEST_F(Finestre, BodyEditorSavesIntoTheList) {
    editor::TOperazioniComposti operazioni(dm->GetDatabase(), dm->GetVersioneTabelle(), "");
    TEditCmp editor;
    editor.SettaChiamaSuSalva([&](const std::string& t) { return operazioni.SalvaCorpo({"C1"}, t); });
    editor.Apri("C1", "vecchia", "RIGA 1\r\nRIGA 2\r\n");
    editor.show();
    EXPECT_EQ(editor.windowTitle(), "C1 vecchia");
    EXPECT_EQ(editor.Memo()->toPlainText(), "RIGA 1\nRIGA 2\n");
    EXPECT_FALSE(editor.ActSalva()->isEnabled());

    editor.Memo()->setPlainText("RIGA 1\nCaff\u00e8\n");
    EXPECT_TRUE(editor.ActSalva()->isEnabled());
    editor.ActSalva()->trigger();
    EXPECT_FALSE(editor.ActSalva()->isEnabled());

    std::vector<std::string> righe;
    bool generico = false;
    ASSERT_EQ(dm->LeggiBlobNew("C1", righe, generico), 2);
    EXPECT_THAT(righe, ElementsAre("RIGA 1", "Caff\xC3\xA8"));
    EXPECT_THAT(Valori("select CmpBlob from composti where Codice='C1'"), ElementsAre("RIGA 1\r\nCaff\xC3\xA8\r\n"));

    // Unsaved text: closing asks, and No keeps the window with its text.
    editor.Memo()->setPlainText("ALTRO\n");
    dialoghi.AttendiMessaggio("andranno perse", Risposta::No);
    EXPECT_FALSE(editor.close());
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.Memo()->toPlainText(), "ALTRO\n");
    editor.DisabilitaSalva();
    EXPECT_TRUE(editor.close());
}

// A changed body keeps the line ends the list stores it with: bare LF stays
// LF, CR LF (the lists' own, also for a body that had no line) stays CR LF.
TEST_F(Finestre, BodyEditorKeepsTheStoredLineEnds) {
    const struct {
        const char* prima;
        const char* dopo;
    } casi[] = {
        {"A\nB\n", "A\nB\nC\n"},
        {"A\r\nB\r\n", "A\r\nB\r\nC\r\n"},
        {"", "A\r\nB\r\nC\r\n"},
    };
    TEditCmp editor;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.prima);
        editor.Apri("C1", "vecchia", c.prima);
        editor.Memo()->setPlainText("A\nB\nC\n");
        EXPECT_EQ(editor.Modello().Testo(), c.dopo);
        editor.DisabilitaSalva();
    }
}

// The window as laid out (save on F5, the fetch button hidden until the
// opener shows it, a fixed-pitch text); the text's font size: 8 at first,
// from the arrows (6 to 24), kept in the body editor's own section at hide
// and read again at show.
TEST_F(Finestre, BodyEditorFontSizeIsKeptInItsSection) {
    TEditCmp editor;
    editor.show();
    EXPECT_EQ(editor.windowTitle(), "Modifica Composto");
    EXPECT_EQ(editor.ActSalva()->shortcut(), QKeySequence(Qt::Key_F5));
    ASSERT_NE(editor.findChild<QPushButton*>("BPreleva"), nullptr);
    EXPECT_FALSE(editor.findChild<QPushButton*>("BPreleva")->isVisible());
    EXPECT_EQ(editor.Memo()->font().family(), "Courier New");
    EXPECT_EQ(editor.UDFont()->value(), 8);
    EXPECT_EQ(editor.Memo()->font().pointSize(), 8);
    EXPECT_EQ(editor.UDFont()->minimum(), 6);
    EXPECT_EQ(editor.UDFont()->maximum(), 24);
    editor.UDFont()->stepBy(3);
    EXPECT_EQ(editor.Memo()->font().pointSize(), 11);
    editor.hide();
    EXPECT_EQ(GetIniFile().ReadInteger("TEditCmp", "FontSize", 0), 11);
    GetIniFile().WriteInteger("TEditCmp", "FontSize", 14);
    editor.show();
    EXPECT_EQ(editor.Memo()->font().pointSize(), 14);
}

}  // namespace
}  // namespace sorvi::prova

namespace sorvi::prova {
namespace {

using namespace sorvi::editor;

// The pages plugged into the editor window on the sample list.
class EditorConImmagini : public EditorAperto {
protected:
    QAction* VoceCodici(const QString& testo) { return Voce(ConSottomenu(*form->MenuCodici()), testo); }
    static void Schermata(QWidget& w, const char* nome) {
        const std::string cartellaPng = std::string(SORVI_BIN_DIR) + "/../schermate";
        std::filesystem::create_directories(cartellaPng);
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QString::fromStdString(cartellaPng + "/" + nome)));
    }
};

TEST_F(EditorConImmagini, PictureFromFileIntoTheRecordShowsInThePictureBox) {
    const std::string file = cartella + "foto.png";
    Scrivi(file, Png(60, 30));
    dialoghi.Attendi({Tipo::ApriFile, "immagine", Risposta::Ok, true, file});
    VoceCodici("Preleva immagine da file")->trigger();
    EXPECT_EQ(form->RiquadroImmagine()->Modello().tipo(), imdbPNG);
    EXPECT_EQ(form->RiquadroImmagine()->Modello().Picture().Width(), 60);
    EXPECT_THAT(Valori("select BitMap, TipoBitMap from composti where Codice='C1'"), ElementsAre(Leggi(file) + "|png"));
    // Fitted into the box and drawn at the fitted size: the small picture fills it.
    TImageDBWidget* box = form->RiquadroImmagine();
    EXPECT_EQ(box->geometry(), QRect(0, 5, 200, 100));
    const QImage vista = box->grab().toImage();
    for (const QPoint p : {QPoint(2, 2), QPoint(100, 50), QPoint(197, 97)})
        EXPECT_EQ(vista.pixel(p), 0xFF2040C0u) << p.x() << "," << p.y();

    // The versioned pictures page lists the code's pictures when shown.
    std::string errore;
    dm = std::make_unique<TDMMain>();
    dm->SettaConnessione("Provider=sqlite;Database=" + file_, 0);
    ASSERT_TRUE(dm->Connetti());
    ASSERT_TRUE(ImportaImmagine(*dm, "C1", "V1", file, errore));
    ASSERT_TRUE(ImportaOggetto(*dm, "C1", "Disegno", file, errore));
    QTabWidget* pagine = form->PagineInferiori();
    auto* versioni = pagine->findChild<TPaginaImmagini*>("TabImmaginiVersione");
    ASSERT_NE(versioni, nullptr);
    pagine->setCurrentWidget(versioni);
    ASSERT_EQ(versioni->ListaVersioni()->count(), 1);
    form->resize(1280, 760);
    Schermata(*form, "EditorImmaginiVersione.png");
    auto* oggetti = pagine->findChild<TPaginaOggetti*>("TabOggetti");
    ASSERT_NE(oggetti, nullptr);
    pagine->setCurrentWidget(oggetti);
    ASSERT_EQ(oggetti->Lista()->topLevelItemCount(), 1);
    Schermata(*form, "EditorOggetti.png");
}

TEST_F(EditorConImmagini, BodyEditorChangesSavesAndReadsBack) {
    ASSERT_TRUE(form->ApriEditorCorpi);
    form->ApriEditorCorpi();
    auto* editor = form->findChild<TEditCmp*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->Memo()->toPlainText(), "VECCHIO");
    editor->Memo()->setPlainText("COMPONENDO 0\nVAR_SET d=\"Caff\u00e8\"\n");
    editor->resize(640, 360);
    Schermata(*editor, "EditCmp.png");
    editor->ActSalva()->trigger();

    TDMMain lettore;
    lettore.SettaConnessione("Provider=sqlite;Database=" + file_, 0);
    ASSERT_TRUE(lettore.Connetti());
    std::vector<std::string> righe;
    bool generico = false;
    ASSERT_EQ(lettore.LeggiBlobNew("C1", righe, generico), 2);
    EXPECT_THAT(righe, ElementsAre("COMPONENDO 0", "VAR_SET d=\"Caff\xC3\xA8\""));
    EXPECT_THAT(Valori("select CmpBlob from composti where Codice='C1'"),
                ElementsAre("COMPONENDO 0\r\nVAR_SET d=\"Caff\xC3\xA8\"\r\n"));
    EXPECT_FALSE(editor->ActSalva()->isEnabled());
}

}  // namespace
}  // namespace sorvi::prova

namespace sorvi::prova {
namespace {

using namespace sorvi::editor;

// The body editor, opened on C1 of the tab holding C1 and C2.
class EditorCorpi : public EditorConImmagini {
protected:
    void SetUp() override {
        EditorConImmagini::SetUp();
        Sql("update composti set CmpBlob = 'SECONDO', DescrEstesa = 'due' where Codice = 'C2'");
        form->show();
        form->SelezionaLinguetta({{12}, true, 0});
        form->ApriEditorCorpi();
        editor = form->findChild<TEditCmp*>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
    }
    // The user picks the code of row riga in the codes list.
    void Scegli(int riga) {
        QTableView* vista = form->VistaCodici();
        vista->selectionModel()->setCurrentIndex(vista->model()->index(riga, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void Scrivi(const QString& testo) { editor->Memo()->setPlainText(testo); }
    Righe Corpi() { return Valori("select Codice || '=' || CmpBlob from composti order by Codice"); }

    TEditCmp* editor = nullptr;
};

TEST_F(EditorCorpi, FollowsTheCurrentCodeAndSavesOnlyIntoTheCodeShown) {
    EXPECT_EQ(editor->windowTitle(), "C1 vecchia");
    Scegli(1);
    EXPECT_EQ(form->CodiceCorrente(), "C2");
    EXPECT_EQ(editor->windowTitle(), "C2 due");
    EXPECT_EQ(editor->Memo()->toPlainText(), "SECONDO");
    EXPECT_FALSE(editor->ActSalva()->isEnabled());

    // With C1 and C2 selected and C2 shown, the save goes into C2 alone.
    form->SelezionaRighe({0, 1});
    form->VistaCodici()->selectionModel()->setCurrentIndex(form->VistaCodici()->model()->index(1, 0),
                                                           QItemSelectionModel::NoUpdate);
    ASSERT_EQ(form->CodiciSelezionati().size(), 2u);
    Scrivi("NUOVO C2");
    editor->ActSalva()->trigger();
    EXPECT_THAT(Corpi(), ElementsAre("C1=VECCHIO", "C2=NUOVO C2", "C3=VECCHIO"));
    EXPECT_EQ(form->RecordBuffer().Valore("CmpBlob").AsString(), "NUOVO C2");
}

TEST_F(EditorCorpi, UnsavedTextIsOfferedToItsOwnCodeBeforeFollowing) {
    struct Caso {
        Risposta risposta;
        const char* c1;
    };
    for (const Caso& caso : {Caso{Risposta::No, "C1=VECCHIO"}, Caso{Risposta::Si, "C1=SCRITTO IN C1"}}) {
        Scegli(0);
        ASSERT_EQ(editor->windowTitle(), "C1 vecchia");
        Scrivi("SCRITTO IN C1");
        dialoghi.AttendiMessaggio("C1 non è stato salvato", caso.risposta);
        Scegli(1);
        EXPECT_TRUE(dialoghi.Completo());
        EXPECT_EQ(editor->windowTitle(), "C2 due");
        EXPECT_EQ(editor->Memo()->toPlainText(), "SECONDO");
        EXPECT_FALSE(editor->ActSalva()->isEnabled());
        EXPECT_THAT(Corpi(), ElementsAre(caso.c1, "C2=SECONDO", "C3=VECCHIO"));
    }
    // The same code shown again (the list refreshed) keeps unsaved text without asking.
    Scrivi("ANCORA");
    form->AggiornaListaCodici("C2");
    EXPECT_EQ(editor->Memo()->toPlainText(), "ANCORA");
    EXPECT_TRUE(editor->ActSalva()->isEnabled());
}

// A save the list refuses leaves the text unsaved: it can be saved again,
// and it is still offered before another code is shown.
TEST_F(EditorCorpi, RefusedSaveKeepsTheTextUnsaved) {
    FaFallire("update", "composti");
    Scrivi("NON SCRITTO");
    dialoghi.AttendiMessaggio("bloccato");
    editor->ActSalva()->trigger();
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_TRUE(editor->ActSalva()->isEnabled());
    EXPECT_THAT(Corpi(), ElementsAre("C1=VECCHIO", "C2=SECONDO", "C3=VECCHIO"));
    // Another code: saving fails again, so the text stays, still C1's.
    dialoghi.AttendiMessaggio("C1 non è stato salvato", Risposta::Si).AttendiMessaggio("bloccato");
    Scegli(1);
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_EQ(editor->windowTitle(), "C1 vecchia");
    EXPECT_EQ(editor->Memo()->toPlainText(), "NON SCRITTO");
    EXPECT_TRUE(editor->ActSalva()->isEnabled());
    Scegli(0);
    dialoghi.AttendiMessaggio("C1 non è stato salvato", Risposta::No);
    Scegli(1);
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_EQ(editor->Memo()->toPlainText(), "SECONDO");
    EXPECT_THAT(Corpi(), ElementsAre("C1=VECCHIO", "C2=SECONDO", "C3=VECCHIO"));
}

TEST_F(EditorCorpi, CorpoWhileShownKeepsTheText) {
    Scrivi("NON PERDERMI");
    VoceNominata(*form, "ActApriEditComposti")->trigger();
    EXPECT_EQ(editor->Memo()->toPlainText(), "NON PERDERMI");
    EXPECT_TRUE(editor->ActSalva()->isEnabled());
}

TEST_F(EditorCorpi, ClosingTheEditorAsksOnceAndNoCancels) {
    Scrivi("NON PERDERMI");
    dialoghi.AttendiMessaggio("Procedo con la chiusura?", Risposta::No);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->Memo()->toPlainText(), "NON PERDERMI");

    dialoghi.AttendiMessaggio("Procedo con la chiusura?", Risposta::Si);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(EditorCorpi, HidingTheEditorHidesTheBodyEditorWithItsText) {
    Scrivi("TENUTO");
    form->hide();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->Memo()->toPlainText(), "TENUTO");
    EXPECT_TRUE(editor->ActSalva()->isEnabled());
}

// Unsaved text asks before the list is opened again (also by the trees'
// display switches and after a compaction) or another one is chosen: Yes saves it into its code, No drops it, Cancel opens nothing and
// keeps it editable. A list opened detaches the text from its code.
TEST_F(EditorCorpi, ReloadOrAnotherListAsksFirst) {
    const std::string altro = cartella + "lista/altro.sqlite";
    std::filesystem::copy_file(file_, altro);
    // Another list in the menu (a list loaded by hand opens at once), then the main list again.
    form->Connessioni().AggiungiConnessione("Provider=sqlite;Database=" + altro, TC_User, 0, {});
    auto voce = [this](const char* testo) {
        return Voce(MenuNominato(*form, "MenuListini").actions(), testo, Per::ParteTesto);
    };
    QAction* principale = voce("Listino Principale");
    QAction* utente = voce("User : ");
    principale->trigger();
    auto ricarica = [this] { VoceNominata(*form, "ActRicaricaLinguette")->trigger(); };
    auto altroListino = [utente] { utente->trigger(); };
    auto comprimi = [this] { form->Comprimilistinosqlite1Click(); };
    auto* etichette = form->findChild<TEditorEtichette*>();
    ASSERT_NE(etichette, nullptr);
    QAction* id = Voce(etichette->MenuAlbero()->actions(), "Visualizza Id");
    auto mostraId = [id] { id->trigger(); };
    struct Caso {
        const char* nome;
        std::function<void()> azione;
        bool altro;  // another list chosen
        Risposta risposta;
        const char* c1;  // C1's body in the main list afterwards
    };
    const Caso casi[] = {
        {"Ricarica, stay", ricarica, false, Risposta::Annulla, "VECCHIO"},
        {"another list, stay", altroListino, true, Risposta::Annulla, "VECCHIO"},
        {"tree ids, stay", mostraId, false, Risposta::Annulla, "VECCHIO"},
        {"compaction, stay", comprimi, false, Risposta::Annulla, "VECCHIO"},
        {"Ricarica, drop", ricarica, false, Risposta::No, "VECCHIO"},
        {"another list, save", altroListino, true, Risposta::Si, "SCRITTO"},
    };
    for (const Caso& c : casi) {
        if (!principale->isChecked()) principale->trigger();
        form->SelezionaLinguetta({{12}, true, 0});
        ASSERT_EQ(editor->windowTitle(), "C1 vecchia") << c.nome;
        Scrivi("SCRITTO");
        dialoghi.AttendiMessaggio("C1 non è stato salvato", c.risposta);
        c.azione();
        EXPECT_TRUE(dialoghi.Completo()) << c.nome;
        EXPECT_EQ(editor->Memo()->toPlainText(), "SCRITTO") << c.nome;
        EXPECT_THAT(Valori("select CmpBlob from composti where Codice = 'C1'"), ElementsAre(c.c1)) << c.nome;
        const bool resta = c.risposta == Risposta::Annulla;
        EXPECT_EQ(form->CodiceCorrente(), resta ? "C1" : "") << c.nome;
        EXPECT_EQ(utente->isChecked(), c.altro && !resta) << c.nome;
        EXPECT_EQ(principale->isChecked(), !utente->isChecked()) << c.nome;
        EXPECT_FALSE(id->isChecked()) << c.nome;
        EXPECT_EQ(editor->Memo()->isReadOnly(), !resta) << c.nome;
        EXPECT_EQ(editor->ActSalva()->isEnabled(), resta) << c.nome;
        EXPECT_EQ(editor->windowTitle(), resta ? "C1 vecchia" : "Modifica Composto") << c.nome;
    }
    // A code chosen then shows its body, editable again.
    principale->trigger();
    form->SelezionaLinguetta({{12}, true, 0});
    EXPECT_EQ(editor->Memo()->toPlainText(), "SCRITTO");
    EXPECT_FALSE(editor->Memo()->isReadOnly());
    EXPECT_FALSE(editor->ActSalva()->isEnabled());
}

// "Corpo" with no current code opens the body editor on the text it kept,
// which then belongs to no code: it can be read, not changed or saved,
// until a code is chosen.
TEST_F(EditorConImmagini, CorpoWithNoCurrentCodeOpensTheEditorOnNoCode) {
    QAction* corpo = VoceNominata(*form, "ActApriEditComposti");
    form->ActInvisibiliExecute();
    ASSERT_EQ(form->CodiceCorrente(), "");
    corpo->trigger();
    auto* editor = form->findChild<TEditCmp*>();
    ASSERT_NE(editor, nullptr);
    auto senzaCodice = [editor](const char* testo) {
        EXPECT_TRUE(editor->isVisible()) << testo;
        EXPECT_EQ(editor->windowTitle(), "Modifica Composto") << testo;
        EXPECT_EQ(editor->Memo()->toPlainText(), testo);
        EXPECT_TRUE(editor->Memo()->isReadOnly()) << testo;
        EXPECT_FALSE(editor->ActSalva()->isEnabled()) << testo;
    };
    senzaCodice("");

    form->SelezionaLinguetta({{12}, true, 0});
    EXPECT_EQ(editor->windowTitle(), "C1 vecchia");
    EXPECT_EQ(editor->Memo()->toPlainText(), "VECCHIO");
    EXPECT_FALSE(editor->Memo()->isReadOnly());
    // The current code gone while shown, and opened again with none: the text it kept.
    form->ActInvisibiliExecute();
    senzaCodice("VECCHIO");
    editor->close();
    corpo->trigger();
    senzaCodice("VECCHIO");
    EXPECT_THAT(Valori("select CmpBlob from composti where Codice = 'C1'"), ElementsAre("VECCHIO"));
}

TEST_F(EditorConImmagini, PictureKindOfTheCompleteFetchTogglesFromBothItems) {
    QAction* completo = VoceNominata(*form, "MIPrelievoCompleto");
    EXPECT_EQ(completo->text(), "Prelievo Composto Completo (Pelmor)");
    QAction* pelmor = VoceCodici("Pelmor");
    pelmor->trigger();  // already checked: still toggles
    EXPECT_EQ(completo->text(), "Prelievo Composto Completo (Fulgo)");
    EXPECT_FALSE(pelmor->isChecked());
    EXPECT_FALSE(form->PrelievoImmaginePelmor());
    VoceCodici("Fulgo")->trigger();
    EXPECT_EQ(completo->text(), "Prelievo Composto Completo (Pelmor)");
    EXPECT_TRUE(form->PrelievoImmaginePelmor());
}

}  // namespace
}  // namespace sorvi::prova
