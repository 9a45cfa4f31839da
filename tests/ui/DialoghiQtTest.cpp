// The Qt form of the dialogs seam and the window guard where nobody can see
// or answer: nothing blocks, nothing aborts, everything is logged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "tests/support/Ambiente.h"
#include "tests/support/SchermoProva.h"
#include "ui/DialoghiQt.h"

using namespace sorvi;

namespace {

using sorvi::test::Ambiente;
using sorvi::prova::SchermoDiProva;

// Without any display no application is made and no window is shown.
TEST(PuoMostrare, WithoutADisplayNothingIsMade) {
    if (QCoreApplication::instance()) GTEST_SKIP() << "an application already exists in this process";
    Ambiente a;
    a.Imposta("QT_QPA_PLATFORM", nullptr);
    a.Imposta("DISPLAY", nullptr);
    a.Imposta("WAYLAND_DISPLAY", nullptr);
    std::vector<std::string> log;
    ImpostaRegistroDialoghi([&](const std::string& r) { log.push_back(r); });
    EXPECT_FALSE(AssicuraApplicazione());
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << "no application where none can exist";
    EXPECT_FALSE(PuoMostrare("Prova"));
    ImpostaRegistroDialoghi({});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Prova"), std::string::npos);
}

// On the offscreen platform a window tests open themselves is shown, while
// what a call from the host would open is not: the host would wait on it.
TEST(PuoMostrare, OffscreenRefusesOnlyWhatAHostCallOpens) {
    Ambiente a;
    if (!QCoreApplication::instance()) {
        a.Imposta("QT_QPA_PLATFORM", "offscreen");
        SchermoDiProva();  // the program's other window tests measure against it
    }
    ASSERT_EQ(PiattaformaFinestre(), "offscreen");
    std::vector<std::string> log;
    ImpostaRegistroDialoghi([&](const std::string& r) { log.push_back(r); });
    EXPECT_TRUE(PuoMostrare("Prova"));
    {
        const ChiamataDalHost esterna;
        {
            const ChiamataDalHost annidata;
            EXPECT_FALSE(PuoMostrare("Prova"));
        }
        EXPECT_FALSE(PuoMostrare("Prova")) << "still inside the outer call";
    }
    EXPECT_TRUE(PuoMostrare("Prova"));
    ImpostaRegistroDialoghi({});
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "Finestra Prova non mostrata: nessuno la vedrebbe (piattaforma offscreen)");
}

// Nobody to ask (here the offscreen platform): the Qt form logs each question
// and answers its default at once instead of waiting for ever.
TEST(DialoghiQt, WithNobodyToAskQuestionsAreLoggedAndAnsweredByDefault) {
    Ambiente a;
    if (!QCoreApplication::instance()) {
        a.Imposta("QT_QPA_PLATFORM", "offscreen");
        SchermoDiProva();  // the program's other window tests measure against it
    }
    ASSERT_FALSE(DomandePossibili());
    std::vector<std::string> log;
    ImpostaRegistroDialoghi([&](const std::string& r) { log.push_back(r); });
    TDialoghi& d = DialoghiFinestre();
    EXPECT_EQ(d.Messaggio("T", "Avviso", IconaDialogo::Avviso, Pulsanti::Ok), Risposta::Ok);
    EXPECT_EQ(d.Messaggio("T", "Cancellare?", IconaDialogo::Domanda, Pulsanti::SiNo), Risposta::No);
    EXPECT_EQ(d.Messaggio("T", "Salvare?", IconaDialogo::Domanda, Pulsanti::SiNoAnnulla), Risposta::Annulla);
    EXPECT_EQ(d.Messaggio("T", "Procedere?", IconaDialogo::Domanda, Pulsanti::OkAnnulla), Risposta::Annulla);
    std::string v = "x";
    EXPECT_FALSE(d.Input("T", "Nome", v));
    EXPECT_EQ(v, "x");
    EXPECT_FALSE(d.ApriFile("Apri", "*", v));
    EXPECT_FALSE(d.SalvaFile("Salva", "*", v));
    EXPECT_FALSE(d.ScegliCartella("Cartella", v));
    // A long code reaches the log whole: only a box shortens what it shows.
    const std::string codice(2000, 'L');
    EXPECT_EQ(d.Messaggio("", "Errore su record " + codice, IconaDialogo::Errore, Pulsanti::Ok), Risposta::Ok);
    ImpostaRegistroDialoghi({});
    ASSERT_EQ(log.size(), 9u);
    EXPECT_NE(log[1].find("Cancellare?"), std::string::npos) << log[1];
    EXPECT_NE(log[8].find("Errore su record " + codice), std::string::npos);
}

}  // namespace
