// Windows on a usual display (the test screen, 1280x1024): each opens wholly inside
// the screen, a place saved on another screen included; message boxes fit the
// screen whatever code or path they quote; input boxes have room for their
// caption and a code; a box without a caption of its own shows the product's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

#include "tests/editor/EditorFixture.h"
#include "ui/DialoghiQt.h"
#include "ui/PosizioneForm.h"
#include "ui/TestoQt.h"
#include "ui/editor/EditCmp.h"

namespace sorvi::prova {
namespace {

const QRect Schermo(0, 0, 1280, 1024);

::testing::AssertionResult Dentro(const QWidget& w) {
    const QRect f = w.frameGeometry();
    if (Schermo.contains(f)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << w.windowTitle().toStdString() << " at " << f.x() << "," << f.y() << " "
                                         << f.width() << "x" << f.height();
}

void Attendi() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TEST(DentroArea, MovesAFrameInsideAndCutsItToTheArea) {
    const QRect area(0, 0, 1280, 1024), spostata(100, 50, 800, 600);
    const struct {
        QRect cornice, in, atteso;
    } casi[] = {
        {{100, 100, 642, 505}, area, {100, 100, 642, 505}},     // fits: stays
        {{2, 559, 642, 505}, area, {2, 519, 642, 505}},         // past the bottom
        {{900, -30, 642, 505}, area, {638, 0, 642, 505}},       // past the right and the top
        {{300, 400, 1600, 1200}, area, {0, 0, 1280, 1024}},     // larger than the screen
        {{0, 0, 200, 100}, spostata, {100, 50, 200, 100}},      // a screen that does not start at 0,0
        {{850, 600, 200, 100}, spostata, {700, 550, 200, 100}},
    };
    for (const auto& c : casi) EXPECT_EQ(DentroArea(c.cornice, c.in), c.atteso) << c.cornice.x() << "," << c.cornice.y();
}

class FinestreNelloSchermo : public EditorAperto {
protected:
    void SetUp() override {
        EditorAperto::SetUp();
        ASSERT_EQ(form->screen()->availableGeometry(), Schermo) << "not on the test's screen";
    }
    // The editor shown again, with what sezione holds now in the settings file.
    void Riapri(const char* sezione, int top, int left, int larghezza, int altezza) {
        form->hide();
        TIniFile& ini = GetIniFile();
        ini.WriteInteger(sezione, "Top", top);
        ini.WriteInteger(sezione, "Left", left);
        ini.WriteInteger(sezione, "Width", larghezza);
        ini.WriteInteger(sezione, "Height", altezza);
        ASSERT_TRUE(showSorviLess());
        Attendi();
    }
};

// The editor and its body editor: a place saved on a larger screen is
// brought inside, smaller where it must be; a body editor never placed opens
// over its editor, moved up into the screen when the editor is low on it.
TEST_F(FinestreNelloSchermo, EditorAndBodyEditorOpenInsideTheScreen) {
    Riapri("FormEdit", 300, 400, 1600, 1200);
    EXPECT_TRUE(Dentro(*form));

    Riapri("FormEdit", 700, 500, 700, 300);
    ASSERT_TRUE(Dentro(*form));
    form->ApriEditorCorpi();
    Attendi();
    auto* corpo = form->findChild<TEditCmp*>();
    ASSERT_NE(corpo, nullptr);
    ASSERT_TRUE(corpo->isVisible());
    EXPECT_TRUE(Dentro(*corpo));
    EXPECT_NEAR(corpo->frameGeometry().center().x(), form->frameGeometry().center().x(), 1);
    EXPECT_EQ(corpo->frameGeometry().bottom(), Schermo.bottom());

    // Its own place, saved on a larger screen.
    corpo->hide();
    TIniFile& ini = GetIniFile();
    for (auto [chiave, valore] : {std::pair{"Top", 600}, {"Left", 700}, {"Width", 900}, {"Height", 600}})
        ini.WriteInteger("TEditCmp", chiave, valore);
    form->ApriEditorCorpi();
    Attendi();
    EXPECT_TRUE(Dentro(*corpo));
    EXPECT_EQ(corpo->size(), QSize(900, 600));
}

// A message quoting a long code or path: the words wrap or are shortened in
// their middle, and the box with all its text fits the screen. Of a text
// taller than the screen allows, the box shows its start, and the whole under
// its details. The caption of a box without one is the product's.
TEST(CasellaMessaggio, LongCodesAndPathsFitTheBoxAndTheBoxTheScreen) {
    AssicuraApplicazione();
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), Schermo);
    const std::string codice(120, 'L');
    const std::string percorso = "/home/utente/listini/" + std::string(900, 'p') + "/listino.sqlite";
    std::string righe, prosa;
    for (int i = 1; i <= 300; ++i) righe += "Riga " + std::to_string(i) + " del resoconto\n";
    for (int i = 1; i <= 3000; ++i) prosa += "parola" + std::to_string(i) + " ";
    const struct {
        std::string testo;
        const char* mostra;  // a part of the text the box must show
        bool dettagli;       // the whole text under the details
    } casi[] = {
        {"Errore su record " + codice + "\nImpossibile scrivere il file", codice.c_str(), false},
        {"Impossibile scrivere il file " + percorso, "listino.sqlite", false},
        {righe, "Riga 1 del resoconto", true},
        {prosa, "parola1 parola2", true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.mostra);
        const auto box = CasellaMessaggio("", c.testo, IconaDialogo::Errore, Pulsanti::Ok, nullptr);
        box->show();
        Attendi();
        EXPECT_EQ(box->windowTitle(), "Sorvi");
        EXPECT_TRUE(Dentro(*box));
        const auto* etichetta = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(etichetta, nullptr);
        const QRect usata = etichetta->fontMetrics().boundingRect(QRect(0, 0, etichetta->width(), 1 << 24),
                                                                  Qt::TextWordWrap, etichetta->text());
        EXPECT_LE(usata.width(), etichetta->width()) << "the text runs past the box's edge";
        EXPECT_LE(usata.height(), etichetta->height());
        EXPECT_TRUE(etichetta->text().remove(QChar(0x200B)).contains(QString::fromStdString(c.mostra)));
        EXPECT_EQ(box->detailedText().toStdString(), c.dettagli ? c.testo : std::string());
    }
}

// A message quotes outside text (a code, a path, a database's reason) as it
// stands: what looks like markup is shown, never taken as formatting.
TEST(CasellaMessaggio, QuotedTextIsShownAsWritten) {
    AssicuraApplicazione();
    for (const std::string testo : {"Errore su record <b>A1</b>", "Impossibile aprire /dati/<dir>/l.sqlite",
                                    "Riga &lt;3&gt; non valida"}) {
        SCOPED_TRACE(testo);
        const auto box = CasellaMessaggio("", testo, IconaDialogo::Errore, Pulsanti::Ok, nullptr);
        const auto* etichetta = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(etichetta, nullptr);
        const bool formattato = etichetta->textFormat() == Qt::RichText ||
                                (etichetta->textFormat() == Qt::AutoText && Qt::mightBeRichText(etichetta->text()));
        EXPECT_FALSE(formattato);
        EXPECT_EQ(etichetta->text().remove(QChar(0x200B)).toStdString(), testo);
    }
    // A path below a folder the host names in its own 8-bit letters shows
    // those letters beside the program's UTF-8 text.
    const auto box = CasellaMessaggio("", "Impossibile salvare /conf\xE8/pref_Perch\xC3\xA9", IconaDialogo::Errore,
                                      Pulsanti::Ok, nullptr);
    const auto* etichetta = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(etichetta, nullptr);
    EXPECT_EQ(etichetta->text().remove(QChar(0x200B)), QString::fromUtf8("Impossibile salvare /conf\u00e8/pref_Perch\u00e9"));
}

// Trees and lists show a text quoting the host's 8-bit bytes with its
// letters too, a text cut for display included.
TEST(TestoQt, HostBytesShowAsTheirLettersWholeOrCut) {
    const std::string lungo = "conf\xE8/" + std::string(400, 'a');
    EXPECT_EQ(Q("conf\xE8/Caff\xC3\xA8"), QString::fromUtf8("conf\u00e8/Caff\u00e8"));
    const QString mostrato = QMostrato(lungo);
    EXPECT_TRUE(mostrato.startsWith(QString::fromUtf8("conf\u00e8/aaa"))) << mostrato.left(10).toStdString();
    EXPECT_TRUE(mostrato.endsWith(QChar(0x2026)));
    EXPECT_FALSE(mostrato.contains(QChar(0xFFFD)));
}

// Every input box the seam shows: its caption whole on a title bar (beside
// the window's icon and buttons, about 100 pixels) and room for a code of 30
// characters in its field. An empty caption is the product's.
TEST(CasellaInput, RoomForTheCaptionAndACode) {
    AssicuraApplicazione();
    const QString codice = "ARMADIO-SCORREVOLE-2-ANTE-2400";
    ASSERT_EQ(codice.size(), 30);
    for (const char* titolo : {"Crea Composto vuoto", "Duplica Composto", "Nuovo caratteristica sul gruppo Cucine componibili", ""}) {
        SCOPED_TRACE(titolo);
        const auto box = CasellaInput(titolo, "Inserire nuovo codice", "", nullptr);
        box->show();
        Attendi();
        EXPECT_EQ(box->windowTitle(), *titolo ? QString(titolo) : QString("Sorvi"));
        EXPECT_TRUE(Dentro(*box));
        QFont f = QApplication::font("QMdiSubWindowTitleBar");
        f.setBold(true);
        EXPECT_GE(box->width(), QFontMetrics(f).horizontalAdvance(box->windowTitle()) + 100);
        const auto* campo = box->findChild<QLineEdit*>();
        ASSERT_NE(campo, nullptr);
        EXPECT_GT(campo->width(), campo->fontMetrics().horizontalAdvance(codice) + 8) << "frame and inner margins";
    }
}

}  // namespace
}  // namespace sorvi::prova
