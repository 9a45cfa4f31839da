/*
 * Tests the Ingombro dialog: the fixture registers three menus whose entries pair real sizes with
 * nominal names, and a plain logic object converts between the real boxes (X, Y, Z) and the
 * nominal boxes (XN, YN, ZN) through them. The logic is checked on its own through table-driven
 * cases, then through its Qt form clicked offscreen. Last, the form runs modal inside ScriviPcf,
 * driven by a timer. Scripted dialogs stand in for each message box and must be told in advance
 * which message to expect.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <fstream>
#include <iterator>
#include <map>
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

// Each test starts with the menus registered and linked; Collega comes after the menus so the
// linked host sees them.
class Ingombro : public prova::HostTest {
protected:
    void SetUp() override {
        prova::HostTest::SetUp();
        // X offers two entries, so a case can switch XN from L60 to L90 and check that X becomes
        // 900.5.
        ctl->AggiungiMenu("MenuX_pcf", {{600.f, "L60"}, {900.5f, "L90"}});
        ctl->AggiungiMenu("MenuY_pcf", {{720.f, "H72"}});
        ctl->AggiungiMenu("MenuZ_pcf", {{580.f, "P58"}});
        Collega();
    }
    // Takes the place of the message boxes; Completo fails if an expected message was never
    // posted.
    DialoghiScriptati dialoghi;
    TIngombLogica l;
};

// One step of a case: the boxes it sets, the message it expects, the button it
// presses, what the button answers and the boxes it then checks.
struct PassoIngombro {
    // Box name to text, written through Casella before the action.
    std::map<std::string, std::string> imposta;
    std::string messaggio;  // empty: none expected
    // Mostra, Nom2Real and OK map to FormShow, Nom2Real and OKBtnClick; only Real2Nom and OK
    // return a value compared with risposta.
    enum class Azione { Mostra, Real2Nom, Nom2Real, OK } azione;
    bool risposta = true;   // of Real2Nom and OK
    // Only the boxes named here are checked, so an empty map checks nothing after the action.
    std::map<std::string, std::string> attesi;
};

struct CasoIngombro {
    const char* nome;
    std::vector<PassoIngombro> passi;
    int messaggiMostrati = -1;  // checked when not -1
};

// Maps a box name to its field; any name other than the first five falls through to ZN.
std::string* Casella(TIngombLogica& l, const std::string& nome) {
    if (nome == "X") return &l.X;
    if (nome == "Y") return &l.Y;
    if (nome == "Z") return &l.Z;
    if (nome == "XN") return &l.XN;
    if (nome == "YN") return &l.YN;
    return &l.ZN;
}

// In the first case, Y "720,04" still yields H72 and an empty Z clears the old ZN. In the second,
// X is converted, Y's text is copied into YN and Z is left alone, with Real2Nom returning false.
// In the third, Nom2Real keeps Y at "1" because "fuori tabella" is not a menu entry, and turns L90
// into 900.5.
TEST_F(Ingombro, LogicCases) {
    using A = PassoIngombro::Azione;
    const std::vector<CasoIngombro> casi = {
        {"showing gives nominal names",
         {{{{"X", "600.00"}, {"Y", "720,04"} /* either separator */, {"Z", ""}, {"ZN", "vecchio"}},
           "", A::Mostra, true, {{"XN", "L60"}, {"YN", "H72"}, {"ZN", ""}}},
          {{{"X", "123"}}, "", A::Real2Nom, true, {{"XN", "123"}}}}},
        {"real text not a number stops the pass",
         {{{{"X", "600"}, {"Y", "abc"}, {"Z", "580"}, {"ZN", "vecchio"}},
           "'abc'", A::Real2Nom, false, {{"XN", "L60"}, {"YN", "abc"}, {"ZN", "vecchio"}}}}},
        {"not aligned until nominal to real",
         {{{{"X", "600.00"}, {"XN", "L60"}, {"Y", "1"}, {"YN", "fuori tabella"}, {"Z", "2"}},
           "Situazione non Allineata", A::OK, false, {}},
          {{}, "", A::Nom2Real, true, {{"X", "600"}, {"Y", "1"}, {"Z", "2"}}},
          {{}, "", A::OK, true, {}},
          {{{"XN", "L90"}}, "", A::Nom2Real, true, {{"X", "900.5"}}},
          {{}, "", A::OK, true, {}}}},
        {"check stops at the first disagreement",
         {{{{"X", "1"}, {"XN", "L60"}, {"Y", "2"}, {"YN", "H72"}}, "Situazione non Allineata", A::OK, false, {}}},
         1},
    };
    for (const CasoIngombro& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // Each case gets fresh logic and fresh scripted dialogs, so no expectation carries over
        // between cases.
        TIngombLogica logica;
        DialoghiScriptati d;
        for (const PassoIngombro& passo : caso.passi) {
            for (const auto& [nome, valore] : passo.imposta) *Casella(logica, nome) = valore;
            // The message must be primed before the action that posts it.
            if (!passo.messaggio.empty()) d.AttendiMessaggio(passo.messaggio);
            switch (passo.azione) {
                case A::Mostra: logica.FormShow(); break;
                case A::Real2Nom: EXPECT_EQ(logica.Real2NomClick(), passo.risposta); break;
                case A::Nom2Real: logica.Nom2RealClick(); break;
                case A::OK: EXPECT_EQ(logica.OKBtnClick(), passo.risposta); break;
            }
            for (const auto& [nome, valore] : passo.attesi) EXPECT_EQ(*Casella(logica, nome), valore) << nome;
        }
        // In the fourth case X and Y both disagree, yet only one message is posted.
        if (caso.messaggiMostrati >= 0) {
            EXPECT_EQ(d.Poste().size(), static_cast<std::size_t>(caso.messaggiMostrati));
        }
        EXPECT_TRUE(d.Completo());
    }
}

// ---- The Qt form, offscreen ----------------------------------------------------------

QAbstractButton* Pulsante(QWidget* w, const char* nome) { return w->findChild<QAbstractButton*>(nome); }
QLineEdit* Campo(QWidget* w, const char* nome) { return w->findChild<QLineEdit*>(nome); }

// The form reads and writes the shared l, so its fields are checked on screen and l is checked
// after acceptance.
TEST_F(Ingombro, FormBoundToItsLogic) {
    AssicuraApplicazione();
    l.X = "600.00";
    l.Y = "720.00";
    l.Z = "5";
    TIngomb f(l);
    EXPECT_EQ(f.windowTitle(), "Ingombro");
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Showing fills the nominal boxes; Z = 5 matches no entry and is copied as it is.
    EXPECT_EQ(Campo(&f, "XN")->text(), "L60");
    EXPECT_EQ(Campo(&f, "YN")->text(), "H72");
    EXPECT_EQ(Campo(&f, "ZN")->text(), "5");

    dialoghi.AttendiMessaggio("Situazione non Allineata");
    Pulsante(&f, "OKBtn")->click();
    EXPECT_TRUE(f.isVisible());

    // Nom2Real rewrites X and Y from their names, dropping "600.00" to "600".
    Pulsante(&f, "Nom2Real")->click();
    EXPECT_EQ(Campo(&f, "X")->text(), "600");
    EXPECT_EQ(Campo(&f, "Y")->text(), "720");
    Campo(&f, "Z")->setText("580.00");
    Pulsante(&f, "Real2Nom")->click();
    EXPECT_EQ(Campo(&f, "ZN")->text(), "P58");
    // Z's new nominal P58 still leaves X or Y out of line, so OK is refused a second time.
    dialoghi.AttendiMessaggio("Situazione non Allineata");
    Pulsante(&f, "OKBtn")->click();
    EXPECT_TRUE(f.isVisible());
    Pulsante(&f, "Nom2Real")->click();
    Pulsante(&f, "OKBtn")->click();
    // Only an aligned OK accepts and closes the dialog.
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
    // The template lines end in CRLF and ask for X_pcf and Y_pcf only, which is why Z is written
    // as 0.00.
    std::ofstream(modello, std::ios::binary) << "//Preconfigurati\r\n//Pcf2\r\nL X_pcf\r\nH Y_pcf\r\n";

    // The form opens aligned except for Y: first OK refused, Nom2Real, then OK.
    dialoghi.AttendiMessaggio("Situazione non Allineata");
    int passi = 0;
    QTimer timer;
    // The timer answers the dialog from inside its modal loop. passi advances only while a modal
    // widget is open: OK refused, then Nom2Real, then OK accepted.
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
    // Cleared before the ASSERT so that a failed write does not leave the Qt form installed for
    // later tests.
    ImpostaMostraIngombro({});
    ASSERT_TRUE(scritto);
    timer.stop();
    // The nominal names come from the menus for X = 600 and Y = 720.
    EXPECT_EQ(pcf2, (std::vector<std::string>{"L L60", "H H72"}));
    std::ifstream in(out, std::ios::binary);
    const std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(t.find("       X = 600\r\n       Y = 720\r\n       Z = 0.00\r\n"), std::string::npos);
    EXPECT_TRUE(dialoghi.Completo());
}

}  // namespace
}  // namespace sorvi
