// The guided window offscreen: its pages on show, its pickers and checks
// through the dialogs seam, and an export then an import through its pages
// that carries a copy of the demo's sample list whole into an empty list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "GuidataFixture.h"
#include "foundation/ConvertiSQLite.h"
#include "foundation/UnitQrListino.h"
#include "host/demo/ListinoEsempio.h"
#include "interchange/EsportaTesto.h"
#include "tests/interchange/CartelleProva.h"
#include "ui/DialoghiQt.h"
#include "ui/guidata/FormParz.h"
#include "ui/guidata/ImportazioneGuidata.h"

namespace fs = std::filesystem;
using V = std::vector<std::string>;

namespace sorvi::prova {
namespace {

class FormParzTest : public GuidataTest {
protected:
    void SetUp() override {
        GuidataTest::SetUp();
        AssicuraApplicazione();
    }
    // A window on the list at file_, shown.
    std::unique_ptr<TFormParz> Finestra() {
        auto f = std::make_unique<TFormParz>(nullptr, &avanzamento_);
        f->SettaConnString(Connessione());
        f->show();
        return f;
    }
    // Every row of every table a list copy holds, one text per row, sorted,
    // as the text format carries them: an empty text is no value, values keep
    // their order within their characteristic (not their numbers), and the
    // old Azioni column of composti is not carried (infcomp's is).
    V Tabelle() {
        V r;
        for (const auto& t : TabelleCopiate()) {
            if (t == "opzioni") continue;
            std::string riga = "''";
            for (const auto& c : Valori("select name from pragma_table_info('" + t + "')")) {
                if (t == "composti" && c == "Azioni") continue;
                if (t == "valori" && c == "Ordine")
                    riga += " || '|' || (select count(*) from valori v where v.Caratt = t.Caratt and v.Ordine <= t.Ordine)";
                else
                    riga += " || '|' || quote(nullif(t." + c + ", ''))";
            }
            for (auto& v : Valori("select " + riga + " from " + t + " t")) r.push_back(t + ":" + v);
        }
        std::sort(r.begin(), r.end());
        return r;
    }
};

TEST_F(FormParzTest, ShowSetsThePagesByTheListsVersion) {
    ApriLogica(18);
    auto f = Finestra();
    EXPECT_EQ(f->windowTitle(), "Importazione/Esportazione Guidata");
    EXPECT_EQ(f->PageControl->count(), 9);
    EXPECT_EQ(f->PageControl->currentIndex(), 0);
    EXPECT_TRUE(f->PageControl->isTabVisible(6));   // "Importa Generici" from 18
    EXPECT_FALSE(f->PageControl->isTabVisible(7));  // "Importa Immagini Versione" from 19
    EXPECT_EQ(f->BTAggiorna->text(), "Effettua aggiornamento alla versione 23");
    EXPECT_EQ(f->LbVersione->text(), "Versione attuale 18");
    EXPECT_EQ(f->LabExp->text(), "Crea file di testo che permette una completa ricostruzione del listino.");
    EXPECT_TRUE(f->CBCodImm->isChecked());
    EXPECT_TRUE(f->CBImmaginiHtmlSoloVuote->isChecked());
    EXPECT_TRUE(f->RBSoloFile->isChecked());
    EXPECT_EQ(f->cbAzioneExcel->currentText(), "X : Accessorio");
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(FormParzTest, ExportThenImportThroughTheWindowGivesTheSameList) {
    file_ = Cartella() + "esempio.sqlite";
    ASSERT_TRUE(demo::CreaListinoEsempio(file_));
    // A compound without a creation date gets the day of its import.
    Sql("update composti set DataCreazione = '2024-05-06 07:08:09'");
    const V attese = Tabelle();
    ASSERT_GT(attese.size(), 100u);
    {
        auto f = Finestra();
        f->DirCon->setText(QString::fromStdString(Cartella() + "uscita"));
        dialoghi_.AttendiMessaggio("Esportazione terminata");
        f->AvvConfronto->click();
        EXPECT_TRUE(dialoghi_.Completo());
        EXPECT_TRUE(f->PageControl->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    file_ = Cartella() + "vuota.sqlite";
    ASSERT_TRUE(CreaListinoSQLite(file_, true));
    // The languages are the list's own, not the file's.
    Sql("insert into lingue_lis values ('EN', 'English', 2, null), ('IT', 'Italiano', 1, null)");
    auto f = Finestra();
    f->FileImp->setText(QString::fromStdString(Cartella() + "uscita/" + FileTuttoLis));
    f->CBTrad->setChecked(false);
    f->AvvImporta->click();
    EXPECT_EQ(f->Label1->text(), "Totale codici importati : 33");
    f.reset();
    // Only the rows that differ, cut short, when the lists are not the same.
    const V ottenute = Tabelle();
    V mancanti, nuove;
    std::set_difference(attese.begin(), attese.end(), ottenute.begin(), ottenute.end(), std::back_inserter(mancanti));
    std::set_difference(ottenute.begin(), ottenute.end(), attese.begin(), attese.end(), std::back_inserter(nuove));
    for (auto* v : {&mancanti, &nuove})
        for (auto& r : *v)
            if (r.size() > 400) r = r.substr(0, 120) + "..." + r.substr(r.size() - 200);
    EXPECT_THAT(mancanti, ::testing::IsEmpty());
    EXPECT_THAT(nuove, ::testing::IsEmpty());
    EXPECT_EQ(ottenute.size(), attese.size());
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

// The boxes of the two text pages reach the export and the import.
TEST_F(FormParzTest, TextPagesPassTheirBoxes) {
    ApriLogica();
    Sql("update composti set BitMap = x'FFD8FFE0' where Codice = 'TAV-1'");
    auto f = Finestra();
    f->DirCon->setText(QString::fromStdString(Cartella() + "uscita"));
    f->CBSenzaImmagini->setChecked(true);
    f->CBCodImm->setChecked(false);
    f->CBSoloComp->setChecked(true);
    dialoghi_.AttendiMessaggio("Esportazione terminata");
    f->AvvConfronto->click();
    const std::string t = Leggi(Cartella() + "uscita/" + FileTuttoLisSoloComp);
    EXPECT_THAT(t, ::testing::HasSubstr("\r\nImmagine=2.dis\r\n"));
    EXPECT_THAT(t, ::testing::HasSubstr("\r\nLegameTesto="));
    EXPECT_FALSE(fs::exists(Cartella() + "uscita/bmp"));

    // With the translations the second part of a description; only new codes.
    const std::string imp = Scrivi(Cartella() + "imp/TuttoLis.txt",
                                   "\xEF\xBB\xBFVersione_tabelle=23\r\n-----\r\n+Cod=TAV-1\r\nDesEstes=Nuovo;New\r\n*=*\r\n"
                                   "-----\r\n+Cod=NUOVO\r\nDesEstes=Nuovo;New\r\n*=*\r\n-----\r\n");
    f->FileImp->setText(QString::fromStdString(imp));
    f->CBTrad->setChecked(true);
    f->CBSoloNuovi->setChecked(true);
    f->AvvImporta->click();
    EXPECT_EQ(f->Label1->text(), "Totale codici importati : 1");
    EXPECT_EQ(Valori("select Codice || ':' || DescrEstesa from composti order by 1"),
              (V{"A.B:Armadio", "NUOVO:New", "TAV-1:Tavolo"}));
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(FormParzTest, PickersFillTheirBoxes) {
    ApriLogica();
    auto f = Finestra();
    auto cartella = [](const std::string& v, bool ok = true) {
        return DialoghiScriptati::Domanda{DialoghiScriptati::Tipo::Cartella, "Selezionare una cartella :",
                                          Risposta::Ok, ok, v};
    };
    auto file = [](DialoghiScriptati::Tipo t, const std::string& v, bool ok = true) {
        return DialoghiScriptati::Domanda{t, "", Risposta::Ok, ok, v};
    };
    dialoghi_.Attendi(cartella("/dati/uscita"));
    f->findChild<QPushButton*>("DirConSel")->click();
    EXPECT_EQ(f->DirCon->text(), "/dati/uscita");
    dialoghi_.Attendi(cartella("", false));
    f->findChild<QPushButton*>("DirConSel")->click();
    EXPECT_EQ(f->DirCon->text(), "/dati/uscita");  // cancelling leaves the box

    dialoghi_.Attendi(file(DialoghiScriptati::Tipo::ApriFile, "/dati/TuttoLis.txt"));
    f->BtSelFileImp->click();
    EXPECT_EQ(f->FileImp->text(), "/dati/TuttoLis.txt");
    dialoghi_.Attendi(file(DialoghiScriptati::Tipo::ApriFile, "", false));
    f->BtSelFileImp->click();
    EXPECT_EQ(f->FileImp->text(), "/dati/TuttoLis.txt");  // cancelling keeps the path typed
    f->FileDati->setText("/dati/a mano.txt");
    dialoghi_.Attendi(file(DialoghiScriptati::Tipo::ApriFile, "", false));
    f->BtSelFile->click();
    EXPECT_EQ(f->FileDati->text(), "/dati/a mano.txt");

    dialoghi_.Attendi(file(DialoghiScriptati::Tipo::SalvaFile, "/dati/copia"));
    f->BtExpSqlite->click();
    EXPECT_EQ(f->EdSqlite->text(), "/dati/copia.sqlite");

    dialoghi_.Attendi(file(DialoghiScriptati::Tipo::ApriFile, "/dati/generici.xlsx"));
    f->findChild<QPushButton*>("Button3")->click();
    EXPECT_EQ(f->edNameFileExcelGenerici->text(), "/dati/generici.xlsx");
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(FormParzTest, ChecksOfThePagesSayWhyOrMoveTheFocus) {
    ApriLogica();
    auto f = Finestra();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));

    // Nothing to export: no message.
    f->AvvConfronto->click();
    f->BtSqlite->click();
    EXPECT_TRUE(dialoghi_.Poste().empty());
    // The pages that do nothing say why.
    f->FileImp->setText("/non/esiste.txt");
    dialoghi_.AttendiMessaggio("File non trovato: /non/esiste.txt");
    f->AvvImporta->click();
    EXPECT_EQ(f->Label1->text(), "");
    dialoghi_.AttendiMessaggio("Scegliere almeno una delle due opzioni");
    f->BtAvvioMassivo->click();
    dialoghi_.AttendiMessaggio("Scegliere la cartella delle immagini");
    f->BTAggiornaImmagini->click();
    dialoghi_.AttendiMessaggio("Scegliere il file da importare");
    f->BtAvviaDati->click();
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());

    f->PageControl->setCurrentIndex(4);
    f->edNameFileExcel->setText(QString::fromStdString(Cartella() + "manca.xlsx"));
    f->btImpExcel->click();
    EXPECT_TRUE(f->edNameFileExcel->hasFocus());
    f->edNameFileExcel->setText(QString::fromStdString(Scrivi(Cartella() + "a.xlsx", "PK")));
    f->edPathImgExcel->setText("/non/esiste/");
    f->btImpExcel->click();
    EXPECT_TRUE(f->edPathImgExcel->hasFocus());

    // The upgrade for real stops at No.
    f->PageControl->setCurrentIndex(5);
    f->RBEsegui->setChecked(true);
    dialoghi_.AttendiMessaggio("Procedere con l'aggiornamento?", Risposta::No);
    f->BTAggiorna->click();
    EXPECT_TRUE(f->MemoAggiorna->toPlainText().isEmpty());
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(FormParzTest, ExcelPageImportsTheWorkbookWithTheChosenAction) {
    ApriLogica();
    auto f = Finestra();
    const std::string xlsx = Cartella() + "articoli.xlsx";
    ASSERT_TRUE(CreaCartella(Cartella(), xlsx,
                             {{"Articoli", {{Py("c_articolo"), Py("c_archetipo"), Py("ds_articolo")},
                                            {Py("W1"), Py("ARCH"), Py("Nuovo articolo")}}}}));
    f->edNameFileExcel->setText(QString::fromStdString(xlsx));
    f->cbAzioneExcel->setCurrentText("G : Composizione");
    dialoghi_.AttendiMessaggio("Importazione completata.", Risposta::No);
    f->btImpExcel->click();
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
    // The total on the Excel page, not on the text import's.
    EXPECT_EQ(f->LabelExcel->text(), "Totale codici importati : 1");
    EXPECT_EQ(f->Label1->text(), "");
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice = 'W1'"), V{"Nuovo articolo"});
    EXPECT_THAT(Valori("select Azioni from infcomp where Codice = 'W1'"), ::testing::ElementsAre(::testing::HasSubstr("G")));
}

// A workbook the import cannot read: the reason is shown before the closing
// question, which says the import did not complete (and still offers the
// log), and the total says the import failed.
TEST_F(FormParzTest, ExcelPageShowsWhyAWorkbookIsRefused) {
    ApriLogica();
    auto f = Finestra();
    const struct {
        const char* parte;
        const char* modifica;  // Python: the part's text t changed
        const char* motivo;
    } casi[] = {
        {"xl/worksheets/sheet1.xml", "t.replace('t=\"inlineStr\"><is><t>W1</t></is>', 't=\"s\"><v>7</v>')",
         "stringa condivisa inesistente"},
        {"xl/worksheets/sheet1.xml", "t.replace('<row r=\"2\"', '<row r=\"2000000\"')", "troppe righe"},
        {"xl/worksheets/sheet1.xml", "t.replace('r=\"A2\"', 'r=\"ABCDEFGHIJKLMNOPQRST2\"')",
         "riferimento di cella errato"},
        {"xl/worksheets/sheet1.xml", "t.replace('</sheetData>', '')", "sheet1.xml non valido"},
        {"xl/_rels/workbook.xml.rels", "t.replace('worksheets/sheet1.xml', '../../fuori.xml')", "manca xl/../../fuori.xml"},
    };
    for (const auto& c : casi) {
        const std::string xlsx = Cartella() + "rifiutata.xlsx";
        ASSERT_TRUE(CreaCartella(Cartella(), xlsx,
                                 {{"Articoli", {{Py("c_articolo"), Py("c_archetipo")}, {Py("W1"), Py("ARCH")}}}}, false,
                                 PatchParteXlsx(c.parte, c.modifica)));
        f->edNameFileExcel->setText(QString::fromStdString(xlsx));
        f->LabelExcel->clear();
        dialoghi_.AttendiMessaggio(c.motivo);
        dialoghi_.AttendiMessaggio("Importazione non completata.\nVuoi visualizzare il file di log", Risposta::No);
        f->btImpExcel->click();
        EXPECT_TRUE(dialoghi_.Completo()) << c.motivo << ": " << ::testing::PrintToString(dialoghi_.Inattese());
        EXPECT_EQ(f->LabelExcel->text().toStdString(), "Totale codici importati : 0 (importazione non riuscita)") << c.motivo;
        EXPECT_TRUE(f->PageControl->isEnabled());
    }
    EXPECT_EQ(Valori("select count(*) from composti where Codice = 'W1'"), V{"0"});

    // The generic links' import of a workbook without their sheet.
    const std::string xlsx = Cartella() + "senza-generici.xlsx";
    ASSERT_TRUE(CreaCartella(Cartella(), xlsx, {{"Articoli", {{Py("c_articolo")}, {Py("W1")}}}}));
    f->edNameFileExcelGenerici->setText(QString::fromStdString(xlsx));
    dialoghi_.AttendiMessaggio("Foglio Generici non trovato");
    dialoghi_.AttendiMessaggio("Importazione non completata, Inseriti 0 codici", Risposta::No);
    f->btImpExcelGenerici->click();
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(FormParzTest, BulkUpdatePageWritesTheFilesFields) {
    ApriLogica();
    auto f = Finestra();
    f->FileDati->setText(QString::fromStdString(Cartella() + "manca.txt"));
    dialoghi_.AttendiMessaggio("File non trovato: " + Cartella() + "manca.txt");
    f->BtAvviaDati->click();  // a missing file: nothing but the reason
    EXPECT_EQ(avanzamento_.fini, 0);
    f->FileDati->setText(QString::fromStdString(Scrivi(Cartella() + "dati.txt", "\xEF\xBB\xBFTAV-1;Tavolo nuovo;F7\r\n")));
    dialoghi_.AttendiMessaggio("Aggiornamento dati terminato");
    f->BtAvviaDati->click();
    EXPECT_EQ(Valori("select DescrEstesa || '|' || Filtro from composti where Codice = 'TAV-1'"), V{"Tavolo nuovo|F7"});
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(FormParzTest, PicturesPageRunsInTheWindowsOwnProgressDialog) {
    ApriLogica();
    TFormParz f;  // its own progress dialog
    f.SettaConnString(Connessione());
    f.show();
    Scrivi(Cartella() + "img/TAV-1.jpg", "\xFF\xD8 foto");
    Scrivi(Cartella() + "img/A.B.jpg", "\xFF\xD8 foto");
    f.EdPathImg->setText(QString::fromStdString(Cartella() + "img"));
    dialoghi_.AttendiMessaggio("Aggiornate correttamente 2 immagini");
    f.BTAggiornaImmagini->click();
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_EQ(f.findChildren<QProgressDialog*>().size(), 0) << "closed at the end";
    EXPECT_TRUE(f.PageControl->isEnabled());

    // The HTML page's bar follows the run.
    dialoghi_.AttendiMessaggio("Importate correttamente 0 immagini");
    f.BTGeneraImmaginiHtml->click();
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_EQ(f.PBImmaginiHtml->maximum(), 1);
}

}  // namespace
}  // namespace sorvi::prova

namespace sorvi::prova {
namespace {

TEST_F(FormParzTest, CancelStopsALongStatementOfTheJobAtOnce) {
    ApriLogica();
    // Each change of a compound costs some seconds.
    Sql("create view lunga as with recursive r(n) as (select 1 union all select n + 1 from r where n < 20000000) "
        "select count(*) from r;"
        "create trigger lento after update on composti begin select * from lunga; end;");
    TFormParz f;  // its own progress dialog
    f.SettaConnString(Connessione());
    f.show();
    f.FileDati->setText(QString::fromStdString(Scrivi(Cartella() + "dati.txt", "\xEF\xBB\xBFTAV-1;Tavolo nuovo;F7\r\n")));
    // The user cancels while the change runs: only then is its journal beside the list.
    QTimer annulla;
    annulla.setInterval(5);
    QObject::connect(&annulla, &QTimer::timeout, [&] {
        if (!fs::exists(file_ + "-journal")) return;
        for (QProgressDialog* d : f.findChildren<QProgressDialog*>()) d->cancel();
        annulla.stop();
    });
    annulla.start();
    // The statement's reason, then the job's report of the transaction SQLite undid with it.
    dialoghi_.AttendiMessaggio(MessaggioIstruzioneAnnullata);
    dialoghi_.AttendiMessaggio("");
    f.BtAvviaDati->click();
    EXPECT_FALSE(annulla.isActive()) << "never cancelled while the change ran";
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice = 'TAV-1'"), V{"Tavolo"});
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(Messaggi());
}

}  // namespace
}  // namespace sorvi::prova
