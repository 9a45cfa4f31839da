// The guided window's pages without widgets: their checks, the messages
// they show through the dialogs seam, what they write to the list, and the
// stop of their loops when cancelled.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "GuidataFixture.h"
#include "foundation/LibreriaArticoli.h"
#include "host/inoutdll/InOutDllControllo.h"
#include "interchange/EsportaTesto.h"
#include "platform/CartellaTemp.h"
#include "platform/FileEsterno.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using V = std::vector<std::string>;

namespace sorvi::prova {
namespace {

// Builds export options that set only the target folder and leave every other field at its
// default. Tests that need more, such as soloComposti or codici, change the returned copy.
OpzioniEsportaParz Esp(const std::string& cartella) {
    OpzioniEsportaParz o;
    o.cartella = cartella;
    return o;
}
// Builds import options that name only the file. Options such as svuota stay at their defaults
// until a test sets them on the copy.
OpzioniImportaParz Imp(const std::string& file) {
    OpzioniImportaParz o;
    o.file = file;
    return o;
}

// The list's path holds plain text rather than a database, so SettaConnString must answer false
// and leave the logic unconnected. The two expected messages must be the only ones shown.
TEST_F(GuidataTest, UnopenableListIsShownOnceAndEveryPageDoesNothing) {
    file_ = Cartella() + "non-un-listino.sqlite";
    Scrivi(file_, "testo qualunque");
    // The connection layer's reason, then the window's own report.
    dialoghi_.AttendiMessaggio("not a database");
    // The second message is the window's own report. The test reads it back as Poste().at(1) and
    // checks that it has the error icon and the "Sorviatore" caption.
    dialoghi_.AttendiMessaggio("Apertura listino fallita caricando AliasListino\r\n");
    TLogicaParz logica(avanzamento_);
    EXPECT_FALSE(logica.SettaConnString(Connessione()));
    EXPECT_FALSE(logica.Connesso());
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_EQ(dialoghi_.Poste().at(1).icona, IconaDialogo::Errore);
    EXPECT_EQ(dialoghi_.Poste().at(1).titolo, "Sorviatore");

    int n = -1;
    // Each page is run on the unconnected logic and each must answer Annullato. The export makes
    // no folder, and the message count stays at the two from the failed opening, so no page shows
    // anything of its own.
    EXPECT_EQ(logica.Esporta(Esp(Cartella() + "uscita")).stato, Esito::Stato::Annullato);
    EXPECT_EQ(logica.Importa(Imp(Cartella() + "non-un-listino.sqlite")).stato, Esito::Stato::Annullato);
    EXPECT_EQ(logica.AggiornaImmagini(Cartella(), n).stato, Esito::Stato::Annullato);
    EXPECT_EQ(logica.GeneraImmaginiHtml(true, n).stato, Esito::Stato::Annullato);
    EXPECT_EQ(logica.RiempiTraduzioniDaDB(true, true).stato, Esito::Stato::Annullato);
    EXPECT_FALSE(fs::exists(Cartella() + "uscita"));
    EXPECT_EQ(dialoghi_.Poste().size(), 2u);
}

// Each case gives a table version and which optional pages it shows. At 17 neither page is shown,
// from 18 the generic links page is, and from 19 the versioned pictures page is too. 23 is also
// the version named by TestoAggiorna.
TEST_F(GuidataTest, PagesFollowTheTableVersion) {
    struct Caso {
        int versione;
        bool generici, immaginiVersione;
    };
    for (const Caso c : {Caso{17, false, false}, Caso{18, true, false}, Caso{19, true, true}, Caso{23, true, true}}) {
        SCOPED_TRACE(c.versione);
        ApriLogica(c.versione);
        EXPECT_EQ(logica_->PaginaGenericiVisibile(), c.generici);
        EXPECT_EQ(logica_->PaginaImmaginiVersioneVisibile(), c.immaginiVersione);
        EXPECT_EQ(logica_->TestoVersione(), "Versione attuale " + std::to_string(c.versione));
        // The logic is dropped and the file removed before the next case, so ApriLogica builds a
        // new list at the next case's version instead of reusing the last one.
        logica_.reset();
        fs::remove(file_);
    }
    EXPECT_EQ(TLogicaParz::TestoAggiorna(), "Effettua aggiornamento alla versione 23");
}

TEST_F(GuidataTest, NamesAndActionsAsTheBoxesGiveThem) {
    // CartellaEsportazione adds a separator only when the text lacks one, and a trailing backslash
    // counts as one. NomeFileSQLite adds ".sqlite" only when there is no extension and leaves an
    // empty name empty. AzioneExcel keeps what comes before the colon, trimmed, so " Z :" gives
    // "Z".
    EXPECT_EQ(TLogicaParz::CartellaEsportazione("/tmp/x"), "/tmp/x/");
    EXPECT_EQ(TLogicaParz::CartellaEsportazione("/tmp/x/"), "/tmp/x/");
    EXPECT_EQ(TLogicaParz::CartellaEsportazione("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(TLogicaParz::NomeFileSQLite("/tmp/copia"), "/tmp/copia.sqlite");
    EXPECT_EQ(TLogicaParz::NomeFileSQLite("/tmp/copia.db"), "/tmp/copia.db");
    EXPECT_EQ(TLogicaParz::NomeFileSQLite(""), "");
    EXPECT_EQ(TLogicaParz::AzioneExcel("X : Accessorio"), "X");
    EXPECT_EQ(TLogicaParz::AzioneExcel("G : Composizione"), "G");
    EXPECT_EQ(TLogicaParz::AzioneExcel("Q"), "Q");
    EXPECT_EQ(TLogicaParz::AzioneExcel(" Z :"), "Z");
}

TEST_F(GuidataTest, ExportReportsItsEndOnlyWhenItRanThrough) {
    ApriLogica();
    // An empty folder cancels the export with nothing shown, which is checked before any message
    // is expected.
    EXPECT_EQ(logica_->Esporta(Esp("")).stato, Esito::Stato::Annullato);
    EXPECT_TRUE(Messaggi().empty());

    dialoghi_.AttendiMessaggio("Esportazione terminata");
    EXPECT_TRUE(logica_->Esporta(Esp(Cartella() + "uscita")).Riuscito());
    // The export creates the missing "uscita" folder and writes FileTuttoLis into it.
    EXPECT_TRUE(fs::exists(Cartella() + "uscita/" + FileTuttoLis));
    EXPECT_TRUE(dialoghi_.Completo());
    // Its caption is the product's: it has none of its own (only the window's opening failure has one).
    EXPECT_EQ(dialoghi_.Poste().back().titolo, TitoloProdotto);

    // Chosen compounds in the compounds-only form.
    OpzioniEsportaParz o = Esp(Cartella() + "solo/");
    // The compounds-only form writes FileTuttoLisSoloComp. The codici list limits it to TAV-1, so
    // the other compound's code A.B must not appear.
    o.soloComposti = true;
    o.codici = {"TAV-1"};
    dialoghi_.AttendiMessaggio("Esportazione terminata");
    EXPECT_TRUE(logica_->Esporta(o).Riuscito());
    const std::string t = Leggi(Cartella() + "solo/" + FileTuttoLisSoloComp);
    EXPECT_THAT(t, HasSubstr("+Cod=TAV-1"));
    EXPECT_THAT(t, ::testing::Not(HasSubstr("A.B")));

    // A folder that cannot be made: the failure, not the end.
    Scrivi(Cartella() + "file", "x");
    // The regular file named "file" blocks the creation of file/sotto. The shown message only has
    // to contain "file", the result is Errore, and the last message must not be the end report.
    dialoghi_.AttendiMessaggio("file");
    const Esito e = logica_->Esporta(Esp(Cartella() + "file/sotto"));
    EXPECT_EQ(e.stato, Esito::Stato::Errore);
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_EQ(Messaggi().back().find("Esportazione terminata"), std::string::npos);
}

TEST_F(GuidataTest, CopyIntoSQLiteEndsOnlyWhenTheCopyIsWhole) {
    ApriLogica();
    // An empty target path cancels the copy without a message.
    EXPECT_EQ(logica_->EsportaSQLite("").stato, Esito::Stato::Annullato);
    EXPECT_TRUE(Messaggi().empty());

    const std::string copia = Cartella() + "copia.sqlite";
    dialoghi_.AttendiMessaggio("Esportazione terminata");
    EXPECT_TRUE(logica_->EsportaSQLite(copia).Riuscito());
    EXPECT_TRUE(dialoghi_.Completo());
    // The copy ends the progress exactly once, so fini counts one completed run.
    EXPECT_EQ(avanzamento_.fini, 1);
    const std::string originale = file_;
    // file_ is pointed at the copy so that Valori reads from it, then restored so the later steps
    // query the original list again.
    file_ = copia;
    EXPECT_EQ(Valori("select Codice from composti order by Codice"), (V{"A.B", "TAV-1"}));
    file_ = originale;

    // The same target again: refused, and the refusal is what is shown.
    dialoghi_.AttendiMessaggio("file già presente");
    // A second copy onto an existing file is refused. First comes the "file già presente" text,
    // then a message naming the target path, and the result is Errore.
    dialoghi_.AttendiMessaggio(copia);
    EXPECT_EQ(logica_->EsportaSQLite(copia).stato, Esito::Stato::Errore);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(GuidataTest, ImportCountsOnlyTheCompoundsThatWentIn) {
    ApriLogica();
    // A missing file cancels the import and leaves the result text empty.
    EXPECT_EQ(logica_->Importa(Imp(Cartella() + "manca.txt")).stato, Esito::Stato::Annullato);
    EXPECT_EQ(logica_->Risultato(), "");

    // The trigger aborts any infcomp insert for code ROTTO, so one of the file's three compounds
    // fails. The total counts only the two that went in, and the list ends with its own two codes
    // plus NUOVO and ALTRO.
    Sql("create trigger blocca before insert on infcomp when new.Codice = 'ROTTO'"
        " begin select raise(abort, 'bloccato'); end;");
    // The text starts with a UTF-8 byte-order mark and the table version line. Dashes separate the
    // blocks, and each block opens with "+Cod=" and closes with "*=*".
    const std::string f = Scrivi(Cartella() + "imp/TuttoLis.txt",
                                 "\xEF\xBB\xBFVersione_tabelle=23\r\n------\r\n+Cod=NUOVO\r\n*=*\r\n------\r\n"
                                 "+Cod=ROTTO\r\n*=*\r\n------\r\n+Cod=ALTRO\r\n*=*\r\n------\r\n");
    EXPECT_TRUE(logica_->Importa(Imp(f)).Riuscito());
    EXPECT_EQ(logica_->Risultato(), "Totale codici importati : 2");
    EXPECT_EQ(Valori("select Codice from composti order by Codice"), (V{"A.B", "ALTRO", "NUOVO", "TAV-1"}));
}

TEST_F(GuidataTest, EmptyingWaitsForAFileTheImportTakes) {
    ApriLogica();
    const std::string f = Scrivi(Cartella() + "imp/TuttoLis.txt",
                                 "\xEF\xBB\xBFVersione_tabelle=20\r\n------\r\n+Cod=NUOVO\r\n*=*\r\n");
    // The file declares version 20 and the list is at 23. Emptying is requested, but the only
    // message is the incompatibility, no question is asked, and both existing compounds stay.
    dialoghi_.AttendiMessaggio("La versione del file non è compatibile");
    OpzioniImportaParz o = Imp(f);
    o.svuota = true;
    logica_->Importa(o);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
    EXPECT_EQ(Valori("select Codice from composti order by Codice"), (V{"A.B", "TAV-1"}));

    // A file of the list's version: asked first; No leaves the list and imports nothing.
    Scrivi(f, "\xEF\xBB\xBFVersione_tabelle=23\r\n------\r\n+Cod=NUOVO\r\n*=*\r\n------\r\n");
    // With a file of the right version, the emptying question comes first. Answering No cancels
    // the whole import, so nothing is added and no total is written.
    dialoghi_.AttendiMessaggio("Svuotare il listino?", Risposta::No);
    EXPECT_EQ(logica_->Importa(o).stato, Esito::Stato::Annullato);
    EXPECT_EQ(Valori("select Codice from composti order by Codice"), (V{"A.B", "TAV-1"}));
    EXPECT_EQ(logica_->Risultato(), "");

    // Yes: emptied, generic links included, then imported.
    Sql("insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values ('TAV-1', '_', 1, 1),"
        " ('NUOVO', '_', 1, 1)");
    dialoghi_.AttendiMessaggio("Svuotare il listino?", Risposta::Si);
    EXPECT_TRUE(logica_->Importa(o).Riuscito());
    EXPECT_EQ(Valori("select Codice from composti"), V{"NUOVO"});
    EXPECT_EQ(Valori("select count(*) from legami_generici"), V{"0"});
    EXPECT_EQ(logica_->Risultato(), "Totale codici importati : 1");
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

// An import that emptied the list and then is cancelled or fails gives the
// list back as it was; the total line tells this run.
TEST_F(GuidataTest, CancelledOrFailedImportAfterEmptyingLeavesTheListAsItWas) {
    ApriLogica();
    std::string testo = "\xEF\xBB\xBFVersione_tabelle=23\r\n------\r\n";
    // Six compounds give the run enough steps for a cancel after the first one to stop it
    // part-way.
    for (int i = 0; i < 6; ++i) testo += "+Cod=N" + std::to_string(i) + "\r\n*=*\r\n------\r\n";
    const std::string f = Scrivi(Cartella() + "imp/TuttoLis.txt", testo);
    // This snapshot of codes and extended descriptions is compared after each failed run to prove
    // that the emptying was undone.
    const V prima = Valori("select Codice || '|' || ifnull(DescrEstesa, '') from composti order by Codice");
    OpzioniImportaParz o = Imp(f);
    o.svuota = true;

    // Cancelled part-way.
    avanzamento_.annullaDopo = 1;
    // With annullaDopo at 1 the import is cancelled part-way after Yes. The compounds, the single
    // row in legami and the empty-string descriptions all match the snapshot, and the total's note
    // says the list was left as it was.
    dialoghi_.AttendiMessaggio("Svuotare il listino?", Risposta::Si);
    EXPECT_EQ(logica_->Importa(o).stato, Esito::Stato::Annullato);
    EXPECT_EQ(Valori("select Codice || '|' || ifnull(DescrEstesa, '') from composti order by Codice"), prima);
    EXPECT_EQ(Valori("select count(*) from legami"), V{"1"});
    EXPECT_EQ(logica_->Risultato(),
              "Totale codici importati : 0 (importazione annullata: il listino è rimasto com'era)");
    // -1 switches the scripted cancel off for the steps that follow.
    avanzamento_.annullaDopo = -1;

    // Failed: the log cannot be made (a folder in its place); the failure is shown.
    fs::remove(Cartella() + "imp/sorvi.log");
    // A folder named like the log file stops the log from being created. After Yes the import
    // fails with a message naming sorvi.log, the list matches the snapshot, and the note says the
    // import did not succeed.
    fs::create_directories(Cartella() + "imp/sorvi.log");
    dialoghi_.AttendiMessaggio("Svuotare il listino?", Risposta::Si);
    dialoghi_.AttendiMessaggio("sorvi.log");
    EXPECT_EQ(logica_->Importa(o).stato, Esito::Stato::Errore);
    EXPECT_EQ(Valori("select Codice || '|' || ifnull(DescrEstesa, '') from composti order by Codice"), prima);
    EXPECT_EQ(logica_->Risultato(),
              "Totale codici importati : 0 (importazione non riuscita: il listino è rimasto com'era)");
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());

    // The list still works: a whole run commits.
    fs::remove(Cartella() + "imp/sorvi.log");
    // After both rolled-back runs the same options commit in full. The count of 6 shows that the
    // emptying removed A.B and TAV-1 and that the six new codes took their place.
    dialoghi_.AttendiMessaggio("Svuotare il listino?", Risposta::Si);
    EXPECT_TRUE(logica_->Importa(o).Riuscito());
    EXPECT_EQ(Valori("select count(*) from composti"), V{"6"});
    EXPECT_EQ(logica_->Risultato(), "Totale codici importati : 6");
}

// A failure the text import answers without showing it, and the bulk update's
// lines not updated, are shown; a cancelled run without emptying tells its count.
TEST_F(GuidataTest, FailedOutcomesAreShownWithTheirMessage) {
    ApriLogica();
    std::string testo = "\xEF\xBB\xBFVersione_tabelle=23\r\n------\r\n";
    for (int i = 0; i < 4; ++i) testo += "+Cod=N" + std::to_string(i) + "\r\n*=*\r\n------\r\n";
    const std::string f = Scrivi(Cartella() + "imp/TuttoLis.txt", testo);
    // Without svuota no question is asked. The blocked log still fails the run, and the total
    // carries only the failure note, without the clause about the list.
    fs::create_directories(Cartella() + "imp/sorvi.log");
    dialoghi_.AttendiMessaggio("sorvi.log");
    EXPECT_EQ(logica_->Importa(Imp(f)).stato, Esito::Stato::Errore);
    EXPECT_EQ(logica_->Risultato(), "Totale codici importati : 0 (importazione non riuscita)");
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
    fs::remove(Cartella() + "imp/sorvi.log");

    avanzamento_.annullaDopo = 1;
    // A cancel without emptying is checked only by its suffix, since the count before it depends
    // on how far the run got.
    EXPECT_EQ(logica_->Importa(Imp(f)).stato, Esito::Stato::Annullato);
    EXPECT_THAT(logica_->Risultato(), ::testing::EndsWith(" (importazione annullata)"));
    avanzamento_.annullaDopo = -1;

    // The trigger aborts updates of A.B. The data file gives two lines of code and description, so
    // the statement's reason is shown first, then the count of one code not updated, and the
    // result is Errore.
    Sql("create trigger blocca before update on composti when new.Codice = 'A.B'"
        " begin select raise(abort, 'bloccato'); end;");
    const std::string dati = Scrivi(Cartella() + "dati/dati.txt", "TAV-1;Nuovo\r\nA.B;Bloccato\r\n");
    dialoghi_.AttendiMessaggio("bloccato");
    dialoghi_.AttendiMessaggio("Codici non aggiornati: 1");
    EXPECT_EQ(logica_->AggiornaDati(dati).stato, Esito::Stato::Errore);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(GuidataTest, PicturesFromAFolderTakeTheFileFound) {
    ApriLogica();
    const std::string d = Cartella() + "img/";
    const std::string jpg = "\xFF\xD8\xFF\xE0 una foto";
    // The folder's five entries test how files are matched: by upper-cased code, by extension in
    // any case, and by a code that holds a dot. A kind the page does not take, an unknown code and
    // a folder are all skipped, so n is 2.
    Scrivi(d + "tav-1.JPG", jpg);           // code matched upper-cased, extension in any case
    Scrivi(d + "A.B.bmp", "BM bitmap");     // a code holding a dot
    Scrivi(d + "TAV-1.png", Png(4, 4));     // not a kind this page takes
    Scrivi(d + "IGNOTO.jpg", jpg);          // no such compound
    fs::create_directories(d + "CARTELLA.jpg");
    dialoghi_.AttendiMessaggio("Aggiornate correttamente 2 immagini");
    int n = 0;
    EXPECT_TRUE(logica_->AggiornaImmagini(Cartella() + "img", n).Riuscito());
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(dialoghi_.Completo());
    // The stored picture is the file's exact bytes. TipoBitMap is written in lower case, so the
    // ".JPG" file gives "jpg".
    EXPECT_EQ(Valori("select BitMap from composti where Codice = 'TAV-1'"), V{jpg});
    EXPECT_EQ(Valori("select TipoBitMap from composti order by Codice"), (V{"bmp", "jpg"}));
    // Of the five entries, the progress maximum is 3.
    EXPECT_EQ(avanzamento_.massimo, 3);
    EXPECT_EQ(avanzamento_.fini, 1);
}

TEST_F(GuidataTest, CancelledPicturesStopAtTheNextFile) {
    ApriLogica();
    const std::string d = Cartella() + "img/";
    Scrivi(d + "A.B.jpg", "uno");
    Scrivi(d + "TAV-1.jpg", "due");
    // The cancel after one step stops the loop before the second file. The first picture, "uno"
    // for A.B, stays stored, the message still reports the one that was stored, and the progress
    // is ended once.
    avanzamento_.annullaDopo = 1;
    dialoghi_.AttendiMessaggio("Aggiornate correttamente 1 immagini");
    int n = 0;
    EXPECT_EQ(logica_->AggiornaImmagini(d, n).stato, Esito::Stato::Annullato);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(Valori("select ifnull(BitMap, '-') from composti order by Codice"), (V{"uno", "-"}));
    EXPECT_EQ(avanzamento_.fini, 1);
}

TEST_F(GuidataTest, VersionedPicturesCountWhatWasStored) {
    ApriLogica();
    const std::string d = Cartella() + "ver/";
    // Versioned names take the form CODE_Vn.ext. A missing compound, a name with no version and a
    // non-picture extension are skipped, so 2 are stored. The type keeps the file's own case
    // ("JPG"), and Versione holds the V part.
    Scrivi(d + "TAV-1_V1.png", Png(4, 4));
    Scrivi(d + "TAV-1_V2.JPG", "\xFF\xD8 jpg");
    Scrivi(d + "IGNOTO_V1.jpg", "x");  // no such compound
    Scrivi(d + "TAV-1.jpg", "x");      // no version in the name
    Scrivi(d + "TAV-1_V3.txt", "x");   // not a picture
    dialoghi_.AttendiMessaggio("Importate correttamente 2 immagini");
    int n = 0;
    // Blanks around the folder path are passed in and the page still finds its files.
    EXPECT_TRUE(logica_->ImportaImmaginiVersione(" " + d + " ", n).Riuscito());
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_EQ(Valori("select Versione || '.' || TipoImmagine from immagini order by Versione"),
              (V{"V1.png", "V2.JPG"}));
}

// Both picture pages read only regular files inside the chosen folder, within
// the size limit of outside files: a link (to a file outside, or dangling),
// a FIFO or a file too large is passed over with a log line.
TEST_F(GuidataTest, PicturesAreReadOnlyFromRegularFilesInsideTheFolder) {
    ApriLogica();
    // The outside file is a link target in both cases. At the end it must still hold "segreto",
    // since neither page may read through the link into the list.
    const std::string fuori = Scrivi(Cartella() + "altrove/segreto.jpg", "segreto");
    struct Caso {
        const char* pagina;
        std::string cartella;
        const char* collegamento;  // a link to the file outside
        const char* fifo;
        const char* grande;   // beyond the size limit (sparse: no disk used)
        const char* normale;  // the one picture stored
        const char* messaggio;
        const char* stato;  // the list's pictures afterwards
    };
    // In each case every skipped entry is named like a real compound's picture: a link to the
    // outside file, a FIFO, and a file one byte over the limit. A dangling link "Orfano.jpg" is
    // added too. Only the normal file for A.B may be stored.
    const Caso casi[] = {
        {"Modifica immagini", Cartella() + "img/", "TAV-1.jpg", "A.B.bmp", "TAV-1.wmf", "A.B.jpg",
         "Aggiornate correttamente 1 immagini",
         "select Codice || ':' || ifnull(BitMap, '-') || ':' || ifnull(TipoBitMap, '-') from composti order by 1"},
        {"Importa Immagini Versione", Cartella() + "ver/", "TAV-1_V9.png", "TAV-1_V1.jpg", "TAV-1_V3.jpg",
         "A.B_V2.png", "Importate correttamente 1 immagini",
         "select Codice || ':' || Immagine || ':' || TipoImmagine from immagini order by 1"},
    };
    for (const auto& c : casi) {
        const std::string& d = c.cartella;
        fs::create_directories(d);
        fs::create_symlink(fuori, d + c.collegamento);
        fs::create_symlink(d + "assente.jpg", d + "Orfano.jpg");
        // A FIFO under a picture's name has to be passed over for the page to finish its run. The
        // test stops if the FIFO cannot be made.
        ASSERT_EQ(::mkfifo((d + c.fifo).c_str(), 0600), 0);
        std::ofstream(d + c.grande).close();
        // resize_file makes the file sparse at one byte past LimiteFileEsterno, so it is too large
        // without writing its contents.
        fs::resize_file(d + c.grande, LimiteFileEsterno + 1);
        Scrivi(d + c.normale, "immagine");
        ctl->AzzeraChiamate();
        dialoghi_.AttendiMessaggio(c.messaggio);
        int n = 0;
        // The page name chooses the method: "Modifica immagini" runs AggiornaImmagini and the
        // other runs ImportaImmaginiVersione.
        const bool versione = std::string_view(c.pagina) != "Modifica immagini";
        EXPECT_TRUE((versione ? logica_->ImportaImmaginiVersione(d, n) : logica_->AggiornaImmagini(d, n)).Riuscito())
            << c.pagina;
        // The oversized file is removed right after the run, before the assertions, so it does not
        // stay on disk if one fails.
        fs::remove(d + c.grande);
        EXPECT_EQ(n, 1) << c.pagina;
        EXPECT_TRUE(dialoghi_.Completo()) << c.pagina;
        // The versioned page stores only A.B_V2.png. The other page stores A.B.jpg and leaves
        // TAV-1 without a picture, since its only candidate there was the link.
        EXPECT_EQ(Valori(c.stato), versione ? V{"A.B:immagine:png"} : (V{"A.B:immagine:jpg", "TAV-1:-:-"})) << c.pagina;
        const V log = Log();  // in the host's code page
        // Each link and FIFO must have a "File ignorato" log line ending with its full path. The
        // oversized file's line names the page and the path, followed by ": ".
        for (const std::string nome : {c.collegamento, c.fifo})
            EXPECT_THAT(log, ::testing::Contains(::testing::AllOf(HasSubstr("File ignorato, non "),
                                                                  ::testing::EndsWith(" un file normale della cartella : " + d + nome))))
                << c.pagina;
        EXPECT_THAT(log, ::testing::Contains(HasSubstr(std::string(c.pagina) + " " + d + c.grande + ": ")));
    }
    EXPECT_EQ(Leggi(fuori), "segreto");
}

TEST_F(GuidataTest, HtmlPicturesCountTheConversionsThatWorked) {
    ApriLogica();
    const std::string cartella = Cartella() + "ConvHtml/";
    // The script stands in for the converter. It writes "HTML:" followed by the contents of its
    // second argument into its third argument.
    const std::string script = Scrivi(cartella + "ConvertiHtml.sh", "#!/bin/sh\n{ printf 'HTML:'; cat \"$2\"; } > \"$3\"\n");
    ::chmod(script.c_str(), 0755);
    ImpostaCartellaConvertitoreHtml(cartella);
    // TAV-1 has a picture and an infcomp row; A.B has a picture and no infcomp row.
    Sql("update composti set BitMap = x'FFD8FFE0'; insert into composti (Codice, Modello, BitMap) values ('GIA', '_', "
        "x'FFD8'); insert into infcomp (Codice, Modello, BitMapHtml) values ('GIA', '_', x'01');");

    dialoghi_.AttendiMessaggio("Importate correttamente 1 immagini");
    int n = 0;
    EXPECT_TRUE(logica_->GeneraImmaginiHtml(true, n).Riuscito());
    EXPECT_EQ(n, 1);
    EXPECT_EQ(Valori("select Codice from infcomp where BitMapHtml is not null order by Codice"), (V{"GIA", "TAV-1"}));
    EXPECT_EQ(Conta("infcomp", "A.B"), 0);

    // A converter that fails converts nothing, and says so.
    Scrivi(script, "#!/bin/sh\nexit 3\n");
    dialoghi_.AttendiMessaggio("Importate correttamente 0 immagini");
    EXPECT_TRUE(logica_->GeneraImmaginiHtml(false, n).Riuscito());
    EXPECT_EQ(n, 0);
    EXPECT_EQ(avanzamento_.massimo, 2);
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(GuidataTest, DescriptionsFromTheArticleLibrary) {
    // The library setting is reset, pointed at "inoutdll.dll" and loaded. It is given a
    // description per code, "NODESC" for A.B, and an English text for TAV-1. The two languages are
    // added at positions 1 and 2, then the list is reopened.
    ReimpostaInOutDllPerProva();
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    ControlloInOutDll* c = CaricaControlloInOutDll("inoutdll.dll");
    ASSERT_NE(c, nullptr);
    c->Azzera();
    c->ImpostaDescrizione("TAV-1", "Tavolo dal gestionale");
    c->ImpostaDescrizione("A.B", "NODESC");
    c->ImpostaDescrizioneLingua("TAV-1", "EN", "Table");
    Collega();
    ApriLogica();
    Sql("insert into lingue_lis values ('IT', 'Italiano', 1, 'IT'), ('EN', 'Inglese', 2, 'EN')");
    Riapri();

    // Nothing asked, nothing done, and that is said.
    dialoghi_.AttendiMessaggio("Scegliere almeno una delle due opzioni");
    // With both options off the page only shows its reason and cancels.
    EXPECT_EQ(logica_->RiempiTraduzioniDaDB(false, false).stato, Esito::Stato::Annullato);

    // Languages only: the main description stays.
    dialoghi_.AttendiMessaggio("Caricamento massivo terminato: 2 codici esaminati");
    // Languages only: DescrEstesa keeps Armadio and Tavolo, and infaus gets Descr2 "Table", the EN
    // language at position 2, while Descr1 stays null.
    EXPECT_TRUE(logica_->RiempiTraduzioniDaDB(false, true).Riuscito());
    EXPECT_EQ(Valori("select DescrEstesa from composti order by Codice"), (V{"Armadio", "Tavolo"}));
    EXPECT_EQ(Valori("select ifnull(Descr1, '-') || '|' || Descr2 from infaus"), V{"-|Table"});

    // Main descriptions: "NODESC" never overwrites.
    dialoghi_.AttendiMessaggio("Caricamento massivo terminato: 2 codici esaminati");
    // Main descriptions replace TAV-1's with the library text. A.B keeps Armadio because its
    // library answer is "NODESC".
    EXPECT_TRUE(logica_->RiempiTraduzioniDaDB(true, false).Riuscito());
    EXPECT_EQ(Valori("select DescrEstesa from composti order by Codice"), (V{"Armadio", "Tavolo dal gestionale"}));
    EXPECT_EQ(avanzamento_.testi.back(), "Importazione da DB");
    EXPECT_EQ(avanzamento_.massimo, 2);
    const V log = Log();
    // Each of the two runs writes one opening and one closing log line.
    EXPECT_EQ(std::count(log.begin(), log.end(), "{ riempiTraduzioniDaDB"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "}// riempiTraduzioniDaDB"), 2);
    EXPECT_TRUE(dialoghi_.Completo());
    // Resetting again keeps the loaded library settings out of other tests.
    ReimpostaInOutDllPerProva();
}

TEST_F(GuidataTest, ExcelPagesCheckTheirBoxesAndPassTheAction) {
    ApriLogica();
    std::string azione;
    // The replaced importer records the action, checks that it gets the window's own progress
    // object and sets a total of 7. The total line is then built from TotaleImportati.
    logica_->excel.importaExcel = [&](TDMMain& dm, const std::string&, const OpzioniImportaExcel& o, IAvanzamento& a) {
        azione = o.azione;
        EXPECT_EQ(&a, &avanzamento_);
        dm.TotaleImportati = 7;
        return EsitoImportazione{};
    };
    OpzioniExcelParz o;
    o.file = Cartella() + "manca.xlsx";
    o.azione = "G : Composizione";
    // A missing workbook fails before the importer is called. Campo names the box in error, and
    // the empty azione shows the importer did not run at either check.
    EXPECT_EQ(logica_->ImportaExcel(o).stato, Esito::Stato::Errore);
    EXPECT_EQ(logica_->Campo(), CampoParz::FileExcel);
    // The workbook only has to exist here, since the importer is replaced. The missing picture
    // folder then becomes the box in error.
    o.file = Scrivi(Cartella() + "articoli.xlsx", "PK");
    o.cartellaImmagini = Cartella() + "manca/";
    EXPECT_EQ(logica_->ImportaExcel(o).stato, Esito::Stato::Errore);
    EXPECT_EQ(logica_->Campo(), CampoParz::CartellaImmaginiExcel);
    EXPECT_TRUE(azione.empty());

    o.cartellaImmagini.clear();
    // Clearing the folder lets the import run. Campo goes back to Nessuno and the action passed is
    // cut down to "G".
    EXPECT_TRUE(logica_->ImportaExcel(o).Riuscito());
    EXPECT_EQ(logica_->Campo(), CampoParz::Nessuno);
    EXPECT_EQ(azione, "G");
    EXPECT_EQ(logica_->Risultato(), "Totale codici importati : 7");

    // The generic links page checks its own file box, FileGenerici.
    EXPECT_EQ(logica_->ImportaGenerici(Cartella() + "manca.xlsx").stato, Esito::Stato::Errore);
    EXPECT_EQ(logica_->Campo(), CampoParz::FileGenerici);
    EXPECT_TRUE(dialoghi_.Completo());
}

// An Excel import that failed: shown here unless it showed it itself, and
// the total says so.
TEST_F(GuidataTest, ExcelFailuresShownOnceAndTold) {
    ApriLogica();
    const std::string file = Scrivi(Cartella() + "articoli.xlsx", "PK");
    EsitoImportazione risposta;
    // Both replaced importers return the same risposta by reference, so later changes to it reach
    // both. The Excel one sets a total of 2 and the generics one 0, and each total line gets the
    // failure note.
    logica_->excel.importaExcel = [&](TDMMain& dm, const std::string&, const OpzioniImportaExcel&, IAvanzamento&) {
        dm.TotaleImportati = 2;
        return risposta;
    };
    logica_->excel.importaGenerici = [&](TDMMain& dm, const std::string&, bool, IAvanzamento&) {
        dm.TotaleImportati = 0;
        return risposta;
    };
    OpzioniExcelParz o;
    o.file = file;
    risposta.esito = Esito::Errore("Errore nel mezzo");
    dialoghi_.AttendiMessaggio("Errore nel mezzo");
    EXPECT_EQ(logica_->ImportaExcel(o).stato, Esito::Stato::Errore);
    EXPECT_EQ(logica_->Risultato(), "Totale codici importati : 2 (importazione non riuscita)");
    dialoghi_.AttendiMessaggio("Errore nel mezzo");
    EXPECT_EQ(logica_->ImportaGenerici(file).stato, Esito::Stato::Errore);
    EXPECT_EQ(logica_->Risultato(), "Totale codici importati : 0 (importazione non riuscita)");
    // Shown by the import already: not again.
    risposta.mostrato = true;
    EXPECT_EQ(logica_->ImportaExcel(o).stato, Esito::Stato::Errore);
    EXPECT_EQ(logica_->ImportaGenerici(file).stato, Esito::Stato::Errore);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(GuidataTest, StructureUpgradeWritesItsScriptPrivately) {
    // The list is built at 19, then the infcomp columns and the legami_generici table are removed,
    // so the upgrade has changes to make.
    NuovaLista(19);
    for (const char* c : {"rad_misure", "rad_def1", "rad_def2", "rad_def3", "BitMapHtml"})
        Sql(std::string("alter table infcomp drop column ") + c);
    Sql("drop table legami_generici");
    Riapri();
    const std::string script = CartellaTemp() + FilePreScript;

    // For real only after a Yes.
    dialoghi_.AttendiMessaggio("Procedere con l'aggiornamento?", Risposta::No);
    std::string msg;
    // Answering No to the real run cancels it before any script is written.
    EXPECT_EQ(logica_->AggiornaStruttura(true, msg).stato, Esito::Stato::Annullato);
    EXPECT_FALSE(fs::exists(script));

    // The trial writes and opens the script and changes nothing.
    EXPECT_TRUE(logica_->AggiornaStruttura(false, msg).Riuscito());
    EXPECT_THAT(msg, HasSubstr("Query 100 SI"));
    EXPECT_THAT(aperti_, ElementsAre(script));
    EXPECT_THAT(Leggi(script), HasSubstr("update opzioni Set PathRec= 23\r\nGO\r\n"));
    EXPECT_EQ(Valori("select PathRec from opzioni"), V{"19"});
    EXPECT_EQ(fs::status(CartellaTemp()).permissions() & fs::perms::all, fs::perms::owner_all);

    // A real run after Yes raises PathRec to 23 and updates TestoVersione.
    dialoghi_.AttendiMessaggio("Procedere con l'aggiornamento?", Risposta::Si);
    dialoghi_.AttendiMessaggio("Aggiornamento Completato alla versione 23 Riavviare Pelmor");
    EXPECT_TRUE(logica_->AggiornaStruttura(true, msg).Riuscito());
    EXPECT_EQ(Valori("select PathRec from opzioni"), V{"23"});
    EXPECT_EQ(logica_->TestoVersione(), "Versione attuale 23");

    // Nothing left to do: no script written or opened.
    fs::remove(script);
    // Once the list is at 23, a trial shows "Nessuna modifica richiesta" and writes no script
    // file.
    dialoghi_.AttendiMessaggio("Nessuna modifica richiesta");
    EXPECT_TRUE(logica_->AggiornaStruttura(false, msg).Riuscito());
    EXPECT_FALSE(fs::exists(script));
    EXPECT_EQ(aperti_.size(), 2u);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

}  // namespace
}  // namespace sorvi::prova
