// The favourites window: what it does to the favourites (folders, codes,
// dragging, closing with the save and the host's event), and the Qt window
// over it opened offscreen.
#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/DialoghiQt.h"
#include "tests/support/CartellaProva.h"
#include "tests/support/AlberoProva.h"
#include "tests/support/AvvioFixture.h"
#include "browser/UPreferiti.h"
#include "ui/UPreferitiForm.h"
#include "platform/DialoghiScriptati.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Tipo = DialoghiScriptati::Tipo;

// Collects the `cod` of each code in a folder, in the folder's own order, so the tests can check
// both membership and order with ElementsAre.
std::vector<std::string> Codici(const TLinguettaTemporanea& l) {
    std::vector<std::string> c;
    for (const TCodMdl* cm : l.Codici()) c.push_back(cm->cod);
    return c;
}

// Reads in binary so that the byte-order mark and the "\r\n" line ends of the favourites file come
// back byte for byte, as the expected strings below spell them.
std::string Leggi(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The favourites of the two-list tree:
//   0 Preferiti
//     1 Cucina          codes A1, K, Caffè
//       2 Basi          code A2#X
//     3 Bagno           (empty)
struct AlberoPreferiti : AlberoDueListini {
    // Folders get ids in the order they are added, which gives 0 to 3 as in the comment above; -1
    // as parent marks the root. The codes are looked up in the two lists A and B of
    // AlberoDueListini.
    AlberoPreferiti() {
        TLinguetteTemporanee& p = Pref();
        p.Add("Preferiti", -1);
        p.Add("Cucina", 0);
        p.Add("Basi", 1);
        p.Add("Bagno", 0);
        p.AddCodice(1, A->TrovaCodice("A1"));
        p.AddCodice(1, B->TrovaCodice("K"));
        p.AddCodice(1, B->TrovaCodice("Caff\xC3\xA8"));
        p.AddCodice(2, A->TrovaCodice("A2#X"));
    }
    // The favourites live in the manager `g`, so the logic under test and these helpers read and
    // change the same folders.
    TLinguetteTemporanee& Pref() { return g->LinguettePreferiti(); }
    // Dereferences Item(id) with no check, so it needs an id that exists in the current
    // favourites.
    TLinguettaTemporanea& Cartella(int id) { return *Pref().Item(id); }
};

// The logic over the tree, with scripted dialogs.
class PreferitiLogica : public ::testing::Test {
protected:
    void SetUp() override { l.Init(*t.g, nullptr); }
    // The streamed message is evaluated only when the expectation fails, so front() is read only
    // when some dialog was unexpected.
    void TearDown() override {
        LiberaTraduttore();  // made on first use by the window's texts
        EXPECT_TRUE(dialoghi.Inattese().empty()) << dialoghi.Inattese().front();
    }

    // Queues the answer to one Input dialog: `conferma` false stands for a cancelled dialog, and
    // `valore` is the text given back as typed.
    void Risposta(const std::string& domanda, const std::string& valore, bool conferma = true) {
        dialoghi.Attendi({Tipo::Input, domanda, Risposta::Ok, conferma, valore});
    }

    // Declared before the tree and the logic, so it is constructed before them and destroyed after
    // them.
    DialoghiScriptati dialoghi;
    AlberoPreferiti t;
    // SetUp initialises it with no waiting code; tests that need one call Init again on the same
    // object.
    TPreferitiLogica l;
};

// ---- Opening and the folder tree ------------------------------------------------------------------

TEST_F(PreferitiLogica, AWaitingCodeNamesItselfInCaptionAndStatus) {
    // With no waiting code the caption keeps a trailing space where the code would go, and the
    // status line is empty.
    EXPECT_EQ(l.Caption(), "Preferiti ");
    EXPECT_EQ(l.Stato(), "");
    TCodMdl* k = t.B->TrovaCodice("K");
    // Opening with K waiting adds the code and its description ("K Comune") to the caption and the
    // status prompt, and selects no folder.
    l.Init(*t.g, k);
    EXPECT_EQ(l.Caption(), "Preferiti K Comune");
    EXPECT_EQ(l.Stato(), "Selezionare la cartella dove inserire il composto K Comune");
    EXPECT_EQ(l.CodiceInAttesa(), k);
    EXPECT_EQ(l.Selezionata(), -1);
}

// Each node prints as "id<parent name image". Image 1 marks a folder with child folders
// (Preferiti, Cucina) and 2 one without (Basi, Bagno); tests 152 and 209 see it switch as children
// come and go.
TEST_F(PreferitiLogica, TreeNodesCarryParentsAndImages) {
    std::vector<std::string> nodi;
    for (const NodoPreferito& n : l.CaricaAlbero())
        nodi.push_back(std::to_string(n.id) + "<" + std::to_string(n.idPadre) + " " + n.nome + " " +
                       std::to_string(n.immagine));
    EXPECT_THAT(nodi, ElementsAre("0<-1 Preferiti 1", "1<0 Cucina 1", "2<1 Basi 2", "3<0 Bagno 2"));
}

// Seleziona(99) clears the selection but keeps 3 as the last shown. Re-opening also clears the
// selection and still reports 3. After folder 3 is removed only ids 0 to 2 exist, so 3 is reported
// as -1.
TEST_F(PreferitiLogica, TheLastFolderShownIsKeptBetweenOpenings) {
    EXPECT_EQ(l.UltimaMostrata(), -1);
    l.Seleziona(3);
    l.Seleziona(99);  // no such folder: nothing selected, the last shown kept
    EXPECT_EQ(l.Selezionata(), -1);
    l.Init(*t.g, nullptr);
    EXPECT_EQ(l.UltimaMostrata(), 3);
    EXPECT_EQ(l.Selezionata(), -1);
    // Gone from the favourites (fewer folders now): forgotten.
    t.Pref().Rimuovi(&t.Cartella(3));
    EXPECT_EQ(l.UltimaMostrata(), -1);
}

// For the root, both the checks and the actions fail before any dialog is posted.
TEST_F(PreferitiLogica, TheRootCannotBeRenamedOrDeleted) {
    l.Seleziona(0);
    EXPECT_FALSE(l.PuoRinominare());
    EXPECT_FALSE(l.PuoEliminare());
    EXPECT_FALSE(l.RinominaCartella());
    EXPECT_FALSE(l.EliminaCartella());
    EXPECT_TRUE(dialoghi.Poste().empty()) << "no question for the root";
    l.Seleziona(2);
    EXPECT_TRUE(l.PuoRinominare());
    EXPECT_TRUE(l.PuoEliminare());
}

// ---- Adding, renaming, deleting folders -------------------------------------------------------------

TEST_F(PreferitiLogica, AddingAFolderAsksItsNameAndSelectsIt) {
    // With nothing selected no question is asked at all.
    EXPECT_EQ(l.AggiungiCartella(), -1) << "no folder selected";
    EXPECT_TRUE(dialoghi.Poste().empty());
    l.Seleziona(3);
    // Two answers are queued, one cancelled and one confirmed but empty; each of the next two
    // calls uses one of them, and both give -1.
    Risposta("Inserire descrizione nuova cartella", "", false);
    Risposta("Inserire descrizione nuova cartella", "");
    EXPECT_EQ(l.AggiungiCartella(), -1);
    EXPECT_EQ(l.AggiungiCartella(), -1);
    EXPECT_FALSE(l.ModificataStrutturaCartella()) << "cancelled or empty: nothing made";
    Risposta("Inserire descrizione nuova cartella", "Lavabi");
    // The new folder takes id 4, the next after 0 to 3. It becomes a child of the selected Bagno
    // and is selected itself, and the dialog carries the title "Preferiti".
    EXPECT_EQ(l.AggiungiCartella(), 4);
    EXPECT_EQ(dialoghi.Poste().back().titolo, "Preferiti");
    EXPECT_EQ(t.Cartella(4).m_Descrizione, "Lavabi");
    EXPECT_EQ(t.Cartella(4).m_Padre, &t.Cartella(3));
    EXPECT_EQ(l.Selezionata(), 4);
    EXPECT_TRUE(l.ModificataStrutturaCartella());
    // Index 3 of the loaded tree is Bagno, whose image turns from 2 to 1 now that it has a child.
    EXPECT_EQ(l.CaricaAlbero()[3].immagine, 1) << "Bagno has a child now";
    EXPECT_TRUE(dialoghi.Completo());
}

// A cancelled rename and an empty name both return false and leave "Cucina" and the structure flag
// as they were.
TEST_F(PreferitiLogica, RenamingKeepsANameUnlessANewOneIsGiven) {
    l.Seleziona(1);
    Risposta("Inserire nuova descrizione", "", false);
    Risposta("Inserire nuova descrizione", "");
    EXPECT_FALSE(l.RinominaCartella());
    EXPECT_FALSE(l.RinominaCartella());
    EXPECT_EQ(t.Cartella(1).m_Descrizione, "Cucina");
    EXPECT_FALSE(l.ModificataStrutturaCartella());
    Risposta("Inserire nuova descrizione", "Cucine");
    EXPECT_TRUE(l.RinominaCartella());
    EXPECT_EQ(t.Cartella(1).m_Descrizione, "Cucine");
    EXPECT_TRUE(l.ModificataStrutturaCartella());
    EXPECT_TRUE(dialoghi.Completo());
}

// "|" parts the fields of the favourites file: a name holding it is refused
// with a message saying so and asked again with the text typed.
TEST_F(PreferitiLogica, ANameHoldingAPipeIsRefusedAndAskedAgain) {
    // The dialogs posted are: the first input, the message about "|", and the second input.
    // Poste()[2] is that second input, which is offered the refused text so the user can edit it.
    l.Seleziona(3);
    Risposta("Inserire descrizione nuova cartella", "a/b | pipe");
    dialoghi.AttendiMessaggio("|");
    Risposta("Inserire descrizione nuova cartella", "a/b - pipe");
    EXPECT_EQ(l.AggiungiCartella(), 4);
    EXPECT_EQ(t.Cartella(4).m_Descrizione, "a/b - pipe");
    EXPECT_EQ(dialoghi.Poste()[2].proposta, "a/b | pipe") << "the text typed is offered again";

    // A refused rename followed by a cancel returns false and keeps the old name.
    l.Seleziona(1);
    Risposta("Inserire nuova descrizione", "Cucina|2");
    dialoghi.AttendiMessaggio("|");
    Risposta("Inserire nuova descrizione", "", false);
    EXPECT_FALSE(l.RinominaCartella());
    EXPECT_EQ(t.Cartella(1).m_Descrizione, "Cucina");
    EXPECT_TRUE(dialoghi.Completo());
}

TEST_F(PreferitiLogica, OnlyEmptyFoldersAreDeleted) {
    // Cucina holds a child folder and Basi holds a code; each is refused with a message titled
    // "Errore", and neither is removed.
    for (int id : {1, 2}) {  // child folders; codes
        l.Seleziona(id);
        dialoghi.AttendiMessaggio("Impossibile cancellare cartelle non vuote");
        EXPECT_FALSE(l.EliminaCartella());
        EXPECT_EQ(dialoghi.Poste().back().titolo, "Errore");
    }
    EXPECT_EQ(t.Pref().Count(), 4);
    EXPECT_FALSE(l.ModificataStrutturaCartella());

    // Once Basi's codes are cleared it can be deleted. The ids that follow it shift down, so Bagno
    // becomes 2, and both the selection and the last shown folder reset to -1.
    t.Cartella(2).Clear();
    l.Seleziona(2);
    EXPECT_TRUE(l.EliminaCartella());
    EXPECT_EQ(t.Pref().Count(), 3);
    EXPECT_EQ(t.Cartella(2).m_Descrizione, "Bagno") << "renumbered";
    EXPECT_EQ(l.Selezionata(), -1);
    EXPECT_EQ(l.UltimaMostrata(), -1);
    EXPECT_TRUE(l.ModificataStrutturaCartella());
    EXPECT_EQ(l.CaricaAlbero()[1].immagine, 2) << "Cucina has no child left";
    EXPECT_TRUE(dialoghi.Completo());
}

// ---- Codes of a folder ---------------------------------------------------------------------------

TEST_F(PreferitiLogica, RowsShowCodesOrPictureCaptions) {
    // With no folder selected there are no rows.
    EXPECT_THAT(l.Righe(), IsEmpty());
    l.Seleziona(1);
    std::vector<std::string> righe;
    // In the list view the caption is the code and the description is separate; in picture view
    // the caption joins the two as "code | description".
    for (const RigaPreferito& r : l.Righe()) righe.push_back(r.didascalia + "/" + r.descrizione);
    EXPECT_THAT(righe, ElementsAre("A1/Anta uno", "K/Comune", "Caff\xC3\xA8/Macchina del caff\xC3\xA8"));
    l.SettaVistaImmagini(true);
    EXPECT_EQ(l.Righe()[1].didascalia, "K | Comune");
    EXPECT_EQ(l.Righe()[1].codice, t.B->TrovaCodice("K"));
    ImmagineRGBA bmp;
    // No picture comes back, because the database behind the code's list is not open.
    EXPECT_FALSE(l.Immagine(*l.Righe()[0].codice, 100, 100, bmp)) << "its list is not open";
}

// The search hook stands in for the search window. It returns 4, the length of its list, and
// AggiungiCodici passes that 4 back even though only two codes get added.
TEST_F(PreferitiLogica, CodesPickedBySearchGoIntoTheSelectedFolder) {
    int ricerche = 0;
    l.RicercaCodici = [&](TGestore& g, std::vector<std::string>& lista) {
        EXPECT_EQ(&g, t.g.get());
        ++ricerche;
        lista = {"K", "NESSUNO", "A1", "K"};
        return static_cast<std::int32_t>(lista.size());
    };
    // Without a selected folder the hook is never called and the result is 0.
    EXPECT_EQ(l.AggiungiCodici(), 0);
    EXPECT_EQ(ricerche, 0) << "no folder selected";
    l.Seleziona(3);
    EXPECT_EQ(l.AggiungiCodici(), 4);
    // "NESSUNO" is not found and is skipped, and the second "K" is not added twice, leaving K then
    // A1 in search order.
    EXPECT_THAT(Codici(t.Cartella(3)), ElementsAre("K", "A1")) << "unknown skipped, no code twice";
    EXPECT_EQ(t.Cartella(3).DammiCodice(1), t.A->TrovaCodice("A1")) << "the first list's code";
    EXPECT_EQ(l.Righe().size(), 2u);
    EXPECT_FALSE(l.ModificataStrutturaCartella()) << "codes are not folders";
}

// The numbers are row indices: 0 and 2 drop A1 and Caffè, 7 is past the last row and changes
// nothing, and an empty list removes nothing.
TEST_F(PreferitiLogica, RemovingRowsRemovesTheirCodes) {
    l.Seleziona(1);
    l.EliminaCodici({0, 2, 7});
    EXPECT_THAT(Codici(t.Cartella(1)), ElementsAre("K"));
    l.EliminaCodici({});
    EXPECT_THAT(Codici(t.Cartella(1)), ElementsAre("K"));
}

// With no waiting code a double-click places nothing. With one, Cucina is refused because it has
// child folders and the code stays waiting; Bagno takes it, and the waiting code is cleared.
TEST_F(PreferitiLogica, DoubleClickPlacesTheWaitingCode) {
    TCodMdl* cm = t.A->TrovaCodice("K");
    EXPECT_FALSE(l.DoppioClic(3)) << "no code waits";
    l.Init(*t.g, cm);
    dialoghi.AttendiMessaggio("Impossibile inserire codici in cartelle con figli");
    EXPECT_FALSE(l.DoppioClic(1));
    EXPECT_EQ(l.CodiceInAttesa(), cm);
    EXPECT_TRUE(l.DoppioClic(3));
    EXPECT_THAT(Codici(t.Cartella(3)), ElementsAre("K"));
    EXPECT_EQ(l.CodiceInAttesa(), nullptr);
    EXPECT_TRUE(dialoghi.Completo());
}

// ---- Dragging --------------------------------------------------------------------------------------

TEST_F(PreferitiLogica, DropsNeedAStartedDragAndAFolderWithoutChildren) {
    // A drop is allowed only after IniziaTrascinamento, and only onto an existing folder with no
    // child folders: 1 has children and 9 does not exist.
    EXPECT_FALSE(l.PuoRilasciareSu(3));
    l.IniziaTrascinamento();
    EXPECT_TRUE(l.Trascinando());
    EXPECT_TRUE(l.PuoRilasciareSu(3));
    EXPECT_FALSE(l.PuoRilasciareSu(1));
    EXPECT_FALSE(l.PuoRilasciareSu(9));
    l.Init(*t.g, nullptr);
    EXPECT_FALSE(l.Trascinando()) << "forgotten at each opening";
}

// Rows 0 and 2 of Cucina (A1 and Caffè) are dropped on Bagno. Without ctrl they move, leaving K;
// with ctrl they are copied, and Cucina keeps all three.
TEST_F(PreferitiLogica, DroppedRowsMoveOrWithCtrlCopy) {
    struct Caso {
        bool ctrl;
        std::vector<std::string> origine, destinazione;
    };
    for (const Caso& c : {Caso{false, {"K"}, {"A1", "Caff\xC3\xA8"}}, Caso{true, {"A1", "K", "Caff\xC3\xA8"},
                                                                           {"A1", "Caff\xC3\xA8"}}}) {
        // A fresh tree and logic per case, so the move in the first case does not change the
        // second.
        AlberoPreferiti a;
        TPreferitiLogica p;
        p.Init(*a.g, nullptr);
        p.Seleziona(1);
        p.IniziaTrascinamento();
        EXPECT_TRUE(p.Rilascia(3, {0, 2}, c.ctrl));
        EXPECT_EQ(Codici(a.Cartella(1)), c.origine) << "ctrl " << c.ctrl;
        EXPECT_EQ(Codici(a.Cartella(3)), c.destinazione) << "ctrl " << c.ctrl;
        EXPECT_EQ(p.Selezionata(), 3) << "the target is selected";
    }
}

// The drop onto the parent Cucina posts the queued message. The drop back onto Basi itself returns
// false with no message, since only one message is queued, and nothing changes.
TEST_F(PreferitiLogica, DropsOntoParentsOrTheSameFolderChangeNothing) {
    l.Seleziona(2);
    dialoghi.AttendiMessaggio("Impossibile inserire codici in cartelle con figli");
    EXPECT_FALSE(l.Rilascia(1, {0}, false));
    EXPECT_FALSE(l.Rilascia(2, {0}, false));
    EXPECT_THAT(Codici(t.Cartella(1)), ElementsAre("A1", "K", "Caff\xC3\xA8"));
    EXPECT_THAT(Codici(t.Cartella(2)), ElementsAre("A2#X"));
    EXPECT_EQ(l.Selezionata(), 2);
    EXPECT_TRUE(dialoghi.Completo());
}

// Riordina returns the new index of the moved row, or -1. Row 0 (A1) dropped on row 2 lands after
// it: K, Caffè, A1. Row 2 dropped on row 0 lands before it: Caffè, A1, K.
TEST_F(PreferitiLogica, DraggingWithinTheListReorders) {
    struct Caso {
        std::vector<int> righe;
        int destinazione;
        int risposta;
        std::vector<std::string> ordine;
    };
    const Caso casi[] = {
        {{0}, 2, 2, {"K", "Caff\xC3\xA8", "A1"}},       // from above: after the target
        {{2}, 0, 0, {"Caff\xC3\xA8", "A1", "K"}},       // from below: before it
        {{1, 0}, 2, 2, {"A1", "Caff\xC3\xA8", "K"}},    // only the first selected row moves
        {{1}, 1, -1, {"A1", "K", "Caff\xC3\xA8"}},      // onto itself
        {{1}, 5, -1, {"A1", "K", "Caff\xC3\xA8"}},      // onto no row
    };
    for (const Caso& c : casi) {
        AlberoPreferiti a;
        TPreferitiLogica p;
        p.Init(*a.g, nullptr);
        p.Seleziona(1);
        EXPECT_EQ(p.Riordina(c.righe, c.destinazione), c.risposta);
        EXPECT_EQ(Codici(a.Cartella(1)), c.ordine) << c.destinazione;
    }
}

// Init clears the selection made before it, so Bagno is selected again; closing then places the
// waiting A1 there and returns true.
TEST_F(PreferitiLogica, WithoutTheEngineClosingSavesNothingAndSendsNothing) {
    l.Seleziona(3);
    l.Init(*t.g, t.A->TrovaCodice("A1"));
    l.Seleziona(3);
    EXPECT_TRUE(l.Chiudi());
    EXPECT_THAT(Codici(t.Cartella(3)), ElementsAre("A1"));
}

// ---- Closing: the waiting code, the file and the host's event ----------------------------------------

class PreferitiChiusura : public AvvioTest {
protected:
    // The favourites file is the configuration folder set in Prepara followed by ".pref_Prova",
    // from the collection name "Prova". The tree is built only after AvvioTest::SetUp.
    void SetUp() override {
        Cartella();
        AvvioTest::SetUp();
        t = std::make_unique<AlberoPreferiti>();
        EventoGlobale()->SettaSink(&sink);
        file = cartella + ".pref_Prova";
    }
    // The sink is detached before it is destroyed, guarded in case the global event object is
    // gone; the tree is freed before the base fixture is torn down.
    void TearDown() override {
        if (EventoGlobale()) EventoGlobale()->SettaSink(nullptr);
        t.reset();
        AvvioTest::TearDown();
        LiberaTraduttore();
    }
    void Prepara() override {
        ctl->ImpostaCartellaConfigurazione(cartella);
        ctl->ImpostaNomeCollezione("Prova");
    }
    // The types of the events the host received, in the order they arrived.
    std::vector<std::int32_t> Eventi() const {
        std::vector<std::int32_t> e;
        for (const auto& ev : sink.eventi) e.push_back(ev.ttype);
        return e;
    }

    std::string file;
    std::unique_ptr<AlberoPreferiti> t;
    SinkOspite sink;
    // Not initialised in SetUp; each test calls Init with the tree it needs.
    TPreferitiLogica l;
};

// Removing A1 changes only codes, so the file is written but no event is sent. The file lists
// folders as "id|parent|name", with the root written with parent 0, then "CODICI" and one
// "folder|code" line per code.
TEST_F(PreferitiChiusura, ClosingSavesAndTellsTheHostOnlyOfFolderChanges) {
    l.Init(*t->g, nullptr);
    l.Seleziona(1);
    l.EliminaCodici({0});
    EXPECT_TRUE(l.Chiudi());
    EXPECT_THAT(Eventi(), IsEmpty()) << "codes changed, folders not";
    EXPECT_EQ(Leggi(file), "\xEF\xBB\xBF"
                           "0|0|Preferiti\r\n1|0|Cucina\r\n2|1|Basi\r\n3|0|Bagno\r\n"
                           "CODICI\r\n1|K\r\n1|Caff\xC3\xA8\r\n2|A2#X\r\n");

    // Adding Docce changes the folder structure, so closing sends EventoCartelleCambiate with an
    // empty message.
    l.Init(*t->g, nullptr);
    l.Seleziona(3);
    dialoghi.Attendi({DialoghiScriptati::Tipo::Input, "nuova cartella", Risposta::Ok, true, "Docce"});
    ASSERT_EQ(l.AggiungiCartella(), 4);
    // The host may read the favourites back as it hears of the change.
    std::string letto;
    // `durante` runs while the event is being delivered, so reading the file there shows that the
    // save came first.
    sink.durante = [&] { letto = Leggi(file); };
    EXPECT_TRUE(l.Chiudi());
    EXPECT_THAT(Eventi(), ElementsAre(EventoCartelleCambiate));
    EXPECT_EQ(sink.eventi[0].msg, "");
    EXPECT_NE(letto.find("4|3|Docce\r\n"), std::string::npos) << "saved before the event";
}

// Closing with no folder selected still returns true and leaves A1 waiting. The second time it is
// placed in Bagno and written as "3|A1".
TEST_F(PreferitiChiusura, AWaitingCodeGoesIntoTheSelectedFolder) {
    TCodMdl* a1 = t->A->TrovaCodice("A1");
    l.Init(*t->g, a1);
    EXPECT_TRUE(l.Chiudi()) << "no folder selected: nothing placed";
    EXPECT_EQ(l.CodiceInAttesa(), a1);

    l.Init(*t->g, a1);
    l.Seleziona(3);
    EXPECT_TRUE(l.Chiudi());
    EXPECT_THAT(Codici(t->Cartella(3)), ElementsAre("A1"));
    EXPECT_NE(Leggi(file).find("3|A1\r\n"), std::string::npos);
}

// The root has child folders and refuses K, so Chiudi returns false. No event is sent even though
// a folder was added, yet the file is still written with that folder.
TEST_F(PreferitiChiusura, AParentFolderRefusesTheWaitingCodeAndNoEventGoes) {
    l.Init(*t->g, t->B->TrovaCodice("K"));
    l.Seleziona(3);
    dialoghi.Attendi({DialoghiScriptati::Tipo::Input, "", Risposta::Ok, true, "Sotto"});
    ASSERT_EQ(l.AggiungiCartella(), 4);
    l.Seleziona(0);
    dialoghi.AttendiMessaggio("Impossibile inserire codici in cartelle con figli");
    EXPECT_FALSE(l.Chiudi());
    EXPECT_THAT(Eventi(), IsEmpty());
    EXPECT_NE(Leggi(file).find("4|3|Sotto"), std::string::npos) << "saved all the same";
    EXPECT_TRUE(dialoghi.Completo());
}

// The configuration path points into folders that do not exist, so the save throws
// std::system_error out of Chiudi and no event is sent.
TEST_F(PreferitiChiusura, AFailedSaveReachesTheCallerBeforeAnyEvent) {
    ctl->ImpostaCartellaConfigurazione(cartella + "manca/ancora");
    l.Init(*t->g, nullptr);
    l.Seleziona(3);
    dialoghi.Attendi({DialoghiScriptati::Tipo::Input, "", Risposta::Ok, true, "X"});
    ASSERT_EQ(l.AggiungiCartella(), 4);
    EXPECT_THROW(l.Chiudi(), std::system_error);
    EXPECT_THAT(Eventi(), IsEmpty());
}

// Closing over a favourites file that was not read whole writes nothing over
// it (its later folders and codes stay) and tells the user so, naming the
// file and where its reading stopped: the changes made in the window are not
// lost unseen.
TEST_F(PreferitiChiusura, ARefusedSaveIsToldToTheUser) {
    const std::string testo = "\xEF\xBB\xBF" "0|0|Preferiti\r\n1|0|Uno\r\n3|0|Tre\r\nCODICI\r\n1|A1\r\n";
    std::ofstream(file, std::ios::binary) << testo;
    t->Pref().CaricaDaFile("");
    l.Init(*t->g, nullptr);
    l.Seleziona(1);
    dialoghi.Attendi({DialoghiScriptati::Tipo::Input, "", Risposta::Ok, true, "Nuova"});
    ASSERT_EQ(l.AggiungiCartella(), 2);
    dialoghi.AttendiMessaggio("riga 3");
    // Chiudi still returns true; the file keeps its old bytes, and the error message names the
    // file.
    EXPECT_TRUE(l.Chiudi());
    EXPECT_EQ(Leggi(file), testo);
    ASSERT_FALSE(dialoghi.Poste().empty());
    EXPECT_THAT(dialoghi.Poste().back().testo, ::testing::HasSubstr(file));
    EXPECT_EQ(dialoghi.Poste().back().icona, IconaDialogo::Errore);
    EXPECT_TRUE(dialoghi.Completo());
}

// ---- The window, offscreen ------------------------------------------------------------------------

QAction* AzioneDi(QWidget& w, const char* nome) { return w.findChild<QAction*>(nome); }

// The first Init selects nothing. Choosing Cucina and opening again restores it as the last shown
// folder. The window has a fixed 700x449 size, its code list has code and description columns, and
// AImmagini switches to the picture list.
TEST_F(PreferitiChiusura, TheWindowBindsTreeAndCodesAndSavesOnClosing) {
    AssicuraApplicazione();
    {
        TFormPreferiti form;
        auto* albero = form.findChild<QTreeWidget*>("TVLinguette");
        auto* codici = form.findChild<QTreeWidget*>("LVCodici");
        auto* immagini = form.findChild<QListWidget*>("LVImmagini");
        ASSERT_TRUE(albero && codici && immagini);
        form.Init(*t->g, nullptr);
        EXPECT_EQ(albero->currentItem(), nullptr);
        albero->setCurrentItem(albero->topLevelItem(0)->child(0));  // shown at an earlier opening
        form.Init(*t->g, nullptr);
        form.show();
        EXPECT_EQ(form.size(), QSize(700, 449));
        EXPECT_EQ(form.windowTitle(), "Preferiti ");
        ASSERT_EQ(albero->topLevelItemCount(), 1);
        EXPECT_EQ(albero->topLevelItem(0)->childCount(), 2);
        ASSERT_NE(albero->currentItem(), nullptr);
        EXPECT_EQ(albero->currentItem()->text(0), "Cucina") << "the last folder shown";
        ASSERT_EQ(codici->topLevelItemCount(), 3);
        EXPECT_EQ(codici->topLevelItem(1)->text(0), "K");
        EXPECT_EQ(codici->topLevelItem(1)->text(1), "Comune");
        EXPECT_TRUE(AzioneDi(form, "ARinominaCartella")->isEnabled());
        EXPECT_EQ(AzioneDi(form, "AAggiungiCodice")->toolTip(), "Aggiungi Codice");

        AzioneDi(form, "AImmagini")->trigger();
        ASSERT_EQ(immagini->count(), 3);
        EXPECT_EQ(immagini->item(1)->text(), "K | Comune");

        // Selecting the root empties the picture list and disables deleting.
        albero->setCurrentItem(albero->topLevelItem(0));
        EXPECT_EQ(form.Logica().Selezionata(), 0);
        EXPECT_EQ(immagini->count(), 0);
        EXPECT_FALSE(AzioneDi(form, "AEliminaCartella")->isEnabled()) << "the root";

        albero->setCurrentItem(albero->topLevelItem(0)->child(1));
        dialoghi.Attendi({DialoghiScriptati::Tipo::Input, "nuova cartella", Risposta::Ok, true, "Docce"});
        AzioneDi(form, "AAggiungiCartella")->trigger();
        ASSERT_NE(albero->currentItem(), nullptr);
        EXPECT_EQ(albero->currentItem()->text(0), "Docce");

        // Save-and-exit hides the window as accepted, saves, and sends one event; RilanciaErrore
        // has nothing to rethrow here.
        AzioneDi(form, "ASalvaEsci")->trigger();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        form.RilanciaErrore();
        EXPECT_THAT(Eventi(), ElementsAre(EventoCartelleCambiate));
        EXPECT_NE(Leggi(file).find("4|3|Docce"), std::string::npos);
        form.close();  // hidden already: nothing runs again
        EXPECT_EQ(sink.eventi.size(), 1u);
    }
    EXPECT_TRUE(dialoghi.Completo());
}

// A save that fails as the window closes (a folder that cannot be written)
// is shown in the window's words, and still reaches the caller, who logs it.
TEST_F(PreferitiChiusura, AFailedSaveOnClosingIsShownAndReachesTheCaller) {
    AssicuraApplicazione();
    TFormPreferiti form;
    form.Init(*t->g, nullptr);
    form.show();
    ctl->ImpostaCartellaConfigurazione(cartella + "manca/ancora");
    dialoghi.AttendiMessaggio("manca/ancora");
    AzioneDi(form, "ASalvaEsci")->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    ASSERT_FALSE(dialoghi.Poste().empty());
    EXPECT_EQ(dialoghi.Poste().back().icona, IconaDialogo::Errore);
    EXPECT_THAT(dialoghi.Poste().back().testo, ::testing::StartsWith("Preferiti non salvati: "));
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_THROW(form.RilanciaErrore(), std::system_error);
}

// At the window's fixed size every button of both bars shows whole on its
// bar: none goes behind an overflow menu or is cut.
TEST_F(PreferitiChiusura, EveryButtonShowsWholeOnItsBar) {
    // processEvents lets the layout settle before the buttons are measured. Each action must have
    // a tool button whose default action it is, visible, at least as wide as its size hint, not
    // covered, and inside the window.
    AssicuraApplicazione();
    TFormPreferiti form;
    form.Init(*t->g, nullptr);
    form.show();
    QApplication::processEvents();
    ASSERT_EQ(form.size(), QSize(700, 449));
    const QList<QToolButton*> pulsanti = form.findChildren<QToolButton*>();
    for (const char* nome : {"ASalvaEsci", "AAggiungiCartella", "ARinominaCartella", "AEliminaCartella",
                             "AAggiungiCodice", "AEliminaCodice", "AImmagini", "ACodiciDescrizioni"}) {
        SCOPED_TRACE(nome);
        QAction* a = AzioneDi(form, nome);
        const auto b = std::find_if(pulsanti.begin(), pulsanti.end(),
                                    [a](const QToolButton* p) { return p->defaultAction() == a; });
        ASSERT_NE(b, pulsanti.end());
        EXPECT_TRUE((*b)->isVisible());
        EXPECT_GE((*b)->width(), (*b)->sizeHint().width()) << "its text is cut";
        EXPECT_EQ((*b)->visibleRegion().boundingRect(), (*b)->rect()) << "partly hidden";
        EXPECT_TRUE(form.rect().contains(QRect((*b)->mapTo(&form, QPoint(0, 0)), (*b)->size())));
    }
}

// A folder name with "|" typed in the window is refused with a message and
// asked again; the names that reach the file read back whole.
TEST_F(PreferitiChiusura, TheWindowRefusesAPipeInAFolderName) {
    // The first name looks like a file line and holds "|", so it is refused. The second keeps "/",
    // quotes and "*" and is accepted. The rename to "x|y" is refused and then cancelled. Reloading
    // the saved file gives folder 4 back with that exact name.
    AssicuraApplicazione();
    {
        TFormPreferiti form;
        auto* albero = form.findChild<QTreeWidget*>("TVLinguette");
        form.Init(*t->g, nullptr);
        form.show();
        albero->setCurrentItem(albero->topLevelItem(0)->child(1));  // Bagno
        dialoghi.Attendi({Tipo::Input, "nuova cartella", Risposta::Ok, true, "2|0|a/b \"q\" * | pipe"});
        dialoghi.AttendiMessaggio("|");
        dialoghi.Attendi({Tipo::Input, "nuova cartella", Risposta::Ok, true, "a/b \"q\" * - pipe"});
        AzioneDi(form, "AAggiungiCartella")->trigger();
        ASSERT_NE(albero->currentItem(), nullptr);
        EXPECT_EQ(albero->currentItem()->text(0), "a/b \"q\" * - pipe");
        dialoghi.Attendi({Tipo::Input, "nuova descrizione", Risposta::Ok, true, "x|y"});
        dialoghi.AttendiMessaggio("|");
        dialoghi.Attendi({Tipo::Input, "nuova descrizione", Risposta::Ok, false, ""});
        AzioneDi(form, "ARinominaCartella")->trigger();
        EXPECT_EQ(albero->currentItem()->text(0), "a/b \"q\" * - pipe");
        AzioneDi(form, "ASalvaEsci")->trigger();
        form.RilanciaErrore();
    }
    EXPECT_TRUE(dialoghi.Completo());
    t->Pref().CaricaDaFile("");
    EXPECT_EQ(t->Cartella(4).m_Descrizione, "a/b \"q\" * - pipe");
}

// While a code waits, a double-click on a folder with child folders is
// refused and leaves the tree as it was; without one it folds as usual.
TEST_F(PreferitiChiusura, ARefusedDoubleClickLeavesTheTreeAsItWas) {
    // Each double-click is a click and then a double-click at the centre of the item, on the
    // tree's viewport.
    AssicuraApplicazione();
    TFormPreferiti form;
    auto* albero = form.findChild<QTreeWidget*>("TVLinguette");
    const auto doppioClic = [&](QTreeWidgetItem* nodo) {
        const QPoint punto = albero->visualItemRect(nodo).center();
        QTest::mouseClick(albero->viewport(), Qt::LeftButton, {}, punto);
        QTest::mouseDClick(albero->viewport(), Qt::LeftButton, {}, punto);
    };
    // With K waiting, Cucina starts expanded, and the refused double-click leaves it expanded, the
    // window open and K still waiting.
    form.Init(*t->g, t->B->TrovaCodice("K"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTreeWidgetItem* cucina = albero->topLevelItem(0)->child(0);
    ASSERT_TRUE(cucina->isExpanded());
    dialoghi.AttendiMessaggio("Impossibile inserire codici in cartelle con figli");
    doppioClic(cucina);
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_TRUE(cucina->isExpanded()) << "the refused double-click folded the folder";
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.Logica().CodiceInAttesa(), nullptr);

    // The waiting code is dropped and the window rejected; it is then opened again with no code,
    // and the same double-click folds Cucina.
    form.Logica().Dimentica();
    form.reject();
    form.Init(*t->g, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    cucina = albero->topLevelItem(0)->child(0);
    doppioClic(cucina);
    EXPECT_FALSE(cucina->isExpanded()) << "no code waits: a double-click folds";
    form.reject();
}

// singleShot(0) queues the check so that it runs inside the modal loop started by MostraPreferiti.
// There it counts the opening, records the title, checks a second MostraPreferiti does nothing,
// selects Bagno and closes the window.
TEST_F(PreferitiChiusura, EntryPointsOpenTheOneWindowModally) {
    AssicuraApplicazione();
    int aperture = 0;
    std::string titolo;
    auto chiudiAllApertura = [&] {
        QTimer::singleShot(0, [&] {
            TFormPreferiti* f = PreferitiGlobale();
            ASSERT_NE(f, nullptr);
            ++aperture;
            titolo = f->windowTitle().toStdString();
            EXPECT_TRUE(f->isModal());
            MostraPreferiti(*t->g);  // already showing: nothing
            f->Logica().Seleziona(3);
            f->close();
        });
    };
    chiudiAllApertura();
    MostraPreferiti(*t->g);
    TFormPreferiti* prima = PreferitiGlobale();
    EXPECT_EQ(aperture, 1);
    EXPECT_EQ(titolo, "Preferiti ");

    // An unknown code opens no window. K opens the same process-wide window with K in the title,
    // and closing places K in Bagno.
    AggiungiAiPreferiti(*t->g, "NESSUNO");  // not found: no window
    EXPECT_EQ(aperture, 1);
    chiudiAllApertura();
    AggiungiAiPreferiti(*t->g, "K");
    EXPECT_EQ(aperture, 2);
    EXPECT_EQ(PreferitiGlobale(), prima) << "one window for the process";
    EXPECT_EQ(titolo, "Preferiti K Comune");
    EXPECT_THAT(Codici(t->Cartella(3)), ElementsAre("K")) << "placed on closing";

    // What the save throws reaches the caller of the entry point.
    ctl->ImpostaCartellaConfigurazione(cartella + "manca/ancora");
    chiudiAllApertura();
    dialoghi.AttendiMessaggio("manca/ancora");
    EXPECT_THROW(MostraPreferiti(*t->g), std::system_error);
    EXPECT_TRUE(dialoghi.Completo()) << "shown as the window closed";
    LiberaPreferitiGlobale();
    EXPECT_EQ(PreferitiGlobale(), nullptr);
}

}  // namespace
}  // namespace sorvi::prova
