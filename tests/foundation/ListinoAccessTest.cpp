// Access lists through the connection layer: opened read-only as a private
// SQLite snapshot, read like any list, every write refused with a message
// that points to the conversion into SQLite.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/mdb/LettoreMdb.h"
#include "tests/support/CartellaProva.h"
#include "tests/support/FixtureAccess.h"
#include "foundation/QrBackend.h"
#include "foundation/UnitQrListino.h"
#include "platform/CartellaTemp.h"
#include "platform/DialoghiScriptati.h"

namespace fs = std::filesystem;
using namespace sorvi;

namespace {

const std::string kNwind = sorvi::test::FileAccess("nwind.mdb");

// Reads the whole file as bytes, so the .mdb can be compared before and after a test to show it
// was not written.
std::string Leggi(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ListinoAccess : public ::testing::Test {
protected:
    // Temporary files are based in the test folder so that Temporanei can list the snapshots.
    // Every connection log line is collected into log_.
    void SetUp() override {
        dir_ = cartellaProva_.Percorso();
        ImpostaBaseCartellaTemp(dir_);
        ImpostaLogConnessione([this](const std::string& r) { log_.push_back(r); });
    }
    void TearDown() override {
        ImpostaLogConnessione(nullptr);
        ImpostaBaseCartellaTemp("");
    }

    static std::string Jet(const std::string& file) {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";Persist Security Info=False";
    }
    // The files in the private temporary folder.
    std::vector<std::string> Temporanei() const {
        std::vector<std::string> r;
        // The private folder is "sorvi-<uid>" under the base. The error_code overload yields an
        // empty list, instead of throwing, when the folder does not exist.
        const fs::path privata = fs::path(dir_) / ("sorvi-" + std::to_string(::getuid()));
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(privata, ec)) r.push_back(e.path().string());
        return r;
    }
    std::unique_ptr<TBraskQuery2> Query(TBraskConnection& conn, const std::string& sql) {
        auto q = conn.GetQuery();
        q->SQL()->SetText(sql);
        return q;
    }
    // The first column of the first row, as text.
    std::string Valore(TBraskConnection& conn, const std::string& sql) {
        auto q = Query(conn, sql);
        q->Open();
        return q->DataSet()->Valore(0, 0).AsString();
    }

    sorvi::prova::CartellaProva cartellaProva_;
    std::string dir_;
    std::vector<std::string> log_;
    // Scripted dialogs: a test queues the messages it expects, and Completo checks that all of
    // them were shown.
    DialoghiScriptati dialoghi_;
};

// Keys are matched without regard to case, and spaces around a value are trimmed while inner
// spaces are kept. A quoted value may hold ';'. Any provider name is accepted, but a "Database="
// key is not read. The name must end in .mdb in any case, so ".mdb.bak" is rejected. A "Data
// Source" inside another key's value does not count, and ".mdb" with no name gives "".
TEST(FileAccessDaConnessione, NamesTheMdbOfTheDataSourceOnly) {
    struct Caso {
        std::string conn, file;
    };
    for (const Caso& c : std::vector<Caso>{
             {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/l/Listino.MDB;Persist Security Info=False", "/l/Listino.MDB"},
             {"provider=microsoft.ace.oledb.12.0;data source= /l/a b.mdb ", "/l/a b.mdb"},
             {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=\"/l/x;y.mdb\";Jet OLEDB:Database Password=p",
              "/l/x;y.mdb"},
             {"Provider=XXX;Data Source=/l/lista.mdb", "/l/lista.mdb"},
             {"Provider=SQLOLEDB;Data Source=server;Initial Catalog=lista.mdb", ""},
             {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/l/lista.mdb.bak", ""},
             {"Provider=sqlite;Database=/l/lista.mdb", ""},
             {"Extended Properties=Data Source=a.mdb;Data Source=/l/b.sqlite", ""},
             {"Data Source=.mdb", ""},
         }) {
        EXPECT_EQ(FileAccessDaConnessione(c.conn), c.file) << c.conn;
    }
}

TEST_F(ListinoAccess, OpensAPrivateSnapshotAndReadsIt) {
    RICHIEDI_FILE_ACCESS(kNwind);
    const std::string mdbPrima = Leggi(kNwind);
    for (const std::string& cs : {Jet(kNwind), "provider=microsoft.ace.oledb.12.0;data source=" + kNwind}) {
        SCOPED_TRACE(cs);
        TBraskConnection conn;
        conn.SetConnectionString(cs);
        ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
        EXPECT_TRUE(conn.Connected());
        EXPECT_EQ(conn.Tipo(), tcExpress);
        EXPECT_EQ(conn.GetTipoListino(), TL_ACCESS);
        EXPECT_EQ(conn.DesDBListino(), "SQLSERVER:" + cs);
        EXPECT_EQ(conn.AdoConnectionString(), "");
        EXPECT_EQ(Temporanei(), std::vector<std::string>{conn.SnapshotAccess()});

        EXPECT_EQ(Valore(conn, "select count(*) from Customers"), "91");
        EXPECT_EQ(Valore(conn, "select City from Customers where CustomerID = 'MEREP'"), "Montréal");
        auto q = Query(conn, "select Picture from Categories where CategoryID = :id");
        q->SetParamByName("id", Variant(std::int64_t{3}));
        q->Open();
        LettoreMdb mdb(kNwind);
        auto righe = mdb.Righe("Categories", {"CategoryID", "Picture"});
        std::vector<Variant> riga;
        // Advances until the row whose CategoryID is 3, leaving that row in riga.
        while (righe->Prossima(riga) && riga[0].AsInteger() != 3) {
        }
        EXPECT_EQ(q->GetFieldValue("Picture"), riga[1]);
        EXPECT_EQ(q->FieldByName("Picture")->DataType(), ftBlob);
        // A statement that fails to read stays an ordinary error.
        auto cattiva = Query(conn, "select * from NonCe");
        EXPECT_THROW(cattiva->Open(), EDatabaseError);
    }
    EXPECT_TRUE(Temporanei().empty());
    EXPECT_EQ(Leggi(kNwind), mdbPrima);
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(ListinoAccess, EveryWriteIsRefusedWithTheConversionMessage) {
    RICHIEDI_FILE_ACCESS(kNwind);
    TBraskConnection conn;
    conn.SetConnectionString(Jet(kNwind));
    ASSERT_TRUE(conn.ConnettiConProvider());
    for (const char* sql : {"update Shippers set CompanyName = 'x'", "insert into Shippers (CompanyName) values ('x')",
                            "delete from Shippers", "create table nuova (a int)", "drop table Shippers",
                            "create temp table t (a int)", "create index i on Shippers (Phone)",
                            "pragma user_version = 7", "select 1; delete from Shippers"}) {
        SCOPED_TRACE(sql);
        auto q = Query(conn, sql);
        EXPECT_FALSE(q->EseguiSQL(false));
        dialoghi_.AttendiMessaggio(MessaggioAccessSolaLettura);
        EXPECT_FALSE(q->EseguiSQL(true));
        EXPECT_TRUE(dialoghi_.Completo());
        try {
            q->Open();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), MessaggioAccessSolaLettura);
        }
    }

    // Editing a result: the row stays in editing, the list unchanged.
    auto q = Query(conn, "select ShipperID, CompanyName from Shippers order by ShipperID");
    q->Open();
    q->Edit();
    q->SetFieldValue("CompanyName", Variant("Nuovo"));
    // Post throws and the dataset stays in dsEdit, so Cancel is needed before Append.
    EXPECT_THROW(q->Post(), EDatabaseError);
    EXPECT_EQ(q->State(), TDataSetState::dsEdit);
    q->Cancel();
    q->Append();
    q->SetFieldValue("CompanyName", Variant("Altro"));
    EXPECT_THROW(q->Post(), EDatabaseError);
    q->Cancel();

    // A transaction holds nothing to commit.
    conn.BeginTrans();
    // The delete inside the transaction is refused, the commit does not throw, and all three rows
    // remain.
    EXPECT_FALSE(Query(conn, "delete from Shippers")->EseguiSQL(false));
    EXPECT_NO_THROW(conn.CommitTrans());
    EXPECT_EQ(Valore(conn, "select count(*) from Shippers"), "3");
    EXPECT_EQ(Valore(conn, "select CompanyName from Shippers where ShipperID = 3"), "Federal Shipping");

    // Below the statements, the snapshot itself is open read-only.
    auto* lato = dynamic_cast<qr::TBackendSqlite*>(conn.Backend());
    ASSERT_NE(lato, nullptr);
    EXPECT_EQ(sqlite3_exec(lato->Handle(), "delete from Shippers", nullptr, nullptr, nullptr), SQLITE_READONLY);
    EXPECT_EQ(Valore(conn, "select count(*) from Shippers"), "3");
}

// SetConnected(false) deletes the snapshot and clears SnapshotAccess but keeps TL_ACCESS.
// Reconnecting makes a new snapshot, and calling ConnettiConProvider again removes the old one so
// that only one file remains. Switching to a SQLite list, or destroying the connection, also
// removes the snapshot.
TEST_F(ListinoAccess, SnapshotGoesWhenTheConnectionCloses) {
    RICHIEDI_FILE_ACCESS(kNwind);
    auto conn = std::make_unique<TBraskConnection>();
    conn->SetConnectionString(Jet(kNwind));
    ASSERT_TRUE(conn->ConnettiConProvider());
    const std::string primo = conn->SnapshotAccess();
    ASSERT_TRUE(fs::exists(primo));

    conn->SetConnected(false);
    EXPECT_FALSE(conn->Connected());
    EXPECT_FALSE(fs::exists(primo));
    EXPECT_EQ(conn->SnapshotAccess(), "");
    EXPECT_EQ(conn->GetTipoListino(), TL_ACCESS);

    // Opening again makes a fresh one; opening once more replaces it.
    conn->SetConnected(true);
    ASSERT_TRUE(conn->Connected());
    const std::string secondo = conn->SnapshotAccess();
    ASSERT_TRUE(conn->ConnettiConProvider());
    EXPECT_FALSE(fs::exists(secondo));
    EXPECT_EQ(Temporanei(), std::vector<std::string>{conn->SnapshotAccess()});

    // Another kind of list on the same connection: the snapshot goes too.
    const std::string sqlite = dir_ + "/vuota.sqlite";
    sqlite3* db = nullptr;
    // A small SQLite list with table t, used to show that writes are allowed again after the
    // switch.
    ASSERT_EQ(sqlite3_open(sqlite.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "create table t (a int)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    conn->SetConnectionString("Provider=sqlite;Database=" + sqlite);
    ASSERT_TRUE(conn->ConnettiConProvider());
    EXPECT_EQ(conn->GetTipoListino(), TL_SQLITE);
    EXPECT_TRUE(Temporanei().empty());
    // A write succeeds here, unlike on the Access snapshot.
    EXPECT_TRUE(Query(*conn, "insert into t values (1)")->EseguiSQL(false));

    conn->SetConnectionString(Jet(kNwind));
    ASSERT_TRUE(conn->ConnettiConProvider());
    EXPECT_EQ(Temporanei().size(), 1u);
    conn.reset();
    EXPECT_TRUE(Temporanei().empty());
}

// The three files are a missing one, a text file, and the first 96 KiB of nwind.mdb. Each one
// fails to connect but stays TL_ACCESS. The error starts with the fixed prefix, names the file and
// is logged exactly once. Queries are refused, no snapshot is left and no dialog is shown.
TEST_F(ListinoAccess, MissingOrDamagedFileFailsClearly) {
    const std::string testo = dir_ + "/testo.mdb";
    std::ofstream(testo) << "questo non è un archivio Access";
    const std::string tronco = dir_ + "/tronco.mdb";
    {
        const std::string tutto = Leggi(kNwind);
        std::ofstream(tronco, std::ios::binary) << tutto.substr(0, 96 * 1024);
    }
    for (const std::string& file : {dir_ + "/manca.mdb", testo, tronco}) {
        SCOPED_TRACE(file);
        log_.clear();
        TBraskConnection conn;
        conn.SetConnectionString(Jet(file));
        EXPECT_FALSE(conn.ConnettiConProvider());
        EXPECT_FALSE(conn.Connected());
        EXPECT_EQ(conn.GetTipoListino(), TL_ACCESS);
        EXPECT_TRUE(conn.UltimoErrore().starts_with("Listino Access non leggibile: ")) << conn.UltimoErrore();
        EXPECT_NE(conn.UltimoErrore().find(file), std::string::npos) << conn.UltimoErrore();
        EXPECT_EQ(log_, std::vector<std::string>{conn.UltimoErrore()});
        EXPECT_FALSE(Query(conn, "select 1")->EseguiSQL(false));
        EXPECT_TRUE(Temporanei().empty());
    }
    EXPECT_TRUE(dialoghi_.Completo());
}

}  // namespace
