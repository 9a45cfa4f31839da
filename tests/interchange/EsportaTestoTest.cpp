// The whole-list text export: the exact text of a full and of a
// compounds-only export of a small list, the binary files under cleaned
// names, the table-version switches, and the failures that stop a run or
// only skip a picture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/ValoriProcesso.h"
#include "foundation/LibreriaArticoli.h"
#include "ui/Splash1.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "host/inoutdll/InOutDllControllo.h"
#include "interchange/EsportaTesto.h"
#include "interchange/ImportaTesto.h"
#include "platform/Testo.h"
#include "tests/support/ModNBFixture.h"

namespace sorvi::prova {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ::testing::HasSubstr;

// Binary contents of the list's pictures, sheets, photos and objects.
const std::string kJpg = "\xFF\xD8\xFF\xE0 jpg \x00\x01\r\n"s;
// Like kJpg above, each content is built with the s suffix, so the zero bytes inside stay part of
// the string and the byte comparisons against exported files check every byte; a plain literal
// would end at the first zero.
const std::string kPng = "\x89PNG\r\n\x1A\n png \x00 dati"s;
const std::string kPdf = "%PDF-1.4 \x00\xFF scheda"s;
// TAV-1 takes it as its photo, so its line "Foto=3.jpg" is written while foto/3.jpg never is;
// NameToBeClearedRemovesLinksAndReportsAFolder turns that into a name the run must clear.
const std::string kFotoPiccola = "\x01\x02\x03\x04\x05"s;     // 5 bytes: a line, no file
// A/B?C's photo, longer than 10 bytes, so it is written as foto/1.png, or foto/ABC.png when files
// are named by code.
const std::string kFotoPng = "\x89PNG foto \x00\x01\x02\x03\x04\x05\x06"s;
// TAV-1's object "Disegno"; its other object "Piccolo" has 5 bytes and, as the full export shows,
// gets neither an Oggetto line nor a file.
const std::string kDwg = "AC1027 disegno \x00\x01\x02"s;
// The object of A/B?C named "../x": exported as "1_..x.bin", with the "/" dropped, so the file
// stays inside oggetti.
const std::string kBin = "oggetto bin \x00\xFE"s;
// TAV-1's versioned picture V2; its V3 row has null data and gets neither an ImmVersione line nor
// a file.
const std::string kVersione = "\x89PNG versione 2 \x00"s;

// Each test opens a list in dm_, through ApriLista or by hand, runs EsportaTuttoUTF8 into Uscita()
// and reads back the text and the files the run left there.
class Esporta : public ModNBTest {
protected:
    // Closes what an export may leave open, the progress window and its translator, before the
    // base fixture runs its own teardown.
    void TearDown() override {
        ChiudiSplash();
        LiberaTraduttore();  // made on first use by the progress window's caption
        ModNBTest::TearDown();
    }

    // The small list at table version versione, opened in dm_.
    void ApriLista(int versione = VersioneTabelleProgramma) {
        NuovaLista(versione, true);
        Riempi();
        // dm_ is made only after Riempi, so the data module connects to a list that already holds
        // every row.
        dm_ = std::make_unique<TDMMain>();
        dm_->SettaConnessione(Connessione(), 0);
        // A failed ASSERT in a void helper returns only from ApriLista; the calling test goes on
        // and fails at its own checks.
        ASSERT_TRUE(dm_->Connetti());
    }

    // Four compounds, ordered by code as A/B?C, L'ARMADIO, TAV-1, ZZ; that order is why a run
    // named by number calls them 1 to 4 in kTestoCompleto.
    void Riempi() {
        // Descriptions holding commas (Descr2 'rosso, blu', Descr1 'Matt, satin') come out as
        // "rosso{V} blu" and "Matt{V} satin", since commas part the description columns of the Car
        // and Val lines. Value 99 is in no table: TAV-1's link to it never reaches the file, while
        // its ordering row with 99 is kept in the full export and left out of the compounds-only
        // one.
        Sql("insert into gruppi values (1, 'Generale'), (3, 'Porte');"
            "insert into caratt (Codice, Descrizione, Gruppo, Vis, Descr1, Descr2) values"
            " (1, 'Modelli', 1, 1, null, null), (5, 'Colore', 3, 1, 'Colour', 'rosso, blu'),"
            " (12, 'Finitura', 3, 1, null, null);"
            "insert into valori (Codice, Descrizione, Caratt, Ordine, Descr1) values"
            " (10, 'Tavoli', 1, 0, null), (11, 'Armadi', 1, 1, null), (40, 'Rosso', 5, 1, 'Red'),"
            " (41, 'Blu', 5, 2, null), (57, 'Lucido', 12, 1, null), (58, 'Opaco è', 12, 2, 'Matt, satin');"
            // Finitura hangs below Rosso and Blu; Colore below Tavoli.
            "insert into ragni2 values (40, 12), (41, 12), (10, 1);"
            "insert into ragni values (40, 12), (10, 5);"
            "insert into attributi (Codice, Descrizione, Descr1, FontName, FontSize, FontBold, FontItalic,"
            " BackgroundColor) values ('NUOVO', 'Novità', 'New', 'Arial', 10, 1, 0, 255);");
        // TAV-1: every field and every kind of file.
        Sql("insert into composti (Codice, Modello, BitMap, CmpBlob, DescrEstesa, Filtro, FiltroP4, Attributo,"
            " DataCreazione, TipoBitMap, Generico) values ('TAV-1', '_', " +
            Esadecimale(kJpg) +
            ", 'riga 1' || char(13, 10) || 'riga 2' || char(13, 10), 'Tavolo tondo è', 'F1', '  ', 'NUOVO',"
            " '2024-12-31 10:20:30', 'jpg', 1);"
            "insert into infcomp (Codice, Modello, Azioni) values ('TAV-1', '_', 'E');"
            "insert into infaus (Codice, Modello, CodProduttore, XReale, YReale, Prezzo, Nota, User1, Descr1,"
            " SchedaTecnica, TipoSchedaTecnica, Foto, TipoFoto) values ('TAV-1', '_', '   ', 120.5, 0, 1234.25,"
            " 'Nota|con;segni#', 'u1', 'Round table', " +
            Esadecimale(kPdf) + ", 'pdf', " + Esadecimale(kFotoPiccola) +
            ", 'jpg');"
            "insert into oggetti values ('TAV-1', '_', 'Disegno', 'dwg', " +
            Esadecimale(kDwg) + "), ('TAV-1', '_', 'Piccolo', 'bin', x'0102030405');" +
            "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine, Val2, Val3) values"
            " (10, 58, 'TAV-1', 5, 999, 41), (40, 57, 'TAV-1', 3, 0, 0), (41, 99, 'TAV-1', 4, 0, 0);"
            "insert into legami values ('TAV-1', '_', 5, 40), ('TAV-1', '_', 12, 57), ('TAV-1', '_', 5, 99);"
            "insert into immagini values ('TAV-1', 'V2', 'png', " +
            Esadecimale(kVersione) +
            "), ('TAV-1', 'V3', 'png', null);"
            "insert into legami_generici values ('TAV-1', '_', 5, 41, 'nota gen'), ('TAV-1', '_', 12, 58, null);");
        // A code with an apostrophe, no picture, a body line of hyphens.
        Sql("insert into composti (Codice, Modello, CmpBlob) values ('L''ARMADIO', '_', '----x' || char(10) || "
            "'fine');"
            "insert into legami values ('L''ARMADIO', '_', 5, 41);");
        // A code with "/" and "?": picture, linked sheet, photo, an object named to climb out.
        Sql("insert into composti (Codice, Modello, BitMap, CmpBlob, DescrEstesa, TipoBitMap) values ('A/B?C', '_', " +
            Esadecimale(kPng) +
            ", '', 'Anta', 'png');"
            "insert into infaus (Codice, Modello, SchedaTecnica, TipoSchedaTecnica, Foto, TipoFoto) values"
            " ('A/B?C', '_', CAST('http://esempio/scheda' AS BLOB), 'lnk', " +
            Esadecimale(kFotoPng) +
            ", 'png');"
            "insert into oggetti values ('A/B?C', '_', '../x', 'bin', " +
            Esadecimale(kBin) + ");");
        // ZZ has only its code: it exports as "Immagine=4.dis" with empty DesEstes and body, and
        // as the last block a "+Cod=ZZ" line tells whether a run reached the end.
        Sql("insert into composti (Codice, Modello) values ('ZZ', '_');");
    }

    // Each export must create this nested path itself and add the separator; tests append "/"
    // before naming files in it.
    std::string Uscita() { return Cartella() + "uscita/a/b"; }  // missing, no trailing "/"

    // The lines of a text file after its UTF-8 signature.
    static std::vector<std::string> RigheFile(const std::string& file) {
        const std::string testo = Leggi(file);
        // EXPECT rather than ASSERT: a file without the signature fails the test, yet its lines
        // are still split and checked.
        EXPECT_EQ(testo.substr(0, 3), "\xEF\xBB\xBF");
        return Righe(testo.substr(3));
    }
    // Every file below the folder, as paths relative to it.
    static std::set<std::string> File(const std::string& cartella) {
        // Only regular files count, so a folder shows only through the files inside it; tests
        // check folders themselves with fs::exists or fs::is_directory.
        std::set<std::string> r;
        for (const auto& e : fs::recursive_directory_iterator(cartella))
            if (e.is_regular_file()) r.insert(fs::relative(e.path(), cartella).string());
        return r;
    }
    // Splits on CR LF only: text after the last CR LF is dropped and a lone CR or LF stays inside
    // its line, so "a\r\nb\nc\r\n" gives "a" and "b\nc".
    static std::vector<std::string> Righe(const std::string& testo) {
        std::vector<std::string> r;
        std::size_t da = 0;
        for (std::size_t a; (a = testo.find("\r\n", da)) != std::string::npos; da = a + 2)
            r.push_back(testo.substr(da, a - da));
        return r;
    }
    static bool Contiene(const std::vector<std::string>& righe, const std::string& riga) {
        return std::find(righe.begin(), righe.end(), riga) != righe.end();
    }
    // rfind(inizio, 0) can match only at position 0, so this is a starts-with test over the lines.
    static bool InizioDi(const std::vector<std::string>& righe, const std::string& inizio) {
        return std::any_of(righe.begin(), righe.end(), [&](const std::string& r) { return r.rfind(inizio, 0) == 0; });
    }
};

// The lines joined, each with CR LF, after the UTF-8 signature.
std::string Testo(std::initializer_list<const char*> righe) {
    // Builds what a text file must hold byte for byte: Testo({"x", "y"}) is the three signature
    // bytes followed by "x\r\ny\r\n", with CR LF after the last line too.
    std::string r = "\xEF\xBB\xBF";
    for (const char* riga : righe) r += std::string(riga) + "\r\n";
    return r;
}

// Fifty-three hyphens; with its CR LF that makes the 55 bytes ObjectThatCannotBeWrittenStopsTheRun
// reads from the end of the file.
const char* const kSep = "-----------------------------------------------------";

// The full export of Riempi's list with ',' as decimal separator. Files are named by running
// number (A/B?C 1 to ZZ 4), a compound without a picture gets ".dis", the link to the missing
// value 99 is left out, and each Ordine item is padded with zeros to eleven fields, as in
// "40#57#3#0#0#0#0#0#0#0#0".
const std::string kTestoCompleto = Testo({
    "Versione_tabelle=23",
    "Grp=1|Generale",
    "Grp=3|Porte",
    "Car=1|1;P|Modelli|,,,,,,,,,",
    "Car=5|3|Colore|Colour,rosso{V} blu,,,,,,,,",
    "Car=12|3;S40S41|Finitura|,,,,,,,,,",
    "Val=10|1;5|Tavoli|,,,,,,,,,",
    "Val=11|1|Armadi|,,,,,,,,,",
    "Val=40|5;12|Rosso|Red,,,,,,,,,",
    "Val=41|5|Blu|,,,,,,,,,",
    "Val=57|12|Lucido|,,,,,,,,,",
    "Val=58|12|Opaco è|Matt{V} satin,,,,,,,,,",
    "Attributo=Codice;NUOVO|Descrizione;Novità|Descr1;New|FontName;Arial|FontSize;10|FontBold;True|"
    "FontItalic;False|BackgroundColor;255|",
    kSep,
    "Progr=1",
    "+Cod=A/B?C",
    "DesEstes=Anta;",
    "Immagine=1.png",
    "*=*",
    "SchedaTecnica=lnk:http://esempio/scheda",
    "Foto=1.png",
    "Oggetto=1_..x.bin",
    "Composto=",
    kSep,
    "Progr=2",
    "+Cod=L'ARMADIO",
    "DesEstes=;",
    "Immagine=2.dis",
    "*=*",
    "Legame=5|41",
    "Composto=",
    "----x",
    "fine",
    kSep,
    "Progr=3",
    "+Cod=TAV-1",
    "DesEstes=Tavolo tondo è;",
    "Azioni=E",
    "Immagine=3.jpg",
    "Filtro=F1",
    "DataCreazione=31/12/2024 10:20:30",
    "Attributo=NUOVO",
    "Generico=1",
    "*=*",
    "XReale=120,5",
    "YReale=0",
    "Prezzo=1234,25",
    "Nota=Nota|con;segni#",
    "User1=u1",
    "Descr1=Round table",
    "SchedaTecnica=3.pdf",
    "Foto=3.jpg",
    "Oggetto=3_Disegno.dwg",
    "Ordine=10#58#5#999#41#0#0#0#0#0#0|40#57#3#0#0#0#0#0#0#0#0|41#99#4#0#0#0#0#0#0#0#0|",
    "Legame=5|40",
    "Legame=12|57",
    "ImmVersione=3_V2.png",
    "LegameGen=5|41|nota gen",
    "LegameGen=12|58|",
    "Composto=",
    "riga 1",
    "riga 2",
    kSep,
    "Progr=4",
    "+Cod=ZZ",
    "DesEstes=;",
    "Immagine=4.dis",
    "*=*",
    "Composto=",
    kSep,
});

TEST_F(Esporta, FullExportWritesTheExactTextAndEveryFile) {
    ApriLista();
    // While this object lives, decimals use ',': 120.5 is written "120,5" here, while
    // CompoundsOnly, which sets no separator, expects "120.5".
    SeparatoreDecimaleTemporaneo virgola(',');
    // The arguments after the description mode, as these tests use them: without pictures,
    // compounds only, files named by code, then the chosen codes (none here, so the whole list).
    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, false, false);

    const std::string f = Uscita() + "/";
    // The whole file is compared, so any extra, missing or reordered line, or a break other than
    // CR LF, fails.
    EXPECT_EQ(Leggi(f + "TuttoLis.txt"), kTestoCompleto);
    // Pictures of 1 byte or less, photos of 10 bytes or less, linked sheets,
    // objects of 10 bytes or less and versioned pictures without data give no file.
    EXPECT_EQ(File(f), (std::set<std::string>{"TuttoLis.txt", "bmp/1.png", "bmp/3.jpg", "schede/3.pdf",
                                              "foto/1.png", "oggetti/1_..x.bin", "oggetti/3_Disegno.dwg",
                                              "ImmVersione/3_V2.png"}));
    // Each written file holds the stored bytes unchanged, zero bytes included.
    EXPECT_EQ(Leggi(f + "bmp/1.png"), kPng);
    EXPECT_EQ(Leggi(f + "bmp/3.jpg"), kJpg);
    EXPECT_EQ(Leggi(f + "schede/3.pdf"), kPdf);
    EXPECT_EQ(Leggi(f + "foto/1.png"), kFotoPng);
    EXPECT_EQ(Leggi(f + "oggetti/1_..x.bin"), kBin);
    EXPECT_EQ(Leggi(f + "oggetti/3_Disegno.dwg"), kDwg);
    EXPECT_EQ(Leggi(f + "ImmVersione/3_V2.png"), kVersione);
    EXPECT_TRUE(fs::is_directory(f + "foto"));
    // No splash is left open after the run.
    EXPECT_EQ(FormSplash(), nullptr);
    EXPECT_TRUE(dialoghi_.Completo());
}

// Named by code, "A/B?C" becomes "ABC" because its "/" and "?" are dropped, while "TAV-1" keeps
// its name as it is.
TEST_F(Esporta, CompoundsOnlyExportOfChosenCodesNamesFilesByCode) {
    ApriLista();
    // Compounds only, named by code, for two codes and "NESSUNO"; that one matches no compound and
    // adds nothing. The output goes to TuttoLisSoloComp.txt, which has no Grp, Car, Val or
    // Attributo lines.
    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, true, true, {"TAV-1", "A/B?C", "NESSUNO"});

    const std::string f = Uscita() + "/";
    // Links and orderings go out by description instead of by code: the ordering row (10, 58, 5,
    // 999, 41) becomes "Modelli#Tavoli#Finitura#Opaco è#5#Colore#Blu", each value preceded by its
    // characteristic's name.
    EXPECT_EQ(Leggi(f + "TuttoLisSoloComp.txt"), Testo({
                                                      "Versione_tabelle=23",
                                                      kSep,
                                                      "Progr=1",
                                                      "+Cod=A/B?C",
                                                      "DesEstes=Anta;",
                                                      "Immagine=ABC.png",
                                                      "*=*",
                                                      "SchedaTecnica=lnk:http://esempio/scheda",
                                                      "Foto=ABC.png",
                                                      "Oggetto=ABC_..x.bin",
                                                      "Composto=",
                                                      kSep,
                                                      "Progr=2",
                                                      "+Cod=TAV-1",
                                                      "DesEstes=Tavolo tondo è;",
                                                      "Azioni=E",
                                                      "Immagine=TAV-1.jpg",
                                                      "Filtro=F1",
                                                      "DataCreazione=31/12/2024 10:20:30",
                                                      "Attributo=NUOVO",
                                                      "Generico=1",
                                                      "*=*",
                                                      "XReale=120.5",
                                                      "YReale=0",
                                                      "Prezzo=1234.25",
                                                      "Nota=Nota|con;segni#",
                                                      "User1=u1",
                                                      "Descr1=Round table",
                                                      "SchedaTecnica=TAV-1.pdf",
                                                      "Foto=TAV-1.jpg",
                                                      "Oggetto=TAV-1_Disegno.dwg",
                                                      // The row whose secondary value is missing is left
                                                      // out; the missing extra value 999 adds no pair.
                                                      "OrdineTesto=Modelli#Tavoli#Finitura#Opaco è#5#Colore#Blu|"
                                                      "Colore#Rosso#Finitura#Lucido#3|",
                                                      "LegameTesto=Colore|Rosso",
                                                      "LegameTesto=Finitura|Lucido",
                                                      "ImmVersione=TAV-1_V2.png",
                                                      "LegameTestoGen=Colore|Blu|nota gen",
                                                      "LegameTestoGen=Finitura|Opaco è|",
                                                      "Composto=",
                                                      "riga 1",
                                                      "riga 2",
                                                      kSep,
                                                  }));
    // The files carry the same names as the lines that refer to them.
    EXPECT_EQ(File(f), (std::set<std::string>{"TuttoLisSoloComp.txt", "bmp/ABC.png", "bmp/TAV-1.jpg",
                                              "schede/TAV-1.pdf", "foto/ABC.png", "oggetti/ABC_..x.bin",
                                              "oggetti/TAV-1_Disegno.dwg", "ImmVersione/TAV-1_V2.png"}));
    EXPECT_EQ(Leggi(f + "bmp/ABC.png"), kPng);
    EXPECT_EQ(Leggi(f + "oggetti/ABC_..x.bin"), kBin);
    EXPECT_EQ(Leggi(f + "ImmVersione/TAV-1_V2.png"), kVersione);
}

TEST_F(Esporta, CodeWithApostropheCanBeChosen) {
    ApriLista();
    // The chosen code holds an apostrophe, the quote sign of SQL text, and must still be found; as
    // a compound without a picture it is named "L'ARMADIO.dis".
    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, true, true, {"L'ARMADIO"});
    const auto righe = RigheFile(Uscita() + "/TuttoLisSoloComp.txt");
    EXPECT_TRUE(Contiene(righe, "+Cod=L'ARMADIO"));
    EXPECT_TRUE(Contiene(righe, "Immagine=L'ARMADIO.dis"));
    EXPECT_TRUE(Contiene(righe, "LegameTesto=Colore|Blu"));
    // Only the chosen code is written.
    EXPECT_FALSE(InizioDi(righe, "+Cod=TAV-1"));
}

TEST_F(Esporta, WithoutPicturesWritesTheSameTextAndOnlyObjectsAndVersions) {
    ApriLista();
    SeparatoreDecimaleTemporaneo virgola(',');
    // Without pictures, the text is byte for byte the full one, including the lines that name
    // pictures, sheets and photos, but bmp, schede and foto are not even created; objects and
    // versioned pictures are written anyway.
    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, true, false, false);

    const std::string f = Uscita() + "/";
    EXPECT_EQ(Leggi(f + "TuttoLis.txt"), kTestoCompleto);
    EXPECT_EQ(File(f), (std::set<std::string>{"TuttoLis.txt", "oggetti/1_..x.bin", "oggetti/3_Disegno.dwg",
                                              "ImmVersione/3_V2.png"}));
    EXPECT_FALSE(fs::exists(f + "bmp"));
    EXPECT_FALSE(fs::exists(f + "schede"));
    EXPECT_FALSE(fs::exists(f + "foto"));
}

// Rows of codes that are no compound, before and after every code, must not
// hold back the rows of the compounds; a compound written twice (a second
// model row of its prices) keeps its rows both times.
TEST_F(Esporta, RowsOfCodesWithoutCompoundAreLeftOutAndARepeatedCompoundKeepsItsRows) {
    // The extra codes sort around the compounds: 0ORFANO before A/B?C, B between A/B?C and
    // L'ARMADIO, ZZZ after ZZ. Their rows must be skipped without holding up the compounds' rows.
    // The M2 price row makes TAV-1 come out twice.
    ApriLista();
    Sql("insert into oggetti values ('0ORFANO', '_', 'Orfano', 'bin', " + Esadecimale(kBin) +
        "), ('ZZZ', '_', 'Orfano', 'bin', " + Esadecimale(kBin) + ");"
        "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (10, 40, '0ORFANO', 1), (10, 40, 'B', 2),"
        " (10, 40, 'ZZZ', 3);"
        "insert into legami values ('0ORFANO', '_', 5, 40), ('B', '_', 5, 41), ('ZZZ', '_', 5, 40);"
        "insert into immagini values ('B', 'V1', 'png', " + Esadecimale(kVersione) + ");"
        "insert into infaus (Codice, Modello, Prezzo) values ('TAV-1', 'M2', 5);");
    // Named by running number, TAV-1's second block is number 4, so its object and its version
    // come out as 4_Disegno.dwg and 4_V2.png.
    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, true, false, false);

    const auto righe = RigheFile(Uscita() + "/TuttoLis.txt");
    const auto volte = [&](const std::string& riga) { return std::count(righe.begin(), righe.end(), riga); };
    EXPECT_EQ(volte("+Cod=TAV-1"), 2);
    EXPECT_EQ(volte("Legame=5|41"), 1);  // L'ARMADIO's only, not B's
    // Each of TAV-1's link, generic link and ordering rows is written in both of its blocks.
    for (const char* riga : {"Legame=12|57", "LegameGen=12|58|",
                             "Ordine=10#58#5#999#41#0#0#0#0#0#0|40#57#3#0#0#0#0#0#0#0#0|41#99#4#0#0#0#0#0#0#0#0|"})
        EXPECT_EQ(volte(riga), 2) << riga;
    for (const char* riga : {"Oggetto=3_Disegno.dwg", "Oggetto=4_Disegno.dwg", "ImmVersione=3_V2.png",
                             "ImmVersione=4_V2.png"})
        EXPECT_EQ(volte(riga), 1) << riga;
    // The orphans' objects and B's versioned picture give no file.
    EXPECT_EQ(File(Uscita()),
              (std::set<std::string>{"TuttoLis.txt", "oggetti/1_..x.bin", "oggetti/3_Disegno.dwg",
                                     "oggetti/4_Disegno.dwg", "ImmVersione/3_V2.png", "ImmVersione/4_V2.png"}));
}

// A code's links of several models come by characteristic and value, the
// model breaking ties; a link to a value the list lacks is left out.
TEST_F(Esporta, LinksOfSeveralModelsComeByCharacteristicAndValue) {
    ApriLista();
    // The rows go in out of order. Sorted by characteristic, then value, then model, ZZ's links
    // give 5|40, 5|41 and 12|57; the link to 99, a value the list lacks, drops out. The two
    // generic links on 5|40 come by model, A's note "a" before B's "b".
    Sql("insert into legami values ('ZZ', 'B', 12, 57), ('ZZ', 'A', 5, 41), ('ZZ', 'B', 5, 40), ('ZZ', 'A', 12, 99);"
        "insert into legami_generici values ('ZZ', 'B', 5, 40, 'b'), ('ZZ', 'A', 5, 40, 'a');");
    // Matches Legame, LegameGen, LegameTesto and LegameTestoGen alike and keeps the file's order.
    const auto legami = [&](const std::string& file) {
        std::vector<std::string> r;
        for (const auto& riga : RigheFile(Uscita() + "/" + file))
            if (riga.rfind("Legame", 0) == 0) r.push_back(riga);
        return r;
    };

    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, true, false, false, {"ZZ"});
    EXPECT_EQ(legami("TuttoLis.txt"), (std::vector<std::string>{"Legame=5|40", "Legame=5|41", "Legame=12|57",
                                                                 "LegameGen=5|40|a", "LegameGen=5|40|b"}));
    // Compounds only writes another file in the same folder. Descriptions replace codes, but the
    // order stays by code: Rosso (40) comes before Blu (41).
    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, true, true, false, {"ZZ"});
    EXPECT_EQ(legami("TuttoLisSoloComp.txt"),
              (std::vector<std::string>{"LegameTesto=Colore|Rosso", "LegameTesto=Colore|Blu",
                                        "LegameTesto=Finitura|Lucido", "LegameTestoGen=Colore|Rosso|a",
                                        "LegameTestoGen=Colore|Rosso|b"}));
}

TEST_F(Esporta, ExistingFilesAreReplaced) {
    ApriLista();
    const std::string f = Uscita() + "/";
    // The stale file is longer than the new text: if it were overwritten in place without
    // truncating, tildes would remain past the new end.
    Scrivi(f + "TuttoLis.txt", std::string(20000, '~'));
    Scrivi(f + "bmp/3.jpg", std::string(5000, 'y'));
    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, false, false);
    EXPECT_EQ(Leggi(f + "bmp/3.jpg"), kJpg);
    // 24 bytes: the 3 signature bytes, "Versione_tabelle=23" (19) and CR LF (2).
    EXPECT_EQ(Leggi(f + "TuttoLis.txt").substr(0, 24), "\xEF\xBB\xBFVersione_tabelle=23\r\n");
    EXPECT_EQ(Leggi(f + "TuttoLis.txt").find('~'), std::string::npos);
}

// Links and FIFOs standing where the export writes (the text file, a picture
// folder, files inside the folders) are replaced by the export's own files and
// folders: nothing outside the folder is written, nothing blocks.
TEST_F(Esporta, LinksAndFifosWhereItWritesAreReplacedNeverFollowed) {
    ApriLista();
    SeparatoreDecimaleTemporaneo virgola(',');
    // fuori lies outside the export folder; the links below point into it.
    const std::string f = Uscita() + "/", fuori = Cartella() + "fuori/";
    // Scrivi's returned path is the links' target and is read back at the end.
    const std::string segreto = Scrivi(fuori + "segreto.txt", "segreto");
    fs::create_directories(f + "oggetti");
    fs::create_directories(f + "schede");
    fs::create_directories(f + "foto");
    fs::create_symlink(segreto, f + "TuttoLis.txt");
    fs::create_symlink(segreto, f + "oggetti/3_Disegno.dwg");
    // bmp is a link to a folder outside; a picture written through it would land in fuori.
    fs::create_directory_symlink(fuori, f + "bmp");
    // A reader holds each FIFO open, so that a writer following it would not wait for ever.
    std::vector<int> lettori;
    for (const std::string& fifo : {f + "schede/3.pdf", f + "foto/1.png"}) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // With O_NONBLOCK, the read end opens at once though no writer is there yet; the
        // descriptors are closed only after the export.
        lettori.push_back(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    }

    const Esito e = EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, false, false);
    for (int fd : lettori) ::close(fd);
    EXPECT_TRUE(e.Riuscito()) << e.testo;
    // The links' target keeps its text, and fuori gains no file.
    EXPECT_EQ(Leggi(segreto), "segreto");
    EXPECT_EQ(File(fuori), std::set<std::string>{"segreto.txt"});
    // symlink_status does not follow links, so this shows that bmp itself is now a real folder.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(f + "bmp")));
    const std::pair<std::string, std::string> scritti[] = {
        {"TuttoLis.txt", kTestoCompleto}, {"oggetti/3_Disegno.dwg", kDwg}, {"bmp/3.jpg", kJpg},
        {"schede/3.pdf", kPdf}, {"foto/1.png", kFotoPng}};
    for (const auto& [nome, dati] : scritti) {
        // Each name is now a regular file in its own right, no longer a link or a FIFO.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f + nome))) << nome;
        EXPECT_EQ(Leggi(f + nome), dati) << nome;
    }
    // No temporary file is left behind.
    EXPECT_EQ(File(f).size(), 8u);
}

// Which lines of TAV-1 and of the section each table version writes.
struct CasoVersione {
    // versione is the table version the list is made at; each flag says whether that kind of line
    // is written.
    int versione;
    bool attributo, dataCreazione, generico, immVersione, legameGen;
    // TAV-1's picture name, "3.dis" at versions 10 and 13 although its stored type is jpg.
    const char* immagine;
    // A prefix that the Ordine line must start with.
    const char* ordine;
};

// Runs LinesFollowTheTableVersion once per CasoVersione on the Esporta fixture.
class EsportaVersioni : public Esporta, public ::testing::WithParamInterface<CasoVersione> {};

TEST_P(EsportaVersioni, LinesFollowTheTableVersion) {
    const CasoVersione& c = GetParam();
    ApriLista(c.versione);
    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, false, false);
    const auto righe = RigheFile(Uscita() + "/TuttoLis.txt");

    // The first line names the version the list was made at, not the program's.
    EXPECT_EQ(righe.at(0), "Versione_tabelle=" + std::to_string(c.versione));
    EXPECT_EQ(InizioDi(righe, "Attributo=Codice;NUOVO|"), c.attributo);
    EXPECT_EQ(Contiene(righe, "Attributo=NUOVO"), c.attributo);
    EXPECT_EQ(Contiene(righe, "DataCreazione=31/12/2024 10:20:30"), c.dataCreazione);
    EXPECT_EQ(Contiene(righe, "Generico=1"), c.generico);
    EXPECT_EQ(Contiene(righe, "ImmVersione=3_V2.png"), c.immVersione);
    // The ImmVersione file is written exactly when its line is.
    EXPECT_EQ(fs::exists(Uscita() + "/ImmVersione/3_V2.png"), c.immVersione);
    EXPECT_EQ(InizioDi(righe, "LegameGen="), c.legameGen);
    EXPECT_TRUE(Contiene(righe, std::string("Immagine=") + c.immagine));
    // The picture file exists under the same name as its line, including the ".dis" cases.
    EXPECT_TRUE(fs::exists(Uscita() + "/bmp/" + c.immagine));
    EXPECT_TRUE(InizioDi(righe, std::string("Ordine=") + c.ordine)) << c.ordine;
}

// At version 10 each ordering item has three fields ("10#58#5|40#57#3|41#99#4|"); from version 18
// on it has eleven ("10#58#5#999#41#0#0#0#0#0#0|"). The generated test names read "Versione10" and
// so on.
INSTANTIATE_TEST_SUITE_P(
    Versioni, EsportaVersioni,
    ::testing::Values(CasoVersione{10, false, false, false, false, false, "3.dis", "10#58#5|40#57#3|41#99#4|"},
                      CasoVersione{13, true, true, false, false, false, "3.dis", "10#58#5|"},
                      CasoVersione{18, true, true, true, false, false, "3.jpg", "10#58#5#999#41#0#0#0#0#0#0|"},
                      CasoVersione{20, true, true, true, true, false, "3.jpg", "10#58#5#999#41#0"},
                      CasoVersione{23, true, true, true, true, true, "3.jpg", "10#58#5#999#41#0"}),
    [](const ::testing::TestParamInfo<CasoVersione>& i) { return "Versione" + std::to_string(i.param.versione); });

// With one group and no compound, the full export writes the header, the group line and the
// separator; the compounds-only export writes the header and the separator.
TEST_F(Esporta, ListWithoutCompoundsGivesHeaderAndSeparator) {
    NuovaLista(VersioneTabelleProgramma, true);
    Sql("insert into gruppi values (3, 'Porte')");
    dm_ = std::make_unique<TDMMain>();
    dm_->SettaConnessione(Connessione(), 0);
    ASSERT_TRUE(dm_->Connetti());

    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, false, false);
    EXPECT_EQ(Leggi(Uscita() + "/TuttoLis.txt"), Testo({"Versione_tabelle=23", "Grp=3|Porte", kSep}));
    // Same folder but another file name, so the first export's file does not affect this check.
    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, true, false);
    EXPECT_EQ(Leggi(Uscita() + "/TuttoLisSoloComp.txt"), Testo({"Versione_tabelle=23", kSep}));
}

TEST_F(Esporta, ArticleDescriptionsComeFromTheArticleLibrary) {
    // The article library is reset, loaded by the name set under "InOutDll" and given a
    // description for TAV-1 before the list opens.
    ReimpostaInOutDllPerProva();
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    ControlloInOutDll* lib = CaricaControlloInOutDll("inoutdll.dll");
    ASSERT_NE(lib, nullptr);
    lib->Azzera();
    lib->ImpostaDescrizione("TAV-1", "Tavolo da pranzo");
    ApriLista();

    // With tsDESDADB the library's description follows the ';' of DesEstes; with tsDESDAFILE the
    // part after ';' stays empty.
    EsportaTuttoUTF8(*dm_, Uscita(), tsDESDADB, false, true, false, {"TAV-1"});
    EXPECT_TRUE(
        Contiene(RigheFile(Uscita() + "/TuttoLisSoloComp.txt"), "DesEstes=Tavolo tondo è;Tavolo da pranzo"));
    EsportaTuttoUTF8(*dm_, Uscita(), tsDESDAFILE, false, true, false, {"TAV-1"});
    EXPECT_TRUE(Contiene(RigheFile(Uscita() + "/TuttoLisSoloComp.txt"), "DesEstes=Tavolo tondo è;"));

    // Undoes what the test set on the library, so later tests start without it.
    ReimpostaInOutDllPerProva();
    Moduli().ScaricaLibreriaArticoli = nullptr;
}

TEST(CodificaVirgole, EncodesAndDecodesEveryComma) {
    // Each comma becomes "{V}", so "rosso, blu,," gives "rosso{V} blu{V}{V}"; decoding turns back
    // only a whole "{V}" and leaves a cut "{V" as it is.
    EXPECT_EQ(CodificaVirgole("rosso, blu,,"), "rosso{V} blu{V}{V}");
    EXPECT_EQ(DecodificaVirgole("rosso{V} blu{V}{V}"), "rosso, blu,,");
    EXPECT_EQ(DecodificaVirgole("{V"), "{V");
    EXPECT_EQ(CodificaVirgole(""), "");
}

// ---- Lists whose codes compare as their database says ------------------------------

// A list whose code columns compare without regard to case (NOCASE) or to
// trailing blanks (RTRIM, as a padded database compares): the rows of each
// compound are the rows a statement per compound finds, whatever the case or
// the blanks of their code, and every row of the list is in the file.
struct CasoCollazione {
    // The SQLite collation put on every code column, NOCASE or RTRIM.
    const char* collazione;
    const char* varianti[3];  // the codes the rows of the compounds K01, K02 ... take in turn
};

// Each test builds its own list, changes its code columns and checks every compound's block
// against what a query per code finds.
class EsportaCollazione : public Esporta, public ::testing::WithParamInterface<CasoCollazione> {
protected:
    // Twelve compounds, K01 to K12; with the three variants taken in turn, each variant serves
    // several of them.
    static constexpr int kComposti = 12;

    // The code columns of the new, empty list declared with collazione.
    void CollazioneCodici(const std::string& collazione) {
        // Rewrites each table's code column declaration in sqlite_master, matched as the exact
        // text "[Codice] [VARCHAR] (30)", to add the collation; the test runs it on the new empty
        // list before any row goes in.
        Sql("PRAGMA writable_schema = ON;"
            "UPDATE sqlite_master SET sql = replace(sql, '[Codice] [VARCHAR] (30)', '[Codice] [VARCHAR] (30) COLLATE " +
            collazione + "') WHERE type = 'table';");
    }
    // Two digits: Codice(3) is "K03" and Codice(12) is "K12", so the codes sort in number order.
    static std::string Codice(int i) { return (i < 10 ? "K0" : "K") + std::to_string(i); }
    // The code of the n-th row of compound i: its case or its blanks changed in turn.
    std::string Variante(int i, int n) const {
        // "=" keeps the code, "a" lowers its case, anything else is appended. With NOCASE {"=",
        // "a", "a"}, Variante(1, 0) takes index 1, "k01", and Variante(2, 1) index 0, "K02"; with
        // RTRIM {"=", " ", "   "}, Variante(1, 0) is "K01 ".
        const std::string c = Codice(i);
        const std::string v = GetParam().varianti[(i + n) % 3];
        return v == "=" ? c : v == "a" ? Minuscolo(c) : c + v;
    }
    // Quotes without doubling any apostrophe; the codes here hold none.
    static std::string Q(const std::string& t) { return "'" + t + "'"; }

    // The lines of each compound's block from its "Progr=" line, by code.
    static std::map<std::string, std::vector<std::string>> Blocchi(const std::vector<std::string>& righe) {
        // The Progr line comes before "+Cod=", so it is held in progr and pushed as the block's
        // first line. The lines that follow go to the current code up to and including the
        // separator; then codice is cleared, and lines outside any block are dropped.
        std::map<std::string, std::vector<std::string>> r;
        std::string codice, progr;
        for (const auto& riga : righe) {
            if (riga.rfind("Progr=", 0) == 0) progr = riga;
            if (riga.rfind("+Cod=", 0) == 0) r[codice = riga.substr(5)].push_back(progr);
            else if (!codice.empty()) r[codice].push_back(riga);
            if (riga == kSep) codice.clear();
        }
        return r;
    }
    static std::vector<std::string> Con(const std::vector<std::string>& righe, const std::string& inizio) {
        std::vector<std::string> r;
        for (const auto& riga : righe)
            if (riga.rfind(inizio, 0) == 0) r.push_back(riga);
        return r;
    }
    // "chiave" followed by each value of sql, in its order.
    std::vector<std::string> Attese(const std::string& chiave, const std::string& sql) {
        // Valori runs sql on the list; each returned value gets the key in front, in the order the
        // query gives.
        std::vector<std::string> r;
        for (const auto& v : Valori(sql)) r.push_back(chiave + v);
        return r;
    }
};

TEST_P(EsportaCollazione, EveryRowIsWrittenWithTheCompoundItsDatabaseMatches) {
    NuovaLista(VersioneTabelleProgramma, true);
    CollazioneCodici(GetParam().collazione);
    Sql("insert into caratt (Codice, Descrizione, Gruppo, Vis) values (5, 'Colore', 1, 1), (12, 'Finitura', 1, 1);"
        "insert into valori (Codice, Descrizione, Caratt, Ordine) values (40, 'Rosso', 5, 1), (41, 'Blu', 5, 2),"
        " (57, 'Lucido', 12, 1), (58, 'Opaco', 12, 2);");
    // Each compound's composti row has its exact code, while its links, orderings, objects and
    // versions are stored under the variant codes a and b, which only the collation makes equal to
    // it.
    for (int i = 1; i <= kComposti; ++i) {
        const std::string c = Q(Codice(i)), a = Q(Variante(i, 0)), b = Q(Variante(i, 1));
        Sql("insert into composti (Codice, Modello) values (" + c + ", '_');"
            "insert into legami values (" + a + ", '_', 5, 40), (" + b + ", '_', 12, 57);"
            "insert into legami_generici values (" + b + ", '_', 5, 41, 'g');"
            "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (40, 57, " + a + ", " +
            std::to_string(i) + "), (41, 58, " + b + ", 1);"
            "insert into oggetti values (" + a + ", '_', 'Disegno', 'dwg', " + Esadecimale(kDwg) + "), (" + b +
            ", '_', 'Schema', 'bin', " + Esadecimale(kBin) + ");"
            "insert into immagini values (" + b + ", 'V2', 'png', " + Esadecimale(kVersione) + ");");
    }
    dm_ = std::make_unique<TDMMain>();
    dm_->SettaConnessione(Connessione(), 0);
    ASSERT_TRUE(dm_->Connetti());

    // The run is without pictures and named by number, and it must succeed; only objects and
    // versioned pictures become files.
    ASSERT_TRUE(EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, true, false, false).Riuscito());
    const auto righe = RigheFile(Uscita() + "/TuttoLis.txt");
    const auto blocchi = Blocchi(righe);
    // Rows under variant codes form no extra block: twelve compounds give twelve blocks.
    ASSERT_EQ(blocchi.size(), static_cast<std::size_t>(kComposti));
    for (int i = 1; i <= kComposti; ++i) {
        // What one statement per compound and table finds for it.
        const std::string c = Codice(i), dove = " where Codice = " + Q(c);
        SCOPED_TRACE(c);
        const auto& blocco = blocchi.at(c);
        // substr(6) drops "Progr=" and leaves the running number used in file names.
        const std::string n = Con(blocco, "Progr=").at(0).substr(6);
        EXPECT_EQ(Con(blocco, "Legame="),
                  Attese("Legame=", "select CodCaratt || '|' || CodValori from legami" + dove +
                                        " order by CodCaratt, CodValori"));
        EXPECT_EQ(Con(blocco, "LegameGen="),
                  Attese("LegameGen=", "select CodCaratt || '|' || CodValori || '|' || Nota from legami_generici" +
                                           dove + " order by CodCaratt, CodValori"));
        // These OrdineCodici rows set only ValPri, ValSec and Ordine, so the eight trailing fields
        // are zeros; group_concat with '' joins the items into one Ordine value.
        EXPECT_EQ(Con(blocco, "Ordine="),
                  Attese("Ordine=", "select group_concat(r, '') from (select ValPri || '#' || ValSec || '#' || Ordine"
                                    " || '#0#0#0#0#0#0#0#0|' as r from OrdineCodici" + dove +
                                        " order by ValPri, ValSec, Ordine)"));
        EXPECT_EQ(Con(blocco, "Oggetto="), Attese("Oggetto=" + n + "_", "select NomeOggetto || '.' || TipoOggetto"
                                                                         " from oggetti" + dove + " order by NomeOggetto"));
        EXPECT_EQ(Con(blocco, "ImmVersione="),
                  Attese("ImmVersione=" + n + "_", "select Versione || '.' || TipoImmagine from immagini" + dove));
        // The Schema object, stored under variant b, is written under the compound's running
        // number.
        EXPECT_TRUE(fs::exists(Uscita() + "/oggetti/" + n + "_Schema.bin"));
    }
    // Read back: each row of each table is one line (or one ordering item) of the file.
    const auto conta = [&](const std::string& tabella) { return std::stoul(Valori("select count(*) from " + tabella).at(0)); };
    EXPECT_EQ(Con(righe, "Legame=").size(), conta("legami"));
    EXPECT_EQ(Con(righe, "LegameGen=").size(), conta("legami_generici"));
    EXPECT_EQ(Con(righe, "Oggetto=").size(), conta("oggetti"));
    EXPECT_EQ(Con(righe, "ImmVersione=").size(), conta("immagini"));
    std::size_t ordini = 0;
    // Every ordering item ends with '|', so counting the bars counts the items written.
    for (const auto& o : Con(righe, "Ordine=")) ordini += static_cast<std::size_t>(std::count(o.begin(), o.end(), '|'));
    EXPECT_EQ(ordini, conta("OrdineCodici"));
}

// NOCASE rows differ by case ("k01"), RTRIM rows by trailing blanks ("K01 ", "K01   ").
INSTANTIATE_TEST_SUITE_P(
    Collazioni, EsportaCollazione,
    ::testing::Values(CasoCollazione{"NOCASE", {"=", "a", "a"}}, CasoCollazione{"RTRIM", {"=", " ", "   "}}),
    [](const ::testing::TestParamInfo<CasoCollazione>& i) { return std::string(i.param.collazione); });

// ---- Failures -------------------------------------------------------------------

TEST_F(Esporta, FolderThatCannotBeMadeIsAClearError) {
    ApriLista();
    // A regular file named "file" stands where the export folder's parent would have to be made.
    Scrivi(Cartella() + "file", "x");
    const Esito e = EsportaTuttoUTF8(*dm_, Cartella() + "file/sotto", tsNESSUNA, false, false, false);
    EXPECT_EQ(e.stato, Esito::Stato::Errore);
    // The error names the folder with a trailing '/' added to what the caller passed.
    EXPECT_THAT(e.testo, HasSubstr(Cartella() + "file/sotto/"));
    // An empty folder name is an error too.
    EXPECT_EQ(EsportaTuttoUTF8(*dm_, "", tsNESSUNA, false, false, false).stato, Esito::Stato::Errore);
    EXPECT_EQ(FormSplash(), nullptr);
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Esporta, PictureThatCannotBeWrittenIsShownAndTheRunGoesOn) {
    ApriLista();
    fs::create_directories(Uscita() + "/bmp/3.jpg");  // a folder stands where the picture goes
    // The picture failure is reported as a message for record 3, TAV-1's running number, and the
    // test awaits it.
    dialoghi_.AttendiMessaggio("Errore su record 3 ");

    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, false, false);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
    // The run goes on: TAV-1's sheet is written after its failed picture, and ZZ, the last
    // compound, is reached.
    EXPECT_EQ(Leggi(Uscita() + "/schede/3.pdf"), kPdf);
    EXPECT_TRUE(InizioDi(RigheFile(Uscita() + "/TuttoLis.txt"), "+Cod=ZZ"));
}

TEST_F(Esporta, ObjectThatCannotBeWrittenStopsTheRunKeepingWhatWasWritten) {
    ApriLista();
    // A folder stands where TAV-1's first object would go.
    fs::create_directories(Uscita() + "/oggetti/3_Disegno.dwg");

    EXPECT_EQ(EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, false, false).stato, Esito::Stato::Errore);
    const std::string testo = Leggi(Uscita() + "/TuttoLis.txt");
    // The text keeps every block written before the failure: L'ARMADIO's (number 2) is there,
    // TAV-1's is not, and the file ends with a separator.
    EXPECT_THAT(testo, HasSubstr("+Cod=L'ARMADIO\r\n"));
    EXPECT_THAT(testo, ::testing::Not(HasSubstr("+Cod=TAV-1")));
    EXPECT_EQ(testo.substr(testo.size() - 55), std::string(kSep) + "\r\n");
    EXPECT_EQ(FormSplash(), nullptr);
}

// Named by code, a code that cleans to no name ("/." to ".", "/" to "", "./."
// to "..") is named by its running number, as a code too long for a name is.
TEST_F(Esporta, CodeThatCleansToNoNameIsNamedByItsRunningNumber) {
    ApriLista();
    // The three codes sort as "./.", "/", "/.": '.' comes below '/', and a prefix sorts before
    // longer texts.
    for (const char* codice : {"/.", "/", "./."})
        Sql(std::string("insert into composti (Codice, Modello, BitMap, TipoBitMap) values ('") + codice + "', '_', " +
            Esadecimale(kPng) + ", 'png');" + "insert into infaus (Codice, Modello, SchedaTecnica, TipoSchedaTecnica)"
            " values ('" + codice + "', '_', x'01020304', '')");
    // The sheets have an empty type, so their names end in a bare dot, as in "schede/1."; a 4-byte
    // sheet is still written.
    const Esito e = EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, true, true, {"/.", "/", "./."});
    EXPECT_TRUE(e.Riuscito()) << e.testo;
    const auto righe = RigheFile(Uscita() + "/TuttoLisSoloComp.txt");
    // By code: "./." first, then "/", then "/.".
    for (const char* riga : {"Immagine=1.png", "SchedaTecnica=1.", "Immagine=2.png", "SchedaTecnica=2.",
                             "Immagine=3.png", "SchedaTecnica=3."})
        EXPECT_TRUE(Contiene(righe, riga)) << riga;
    EXPECT_EQ(File(Uscita()), (std::set<std::string>{"TuttoLisSoloComp.txt", "bmp/1.png", "bmp/2.png", "bmp/3.png",
                                                     "schede/1.", "schede/2.", "schede/3."}));
}

// A file that a line names and the run does not write (a compound without
// picture, a photo of 10 bytes or less, the files of a run without pictures)
// is no file left by an earlier export into the same folder: A, number 1 of
// the first export, is gone; B, number 1 now, must not come back with A's
// picture, sheet or photo.
class EsportaNomiLiberati : public Esporta, public ::testing::WithParamInterface<bool> {};

TEST_P(EsportaNomiLiberati, ImportFindsNoFileOfAnEarlierExport) {
    // Picks whether the second run writes pictures, sheets and photos.
    const bool senzaImmagini = GetParam();
    NuovaLista(VersioneTabelleProgramma, true);
    Sql("insert into composti (Codice, Modello, BitMap, TipoBitMap) values ('A', '_', " + Esadecimale(kJpg) +
        ", 'jpg');"
        "insert into infaus (Codice, Modello, SchedaTecnica, TipoSchedaTecnica, Foto, TipoFoto) values ('A', '_', " +
        Esadecimale(kPdf) + ", 'pdf', " + Esadecimale(kFotoPng) + ", 'png');");
    dm_ = std::make_unique<TDMMain>();
    dm_->SettaConnessione(Connessione(), 0);
    ASSERT_TRUE(dm_->Connetti());
    // In the first run, compounds only and by number, A's picture, sheet and photo all take number
    // 1.
    ASSERT_TRUE(EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, true, false).Riuscito());
    const std::string f = Uscita() + "/";
    ASSERT_EQ(File(f), (std::set<std::string>{"TuttoLisSoloComp.txt", "bmp/1.jpg", "schede/1.pdf", "foto/1.png"}));

    const std::string schedaB = "%PDF scheda di B";
    // A is replaced by B, now number 1: no picture data, a sheet, and a 5-byte photo.
    Sql("delete from composti; delete from infaus;"
        "insert into composti (Codice, Modello, TipoBitMap) values ('B', '_', 'jpg');"
        "insert into infaus (Codice, Modello, SchedaTecnica, TipoSchedaTecnica, Foto, TipoFoto) values ('B', '_', " +
        Esadecimale(schedaB) + ", 'pdf', " + Esadecimale(kFotoPiccola) + ", 'png');");
    // The text still names 1.jpg, 1.pdf and 1.png for B, so the run must remove A's files under
    // those names unless it writes B's own.
    const Esito e = EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, senzaImmagini, true, false);
    EXPECT_TRUE(e.Riuscito()) << e.testo;
    const auto righe = RigheFile(f + "TuttoLisSoloComp.txt");
    for (const char* riga : {"+Cod=B", "Immagine=1.jpg", "SchedaTecnica=1.pdf", "Foto=1.png"})
        EXPECT_TRUE(Contiene(righe, riga)) << riga;
    // With pictures only B's sheet is written; without them, nothing but the text.
    const std::set<std::string> restano =
        senzaImmagini ? std::set<std::string>{"TuttoLisSoloComp.txt"}
                      : std::set<std::string>{"TuttoLisSoloComp.txt", "schede/1.pdf"};
    EXPECT_EQ(File(f), restano);

    const EsitoImportazioneTesto importata =
        ImportaTuttoUTF8(*dm_, f + "TuttoLisSoloComp.txt", 0, false, false, false);
    EXPECT_TRUE(importata.Riuscito()) << importata.testo;
    EXPECT_EQ(Valori("select c.Codice || '|' || ifnull(length(c.BitMap), 0) || '|' || "
                     "ifnull(i.SchedaTecnica, '') || '|' || ifnull(length(i.Foto), 0) "
                     "from composti c left join infaus i on i.Codice = c.Codice"),
              std::vector<std::string>{"B|0|" + (senzaImmagini ? std::string() : schedaB) + "|0"});
}

INSTANTIATE_TEST_SUITE_P(Immagini, EsportaNomiLiberati, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? "SenzaImmagini" : "ConImmagini";
                         });

// What stands under a name to be cleared is removed without following a
// link; a folder there cannot be, and the outcome names the compound.
TEST_F(Esporta, NameToBeClearedRemovesLinksAndReportsAFolder) {
    ApriLista();
    const std::string f = Uscita() + "/", fuori = Cartella() + "fuori/";
    const std::string segreto = Scrivi(fuori + "segreto.txt", "segreto");
    // Two names the run must clear: ZZ's picture name bmp/4.dis, now a folder, and TAV-1's photo
    // name foto/3.jpg, a link pointing out of the folder.
    fs::create_directories(f + "bmp/4.dis");  // ZZ has no picture
    fs::create_directories(f + "foto");
    fs::create_symlink(segreto, f + "foto/3.jpg");  // TAV-1's photo has 5 bytes

    const Esito e = EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, false, false);
    // The folder cannot be cleared, so the run ends incomplete and names ZZ; the link is removed
    // with its target untouched, and TAV-1 is not named.
    EXPECT_EQ(e.stato, Esito::Stato::Errore);
    EXPECT_THAT(e.testo, HasSubstr("incompleta"));
    EXPECT_THAT(e.testo, HasSubstr("\"ZZ\""));
    EXPECT_THAT(e.testo, ::testing::Not(HasSubstr("TAV-1")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(f + "foto/3.jpg")));
    EXPECT_EQ(Leggi(segreto), "segreto");
    EXPECT_TRUE(InizioDi(RigheFile(f + "TuttoLis.txt"), "+Cod=ZZ"));
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

// Every file of a compound that cannot be written (a folder stands where it
// goes) makes the outcome an error naming the compound: a picture is shown
// and the run goes on, any other file stops the run.
struct CasoFileMancante {
    // The path, under the export folder, where a folder is put in the way.
    const char* file;
    // The compound the outcome must name, in double quotes.
    const char* codice;
    // Whether the run goes on after the failure, which it does only for a picture.
    bool prosegue;
};

class EsportaFileMancante : public Esporta, public ::testing::WithParamInterface<CasoFileMancante> {};

TEST_P(EsportaFileMancante, TheOutcomeNamesTheCompound) {
    const CasoFileMancante& c = GetParam();
    ApriLista();
    fs::create_directories(Uscita() + "/" + c.file);
    // Only a picture failure shows a message, for record 3; the other failures show none.
    if (c.prosegue) dialoghi_.AttendiMessaggio("Errore su record 3 ");

    const Esito e = EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, false, false);
    EXPECT_EQ(e.stato, Esito::Stato::Errore);
    EXPECT_THAT(e.testo, HasSubstr(std::string("\"") + c.codice + "\""));
    // A run that goes on ends "incompleta"; one that stops ends "interrotta".
    EXPECT_THAT(e.testo, HasSubstr(c.prosegue ? "incompleta" : "interrotta"));
    // ZZ's block, the last, is written only when the run went on.
    EXPECT_EQ(InizioDi(RigheFile(Uscita() + "/TuttoLis.txt"), "+Cod=ZZ"), c.prosegue);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

// foto/1.png belongs to A/B?C, since TAV-1's 5-byte photo has no file that could be blocked.
INSTANTIATE_TEST_SUITE_P(
    File, EsportaFileMancante,
    ::testing::Values(CasoFileMancante{"bmp/3.jpg", "TAV-1", true}, CasoFileMancante{"schede/3.pdf", "TAV-1", false},
                      CasoFileMancante{"foto/1.png", "A/B?C", false},
                      CasoFileMancante{"oggetti/3_Disegno.dwg", "TAV-1", false},
                      CasoFileMancante{"ImmVersione/3_V2.png", "TAV-1", false}),
    [](const ::testing::TestParamInfo<CasoFileMancante>& i) {
        // Each case is named by its folder ("bmp", "schede", "foto", "oggetti", "ImmVersione"),
        // all distinct as gtest requires.
        const std::string f = i.param.file;
        return f.substr(0, f.find('/'));
    });

// Codes within the code rule whose names by code would not fit the file
// system (255 bytes a name): 250 letters, 200 two-byte letters. Their files
// are named by running number ("3", taken by the code 3, becomes "3~2"), so
// that the export by code brings every file of every compound back.
TEST_F(Esporta, LongCodesNamedByCodeComeBackWithEveryFile) {
    NuovaLista(VersioneTabelleProgramma, true);
    // 250 bytes: "<code>_Disegno.dwg" would take 262, more than a 255-byte name.
    const std::string lettere(250, 'A');
    std::string accentate;
    // Each "è" is two bytes in UTF-8, so the code takes 400 bytes.
    for (int i = 0; i < 200; ++i) accentate += "è";
    const std::string png = Esadecimale(Png(8, 8));
    // Code "3" sorts first and keeps its name by code, "3.png", which the accented code's running
    // number then collides with.
    Sql("insert into composti (Codice, Modello, BitMap, TipoBitMap) values ('3', '_', " + png + ", 'png');");
    for (const std::string& codice : {lettere, accentate})
        Sql("insert into composti (Codice, Modello, BitMap, TipoBitMap, CmpBlob) values ('" + codice + "', '_', " +
            png + ", 'png', 'riga');"
            "insert into infaus (Codice, Modello, SchedaTecnica, TipoSchedaTecnica, Foto, TipoFoto) values ('" +
            codice + "', '_', " + Esadecimale(kPdf) + ", 'pdf', " + Esadecimale(kFotoPng) + ", 'png');" +
            "insert into oggetti values ('" + codice + "', '_', 'Disegno', 'dwg', " + Esadecimale(kDwg) + ");" +
            "insert into immagini values ('" + codice + "', 'V2', 'png', " + png + ");");
    dm_ = std::make_unique<TDMMain>();
    dm_->SettaConnessione(Connessione(), 0);
    ASSERT_TRUE(dm_->Connetti());
    // A snapshot of each compound's picture, sheet, photo, objects and versions as hex, taken
    // before the export and compared after the reimport.
    const std::string istantanea =
        "select c.Codice || '|' || hex(c.BitMap) || '|' || ifnull(hex(i.SchedaTecnica) || i.TipoSchedaTecnica, '') ||"
        " '|' || ifnull(hex(i.Foto) || i.TipoFoto, '') || '|' || ifnull((select group_concat(o.NomeOggetto ||"
        " hex(o.Oggetto)) from oggetti o where o.Codice = c.Codice), '') || '|' || ifnull((select"
        " group_concat(m.Versione || hex(m.Immagine)) from immagini m where m.Codice = c.Codice), '')"
        " from composti c left join infaus i on i.Codice = c.Codice order by c.Codice";
    const std::vector<std::string> prima = Valori(istantanea);

    const Esito e = EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, true, true);
    EXPECT_TRUE(e.Riuscito()) << e.testo;
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
    const auto righe = RigheFile(Uscita() + "/TuttoLisSoloComp.txt");
    // The 250 letters are number 2, hence "2.png"; the accented code is number 3, and since
    // "3.png" is taken by code 3 it becomes "3~2.png".
    for (const char* riga : {"Immagine=3.png", "Immagine=2.png", "Immagine=3~2.png", "Oggetto=2_Disegno.dwg",
                             "ImmVersione=3_V2.png"})
        EXPECT_TRUE(Contiene(righe, riga)) << riga;

    // Every table the files feed is emptied, so only the import can bring the data back.
    Sql("delete from composti; delete from infaus; delete from oggetti; delete from immagini;");
    const EsitoImportazioneTesto importata =
        ImportaTuttoUTF8(*dm_, Uscita() + "/TuttoLisSoloComp.txt", 0, false, false, false);
    EXPECT_TRUE(importata.Riuscito()) << importata.testo;
    // Three compounds: "3" and the two long codes.
    EXPECT_EQ(importata.importati, 3);
    EXPECT_EQ(Valori(istantanea), prima);
}

// ---- Values the format cannot carry as they are ------------------------------------

// A stored creation date that cannot be read (no date, a day that does not
// exist, a number beyond any calendar) is written empty.
TEST_F(Esporta, UnreadableCreationDateIsWrittenEmpty) {
    ApriLista();
    // Three compounds get a date that cannot be read; TAV-1 keeps its valid one.
    Sql("update composti set DataCreazione = 'abc' where Codice = 'ZZ';"
        "update composti set DataCreazione = '2024-02-31 10:00:00' where Codice = 'L''ARMADIO';"
        "update composti set DataCreazione = 1e300 where Codice = 'A/B?C';");
    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, false, false);
    const auto righe = RigheFile(Uscita() + "/TuttoLis.txt");
    // An unreadable date gives an empty value rather than an error.
    EXPECT_EQ(std::count(righe.begin(), righe.end(), "DataCreazione="), 3);
    EXPECT_TRUE(Contiene(righe, "DataCreazione=31/12/2024 10:20:30"));
    // No substitute date is written in place of the unreadable ones.
    EXPECT_FALSE(InizioDi(righe, "DataCreazione=30/12/1899"));
}

// A body line the import would take for the end of its block (one beginning
// with five hyphens, after any line break) cannot be written: the compound is
// left out with a host-log line naming it, the running numbers close up, and
// the export answers that it is incomplete. Lines that only look like one
// are written and read back as they were.
TEST_F(Esporta, BodyLineThatWouldEndItsBlockLeavesTheCompoundOut) {
    ApriLista();
    // B30 to B33 hold a line of five or more hyphens after CR LF, after a lone CR, at the very
    // start and after LF. C40's lines only resemble one: four hyphens, a blank in front, a letter
    // in front, a tab inside.
    Sql("insert into composti (Codice, Modello, CmpBlob) values"
        " ('B30', '_', 'uno' || char(13, 10) || '-----' || char(13, 10) || '+Cod=FALSO' || char(13, 10) || '*=*'),"
        " ('B31', '_', 'a' || char(13) || '-----x'),"
        " ('B32', '_', '------'),"
        " ('B33', '_', 'a' || char(10) || '-----'),"
        " ('C40', '_', '----' || char(10) || ' -----' || char(10) || 'x-----' || char(10) || '-' || char(9) || '----'"
        " || char(13, 10));");
    const Esito e = EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, true, false);
    EXPECT_EQ(e.stato, Esito::Stato::Errore);
    EXPECT_THAT(e.testo, HasSubstr("incompleta"));
    const auto righe = RigheFile(Uscita() + "/TuttoLisSoloComp.txt");
    const auto log = Log();
    for (const std::string c : {"B30", "B31", "B32", "B33"}) {
        EXPECT_THAT(e.testo, HasSubstr(c));
        EXPECT_FALSE(Contiene(righe, "+Cod=" + c)) << c;
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& r) {
            return r.find("composto \"" + c + "\" non esportato") != std::string::npos;
        })) << c;
    }
    EXPECT_FALSE(InizioDi(righe, "+Cod=FALSO"));
    const auto c40 = std::find(righe.begin(), righe.end(), "+Cod=C40");
    ASSERT_NE(c40, righe.end());
    // With B30 to B33 left out, the numbers close up: A/B?C 1, C40 2, L'ARMADIO 3, TAV-1 4, ZZ 5,
    // and there is no 6.
    EXPECT_EQ(*(c40 - 1), "Progr=2");
    EXPECT_TRUE(Contiene(righe, "Progr=5"));
    EXPECT_FALSE(InizioDi(righe, "Progr=6"));

    // Deleting C40 and L'ARMADIO and importing brings their bodies back from the file; every line
    // comes back ending in CR LF, whatever break it had.
    Sql("delete from composti where Codice in ('C40', 'L''ARMADIO')");
    ImportaTuttoUTF8(*dm_, Uscita() + "/TuttoLisSoloComp.txt", 0, false, false, false);
    EXPECT_EQ(Valori("select Codice || ':' || CmpBlob from composti where Codice in ('C40', 'L''ARMADIO') order by 1"),
              (std::vector<std::string>{"C40:----\r\n -----\r\nx-----\r\n-\t----\r\n", "L'ARMADIO:----x\r\nfine\r\n"}));
    // The four left-out compounds remain from their insert, and B30's "+Cod=FALSO" line made no
    // compound.
    EXPECT_EQ(Valori("select count(*) from composti where Codice like 'B3%' or Codice = 'FALSO'"),
              std::vector<std::string>{"4"});
}

// A line break inside a one-line field is written as a blank and logged: the
// text file holds no line break but those that end its lines.
TEST_F(Esporta, LineBreaksInsideOneLineFieldsBecomeBlanks) {
    ApriLista();
    // Three one-line fields get CR LF, a lone CR and a lone LF; each break, with CR LF counted as
    // one, becomes a single blank.
    Sql("update composti set DescrEstesa = 'riga' || char(13, 10) || '-Cod=TAV-1' || char(10) || '*=*' where "
        "Codice = 'ZZ';"
        "update infaus set Nota = 'a' || char(13) || 'b' where Codice = 'TAV-1';"
        "update valori set Descrizione = 'Blu' || char(10) || 'Val=1|1|x|' where Codice = 41;");
    EsportaTuttoUTF8(*dm_, Uscita(), tsNESSUNA, false, false, false);
    const std::string testo = Leggi(Uscita() + "/TuttoLis.txt");
    const auto righe = Righe(testo.substr(3));
    EXPECT_TRUE(Contiene(righe, "DesEstes=riga -Cod=TAV-1 *=*;"));
    EXPECT_TRUE(Contiene(righe, "Nota=a b"));
    // Only the break is changed; the '|' inside the description is written as it is.
    EXPECT_TRUE(Contiene(righe, "Val=41|5|Blu Val=1|1|x||,,,,,,,,,"));
    for (const auto& r : righe) EXPECT_EQ(r.find_first_of("\r\n"), std::string::npos) << r;
    // Every LF in the file ends one of the split lines, so no break is left inside a line.
    EXPECT_EQ(std::count(testo.begin(), testo.end(), '\n'), static_cast<long>(righe.size()));
    const auto log = Log();
    // Three log lines, one for each field changed.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& r) { return r.find("a capo") != std::string::npos; }),
              3);
}


}  // namespace
}  // namespace sorvi::prova
