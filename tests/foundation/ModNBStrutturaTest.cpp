// The data module's structure upgrade on its own connection: SQLite lists on
// their handle, SQL Server lists on the ODBC side (the SQLite ODBC driver
// mapped to a provider name), Access lists refused, web lists left alone.
#include "tests/support/ModNBFixture.h"
#include "tests/support/ServerWebFinto.h"
#include "foundation/UnitQrListino.h"
#include "tests/support/FixtureAccess.h"

namespace fs = std::filesystem;
using namespace sorvi;
using sorvi::prova::ModNBTest;

namespace {

const std::string kNwind = sorvi::test::FileAccess("nwind.mdb");

class ModNBStrutturaTest : public ModNBTest {
protected:
    void SetUp() override {
        ModNBTest::SetUp();
        iniLingue_->WriteString("ProviderOdbc", "PROVA", "SQLite3");
        ImpostaIniConnessione(iniLingue_.get());
    }
    void TearDown() override {
        ImpostaIniConnessione(nullptr);
        ModNBTest::TearDown();
    }

    // A list at file_ taken back to table version 19: what later versions added goes.
    void ListaVersione19() {
        NuovaLista(19);
        for (const char* c : {"rad_misure", "rad_def1", "rad_def2", "rad_def3", "BitMapHtml"})
            Sql(std::string("alter table infcomp drop column ") + c);
        Sql("drop table legami_generici");
    }
    void ApriCon(const std::string& connessione) {
        dm_ = std::make_unique<TDMMain>();
        dm_->SettaConnessione(connessione, 0);
        ASSERT_TRUE(dm_->Connetti());
    }
    // Tables and columns of the list, as another connection sees them.
    std::vector<std::string> Struttura() {
        return Valori("select m.name || '.' || p.name from sqlite_master m, pragma_table_info(m.name) p "
                      "where m.type = 'table' order by m.name, p.cid");
    }
    bool HaColonna(const std::string& tabella, const std::string& colonna) {
        return Valori("select count(*) from pragma_table_info('" + tabella + "') where name = '" + colonna + "'")
                   .at(0) == "1";
    }
};

std::string SoloUni(int quanti) {
    std::string s;
    for (int i = 0; i < quanti; ++i) s += "Query 1 SI \n";
    return s + "Query 100 SI \n";
}

TEST_F(ModNBStrutturaTest, SQLiteListOfVersion19IsBroughtToTheProgramsVersion) {
    ListaVersione19();
    ApriCon(Connessione());
    ASSERT_EQ(dm_->GetVersioneTabelle(), 19);
    std::string msg = "resto";
    std::vector<std::string> prescript{"prima"};
    dm_->AggiornaStruttura(msg, prescript, true);

    EXPECT_EQ(msg, SoloUni(6));
    ASSERT_EQ(prescript.size(), 1u + 3 * 7);
    EXPECT_EQ(prescript[0], "prima");
    EXPECT_EQ(prescript[1], "\n/*NO ERROR*/");
    EXPECT_EQ(prescript[prescript.size() - 2], "update opzioni Set PathRec= 23");
    EXPECT_EQ(dm_->GetVersioneTabelle(), VersioneTabelleProgramma);
    EXPECT_EQ(Valori("select PathRec from opzioni"), std::vector<std::string>{"23"});
    for (const char* c : {"BitMapHtml", "rad_misure", "rad_def1", "rad_def2", "rad_def3"})
        EXPECT_TRUE(HaColonna("infcomp", c)) << c;
    EXPECT_TRUE(HaColonna("legami_generici", "Nota"));
    EXPECT_TRUE(dm_->GetDatabase().Connected());

    // The module goes on working on the upgraded list, generic links included.
    ASSERT_NE(dm_->QueryInsertComp, nullptr);
    EXPECT_TRUE(dm_->IsGenericiEnabled());
    EXPECT_TRUE(dm_->AddLegameGenerico("A1", 1, 1, "nota"));
    EXPECT_EQ(Valori("select Nota from legami_generici where Codice = 'A1'"), std::vector<std::string>{"nota"});

    // Nothing left to do on a second run.
    dm_->AggiornaStruttura(msg, prescript, true);
    EXPECT_EQ(msg, "");
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(ModNBStrutturaTest, SQLiteTrialReportsTheStepsAndChangesNothing) {
    ListaVersione19();
    const auto prima = Struttura();
    ApriCon(Connessione());
    std::string msg;
    std::vector<std::string> prescript;
    dm_->AggiornaStruttura(msg, prescript, false);
    EXPECT_EQ(msg, SoloUni(6));
    EXPECT_EQ(prescript.size(), 3u * 7);
    EXPECT_EQ(dm_->GetVersioneTabelle(), 19);
    EXPECT_EQ(Struttura(), prima);
    EXPECT_EQ(Valori("select PathRec from opzioni"), std::vector<std::string>{"19"});
    // The connection holds no transaction left open: a write of the module goes through.
    dm_->SetIdxPrimaria(1);
    EXPECT_EQ(Valori("select IdxPrimaria from opzioni"), std::vector<std::string>{"1"});
}

TEST_F(ModNBStrutturaTest, OldSQLiteListOnlyGetsTheMessage) {
    NuovaLista(18);
    const auto prima = Struttura();
    ApriCon(Connessione());
    dialoghi_.AttendiMessaggio("Funzione non implementata per SQLite per versioni vecchie");
    std::string msg = "x";
    std::vector<std::string> prescript;
    dm_->AggiornaStruttura(msg, prescript, true);
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_EQ(msg, "");
    EXPECT_TRUE(prescript.empty());
    EXPECT_EQ(dm_->GetVersioneTabelle(), 18);
    EXPECT_EQ(Struttura(), prima);
}

TEST_F(ModNBStrutturaTest, SQLServerKindRunsOnTheOdbcSide) {
    // The SQL Server series on a list reached through ODBC: the steps its
    // dialect accepts take effect one by one; the others are reported "NO".
    ListaVersione19();
    Sql("insert into composti (Codice, Modello, Generico) values ('G', '_', NULL)");
    const std::string odbc = "Provider=PROVA;Data Source=localhost;Initial Catalog=" + file_;

    ApriCon(odbc);
    ASSERT_EQ(dm_->GetTipoListino(), TL_SQLSERVER);
    ASSERT_NE(dm_->GetAdoConnection(), nullptr);
    const auto prima = Struttura();
    std::string msg;
    std::vector<std::string> prescript;
    dm_->AggiornaStruttura(msg, prescript, false);
    EXPECT_TRUE(msg.starts_with("Query 1 NO \nQuery 2 NO \n")) << msg;
    // "update composti set Generico=0 ...", then the infcomp columns (their
    // probes cannot be opened here, which counts as "no such column").
    EXPECT_NE(msg.find("Query 24 SI \nQuery 24 NO \n"), std::string::npos) << msg;
    EXPECT_TRUE(msg.ends_with("Query 25 SI \nQuery 25 SI \nQuery 25 SI \nQuery 25 SI \nQuery 25 SI \n"
                              "Query 100 SI \n"))
        << msg;
    EXPECT_EQ(dm_->GetVersioneTabelle(), 19);
    EXPECT_EQ(Struttura(), prima);
    EXPECT_EQ(Valori("select ifnull(Generico, 'NULL') from composti where Codice = 'G'"),
              std::vector<std::string>{"NULL"});
    EXPECT_EQ(Valori("select PathRec from opzioni"), std::vector<std::string>{"19"});

    const std::string prova = msg;
    dm_->AggiornaStruttura(msg, prescript, true);
    EXPECT_EQ(msg, prova);
    EXPECT_EQ(dm_->GetVersioneTabelle(), VersioneTabelleProgramma);
    EXPECT_EQ(Valori("select PathRec from opzioni"), std::vector<std::string>{"23"});
    EXPECT_EQ(Valori("select Generico from composti where Codice = 'G'"), std::vector<std::string>{"0"});
    for (const char* c : {"BitMapHtml", "rad_misure", "rad_def1", "rad_def2", "rad_def3"})
        EXPECT_TRUE(HaColonna("infcomp", c)) << c;
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(ModNBStrutturaTest, AccessListIsReadOnlyHere) {
    RICHIEDI_FILE_ACCESS(kNwind);
    dm_ = std::make_unique<TDMMain>();
    dm_->SettaConnessione("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + kNwind, 0);
    ASSERT_EQ(dm_->GetTipoListino(), TL_ACCESS);
    std::string msg = "x";
    std::vector<std::string> prescript;
    const Esito esito = dm_->AggiornaStruttura(msg, prescript, true);
    EXPECT_EQ(esito.stato, Esito::Stato::Errore);
    EXPECT_EQ(esito.testo, MessaggioAccessSolaLettura);
    EXPECT_EQ(msg, "");
    EXPECT_TRUE(prescript.empty());

    // The sample file opens (read-only) but is no price list: the setup's
    // error reaches the caller, and the connection and its snapshot are gone.
    EXPECT_THROW(dm_->Connetti(), EDatabaseError);
    EXPECT_FALSE(dm_->GetDatabase().Connected());
    EXPECT_EQ(dm_->GetDatabase().SnapshotAccess(), "");
    EXPECT_TRUE(fs::is_empty(CartellaTemp()));
}

TEST_F(ModNBStrutturaTest, UnconnectedListIsAnError) {
    NuovaLista();
    dm_ = std::make_unique<TDMMain>();
    dm_->SettaConnessione(Connessione(), 0);
    std::string msg = "x";
    std::vector<std::string> prescript;
    EXPECT_EQ(dm_->AggiornaStruttura(msg, prescript, true).stato, Esito::Stato::Errore);
    EXPECT_EQ(msg, "");
}

using ModNBStrutturaWebTest = sorvi::prova::ModNBWebTest;

TEST_F(ModNBStrutturaWebTest, WebListDoesNothing) {
    TDMMain dm;
    dm.SettaConnessione(server_.Base(), 0);
    ASSERT_EQ(dm.GetTipoListino(), TL_WEB);
    std::string msg = "x";
    std::vector<std::string> prescript{"a"};
    dm.AggiornaStruttura(msg, prescript, true);
    EXPECT_EQ(msg, "");
    EXPECT_EQ(prescript, std::vector<std::string>{"a"});
    EXPECT_TRUE(dialoghi_.Completo());
}

}  // namespace
