/*
 * Tests DialoghiScriptati, which while alive stands in as Dialoghi() and answers each question
 * from a queue of expected ones, taken in order. A question that does not match the head of the
 * queue gets a cancelling answer and is recorded in Inattese. Every question asked is kept in
 * Poste, and Completo tells whether the whole queue was used. The last test sets the Qt platform
 * variables and checks what SchermoDisponibile and DomandePossibili report.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "platform/DialoghiScriptati.h"
#include "tests/support/Ambiente.h"

using namespace sorvi;
using Tipo = DialoghiScriptati::Tipo;

TEST(DialoghiScriptati, InstalledWhileAlive) {
    // The instance in place before is kept, so the test can check it comes back once the scripted
    // one is destroyed.
    TDialoghi* prima = &Dialoghi();
    {
        DialoghiScriptati d;
        EXPECT_EQ(&Dialoghi(), &d);
    }
    EXPECT_EQ(&Dialoghi(), prima);
}

TEST(DialoghiScriptati, ExpectedQuestionsGetTheirAnswers) {
    DialoghiScriptati d;
    // Each expectation gives the kind, a text found inside the question ("Codice" matches the
    // prompt "Codice:"), the answer, whether the value is accepted, and the value. With false, as
    // in the folder case, the value "ignorata" is never written.
    d.AttendiMessaggio("Eliminare", Risposta::Si)
        .Attendi({Tipo::Input, "Codice", Risposta::Ok, true, "ABC"})
        .Attendi({Tipo::ApriFile, "Apri", Risposta::Ok, true, "/tmp/a.txt"})
        .Attendi({Tipo::Cartella, "", Risposta::Ok, false, "ignorata"});

    EXPECT_EQ(Dialoghi().Messaggio("Sorvi", "Eliminare il codice?", IconaDialogo::Domanda, Pulsanti::SiNo),
              Risposta::Si);
    std::string valore = "vecchio";
    EXPECT_TRUE(Dialoghi().Input("Nuovo", "Codice:", valore));
    EXPECT_EQ(valore, "ABC");
    std::string file;
    EXPECT_TRUE(Dialoghi().ApriFile("Apri listino", "*.db", file));
    EXPECT_EQ(file, "/tmp/a.txt");
    std::string cartella = "/home";
    EXPECT_FALSE(Dialoghi().ScegliCartella("Cartella", cartella));  // cancelled
    EXPECT_EQ(cartella, "/home");

    EXPECT_TRUE(d.Completo());
    // Poste holds all four questions, in the order they were asked, with their title and icon.
    ASSERT_EQ(d.Poste().size(), 4u);
    EXPECT_EQ(d.Poste()[0].icona, IconaDialogo::Domanda);
    EXPECT_EQ(d.Poste()[0].titolo, "Sorvi");
}

TEST(DialoghiScriptati, UnexpectedQuestionsAreRecordedAndCancelled) {
    DialoghiScriptati d;
    d.AttendiMessaggio("Salvare", Risposta::Si);

    // Another text, then another kind: both unexpected; the expected one waits.
    EXPECT_EQ(Dialoghi().Messaggio("Sorvi", "Errore grave", IconaDialogo::Errore, Pulsanti::Ok), Risposta::Annulla);
    std::string v = "x";
    // Its title matches the expected text, but an input is not a message, so it is unexpected: it
    // returns false and leaves the value as it was.
    EXPECT_FALSE(Dialoghi().Input("Salvare", "Salvare come", v));
    EXPECT_EQ(v, "x");
    // Inattese records each unexpected question by its text or prompt, not by its title.
    EXPECT_EQ(d.Inattese(), (std::vector<std::string>{"Errore grave", "Salvare come"}));
    EXPECT_FALSE(d.Completo());

    EXPECT_EQ(Dialoghi().Messaggio("Sorvi", "Salvare le modifiche?", IconaDialogo::Domanda, Pulsanti::SiNoAnnulla),
              Risposta::Si);
    // Nothing left to expect: any further question is unexpected.
    std::string f;
    EXPECT_FALSE(Dialoghi().SalvaFile("Esporta", "", f));
    EXPECT_EQ(d.Inattese().size(), 3u);
}

TEST(DialoghiScriptati, MissingQuestionLeavesItIncomplete) {
    DialoghiScriptati d;
    // No answer is given, and a question that is never asked leaves the queue unfinished without
    // recording anything as unexpected.
    d.AttendiMessaggio("mai chiesto");
    EXPECT_FALSE(d.Completo());
    EXPECT_TRUE(d.Inattese().empty());
}

using sorvi::test::Ambiente;

// Which platform Qt could start decides; an unreachable display counts as none.
TEST(SchermoDisponibile, FollowsThePlatformQtWouldStart) {
    if (QCoreApplication::instance()) GTEST_SKIP() << "an application already exists in this process";
    struct Caso {
        const char* piattaforma;
        const char* display;
        bool schermo, domande;
    };
    // In every case DomandePossibili is expected to be false; only SchermoDisponibile changes with
    // the platform.
    const Caso casi[] = {
        {nullptr, nullptr, false, false},
        {nullptr, ":987", false, false},  // no X server there
        {"xcb", nullptr, false, false},
        {"wayland", nullptr, false, false},
        {"offscreen", nullptr, true, false},
        {"minimal", nullptr, true, false},
        {"xcb;offscreen", ":987", true, false},  // Qt falls back to the next one
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(std::string(k.piattaforma ? k.piattaforma : "(none)") + " " + (k.display ? k.display : "(none)"));
        Ambiente a;
        a.Imposta("QT_QPA_PLATFORM", k.piattaforma);
        a.Imposta("DISPLAY", k.display);
        // WAYLAND_DISPLAY is passed nullptr in each case, so only the two variables in the table
        // differ between cases.
        a.Imposta("WAYLAND_DISPLAY", nullptr);
        EXPECT_EQ(SchermoDisponibile(), k.schermo);
        EXPECT_EQ(DomandePossibili(), k.domande);
    }
}
