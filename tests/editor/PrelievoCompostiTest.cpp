// Bodies fetched from the stand-in host (compound, preconfigured part,
// composition, the complete fetch with each picture source), the host's
// failures, the article library commands and the body editor's text rules.
#include <filesystem>

#include "EditorFixture.h"
#include "browser/IngombsLogica.h"
#include "host/inoutdll/InOutDllControllo.h"
#include "ui/editor/EditCmpModello.h"
#include "ui/editor/ImmaginiEditor.h"
#include "ui/editor/OperazioniComposti.h"
#include "ui/editor/PrelievoComposti.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture shared by the fetch tests: after the base fixture opens the database through Apri, it
// builds the picture helper and the fetcher on the data module and the languages, then adds one
// "Armadio" element, anchors it with AnelloFisso and makes it current.
class Prelievo : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Apri();
        immagini = std::make_unique<TImmaginiEditor>(*dm);
        // The fetcher is given the picture helper, so the helper is created first; TearDown
        // releases them in the reverse order, before the base fixture tears down what both were
        // built on.
        prelievo = std::make_unique<TPrelievoComposti>(*dm, *immagini, lingue);
        elemento = ctl->NuovoElemento("Armadio");
        ctl->Ancora(elemento, AnelloFisso);
        ctl->ImpostaCorrente(elemento);
        // Clearing the recorded host calls here keeps the setup's own calls out of the exact
        // Dialogo() checks made by the tests.
        ctl->AzzeraChiamate();
    }
    void TearDown() override {
        prelievo.reset();
        immagini.reset();
        EditorTest::TearDown();
    }
    // The host will write the script of cod (8-bit bytes) when asked.
    void HostSalva(const std::string& cod, const std::string& script) {
        ctl->ImpostaFileComando(RigaRecCmp(cod), Temp() + "zuvdll.cmp", script);
    }
    Righe Corpo(const std::string& cod) {
        // Each row joins CmpBlob and the infcomp actions with "|"; a code with no infcomp row
        // shows its actions as NULL, as in "VECCHIO|NULL".
        return Valori("select c.CmpBlob, i.Azioni from composti c left join infcomp i on i.Codice = c.Codice "
                      "where c.Codice='" + cod + "'");
    }
    ControlloInOutDll* Libreria() {
        // The InOutDll setting is written before loading so the library can be found by that name;
        // the result can be null, so callers assert on it, and Azzera clears what an earlier use
        // of the library left.
        ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
        ControlloInOutDll* c = CaricaControlloInOutDll("inoutdll.dll");
        if (c) c->Azzera();
        return c;
    }

    Struttura* elemento = nullptr;
    TLingue lingue;  // the editor's languages: none until a test reads them
    std::unique_ptr<TImmaginiEditor> immagini;
    std::unique_ptr<TPrelievoComposti> prelievo;
};

TEST_F(Prelievo, CompoundBodyStoredAsUtf8WithItsActions) {
    // The script holds an 8-bit accented byte; the stored body must carry its UTF-8 form instead.
    HostSalva("C1", "COMPONENDO 0\r\nVAR_SET x=\"Caff\xE8\"\r\n");
    // CMP2_AZIONI "EGV" loses E and G, so the stored actions are "V", appended after the "|".
    ctl->AggiungiTesto(elemento, "CMP2_AZIONI", "EGV");
    dialoghi.AttendiMessaggio("Creazione avvenuta con successo");
    ASSERT_TRUE(prelievo->PrelevaComposto("C1", 1));
    EXPECT_THAT(Corpo("C1"), ElementsAre("COMPONENDO 0\r\nVAR_SET x=\"Caff\xC3\xA8\"\r\n|V"));
    // OnCmpStore is run before the record line is sent, and these two are the only calls the fetch
    // makes.
    EXPECT_THAT(Dialogo(), ElementsAre("C:esegui OnCmpStore", "C:" + RigaRecCmp("C1")));
}

// A temporary folder whose name holds letters beyond ASCII: the host is
// handed the folder's own bytes, so it writes where the editor reads.
TEST_F(Prelievo, BodyFetchedThroughAnAccentedTemporaryFolder) {
    std::filesystem::create_directories(cartella + "t\xC3\xA9mp");
    ImpostaBaseCartellaTemp(cartella + "t\xC3\xA9mp");
    HostSalva("C1", "CORPO\r\n");
    dialoghi.AttendiMessaggio("Creazione avvenuta con successo");
    ASSERT_TRUE(prelievo->PrelevaComposto("C1", 1));
    // The element has no CMP2_AZIONI here, and the stored actions are "S", the same value
    // AzioniComposto gives for empty text.
    EXPECT_THAT(Corpo("C1"), ElementsAre("CORPO\r\n|S"));
}

// AzioniComposto removes every E and G and gives "S" when nothing is left: "EGV" becomes "V",
// "AEB" becomes "AB", and "E", "G" and "" all become "S".
TEST(AzioniComposto, EAndGAreDropped) {
    EXPECT_EQ(AzioniComposto("EGV"), "V");
    EXPECT_EQ(AzioniComposto("E"), "S");
    EXPECT_EQ(AzioniComposto("G"), "S");
    EXPECT_EQ(AzioniComposto(""), "S");
    EXPECT_EQ(AzioniComposto("AEB"), "AB");
}

// Every case must fail, report its own message and leave the stored body "VECCHIO" with no infcomp
// row.
TEST_F(Prelievo, HostFailuresKeepTheOldBody) {
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        const char* messaggio;
    } casi[] = {
        {"command error", [&] { ctl->ImpostaRispostaRiga(RigaRecCmp("C1"), 3); },
         "Pelmor ha segnalato un errore sui comandi"},
        {"answer 0 without a file", [&] { ctl->ImpostaRispostaRiga(RigaRecCmp("C1"), 0); }, "Creazione fallita"},
        {"two top-level elements", [&] { ctl->NuovoElemento("Altro"); }, "solo top-level"},
    };
    // The cases share one fixture and run in order, so each one starts with the earlier cases'
    // settings still in place: the third adds a second element while the record line still answers
    // 0, and it expects the top-level message rather than the creation failure.
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        Scrivi(Temp() + "zuvdll.cmp", "stantio");  // an old answer is never read
        dialoghi.AttendiMessaggio(c.messaggio);
        EXPECT_FALSE(prelievo->PrelevaComposto("C1", 1));
        EXPECT_THAT(Corpo("C1"), ElementsAre("VECCHIO|NULL"));
    }
}

// A code holding a double quote is refused even though a row with that code exists, and a
// selection of two codes is refused too; in both cases nothing is sent to the host.
TEST_F(Prelievo, CodeWithQuoteOrManySelectedIsRefused) {
    Sql("insert into composti (Codice, Modello) values ('A\"B', '_')");
    dialoghi.AttendiMessaggio("Codice non valido");
    EXPECT_FALSE(prelievo->PrelevaComposto("A\"B", 1));
    dialoghi.AttendiMessaggio("Ci sono pi\xC3\xB9 composti selezionati");
    EXPECT_FALSE(prelievo->PrelevaComposto("C1", 2));
    EXPECT_THAT(Dialogo(), IsEmpty());
}

// The loop fetches once with each picture source and checks that the body, the library's
// description and a png picture are all stored.
TEST_F(Prelievo, CompleteFetchWithEachPictureSource) {
    ControlloInOutDll* lib = Libreria();
    ASSERT_NE(lib, nullptr);
    lib->ImpostaDescrizione("C1", "Armadio a due ante");
    const std::string stampa = cartella + "stampa.png";
    const std::string png = Png(30, 30);
    for (const bool pelmor : {true, false}) {
        SCOPED_TRACE(pelmor);
        // Azzera wipes the host's registrations, so each pass registers the library, the element
        // and every command answer again.
        ctl->Azzera();
        ctl->ImpostaFileIni(cartella + "host.ini");
        Libreria()->ImpostaDescrizione("C1", "Armadio a due ante");
        elemento = ctl->NuovoElemento("Armadio");
        ctl->Ancora(elemento, AnelloFisso);
        HostSalva("C1", "CORPO\r\n");
        // P4_PRINT writes the 30 by 30 png to stampa.png and an ini whose ultimoDis names that
        // file; this is the Pelmor source.
        ctl->ImpostaFileComando("P4_PRINT -nopreview", stampa, png);
        ctl->ImpostaFileComando("P4_PRINT -nopreview", cartella + "host.ini",
                                "[SettaggiStampa]\r\nultimoDis=" + stampa + "\r\n");
        const std::string fulgo = Temp() + "sorvi.png";
        // The ZPRINT line writes a 12 by 12 png to sorvi.png under Temp(); this is the Fulgo
        // source.
        ctl->ImpostaFileComando("ZPRINT CMD GO FULGO BATCH RND_OUTFILE \"" + fulgo + "\" RND_PRESET \"sorvi\"", fulgo,
                                Png(12, 12));
        // Clearing the picture and setting an old description makes each pass prove that both are
        // written again.
        Sql("update composti set BitMap = null, DescrEstesa = 'vecchia' where Codice = 'C1'");
        prelievo->PrelievoImmaginePelmor = pelmor;
        dialoghi.AttendiMessaggio("Creazione avvenuta con successo");
        ASSERT_TRUE(prelievo->PrelievoCompleto("C1", 1));
        EXPECT_THAT(Valori("select CmpBlob, DescrEstesa, TipoBitMap from composti where Codice='C1'"),
                    ElementsAre("CORPO\r\n|Armadio a due ante|png"));
        const Righe bitmap = Valori("select BitMap from composti where Codice='C1'");
        ASSERT_EQ(bitmap.size(), 1u);
        // With Pelmor the stored picture is the 30 by 30 png found through ultimoDis; otherwise it
        // is the bytes of the Fulgo output file.
        EXPECT_EQ(bitmap[0], pelmor ? png : Leggi(fulgo));
    }
}

TEST_F(Prelievo, CompleteFetchStopsWhenTheHostFails) {
    // Answer 1 on the record line makes the host report a command error.
    ctl->ImpostaRispostaRiga(RigaRecCmp("C1"), 1);
    dialoghi.AttendiMessaggio("errore sui comandi");
    EXPECT_FALSE(prelievo->PrelievoCompleto("C1", 1));
    // Only the two calls of the body fetch are recorded, so after the failure neither the print
    // nor the render command is sent, and the description is kept along with the body.
    EXPECT_THAT(Dialogo(), ElementsAre("C:esegui OnCmpStore", "C:" + RigaRecCmp("C1")));
    EXPECT_THAT(Valori("select CmpBlob, DescrEstesa from composti where Codice='C1'"), ElementsAre("VECCHIO|vecchia"));
}

TEST_F(Prelievo, PictureSourceToggles) {
    // Each call flips PrelievoImmaginePelmor and returns the menu text for the source now chosen;
    // the first call switches to Fulgo, so two calls bring the flag back to true.
    EXPECT_EQ(prelievo->CambiaTipoImmagine(), "Prelievo Composto Completo (Fulgo)");
    EXPECT_EQ(prelievo->CambiaTipoImmagine(), "Prelievo Composto Completo (Pelmor)");
    EXPECT_TRUE(prelievo->PrelievoImmaginePelmor);
}

// First pass: no answer is registered for rec_it and a stale zuvass.rit already exists, yet the
// fetch fails and the actions stay "SV", so the old file is not read.
TEST_F(Prelievo, CompositionAlwaysSetsGAndNeverReadsAStaleAnswer) {
    const std::string rit = Temp() + "zuvass.rit";
    Sql("insert into infcomp (Codice, Modello, Azioni) values ('C1', '_', 'SV')");
    Scrivi(rit, "stantio");
    dialoghi.AttendiMessaggio("Creazione fallita");
    EXPECT_FALSE(prelievo->PrelevaComposizione("C1", 1));
    EXPECT_THAT(Corpo("C1"), ElementsAre("VECCHIO|SV"));

    // Second pass: the host writes an 8-bit composition; it is stored as UTF-8, and the actions
    // become "G" whatever they were before.
    ctl->ImpostaFileComando("rec_it " + Temp() + "zuvass", rit, "COMPOSIZIONE \xE0\r\n");
    dialoghi.AttendiMessaggio("Creazione avvenuta con successo");
    ASSERT_TRUE(prelievo->PrelevaComposizione("C1", 1));
    EXPECT_THAT(Corpo("C1"), ElementsAre("COMPOSIZIONE \xC3\xA0\r\n|G"));
}

// A temporary folder whose name holds letters beyond ASCII: the host is
// handed the folder's own bytes for the composition too.
TEST_F(Prelievo, CompositionFetchedThroughAnAccentedTemporaryFolder) {
    std::filesystem::create_directories(cartella + "t\xC3\xA9mp");
    ImpostaBaseCartellaTemp(cartella + "t\xC3\xA9mp");
    ctl->ImpostaFileComando("rec_it " + Temp() + "zuvass", Temp() + "zuvass.rit", "COMPOSIZIONE\r\n");
    dialoghi.AttendiMessaggio("Creazione avvenuta con successo");
    ASSERT_TRUE(prelievo->PrelevaComposizione("C1", 1));
    EXPECT_THAT(Corpo("C1"), ElementsAre("COMPOSIZIONE\r\n|G"));
}

TEST_F(Prelievo, PreconfiguredPartAddsE) {
    ctl->AggiungiNumero(elemento, "X", 600);
    ctl->AggiungiNumero(elemento, "Y", 720);
    ctl->AggiungiNumero(elemento, "Z", 580);
    Scrivi(cartella + "modello.txt", "// testa\r\n//Pcf1\r\n      @sez1 = 1\r\n//Pcf2\r\nLarg X_pcf\r\n");
    // The hook drives the ingombro dialog in place of a user, by showing it and pressing OK.
    prelievo->Ingombro = [](TIngombLogica& l) {
        l.FormShow();
        l.OKBtnClick();
    };
    dialoghi.AttendiMessaggio("CMP_NOMEARCHETIPO_PCF");
    // Without CMP_NOMEARCHETIPO_PCF the fetch fails, and the message names that setting.
    EXPECT_FALSE(prelievo->PrelevaPreconfigurato("C1", 1));

    ctl->ImpostaTesto("CMP_NOMEARCHETIPO_PCF", cartella + "modello.txt");
    // "A" becomes "AE" and "AE" stays "AE": E is added only when it is missing.
    for (const auto& [prima, dopo] : {std::pair{"A", "AE"}, std::pair{"AE", "AE"}}) {
        Sql("delete from infcomp; insert into infcomp (Codice, Modello, Azioni) values ('C1', '_', '" +
            std::string(prima) + "')");
        dialoghi.AttendiMessaggio("Creazione avvenuta con successo");
        ASSERT_TRUE(prelievo->PrelevaPreconfigurato("C1", 1));
        const Righe corpo = Corpo("C1");
        ASSERT_EQ(corpo.size(), 1u);
        EXPECT_THAT(corpo[0], ::testing::StartsWith("Elemento \"C1\"\r\n"));
        EXPECT_THAT(corpo[0], ::testing::EndsWith(std::string("|") + dopo));
    }
    // A successful preconfigured fetch runs OnPcfStore on the host.
    EXPECT_THAT(Dialogo(), ::testing::Contains("E:OnPcfStore"));

    // The template is a file the host names: its own 8-bit bytes name it.
    const std::string modello8 = cartella + "mod\xE8llo.txt";
    std::filesystem::copy_file(cartella + "modello.txt", modello8);
    ctl->ImpostaTesto("CMP_NOMEARCHETIPO_PCF", modello8);
    // With the infcomp row deleted, this fetch creates a new row whose actions are "E", which the
    // failing case below then keeps.
    Sql("delete from infcomp");
    dialoghi.AttendiMessaggio("Creazione avvenuta con successo");
    ASSERT_TRUE(prelievo->PrelevaPreconfigurato("C1", 1));
    EXPECT_THAT(Corpo("C1").at(0), ::testing::StartsWith("Elemento \"C1\"\r\n"));

    // A file that cannot be written is told with its reason; the body stays.
    Sql("update composti set CmpBlob = 'VECCHIO' where Codice = 'C1'");
    std::filesystem::remove(Temp() + "zuvass.cmp");
    // A directory now sits where zuvass.cmp goes, so the file cannot be created.
    std::filesystem::create_directories(Temp() + "zuvass.cmp/occupato");
    dialoghi.AttendiMessaggio("Impossibile creare il file");
    EXPECT_FALSE(prelievo->PrelevaPreconfigurato("C1", 1));
    // The failed fetch changes neither the body nor the "E" actions left by the previous fetch.
    EXPECT_THAT(Corpo("C1"), ElementsAre("VECCHIO|E"));
}

TEST_F(Prelievo, DescriptionsAndFiltersFromTheArticleLibrary) {
    // Without the library each code says so and nothing changes.
    dialoghi.AttendiMessaggio("C1 : Descrizione non trovata").AttendiMessaggio("C2 : Descrizione non trovata");
    // Without the library, each code gets its own "not found" message and DescrEstesa is left as
    // it was.
    prelievo->PrelevaDescrizioni({"C1", "C2"});
    EXPECT_THAT(Valori("select DescrEstesa from composti where Codice in ('C1','C2')"),
                ElementsAre("vecchia", "vecchia"));

    ReimpostaInOutDllPerProva();
    ControlloInOutDll* lib = Libreria();
    ASSERT_NE(lib, nullptr);
    lib->ImpostaDescrizione("C1", "Anta \xC3\xA8");
    lib->ImpostaFiltroArticolo("C1", "F=Caff\xE8");  // the library's 8-bit text
    Sql("update composti set FiltroP4 = 'vecchio'");
    Righe mostrate;
    // The callback records code and description each time a description is found and stored.
    prelievo->OnDescrizione = [&](const std::string& c, const std::string& d) { mostrate.push_back(c + "=" + d); };
    dialoghi.AttendiMessaggio("C2 : Descrizione non trovata");
    prelievo->PrelevaDescrizioni({"C1", "C2"});
    prelievo->PrelevaFiltro({"C1", "C2"});
    // C2 has no description, so only C1 is reported; its UTF-8 text is stored unchanged, while the
    // 8-bit filter is stored in its UTF-8 form.
    EXPECT_THAT(mostrate, ElementsAre("C1=Anta \xC3\xA8"));
    EXPECT_THAT(Valori("select DescrEstesa, FiltroP4 from composti where Codice in ('C1','C2') order by Codice"),
                ElementsAre("Anta \xC3\xA8|F=Caff\xC3\xA8", "vecchia|"));  // an unknown code's filter is emptied

    // A statement the list refuses is told for each code, and the next code is still processed.
    lib->ImpostaDescrizione("C2", "Base");
    // Every update on composti now fails: each code reports "bloccato", the loop still goes on to
    // the second code, and the callback is never reached.
    FaFallire("update", "composti");
    mostrate.clear();
    dialoghi.AttendiMessaggio("bloccato").AttendiMessaggio("bloccato");
    prelievo->PrelevaDescrizioni({"C1", "C2"});
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_THAT(mostrate, IsEmpty());
}

// "Preleva descrizioni in lingua": each selected code in turn gets its
// descriptions in the editor's languages, and its record is read again;
// "Tutto" runs the three commands in turn.
TEST_F(Prelievo, DescriptionsInTheListsLanguagesAndAll) {
    // One language row with code ITA; lingue.Update loads it, and it is the language the
    // per-language fetch asks the library for.
    Sql("insert into lingue_lis values ('it', 'Italiano', 1, 'ITA')");
    lingue.Update(VersioneTabelleProgramma, dm->GetQuery(), false);
    ReimpostaInOutDllPerProva();
    ControlloInOutDll* lib = Libreria();
    ASSERT_NE(lib, nullptr);
    lib->ImpostaDescrizioneLingua("C1", "ITA", "Armadio \xC3\xA8");
    lib->ImpostaDescrizioneLingua("C2", "ITA", "Base");
    Righe riletti;
    prelievo->OnRecordCambiato = [&](const std::string& c) { riletti.push_back(c); };
    prelievo->PrelevaDescrizioniLingua({"C1", "C2"});
    // The callback fires once for each code, in the order the codes were given.
    EXPECT_THAT(riletti, ElementsAre("C1", "C2"));
    EXPECT_THAT(Valori("select Codice, Descr1 from infaus order by Codice"),
                ElementsAre("C1|Armadio \xC3\xA8", "C2|Base"));

    lib->ImpostaDescrizione("C2", "Base alta");
    lib->ImpostaDescrizioneLingua("C2", "ITA", "Base bassa");
    lib->ImpostaFiltroArticolo("C2", "F=2");
    dialoghi.AttendiMessaggio("C1 : Descrizione non trovata");
    // PrelevaTutto fetches descriptions, language descriptions and filters; C1 has no plain
    // description, so it reports not found and keeps "vecchia", and with no filter in the library
    // its FiltroP4 is emptied.
    prelievo->PrelevaTutto({"C1", "C2"});
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_THAT(Valori("select c.Codice, c.DescrEstesa, i.Descr1, c.FiltroP4 from composti c join infaus i "
                       "on i.Codice = c.Codice order by c.Codice"),
                ElementsAre("C1|vecchia|Armadio \xC3\xA8|", "C2|Base alta|Base bassa|F=2"));
}

// ---- The body editor's text -------------------------------------------------------------------

TEST_F(Prelievo, BodyRoundTripKeepsCrLfAndAccents) {
    TEditCmpModello modello;
    editor::TOperazioniComposti operazioni(dm->GetDatabase(), dm->GetVersioneTabelle(), "");
    // Saving writes the text to both codes through SalvaCorpo.
    modello.SettaChiamaSuSalva([&](const std::string& t) { return operazioni.SalvaCorpo({"C1", "C2"}, t); });
    const std::string corpo = "RIGA uno\r\nVAR_SET d=\"Caff\xC3\xA8 \xE2\x82\xAC\"\r\n\r\nFINE\r\n";
    modello.Carica(prelievo->LeggiCorpo("C1"));
    // Loading a body leaves save disabled until the text changes.
    EXPECT_FALSE(modello.SalvaAbilitato());
    // What a plain-text widget gives back is turned into the stored form.
    const std::string finestra = TEditCmpModello::PerFinestra(corpo);
    // PerFinestra gives text with no carriage returns, and DaFinestra turns it back into the
    // stored CRLF form, accents included.
    EXPECT_EQ(finestra.find('\r'), std::string::npos);
    modello.Cambia(TEditCmpModello::DaFinestra(finestra));
    EXPECT_TRUE(modello.SalvaAbilitato());
    EXPECT_TRUE(modello.Salva());
    // After a save, save is disabled again until the next change.
    EXPECT_FALSE(modello.SalvaAbilitato());

    EXPECT_THAT(Valori("select CmpBlob from composti where Codice in ('C1','C2')"), ElementsAre(corpo, corpo));
    std::vector<std::string> righe;
    bool generico = false;
    EXPECT_EQ(dm->LeggiBlobNew("C2", righe, generico), 2);
    // LeggiBlobNew splits the stored body into lines without their CRLF and keeps the empty line.
    EXPECT_THAT(righe, ElementsAre("RIGA uno", "VAR_SET d=\"Caff\xC3\xA8 \xE2\x82\xAC\"", "", "FINE"));
}

TEST_F(Prelievo, BodyEditorAsksBeforeLosingChanges) {
    TEditCmpModello modello;
    modello.Carica("A\r\n");
    // An unchanged text can close without asking.
    EXPECT_TRUE(modello.PuoChiudere());
    modello.Cambia("B\r\n");
    dialoghi.AttendiMessaggio("andranno perse", Risposta::No);
    // Answering No keeps the editor open and leaves the changed text as it is.
    EXPECT_FALSE(modello.PuoChiudere());
    EXPECT_EQ(modello.Testo(), "B\r\n");
    dialoghi.AttendiMessaggio("andranno perse", Risposta::Si);
    EXPECT_TRUE(modello.PuoChiudere());
    // Salva returns false because no save callback was set with SettaChiamaSuSalva.
    EXPECT_FALSE(modello.Salva());  // no callback registered
}

TEST_F(Prelievo, BodyEditorFetchesFromTheHostWithoutSaving) {
    TEditCmpModello modello;
    modello.Codice = "C1";
    HostSalva("C1", "DAL HOST \xE8\r\n");
    // PrelevaDaPelmor puts the host's body into the editor text as UTF-8 and enables save, but
    // writes nothing to the database.
    ASSERT_TRUE(modello.PrelevaDaPelmor());
    EXPECT_EQ(modello.Testo(), "DAL HOST \xC3\xA8\r\n");
    EXPECT_TRUE(modello.SalvaAbilitato());
    // Only the record line is sent; OnCmpStore is not run before it.
    EXPECT_THAT(Dialogo(), ElementsAre("C:" + RigaRecCmp("C1")));  // no "esegui OnCmpStore"
    EXPECT_THAT(Corpo("C1"), ElementsAre("VECCHIO|NULL"));

    // Answer 2 makes the host report a command error; the message shown joins the creation failure
    // with that report, and the text fetched earlier is kept.
    ctl->ImpostaRispostaRiga(RigaRecCmp("C1"), 2);
    dialoghi.AttendiMessaggio("Impossibile creare il composto\r\nPelmor ha segnalato un errore sui comandi");
    EXPECT_FALSE(modello.PrelevaDaPelmor());
    EXPECT_EQ(modello.Testo(), "DAL HOST \xC3\xA8\r\n");
}

}  // namespace
}  // namespace sorvi::prova
