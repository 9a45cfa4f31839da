// The pictures page and the body editor offscreen: a picture loaded from a
// file into a record shows in the picture box; a body changed and saved in
// the body editor reads back from the list.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "EditorFixture.h"
#include "browser/CatturaComposti.h"
#include "foundation/ImageDBWidget.h"
#include "ui/editor/EditCmp.h"
#include "ui/editor/ImmaginiEditor.h"
#include "ui/editor/PagineImmagini.h"
#include "ui/editor/PrelievoComposti.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using Tipo = DialoghiScriptati::Tipo;

QAction* Voce(QMenu* menu, const QString& testo) {
    for (QAction* a : menu->actions())
        if (a->text() == testo) return a;
    return nullptr;
}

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

    const std::string file = cartella + "foto.png";
    Scrivi(file, Png(60, 30));
    dialoghi.Attendi({Tipo::ApriFile, "immagine", Risposta::Ok, true, file});
    QAction* voce = Voce(pagina.MenuImmagine(), "Preleva immagine da file");
    ASSERT_NE(voce, nullptr);
    voce->trigger();

    const TImageDB& box = pagina.Riquadro()->Modello();
    EXPECT_EQ(box.tipo(), imdbPNG);
    EXPECT_EQ(box.Picture().Width(), 60);
    EXPECT_EQ(pagina.Riquadro()->width(), 200);
    EXPECT_EQ(pagina.Riquadro()->height(), 100);
    EXPECT_THAT(Valori("select BitMap from composti where Codice='C1'"), ElementsAre(Leggi(file)));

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
    TPrelievoComposti prelievo(*dm, *logica);
    TEditCmp editor;
    editor.SettaChiamaSuSalva([&](const std::string& t) { prelievo.SalvaCorpo({"C1"}, t); });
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

}  // namespace
}  // namespace sorvi::prova
