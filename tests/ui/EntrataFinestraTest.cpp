// The guard of window entries: whatever a slot throws stays inside it, is
// logged in one line and shown in one message; the signal's arguments reach
// the body when it takes them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <stdexcept>

#include "foundation/UnitTraduciMdb.h"
#include "platform/DialoghiScriptati.h"
#include "tests/support/HostFixture.h"
#include "ui/DialoghiQt.h"
#include "ui/EntrataFinestra.h"

namespace sorvi::prova {
namespace {

using ::testing::HasSubstr;

class EntrataFinestra : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        AssicuraApplicazione();
        CaricaHost();
    }
    void TearDown() override {
        LiberaTraduttore();  // made on first use by the guard's message
        HostTest::TearDown();
    }
    // The log lines written by the guard.
    std::vector<std::string> Righe() const {
        std::vector<std::string> r;
        for (const auto& [livello, testo] : ctl->RigheLog())
            if (testo.find("operazione interrotta") != std::string::npos) r.push_back(testo);
        return r;
    }
    DialoghiScriptati dialoghi;
};

TEST_F(EntrataFinestra, WhatASlotThrowsIsLoggedAndShownOnce) {
    struct Caso {
        std::function<void()> lancia;
        const char* testo;
    };
    const Caso casi[] = {
        {[] { throw std::runtime_error("no such table: opzioni"); }, "no such table: opzioni"},
        {[] { throw 7; }, "errore sconosciuto"},
    };
    for (const Caso& c : casi) {
        ctl->Azzera();
        CaricaHost();
        QAction a;
        QObject::connect(&a, &QAction::triggered, &a, Protetta("FormEdit", c.lancia));
        dialoghi.AttendiMessaggio("Operazione non riuscita");
        EXPECT_NO_THROW(a.trigger());
        EXPECT_TRUE(dialoghi.Completo()) << c.testo;
        const auto righe = Righe();
        ASSERT_EQ(righe.size(), 1u) << c.testo;
        EXPECT_THAT(righe[0], HasSubstr(c.testo));
        EXPECT_THAT(righe[0], HasSubstr("FormEdit"));
    }
    EXPECT_EQ(dialoghi.Poste().back().icona, IconaDialogo::Errore);
    // No caption of its own: the product's caption, as every such box.
    EXPECT_EQ(dialoghi.Poste().back().titolo, TitoloProdotto);
}

TEST_F(EntrataFinestra, ArgumentsReachTheBodyAndNothingIsShownWithoutAFault) {
    QAction a;
    a.setCheckable(true);
    bool visto = false, senza = false;
    QObject::connect(&a, &QAction::triggered, &a, Protetta("FormEdit", [&](bool on) { visto = on; }));
    QObject::connect(&a, &QAction::triggered, &a, Protetta("FormEdit", [&] { senza = true; }));
    a.trigger();
    EXPECT_TRUE(visto);
    EXPECT_TRUE(senza);
    EXPECT_TRUE(EseguiEntrata("FormEdit", [] {}));
    EXPECT_FALSE(EseguiEntrata("FormEdit", [&] {
        dialoghi.AttendiMessaggio("bloccato");
        throw std::logic_error("bloccato");
    }));
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_EQ(Righe().size(), 1u);
    // Already told by whoever threw it: only logged.
    EXPECT_FALSE(EseguiEntrata("FormEdit", [] { throw ErroreMostrato("gia mostrato"); }));
    EXPECT_TRUE(dialoghi.Completo());
    ASSERT_EQ(Righe().size(), 2u);
    EXPECT_THAT(Righe()[1], HasSubstr("gia mostrato"));
}

}  // namespace
}  // namespace sorvi::prova
