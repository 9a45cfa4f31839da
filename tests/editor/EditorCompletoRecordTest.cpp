// The editor window's record offscreen, opened as the host opens it: the
// complete fetch refreshing the codes list and the picture box, the photo
// row's picture editor, and the demo list's promoted codes drawn with their
// display attribute.
#include <QAction>
#include <QApplication>
#include <QFont>
#include <QMenu>
#include <QPixmap>

#include "EditorFixture.h"
#include "VociFinestra.h"
#include "host/demo/ListinoEsempio.h"
#include "host/inoutdll/InOutDllControllo.h"
#include "foundation/UAttributi.h"
#include "plugin/Avvio.h"
#include "plugin/EditorHost.h"
#include "ui/DialoghiQt.h"
#include "ui/ImageDBWidget.h"
#include "ui/editor/EditorGlobale.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/GrigliaRecord.h"
#include "ui/editor/ListaCodici.h"

namespace sorvi::prova {
namespace {

using namespace sorvi::editor;
using ::testing::ElementsAre;
using Tipo = DialoghiScriptati::Tipo;

using EditorRecord = EditorAperto;

// The item of the codes list's popup menu (or of one of its submenus) captioned testo.
QAction* VoceMenu(QMenu* m, const char* testo) { return Voce(ConSottomenu(*m), testo); }

TEST_F(EditorRecord, CompleteFetchShowsTheNewDescriptionAndPictureAtOnce) {
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    ControlloInOutDll* lib = CaricaControlloInOutDll("inoutdll.dll");
    ASSERT_NE(lib, nullptr);
    lib->Azzera();
    lib->ImpostaDescrizione("C1", "Armadio a due ante");
    Struttura* elemento = ctl->NuovoElemento("Armadio");
    ctl->Ancora(elemento, AnelloFisso);
    ctl->ImpostaCorrente(elemento);
    ctl->ImpostaFileComando(RigaRecCmp("C1"), Temp() + "zuvdll.cmp", "CORPO\r\n");
    const std::string stampa = cartella + "stampa.png";
    ctl->ImpostaFileComando("P4_PRINT -nopreview", stampa, Png(30, 30));
    ctl->ImpostaFileComando("P4_PRINT -nopreview", cartella + "host.ini",
                            "[SettaggiStampa]\r\nultimoDis=" + stampa + "\r\n");
    ASSERT_TRUE(form->RiquadroImmagine()->Modello().Picture().Vuota());

    QAction* completo = VoceNominata(*form, "MIPrelievoCompleto");
    dialoghi.AttendiMessaggio("Creazione avvenuta con successo");
    completo->trigger();
    EXPECT_EQ(form->ModelloCodici().Righe()[0].descrizione, "Armadio a due ante");
    EXPECT_EQ(form->RiquadroImmagine()->Modello().Picture().Width(), 30);
    EXPECT_EQ(form->RecordBuffer().Valore("DescrEstesa").AsString(), "Armadio a due ante");
}

// An edit waiting in the record is posted before a command fills the record
// from outside: the command's values are the last written, and the fetch
// takes the action letters the user typed.
TEST_F(EditorRecord, FetchesComeAfterAnEditWaitingInTheRecord) {
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    ControlloInOutDll* lib = CaricaControlloInOutDll("inoutdll.dll");
    ASSERT_NE(lib, nullptr);
    lib->Azzera();
    lib->ImpostaDescrizione("C1", "Dal catalogo");
    lib->ImpostaFiltroArticolo("C1", "F=1");
    Struttura* elemento = ctl->NuovoElemento("Armadio");
    ctl->Ancora(elemento, AnelloFisso);
    ctl->ImpostaCorrente(elemento);
    ctl->ImpostaFileComando(RigaRecCmp("C1"), Temp() + "zuvdll.cmp", "CORPO\r\n");
    TGrigliaRecord* g = form->Griglia();
    auto digita = [g](const char* riga, const char* testo) {
        ASSERT_TRUE(g->model()->setData(g->IndiceValore(riga), QString::fromUtf8(testo), Qt::EditRole));
    };
    auto voce = [this](const char* testo) { return VoceMenu(form->MenuCodici(), testo); };

    digita("DescrEstesa", "digitata");
    voce("Preleva descrizioni")->trigger();
    digita("FiltroP4", "digitato");
    voce("Preleva filtro")->trigger();
    digita("Azioni", "AEV");
    dialoghi.AttendiMessaggio("Creazione avvenuta con successo");
    voce("Preleva composto da Pelmor")->trigger();
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_THAT(Valori("select c.DescrEstesa, c.FiltroP4, c.CmpBlob, i.Azioni from composti c join infcomp i "
                       "on i.Codice = c.Codice where c.Codice = 'C1'"),
                ElementsAre("Dal catalogo|F=1|CORPO\r\n|AV"));
    EXPECT_EQ(form->RecordBuffer().Valore("DescrEstesa").AsString(), "Dal catalogo");
    EXPECT_FALSE(form->RecordBuffer().InModifica());
}

// "Preleva descrizioni in lingua" fills the languages the window shows now,
// also one configured after the list was opened.
TEST_F(EditorRecord, DescriptionsInLanguagesFollowTheLanguagesConfigured) {
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    ControlloInOutDll* lib = CaricaControlloInOutDll("inoutdll.dll");
    ASSERT_NE(lib, nullptr);
    lib->Azzera();
    lib->ImpostaDescrizioneLingua("C1", "ITA", "Armadio \xC3\xA8");
    ASSERT_NE(form->DammiDMMain(), nullptr);
    // What "Configura lingue" leaves behind: a new language, the window's languages read again.
    Sql("insert into lingue_lis values ('it', 'Italiano', 1, 'ITA')");
    form->Lingue().Update(form->VersioneTabelle(), form->Connessione().GetQuery(), false);
    form->AggiornaRigheLingue();
    ASSERT_FALSE(form->Griglia()->RigaNascosta("Descr1"));

    VoceMenu(form->MenuCodici(), "Preleva descrizioni in lingua")->trigger();
    EXPECT_THAT(Valori("select Descr1 from infaus where Codice = 'C1'"), ElementsAre("Armadio \xC3\xA8"));
    EXPECT_EQ(form->RecordBuffer().Valore("Descr1").AsString(), "Armadio \xC3\xA8");
    EXPECT_TRUE(dialoghi.Completo());
}

TEST_F(EditorRecord, PhotoRowLoadsRefusesAndClearsAPicture) {
    auto foto = [&] { return Valori("select TipoFoto, coalesce(length(Foto), 0) from infaus where Codice='C1'"); };
    const std::string png = cartella + "foto.png";
    Scrivi(png, Png(40, 20));
    dialoghi.Attendi({Tipo::ApriFile, "Foto", Risposta::Ok, true, png});
    form->CaricaFotoDaFile();
    EXPECT_THAT(foto(), ElementsAre("png|" + std::to_string(Leggi(png).size())));
    const QVariant miniatura = form->Griglia()->IndiceValore("Foto").data(Qt::DecorationRole);
    ASSERT_TRUE(miniatura.canConvert<QPixmap>());
    EXPECT_EQ(miniatura.value<QPixmap>().height(), AltezzaMiniaturaRiga);

    // A file that is no picture changes nothing.
    const std::string testo = cartella + "nota.png";
    Scrivi(testo, "non sono un'immagine");
    dialoghi.Attendi({Tipo::ApriFile, "Foto", Risposta::Ok, true, testo});
    dialoghi.AttendiMessaggio("Immagine non Valida");
    form->CaricaFotoDaFile();
    EXPECT_THAT(foto(), ElementsAre("png|" + std::to_string(Leggi(png).size())));

    // Cleared: the photo goes and TipoFoto is emptied.
    form->GridDatiCompostoFotoEditPropertiesAssignPicture({});
    EXPECT_THAT(foto(), ElementsAre("|0"));
    EXPECT_TRUE(form->Griglia()->IndiceValore("Foto").data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(dialoghi.Completo());
}

// The demo list's four promoted codes carry their attribute as the reader
// splits it, so the codes list draws them with it (red, bold).
TEST(ListinoEsempio, PromotedCodesAreDrawnWithTheirAttribute) {
    CartellaProva cartella;
    const std::string file = cartella.File("esempio.sqlite");
    ASSERT_TRUE(demo::CreaListinoEsempio(file));
    TBraskConnection db;
    db.SetConnectionString("Provider=sqlite;Database=" + file);
    ASSERT_TRUE(db.ConnettiConProvider());
    std::unique_ptr<TBraskQuery2> q = db.GetQuery();
    const TAttributi attributi(*q, 0);
    q = db.GetQuery();
    q->SQL()->SetText("select Codice, DescrEstesa, Attributo from composti order by Codice");
    q->Open();
    TModelloCodici m;
    m.Riempi(TModelloCodici::Leggi(*q));
    m.ImpostaAttributi(&attributi);
    std::vector<std::string> promossi;
    for (int r = 0; r < m.rowCount(); ++r) {
        const QVariant font = m.data(m.index(r, 0), Qt::FontRole);
        if (!font.isValid() || !font.value<QFont>().bold()) continue;
        promossi.push_back(m.Righe()[static_cast<std::size_t>(r)].codice);
        EXPECT_EQ(m.data(m.index(r, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    }
    EXPECT_THAT(promossi, ElementsAre("AS300", "B60", "ML120", "P60V"));
}

}  // namespace
}  // namespace sorvi::prova
