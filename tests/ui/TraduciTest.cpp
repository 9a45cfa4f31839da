/*
 * Tests text translation against a SQLite language database. TraduciTesto builds a key from a
 * section and the text cleaned of its accelerator and quotes, and it answers from the msg_N
 * column, where N is the position the lingue table gives to the language set under [Translate] in
 * the host's settings file. Each test gets its own folder, and SetUp points both the language
 * folder and the settings hook at it. An open translator keeps its language until
 * LiberaTraduttore, so Lingua frees it after rewriting the file. Further tests cover TraduciForm
 * walking a dialog's widgets, classes registered by name, a database left unchanged, and Qt's own
 * button texts.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/DialoghiQt.h"
#include "foundation/ULingueMot.h"
#include "foundation/UnitTraduciMdb.h"
#include "ui/TraduciForm.h"
#include "platform/Dialoghi.h"
#include "platform/DialoghiScriptati.h"
#include "tests/support/CartellaProva.h"

namespace fs = std::filesystem;
using namespace sorvi;

// A label subclass under its own class name: TraduciForm leaves it alone
// unless its class is registered.
class EtichettaSpeciale : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

namespace {

// A fresh folder per test holding the language database and the host's
// settings file; the translator is freed and the hooks put back afterwards.
class TraduciTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path ends in a slash, so the file names below are simply appended.
        cartella_ = cartellaProva_.Percorso() + "/";
        test::ImpostaCartellaLingue(cartella_);
        // The hook answers a path inside this test's folder; passing nullptr removes it, as
        // TearDown and NoHostSettingsFile do.
        ImpostaFileIniHost([this] { return cartella_ + "host.ini"; });
        Lingua("en");
    }
    void TearDown() override {
        // The translator is freed first, so the next test's first look-up opens its own folder's
        // database rather than this one.
        LiberaTraduttore();
        test::ImpostaCartellaLingue("");
        ImpostaFileIniHost(nullptr);
    }

    void Lingua(const std::string& codice) {
        // Rewrites host.ini in full, then frees the translator, because the open one keeps its
        // language until freed (FreeingReopensWithTheNewLanguage).
        std::ofstream(cartella_ + "host.ini") << "[Translate]\nLanguage=" << codice << "\n";
        LiberaTraduttore();
    }

    std::string FileDb() const { return cartella_ + "SorviLang.sqlite"; }

    // The language database: Italian in msg_1, English in msg_2.
    void CreaDb(const std::string& righe) {
        sqlite3* db = nullptr;
        // sqlite3_open creates the file when it is missing; the tests that want no database simply
        // never call this.
        ASSERT_EQ(sqlite3_open(FileDb().c_str(), &db), SQLITE_OK);
        // Three languages: 'it' and 'en' map to msg_1 and msg_2, while 'xx' maps to position 7,
        // which has no msg_7 column.
        const std::string sql =
            "CREATE TABLE lingue (cod_lingua TEXT, pos_lingua INTEGER);"
            "INSERT INTO lingue VALUES ('it', 1), ('en', 2), ('xx', 7);"
            "CREATE TABLE righe_msg (cod_msg TEXT, msg_1 TEXT, msg_2 TEXT);" +
            righe;
        char* err = nullptr;
        // The error text is printed on failure; sqlite3_free does nothing when err stays null.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    void CreaDbStandard() {
        // Each row probes one cleaning rule: a key padded with blanks, a padded translation, a
        // doubled SQL quote that stores L'elenco, a blank and a NULL translation, and a non-ASCII
        // key.
        CreaDb(
            "INSERT INTO righe_msg VALUES"
            " (' MSG.Apri ', 'Apri', '  Open  '),"
            " ('MSG.Lelenco', 'L''elenco', 'The list'),"
            " ('MSG.Vuoto', 'Vuoto', '   '),"
            " ('MSG.Nullo', 'Nullo', NULL),"
            " ('MSG.Caffè', 'Caffè', 'Coffee');");
    }

    sorvi::prova::CartellaProva cartellaProva_;
    std::string cartella_;
};

TEST_F(TraduciTest, HitsAndMisses) {
    CreaDbStandard();
    struct Caso {
        const char* sezione;
        const char* testo;
        const char* atteso;
    };
    const Caso casi[] = {
        {"MSG", "&Apri", "Open"},              // accelerator removed before the look-up; result trimmed
        {"MSG", "Apri", "Open"},
        {"MSG", "L'\"elenco\"", "The list"},   // quotes removed from the key
        {"MSG", "Caffè", "Coffee"},
        {"MSG", "Vuoto", "Vuoto"},             // blank translation: the text
        {"MSG", "Nullo", "Nullo"},
        {"MSG", "&Chiudi", "Chiudi"},          // miss: the cleaned text
        {"Altro", "Apri", "Apri"},             // another section
        {"MSG", "", ""},
    };
    // Worked example: "&Apri" loses its accelerator, the key MSG.Apri matches the stored '
    // MSG.Apri ' once trimmed, and '  Open  ' comes back as "Open". A blank or NULL translation, a
    // miss, or another section each give back the cleaned text.
    for (const auto& c : casi) EXPECT_EQ(TraduciTesto(c.sezione, c.testo), c.atteso) << c.testo;
    EXPECT_TRUE(GetTraduttore().IsAttivo());
    // English sits at position 2 in lingue, so answers come from msg_2.
    EXPECT_EQ(GetTraduttore().Pos(), 2);
    EXPECT_EQ(GetTraduttore().Traduci("MSG.Apri", "def"), "Open");
    EXPECT_EQ(GetTraduttore().Traduci("  MSG.Apri", "def"), "Open");  // keys compared trimmed
    // Traduci takes a full key and answers its second argument on a miss.
    EXPECT_EQ(GetTraduttore().Traduci("MSG.Nessuno", "def"), "def");
}

TEST_F(TraduciTest, InactiveTranslatorLeavesTextsCleaned) {
    struct Caso {
        const char* nome;
        bool conDb;
        const char* lingua;
    };
    const Caso casi[] = {
        {"no database", false, "en"},
        {"empty language", true, ""},
        {"language not in the database", true, "de"},
        {"a quote in the language code", true, "en' OR '1'='1"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Each case deletes the database first, so a file left by an earlier case cannot make the
        // translator active.
        fs::remove(FileDb());
        if (c.conDb) CreaDbStandard();
        Lingua(c.lingua);
        EXPECT_EQ(TraduciTesto("MSG", "&Apri"), "Apri");
        EXPECT_FALSE(GetTraduttore().IsAttivo());
        // A look-up with no database must not create an empty one.
        EXPECT_EQ(fs::exists(FileDb()), c.conDb);  // never created
    }
}

TEST_F(TraduciTest, DamagedDatabase) {
    // The connection layer may tell the user; the texts stay untranslated.
    DialoghiScriptati dialoghi;
    // The file holds plain text rather than SQLite, so the translator finds no usable database and
    // stays off.
    std::ofstream(FileDb()) << "not a database";
    EXPECT_EQ(TraduciTesto("MSG", "&Apri"), "Apri");
    EXPECT_FALSE(GetTraduttore().IsAttivo());
}

TEST_F(TraduciTest, NoHostSettingsFile) {
    CreaDbStandard();
    // The hook is removed after SetUp set it, and the translator is freed so the next look-up
    // finds no language to read.
    ImpostaFileIniHost(nullptr);
    LiberaTraduttore();
    EXPECT_EQ(TraduciTesto("MSG", "Apri"), "Apri");
    EXPECT_FALSE(GetTraduttore().IsAttivo());
}

TEST_F(TraduciTest, LanguageWithoutColumnAnswersTheDefault) {
    CreaDbStandard();
    Lingua("xx");  // position 7: no msg_7 column
    EXPECT_EQ(TraduciTesto("MSG", "Apri"), "Apri");
}

TEST_F(TraduciTest, FreeingReopensWithTheNewLanguage) {
    CreaDbStandard();
    EXPECT_EQ(TraduciTesto("MSG", "L'elenco"), "The list");
    // Switching host.ini to Italian without freeing leaves the English translator in use.
    std::ofstream(cartella_ + "host.ini") << "[Translate]\nLanguage=it\n";
    EXPECT_EQ(TraduciTesto("MSG", "L'elenco"), "The list");  // kept until freed
    LiberaTraduttore();
    // After freeing, Italian is read, and msg_1 holds L'elenco itself.
    EXPECT_EQ(TraduciTesto("MSG", "L'elenco"), "L'elenco");
}

TEST_F(TraduciTest, DatabaseIsNotChanged) {
    CreaDbStandard();
    // Time and size are taken before the look-up to show that opening and freeing leave the file
    // untouched.
    const auto prima = fs::last_write_time(FileDb());
    const auto dimensione = fs::file_size(FileDb());
    EXPECT_EQ(TraduciTesto("MSG", "Apri"), "Open");
    LiberaTraduttore();
    EXPECT_EQ(fs::last_write_time(FileDb()), prima);
    EXPECT_EQ(fs::file_size(FileDb()), dimensione);
    // No side file of SQLite's rollback journal or WAL mode may remain either.
    for (const char* coda : {"-journal", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(FileDb() + coda)) << coda;
}

TEST_F(TraduciTest, Form) {
    AssicuraApplicazione();
    // Only English is filled in. Keys are the form's objectName, a dot and the cleaned text, so
    // "&Nome:" is looked up as FormProva.Nome: with its colon kept.
    CreaDb(
        "INSERT INTO righe_msg (cod_msg, msg_2) VALUES"
        " ('FormProva.Titolo', 'Title'), ('FormProva.Nome:', 'Name:'), ('FormProva.Apri', 'Open'),"
        " ('FormProva.Apri il file', 'Open the file'), ('FormProva.Strumento', 'Tool'),"
        " ('FormProva.Suggerimento', 'Hint'), ('FormProva.Attivo', 'Active'), ('FormProva.Gruppo', 'Group'),"
        " ('FormProva.File', 'File'), ('FormProva.Esci', 'Exit'), ('FormProva.Codice', 'Code'),"
        " ('FormProva.Descrizione', 'Description'), ('FormProva.Generale', 'General'),"
        " ('FormProva.Altro', 'Other'), ('FormProva.Speciale', 'Special'), ('FormProva.Scelta', 'Choice'),"
        " ('FormProva.Testo', 'Text');");

    QDialog form;
    form.setObjectName("FormProva");
    form.setWindowTitle("&Titolo");
    auto* etichetta = new QLabel("&Nome:", &form);
    auto* apri = new QPushButton("&Apri", &form);
    apri->setToolTip("Apri il file");
    // There is no row for Sconosciuto and no tooltip is set, so the text must stay as it is and
    // the tooltip empty.
    auto* senzaSugg = new QPushButton("Sconosciuto", &form);
    auto* strumento = new QToolButton(&form);
    strumento->setText("Strumento");
    strumento->setToolTip("Suggerimento");
    auto* gruppo = new QGroupBox("Gruppo", &form);
    auto* attivo = new QCheckBox("&Attivo", gruppo);  // nested: still the form's
    auto* menu = new QMenu("&File", &form);
    QAction* esci = menu->addAction("&Esci");
    auto* albero = new QTreeWidget(&form);
    albero->setHeaderLabels({"Codice", "Descrizione"});
    auto* schede = new QTabWidget(&form);
    schede->addTab(new QWidget, "&Generale");
    schede->addTab(new QWidget, "Altro");
    // Q_OBJECT gives this label its own class name, which TraduciForm does not know, so it is not
    // handled as a QLabel.
    auto* speciale = new EtichettaSpeciale("Speciale", &form);
    auto* scelta = new QRadioButton("Scelta", &form);
    auto* testo = new QLineEdit("Testo", &form);

    TraduciForm(form);

    EXPECT_EQ(form.windowTitle(), "Title");
    EXPECT_EQ(etichetta->text(), "Name:");
    EXPECT_EQ(apri->text(), "Open");
    EXPECT_EQ(apri->toolTip(), "Open the file");
    EXPECT_EQ(senzaSugg->text(), "Sconosciuto");
    EXPECT_EQ(senzaSugg->toolTip(), "");
    EXPECT_EQ(strumento->text(), "Tool");
    EXPECT_EQ(strumento->toolTip(), "Hint");
    EXPECT_EQ(gruppo->title(), "Group");
    EXPECT_EQ(attivo->text(), "Active");
    EXPECT_EQ(menu->title(), "File");
    EXPECT_EQ(esci->text(), "Exit");
    EXPECT_EQ(albero->headerItem()->text(0), "Code");
    EXPECT_EQ(albero->headerItem()->text(1), "Description");
    EXPECT_EQ(schede->tabText(0), "General");
    EXPECT_EQ(schede->tabText(1), "Other");
    EXPECT_EQ(speciale->text(), "Speciale");  // a subclass under its own name
    EXPECT_EQ(scelta->text(), "Scelta");      // a class not in the table
    EXPECT_EQ(testo->text(), "Testo");

    // Registers a handler for that class name; the callback gets the object and a function that
    // translates one text, so the second TraduciForm reaches the label.
    RegistraClasseTraducibile("EtichettaSpeciale", [](QObject& o, const std::function<QString(const QString&)>& tr) {
        auto& e = static_cast<EtichettaSpeciale&>(o);
        e.setText(tr(e.text()));
    });
    TraduciForm(form);
    EXPECT_EQ(speciale->text(), "Special");
    // Passing nullptr removes the registration, so it does not carry into later tests.
    RegistraClasseTraducibile("EtichettaSpeciale", nullptr);
}

TEST_F(TraduciTest, FormWithoutTranslationsLosesAccelerators) {
    AssicuraApplicazione();
    // No database is created here, so nothing translates, but texts are still cleaned: "&Apri
    // \"file\"" becomes "Apri file".
    QDialog form;
    form.setObjectName("FormVuota");
    form.setWindowTitle("Finestra");
    auto* apri = new QPushButton("&Apri \"file\"", &form);
    TraduciForm(form);
    EXPECT_EQ(form.windowTitle(), "Finestra");
    EXPECT_EQ(apri->text(), "Apri file");
}

// Every window the library opens (through the gate PuoMostrare) has Qt's own
// texts in the interface language: Italian when none is set, as the
// program's own texts.
TEST_F(TraduciTest, QtsOwnTextsInTheInterfaceLanguage) {
    struct Caso {
        const char* lingua;
        const char* annulla;
        const char* si;
    };
    // An empty language gives Italian, the same as 'it'.
    for (const Caso& c : {Caso{"", "Annulla", "Sì"}, Caso{"it", "Annulla", "Sì"}, Caso{"en", "Cancel", "Yes"}}) {
        Lingua(c.lingua);
        // PuoMostrare calls AssicuraApplicazione, which loads Qt's translations for the language
        // just written.
        ASSERT_TRUE(PuoMostrare("Prova"));
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Accelerators are removed before comparing, since Qt's button texts may carry one.
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), QString::fromUtf8(c.annulla)) << c.lingua;
        EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QString::fromUtf8(c.si)) << c.lingua;
    }
}

}  // namespace

#include "TraduciTest.moc"
