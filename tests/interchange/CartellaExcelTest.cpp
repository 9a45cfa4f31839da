// The workbook reader over both kinds: cells as the sheet shows them, names
// without regard to case, the kind told by the bytes, and damaged or
// oversized workbooks refused with a clear error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "interchange/CartellaExcel.h"
#include "interchange/CartellaExcelXls.h"
#include "tests/interchange/CartelleProva.h"
#include "tests/support/CartellaProva.h"

namespace sorvi::prova {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class CartellaExcelTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { cartella_ = prova_.Percorso() + "/"; }
    bool Xls() const { return GetParam(); }
    std::string File(const std::string& nome) const { return cartella_ + nome; }

    CartellaProva prova_;
    std::string cartella_;
};

// Patches that put in a cached formula result and rich text, which the writers do not store.
std::string PatchCelle(bool xls) {
    if (xls)
        // The first formula's result bytes (xlwt writes "empty text") become the number 24.
        return "i = dati.find(b'\\x03\\x00\\x00\\x00\\x00\\x00\\xff\\xff')\n"
               "assert i > 0\n"
               "dati = dati[:i] + struct.pack('<d', 24.0) + dati[i + 8:]\n";
    // openpyxl writes texts inline: the rich text goes inline, and one cell is made a shared string.
    return PatchParteXlsx("xl/worksheets/sheet2.xml",
                          "re.sub(r'<f>A2\\*2</f><v\\s*/>|<f>A2\\*2</f><v></v>', '<f>A2*2</f><v>24</v>', t)"
                          ".replace('<is><t>Grassetto</t></is>', '<is><r><rPr><b/></rPr><t>Gras</t></r>"
                          "<r><t>set</t></r><rPh><t>x</t></rPh><r><t>to</t></r></is>')"
                          ".replace('t=\"inlineStr\"><is><t>ultima</t></is>', 't=\"s\"><v>1</v>')") +
           PatchAggiungiParteXlsx("xl/sharedStrings.xml",
                                  "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                  "<si><t>zero</t></si><si><r><t>ul</t></r><r><t>tima</t></r></si></sst>");
}

TEST_P(CartellaExcelTest, CellsReadAsTheSheetShowsThem) {
    const std::string f = File(Xls() ? "prova.xls" : "prova.xlsx");
    ASSERT_TRUE(CreaCartella(cartella_, f,
                             {{"Altro", {{Py("x")}}},
                              {"Articoli",
                               {{Py("C_Articolo"), Py(" Ds_Articolo "), Py("Numero"), Py("Data"), Py("Formula"),
                                 Py("Ricco")},
                                {"12", Py("Perché è così"), "12.5", "datetime.date(2024, 1, 31)", Py("=A2*2"),
                                 Xls() ? "(" + Py("Gras") + "," + Py("setto") + ")" : Py("Grassetto")},
                                {"3.0", "", "-0.25", "", "", ""},
                                {},
                                {Py("ultima")}}}},
                             Xls(), PatchCelle(Xls())));
    TCartellaExcel c = TCartellaExcel::Apri(f);
    EXPECT_STREQ(c.Tipo(), Xls() ? "xls" : "xlsx");
    EXPECT_EQ(c.NomiFogli(), (std::vector<std::string>{"Altro", "Articoli"}));
    const TFoglioExcel& s = c.Foglio("ARTICOLI");
    EXPECT_EQ(s.Intestazioni(),
              (std::vector<std::string>{"C_Articolo", "Ds_Articolo", "Numero", "Data", "Formula", "Ricco"}));
    ASSERT_EQ(s.NumeroRighe(), 4u);
    EXPECT_EQ(s.Cella(0, "c_articolo"), "12");
    EXPECT_EQ(s.Cella(0, "DS_ARTICOLO"), "Perché è così");
    EXPECT_EQ(s.Cella(0, "numero"), "12.5");
    EXPECT_EQ(s.Cella(0, "data"), "45322");  // the serial number the sheet stores
    EXPECT_EQ(s.Cella(0, "formula"), "24");  // the cached result
    EXPECT_EQ(s.Cella(0, "ricco"), "Grassetto");
    EXPECT_EQ(s.Cella(1, "c_articolo"), "3");
    EXPECT_EQ(s.Cella(1, "numero"), "-0.25");
    EXPECT_EQ(s.Cella(1, "data"), "");
    EXPECT_EQ(s.Cella(2, "c_articolo"), "");
    EXPECT_EQ(s.Cella(3, "c_articolo"), "ultima");
    EXPECT_EQ(s.Cella(0, "nessuna"), "");
    EXPECT_FALSE(c.HaFoglio("Generici"));
    EXPECT_THROW(c.Foglio("Generici"), ErroreCartella);
}

// Number cells become the texts a code or description holds: every digit of a
// whole number, never an exponent, and the same text from either kind.
TEST_P(CartellaExcelTest, NumbersReadInFullWithoutExponent) {
    const struct {
        const char* python;
        const char* testo;
    } casi[] = {{"100000", "100000"},           {"200000", "200000"},        {"1000000", "1000000"},
                {"120000000", "120000000"},     {"123456789012", "123456789012"}, {"7.3", "7.3"},
                {"0.1", "0.1"},                 {"1.5e-5", "0.000015"},      {"-42", "-42"},
                {"1E+15", "1000000000000000"}, {"100000.0", "100000"},      {"-0.25", "-0.25"},
                // Fractions as a spreadsheet shows them, 15 significant digits; whole numbers whole.
                {"0.1+0.2", "0.3"},             {"1.1*3", "3.3"},            {"-2.9999999999999996", "-3"},
                {"1234.5678901234567", "1234.56789012346"}, {"2**60", "1152921504606846976"}};
    Righe righe{{Py("numero")}};
    for (const auto& c : casi) righe.push_back({c.python});
    const std::string f = File(Xls() ? "numeri.xls" : "numeri.xlsx");
    ASSERT_TRUE(CreaCartella(cartella_, f, {{"Articoli", righe}}, Xls()));
    TCartellaExcel cartella = TCartellaExcel::Apri(f);
    const TFoglioExcel& s = cartella.Foglio("Articoli");
    ASSERT_EQ(s.NumeroRighe(), std::size(casi));
    for (std::size_t i = 0; i < std::size(casi); ++i) EXPECT_EQ(s.Cella(i, "numero"), casi[i].testo) << casi[i].python;
    EXPECT_EQ(TestoNumeroExcel(1e300).find('e') != std::string::npos, true);
}

// Formula results stored with every binary digit, as a spreadsheet stores
// them, read as it shows them.
TEST_P(CartellaExcelTest, FormulaResultsReadAsASpreadsheetShowsThem) {
    const std::vector<std::pair<std::string, std::string>> casi = {{"0.1+0.2", "0.3"}, {"1.1*3", "3.3"}};
    Righe righe{{Py("formula")}};
    std::string valori = "valori = [";
    for (const auto& c : casi) {
        righe.push_back({Py("=" + c.first)});
        valori += c.first + ",";
    }
    valori += "]\n";
    // The writers store no result: each formula gets its own, all 17 digits of it.
    const std::string patch =
        Xls() ? valori + "for v in valori:\n"
                         "    i = dati.find(b'\\x03\\x00\\x00\\x00\\x00\\x00\\xff\\xff')\n"
                         "    assert i > 0\n"
                         "    dati = dati[:i] + struct.pack('<d', v) + dati[i + 8:]\n"
              : PatchParteXlsx("xl/worksheets/sheet1.xml",
                               "re.sub(r'<f>([^<]*)</f><v\\s*/>|<f>([^<]*)</f><v></v>', lambda m: '<f>%s</f><v>%r</v>'"
                               " % (m.group(1) or m.group(2), eval(m.group(1) or m.group(2))), t)");
    const std::string f = File(Xls() ? "formule.xls" : "formule.xlsx");
    ASSERT_TRUE(CreaCartella(cartella_, f, {{"Articoli", righe}}, Xls(), patch));
    TCartellaExcel cartella = TCartellaExcel::Apri(f);
    const TFoglioExcel& s = cartella.Foglio("Articoli");
    ASSERT_EQ(s.NumeroRighe(), casi.size());
    for (std::size_t i = 0; i < casi.size(); ++i) EXPECT_EQ(s.Cella(i, "formula"), casi[i].second) << casi[i].first;
}

// A sheet whose first columns are empty: positions count from its first
// column that holds anything, as they count rows from its first row.
TEST_P(CartellaExcelTest, PositionsCountFromTheSheetsFirstUsedColumn) {
    const std::string f = File(Xls() ? "spostata.xls" : "spostata.xlsx");
    ASSERT_TRUE(CreaCartella(cartella_, f,
                             {{"Generici",
                               {{},
                                {"", "", Py("Flag"), Py("Codice"), "", Py("Colore")},
                                {"", "", "", "", "", Py("Rosso")},
                                {"", "", Py("1"), Py("C1"), "", Py("X")}}}},
                             Xls()));
    TCartellaExcel c = TCartellaExcel::Apri(f);
    const TFoglioExcel& s = c.Foglio("Generici");
    EXPECT_EQ(s.Intestazioni(), (std::vector<std::string>{"Flag", "Codice", "", "Colore"}));
    ASSERT_EQ(s.NumeroRighe(), 2u);
    EXPECT_EQ(s.Cella(0, 3), "Rosso");
    EXPECT_EQ(s.Cella(1, 0), "1");
    EXPECT_EQ(s.Cella(1, 1), "C1");
    EXPECT_EQ(s.Cella(1, 3), "X");
    EXPECT_EQ(s.Cella(1, "codice"), "C1");
}

TEST_P(CartellaExcelTest, KindToldByTheBytesNotTheName) {
    // A ".xls" that is really ".xlsx", and the reverse.
    const std::string f = File(Xls() ? "finto.xlsx" : "finto.xls");
    ASSERT_TRUE(CreaCartella(cartella_, f, {{"Articoli", {{Py("c_articolo")}, {Py("A1")}}}}, Xls()));
    EXPECT_EQ(TipoCartellaDaFirma(f), Xls() ? "xls" : "xlsx");
    TCartellaExcel c = TCartellaExcel::Apri(f);
    EXPECT_STREQ(c.Tipo(), Xls() ? "xls" : "xlsx");
    EXPECT_EQ(c.Foglio("articoli").Cella(0, "c_articolo"), "A1");
}

TEST_P(CartellaExcelTest, DamagedAndOversizedWorkbooksRefused) {
    const std::string f = File("buona");
    Righe righe{{Py("c_articolo"), Py("ds_articolo")}};
    for (int i = 0; i < 50; ++i) righe.push_back({Py("A" + std::to_string(i)), Py(std::string(200, 'x'))});
    ASSERT_TRUE(CreaCartella(cartella_, f, {{"Articoli", righe}}, Xls()));
    const std::string dati = CartellaProva::Leggi(f);

    // Cut short, bytes overwritten in the middle, nothing of either kind.
    const auto scrivi = [&](const std::string& nome, const std::string& d) {
        std::ofstream(File(nome), std::ios::binary) << d;
        return File(nome);
    };
    const std::string corta = scrivi("corta", dati.substr(0, dati.size() / 2));
    std::string rovinati = dati;
    for (std::size_t i = 600; i < rovinati.size() && i < 4000; ++i) rovinati[i] = static_cast<char>(0xFF);
    const std::string rovinata = scrivi("rovinata", rovinati);
    const std::string testo = scrivi("testo.xlsx", "c_articolo;ds_articolo\r\nA1;x\r\n");
    const std::string vuota = scrivi("vuota.xls", "");
    std::vector<std::string> guaste = {corta, rovinata, testo, vuota};
    if (!Xls()) {
        // A sound archive without the workbook part: refused once the archive is open (and freed).
        std::string senzaParte = dati;
        for (std::size_t p = 0; (p = senzaParte.find("xl/workbook.xml", p)) != std::string::npos;)
            senzaParte[p + 14] = 'k';
        guaste.push_back(scrivi("senza.xlsx", senzaParte));
    } else {
        // A stream name longer than its field in the compound file's directory.
        std::string nomeLungo = dati;
        const auto radice = nomeLungo.find(std::string("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0", 20));
        EXPECT_NE(radice, std::string::npos);
        if (radice != std::string::npos) nomeLungo[radice + 0x41] = static_cast<char>(0xD4);
        guaste.push_back(scrivi("nome-lungo.xls", nomeLungo));
    }
    for (const auto& g : guaste) {
        EXPECT_THROW(
            {
                TCartellaExcel c = TCartellaExcel::Apri(g);
                c.Foglio("Articoli");
            },
            ErroreCartella)
            << g;
    }
    EXPECT_THROW(TCartellaExcel::Apri(File("manca.xlsx")), ErroreCartella);

    if (Xls()) {
        // A workbook with a password: the record that announces it, and an encrypted
        // ".xlsx", which is a compound file holding an "EncryptedPackage" stream.
        const auto sostituisci = [&](const std::string& da, const std::string& a) {
            std::string d = dati;
            const auto p = d.find(da);
            EXPECT_NE(p, std::string::npos);
            if (p != std::string::npos) d.replace(p, a.size(), a);  // overwritten in place
            return d;
        };
        const std::string conPassword = scrivi("password.xls", sostituisci(std::string("\x5c\x00\x70\x00", 4),
                                                                          std::string("\x2f\x00\x70\x00", 4)));
        std::string cifrati = sostituisci(std::string("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18),
                                          std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0\0\0", 34));
        cifrati[cifrati.find(std::string("E\0n\0c\0r", 8)) + 0x40] = 34;
        const std::string cifrata = scrivi("cifrata.xlsx", cifrati);
        for (const auto& g : {conPassword, cifrata}) {
            try {
                TCartellaExcel::Apri(g).Foglio("Articoli");
                ADD_FAILURE() << g;
            } catch (const ErroreCartella& e) {
                EXPECT_THAT(e.what(), HasSubstr("protetto da password")) << g;
            }
        }
    }

    // Over the limits: the file, the rows, the cells.
    LimitiCartella file;
    file.byteFile = dati.size() - 1;
    EXPECT_THROW(TCartellaExcel::Apri(f, file), ErroreCartella);
    LimitiCartella righeMax;
    righeMax.righe = 10;
    EXPECT_THROW(TCartellaExcel::Apri(f, righeMax).Foglio("Articoli"), ErroreCartella);
    LimitiCartella celle;
    celle.celle = 20;
    EXPECT_THROW(TCartellaExcel::Apri(f, celle).Foglio("Articoli"), ErroreCartella);
    LimitiCartella parte;
    parte.byteParte = 1000;
    if (!Xls()) {
        try {
            TCartellaExcel::Apri(f, parte).Foglio("Articoli");
            ADD_FAILURE() << "a part over the limit was read";
        } catch (const ErroreCartella& e) {
            EXPECT_THAT(e.what(), HasSubstr("troppo grande"));
        }
    }
}

// Workbooks on which the ".xls" library itself crashes, overruns a buffer or
// loses memory: this process goes on; a crash is a clear error, and what the
// library survives (an overrun that corrupts nothing it checks, memory lost in
// the helper alone) may read.
TEST(CartellaXlsTest, WorkbooksThatBreakTheLibraryAreRefused) {
    const std::string cartella = SORVI_SOURCE_DIR "/tests/fuzz/excel-aperti/";
    const struct {
        const char* nome;
        bool rifiutata;
    } casi[] = {{"sst-oltre-il-record.xls", false}, {"lettura-fuori-memoria.xls", true}, {"memoria-persa.xls", false}};
    for (const auto& caso : casi) {
        try {
            TCartellaExcel c = TCartellaExcel::Apri(cartella + caso.nome);
            for (const auto& f : c.NomiFogli()) c.Foglio(f);
            EXPECT_FALSE(caso.rifiutata) << caso.nome << " was read";
        } catch (const ErroreCartella& e) {
            EXPECT_THAT(e.what(), HasSubstr("File Excel")) << caso.nome;
        }
    }
}

// A string cell written as a BIFF RSTRING record (as Gnumeric writes rich
// text), which the library skips: read as its text. The record takes the
// place of a number record of the same size, so the file stays whole.
TEST(CartellaXlsTest, RichTextRecordReadAsItsText) {
    CartellaProva prova;
    const std::string cartella = prova.Percorso() + "/";
    const std::string f = cartella + "rstring.xls";
    const std::string patch =
        "i = dati.find(struct.pack('<HHHH', 0x0203, 14, 1, 1))\n"
        "assert i > 0\n"
        "xf = dati[i + 8:i + 10]\n"
        "corpo = struct.pack('<HH', 1, 1) + xf + struct.pack('<HB', 3, 0) + b'Ric' + struct.pack('<H', 0)\n"
        "dati = dati[:i] + struct.pack('<HH', 0x00D6, 14) + corpo + dati[i + 18:]\n";
    ASSERT_TRUE(CreaCartella(cartella, f,
                             {{"Articoli", {{Py("c_articolo"), Py("ds_articolo")}, {Py("A1"), "1.23456789"}, {Py("A2"), Py("x")}}}},
                             true, patch));
    TCartellaExcel c = TCartellaExcel::Apri(f);
    const TFoglioExcel& s = c.Foglio("Articoli");
    ASSERT_EQ(s.NumeroRighe(), 2u);
    EXPECT_EQ(s.Cella(0, "ds_articolo"), "Ric");
    EXPECT_EQ(s.Cella(1, "ds_articolo"), "x");
}

// "letto" when the sheet Articoli of f reads, else the reason it is refused.
std::string LeggiArticoli(const std::string& f, const LimitiCartella& limiti = {}) {
    try {
        TCartellaExcel::Apri(f, limiti).Foglio("Articoli");
        return "letto";
    } catch (const ErroreCartella& e) {
        return e.what();
    }
}

// What lavoro answers, run in a child process (whose memory is its own) with
// its address space limited to what this process has now plus spazio bytes
// (0: no limit); how the child ended when it did not answer.
std::string InFiglio(const std::function<std::string()>& lavoro, std::size_t spazio = 0) {
    int tubo[2];
    if (::pipe(tubo) != 0) return "pipe non riuscita";
    const pid_t figlio = ::fork();
    if (figlio == 0) {
        ::close(tubo[0]);
        std::string r;
        try {
            if (spazio > 0) {
                std::size_t pagine = 0;
                std::ifstream("/proc/self/statm") >> pagine;
                const rlimit l{pagine * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + spazio, RLIM_INFINITY};
                if (::setrlimit(RLIMIT_AS, &l) != 0) ::_exit(3);
            }
            r = lavoro();
        } catch (const std::exception& e) {
            r = std::string("eccezione: ") + e.what();
        }
        if (::write(tubo[1], r.data(), r.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(tubo[1]);
    std::string r;
    char buf[512];
    for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) > 0;) r.append(buf, static_cast<std::size_t>(n));
    ::close(tubo[0]);
    int stato = 0;
    if (figlio < 0 || ::waitpid(figlio, &stato, 0) != figlio) return "figlio non avviato";
    if (!WIFEXITED(stato) || WEXITSTATUS(stato) != 0)
        return "figlio finito male (" + std::to_string(stato) + "): " + r;
    return r;
}

// Patches for ".xlsx": one cell in column XFC on each of n rows after the
// header; a table of n empty shared strings.
std::string PatchRigheLarghe(int n) {
    return PatchParteXlsx("xl/worksheets/sheet1.xml",
                          "t.replace('</sheetData>', ''.join('<row r=\"%d\"><c r=\"XFC%d\" t=\"inlineStr\"><is><t>x</t>"
                          "</is></c></row>' % (i, i) for i in range(2, " +
                              std::to_string(n + 2) + ")) + '</sheetData>')");
}
std::string PatchStringheVuote(long long n) {
    return "zin = zipfile.ZipFile(io.BytesIO(dati))\nout = io.BytesIO()\n"
           "zout = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)\n"
           "for i in zin.infolist(): zout.writestr(i, zin.read(i.filename))\n"
           "with zout.open('xl/sharedStrings.xml', 'w') as w:\n"
           "    w.write(b'<sst>')\n"
           "    n = " + std::to_string(n) + "\n"
           "    blocco = b'<si/>' * (1 << 20)\n"
           "    while n > 0:\n"
           "        w.write(blocco[:5 * min(n, 1 << 20)])\n"
           "        n -= 1 << 20\n"
           "    w.write(b'</sst>')\n"
           "zout.close()\ndati = out.getvalue()\n";
}

// A sheet whose zip entry declares a few bytes and inflates to 600 MiB: refused
// as too large once it passes what it declared, without inflating the rest
// into memory (measured in a child process, whose peak is its own).
TEST(CartellaXlsxTest, LyingZipEntryRefusedWithoutInflatingIt) {
    CartellaProva prova;
    const std::string cartella = prova.Percorso() + "/";
    const std::string f = cartella + "bomba.xlsx";
    const std::string patch =
        "zin = zipfile.ZipFile(io.BytesIO(dati))\nout = io.BytesIO()\n"
        "zout = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED, compresslevel=1)\n"
        "nome = 'xl/worksheets/sheet1.xml'\n"
        "for i in zin.infolist():\n"
        "    if i.filename != nome: zout.writestr(i, zin.read(i.filename)); continue\n"
        "    with zout.open(nome, 'w') as w:\n"
        "        w.write(b'<worksheet><sheetData>')\n"
        "        blocco = b' ' * (1 << 20)\n"
        "        for _ in range(600): w.write(blocco)\n"
        "zout.close()\ndati = bytearray(out.getvalue())\n"
        "b = nome.encode()\n"
        "p = dati.find(b'PK\\x01\\x02')\n"
        "while p >= 0:\n"
        "    if dati[p + 46:p + 46 + len(b)] == b: dati[p + 24:p + 28] = struct.pack('<I', 2000)\n"
        "    p = dati.find(b'PK\\x01\\x02', p + 4)\n"
        "p = dati.find(b'PK\\x03\\x04')\n"
        "while p >= 0:\n"
        "    if dati[p + 30:p + 30 + len(b)] == b: dati[p + 22:p + 26] = struct.pack('<I', 2000)\n"
        "    p = dati.find(b'PK\\x03\\x04', p + 4)\n"
        "dati = bytes(dati)\n";
    ASSERT_TRUE(CreaCartella(cartella, f, {{"Articoli", {{Py("c_articolo")}, {Py("A1")}}}}, false, patch));
    ASSERT_LT(fs::file_size(f), 16u << 20);

    const std::string r = InFiglio([&] {
        rusage prima{};
        ::getrusage(RUSAGE_SELF, &prima);
        const std::string esito = LeggiArticoli(f);
        rusage dopo{};
        ::getrusage(RUSAGE_SELF, &dopo);
        return std::to_string(dopo.ru_maxrss - prima.ru_maxrss) + "|" + esito;
    });
    const auto barra = r.find('|');
    ASSERT_NE(barra, std::string::npos) << r;
    EXPECT_THAT(r.substr(barra + 1), HasSubstr("File Excel troppo grande"));
    EXPECT_LT(std::stol(r.substr(0, barra)), 128L * 1024) << "peak KiB over the start";
}

// A row holds every cell up to its last one: rows of one cell far to the
// right count all of them, as the cells limit says, and are refused before
// their blanks fill the memory.
TEST(CartellaXlsxTest, RowsCountTheCellsTheyAreWidenedTo) {
    CartellaProva prova;
    const std::string f = prova.File("larghe.xlsx");
    ASSERT_TRUE(CreaCartella(prova.Percorso() + "/", f, {{"Articoli", {{Py("c_articolo")}}}}, false, PatchRigheLarghe(20)));
    TCartellaExcel c = TCartellaExcel::Apri(f);
    ASSERT_EQ(c.Foglio("Articoli").NumeroRighe(), 20u);
    EXPECT_EQ(c.Foglio("Articoli").Cella(19, 16382), "x");
    LimitiCartella limiti;
    limiti.celle = 100'000;  // 20 rows of 16,383 cells are over it
    EXPECT_THAT(LeggiArticoli(f, limiti), HasSubstr("troppe celle"));
}

// A part whose bytes make more items of the parsed tree than the limit is
// refused before the tree is built, whatever else it holds.
TEST(CartellaXlsxTest, PartsRefusedBeforeTheirTreeOutgrowsTheLimit) {
    CartellaProva prova;
    const std::string f = prova.File("stringhe.xlsx");
    ASSERT_TRUE(CreaCartella(prova.Percorso() + "/", f, {{"Articoli", {{Py("c_articolo")}, {Py("A1")}}}}, false,
                             PatchStringheVuote(10'000)));
    EXPECT_EQ(LeggiArticoli(f), "letto");
    LimitiCartella limiti;
    limiti.nodiXml = 9'000;
    EXPECT_EQ(LeggiArticoli(f, limiti), "File Excel troppo grande (xl/sharedStrings.xml)");
}

// The workbooks of a few hundred kilobytes that once took gigabytes: 20,000
// rows of one cell in column XFC, and 480 MB of empty shared strings. Read
// with the usual limits in a child process that has 1.5 GiB of address space
// to spare, they end in their refusal, never out of memory.
TEST(CartellaXlsxTest, SmallFilesThatWouldTakeGigabytesRefusedWithinAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space: no address-space limit can hold it";
#else
    CartellaProva prova;
    const std::string cartella = prova.Percorso() + "/";
    const struct {
        const char* nome;
        std::string patch;
        const char* rifiuto;
    } casi[] = {{"righe-larghe.xlsx", PatchRigheLarghe(20'000), "Foglio Excel con troppe celle"},
                {"stringhe-vuote.xlsx", PatchStringheVuote(96'000'000), "File Excel troppo grande (xl/sharedStrings.xml)"}};
    for (const auto& c : casi) {
        const std::string f = cartella + c.nome;
        ASSERT_TRUE(CreaCartella(cartella, f, {{"Articoli", {{Py("c_articolo")}}}}, false, c.patch));
        EXPECT_LT(fs::file_size(f), 1u << 20) << c.nome;
        EXPECT_EQ(InFiglio([&] { return LeggiArticoli(f); }, std::size_t{3} << 29), c.rifiuto) << c.nome;
    }
#endif
}

// A helper that fails without a reason or answers nonsense: the workbook is damaged.
TEST(CartellaXlsTest, HelperFailuresBecomeDamagedWorkbook) {
    CartellaProva prova;
    const std::string f = prova.Percorso() + "/a.xls";
    ASSERT_TRUE(CreaCartella(prova.Percorso() + "/", f, {{"Articoli", {{Py("c_articolo")}, {Py("A1")}}}}, true));
    const std::string prima = LettoreXls().programma;
    for (const char* programma : {"/bin/false", "/bin/echo", "/nessun/programma"}) {
        LettoreXls().programma = programma;
        EXPECT_THROW(TCartellaExcel::Apri(f), ErroreCartella) << programma;
    }
    LettoreXls().programma = prima;
    EXPECT_EQ(TCartellaExcel::Apri(f).NomiFogli(), std::vector<std::string>{"Articoli"});
}

// Every answer cut short, and one with a count past the limits, is refused.
TEST(CartellaXlsTest, MalformedAnswersRefused) {
    const TFoglioExcel foglio("F", {"a", "b"}, {{"1", "due"}, {"", "x:y\n"}});
    const std::string r = RispostaFoglioXls(foglio);
    LimitiCartella l;
    const TFoglioExcel letto = FoglioDaRispostaXls(r, "F", l);
    EXPECT_EQ(letto.Intestazioni(), foglio.Intestazioni());
    ASSERT_EQ(letto.NumeroRighe(), 2u);
    EXPECT_EQ(letto.Riga(1), foglio.Riga(1));
    for (std::size_t n = 0; n < r.size(); ++n) {
        EXPECT_THROW(FoglioDaRispostaXls(r.substr(0, n), "F", l), ErroreCartella) << n;
        EXPECT_THROW(NomiDaRispostaXls(r.substr(0, n)), ErroreCartella) << n;
    }
    l.righe = 1;
    EXPECT_THROW(FoglioDaRispostaXls(r, "F", l), ErroreCartella);
    EXPECT_EQ(NomiDaRispostaXls(RispostaNomiXls({"uno", ""})), (std::vector<std::string>{"uno", ""}));
}

// Text that is not UTF-8 never leaves the reader, whichever kind gave it: each
// such byte of a sheet name, a column name or a cell becomes "?", and the
// data rows so mended are told. The ".xls" answer comes from a stand-in of
// the helper that answers such bytes.
TEST(CartellaExcelUtf8, BytesThatAreNoUtf8BecomeQuestionMarks) {
    CartellaProva prova;
    const std::string dir = prova.Percorso() + "/";
    const std::string xlsx = dir + "a.xlsx";
    ASSERT_TRUE(CreaCartella(dir, xlsx, {{"Art@E@coli", {{Py("c_@E@"), Py("b")}, {Py("ok"), Py("ok")},
                                                         {Py("J@X@"), Py("ok")}}}},
                             false,
                             PatchParteXlsx("xl/workbook.xml", "t.replace(b'@E@', b'\\xe8')", true) +
                                 PatchParteXlsx("xl/worksheets/sheet1.xml",
                                                "t.replace(b'@E@', b'\\xe8').replace(b'@X@', b'\\x80' * 3)", true)));
    const std::string xls = dir + "a.xls", helper = dir + "helper.sh";
    std::ofstream(xls, std::ios::binary) << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Six arguments ask for a sheet, five for the names.
    std::ofstream(helper) << "#!/bin/sh\n"
                             "if [ $# -ge 6 ]; then printf 'sorvi-xls 1\\nh2\\n3:c_\\3501:b"
                             "r2\\n2:ok2:okr2\\n4:J\\200\\200\\2002:ok.\\n'\n"
                             "else printf 'sorvi-xls 1\\nf1\\n8:Art\\350coli.\\n'; fi\n";
    fs::permissions(helper, fs::perms::owner_all);
    struct Helper {
        std::string prima = LettoreXls().programma;
        ~Helper() { LettoreXls().programma = prima; }
    } rimetti;
    LettoreXls().programma = helper;
    for (const std::string& f : {xlsx, xls}) {
        SCOPED_TRACE(f);
        TCartellaExcel c = TCartellaExcel::Apri(f);
        EXPECT_EQ(c.NomiFogli(), std::vector<std::string>{"Art?coli"});
        const TFoglioExcel& foglio = c.Foglio("Art?coli");
        EXPECT_EQ(foglio.Intestazioni(), (std::vector<std::string>{"c_?", "b"}));
        ASSERT_EQ(foglio.NumeroRighe(), 2u);
        EXPECT_EQ(foglio.Riga(1), (std::vector<std::string>{"J???", "ok"}));
        EXPECT_FALSE(foglio.RigaRiparata(0));
        EXPECT_TRUE(foglio.RigaRiparata(1));
    }
}

INSTANTIATE_TEST_SUITE_P(Tipi, CartellaExcelTest, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("xls") : std::string("xlsx"); });

}  // namespace
}  // namespace sorvi::prova
