// The editor window's list connections as the host names them: what each
// kind of entry of "Listini caricati" opens or says when it cannot, the
// configuration warnings, the auxiliary list of the host's main list only,
// the status line, and the window's own settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <filesystem>

#include "FinestraHost.h"
#include "ListinoProva.h"
#include "VociFinestra.h"
#include "foundation/Host.h"
#include "platform/IniFile.h"
#include "platform/DialoghiScriptati.h"
#include "plugin/Avvio.h"
#include "ui/editor/ConnessioniListino.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/GrigliaRecord.h"
#include "ui/PosizioneForm.h"

namespace sorvi::prova {
namespace {

using namespace sorvi::editor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class ListiniFinestra : public FinestraHost {
protected:
    std::string PreparaListini() override {
        secondario = std::make_unique<ListinoProva>(cartella.File("secondario.sqlite"), 12);
        return secondario->Connessione();
    }
    void TearDown() override {
        ImpostaFonteOgivo({});
        FinestraHost::TearDown();
    }
    TFormEdit& Mostra() {
        EXPECT_TRUE(showSorviLess());
        return *EditorGlobale();
    }
    // The entry of "Listini caricati" whose text holds testo.
    static QAction* Voce(TFormEdit& f, const char* testo) {
        return prova::Voce(MenuNominato(f, "MenuListini").actions(), QString::fromUtf8(testo), Per::ParteTesto);
    }
    static std::vector<std::string> Voci(TFormEdit& f) {
        std::vector<std::string> v;
        for (QAction* a : MenuNominato(f, "MenuListini").actions()) v.push_back(a->text().toStdString());
        return v;
    }
    void Completo() {
        EXPECT_TRUE(dialoghi.Completo()) << (dialoghi.Inattese().empty() ? "" : dialoghi.Inattese().front());
    }
    // Copies the main list's tree tables under the prefix P (an auxiliary list in the same file).
    void Ausiliario(const std::string& P, int idPri, int versione) {
        std::string s;
        for (const char* t : {"caratt", "valori", "legami", "ragni", "ragni2", "OrdineCodici", "gruppi", "opzioni"})
            s += "create table " + P + t + " as select * from " + t + ";";
        s += "update " + P + "opzioni set IdxPrimaria = " + std::to_string(idPri) + ", PathRec = '" +
             std::to_string(versione) + "'";
        principale->Sql(s);
    }

    std::unique_ptr<ListinoProva> secondario;
    DialoghiScriptati dialoghi;
};

// A web list is listed as "WEB" and ends as "Connessione Vuota"; a host list
// whose variable went since the menu was built likewise; one that became a
// web address says "Connessione Web"; one that does not open "Connessione
// Fallita". Each leaves the window empty and the last version read.
TEST_F(ListiniFinestra, EntriesThatCannotOpenSayWhy) {
    ctl->ImpostaTesto("AliasListinoSecondario2", "http://host/WebSorvi.asmx");
    TFormEdit& f = Mostra();
    ASSERT_THAT(Voci(f), ElementsAre(StartsWith("Listino Principale"), StartsWith("Listino Secondario1 "), "WEB"));
    struct Caso {
        const char* voce;
        std::function<void()> prima;
        const char* messaggio;
        const char* pannello;
    };
    const Caso casi[] = {
        {"WEB", [] {}, "Connessione Vuota", "Connessione Vuota"},
        {"Listino Secondario1", [&] { ctl->ImpostaTesto("AliasListinoSecondario1", ""); }, "Connessione Vuota",
         "Connessione Vuota"},
        {"Listino Secondario1", [&] { ctl->ImpostaTesto("AliasListinoSecondario1", "http://host/altro.asmx"); },
         "Connessione Web", "Connesione Web http://host/altro.asmx"},
        {"Listino Secondario1",
         [&] { ctl->ImpostaTesto("AliasListinoSecondario1", "Provider=sqlite;Database=" + cartella.File("no/x.sqlite")); },
         "Listino Elettronico: Connessione Fallita\nAliasListinoSecondario1 Provider=sqlite;Database=", "Connessione Fallita"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.voce);
        Voce(f, "Listino Principale")->trigger();
        ASSERT_TRUE(f.Connesso());
        c.prima();
        dialoghi.AttendiMessaggio(c.messaggio);
        Voce(f, c.voce)->trigger();
        Completo();
        EXPECT_THAT(dialoghi.Poste().back().testo, StartsWith(c.messaggio));
        EXPECT_EQ(f.TestoPannello(1).toStdString(), c.pannello);
        EXPECT_FALSE(f.Connesso());
        EXPECT_EQ(f.VersioneTabelle(), 23);
        EXPECT_EQ(f.Parametri().Count(), 0);
    }
}

// Without any list named by the host the menu is empty and so is the window.
TEST_F(ListiniFinestra, NoListConfiguredLeavesTheWindowEmpty) {
    ctl->ImpostaTesto("AliasListino", "");
    ctl->ImpostaTesto("AliasListinoSecondario1", "");
    TFormEdit& f = Mostra();
    EXPECT_THAT(Voci(f), IsEmpty());
    EXPECT_FALSE(f.Connesso());
    EXPECT_EQ(f.TestoPannello(0), "");
    EXPECT_EQ(f.TestoPannello(1), "");
    Completo();
}

// The primary characteristic not set and a version below 9 are warnings
// naming the list's alias variable; the list opens all the same (its label
// tree then says it has no primary characteristic).
TEST_F(ListiniFinestra, ConfigurationWarningsNameTheAliasAndTheListOpens) {
    secondario->Sql("update opzioni set IdxPrimaria = 0, PathRec = '8'");
    TFormEdit& f = Mostra();
    dialoghi.AttendiMessaggio("$AliasListinoSecondario1 Errore nella configurazione. IdPrimaria non settata")
        .AttendiMessaggio("$AliasListinoSecondario1 Errore nella configurazione. Versione tabelle non valida")
        .AttendiMessaggio("Errore nella configurazione. IdPrimaria non settata");
    Voce(f, "Listino Secondario1")->trigger();
    Completo();
    EXPECT_TRUE(f.Connesso());
    EXPECT_EQ(f.VersioneTabelle(), 8);
    EXPECT_THAT(f.TestoPannello(1).toStdString(), HasSubstr(" - Versione Tabelle = 8"));
}

// The auxiliary list goes with the host's main list only: AliasListinoAuxEdit
// first, AliasListinoAux when it is empty; its own warnings.
TEST_F(ListiniFinestra, AuxiliaryListOfTheHostsMainListOnly) {
    Ausiliario("AUX_", 1, 23);
    Ausiliario("EDT_", 0, 22);
    ImpostaFonteOgivo([this] {
        std::array<std::string, 11> a;
        a[3] = principale->Connessione();
        return a;
    });
    ctl->ImpostaTesto("AliasListinoAux", "AUX_");
    TFormEdit& f = Mostra();
    Completo();
    ASSERT_EQ(f.Parametri().Count(), 2);
    EXPECT_EQ(f.Parametri().Pref(1), "AUX_");
    EXPECT_EQ(f.Parametri().IdPri(1), 1);

    // The same main list as an Ogivo list, and a secondary list: no auxiliary list.
    Voce(f, "Ogivo : Listino Pelmor 3")->trigger();
    EXPECT_TRUE(f.Connesso());
    EXPECT_EQ(f.Parametri().Count(), 1);
    EXPECT_THAT(f.TestoPannello(1).toStdString(), StartsWith("Ogivo  (Provider=sqlite;Database="));
    Voce(f, "Listino Secondario1")->trigger();
    EXPECT_EQ(f.Parametri().Count(), 1);

    ctl->ImpostaTesto("AliasListinoAuxEdit", "EDT_");
    dialoghi.AttendiMessaggio("$AliasListino Errore nella configurazione. IdPrimaria DB Aux non settata")
        .AttendiMessaggio("ATTENZIONE: Versioni Listino Aux e primario non allineate")
        .AttendiMessaggio("Errore nella configurazione. IdPrimaria DB Aux non settata");
    Voce(f, "Listino Principale")->trigger();
    Completo();
    ASSERT_EQ(f.Parametri().Count(), 2);
    EXPECT_EQ(f.Parametri().Pref(1), "EDT_");
}

// The splitters and the body row's drop-down size come from the settings at
// show and go back at hide, with the picture source.
TEST_F(ListiniFinestra, WindowSettingsAreReadAtShowAndWrittenAtHide) {
    TIniFile& ini = GetIniFile();
    ini.WriteInteger("FormEdit", "Splitter1", 301);
    ini.WriteInteger("FormEdit", "Splitter2", 333);
    ini.WriteInteger("FormEdit", "CompostoPopupHeight", 321);
    ini.WriteInteger("FormEdit", "CompostoPopupWidth", 222);
    TFormEdit& f = Mostra();
    const QList<int> larghezze = f.findChild<QSplitter*>()->sizes();
    EXPECT_EQ(larghezze[0], 301);
    EXPECT_EQ(larghezze[2], 333);
    EXPECT_EQ(f.CompostoPopupHeight(), 321);
    EXPECT_EQ(f.CompostoPopupWidth(), 222);
    EXPECT_EQ(f.PagineRecord()->currentIndex(), 1);
    EXPECT_EQ(f.PagineCodici()->currentIndex(), 0);

    ini.WriteInteger("FormEdit", "Splitter1", 1);
    ini.WriteInteger("FormEdit", "CompostoPopupHeight", 1);
    f.close();
    EXPECT_EQ(ini.ReadInteger("FormEdit", "Splitter1", 0), 301);
    EXPECT_EQ(ini.ReadInteger("FormEdit", "Splitter2", 0), 333);
    EXPECT_EQ(ini.ReadInteger("FormEdit", "CompostoPopupHeight", 0), 321);
    EXPECT_EQ(ini.ReadInteger("FormEdit", "CompostoPopupWidth", 0), 222);
    EXPECT_TRUE(ini.ReadBool("FormEdit", "PrelImm", false));
    Completo();
}

// The translations grid's width ("Splitter3") is given at the first show,
// outlives the grid's hiding for a list without languages, and is what the
// hide writes back.
TEST_F(ListiniFinestra, TranslationsGridKeepsItsWidthWhileHidden) {
    principale->Sql("insert into lingue_lis values ('it', 'Italiano', 1, 'ITA')");
    TIniFile& ini = GetIniFile();
    ini.WriteInteger("FormEdit", "Splitter3", 177);
    TFormEdit& f = Mostra();
    QWidget& griglia = *f.findChild<QWidget*>("LVLingue");
    EXPECT_EQ(LarghezzaNelDivisore(griglia), 177);

    Voce(f, "Listino Secondario1")->trigger();
    EXPECT_TRUE(griglia.isHidden());
    Voce(f, "Listino Principale")->trigger();
    EXPECT_FALSE(griglia.isHidden());
    EXPECT_EQ(LarghezzaNelDivisore(griglia), 177);

    Voce(f, "Listino Secondario1")->trigger();
    f.close();
    EXPECT_EQ(ini.ReadInteger("FormEdit", "Splitter3", 0), 177);
    Mostra();
    EXPECT_EQ(LarghezzaNelDivisore(griglia), 177);

    // None saved (0): the grid shown gets 100.
    f.close();
    ini.WriteInteger("FormEdit", "Splitter3", 0);
    Mostra();
    EXPECT_EQ(LarghezzaNelDivisore(griglia), 100);
    Completo();
}

// The record's language rows follow the list opened (a language without a
// description is captioned with its code), and the rows and pages its
// version lacks are hidden, rows for as long as the window lives.
TEST_F(ListiniFinestra, LanguageRowsAndVersionGatesFollowTheListOpened) {
    secondario->Sql("insert into lingue_lis values ('it', 'Italiano', 1, 'ITA');"
                    "insert into lingue_lis values ('de', '', 2, 'DEU')");
    TFormEdit& f = Mostra();
    TGrigliaRecord& g = *f.Griglia();
    auto didascalia = [&g](const char* id) {
        const QModelIndex v = g.IndiceValore(id);
        return v.sibling(v.row(), 0).data().toString().toStdString();
    };
    auto paginaGenerici = [&f] {
        QTabWidget* p = f.PagineInferiori();
        for (int i = 0; i < p->count(); ++i)
            if (p->widget(i)->objectName() == QLatin1String("TabEtichetteGenerici")) return p->isTabVisible(i);
        ADD_FAILURE() << "TabEtichetteGenerici";
        return false;
    };
    EXPECT_TRUE(g.RigaNascosta("Traduzioni"));
    EXPECT_TRUE(g.RigaNascosta("Descr1"));
    EXPECT_FALSE(g.RigaNascosta("Generico"));
    EXPECT_FALSE(g.RigaNascosta("rad_misure"));
    EXPECT_TRUE(paginaGenerici());

    Voce(f, "Listino Secondario1")->trigger();
    ASSERT_EQ(f.VersioneTabelle(), 12);
    EXPECT_FALSE(g.RigaNascosta("Traduzioni"));
    EXPECT_FALSE(g.RigaNascosta("Descr1"));
    EXPECT_EQ(didascalia("Descr1"), "Italiano");
    EXPECT_FALSE(g.RigaNascosta("Descr2"));
    EXPECT_EQ(didascalia("Descr2"), "de");
    EXPECT_TRUE(g.RigaNascosta("Descr3"));
    for (const char* r : {"DataCreazione", "Generico", "rad_misure", "rad_def1", "rad_def2", "rad_def3"})
        EXPECT_TRUE(g.RigaNascosta(r)) << r;
    EXPECT_FALSE(paginaGenerici());

    Voce(f, "Listino Principale")->trigger();
    EXPECT_TRUE(g.RigaNascosta("Traduzioni"));
    EXPECT_TRUE(g.RigaNascosta("Descr1"));
    EXPECT_TRUE(g.RigaNascosta("Generico"));
    EXPECT_TRUE(paginaGenerici());
    Completo();
}

// A list of the SQL Server kind (here through ODBC) shows its connection's
// information in the status line and is never compacted.
TEST_F(ListiniFinestra, ServerListIsNotCompacted) {
    GetIniFile().WriteString("ProviderOdbc", "PROVA", "SQLite3");
    TFormEdit& f = Mostra();
    f.Connessioni().AggiungiConnessione(
        "Provider=PROVA;Data Source=localhost;Initial Catalog=" + secondario->File(), TC_User, 0, {});
    ASSERT_TRUE(f.Connesso());
    const QString stato = f.TestoPannello(1);
    // The connection's information (server, database, provider), not its string.
    EXPECT_EQ(stato.toStdString(),
              "  (" + secondario->File() + " - " + secondario->File() + " - PROVA) - Versione Tabelle = 12");
    f.Comprimilistinosqlite1Click();
    EXPECT_TRUE(f.Connesso());
    EXPECT_EQ(f.TestoPannello(1), stato);
    EXPECT_THAT(dialoghi.Poste(), IsEmpty());
}

// A list that cannot be opened for the data module: the connection's own
// message, then the data module's box; no data module.
TEST_F(ListiniFinestra, DataModuleThatCannotOpenIsToldAndAnswersNone) {
    TFormEdit& f = Mostra();
    std::filesystem::remove(principale->File());
    std::filesystem::create_directory(principale->File());
    dialoghi.AttendiMessaggio("unable to open database file")
        .AttendiMessaggio("Apertura listino fallita caricando AliasListino\nListino Elettronico: Connessione fallita");
    EXPECT_EQ(f.DammiDMMain(), nullptr);
    Completo();
    EXPECT_EQ(dialoghi.Poste().back().titolo, "Sorviatore");
    EXPECT_EQ(dialoghi.Poste().back().icona, IconaDialogo::Errore);
}

// An existing file: only the creation's own message.
TEST_F(ListiniFinestra, NewEmptyListOverAnExistingFileOnlySaysSo) {
    TFormEdit& f = Mostra();
    dialoghi.Attendi({DialoghiScriptati::Tipo::SalvaFile, "Genera listino sqlite vuoto", Risposta::Ok, true,
                      secondario->File()});
    dialoghi.AttendiMessaggio(secondario->File() + " file già presente");
    f.Generalistinosqlitevuoto1Click();
    Completo();
    EXPECT_EQ(dialoghi.Poste().size(), 2u);
    EXPECT_EQ(secondario->Conta("select PathRec from opzioni"), 12);
}

}  // namespace
}  // namespace sorvi::prova
