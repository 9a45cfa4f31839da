// The data module's pictures and the HTML-print converter, run through a
// stand-in converter script written by each test.
#include "tests/support/ModNBFixture.h"

namespace fs = std::filesystem;
using namespace sorvi;
using sorvi::prova::ModNBTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ModNBImmaginiTest : public ModNBTest {
protected:
    // Writes the stand-in converter (a shell script with the given body) and points the module at it.
    void Convertitore(const std::string& corpo) {
        // The module is pointed at the folder, not at the script, so the script's name inside
        // ConvHtml/ is what it looks for.
        const std::string cartella = Cartella() + "ConvHtml/";
        const std::string file = Scrivi(cartella + "ConvertiHtml.sh", "#!/bin/sh\n" + corpo + "\n");
        ::chmod(file.c_str(), 0755);
        ImpostaCartellaConvertitoreHtml(cartella);
    }
    // A folder that does not exist, so the converter is missing.
    void SenzaConvertitore() { ImpostaCartellaConvertitoreHtml(Cartella() + "manca/"); }

    // The texts of the posted dialogs, in the order they were posted.
    std::vector<std::string> Testi() const {
        std::vector<std::string> r;
        for (const auto& p : dialoghi_.Poste()) r.push_back(p.testo);
        return r;
    }
    // Work folders left in the private temporary folder.
    int CartelleLavoro() {
        // Counts entries named "ConvHtml-..." in the temporary folder, to check that conversions
        // remove their work folders.
        int n = 0;
        for (const auto& v : fs::directory_iterator(CartellaTemp()))
            n += v.path().filename().string().rfind("ConvHtml-", 0) == 0;
        return n;
    }
};

// ---- Storing and reading pictures ------------------------------------------------

TEST_F(ModNBImmaginiTest, StoredPictureTypeComesFromTheNameOrTheData) {
    // PNG data in a .dis file stores "png", and data starting with "BM" stores "bmp". Unrecognised
    // data keeps the extension, "dis". Any other extension is stored as written, and a name with
    // no extension stores "". BitMap always holds the file's bytes unchanged.
    const std::string png = Png(8, 8);
    struct Caso {
        std::string nome, dati, tipo;
    };
    const Caso casi[] = {
        {"foto.dis", png, "png"},
        {"foto.DIS", std::string("BM") + std::string(80, '\1'), "bmp"},
        {"ignoto.dis", std::string(80, 'z'), "dis"},
        {"foto.Jpeg", png, "Jpeg"},  // the extension as written
        {"senza", png, ""},
    };
    Apri();
    // The SQL doubles the quote, so the stored code is P'1; that same text is passed to
    // CaricaImmagineSuDB.
    Sql("insert into composti (Codice, Modello) values ('P''1', '_')");
    for (const Caso& c : casi) {
        const std::string file = Scrivi(Cartella() + "img/" + c.nome, c.dati);
        EXPECT_TRUE(dm_->CaricaImmagineSuDB("P'1", file)) << c.nome;
        EXPECT_THAT(Valori("select TipoBitMap from composti"), ElementsAre(c.tipo)) << c.nome;
        EXPECT_THAT(Valori("select BitMap from composti"), ElementsAre(c.dati)) << c.nome;
    }
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(ModNBImmaginiTest, OlderListsStoreNoPictureType) {
    // A version 13 list leaves TipoBitMap NULL but still stores the bytes.
    Apri(13);
    Sql("insert into composti (Codice, Modello) values ('P', '_')");
    const std::string png = Png(8, 8);
    EXPECT_TRUE(dm_->CaricaImmagineSuDB("P", Scrivi(Cartella() + "p.dis", png)));
    EXPECT_THAT(Valori("select TipoBitMap from composti"), ElementsAre("NULL"));
    EXPECT_THAT(Valori("select BitMap from composti"), ElementsAre(png));
}

TEST_F(ModNBImmaginiTest, MissingPictureFileThrows) {
    Apri();
    EXPECT_ANY_THROW(dm_->CaricaImmagineSuDB("P", Cartella() + "manca.png"));
}

// With versions 19 and 23 and a preferred version "V2", the 16-pixel picture from immagini is
// used. The V1 row has a NULL image and falls back to the compound's 8-pixel picture, as does an
// empty preference. Version 18 ignores immagini. Each case removes the file and drops dm_ so that
// it builds its own list.
TEST_F(ModNBImmaginiTest, PreferredVersionFallsBackToTheCompoundPicture) {
    struct Caso {
        int versione;
        std::string preferita;
        int larghezza;  // 8: the compound's picture, 16: the versioned one
    };
    const Caso casi[] = {{23, "V2", 16}, {19, "V2", 16}, {23, "V1", 8}, {23, "", 8}, {18, "V2", 8}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::to_string(c.versione) + " " + c.preferita);
        fs::remove(file_);
        Apri(c.versione);
        dm_->m_versioneimmagine = c.preferita;
        Sql("insert into composti (Codice, Modello, BitMap) values ('C''1', '_', " + Esadecimale(Png(8, 8)) + ");"
            "insert into immagini (Codice, Versione, Immagine) values ('C''1', 'V2', " + Esadecimale(Png(16, 16)) +
            "), ('C''1', 'V1', NULL)");
        auto img = dm_->GetImageDB("C'1");
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->tipo(), imdbPNG);
        EXPECT_EQ(img->Picture().Width(), c.larghezza);
        EXPECT_EQ(dm_->GetImageDB("nessuno"), nullptr);
        dm_.reset();
    }
}

TEST_F(ModNBImmaginiTest, CompoundWithoutUsablePictureGivesAnEmptyControl) {
    Apri();
    Sql("insert into composti (Codice, Modello, BitMap) values ('N', '_', NULL), ('R', '_', " +
        Esadecimale("\x89PNG\r\n\x1a\n" + std::string(100, '\7')) + ")");
    for (const char* cod : {"N", "R"}) {
        auto img = dm_->GetImageDB(cod);
        ASSERT_NE(img, nullptr) << cod;
        EXPECT_EQ(img->tipo(), imdbNone) << cod;
    }
}

TEST_F(ModNBImmaginiTest, HtmlPictureOnlyWhenPresent) {
    Apri();
    Sql("insert into infcomp (Codice, Modello, BitMapHtml) values ('H', '_', " + Esadecimale(Png(8, 8)) +
        "), ('N', '_', NULL)");
    auto img = dm_->GetImageDBHtml("H");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->tipo(), imdbPNG);
    EXPECT_EQ(dm_->GetImageDBHtml("N"), nullptr);
    EXPECT_EQ(dm_->GetImageDBHtml("nessuno"), nullptr);
    // A list never brought to the current structure lacks the column.
    Sql("alter table infcomp drop column BitMapHtml");
    EXPECT_EQ(dm_->GetImageDBHtml("H"), nullptr);
    EXPECT_TRUE(dialoghi_.Completo());
}

// ---- The converter ---------------------------------------------------------------------

TEST_F(ModNBImmaginiTest, ConverterOutcomes) {
    // The input path holds a space and a quote. The output path is the input path plus "out.dis".
    // The script receives the converter folder as $1, the input as $2 and the output as $3, as the
    // success case shows by writing $1 into the output.
    const std::string ingresso = Scrivi(Cartella() + "lavoro/a b'c.dis", "picture");
    const std::string uscita = ingresso + "out.dis";
    struct Caso {
        const char* nome;
        std::string script;  // empty: no converter
        bool vecchiaUscita;  // a stale output file is there before the run
        bool riuscita;
    };
    // Any failure, including a non-zero exit after writing the output, leaves no output file and
    // returns "". With messages on, a missing converter and a failed run post different texts.
    const Caso casi[] = {
        {"missing converter", "", false, false},
        {"no output", "exit 0", false, false},
        {"non-zero exit, stale output", "exit 3", true, false},
        {"non-zero exit after writing", "cp \"$2\" \"$3\"; exit 1", false, false},
        {"stale output, converter writes none", "exit 0", true, false},
        {"success", "printf '%s|' \"$1\" > \"$3\"; cat \"$2\" >> \"$3\"", true, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.script.empty())
            SenzaConvertitore();
        else
            Convertitore(c.script);
        if (c.vecchiaUscita) Scrivi(uscita, "stale");
        for (bool conMessaggi : {false, true}) {
            // The first pass removed the stale file, so it is written again for the pass with
            // messages.
            if (conMessaggi && c.vecchiaUscita) Scrivi(uscita, "stale");
            if (conMessaggi && !c.riuscita)
                dialoghi_.AttendiMessaggio(c.script.empty() ? "Convertitore immagini non presente"
                                                            : "Conversione immagine fallita");
            const std::string r = ConvertiImmagineHtml(ingresso, conMessaggi);
            if (c.riuscita) {
                EXPECT_EQ(r, uscita);
                EXPECT_EQ(Leggi(uscita), CartellaConvertitoreHtml() + "|picture");
            } else {
                EXPECT_EQ(r, "");
                EXPECT_FALSE(fs::exists(uscita));
            }
            EXPECT_TRUE(dialoghi_.Completo()) << conMessaggi;
        }
        // Removes the output so that the next case starts without it.
        fs::remove(uscita);
    }
}

// EseguiEAttendi returns the program's exit code, or -1 when the program cannot be run.
TEST_F(ModNBImmaginiTest, WaitAnswersTheExitCode) {
    const std::string script = Scrivi(Cartella() + "esce.sh", "#!/bin/sh\nexit \"$1\"\n");
    ::chmod(script.c_str(), 0755);
    EXPECT_EQ(EseguiEAttendi({script, "7"}), 7);
    EXPECT_EQ(EseguiEAttendi({script, "0"}), 0);
    EXPECT_EQ(EseguiEAttendi({Cartella() + "manca.sh"}), -1);
}

TEST_F(ModNBImmaginiTest, CompoundPictureBecomesItsHtmlPicture) {
    Apri();
    const std::string png = Png(8, 8);
    Sql("insert into composti (Codice, Modello, BitMap) values ('A''B C', '_', " + Esadecimale(png) +
        "), ('D', '_', " + Esadecimale(png) + ");"
        "insert into infcomp (Codice, Modello, Azioni) values ('D', '_', 'az')");
    // The converter writes "HTML:" followed by the input bytes, so the stored value shows the
    // conversion ran.
    Convertitore("{ printf 'HTML:'; cat \"$2\"; } > \"$3\"");

    dialoghi_.AttendiMessaggio("Conversione completata");
    // A missing infcomp row is created, with Modello "_". "Conversione completata" is shown only
    // when messages are on.
    EXPECT_TRUE(ConvertiImmaginiCompostiHtml(dm_->GetDatabase(), "A'B C", true));
    EXPECT_THAT(Valori("select BitMapHtml from infcomp where Codice = 'A''B C'"), ElementsAre("HTML:" + png));
    EXPECT_THAT(Valori("select Modello from infcomp where Codice = 'A''B C'"), ElementsAre("_"));

    // An existing row keeps its other fields.
    EXPECT_TRUE(ConvertiImmaginiCompostiHtml(dm_->GetDatabase(), "D", false));
    EXPECT_THAT(Valori("select Azioni || '|' || BitMapHtml from infcomp where Codice = 'D'"),
                ElementsAre("az|HTML:" + png));
    EXPECT_EQ(CartelleLavoro(), 0);
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(ModNBImmaginiTest, ConversionFailures) {
    Apri();
    Sql("insert into composti (Codice, Modello, BitMap) values ('P', '_', " + Esadecimale(Png(8, 8)) +
        "), ('N', '_', NULL)");
    Convertitore("exit 0");

    // No picture: false, silently, even with messages.
    EXPECT_FALSE(ConvertiImmaginiCompostiHtml(dm_->GetDatabase(), "N", true));
    EXPECT_FALSE(ConvertiImmaginiCompostiHtml(dm_->GetDatabase(), "nessuno", true));
    EXPECT_TRUE(dialoghi_.Completo());

    // The converter fails: reported by the converter and by the conversion.
    dialoghi_.AttendiMessaggio("Conversione immagine fallita").AttendiMessaggio("Conversione immagine fallita");
    EXPECT_FALSE(ConvertiImmaginiCompostiHtml(dm_->GetDatabase(), "P", true));
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_FALSE(ConvertiImmaginiCompostiHtml(dm_->GetDatabase(), "P", false));
    EXPECT_THAT(Valori("select count(*) from infcomp"), ElementsAre("0"));
    EXPECT_EQ(CartelleLavoro(), 0);

    // A list without the HTML column.
    Convertitore("cp \"$2\" \"$3\"");
    Sql("alter table infcomp drop column BitMapHtml");
    // Once the column is dropped, a working converter still fails, with the structure message.
    dialoghi_.AttendiMessaggio("Stuttura tabelle non aggiornata");
    EXPECT_FALSE(ConvertiImmaginiCompostiHtml(dm_->GetDatabase(), "P", true));
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_THAT(Testi(), ::testing::Contains("Stuttura tabelle non aggiornata"));
}

}  // namespace
