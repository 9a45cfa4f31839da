// The editor's sheet, picture, objects and versioned-picture commands on a
// small list: each store, replacement and deletion, a failing statement that
// keeps the old row, the links to the installation folder and the opening of
// stored sheets.
#include <filesystem>

#include "EditorFixture.h"
#include "browser/CatturaComposti.h"
#include "foundation/ImportaFile.h"
#include "foundation/ImageDB.h"
#include "foundation/ValoriProcesso.h"
#include "tests/support/MetafileProva.h"
#include "ui/editor/ImmaginiEditor.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Tipo = DialoghiScriptati::Tipo;

TEST(Collegamenti, InstallationFolderLinks) {
    struct Caso {
        const char* file;
        const char* cartella;
        const char* atteso;
    } casi[] = {
        {"/opt/Host/doc/a.pdf", "/opt/Host", "%install_dir%/doc/a.pdf"},
        {"/OPT/host/doc/a.pdf", "/opt/Host/", "%install_dir%doc/a.pdf"},       // no regard to case
        {"C:\\Host\\doc\\a.pdf", "c:/host", "%install_dir%\\doc\\a.pdf"},     // nor to slashes
        {"/opt/Hostile/a.pdf", "/opt/Host", "/opt/Hostile/a.pdf"},             // a whole folder only
        {"/altrove/a.pdf", "/opt/Host", "/altrove/a.pdf"},
        {"/opt/Host/a.pdf", "", "/opt/Host/a.pdf"},
    };
    for (const Caso& c : casi) EXPECT_EQ(CollegamentoScheda(c.file, c.cartella), c.atteso) << c.file;

    struct Risolto {
        const char* collegamento;
        const char* cartella;
        const char* atteso;
    } risolti[] = {
        {"%install_dir%/doc/a.pdf", "/opt/Host", "/opt/Host/doc/a.pdf"},
        {"%install_dir%doc/a.pdf", "/opt/Host", "/opt/Host/doc/a.pdf"},
        {"%install_dir%\\doc\\a.pdf", "/opt/Host/", "/opt/Host/doc/a.pdf"},  // stored on Windows
        {"%INSTALL_DIR%/a.pdf", "/srv/H", "/srv/H/a.pdf"},
        {"http://esempio.it/scheda.pdf", "/opt/Host", "http://esempio.it/scheda.pdf"},
        {"%altro%/a.pdf", "/opt/Host", "%altro%/a.pdf"},
    };
    for (const Risolto& r : risolti)
        EXPECT_EQ(RisolviCollegamento(r.collegamento, r.cartella), r.atteso) << r.collegamento;
}

class Immagini : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Apri();
        logica = std::make_unique<TImmaginiEditor>(*dm);
        logica->ImpostaRiquadro(&riquadro);
        riquadro.SetBounds(0, 0, 200, 200);
        riquadro.RicordaLimiti();
        logica->ApriFile = [this](const std::string& f) {
            aperti.push_back(f);
            return true;
        };
    }
    void TearDown() override {
        logica.reset();
        EditorTest::TearDown();
    }
    Righe Scheda(const std::string& cod) {
        return Valori("select SchedaTecnica, TipoSchedaTecnica from infaus where Codice='" + cod + "'");
    }

    TImageDB riquadro;
    std::unique_ptr<TImmaginiEditor> logica;
    Righe aperti;
};

TEST_F(Immagini, SheetStoredAsFileOrLinkReplacedAndDeleted) {
    const std::string doc = cartella + "Host/doc/Manuale.Documento1";
    std::filesystem::create_directories(cartella + "Host/doc");
    Scrivi(doc, std::string("PDF\0dati", 8));

    dialoghi.Attendi({Tipo::ApriFile, "", Risposta::Ok, true, doc}).AttendiMessaggio("collegamento", Risposta::No);
    ASSERT_TRUE(logica->InserisciScheda("C1"));
    EXPECT_THAT(Scheda("C1"), ElementsAre(std::string("PDF\0dati", 8) + "|Documento1"));  // type cut to 10

    dialoghi.Attendi({Tipo::ApriFile, "", Risposta::Ok, true, doc}).AttendiMessaggio("collegamento", Risposta::Si);
    ASSERT_TRUE(logica->InserisciScheda("C1"));
    EXPECT_THAT(Scheda("C1"), ElementsAre("%install_dir%/doc/Manuale.Documento1|lnk"));

    dialoghi.Attendi({Tipo::Input, "collegamento da visualizzare", Risposta::Ok, true, "http://esempio.it/s.pdf"});
    ASSERT_TRUE(logica->InserisciCollegamento("C1"));
    EXPECT_THAT(Scheda("C1"), ElementsAre("http://esempio.it/s.pdf|lnk"));
    EXPECT_EQ(dialoghi.Poste().back().testo, "Inserire il collegamento da visualizzare");

    // Deleting a sheet leaves the infaus row in place and sets both columns to NULL, which Valori
    // shows as the NULL text.
    ASSERT_TRUE(logica->EliminaScheda("C1"));
    EXPECT_THAT(Scheda("C1"), ElementsAre("NULL|NULL"));

    // Cancelling the file dialog changes nothing.
    dialoghi.Attendi({Tipo::ApriFile, "", Risposta::Ok, false, ""});
    // A cancelled dialog returns false before any statement, so no infaus row is created for C2.
    EXPECT_FALSE(logica->InserisciScheda("C2"));
    EXPECT_THAT(Scheda("C2"), IsEmpty());
}

// An installation folder with 8-bit letters is the engine's own bytes: a
// sheet chosen inside it is stored as a link into it, and opens there.
TEST_F(Immagini, SheetLinkInAnInstallationFolderWithTheHostsLetters) {
    // The trailing byte is a single 8-bit letter, and the link must still match this folder and
    // resolve back to exactly these bytes.
    const std::string host = cartella + "Host\xE8";
    ctl->ImpostaCartellaInstallazione(host);
    std::filesystem::create_directories(host + "/doc");
    const std::string doc = host + "/doc/a.pdf";
    Scrivi(doc, "PDF");
    dialoghi.Attendi({Tipo::ApriFile, "", Risposta::Ok, true, doc}).AttendiMessaggio("collegamento", Risposta::Si);
    ASSERT_TRUE(logica->InserisciScheda("C1"));
    EXPECT_THAT(Scheda("C1"), ElementsAre("%install_dir%/doc/a.pdf|lnk"));
    // VisualizzaScheda returns the resolved path, the one also passed to the ApriFile hook, and it
    // equals the chosen file.
    EXPECT_EQ(logica->VisualizzaScheda("C1"), doc);
    EXPECT_THAT(aperti, ElementsAre(doc));
}

// FaFallire makes the next update on infaus fail, and the editor is expected to report it with a
// message containing bloccato and return false.
TEST_F(Immagini, FailedSheetStoreKeepsTheOldRow) {
    Sql("insert into infaus (Codice, Modello, SchedaTecnica, TipoSchedaTecnica) values ('C1', '_', 'vecchia', 'txt')");
    FaFallire("update", "infaus");
    dialoghi.AttendiMessaggio("bloccato");
    // The failing update leaves the existing sheet and its type exactly as inserted.
    EXPECT_FALSE(logica->EliminaScheda("C1"));
    EXPECT_THAT(Scheda("C1"), ElementsAre("vecchia|txt"));

    // A new infaus row and its update go together.
    dialoghi.Attendi({Tipo::Input, "", Risposta::Ok, true, "http://x"}).AttendiMessaggio("bloccato");
    // C2 has no row, so the editor must insert one before updating it; since the update fails, no
    // row is left behind either.
    EXPECT_FALSE(logica->InserisciCollegamento("C2"));
    EXPECT_THAT(Scheda("C2"), IsEmpty());
}

// C1 holds text typed TXT, C2 a shell type, and C3 a link written with backslashes.
TEST_F(Immagini, ViewWritesNumberedPrivateFilesAndRefusesPrograms) {
    Sql("insert into infaus (Codice, Modello, SchedaTecnica, TipoSchedaTecnica) values ('C1', '_', 'testo', 'TXT')");
    Sql("insert into infaus (Codice, Modello, SchedaTecnica, TipoSchedaTecnica) values ('C2', '_', 'x', 'sh')");
    Sql("insert into infaus (Codice, Modello, SchedaTecnica, TipoSchedaTecnica) "
        "values ('C3', '_', '%install_dir%\\doc\\a.pdf', 'lnk')");
    const Righe listaPrima = Nomi(cartella + "lista");
    // The view counter starts at 7, so the first view writes sorvi7.txt and the second sorvi8.txt;
    // the type is lowercased and the counter rises by one per file written.
    Processo().ContatoreSchede = 7;

    const std::string primo = logica->VisualizzaScheda("C1");
    const std::string secondo = logica->VisualizzaScheda("C1");
    EXPECT_EQ(primo, Temp() + "sorvi7.txt");
    EXPECT_EQ(secondo, Temp() + "sorvi8.txt");
    EXPECT_EQ(Leggi(secondo), "testo");

    dialoghi.AttendiMessaggio("non consentito");
    EXPECT_EQ(logica->VisualizzaScheda("C2"), "");
    // The refused type writes no file, so sorvi9.sh, the next counter value, must not exist.
    EXPECT_FALSE(std::filesystem::exists(Temp() + "sorvi9.sh"));

    // A backslashed link resolves against the installation folder with forward slashes and is
    // opened directly, with no temporary copy.
    EXPECT_EQ(logica->VisualizzaScheda("C3"), cartella + "Host/doc/a.pdf");

    dialoghi.AttendiMessaggio("Scheda non presente");
    // An unknown code shows a message and returns an empty path, so it never reaches the ApriFile
    // hook.
    EXPECT_EQ(logica->VisualizzaScheda("C3x"), "");

    EXPECT_THAT(aperti, ElementsAre(primo, secondo, cartella + "Host/doc/a.pdf"));
    // Temporary copies go to Temp(), and the list's folder keeps the same names it had before.
    EXPECT_EQ(Nomi(cartella + "lista"), listaPrima);  // nothing beside the list
}

// A link whose target ends in .desktop is refused just like a stored program type, so the hook is
// never called.
TEST_F(Immagini, LinkToAProgramIsNotOpened) {
    Sql("insert into infaus (Codice, Modello, SchedaTecnica, TipoSchedaTecnica) "
        "values ('C1', '_', '%install_dir%/bin/avvia.desktop', 'lnk')");
    dialoghi.AttendiMessaggio("non consentito");
    EXPECT_EQ(logica->VisualizzaScheda("C1"), "");
    EXPECT_THAT(aperti, IsEmpty());
}

TEST_F(Immagini, PictureStoredReplacedShownAndDeleted) {
    const std::string a = cartella + "a.png", b = cartella + "b.png";
    Scrivi(a, Png(40, 20));
    Scrivi(b, Png(10, 30));
    dialoghi.Attendi({Tipo::ApriFile, "immagine", Risposta::Ok, true, a});
    ASSERT_TRUE(logica->PrelevaImmagineDaFile("C1"));
    // The file is stored as read from disk, and its type is taken as png.
    EXPECT_THAT(Valori("select BitMap, TipoBitMap from composti where Codice='C1'"), ElementsAre(Leggi(a) + "|png"));
    EXPECT_EQ(riquadro.tipo(), imdbPNG);
    // A 40 by 20 picture fitted into the 200 by 200 box is scaled by 5, giving 200 by 100.
    EXPECT_EQ(riquadro.Width(), 200);  // fitted, proportions kept
    EXPECT_EQ(riquadro.Height(), 100);

    // SalvaImmagineComposto takes the path directly, with no dialog, and replaces the stored
    // bytes.
    ASSERT_TRUE(logica->SalvaImmagineComposto("C1", b));
    EXPECT_THAT(Valori("select BitMap from composti where Codice='C1'"), ElementsAre(Leggi(b)));

    // A missing file changes nothing.
    EXPECT_FALSE(logica->SalvaImmagineComposto("C1", cartella + "manca.png"));
    EXPECT_THAT(Valori("select BitMap from composti where Codice='C1'"), ElementsAre(Leggi(b)));

    ASSERT_TRUE(logica->SalvaImmagineComposto("C2", a));
    // Showing C1 loads b, which is 10 by 30; Picture keeps the source width of 10, not the fitted
    // box size.
    logica->MostraImmagine("C1");
    EXPECT_EQ(riquadro.Picture().Width(), 10);

    // Cancelling the confirmation returns false and leaves both pictures in place.
    dialoghi.AttendiMessaggio("Cancello le immagini", Risposta::Annulla);
    EXPECT_FALSE(logica->EliminaImmagini({"C1", "C2"}));
    EXPECT_THAT(Valori("select count(*) from composti where BitMap is not null"), ElementsAre("2"));

    dialoghi.AttendiMessaggio("Cancello le immagini", Risposta::Ok);
    // C3 has no row, yet the call still succeeds, and both BitMap and TipoBitMap are cleared on
    // the rows that exist.
    EXPECT_TRUE(logica->EliminaImmagini({"C1", "C2", "C3"}));
    EXPECT_THAT(Valori("select count(*) from composti where BitMap is not null or TipoBitMap is not null"),
                ElementsAre("0"));
    EXPECT_EQ(riquadro.tipo(), imdbNone);
}

TEST_F(Immagini, CorruptPictureShowsNothingAndFailedStoreKeepsTheOld) {
    const std::string rotta = cartella + "rotta.png";
    // A valid PNG signature followed by filler passes as PNG data but cannot be decoded.
    Scrivi(rotta, "\x89PNG\r\n\x1a\n" + std::string(100, 'x'));
    // Storing succeeds even though the picture cannot be drawn; the box simply stays empty.
    ASSERT_TRUE(logica->SalvaImmagineComposto("C1", rotta));
    EXPECT_EQ(riquadro.tipo(), imdbNone);

    const std::string buona = cartella + "buona.png";
    Scrivi(buona, Png(8, 8));
    FaFallire("update", "composti");
    dialoghi.AttendiMessaggio("bloccato");
    EXPECT_FALSE(logica->SalvaImmagineComposto("C1", buona));
    // The failed update leaves the corrupt bytes stored earlier.
    EXPECT_THAT(Valori("select BitMap from composti where Codice='C1'"), ElementsAre(Leggi(rotta)));

    // Deleting with a failing statement: the picture stays, the box is emptied.
    riquadro.CaricaFileNoStretch(buona);
    dialoghi.AttendiMessaggio("Cancello le immagini", Risposta::Ok).AttendiMessaggio("bloccato");
    EXPECT_FALSE(logica->EliminaImmagini({"C1"}));
    // Once confirmed, the box is emptied whether or not the delete statement succeeds, as the next
    // assertion shows.
    EXPECT_THAT(Valori("select BitMap from composti where Codice='C1'"), ElementsAre(Leggi(rotta)));
    EXPECT_EQ(riquadro.tipo(), imdbNone);
}

TEST_F(Immagini, MetafilesAndIconsStoredAsTheirBytes) {
    // A placeable metafile of 1 x 0.5 inches, drawn in the picture box.
    const auto byte = WmfProva(1440, 720, 1440, 0xFF0000);
    const std::string wmf(byte.begin(), byte.end());
    const std::string fileWmf = cartella + "vista.wmf", fileIco = cartella + "icona.ico";
    Scrivi(fileWmf, wmf);
    Scrivi(fileIco, std::string("\0\0\1\0\1\0\x10\x10", 8) + std::string(60, 'i'));
    ASSERT_TRUE(logica->SalvaImmagineComposto("C1", fileWmf));
    EXPECT_THAT(Valori("select BitMap, TipoBitMap from composti where Codice='C1'"), ElementsAre(wmf + "|wmf"));
    EXPECT_EQ(riquadro.tipo(), imdbMetafile);
    // The pixel is read from the box's rendered picture and must carry the metafile's colour with
    // full alpha.
    EXPECT_EQ(riquadro.Picture().Pixel().Pixel(48, 24), 0xFFFF0000u);
    // Icon bytes are stored unchanged with the ico type.
    ASSERT_TRUE(logica->SalvaImmagineComposto("C2", fileIco));
    EXPECT_THAT(Valori("select BitMap, TipoBitMap from composti where Codice='C2'"),
                ElementsAre(Leggi(fileIco) + "|ico"));
}

TEST_F(Immagini, SavedToFileAndAsPng) {
    const std::string a = cartella + "a.png";
    Scrivi(a, Png(40, 20));
    ASSERT_TRUE(logica->SalvaImmagineComposto("C1", a));
    dialoghi.Attendi({Tipo::SalvaFile, "", Risposta::Ok, true, cartella + "copia"});
    ASSERT_TRUE(logica->SalvaImmagineSuFile("C1"));
    // The chosen name has no extension, so one is appended from the stored type, and the saved
    // file is the stored bytes unchanged.
    EXPECT_EQ(Leggi(cartella + "copia.png"), Leggi(a));  // default extension from TipoBitMap

    dialoghi.Attendi({Tipo::SalvaFile, "PNG", Risposta::Ok, true, cartella + "mini.png"});
    // SalvaPng writes a new encoding rather than a copy, and it comes out 100 by 100 even though
    // the source is 40 by 20.
    ASSERT_TRUE(logica->SalvaPng("C1"));
    const std::string png = Leggi(cartella + "mini.png");
    const auto im = DecodificaPng(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
    ASSERT_TRUE(im);
    EXPECT_EQ(im->Width(), 100);
    EXPECT_EQ(im->Height(), 100);
}

TEST_F(Immagini, ObjectsListedAsStoredReplacedAndDeleted) {
    const std::string f = cartella + "disegno.dwg";
    Scrivi(f, std::string(3000, 'd'));
    std::string errore;
    // On failure ImportaOggetto fills errore, which is printed with the assertion.
    ASSERT_TRUE(ImportaOggetto(*dm, "C1", "Disegno", f, errore)) << errore;
    auto righe = logica->CaricaOggetti("C1");
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0].nome, "Disegno");
    EXPECT_EQ(righe[0].tipo, ".dwg");
    EXPECT_EQ(righe[0].kbyte, "2");

    Scrivi(f, std::string(5000, 'd'));
    // Importing again under the same code and name replaces the object, so the list still holds
    // one row.
    ASSERT_TRUE(ImportaOggetto(*dm, "C1", "Disegno", f, errore));
    righe = logica->CaricaOggetti("C1");
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0].kbyte, "4");
    EXPECT_TRUE(logica->CaricaOggetti("C2").empty());

    // Deleting the compound also removes its objects.
    ASSERT_TRUE(dm->eliminaComposto("C1"));
    EXPECT_TRUE(logica->CaricaOggetti("C1").empty());
}

TEST_F(Immagini, ExportTakesEveryCodeShown) {
    std::filesystem::create_directories(cartella + "esporta");
    dialoghi.Attendi({Tipo::Cartella, "", Risposta::Ok, true, cartella + "esporta"});
    // Only the listed codes are exported, in any order, into a fixed file name inside the chosen
    // folder.
    ASSERT_TRUE(logica->EsportaCodici({"C3", "C1"}));
    const std::string testo = Leggi(cartella + "esporta/TuttoLisSoloComp.txt");
    EXPECT_THAT(testo, HasSubstr("C1"));
    EXPECT_THAT(testo, HasSubstr("C3"));
    EXPECT_THAT(testo, ::testing::Not(HasSubstr("C2")));
    // An empty code list returns false.
    EXPECT_FALSE(logica->EsportaCodici({}));
}

TEST_F(Immagini, GuidedWindowOpensThroughItsHook) {
    // With no hook set, the guided window cannot be opened and the call returns false.
    EXPECT_FALSE(logica->ApriFinestraGuidata());
    std::string ricevuta;
    ImpostaApriGuidata([&](const std::string& c) { ricevuta = c; });
    EXPECT_TRUE(logica->ApriFinestraGuidata());
    // The hook is reset right after use so that later tests start without it.
    ImpostaApriGuidata(nullptr);
    // The hook receives the list's connection string.
    EXPECT_EQ(ricevuta, dm->GetConnectionString());
}

// ---- Versioned pictures ---------------------------------------------------------------

class ImmaginiVersione : public Immagini {};

TEST_F(ImmaginiVersione, AddedReplacedDeletedWithThumbnails) {
    const std::string a = cartella + "a.png", b = cartella + "b.png";
    Scrivi(a, Png(40, 20));
    Scrivi(b, Png(20, 40));
    dialoghi.Attendi({Tipo::Input, "versione", Risposta::Ok, true, "V1"})
        .Attendi({Tipo::ApriFile, "", Risposta::Ok, true, a});
    // Each addition asks for a version and then a file; adding V1 a second time replaces its
    // picture instead of creating a second row.
    ASSERT_TRUE(logica->AggiungiImmagine("C1"));
    dialoghi.Attendi({Tipo::Input, "versione", Risposta::Ok, true, "V1"})
        .Attendi({Tipo::ApriFile, "", Risposta::Ok, true, b});
    ASSERT_TRUE(logica->AggiungiImmagine("C1"));
    // This row's bytes cannot be decoded, so it is still listed but gets no thumbnail.
    Sql("insert into immagini (Codice, Versione, TipoImmagine, Immagine) values ('C1', 'V2', 'png', 'rotta')");

    const auto righe = logica->CaricaImmaginiVersione("C1");
    ASSERT_TRUE(righe);
    ASSERT_EQ(righe->size(), 2u);
    EXPECT_EQ((*righe)[0].versione, "V1");
    EXPECT_EQ((*righe)[0].tipo, "png");
    // The thumbnail is 100 wide for the 40 by 20 picture.
    EXPECT_EQ((*righe)[0].miniatura.Width(), 100);
    EXPECT_TRUE((*righe)[1].miniatura.Vuota());  // cannot be drawn: no thumbnail
    EXPECT_THAT(Valori("select Immagine from immagini where Codice='C1' and Versione='V1'"), ElementsAre(Leggi(b)));

    // Only the named version is deleted, and V2 stays.
    ASSERT_TRUE(logica->EliminaImmagineVersione("C1", "V1"));
    EXPECT_THAT(Valori("select Versione from immagini where Codice='C1'"), ElementsAre("V2"));
}

TEST_F(ImmaginiVersione, FailedReplacementKeepsTheOldPicture) {
    Sql("insert into immagini (Codice, Versione, TipoImmagine, Immagine) values ('C1', 'V1', 'png', 'vecchia')");
    // Replacing V1 goes through an insert on immagini, and when that fails the old picture must
    // survive.
    FaFallire("insert", "immagini");
    const std::string a = cartella + "a.png";
    Scrivi(a, Png(4, 4));
    dialoghi.Attendi({Tipo::Input, "versione", Risposta::Ok, true, "V1"})
        .Attendi({Tipo::ApriFile, "", Risposta::Ok, true, a});
    EXPECT_FALSE(logica->AggiungiImmagine("C1"));
    EXPECT_THAT(Valori("select Immagine from immagini where Codice='C1'"), ElementsAre("vecchia"));
}

class ImmaginiVersioneTabelle : public EditorTest, public ::testing::WithParamInterface<int> {};

// Lists below version 19 refuse versioned pictures with a message and return an empty result;
// version 19 returns an empty list for a code that has no pictures.
TEST_P(ImmaginiVersioneTabelle, OnlyFromVersion19) {
    Apri(GetParam());
    // No picture box is set here, so loading versioned pictures must work without one.
    TImmaginiEditor logica(*dm);
    if (GetParam() < 19) {
        dialoghi.AttendiMessaggio("Versione listino non abilitata a questa funzione");
        EXPECT_FALSE(logica.CaricaImmaginiVersione("C1"));
    } else {
        const auto righe = logica.CaricaImmaginiVersione("C1");
        ASSERT_TRUE(righe);
        EXPECT_TRUE(righe->empty());
    }
}

// 18 and 19 lie on either side of the version threshold.
INSTANTIATE_TEST_SUITE_P(Versioni, ImmaginiVersioneTabelle, ::testing::Values(18, 19));

}  // namespace
}  // namespace sorvi::prova
