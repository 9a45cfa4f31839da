// Windows on a usual display (the test screen, 1280x1024): each opens wholly
// inside the screen, a place saved on another screen included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include "tests/editor/EditorFixture.h"
#include "ui/PosizioneForm.h"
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

}  // namespace
}  // namespace sorvi::prova
