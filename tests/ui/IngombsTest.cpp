#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/DialoghiQt.h"
#include "ui/Ingombs.h"
#include "browser/ScriptComposti.h"
#include "platform/Dialoghi.h"
#include "platform/DialoghiScriptati.h"
#include "tests/support/HostFixture.h"

namespace sorvi {
namespace {

class Ingombro : public prova::HostTest {
protected:
    void SetUp() override {
        prova::HostTest::SetUp();
        ctl->AggiungiMenu("MenuX_pcf", {{600.f, "L60"}, {900.5f, "L90"}});
        ctl->AggiungiMenu("MenuY_pcf", {{720.f, "H72"}});
        ctl->AggiungiMenu("MenuZ_pcf", {{580.f, "P58"}});
        Collega();
    }
    DialoghiScriptati dialoghi;
    TIngombLogica l;
};

TEST_F(Ingombro, ShowingGivesNominalNames) {
    l.X = "600.00";
    l.Y = "720,04";  // either separator
    l.Z = "";
    l.ZN = "vecchio";
    l.FormShow();
    EXPECT_EQ(l.XN, "L60");
    EXPECT_EQ(l.YN, "H72");
    EXPECT_EQ(l.ZN, "");
    l.X = "123";
    EXPECT_TRUE(l.Real2NomClick());
    EXPECT_EQ(l.XN, "123");
    EXPECT_TRUE(dialoghi.Completo());
}

TEST_F(Ingombro, RealTextNotANumberStopsThePass) {
    l.X = "600";
    l.Y = "abc";
    l.Z = "580";
    l.ZN = "vecchio";
    dialoghi.AttendiMessaggio("'abc'");
    EXPECT_FALSE(l.Real2NomClick());
    EXPECT_EQ(l.XN, "L60");
    EXPECT_EQ(l.YN, "abc");
    EXPECT_EQ(l.ZN, "vecchio");
    EXPECT_TRUE(dialoghi.Completo());
}

TEST_F(Ingombro, NotAlignedUntilNominalToReal) {
    l.X = "600.00";
    l.XN = "L60";
    l.Y = "1";
    l.YN = "fuori tabella";
    l.Z = "2";
    dialoghi.AttendiMessaggio("Situazione non Allineata");
    EXPECT_FALSE(l.OKBtnClick());
    l.Nom2RealClick();
    EXPECT_EQ(l.X, "600");
    EXPECT_EQ(l.Y, "1");
    EXPECT_EQ(l.Z, "2");
    EXPECT_TRUE(l.OKBtnClick());
    l.XN = "L90";
    l.Nom2RealClick();
    EXPECT_EQ(l.X, "900.5");
    EXPECT_TRUE(l.OKBtnClick());
    EXPECT_TRUE(dialoghi.Completo());
}

TEST_F(Ingombro, CheckStopsAtTheFirstDisagreement) {
    l.X = "1";
    l.XN = "L60";
    l.Y = "2";
    l.YN = "H72";
    dialoghi.AttendiMessaggio("Situazione non Allineata");
    EXPECT_FALSE(l.OKBtnClick());
    EXPECT_EQ(dialoghi.Poste().size(), 1u);
    EXPECT_TRUE(dialoghi.Completo());
}

// ---- The Qt form, offscreen ----------------------------------------------------------

QAbstractButton* Pulsante(QWidget* w, const char* nome) { return w->findChild<QAbstractButton*>(nome); }
QLineEdit* Campo(QWidget* w, const char* nome) { return w->findChild<QLineEdit*>(nome); }

TEST_F(Ingombro, FormBoundToItsLogic) {
    AssicuraApplicazione();
    l.X = "600.00";
    l.Y = "720.00";
    l.Z = "5";
    TIngomb f(l);
    EXPECT_EQ(f.windowTitle(), "Ingombro");
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(Campo(&f, "XN")->text(), "L60");
    EXPECT_EQ(Campo(&f, "YN")->text(), "H72");
    EXPECT_EQ(Campo(&f, "ZN")->text(), "5");

    dialoghi.AttendiMessaggio("Situazione non Allineata");
    Pulsante(&f, "OKBtn")->click();
    EXPECT_TRUE(f.isVisible());

    Pulsante(&f, "Nom2Real")->click();
    EXPECT_EQ(Campo(&f, "X")->text(), "600");
    EXPECT_EQ(Campo(&f, "Y")->text(), "720");
    Campo(&f, "Z")->setText("580.00");
    Pulsante(&f, "Real2Nom")->click();
    EXPECT_EQ(Campo(&f, "ZN")->text(), "P58");
    dialoghi.AttendiMessaggio("Situazione non Allineata");
    Pulsante(&f, "OKBtn")->click();
    EXPECT_TRUE(f.isVisible());
    Pulsante(&f, "Nom2Real")->click();
    Pulsante(&f, "OKBtn")->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(l.X, "600");
    EXPECT_EQ(l.Z, "580");
    EXPECT_EQ(l.ZN, "P58");
    EXPECT_TRUE(dialoghi.Completo());
}

TEST_F(Ingombro, PcfWrittenThroughTheModalForm) {
    AssicuraApplicazione();
    Struttura* a = ctl->NuovoElemento("A");
    ctl->Ancora(a, AnelloFisso);
    ctl->AggiungiNumero(a, "X", 600);
    ctl->AggiungiNumero(a, "Y", 720);
    Collega();
    const std::string modello = Cartella() + "m.txt";
    const std::string out = Cartella() + "o.pcf";
    std::ofstream(modello, std::ios::binary) << "//Preconfigurati\r\n//Pcf2\r\nL X_pcf\r\nH Y_pcf\r\n";

    // The form opens aligned except for Y: first OK refused, Nom2Real, then OK.
    dialoghi.AttendiMessaggio("Situazione non Allineata");
    int passi = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        if (passi == 0) Pulsante(w, "OKBtn")->click();
        if (passi == 1) Pulsante(w, "Nom2Real")->click();
        if (passi == 2) Pulsante(w, "OKBtn")->click();
        ++passi;
    });
    timer.start(10);
    // The Qt dialog, as the plug-in installs it at start-up.
    ImpostaMostraIngombro(MostraIngombroQt);
    std::vector<std::string> pcf2;
    const bool scritto = ScriviPcf("P", modello, out, pcf2);
    ImpostaMostraIngombro({});
    ASSERT_TRUE(scritto);
    timer.stop();
    EXPECT_EQ(pcf2, (std::vector<std::string>{"L L60", "H H72"}));
    std::ifstream in(out, std::ios::binary);
    const std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(t.find("       X = 600\r\n       Y = 720\r\n       Z = 0.00\r\n"), std::string::npos);
    EXPECT_TRUE(dialoghi.Completo());
}

}  // namespace
}  // namespace sorvi
