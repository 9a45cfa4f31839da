// The data module: kinds of list, set-up, statements and record operations
// on lists made by the structure script.
#include <stdlib.h>

#include "tests/support/ModNBFixture.h"
#include "tests/support/ServerWebFinto.h"
#include "foundation/Utility.h"

namespace fs = std::filesystem;
using namespace sorvi;
using sorvi::prova::ModNBTest;
using sorvi::prova::ModNBWebTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// ---- Kinds of list ------------------------------------------------------------

TEST_F(ModNBTest, KindOfListFromTheConnectionText) {
    // The file exists but holds plain text: the tests below show that a Jet or ACE provider names
    // an Access list only when its Data Source file is there, whatever it contains. The missing
    // manca.mdb falls back to TL_SQLSERVER.
    const std::string mdb = Scrivi(Cartella() + "Dati/Listino.MDB", "not really access");
    struct Caso {
        std::string connessione;
        TTipoListino tipo;
        std::string access;  // NomeDBAccess
    };
    const Caso casi[] = {
        {"Provider=sqlite;Database=/x/lista.db", TL_SQLITE, ""},
        {"PROVIDER=SQLite;Database=/x/lista.db", TL_SQLITE, ""},
        {"Provider=SQLOLEDB;Data Source=server;Initial Catalog=listino", TL_SQLSERVER, ""},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Cartella() + "manca.mdb", TL_SQLSERVER, ""},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb + ";Persist Security Info=False", TL_ACCESS, mdb},
        {"provider=microsoft.ace.oledb.12.0;data source=" + mdb, TL_ACCESS, mdb},
        // Only "http:" as written names a web list.
        {"HTTP://server/listino", TL_SQLSERVER, ""},
    };
    for (const Caso& c : casi) {
        TDMMain dm;
        // Each case gets a fresh module with list id 4. The connection text is kept exactly as
        // written, both as the connection string and as the alias.
        dm.SettaConnessione(c.connessione, 4);
        EXPECT_EQ(dm.GetTipoListino(), c.tipo) << c.connessione;
        // NomeDBAccess is the Data Source path only for Access lists and is empty for every other
        // kind.
        EXPECT_EQ(dm.NomeDBAccess(), c.access) << c.connessione;
        EXPECT_EQ(dm.GetConnectionString(), c.connessione);
        EXPECT_EQ(dm.getAlias(), c.connessione);
        EXPECT_EQ(dm.GetIdListino(), 4);
        EXPECT_FALSE(dm.GetDatiWeb().m_IsWeb);
    }
}

// A module that was never given a connection answers with sentinels: -1 for list id, primary index
// and next value code, and 0 for table version. Its operations fail by returning false or null
// rather than by throwing.
TEST_F(ModNBTest, NewModuleStartsUnconnectedAndEmpty) {
    TDMMain dm;
    EXPECT_EQ(dm.GetIdListino(), -1);
    EXPECT_EQ(dm.GetVersioneTabelle(), 0);
    EXPECT_EQ(dm.GetIdxPrimaria(), -1);
    EXPECT_EQ(dm.GetQuery(), nullptr);
    EXPECT_EQ(dm.QueryInsertComp, nullptr);
    EXPECT_FALSE(dm.m_EsclusoDaFiltroMod || dm.m_EsclusoDaFiltroDll || dm.m_EsclusoDaFiltroEsteso);
    EXPECT_EQ(dm.GetImageDB("A"), nullptr);
    EXPECT_EQ(dm.GetNextCodiceValori(), -1);
    EXPECT_FALSE(dm.eliminaComposto("A"));
    std::unique_ptr<TBraskQuery2> q;
    // The failed preparation also leaves the out pointer null, so callers can test it either way.
    EXPECT_FALSE(dm.preparaQueryDaLiberare("select 1", q));
    EXPECT_EQ(q, nullptr);
}

// The fake server's base address names a version 2 web list. The service and repository addresses
// are built by appending fixed page names to that base. The local cache sits under the temp
// folder, with img and cmp subfolders created on the spot.
TEST_F(ModNBWebTest, BaseAddressNamesServiceAndRepository) {
    TDMMain dm;
    dm.SettaConnessione(server_.Base(), 2);
    EXPECT_EQ(dm.GetTipoListino(), TL_WEB);
    const TDatiWeb& w = dm.GetDatiWeb();
    EXPECT_TRUE(w.m_IsWeb);
    EXPECT_EQ(w.m_WebVersione, 2);
    EXPECT_EQ(w.m_ConnessioneWebBase, server_.Base());
    EXPECT_EQ(w.m_ConnessioneWeb, server_.Base() + "/WebSorvi.asmx");
    EXPECT_EQ(w.m_WebRepository, server_.Base() + "/GetOggetto.ashx");
    EXPECT_EQ(w.m_WebCacheLocale, CartellaTemp() + "WebCache/Coll/");
    EXPECT_TRUE(fs::is_directory(w.m_WebCacheLocale + "img"));
    EXPECT_TRUE(fs::is_directory(w.m_WebCacheLocale + "cmp"));
    // The cache was checked against the service's version.
    EXPECT_EQ(TIniFile(w.m_WebCacheLocale + "WebSorvi.ini").ReadInteger("init", "IdVersione", -1), 3);
    // A web list has no database connection.
    EXPECT_EQ(dm.GetConnectionString(), "");
    EXPECT_FALSE(dm.Connetti());
    EXPECT_EQ(dm.GetVersioneTabelle(), 0);
    EXPECT_TRUE(dialoghi_.Completo());
}

// Given the service page itself rather than the base, the list is version 1, and the repository
// address is read from the host's AliasListinoWebRepository text, not derived from the address.
TEST_F(ModNBWebTest, ServiceAddressTakesTheRepositoryFromTheHost) {
    ctl->ImpostaTesto("AliasListinoWebRepository", server_.Base() + "/repo");
    TDMMain dm;
    dm.SettaConnessione(server_.Base() + "/WebSorvi.asmx", 0);
    EXPECT_EQ(dm.GetDatiWeb().m_WebVersione, 1);
    EXPECT_EQ(dm.GetDatiWeb().m_ConnessioneWeb, server_.Base() + "/WebSorvi.asmx");
    EXPECT_EQ(dm.GetDatiWeb().m_WebRepository, server_.Base() + "/repo");
}

// NO_PROXY keeps a proxy from the environment out of the way of the loopback request. PortaChiusa
// gives a port the fake server reports as closed, so the failure surfaces as ErroreWeb from
// SettaConnessione itself.
TEST_F(ModNBTest, UnreachableWebServiceRaises) {
    TDMMain dm;
    setenv("NO_PROXY", "127.0.0.1", 1);
    const std::string indirizzo = "http://127.0.0.1:" + std::to_string(sorvi::test::ServerWebFinto::PortaChiusa());
    EXPECT_THROW(dm.SettaConnessione(indirizzo, 0), ErroreWeb);
}

// ---- Connection and set-up ------------------------------------------------------

TEST_F(ModNBTest, SetupReadsOptionsAndLogsAnotherVersion) {
    struct Caso {
        std::string pathRec;
        int versione;
        bool registrata;
    };
    // PathRec is text. " 12 " reads as 12 and "abc" reads as 0. Only a list at version 23 opens
    // without a log line; both older (22) and newer (24) versions are logged.
    const Caso casi[] = {{"23", 23, false}, {"22", 22, true}, {" 12 ", 12, true}, {"abc", 0, true}, {"24", 24, true}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.pathRec);
        // Each case starts from a freshly built list so that earlier updates do not carry over.
        fs::remove(file_);
        NuovaLista();
        Sql("update opzioni set PathRec = '" + c.pathRec + "', IdxPrimaria = 7");
        // The log grows across cases, so only the lines added by this Connetti are compared.
        const std::size_t primaRiga = LogVersione().size();
        TDMMain dm;
        dm.SettaConnessione(Connessione(), 1);
        ASSERT_TRUE(dm.Connetti());
        EXPECT_TRUE(dm.GetDatabase().Connected());
        EXPECT_EQ(dm.GetVersioneTabelle(), c.versione);
        EXPECT_EQ(dm.GetIdxPrimaria(), 7);
        std::vector<std::string> log = LogVersione();
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(primaRiga));
        if (c.registrata) {
            EXPECT_THAT(log, ElementsAre("Apertura   Versione Software =23 Versione Listino=" +
                                                   std::to_string(c.versione)));
        } else {
            EXPECT_THAT(log, IsEmpty());
        }
        // qrGetImgVersione exists only while connected. DisConnetti releases it, which the next
        // two checks show.
        EXPECT_NE(dm.qrGetImgVersione, nullptr);
        EXPECT_TRUE(dm.DisConnetti());
        EXPECT_FALSE(dm.GetDatabase().Connected());
        EXPECT_EQ(dm.qrGetImgVersione, nullptr);
    }
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(ModNBTest, StatementTextsFollowTheTableVersion) {
    struct Caso {
        int versione;
        bool dataCreazione, tipoBitMap, versioni;
    };
    // Thresholds traced here: the insert gains :DataCreazione from version 13, the image
    // statements gain TipoBitMap from 14, and versioned images (reading the immagini table) arrive
    // with 19.
    for (const Caso& c : {Caso{12, false, false, false}, Caso{13, true, false, false}, Caso{14, true, true, false},
                          Caso{18, true, true, false}, Caso{19, true, true, true}}) {
        SCOPED_TRACE(c.versione);
        fs::remove(file_);
        Apri(c.versione);
        EXPECT_EQ(dm_->qrInsComposto->SQL()->Text().find(":DataCreazione") != std::string::npos, c.dataCreazione);
        EXPECT_EQ(dm_->QueryInsertImage->SQL()->Text().find(":TipoBitMap") != std::string::npos, c.tipoBitMap);
        EXPECT_EQ(dm_->qrGetImgVersione->SQL()->Text().find("TipoBitMap") != std::string::npos, c.tipoBitMap);
        EXPECT_EQ(dm_->qrGetImgVersione->SQL()->Text().find("immagini") != std::string::npos, c.versioni);
        if (c.versioni) {
            // The row at IdRigaImgVersione holds the :Versione parameter that the versioned image
            // query binds.
            EXPECT_EQ((*dm_->qrGetImgVersione->SQL())[dm_->IdRigaImgVersione], " :Versione ");
        }
        EXPECT_EQ(dm_->IsImmaginiVersione(), c.versioni);
        dm_.reset();
    }
}

TEST_F(ModNBTest, VersionTestsHaveTheirThresholds) {
    struct Caso {
        int versione;
        bool ordinamento, generici, immagini;
    };
    // Each feature switches on at one version: new ordering at 17, generic links at 18, versioned
    // images at 19. Versions below a threshold report false.
    for (const Caso& c : {Caso{16, false, false, false}, Caso{17, true, false, false}, Caso{18, true, true, false},
                          Caso{19, true, true, true}}) {
        fs::remove(file_);
        Apri(c.versione);
        EXPECT_EQ(dm_->IsNuovoOrdinamento(), c.ordinamento) << c.versione;
        EXPECT_EQ(dm_->IsGenericiEnabled(), c.generici) << c.versione;
        EXPECT_EQ(dm_->IsImmaginiVersione(), c.immagini) << c.versione;
        dm_.reset();
    }
}

// Without an opzioni row both version and primary index read -1. Connetti still succeeds, logs the
// unknown version and prepares the statements.
TEST_F(ModNBTest, EmptyOptionsOpenWithUnknownVersion) {
    NuovaLista();
    Sql("delete from opzioni");
    TDMMain dm;
    dm.SettaConnessione(Connessione(), 0);
    ASSERT_TRUE(dm.Connetti());
    EXPECT_EQ(dm.GetVersioneTabelle(), -1);
    EXPECT_EQ(dm.GetIdxPrimaria(), -1);
    EXPECT_THAT(LogVersione(), ElementsAre("Apertura   Versione Software =23 Versione Listino=-1"));
    EXPECT_NE(dm.QueryInsertComp, nullptr);
}

// It opens, but its options cannot be read: the setup's error reaches the
// caller, and nothing of the opening stays.
TEST_F(ModNBTest, DatabaseWithoutOptionsIsNoList) {
    // The database holds no opzioni table, so reading the options is what fails.
    Sql("create table altro (a int)");
    TDMMain dm;
    dm.SettaConnessione(Connessione(), 0);
    try {
        dm.Connetti();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_THAT(e.what(), HasSubstr("opzioni"));
    }
    EXPECT_FALSE(dm.GetDatabase().Connected());
    EXPECT_EQ(dm.QueryInsertComp, nullptr);
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(ModNBTest, FileThatIsNoDatabaseDoesNotOpen) {
    // 4096 bytes of 'x' are no SQLite file. Connetti answers false and shows a message instead of
    // throwing, unlike the missing-options case above.
    Scrivi(file_, std::string(4096, 'x'));
    dialoghi_.AttendiMessaggio("");
    TDMMain dm;
    dm.SettaConnessione(Connessione(), 0);
    EXPECT_FALSE(dm.Connetti());
    EXPECT_FALSE(dm.GetDatabase().Connected());
    EXPECT_TRUE(dialoghi_.Completo());
}

// Once connected, a module ignores SettaConnessione: kind, id and connection string stay those of
// the open SQLite list.
TEST_F(ModNBTest, ConnectedModuleIgnoresANewConnection) {
    Apri();
    dm_->SettaConnessione("Provider=SQLOLEDB;Data Source=altro", 9);
    EXPECT_EQ(dm_->GetTipoListino(), TL_SQLITE);
    EXPECT_EQ(dm_->GetIdListino(), 0);
    EXPECT_EQ(dm_->GetConnectionString(), Connessione());
    // DesDBListino describes a SQLite list as "SQLITE:" followed by its file path.
    EXPECT_EQ(dm_->DesDBListino(), "SQLITE:" + file_);
}

TEST_F(ModNBTest, LanguagesAreReadAfterConnecting) {
    NuovaLista();
    Sql("insert into lingue_lis (cod_lingua, desc_lingua, pos_lingua) values ('IT', 'Italiano', 1), "
        "('EN', 'English', 2)");
    const std::string hostIni = Cartella() + "host.ini";
    // The host ini asks for EN. After connecting, the language id is 2, the position stored for
    // EN.
    TIniFile(hostIni).WriteString("Translate", "ListLanguage", "EN");
    ImpostaFileIniHost([hostIni] { return hostIni; });
    TDMMain dm;
    dm.SettaConnessione(Connessione(), 0);
    ASSERT_TRUE(dm.Connetti());
    EXPECT_EQ(dm.m_lingue.ContaLingue(), 2);
    EXPECT_EQ(dm.GetIdLingua(), 2);
    EXPECT_TRUE(dm.SetCodLingua("IT"));
    EXPECT_EQ(dm.GetIdLingua(), 1);
    // An unknown language id is refused and leaves the id at 0 rather than at the previous 1.
    EXPECT_FALSE(dm.SetIdLingua(5));
    EXPECT_EQ(dm.GetIdLingua(), 0);
}

TEST_F(ModNBTest, AuxiliaryPrefixMustBeAPlainName) {
    TDMMain dm;
    EXPECT_TRUE(dm.SetDBAux("Aux_1"));
    EXPECT_EQ(dm.GetDBAux(), "Aux_1");
    // Only plain names pass; semicolons, dots, spaces and quotes are refused. A refused prefix
    // also clears the one set before, and the empty prefix is accepted.
    for (const char* cattivo : {"x; drop table composti; --", "a.b", "a b", "a'"}) {
        EXPECT_FALSE(dm.SetDBAux(cattivo)) << cattivo;
        EXPECT_EQ(dm.GetDBAux(), "");
    }
    EXPECT_TRUE(dm.SetDBAux(""));
}

TEST_F(ModNBTest, AuxiliaryPrefixReadsItsOwnOptions) {
    NuovaLista();
    // The AUX copy carries different options, so the values read back prove which table the module
    // used.
    Sql("create table AUXopzioni as select * from opzioni; update AUXopzioni set PathRec = '21', IdxPrimaria = 4");
    TDMMain dm;
    // The prefix is set before connecting, since the options are read during Connetti.
    ASSERT_TRUE(dm.SetDBAux("AUX"));
    dm.SettaConnessione(Connessione(), 0);
    ASSERT_TRUE(dm.Connetti());
    EXPECT_EQ(dm.GetVersioneTabelle(), 21);
    EXPECT_EQ(dm.GetIdxPrimaria(), 4);
}

// ---- Statements ---------------------------------------------------------------

TEST_F(ModNBTest, StatementsRunAndReportTheirOutcome) {
    Apri();
    std::unique_ptr<TBraskQuery2> q;
    // With parameters bound, a match returns true and leaves q on its first row. No rows gives
    // false and a null q, while a missing table throws EDatabaseError.
    EXPECT_TRUE(dm_->preparaQueryDaLiberare("select Descrizione from valori where Codice = ?", {1}, q));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetFieldValue("Descrizione").AsString(), "Primario");
    EXPECT_FALSE(dm_->preparaQueryDaLiberare("select * from valori where Codice = 99", q));
    EXPECT_EQ(q, nullptr);
    EXPECT_THROW(dm_->preparaQueryDaLiberare("select * from nessuna", q), EDatabaseError);

    // Parameters are bound rather than spliced, so the quote in "L'altro" needs no escaping.
    EXPECT_TRUE(dm_->eseguiQuery("insert into gruppi (Codice, Descrizione) values (?, ?)", {5, "L'altro"}));
    EXPECT_THAT(Valori("select Descrizione from gruppi where Codice = 5"), ElementsAre("L'altro"));
    dialoghi_.AttendiMessaggio("");
    // Unlike preparation, a failing eseguiQuery does not throw; it shows a message and answers
    // false.
    EXPECT_FALSE(dm_->eseguiQuery("insert into nessuna values (1)"));
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(ModNBTest, TrialRunLeavesTheDataUnchanged) {
    Apri();
    // With false the statement runs as a trial: it reports success, but the work is undone, so the
    // one valori row stays.
    EXPECT_TRUE(dm_->eseguiQueryTrans("delete from valori", false));
    EXPECT_THAT(Valori("select count(*) from valori"), ElementsAre("1"));
    // A failing committed run also answers false without a message, and the next call still works.
    EXPECT_FALSE(dm_->eseguiQueryTrans("delete from nessuna", true));
    EXPECT_TRUE(dm_->eseguiQueryTrans("delete from valori", true));
    EXPECT_THAT(Valori("select count(*) from valori"), ElementsAre("0"));
    // No message for a failing trial: the answer tells.
    EXPECT_TRUE(dialoghi_.Completo());
}

// ---- Record operations --------------------------------------------------------

TEST_F(ModNBTest, NextValueCodeStartsAtOne) {
    // The second argument gives a list whose valori table starts empty, as the first answers show.
    Apri(VersioneTabelleProgramma, true);
    EXPECT_EQ(dm_->GetNextCodiceValori(), 1);
    EXPECT_EQ(dm_->GetNextOrdineValori(1), 0);
    Sql("insert into valori (Codice, Descrizione, Caratt, Ordine) values (1, 'a', 1, 3), (5, 'b', 1, NULL), "
        "(6, 'c', 2, NULL)");
    // The next code is the highest code plus one: 6 + 1 = 7. The next order for characteristic 1
    // is its highest Ordine plus one (3 + 1 = 4). Only NULL orders (characteristic 2) or no rows
    // (3) give 0.
    EXPECT_EQ(dm_->GetNextCodiceValori(), 7);
    EXPECT_EQ(dm_->GetNextOrdineValori(1), 4);
    EXPECT_EQ(dm_->GetNextOrdineValori(2), 0);
    EXPECT_EQ(dm_->GetNextOrdineValori(3), 0);
    Sql("drop table valori");
    // With the table gone, both answers fall back to -1 instead of throwing.
    EXPECT_EQ(dm_->GetNextCodiceValori(), -1);
    EXPECT_EQ(dm_->GetNextOrdineValori(1), -1);
}

TEST_F(ModNBTest, PrimaryValuesAndLinks) {
    Apri();
    // A description is primary when it matches the value at IdxPrimaria. After SetIdxPrimaria(2)
    // the sample value "Primario" no longer qualifies.
    EXPECT_TRUE(dm_->IsPrimaria("Primario"));
    EXPECT_FALSE(dm_->IsPrimaria("Altro'"));
    // The new index is written to opzioni as well as kept in memory.
    dm_->SetIdxPrimaria(2);
    EXPECT_EQ(dm_->GetIdxPrimaria(), 2);
    EXPECT_THAT(Valori("select IdxPrimaria from opzioni"), ElementsAre("2"));
    EXPECT_FALSE(dm_->IsPrimaria("Primario"));

    // Links are stored with Modello '_'. A repeated link answers true without a second row or a
    // message.
    EXPECT_TRUE(dm_->AddLegame("L'1", 1, 1));
    EXPECT_TRUE(dm_->AddLegame("L'1", 1, 1));  // already there: still true, silently
    EXPECT_THAT(Valori("select Codice || '|' || Modello || '|' || CodCaratt || '|' || CodValori from legami"),
                ElementsAre("L'1|_|1|1"));
    EXPECT_TRUE(dm_->AddLegameGenerico("G'1", 3, 4, "nota 'x'"));
    EXPECT_THAT(Valori("select Codice || '|' || Modello || '|' || CodCaratt || '|' || CodValori || '|' || Nota "
                       "from legami_generici"),
                ElementsAre("G'1|_|3|4|nota 'x'"));
    // A repeated generic link is different: it answers false and shows a message.
    dialoghi_.AttendiMessaggio("");
    EXPECT_FALSE(dm_->AddLegameGenerico("G'1", 3, 4, ""));
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(ModNBTest, ExistenceOfACompound) {
    Apri();
    // EsisteComposto matches the code exactly, so the quote is no problem and the injection-shaped
    // text finds nothing.
    Sql("insert into composti (Codice, Modello) values ('A''B', '_')");
    EXPECT_TRUE(dm_->EsisteComposto("A'B"));
    EXPECT_FALSE(dm_->EsisteComposto("A"));
    EXPECT_FALSE(dm_->EsisteComposto("' or '1'='1"));
}

class ModNBEliminaTest : public ModNBTest {
protected:
    // Riempi puts exactly one row for code c into each of the nine tables, quoting c through
    // QuotaSql.
    void Riempi(const std::string& c) {
        const std::string q = QuotaSql(c);
        Sql("insert into composti (Codice, Modello) values (" + q + ", '_');"
            "insert into infaus (Codice, Modello) values (" + q + ", '_');"
            "insert into infcomp (Codice, Modello) values (" + q + ", '_');"
            "insert into legami (Codice, Modello, CodCaratt, CodValori) values (" + q + ", '_', 1, 1);"
            "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (1, 0, " + q + ", 1);"
            "insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto, Oggetto) values (" + q +
            ", '_', 'o', 'dxf', x'00');"
            "insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values (" + q + ", '_', 1, 1);"
            "insert into immagini (Codice, Versione, Immagine) values (" + q + ", 'V1', x'00');"
            "insert into attributi (Codice, Descrizione) values (" + q + ", 'attr');");
    }
    // kTabelle lists the same nine tables that Riempi fills.
    static constexpr const char* kTabelle[] = {"composti", "infaus",  "infcomp",         "legami",  "OrdineCodici",
                                               "oggetti",  "legami_generici", "immagini", "attributi"};
};

TEST_F(ModNBEliminaTest, DeletesOneCodeFromEveryTableAndNothingElse) {
    struct Caso {
        int versione;
        bool generici, immagini;  // whether those rows go too
    };
    // Which tables lose the row depends on version: generic links from 21 (20 keeps them), images
    // from 19 (18 keeps them). Attributi is never touched.
    for (const Caso& c : {Caso{23, true, true}, Caso{21, true, true}, Caso{20, false, true}, Caso{18, false, false}}) {
        SCOPED_TRACE(c.versione);
        fs::remove(file_);
        Apri(c.versione);
        Riempi("X'1");
        Riempi("Y");
        EXPECT_TRUE(dm_->eliminaComposto("X'1"));
        for (const char* t : kTabelle) {
            const std::string tabella = t;
            int attese = 0;
            if (tabella == "attributi") attese = 1;
            if (tabella == "legami_generici" && !c.generici) attese = 1;
            if (tabella == "immagini" && !c.immagini) attese = 1;
            // Conta takes the code as a SQL literal body, so "X'1" is passed doubled as "X''1".
            EXPECT_EQ(Conta(tabella, "X''1"), attese) << tabella;
            EXPECT_EQ(Conta(tabella, "Y"), 1) << tabella;
        }
        dm_.reset();
    }
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(ModNBEliminaTest, FailingDeletionChangesNothing) {
    Apri();
    Riempi("X");
    // With oggetti gone, the deletion fails partway through. Every table handled before and after
    // it keeps its row, so all the deletes are undone together.
    Sql("drop table oggetti");
    dialoghi_.AttendiMessaggio("oggetti");
    EXPECT_FALSE(dm_->eliminaComposto("X"));
    EXPECT_TRUE(dialoghi_.Completo());
    for (const char* t : {"composti", "infaus", "infcomp", "legami", "OrdineCodici", "legami_generici"})
        EXPECT_EQ(Conta(t, "X"), 1) << t;
    // The connection is usable afterwards (no transaction left open).
    EXPECT_TRUE(dm_->eseguiQueryTrans("delete from legami", true));
}

// EliminaRigheComposto does not begin its own transaction. It works inside the caller's, so the
// rollback restores every row and the commit makes the deletion stick.
TEST_F(ModNBEliminaTest, DeletionInsideTheCallersTransaction) {
    Apri();
    Riempi("X");
    TBraskConnection& db = dm_->GetDatabase();
    db.BeginTrans();
    EXPECT_TRUE(dm_->EliminaRigheComposto("X"));
    db.RollbackTrans();
    EXPECT_EQ(Conta("composti", "X"), 1);
    EXPECT_EQ(Conta("legami", "X"), 1);
    db.BeginTrans();
    EXPECT_TRUE(dm_->EliminaRigheComposto("X"));
    db.CommitTrans();
    EXPECT_EQ(Conta("composti", "X"), 0);
    EXPECT_EQ(Conta("immagini", "X"), 0);
    EXPECT_EQ(Conta("attributi", "X"), 1);
}

// A transaction begun inside another is a savepoint of it: undone alone, or
// kept until the outer one ends.
TEST_F(ModNBEliminaTest, TransactionInsideAnotherIsASavepoint) {
    Apri();
    Riempi("X");
    Riempi("Y");
    TBraskConnection& db = dm_->GetDatabase();
    db.BeginTrans();
    EXPECT_TRUE(dm_->eseguiQuery("delete from composti where Codice = 'X'"));
    {
        // Leaving scope without Conferma undoes only this inner step.
        TransazioneConnessione annullata(db);
        EXPECT_TRUE(dm_->eseguiQuery("delete from composti where Codice = 'Y'"));
    }
    {
        TransazioneConnessione confermata(db);
        EXPECT_TRUE(dm_->eseguiQuery("delete from legami where Codice = 'X'"));
        confermata.Conferma();
    }
    // Rolling back the outer transaction also undoes the inner step that was confirmed.
    db.RollbackTrans();
    EXPECT_EQ(Conta("composti", "X"), 1);
    EXPECT_EQ(Conta("legami", "X"), 1);

    // This time the outer commit keeps the confirmed X deletion while the unconfirmed Y deletion
    // stays undone.
    db.BeginTrans();
    {
        TransazioneConnessione annullata(db);
        EXPECT_TRUE(dm_->eseguiQuery("delete from composti where Codice = 'Y'"));
    }
    {
        TransazioneConnessione confermata(db);
        EXPECT_TRUE(dm_->eseguiQuery("delete from composti where Codice = 'X'"));
        confermata.Conferma();
    }
    db.CommitTrans();
    EXPECT_EQ(Conta("composti", "X"), 0);
    EXPECT_EQ(Conta("composti", "Y"), 1);
    // No transaction is left open.
    EXPECT_TRUE(dm_->eseguiQueryTrans("delete from legami where Codice = 'Y'", true));
    EXPECT_EQ(Conta("legami", "Y"), 0);
}

TEST_F(ModNBEliminaTest, EmptyingByTag) {
    Apri();
    Riempi("X");
    Sql("update opzioni set PathRec = '22'");
    // A tag empties only its own tables: "TabValori" clears valori, leaves caratt with its row and
    // leaves compounds alone.
    dm_->SvuotaDatabase("TabValori");
    EXPECT_THAT(Valori("select count(*) from valori"), ElementsAre("0"));
    EXPECT_THAT(Valori("select count(*) from caratt"), ElementsAre("1"));
    EXPECT_EQ(Conta("composti", "X"), 1);
    // The options were read again, and the prepared statements made again.
    EXPECT_EQ(dm_->GetVersioneTabelle(), 22);
    EXPECT_NE(dm_->QueryInsertComp, nullptr);

    // The whole list: its generic links go with its compounds.
    dm_->SvuotaDatabase("");
    for (const char* t : {"composti", "infaus", "infcomp", "legami", "OrdineCodici", "oggetti", "immagini",
                          "attributi", "legami_generici"})
        EXPECT_EQ(Conta(t, "X"), 0) << t;
    for (const char* t : {"caratt", "gruppi", "ragni", "ragni2"})
        EXPECT_THAT(Valori(std::string("select count(*) from ") + t), ElementsAre("0")) << t;
    EXPECT_THAT(Valori("select count(*) from opzioni"), ElementsAre("1"));
    EXPECT_TRUE(dialoghi_.Completo());
}

// Generic links are emptied only with the whole list, and only on a list that keeps them.
TEST_F(ModNBEliminaTest, GenericLinksGoOnlyWithTheWholeList) {
    Apri();
    Riempi("X");
    // The "Legami" tag clears legami but leaves legami_generici untouched.
    dm_->SvuotaDatabase("Legami");
    EXPECT_EQ(Conta("legami", "X"), 0);
    EXPECT_EQ(Conta("legami_generici", "X"), 1);
    dm_.reset();
    fs::remove(file_);
    Apri(20);
    Riempi("X");
    // On version 20 without that table, emptying the whole list still works and shows no message.
    Sql("drop table legami_generici");
    dm_->SvuotaDatabase("");
    EXPECT_EQ(Conta("composti", "X"), 0);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(ModNBEliminaTest, PicturesAreNotEmptiedOnOlderLists) {
    Apri(18);
    Riempi("X");
    // On version 18 the "Immagini" tag does nothing. On 19 it empties immagini and leaves
    // compounds alone.
    dm_->SvuotaDatabase("Immagini");
    EXPECT_EQ(Conta("immagini", "X"), 1);
    fs::remove(file_);
    dm_.reset();
    Apri(19);
    Riempi("X");
    dm_->SvuotaDatabase("Immagini");
    EXPECT_EQ(Conta("immagini", "X"), 0);
    EXPECT_EQ(Conta("composti", "X"), 1);
}

// ---- Compound bodies ----------------------------------------------------------

TEST_F(ModNBTest, BodyRoundTrip) {
    Apri();
    Sql("insert into composti (Codice, Modello, Generico) values ('L''A', '_', 1), ('N', '_', 0), ('V', '_', 0);"
        "update composti set CmpBlob = '' where Codice = 'V'");
    const std::vector<std::string> righe = {"#riga 1", "", "VAR \"x\" = 'caff\xC3\xA8'"};
    // Lines are joined with CRLF, one after the last line too, and UTF-8 bytes are stored
    // unchanged.
    EXPECT_TRUE(dm_->SalvaBlobConn("L'A", righe));
    EXPECT_THAT(Valori("select CmpBlob from composti where Codice = 'L''A'"),
                ElementsAre("#riga 1\r\n\r\nVAR \"x\" = 'caff\xC3\xA8'\r\n"));

    std::vector<std::string> letto = {"vecchio"};
    bool generico = false;
    // The answer is 2 for a body with text, 1 for a NULL or empty body, and 0 for no such code.
    // The previous contents of the vector are replaced, and generico is read from the Generico
    // column.
    EXPECT_EQ(dm_->LeggiBlobNew("L'A", letto, generico), 2);
    EXPECT_EQ(letto, righe);
    EXPECT_TRUE(generico);

    generico = true;
    EXPECT_EQ(dm_->LeggiBlobNew("N", letto, generico), 1);  // Null body
    EXPECT_THAT(letto, IsEmpty());
    EXPECT_FALSE(generico);
    EXPECT_EQ(dm_->LeggiBlobNew("V", letto, generico), 1);  // empty body
    EXPECT_EQ(dm_->LeggiBlobNew("nessuno", letto, generico), 0);

    // An empty list keeps the stored body; a missing code gets no row.
    EXPECT_TRUE(dm_->SalvaBlobConn("L'A", {}));
    EXPECT_EQ(dm_->LeggiBlobNew("L'A", letto, generico), 2);
    EXPECT_EQ(letto, righe);
    EXPECT_TRUE(dm_->SalvaBlobConn("nessuno", {"x"}));
    EXPECT_EQ(Conta("composti", "nessuno"), 0);
}

TEST_F(ModNBTest, BodyLinesSplitAtEveryLineBreak) {
    Apri(17);
    // The body mixes LF, CR and CRLF breaks and ends with two CRLFs.
    Sql("insert into composti (Codice, Modello, Generico, CmpBlob) values "
        "('A', '_', 1, 'a' || char(10) || 'b' || char(13) || 'c' || char(13) || char(10) || char(13) || char(10))");
    std::vector<std::string> letto;
    bool generico = true;
    EXPECT_EQ(dm_->LeggiBlobNew("A", letto, generico), 2);
    // Each kind of break ends a line. The first trailing CRLF closes "c", the second closes one
    // empty line, and no extra line follows.
    EXPECT_THAT(letto, ElementsAre("a", "b", "c", ""));
    // Generic compounds come with table version 18.
    EXPECT_FALSE(generico);
}

}  // namespace
