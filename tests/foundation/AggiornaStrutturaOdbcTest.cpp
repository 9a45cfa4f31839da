// The structure upgrade's executor over an ODBC side: its batches, probes and
// transactions, against a recording side (SQL Server's statements) and for
// real through the SQLite ODBC driver mapped to a provider name.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "tests/support/CartellaProva.h"
#include "tests/support/SqlProva.h"
#include "foundation/AggiornaStrutturaOdbc.h"
#include "foundation/StrutturaListino.h"
#include "foundation/UnitQrListino.h"
#include "platform/DialoghiScriptati.h"
#include "platform/IniFile.h"

namespace fs = std::filesystem;
using namespace sorvi;

namespace {

// ---- a recording side ----

class LatoFinto final : public qr::TBackend {
public:
    // Each statement text is stored in the order it arrives, and the transaction overrides add
    // their BEGIN, COMMIT and ROLLBACK markers to the same list. Tests can therefore compare the
    // whole interleaving in one check.
    std::vector<std::string> chiamate;                   // statements, "BEGIN", "COMMIT", "ROLLBACK"
    // When left empty, no statement fails. The state probe is answered before this is consulted,
    // so even a predicate that matches everything still lets the probe reply.
    std::function<bool(const std::string&)> fallisce;    // a statement that fails
    // Left empty by default, which makes the state probe throw "connection lost". A case must set
    // a row for the executor to learn the transaction's state.
    std::optional<std::vector<Variant>> stato;           // the row of the transaction-state probe; none: it fails
    // Only consulted when the caller passes a result to fill. When empty, the result has its
    // columns but no row.
    std::optional<std::vector<Variant>> righeSonda;      // the row any other query answers; none: no row
    // The ROLLBACK marker is recorded before this throws, so a failed rollback still shows up in
    // chiamate.
    bool rollbackFallisce = false;

    bool Connesso() const override { return true; }
    void Chiudi() override {}
    void Esegui(const std::string& sql, const std::vector<qr::ValoreParametro>& parametri, bool conParametri, int,
                qr::Risultato* ris) override {
        // Every call the executor makes here must be unparameterised. A parameterised call fails
        // the test without stopping it.
        EXPECT_TRUE(parametri.empty());
        EXPECT_FALSE(conParametri);
        chiamate.push_back(sql);
        // The probe is recognised by the exact text of the SQL Server dialect, so kStato below
        // must stay equal to it.
        if (sql == DialettoLotti::SQLServer().statoTransazione) {
            if (!stato) throw EDatabaseError("connection lost");
            Righe(ris, *stato);
            return;
        }
        if (fallisce && fallisce(sql)) throw EDatabaseError("fails: " + sql);
        // The result gets two integer columns, plus the righeSonda row if one is set.
        if (ris) Righe(ris, righeSonda);
    }
    std::vector<std::string> ChiavePrimaria(const std::string&) override { return {}; }
    std::vector<std::string> Tabelle() override { return {}; }
    std::optional<std::int64_t> UltimoId() override { return std::nullopt; }
    std::string Virgolette() const override { return "\""; }
    void IniziaTransazione() override { chiamate.push_back("BEGIN"); }
    void ConfermaTransazione() override { chiamate.push_back("COMMIT"); }
    void AnnullaTransazione() override {
        chiamate.push_back("ROLLBACK");
        if (rollbackFallisce) throw EDatabaseError("no transaction");
    }

private:
    // With no result object there is nothing to fill. Otherwise the result is marked as having
    // rows, even when none is added, so a probe can tell an empty answer from a missing one.
    static void Righe(qr::Risultato* ris, const std::optional<std::vector<Variant>>& riga) {
        if (!ris) return;
        ris->conRighe = true;
        ris->colonne = {{"a", ftInteger, "", ""}, {"b", ftInteger, "", ""}};
        if (riga) ris->righe.push_back(*riga);
    }
};

const std::string kSalva = "IF @@TRANCOUNT = 0 BEGIN TRANSACTION; SAVE TRANSACTION lotto_struttura";
const std::string kTorna = "ROLLBACK TRANSACTION lotto_struttura";
const std::string kStato = "SELECT @@TRANCOUNT, XACT_STATE()";

// Outside a transaction, each batch is expected to be wrapped in BEGIN/COMMIT, or BEGIN/ROLLBACK
// when it fails. The first attempt rolls back normally. The second attempt has a failing rollback
// as well, yet the error that surfaces must still be the batch's own.
TEST(EsecutoreStrutturaOdbc, BatchOutsideATransactionRunsInItsOwn) {
    LatoFinto lato;
    EsecutoreStrutturaOdbc e(lato, 19);
    e.EseguiLotto("A;\nB");
    EXPECT_EQ(lato.chiamate, (std::vector<std::string>{"BEGIN", "A;\nB", "COMMIT"}));

    lato.chiamate.clear();
    lato.fallisce = [](const std::string& s) { return s == "C"; };
    EXPECT_THROW(e.EseguiLotto("C"), EDatabaseError);
    lato.rollbackFallisce = true;
    try {
        e.EseguiLotto("C");
        ADD_FAILURE() << "no error";
    } catch (const TransazioneInterrotta&) {
        ADD_FAILURE() << "a batch of its own loses no other work";
    } catch (const EDatabaseError& err) {
        EXPECT_EQ(std::string(err.what()), "fails: C");  // the batch's failure, not the rollback's
    }
    // Each of the two attempts sends BEGIN, the batch and ROLLBACK. No state probe is sent,
    // because no outer transaction exists.
    EXPECT_EQ(lato.chiamate, (std::vector<std::string>{"BEGIN", "C", "ROLLBACK", "BEGIN", "C", "ROLLBACK"}));
}

// Inside a transaction, every batch is preceded by kSalva. The failing batch is followed by
// kTorna, which undoes only that batch, so BENE survives until Annulla issues the final ROLLBACK.
TEST(EsecutoreStrutturaOdbc, BatchInsideTheTrialIsUndoneToItsSavepoint) {
    LatoFinto lato;
    lato.fallisce = [](const std::string& s) { return s == "MALE"; };
    EsecutoreStrutturaOdbc e(lato, 19);
    e.IniziaTransazione();
    e.EseguiLotto("BENE");
    EXPECT_THROW(e.EseguiLotto("MALE"), EDatabaseError);
    e.Annulla();
    EXPECT_EQ(lato.chiamate,
              (std::vector<std::string>{"BEGIN", kSalva, "BENE", kSalva, "MALE", kTorna, "ROLLBACK"}));

    // When even the savepoint cannot be restored the trial cannot go on.
    lato.chiamate.clear();
    // Now restoring the savepoint fails too. The executor must then report the transaction as
    // lost, send no state probe, and afterwards ignore a failing rollback in Annulla.
    lato.fallisce = [](const std::string& s) { return s == "MALE" || s == kTorna; };
    e.IniziaTransazione();
    EXPECT_THROW(e.EseguiLotto("MALE"), TransazioneInterrotta);
    lato.rollbackFallisce = true;
    EXPECT_NO_THROW(e.Annulla());
    EXPECT_EQ(lato.chiamate, (std::vector<std::string>{"BEGIN", kSalva, "MALE", kTorna, "ROLLBACK"}));
}

// Each case pairs a failing single statement inside a transaction with a state probe row
// (@@TRANCOUNT, XACT_STATE). For example, "rolled back by the server" had written BENE and then
// sees a count of 0, so work was lost. "none begun yet" sees the same 0 but had written nothing,
// so nothing is lost. An XACT_STATE of -1, or a probe that cannot run, counts as lost.
TEST(EsecutoreStrutturaOdbc, FailureTellsWhetherTheTransactionWasLost) {
    struct Caso {
        std::string nome;
        bool scrittoPrima;  // a statement had succeeded in the transaction
        std::optional<std::vector<Variant>> stato;
        bool persa;
    };
    const Variant uno(std::int64_t{1}), zero(std::int64_t{0}), meno(std::int64_t{-1});
    const std::vector<Caso> casi = {
        {"still open", true, std::vector<Variant>{uno, uno}, false},
        {"none begun yet", false, std::vector<Variant>{zero, zero}, false},
        {"rolled back by the server", true, std::vector<Variant>{zero, zero}, true},
        {"only a rollback is possible", false, std::vector<Variant>{uno, meno}, true},
        {"the state cannot be asked", true, std::nullopt, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        LatoFinto lato;
        lato.fallisce = [](const std::string& s) { return s == "MALE"; };
        lato.stato = c.stato;
        EsecutoreStrutturaOdbc e(lato, 19);
        e.IniziaTransazione();
        // Esegui sends no savepoint, so a failure here can only be judged by asking the state.
        if (c.scrittoPrima) e.Esegui("BENE");
        if (c.persa)
            EXPECT_THROW(e.Esegui("MALE"), TransazioneInterrotta);
        else
            EXPECT_THROW(
                {
                    try {
                        e.Esegui("MALE");
                    } catch (const TransazioneInterrotta&) {
                        ADD_FAILURE() << "reported lost";
                    }
                },
                EDatabaseError);
        // In every case the probe comes right after the failure and nothing follows it.
        EXPECT_EQ(lato.chiamate.back(), kStato);
        // With rollbacks now failing, Annulla stays silent after a lost transaction. After a live
        // one it passes the error on.
        lato.rollbackFallisce = true;
        if (c.persa)
            EXPECT_NO_THROW(e.Annulla());
        else
            EXPECT_THROW(e.Annulla(), EDatabaseError);  // a failing rollback of a live transaction is reported
    }

    // Outside a transaction nothing is asked.
    LatoFinto lato;
    lato.fallisce = [](const std::string&) { return true; };
    EsecutoreStrutturaOdbc e(lato, 19);
    EXPECT_THROW(e.Esegui("X"), EDatabaseError);
    EXPECT_EQ(lato.chiamate, std::vector<std::string>{"X"});
    e.Annulla();
    EXPECT_EQ(lato.chiamate, std::vector<std::string>{"X"});
}

// Sonda answers the first column of the first row. No row gives nullopt, while a NULL value gives
// an empty Variant, which is different. A probe that throws is treated as no row.
TEST(EsecutoreStrutturaOdbc, ProbesAnswerTheFirstValueOrNothing) {
    LatoFinto lato;
    EsecutoreStrutturaOdbc e(lato, 21);
    EXPECT_EQ(e.VersioneTabelle(), 21);
    EXPECT_EQ(e.Sonda("q"), std::nullopt);
    lato.righeSonda = std::vector<Variant>{Variant("nvarchar"), Variant(std::int64_t{2})};
    EXPECT_EQ(e.Sonda("q"), Variant("nvarchar"));
    lato.righeSonda = std::vector<Variant>{Variant(), Variant()};
    EXPECT_EQ(e.Sonda("q"), Variant());
    lato.fallisce = [](const std::string&) { return true; };
    EXPECT_EQ(e.Sonda("q"), std::nullopt);  // an unopenable probe is no row
}

// ---- for real, through the SQLite ODBC driver ----

class EsecutoreOdbcReale : public ::testing::Test {
protected:
    // The provider name PROVA is written to the ini file and registered before connecting, so the
    // connection string's Provider resolves to the SQLite3 ODBC driver. Table t is created through
    // a separate connection first.
    void SetUp() override {
        dir_ = cartellaProva_.Percorso();
        file_ = dir_ + "/lista.sqlite";
        ini_ = std::make_unique<TIniFile>(dir_ + "/sorvi.ini");
        ini_->WriteString("ProviderOdbc", "PROVA", "SQLite3");
        ImpostaIniConnessione(ini_.get());
        Sql("create table t (a int)");
        conn_.SetConnectionString("Provider=PROVA;Data Source=localhost;Initial Catalog=" + file_);
        ASSERT_TRUE(conn_.ConnettiConProvider()) << conn_.UltimoErrore();
        ASSERT_EQ(conn_.Tipo(), tcAdo);
    }
    // The connection is closed before the registered ini file is cleared, so the disconnect does
    // not run against settings already gone.
    void TearDown() override {
        conn_.SetConnected(false);
        ImpostaIniConnessione(nullptr);
    }
    // Runs sql on the file through a connection of its own.
    void Sql(const std::string& sql) {
        sorvi::prova::EseguiSql(file_, sql);
    }
    // The tables of the file, as another connection sees them.
    std::vector<std::string> Tabelle() {
        // The file is opened read-only on a new handle, so only work that the ODBC connection has
        // committed is visible here.
        std::vector<std::string> r;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table' order by name", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) r.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return r;
    }
    qr::TBackend& Lato() { return *conn_.Backend(); }

    sorvi::prova::CartellaProva cartellaProva_;
    std::string dir_, file_;
    std::unique_ptr<TIniFile> ini_;
    TBraskConnection conn_;
    DialoghiScriptati dialoghi_;
};

// Statements in a batch of its own are committed together. In the second batch, the failing insert
// into a missing table also undoes "create table b".
TEST_F(EsecutoreOdbcReale, BatchOfItsOwnIsCommittedWholeOrNotAtAll) {
    EsecutoreStrutturaOdbc e(Lato(), 19, DialettoLotti::SQLite());
    e.EseguiLotto("create table a (x int);\ninsert into a values (1);\ninsert into t values (5)");
    EXPECT_EQ(Tabelle(), (std::vector<std::string>{"a", "t"}));
    EXPECT_EQ(e.Sonda("select count(*) from t"), Variant(std::int64_t{1}));

    // An error in a later statement fails the batch and undoes the earlier ones.
    EXPECT_THROW(e.EseguiLotto("create table b (x int);\ninsert into nonce values (1)"), EDatabaseError);
    EXPECT_EQ(Tabelle(), (std::vector<std::string>{"a", "t"}));

    // Afterwards each statement takes effect on its own again.
    e.Esegui("create table c (x int)");
    EXPECT_EQ(Tabelle(), (std::vector<std::string>{"a", "c", "t"}));
    // A second creation of c fails on its own, because c was committed by the previous call.
    EXPECT_THROW(e.Esegui("create table c (x int)"), EDatabaseError);
    // A query with no matching row, and one on a missing table, both answer nullopt.
    EXPECT_EQ(e.Sonda("select x from a where x = 7"), std::nullopt);
    EXPECT_EQ(e.Sonda("select * from nonce"), std::nullopt);
}

// Inside the trial, the failed batch is undone back to its savepoint: table e and the value 1 are
// gone. Table d from before it, and the later batch, survive until Annulla removes everything
// except t.
TEST_F(EsecutoreOdbcReale, TrialKeepsWorkAroundAFailedBatchThenRollsAllBack) {
    EsecutoreStrutturaOdbc e(Lato(), 19, DialettoLotti::SQLite());
    e.IniziaTransazione();
    e.Esegui("create table d (x int)");
    // (The driver takes several statements only in a text that begins with a definition.)
    EXPECT_THROW(e.EseguiLotto("create table e (x int);\ninsert into d values (1);\ninsert into nonce values (1)"),
                 EDatabaseError);
    e.EseguiLotto("create table f (x int);\ninsert into d values (2);\ninsert into d values (3)");
    EXPECT_EQ(e.Sonda("select group_concat(x) from d"), Variant("2,3"));
    // This lists sqlite_master in the order the tables were created, not sorted.
    EXPECT_EQ(e.Sonda("select group_concat(name) from sqlite_master where type = 'table'"), Variant("t,d,f"));
    e.Annulla();
    EXPECT_EQ(Tabelle(), std::vector<std::string>{"t"});

    // The connection is back to taking each statement on its own.
    e.Esegui("insert into t values (9)");
    // t was created empty in SetUp for this test, so the single row counts as 1.
    EXPECT_EQ(e.Sonda("select count(*) from t"), Variant(std::int64_t{1}));
}

}  // namespace
