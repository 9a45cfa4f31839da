/*
 * Tests the progress splash at two levels: StatoSplash alone, which keeps a position between 1 and
 * its maximum and a caption that gains "(pos/max)" after a step or a set position, and the free
 * functions ApriSplash, StepSplash, PosSplash, ChiudiSplash and FormSplash, which drive a single
 * window over that state. The fixture makes sure a QApplication exists before each test and closes
 * any splash afterwards, so each window test starts with FormSplash() null. The window tests check
 * that the title and bar follow the steps, that the window is not modal, and that the owner's
 * enabled state and lifetime are respected.
 */
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QWidget>
#include <QWindow>

#include "ui/DialoghiQt.h"
#include "ui/Splash1.h"
#include "platform/Dialoghi.h"

using namespace sorvi;

namespace {

// Titles come back as UTF-8, so they compare equal to literals such as "Esportazione è".
std::string Titolo(const QWidget* w) { return w->windowTitle().toStdString(); }

class Splash : public ::testing::Test {
protected:
    void SetUp() override { AssicuraApplicazione(); }
    // Runs even after a failed expectation, so a window left open cannot reach the next test,
    // whose FormSplash() must start null.
    void TearDown() override { ChiudiSplash(); }
};

}  // namespace

TEST(StatoSplash, PositionStaysWithinTheBar) {
    StatoSplash s(10, "Importazione");
    EXPECT_EQ(s.Posizione(), 1);
    EXPECT_EQ(s.Didascalia(), "Importazione");
    // Steps add to the position: 1 + 3 gives 4, and 4 + 100 is held at the maximum of 10.
    s.Step(3);
    EXPECT_EQ(s.Didascalia(), "Importazione (4/10)");
    s.Step(100);
    EXPECT_EQ(s.Didascalia(), "Importazione (10/10)");
    // A huge step from 10 must not wrap past INT32_MAX; the position stays 10, just as INT32_MIN
    // from 1 stays 1.
    s.Step(INT32_MAX);
    EXPECT_EQ(s.Posizione(), 10);
    // Positions below 1 are raised to 1, the bar's minimum.
    s.SetPos(-3);
    EXPECT_EQ(s.Didascalia(), "Importazione (1/10)");
    s.Step(INT32_MIN);
    EXPECT_EQ(s.Posizione(), 1);
    s.SetPos(7);
    EXPECT_EQ(s.Didascalia(), "Importazione (7/10)");

    // A maximum of 0 becomes 1, so the caption never reads "/0", and a step from 1 stays at 1.
    StatoSplash vuoto(0, "x");
    EXPECT_EQ(vuoto.Massimo(), 1);
    vuoto.Step(1);
    EXPECT_EQ(vuoto.Didascalia(), "x (1/1)");
}

// Without an open window every call does nothing, and no window gets created.
TEST_F(Splash, NothingHappensWithoutWindow) {
    ASSERT_EQ(FormSplash(), nullptr);
    StepSplash(1);
    PosSplash(5);
    ChiudiSplash();
    EXPECT_EQ(FormSplash(), nullptr);
}

TEST_F(Splash, CaptionAndBarFollowTheSteps) {
    ApriSplash(nullptr, 20, "Esportazione è");
    TOpenSplash* f = FormSplash();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isModal());
    EXPECT_EQ(Titolo(f), "Esportazione è");
    EXPECT_EQ(f->size(), QSize(301, 20));
    EXPECT_EQ(f->PB->minimum(), 1);
    EXPECT_EQ(f->PB->maximum(), 20);
    EXPECT_EQ(f->PB->value(), 1);
    EXPECT_EQ(f->cursor().shape(), Qt::WaitCursor);
    // The title bar offers no close button, and the wait cursor shows over the window.
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);

    StepSplash(4);
    EXPECT_EQ(Titolo(f), "Esportazione è (5/20)");
    EXPECT_EQ(f->PB->value(), 5);
    PosSplash(12);
    EXPECT_EQ(Titolo(f), "Esportazione è (12/20)");
    EXPECT_EQ(f->PB->value(), 12);
}

TEST_F(Splash, PastItsMaximumTheBarStaysFull) {
    ApriSplash(nullptr, 3, "t");
    for (int i = 0; i < 10; ++i) StepSplash(1);
    EXPECT_EQ(Titolo(FormSplash()), "t (3/3)");
    EXPECT_EQ(FormSplash()->PB->value(), 3);
    PosSplash(1000);
    EXPECT_EQ(Titolo(FormSplash()), "t (3/3)");
    PosSplash(-1);
    EXPECT_EQ(FormSplash()->PB->value(), 1);
    // Opening again replaces the window; its maximum of 0 is raised to 1, so one step reads (1/1).
    ApriSplash(nullptr, 0, "zero");
    StepSplash(1);
    EXPECT_EQ(Titolo(FormSplash()), "zero (1/1)");
}

// Not modal: the window stands over its owner, which stays usable.
TEST_F(Splash, OwnerStaysEnabledWhileOpen) {
    QWidget padre;
    padre.resize(400, 300);
    padre.show();
    ApriSplash(&padre, 10, "testo");
    TOpenSplash* f = FormSplash();
    EXPECT_TRUE(padre.isEnabled());
    EXPECT_TRUE(f->isEnabled());
    EXPECT_FALSE(f->isModal());
    EXPECT_EQ(f->windowModality(), Qt::NonModal);
    ASSERT_NE(f->windowHandle(), nullptr);
    // The splash is transient for the owner's window: it stands over the owner without blocking
    // it.
    EXPECT_EQ(f->windowHandle()->transientParent(), padre.windowHandle());

    // Opening again replaces the window over the same owner.
    ApriSplash(&padre, 5, "altro");
    EXPECT_NE(FormSplash(), nullptr);
    EXPECT_TRUE(padre.isEnabled());
    StepSplash(1);
    EXPECT_EQ(Titolo(FormSplash()), "altro (2/5)");

    ChiudiSplash();
    EXPECT_EQ(FormSplash(), nullptr);
    EXPECT_TRUE(padre.isEnabled());
}

TEST_F(Splash, OwnerDisabledBeforeStaysDisabled) {
    QWidget padre;
    padre.setEnabled(false);
    ApriSplash(&padre, 10, "t");
    ChiudiSplash();
    // Closing does not enable an owner that was already disabled before the splash opened.
    EXPECT_FALSE(padre.isEnabled());
}

TEST_F(Splash, OwnerGoneBeforeClose) {
    auto padre = std::make_unique<QWidget>();
    padre->show();
    ApriSplash(padre.get(), 10, "t");
    // The owner is destroyed while the splash is open; later calls must still work, and closing
    // must clear FormSplash().
    padre.reset();
    StepSplash(1);
    EXPECT_NO_FATAL_FAILURE(ChiudiSplash());
    EXPECT_EQ(FormSplash(), nullptr);
}
