/*
 * Tests how a widget's saved position and size are read from and written to an ini section.
 * Reading keeps the form where it is unless the stored values pass their checks: Top and Left
 * above zero, and, only when sizes are asked for, Height and Width above ten. Whatever is accepted
 * is moved, and cut where needed, so the frame lies inside the screen's available area. Saving
 * writes Top and Left from the widget's position, and Height and Width only when asked.
 */
#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "ui/DialoghiQt.h"
#include "ui/PosizioneForm.h"
#include "platform/Dialoghi.h"
#include "tests/support/CartellaProva.h"

using namespace sorvi;
using sorvi::prova::CartellaProva;

namespace {

// The fixture starts every test with the form shown at 30,40 and sized 200x100, which is the place
// that ignored values leave untouched.
class PosizioneForm : public ::testing::Test {
protected:
    void SetUp() override {
        form.resize(200, 100);
        form.move(30, 40);
        form.show();  // framed: its edges are where it is seen
        ASSERT_NE(form.screen(), nullptr);
        schermo = form.screen()->availableGeometry();
    }
    // Members are built in declaration order, so the application exists before form is built; dir
    // also comes before the ini file that lives in it.
    bool app = (AssicuraApplicazione(), true);  // before any widget
    CartellaProva dir;
    TIniFile ini{dir.File("sorvi.ini")};
    QWidget form;
    QRect schermo;
};

}  // namespace

TEST_F(PosizioneForm, StoredPositionInsideScreenIsUsed) {
    ini.WriteInteger("FormEdit", "Top", 50);
    ini.WriteInteger("FormEdit", "Left", 60);
    LeggiPosizioneForm(ini, "FormEdit", form, false);
    EXPECT_EQ(form.pos(), QPoint(60, 50));
    EXPECT_EQ(form.size(), QSize(200, 100));
}

// A zero in either Top or Left counts as nothing stored, the same as a negative value.
TEST_F(PosizioneForm, PositionNotAboveZeroLeavesForm) {
    const std::pair<int, int> casi[] = {{0, 60}, {50, 0}, {-1, -1}, {-5, 60}};
    for (auto [top, left] : casi) {
        ini.WriteInteger("FormEdit", "Top", top);
        ini.WriteInteger("FormEdit", "Left", left);
        LeggiPosizioneForm(ini, "FormEdit", form, false);
        EXPECT_EQ(form.pos(), QPoint(30, 40)) << top << " " << left;
    }
    // Nothing stored at all.
    LeggiPosizioneForm(ini, "Manca", form, true);
    EXPECT_EQ(form.pos(), QPoint(30, 40));
    EXPECT_EQ(form.size(), QSize(200, 100));
}

// A position far past the screen is pulled back until the frame's right and bottom edges meet the
// edges of the available area.
TEST_F(PosizioneForm, PositionBeyondScreenPutsEdgeOnScreenEdge) {
    ini.WriteInteger("FormEdit", "Top", schermo.height() + 500);
    ini.WriteInteger("FormEdit", "Left", schermo.width() * 3);
    LeggiPosizioneForm(ini, "FormEdit", form, false);
    EXPECT_EQ(form.frameGeometry().bottom() + 1, schermo.y() + schermo.height());
    EXPECT_EQ(form.frameGeometry().right() + 1, schermo.x() + schermo.width());
}

// The stored size counts: a place and size saved on a larger screen are
// brought inside this one, the size cut to it where it is larger.
TEST_F(PosizioneForm, StoredPlaceThatNoLongerFitsIsMovedInside) {
    // The frame margins are added to the stored client size, because the frame, not the client
    // area, must fit.
    const QMargins b = form.windowHandle()->frameMargins();
    const QSize f(400 + b.left() + b.right(), 300 + b.top() + b.bottom());  // the frame of a 400x300 form
    // basso and destra are the lowest and rightmost frame origins that still fit, for example a
    // screen height of 1024 minus the frame height.
    const int basso = schermo.y() + schermo.height() - f.height(), destra = schermo.x() + schermo.width() - f.width();
    const struct {
        int top, left, altezza, larghezza;
        QRect cornice;  // where the form's frame ends up
    } casi[] = {
        {schermo.height() + 10, 5, 300, 400, {QPoint(5, basso), f}},
        {schermo.height() - 150, schermo.width() - 250, 300, 400, {QPoint(destra, basso), f}},
        {50, 60, schermo.height() * 2, schermo.width() * 3, schermo},
    };
    // The third case stores a size two and three times the screen, so the frame is cut to exactly
    // the available area.
    for (const auto& c : casi) {
        ini.WriteInteger("TEditCmp", "Top", c.top);
        ini.WriteInteger("TEditCmp", "Left", c.left);
        ini.WriteInteger("TEditCmp", "Height", c.altezza);
        ini.WriteInteger("TEditCmp", "Width", c.larghezza);
        EXPECT_TRUE(LeggiPosizioneForm(ini, "TEditCmp", form, true));
        EXPECT_EQ(form.frameGeometry(), c.cornice) << c.top << " " << c.left;
    }
}

// Ten is still ignored, and one bad dimension leaves the whole size unchanged.
TEST_F(PosizioneForm, SizesUpToTenAreIgnored) {
    const std::pair<int, int> casi[] = {{10, 400}, {300, 10}, {-1, 400}};
    for (auto [h, w] : casi) {
        ini.WriteInteger("S", "Height", h);
        ini.WriteInteger("S", "Width", w);
        LeggiPosizioneForm(ini, "S", form, true);
        EXPECT_EQ(form.size(), QSize(200, 100)) << h << " " << w;
    }
    // Without conDimensioni sizes are not read.
    ini.WriteInteger("S", "Height", 300);
    ini.WriteInteger("S", "Width", 400);
    LeggiPosizioneForm(ini, "S", form, false);
    EXPECT_EQ(form.size(), QSize(200, 100));
}

TEST_F(PosizioneForm, SavedPositionIsReadBack) {
    form.move(70, 80);
    form.resize(320, 240);
    SalvaPosizioneForm(ini, "FormEdit", form, true);
    SalvaPosizioneForm(ini, "SoloPosizione", form, false);
    // Top holds y and Left holds x, the reverse of the order the move call takes them.
    EXPECT_EQ(ini.ReadInteger("FormEdit", "Top", 0), 80);
    EXPECT_EQ(ini.ReadInteger("FormEdit", "Left", 0), 70);
    EXPECT_EQ(ini.ReadInteger("FormEdit", "Height", 0), 240);
    EXPECT_EQ(ini.ReadInteger("FormEdit", "Width", 0), 320);
    EXPECT_FALSE(ini.ValueExists("SoloPosizione", "Height"));

    QWidget altra;
    altra.resize(100, 50);
    LeggiPosizioneForm(ini, "FormEdit", altra, true);
    EXPECT_EQ(altra.pos(), QPoint(70, 80));
    EXPECT_EQ(altra.size(), QSize(320, 240));
}

// A position stays as it is up to length minus size (768 - 200 = 568), and anything beyond is
// moved back to 568.
TEST(PosizioneNelloSchermo, Clamp) {
    EXPECT_EQ(PosizioneNelloSchermo(100, 768, 200), 100);
    EXPECT_EQ(PosizioneNelloSchermo(567, 768, 200), 567);
    EXPECT_EQ(PosizioneNelloSchermo(568, 768, 200), 568);
    EXPECT_EQ(PosizioneNelloSchermo(569, 768, 200), 568);
    EXPECT_EQ(PosizioneNelloSchermo(5000, 768, 200), 568);
}
