// The tests' lookup of window entries: found by text, part of text, name,
// submenu and menu bar; a missing one fails the test that looked for it and
// ends it, never calling through a null pointer (which would stop every test
// of the program).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

#include "VociFinestra.h"
#include "ui/DialoghiQt.h"

namespace sorvi::prova {
namespace {

TEST(VociFinestra, AMissingEntryFailsOnlyTheTestThatLooksForIt) {
    ASSERT_TRUE(AssicuraApplicazione());
    QMainWindow f;
    QMenu* menu = f.menuBar()->addMenu(QStringLiteral("Utility"));
    menu->setObjectName(QStringLiteral("MenuUtility"));
    QAction* ricarica = menu->addAction(QStringLiteral("Ricarica"));
    ricarica->setObjectName(QStringLiteral("ActRicarica"));
    QAction* preleva = menu->addMenu(QStringLiteral("Corpo"))->addAction(QStringLiteral("Preleva"));

    EXPECT_EQ(Voce(menu->actions(), "Ricarica"), ricarica);
    EXPECT_EQ(Voce(menu->actions(), "Rica", Per::ParteTesto), ricarica);
    EXPECT_EQ(VoceNominata(f, "ActRicarica"), ricarica);
    EXPECT_EQ(Voce(ConSottomenu(*menu), "Preleva"), preleva);
    EXPECT_EQ(Voce(VociBarra(f, "Utility"), "Ricarica"), ricarica);
    EXPECT_EQ(&MenuNominato(f, "MenuUtility"), menu);

    const std::pair<const char*, std::function<void()>> mancanti[] = {
        {"\"Manca\"", [&] { Voce(menu->actions(), "Manca")->trigger(); }},
        {"\"Preleva\"", [&] { Voce(menu->actions(), "Preleva")->trigger(); }},
        {"\"ActManca\"", [&] { VoceNominata(f, "ActManca")->trigger(); }},
        {"\"Extra\"", [&] { Voce(VociBarra(f, "Extra"), "Ricarica")->trigger(); }},
        {"\"MenuManca\"", [&] { MenuNominato(f, "MenuManca").clear(); }},
    };
    for (const auto& [chiave, cerca] : mancanti) {
        bool finita = false;
        EXPECT_NONFATAL_FAILURE(
            {
                try {
                    cerca();
                } catch (const VoceMancante&) {
                    finita = true;
                }
            },
            chiave);
        EXPECT_TRUE(finita) << chiave << ": the test goes on";
    }
}

}  // namespace
}  // namespace sorvi::prova
