// Connections and statements over real databases: SQLite through its C API
// and through the SQLite ODBC driver mapped to a provider name.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "foundation/Avanzamento.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "platform/CartellaTemp.h"
#include "platform/Registro.h"
#include "platform/SqliteTemporanei.h"
#include "platform/DialoghiScriptati.h"
#include "platform/IniFile.h"
#include "tests/support/CartellaProva.h"
#include "tests/support/LimitiListinoProva.h"

namespace fs = std::filesystem;
using namespace sorvi;

namespace {

// Three rows chosen for the conversions: row 1 fills every type, row 2 leaves everything but key
// and code Null, and row 3 has a lower-case code and a Null flag for the case-insensitive Locate.
// The note table has no primary key.
const char* const kSchema =
    "CREATE TABLE articoli (id INTEGER PRIMARY KEY, codice VARCHAR(30), flag BIT, quando DATETIME, "
    "foto IMAGE, quanti INTEGER, prezzo FLOAT);"
    "INSERT INTO articoli VALUES (1, 'A1', 1, '2024-03-15 10:20:30', x'00FF10', 3, 2.5);"
    "INSERT INTO articoli VALUES (2, 'B2', 0, NULL, NULL, NULL, NULL);"
    "INSERT INTO articoli VALUES (3, 'c3', NULL, '2001-01-01 00:00:00', NULL, 7, 0.25);"
    "CREATE TABLE note (a TEXT, b TEXT);"
    "INSERT INTO note VALUES ('x', 'uno');";

// A fresh folder, a small list, the settings file, the log and the waits of the unit captured.
class Listino : public ::testing::Test {
protected:
    // Builds the database through the SQLite C API before any connection exists, maps provider
    // PROVA to the SQLite3 ODBC driver in the settings file, and routes the log and wait hooks
    // into the fixture's vectors.
    void SetUp() override {
        dir_ = cartellaProva_.Percorso();
        file_ = dir_ + "/lista.sqlite";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        ini_ = std::make_unique<TIniFile>(dir_ + "/sorvi.ini");
        ini_->WriteString("ProviderOdbc", "PROVA", "SQLite3");
        ImpostaIniConnessione(ini_.get());
        ImpostaLogConnessione([this](const std::string& r) { log_.push_back(r); });
        ImpostaAttesaConnessione([this](int ms) { attese_.push_back(ms); });
        // TMPDIR is saved and then pointed at the test folder, so temporary copies land there;
        // TearDown restores it, or removes it if it was unset.
        const char* t = std::getenv("TMPDIR");
        if (t) tmpdir_ = t;
        ::setenv("TMPDIR", dir_.c_str(), 1);
    }
    // Clears the settings, log and wait hooks. Their lambdas capture this, and the fixture is
    // destroyed after the test.
    void TearDown() override {
        if (tmpdir_)
            ::setenv("TMPDIR", tmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        ImpostaIniConnessione(nullptr);
        ImpostaLogConnessione(nullptr);
        ImpostaAttesaConnessione(nullptr);
    }

    // This form of connection string takes the direct SQLite path, which reports itself as
    // tcExpress.
    std::string Sqlite(const std::string& file) const { return "Provider=sqlite;Database=" + file; }
    // PROVA has no driver of its own: the connection looks it up in the ProviderOdbc section
    // written in SetUp.
    std::string Odbc(const std::string& file) const {
        return "Provider=PROVA;Data Source=localhost;Initial Catalog=" + file;
    }
    // Log lines that start with prefisso; rfind at position 0 can only match at the start.
    std::vector<std::string> Righe(const std::string& prefisso) const {
        std::vector<std::string> r;
        for (const auto& l : log_)
            if (l.rfind(prefisso, 0) == 0) r.push_back(l);
        return r;
    }
    // How many captured waits lasted exactly ms milliseconds.
    int Attese(int ms) const { return static_cast<int>(std::count(attese_.begin(), attese_.end(), ms)); }

    sorvi::prova::CartellaProva cartellaProva_;
    std::string dir_, file_;
    std::unique_ptr<TIniFile> ini_;
    std::vector<std::string> log_;
    std::vector<int> attese_;
    std::optional<std::string> tmpdir_;
    // Records the messages the code posts. Tests read them through Poste and name the expected one
    // with AttendiMessaggio.
    DialoghiScriptati dialoghi_;
};

// The same statements over both sides.
class ListinoDueLati : public Listino, public ::testing::WithParamInterface<bool> {
protected:
    // true runs the ODBC side, false the direct SQLite one.
    std::string Cs() const { return GetParam() ? Odbc(file_) : Sqlite(file_); }
};

std::string Nome(const ::testing::TestParamInfo<bool>& i) { return i.param ? "Odbc" : "Sqlite"; }

// 37230 seconds is 10*3600 + 20*60 + 30, so the fraction is 37230 / 86400 of a day.
const DataOra kQuando{45366 + 37230.0 / 86400};  // 2024-03-15 10:20:30

}  // namespace

TEST_P(ListinoDueLati, TypedValuesInAndOut) {
    TBraskConnection conn;
    conn.SetConnectionString(Cs());
    ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
    // Each side reports its kind: ODBC as tcAdo, direct SQLite as tcExpress.
    EXPECT_EQ(conn.Tipo(), GetParam() ? tcAdo : tcExpress);
    auto q = conn.GetQuery();
    ASSERT_TRUE(q);

    q->SQL()->SetText("SELECT * FROM articoli ORDER BY id");
    q->Open();
    // A buffered open counts all three rows and starts the cursor on id 1.
    ASSERT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(q->GetFieldValue("flag"), Variant(true));
    // The kind is checked first, because Data() is only read for a date value.
    ASSERT_EQ(q->GetFieldValue("quando").tipo(), Variant::Tipo::DataOra);
    // 1e-8 of a day is 0.864 ms, so the seconds must match.
    EXPECT_NEAR(q->GetFieldValue("quando").Data().giorni, kQuando.giorni, 1e-8);
    EXPECT_EQ(q->GetFieldValue("foto"), Variant(Blob{0x00, 0xFF, 0x10}));
    EXPECT_EQ(q->GetFieldValue("quanti"), Variant(3));
    EXPECT_EQ(q->GetFieldValue("prezzo"), Variant(2.5));
    EXPECT_EQ(q->GetFieldValue("codice"), Variant("A1"));
    q->Next();
    EXPECT_EQ(q->GetFieldValue("flag"), Variant(false));
    EXPECT_TRUE(q->GetFieldValue("quando").IsNull());
    // FieldByName returns the field for a known name and throws for an unknown one.
    EXPECT_TRUE(q->FieldByName("foto")->IsNull());
    EXPECT_THROW(q->FieldByName("manca"), EDatabaseError);
    q->Close();

    // Parameters by name, a literal that looks like one, and every kind of value.
    q->SQL()->Clear();
    q->SQL()->Add("INSERT INTO articoli (id, codice, flag, quando, foto, quanti, prezzo)");
    q->SQL()->Add("VALUES (:id, :cod, :flag, :quando, :foto, :n, :p)");
    q->SetParamByName("id", 10);
    // The value mixes non-ASCII characters with a quoted ':x'. It must come back unchanged and not
    // be taken for a parameter.
    q->SetParamByName("cod", "è€ ':x'");
    q->SetParamByName("flag", true, ftBoolean);
    q->SetParamByName("quando", kQuando, ftDateTime);
    q->SetParamByName("foto", Blob{1, 0, 2, 255}, ftBlob);
    // Positions count from zero through id, cod, flag, quando and foto, so position 5 is :n.
    q->SetParam(5, 42);
    q->SetParamByNameNull("p");
    // An unknown parameter name throws instead of being ignored.
    EXPECT_THROW(q->SetParamByName("manca", 1), EDatabaseError);
    // With false a failure stays quiet; the later tests show true posting a message.
    ASSERT_TRUE(q->EseguiSQL(false));

    // ':x' inside quotes is a literal, so the lit column must read as the text ':x', while :id is
    // still bound.
    q->SQL()->SetText("SELECT codice, flag, quando, foto, quanti, prezzo, ':x' AS lit FROM articoli WHERE id = :id");
    q->SetParamByName("id", 10);
    // preparaQuery0 opens the statement and returns true here because a row matched.
    ASSERT_TRUE(q->preparaQuery0());
    EXPECT_EQ(q->GetFieldValue("codice"), Variant("è€ ':x'"));
    EXPECT_EQ(q->GetFieldValue("flag"), Variant(true));
    EXPECT_NEAR(q->FieldByName("quando")->AsDateTime().giorni, kQuando.giorni, 1e-8);
    EXPECT_EQ(q->FieldByName("foto")->AsBytes(), (Blob{1, 0, 2, 255}));
    EXPECT_EQ(q->GetFieldValue("quanti").AsInteger(), 42);
    // SetParamByNameNull stored a Null in prezzo.
    EXPECT_TRUE(q->GetFieldValue("prezzo").IsNull());
    EXPECT_EQ(q->GetFieldValue("lit"), Variant(":x"));
}

TEST_P(ListinoDueLati, BrowseLocateEditAppendPost) {
    TBraskConnection conn;
    conn.SetConnectionString(Cs());
    ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
    auto q = conn.GetQuery();
    q->SQL()->SetText("SELECT id, codice, quanti FROM articoli ORDER BY id");
    q->Open();
    EXPECT_FALSE(q->Eof());
    // loCaseInsensitive lets 'C3' match 'c3', row id 3.
    EXPECT_TRUE(q->Locate("codice", Variant("C3"), loCaseInsensitive));
    EXPECT_EQ(q->GetFieldValue("id").AsInteger(), 3);
    q->Prior();
    EXPECT_EQ(q->GetFieldValue("id").AsInteger(), 2);
    // With no options the match is exact and case-sensitive. 'c' matches no row, and the cursor
    // stays on id 2.
    EXPECT_FALSE(q->Locate("codice", Variant("c"), loNone));
    EXPECT_EQ(q->GetFieldValue("id").AsInteger(), 2);  // the cursor stays
    // Several fields are named with ';' and their values given in the same order. loPartialKey
    // lets 'c' match the start of 'c3', while quanti must still equal 7.
    EXPECT_TRUE(q->Locate("codice;quanti", std::vector<Variant>{Variant("c"), Variant(7)}, loPartialKey));
    // Moving 5 rows from id 3 runs past the last row and sets Eof.
    q->MoveBy(5);
    EXPECT_TRUE(q->Eof());
    q->First();
    EXPECT_THROW(q->SetFieldValue("quanti", 1), EDatabaseError);  // not editing

    q->Edit();
    EXPECT_EQ(q->State(), TDataSetState::dsEdit);
    q->SetFieldValue("quanti", 99);
    // Post writes quanti 99 to row id 1.
    q->Post();
    q->Append();
    q->SetFieldValue("id", 20);
    q->SetFieldValue("codice", "Nuovo è");
    q->Post();
    // This Append is dropped by Cancel and adds no row, so four remain: the three rows plus id 20.
    q->Append();
    q->SetFieldValue("codice", "Annullato");
    q->Cancel();
    EXPECT_EQ(q->RecordCount(), 4);

    // A fresh statement on the same connection reads back what was written.
    auto v = conn.GetQuery();
    v->SQL()->SetText("SELECT id, codice, quanti FROM articoli ORDER BY id");
    v->Open();
    ASSERT_EQ(v->RecordCount(), 4);
    EXPECT_EQ(v->GetFieldValue("quanti").AsInteger(), 99);
    // From id 1, three steps reach the fourth row, id 20.
    v->MoveBy(3);
    EXPECT_EQ(v->GetFieldValue("codice"), Variant("Nuovo è"));

    // A row appended with nothing set takes the defaults; SQLite reads its new key back.
    v->Append();
    v->Post();
    if (!GetParam()) {
        // SQLite hands back the new rowid, one past the largest key, 20.
        EXPECT_EQ(v->GetFieldValue("id"), Variant(21));
    }
    v->Requery();
    EXPECT_EQ(v->RecordCount(), 5);
    if (!GetParam()) {
        v->Locate("id", Variant(21));
        EXPECT_TRUE(v->GetFieldValue("codice").IsNull());
    }
    // A read-only ODBC statement refuses to write.
    if (GetParam()) {
        // With ltReadOnly, Edit and SetFieldValue are accepted and the refusal comes at Post.
        // Cancel drops the change, and the lock type is restored for the next part.
        v->SetLockType(ltReadOnly);
        v->Edit();
        v->SetFieldValue("codice", "no");
        EXPECT_THROW(v->Post(), EDatabaseError);
        v->Cancel();
        v->SetLockType(ltOptimistic);
    }

    // A table without a key is updated by its plain columns.
    v->SQL()->SetText("SELECT a, b FROM note");
    v->Close();
    v->Open();
    v->Edit();
    // note has no key, so the row is found by the values it had, a='x' and b='uno'.
    v->SetFieldValue("b", "due");
    v->Post();
    v->Requery();
    EXPECT_EQ(v->GetFieldValue("b"), Variant("due"));
}

TEST_P(ListinoDueLati, TransactionsAndStatementErrors) {
    TBraskConnection conn;
    conn.SetConnectionString(Cs());
    ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
    auto q = conn.GetQuery();
    // Counts through its own statement on the same connection, so it sees how the transaction
    // ended.
    auto conta = [&] {
        auto c = conn.GetQuery();
        c->SQL()->SetText("SELECT count(*) AS n FROM articoli");
        c->Open();
        return c->GetFieldValue("n").AsInteger();
    };
    q->SQL()->SetText("DELETE FROM articoli");
    conn.BeginTrans();
    ASSERT_TRUE(q->EseguiSQL(true));
    // Rolled back: all three rows are still there.
    conn.RollbackTrans();
    EXPECT_EQ(conta(), 3);
    conn.BeginTrans();
    ASSERT_TRUE(q->EseguiSQL(true));
    conn.CommitTrans();
    EXPECT_EQ(conta(), 0);

    q->SQL()->SetText("UPDATE tabella_assente SET x = 1");
    // With false the call returns false and posts no message.
    EXPECT_FALSE(q->EseguiSQL(false));
    EXPECT_TRUE(dialoghi_.Poste().empty());
    // The expected message depends on the side: over ODBC it starts with 'Esegui SQL ', over
    // SQLite it names the missing table.
    dialoghi_.AttendiMessaggio(GetParam() ? "Esegui SQL " : "tabella_assente");
    EXPECT_FALSE(q->EseguiSQL(true));
    // Completo says the expected message arrived; on failure the first unexpected one is printed.
    EXPECT_TRUE(dialoghi_.Completo()) << (dialoghi_.Inattese().empty() ? "" : dialoghi_.Inattese()[0]);

    q->SQL()->SetText("SELECT * FROM tabella_assente");
    // The sides differ when a statement will not prepare: ODBC returns false and leaves the
    // caller's message untouched, while SQLite throws.
    if (GetParam()) {
        EXPECT_FALSE(q->preparaQuery0());
        std::string msg = "invariato";
        EXPECT_FALSE(q->preparaQuery0Msg(msg));
        EXPECT_EQ(msg, "invariato");
    } else {
        EXPECT_THROW(q->preparaQuery0(), EDatabaseError);
    }
    // ApriPrimaRiga throws on both sides.
    EXPECT_THROW(q->ApriPrimaRiga(), EDatabaseError) << "on either side";
    q->SQL()->SetText("SELECT * FROM articoli");
    // The committed DELETE emptied articoli. ApriPrimaRiga and preparaQuery0 return false, yet the
    // statement stays open.
    EXPECT_FALSE(q->ApriPrimaRiga());
    EXPECT_FALSE(q->preparaQuery0());  // opens, no rows
    EXPECT_TRUE(q->Active());
}

TEST_P(ListinoDueLati, ParameterKinds) {
    TBraskConnection conn;
    conn.SetConnectionString(Cs());
    ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
    auto q = conn.GetQuery();
    const std::string file = dir_ + "/foto.bin";
    // The explicit length 3 keeps the zero byte in the middle of the file.
    std::ofstream(file, std::ios::binary) << std::string("\x01\x00\x02", 3);
    // Positional and named parameters mix and are numbered together from the left. The second ? is
    // therefore position 3, and position 4 does not exist.
    q->SQL()->SetText("INSERT INTO articoli (id, codice, foto, quanti) VALUES (?, :cod, :foto, ?)");
    q->SetParam(0, 30);
    q->SetParamByName("cod", "", ftWideString);
    // SetParamByNameFile binds the file's bytes as a blob.
    q->SetParamByNameFile("foto", file, ftBlob);
    q->SetParam(3, 5);
    EXPECT_THROW(q->SetParam(4, 1), EDatabaseError);
    ASSERT_TRUE(q->EseguiSQL(false));
    // A text kept in a blob column: ODBC writes it 8-bit with a closing zero, and a Null keeps the value set before.
    q->SQL()->SetText("INSERT INTO articoli (id, foto) VALUES (31, :foto)");
    q->SetParamByName("foto", "è", ftFmtMemo);
    q->SetParamByName("foto", Variant(), ftFmtMemo);
    ASSERT_TRUE(q->EseguiSQL(false));

    q->SQL()->SetText("SELECT codice, foto, quanti FROM articoli WHERE id >= 30 ORDER BY id");
    q->Open();
    ASSERT_EQ(q->RecordCount(), 2);
    // ODBC sends an empty wide text as Null.
    EXPECT_EQ(q->GetFieldValue("codice"), GetParam() ? Variant() : Variant(""));
    // The blob read back equals the file, its zero byte included.
    EXPECT_EQ(q->FieldByName("foto")->AsBytes(), (Blob{1, 0, 2}));
    EXPECT_EQ(q->GetFieldValue("quanti"), Variant(5));
    q->Next();
    // Second row, id 31. Over ODBC foto holds 'è' as one byte plus a closing zero; over SQLite it
    // reads Null.
    if (GetParam())
        EXPECT_EQ(q->FieldByName("foto")->AsBytes(), (Blob{0xE8, 0}));
    else
        EXPECT_TRUE(q->GetFieldValue("foto").IsNull());
}

TEST_P(ListinoDueLati, ForwardReadGivesTheBufferedValues) {
    TBraskConnection conn;
    conn.SetConnectionString(Cs());
    ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
    auto q = conn.GetQuery();
    // Column x has no declared type and keeps whatever each row stores.
    q->SQL()->SetText(
        "CREATE TABLE tipi (s VARCHAR(20), m TEXT, nt NTEXT, b BIT, d DATETIME, img IMAGE, i INTEGER, "
        "si SMALLINT, bi BIGINT, f FLOAT, c MONEY, x)");
    ASSERT_TRUE(q->EseguiSQL(false));
    // Row by row: typed values, all Nulls, values that do not fit their declared types, a numeric
    // date beside text in an image column, and raw 8-bit bytes. 9007199254740993 is 2^53 + 1,
    // which a double cannot hold, so bi must stay an exact integer.
    for (const char* riga : {"('è€', 'memo', 'nmemo', 1, '2024-03-15 10:20:30', x'00FF10', 3, -2, "
                             "9007199254740993, 2.5, 1.25, 'libero')",
                             "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
                             "('', '', '', 'true', 'non data', x'', 4.5, '7', 0, 3, 'n', x'01')",
                             "('z', 'y', 'w', 0, 45366.5, 'testo', 0, 0, -1, -0.5, 0, 12)",
                             // Windows-1252 bytes (è, €, „) stored as they came.
                             "(CAST(x'E88084' AS TEXT), CAST(x'80' AS TEXT), CAST(x'E8' AS TEXT), 0, "
                             "'2024-02-29', NULL, 1, 1, 1, 1e300, 0.1, CAST(x'E8' AS TEXT))"}) {
        q->SQL()->SetText(std::string("INSERT INTO tipi VALUES ") + riga);
        ASSERT_TRUE(q->EseguiSQL(false)) << riga;
    }

    // Every column type, an expression and a parameter: the forward pass reads
    // what the buffer holds; without the long text the ODBC side reads in blocks.
    for (const std::string sql : {"SELECT t.*, i + 1 AS calcolo, :p AS par FROM tipi t ORDER BY rowid",
                                  "SELECT s, nt, b, d, img, i, si, bi, f, c, x, i + 1 AS calcolo, :p AS par "
                                  "FROM tipi ORDER BY rowid"}) {
        SCOPED_TRACE(sql);
        auto tamponata = conn.GetQuery();
        // tamponata opens buffered and avanti forward-only. Both bind the same parameter, so every
        // cell can be compared.
        tamponata->SQL()->SetText(sql);
        tamponata->SetParamByName("p", "valore");
        tamponata->Open();
        auto avanti = conn.GetQuery();
        avanti->SQL()->SetText(sql);
        avanti->SetParamByName("p", "valore");
        avanti->ApriAvanti();
        ASSERT_TRUE(avanti->DataSet()->ForwardOnly());
        // A forward read reports -1 as its row count.
        EXPECT_EQ(avanti->RecordCount(), -1);
        ASSERT_EQ(avanti->DataSet()->FieldCount(), tamponata->DataSet()->FieldCount());
        int righe = 0;
        // Both cursors step together. The buffered one decides when the loop ends, and the forward
        // one must not reach Eof first.
        for (avanti->First(), tamponata->First(); !tamponata->Eof(); avanti->Next(), tamponata->Next(), ++righe) {
            ASSERT_FALSE(avanti->Eof()) << "riga " << righe;
            for (int c = 0; c < tamponata->DataSet()->FieldCount(); ++c) {
                const TCampo* a = avanti->DataSet()->Field(c);
                const TCampo* t = tamponata->DataSet()->Field(c);
                EXPECT_EQ(a->FieldName(), t->FieldName());
                EXPECT_EQ(a->DataType(), t->DataType()) << t->FieldName();
                EXPECT_EQ(a->Value(), t->Value()) << "riga " << righe << " colonna " << t->FieldName();
                std::string appoggio;
                // Testo reads the cell's text through a caller buffer; it must match the buffered
                // field's AsString.
                EXPECT_EQ(avanti->DataSet()->Testo(c, appoggio), t->AsString())
                    << "riga " << righe << " colonna " << t->FieldName();
                EXPECT_EQ(avanti->DataSet()->Nullo(c), t->IsNull())
                    << "riga " << righe << " colonna " << t->FieldName();
            }
        }
        // Five rows were inserted above and five are read.
        EXPECT_EQ(righe, 5);
        EXPECT_TRUE(avanti->Eof());
        // Past the last row, a forward read answers Null for any field.
        EXPECT_TRUE(avanti->GetFieldValue("s").IsNull());
    }
}

// Loaders run other statements while a forward read is open (a driver
// without several active results per connection included).
TEST_P(ListinoDueLati, ForwardReadGoesOnAcrossOtherStatements) {
    TBraskConnection conn;
    conn.SetConnectionString(Cs());
    ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
    // The outer forward read stays open while the inner statement is reopened, and a write runs,
    // on each outer row.
    auto esterna = conn.GetQuery();
    esterna->SQL()->SetText("SELECT id, codice FROM articoli ORDER BY id");
    esterna->ApriAvanti();
    auto interna = conn.GetQuery();
    std::vector<std::string> letti;
    for (esterna->First(); !esterna->Eof(); esterna->Next()) {
        letti.push_back(esterna->GetFieldValue("codice").AsString());
        interna->Close();
        interna->SQL()->SetText("SELECT count(*) AS n FROM articoli WHERE id <= :id");
        // Bound to the outer row's id, the count equals the rows read so far: id 2 gives 2.
        interna->SetParamByName("id", esterna->GetFieldValue("id"));
        interna->ApriAvanti();
        EXPECT_EQ(interna->GetFieldValue("n").AsInteger(), static_cast<std::int64_t>(letti.size()));
        interna->Close();
        // An update that changes no value still runs as a write on the connection.
        interna->SQL()->SetText("UPDATE articoli SET quanti = quanti WHERE id = 1");
        EXPECT_TRUE(interna->EseguiSQL(false));
    }
    EXPECT_EQ(letti, (std::vector<std::string>{"A1", "B2", "c3"}));

    // A transaction begun while a forward read is open leaves its rows readable.
    esterna->Close();
    // Reopened from the start. The empty transaction runs while the read is open and none of its
    // rows has been stepped past.
    esterna->ApriAvanti();
    conn.BeginTrans();
    conn.CommitTrans();
    int righe = 0;
    for (; !esterna->Eof(); esterna->Next()) ++righe;
    EXPECT_EQ(righe, 3);
}

TEST_P(ListinoDueLati, ForwardReadRefusesWhatNeedsTheBuffer) {
    TBraskConnection conn;
    conn.SetConnectionString(Cs());
    ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
    auto q = conn.GetQuery();
    q->SQL()->SetText("SELECT id, codice FROM articoli ORDER BY id");
    q->ApriAvanti();
    // isEmpty answers from the first row, without a count.
    EXPECT_FALSE(q->isEmpty());
    EXPECT_EQ(q->GetFieldValue("id"), Variant(1));
    // Moving forward is allowed; every move back, search or edit throws.
    q->MoveBy(1);
    EXPECT_EQ(q->GetFieldValue("codice"), Variant("B2"));
    EXPECT_THROW(q->Prior(), EDatabaseError);
    EXPECT_THROW(q->First(), EDatabaseError);
    EXPECT_THROW(q->Locate("id", Variant(1)), EDatabaseError);
    EXPECT_THROW(q->Edit(), EDatabaseError);
    EXPECT_THROW(q->Append(), EDatabaseError);
    q->Close();

    q->SQL()->SetText("SELECT id FROM articoli WHERE id = 1");
    q->ApriAvanti();
    // Stepping past the only row gives Eof, but the read was not empty.
    q->Next();
    EXPECT_TRUE(q->Eof());
    EXPECT_FALSE(q->isEmpty());
    q->Close();

    q->SQL()->SetText("SELECT id FROM articoli WHERE id < 0");
    q->ApriAvanti();
    // With no rows, the read is empty and at Eof at once.
    EXPECT_TRUE(q->isEmpty());
    EXPECT_TRUE(q->Eof());
    q->Close();

    q->SQL()->SetText("SELECT nulla FROM articoli");
    // An unknown column fails at the forward open.
    EXPECT_THROW(q->ApriAvanti(), EDatabaseError);
    q->SQL()->SetText("UPDATE articoli SET quanti = 1 WHERE id = 1");
    // A forward open refuses a statement that returns no rows.
    EXPECT_THROW(q->ApriAvanti(), EDatabaseError);
}

// Bool gives false and then true; Nome names the two instances Sqlite and Odbc.
INSTANTIATE_TEST_SUITE_P(Lati, ListinoDueLati, ::testing::Bool(), Nome);

// A thousand rows of bounded columns: every 100th from 56 is Null throughout,
// row 300 holds a text and row 700 bytes far longer than their declared sizes.
const char* const kMolte =
    "CREATE TABLE molte (n INTEGER PRIMARY KEY, s VARCHAR(10), d DATETIME, f FLOAT, b BIT, v VARBINARY(4), "
    "q INTEGER);"
    "WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < 999) "
    "INSERT INTO molte SELECT n, 'r' || n, strftime('%Y-%m-%d %H:%M:%S', '2024-01-01', '+' || n || ' minutes'), "
    "n / 4.0, n % 2, CAST(char(65 + n % 26, 48 + n % 10) AS BLOB), -3 * n FROM c;"
    "UPDATE molte SET s = NULL, d = NULL, f = NULL, b = NULL, v = NULL, q = NULL WHERE n % 100 = 56;"
    "UPDATE molte SET s = replace(hex(zeroblob(500)), '0', 'x') || 'è€' WHERE n = 300;"
    "UPDATE molte SET v = zeroblob(3000) WHERE n = 700;";

// Checks the current row of a read of kMolte against row n.
void VerificaMolte(TBraskQuery2& q, int n) {
    // Rows 56, 156, ... 956 are Null everywhere but n; every other row is derived from n as in
    // kMolte.
    SCOPED_TRACE("riga " + std::to_string(n));
    ASSERT_FALSE(q.Eof());
    ASSERT_EQ(q.GetFieldValue("n"), Variant(n));
    if (n % 100 == 56) {
        for (const char* c : {"s", "d", "f", "b", "v", "q"}) EXPECT_TRUE(q.GetFieldValue(c).IsNull()) << c;
        return;
    }
    // Row 300's s is hex(zeroblob(500)), 1000 '0' characters turned to 'x', followed by 'è€';
    // every other s is 'r' followed by n.
    const std::string s = n == 300 ? std::string(1000, 'x') + "è€" : "r" + std::to_string(n);
    // For n = 27 the bytes are 65 + 1 = 66 and 48 + 7 = 55; row 700 holds 3000 zero bytes.
    const Blob v = n == 700 ? Blob(3000, 0)
                            : Blob{static_cast<std::uint8_t>(65 + n % 26), static_cast<std::uint8_t>(48 + n % 10)};
    EXPECT_EQ(q.GetFieldValue("s"), Variant(s));
    ASSERT_EQ(q.GetFieldValue("d").tipo(), Variant::Tipo::DataOra);
    // 45292 is the day number of 2024-01-01, 74 days before kQuando's 45366. Each minute is 1/1440
    // of a day, so n = 720 gives 45292.5.
    EXPECT_NEAR(q.GetFieldValue("d").Data().giorni, 45292 + n / 1440.0, 1e-8);
    // n / 4.0 is exact in binary, so the values can be compared for equality.
    EXPECT_EQ(q.GetFieldValue("f").AsFloat(), n / 4.0);
    EXPECT_EQ(q.GetFieldValue("b"), Variant(n % 2 == 1));
    EXPECT_EQ(q.FieldByName("v")->AsBytes(), v);
    EXPECT_EQ(q.GetFieldValue("q"), Variant(-3 * n));
}

class ListinoMolte : public ListinoDueLati {
protected:
    // Adds kMolte through the C API after the base fixture made the file. It then opens conn_ on
    // the parameter's side, so the connection sees the new table from its start.
    void SetUp() override {
        ListinoDueLati::SetUp();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, kMolte, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        conn_.SetConnectionString(Cs());
        ASSERT_TRUE(conn_.ConnettiConProvider()) << conn_.UltimoErrore();
    }
    TBraskConnection conn_;
};

// Rows on both sides of each block boundary, Nulls of every type, and values
// longer than their columns declare, read straight through.
TEST_P(ListinoMolte, ForwardReadAcrossBlocksGivesEveryValue) {
    auto q = conn_.GetQuery();
    q->SQL()->SetText("SELECT n, s, d, f, b, v, q FROM molte ORDER BY n");
    q->ApriAvanti();
    int n = 0;
    // n < 1000 ends the loop even if Eof never comes.
    for (; !q->Eof() && n < 1000; q->Next(), ++n) {
        VerificaMolte(*q, n);
        // A failed ASSERT in VerificaMolte only leaves the helper; this ends the test at the first
        // fatal failure.
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(n, 1000);
    EXPECT_TRUE(q->Eof());
}

// Another statement and a transaction while a block is half read: the rest of
// the read, the long values past that point included, is kept and handed out.
TEST_P(ListinoMolte, ForwardReadDrainedMidBlockKeepsItsRows) {
    auto q = conn_.GetQuery();
    q->SQL()->SetText("SELECT n, s, d, f, b, v, q FROM molte WHERE n >= :da ORDER BY n");
    q->SetParamByName("da", 0);
    q->ApriAvanti();
    int n = 0;
    // Reads 270 rows before the update and the empty transaction run, with row 300's long text
    // still ahead.
    for (; n < 270; q->Next(), ++n) VerificaMolte(*q, n);
    auto altra = conn_.GetQuery();
    altra->SQL()->SetText("UPDATE molte SET s = 'dopo' WHERE n = 999");
    ASSERT_TRUE(altra->EseguiSQL(false));
    conn_.BeginTrans();
    conn_.CommitTrans();
    // Reads on to row 998; row 999 is checked on its own below.
    for (; !q->Eof() && n < 999; q->Next(), ++n) {
        VerificaMolte(*q, n);
        if (HasFatalFailure()) return;
    }
    ASSERT_EQ(q->GetFieldValue("n"), Variant(999));
    // Over ODBC the rest was read before the update ran; SQLite steps on and sees it.
    if (GetParam()) {
        EXPECT_EQ(q->GetFieldValue("s"), Variant("r999"));
    }
    // One step past row 999 ends the read.
    q->Next();
    EXPECT_TRUE(q->Eof());
}

// Long texts and blobs beside bounded columns.
TEST_P(ListinoMolte, ForwardReadOfLongTextsAndBlobs) {
    auto q = conn_.GetQuery();
    q->SQL()->SetText("CREATE TABLE lunghe (n INTEGER, t TEXT, img IMAGE, s VARCHAR(10))");
    ASSERT_TRUE(q->EseguiSQL(false));
    // For row n, t is the hex of 5000 + n zero bytes turned into 10000 + 2n 'y', then 'è'; img is
    // 20000 + n zero bytes. Row 1 gives 10002 'y' and 20001 bytes, while n % 3 == 0 leaves t Null
    // and n % 5 == 0 leaves img Null.
    q->SQL()->SetText(
        "INSERT INTO lunghe SELECT n, CASE WHEN n % 3 = 0 THEN NULL ELSE replace(hex(zeroblob(5000 + n)), '0', 'y') "
        "|| 'è' END, CASE WHEN n % 5 = 0 THEN NULL ELSE zeroblob(20000 + n) END, 'c' || n FROM molte WHERE n < 300");
    ASSERT_TRUE(q->EseguiSQL(false));
    q->SQL()->SetText("SELECT n, t, img, s FROM lunghe ORDER BY n");
    q->ApriAvanti();
    int n = 0;
    for (; !q->Eof(); q->Next(), ++n) {
        SCOPED_TRACE("riga " + std::to_string(n));
        ASSERT_EQ(q->GetFieldValue("n"), Variant(n));
        EXPECT_EQ(q->GetFieldValue("t"), n % 3 == 0 ? Variant() : Variant(std::string(10000 + 2 * n, 'y') + "è"));
        EXPECT_EQ(q->GetFieldValue("img"), n % 5 == 0 ? Variant() : Variant(Blob(20000 + n, 0)));
        EXPECT_EQ(q->GetFieldValue("s"), Variant("c" + std::to_string(n)));
    }
    // molte has rows 0 to 299 below 300, so 300 rows are read.
    EXPECT_EQ(n, 300);
}

INSTANTIATE_TEST_SUITE_P(Lati, ListinoMolte, ::testing::Bool(), Nome);

// A row already handed out that changed before a long value had the read run
// again: the read stops with an error instead of giving other rows.
TEST_F(Listino, ForwardReadStopsWhenRowsChangeUnderIt) {
    // This C-API connection stays open so it can change row 5 after the ODBC read has passed it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, kMolte, nullptr, nullptr, nullptr), SQLITE_OK);
    TBraskConnection conn;
    // Only the ODBC side runs here.
    conn.SetConnectionString(Odbc(file_));
    ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
    auto q = conn.GetQuery();
    q->SQL()->SetText("SELECT n, s FROM molte ORDER BY n");
    q->ApriAvanti();
    int n = 0;
    // Rows 0 to 9 are handed out before the change.
    for (; n < 10; q->Next(), ++n) ASSERT_EQ(q->GetFieldValue("n"), Variant(n));
    ASSERT_EQ(sqlite3_exec(db, "UPDATE molte SET s = 'cambiata' WHERE n = 5", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // n is advanced only after Next returns, so it stays on the row whose Next threw.
    auto avanti = [&] {
        for (; !q->Eof() && n < 1000; ++n) {
            EXPECT_EQ(q->GetFieldValue("n"), Variant(n));
            q->Next();
        }
    };
    EXPECT_THROW(avanti(), EDatabaseError);
    // The error comes at the Next from row 299 onto row 300.
    EXPECT_EQ(n, 299);  // row 300 holds the long text
}

TEST_F(Listino, NoKindMeansNeutralAnswers) {
    TBraskConnection conn;
    // A connection with no connection string has no kind. Every query call gives an empty or null
    // answer, and Open and Next leave it inactive.
    EXPECT_EQ(conn.Tipo(), tcNone);
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(conn.GetQuery(), nullptr);
    EXPECT_EQ(conn.GetInfo(), "");
    TBraskQuery2 q(conn);
    EXPECT_EQ(q.SQL(), nullptr);
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.FieldByName("x"), nullptr);
    EXPECT_EQ(q.DataSet(), nullptr);
    EXPECT_TRUE(q.GetFieldValue("x").IsNull());
    EXPECT_EQ(q.State(), TDataSetState::dsInactive);
    // With no kind, EseguiSQL still returns true and preparaQuery0 returns false.
    EXPECT_TRUE(q.EseguiSQL(true));
    EXPECT_FALSE(q.preparaQuery0());
    q.Open();
    q.Next();
    EXPECT_FALSE(q.Active());
}

TEST_F(Listino, ProviderFallbackWalksTheMappedDrivers) {
    // SQLNCLI11 maps to a driver that does not exist and SQLNCLI10 to SQLite3. The walk passes
    // over the first and opens with the second.
    ini_->WriteString("ProviderOdbc", "SQLNCLI11", "DriverCheNonEsiste");
    ini_->WriteString("ProviderOdbc", "SQLNCLI10", "SQLite3");
    TBraskConnection conn;
    const std::string cs = "Provider=XXX;Data Source=localhost;Initial Catalog=" + file_ + ";Password=segreta";
    conn.SetConnectionString(cs);
    ASSERT_TRUE(conn.ConnettiConProvider());
    EXPECT_TRUE(conn.Connected());
    // The ADO string kept is the original with its provider replaced by the one that worked.
    EXPECT_EQ(conn.AdoConnectionString(), SostituisciProvider(cs, "SQLNCLI10"));
    // Exactly one log line, with the password masked; the failed driver adds no line.
    EXPECT_EQ(log_, (std::vector<std::string>{"Sorvi cs" + MascheraPassword(cs)}));
    EXPECT_EQ(log_[0].find("segreta"), std::string::npos);
    EXPECT_EQ(conn.GetTipoListino(), TL_SQLSERVER);
    EXPECT_EQ(conn.DesDBListino(), "SQLSERVER:" + file_);
    // PathDatabase stays empty for this kind of list.
    EXPECT_EQ(conn.PathDatabase(), "");
    EXPECT_NE(conn.GetInfo().find(" - SQLNCLI10)"), std::string::npos) << conn.GetInfo();

    // Opening again starts from the connection string as set.
    log_.clear();
    // SetConnected(true) reopens from the original string, logging one line and posting no
    // message.
    conn.SetConnected(false);
    EXPECT_FALSE(conn.Connected());
    conn.SetConnected(true);
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_TRUE(dialoghi_.Poste().empty());
}

TEST_F(Listino, ProviderFallbackFailsQuietly) {
    // All four provider names map to a missing driver, so no attempt can succeed.
    for (const char* p : {"SQLNCLI11", "SQLNCLI10", "SQLNCLI", "SQLOLEDB"})
        ini_->WriteString("ProviderOdbc", p, "DriverCheNonEsiste");
    struct Caso {
        std::string cs;
        TTipoListino tipo;
    };
    // The second case has an unknown provider, no catalog and a short PWD; both cases are still
    // taken as SQL Server lists.
    const Caso casi[] = {
        {"Provider=XXX;Data Source=localhost;Initial Catalog=" + file_, TL_SQLSERVER},
        {"Provider=Sconosciuto;Data Source=x;User ID=u;PWD=p", TL_SQLSERVER},
    };
    for (const auto& c : casi) {
        log_.clear();
        TBraskConnection conn;
        conn.SetConnectionString(c.cs);
        EXPECT_FALSE(conn.ConnettiConProvider()) << c.cs;
        EXPECT_FALSE(conn.Connected());
        EXPECT_EQ(conn.GetTipoListino(), c.tipo);
        // Only the masked connection string is logged. The failure leaves an error text but posts
        // no dialog.
        EXPECT_EQ(log_, (std::vector<std::string>{"Sorvi cs" + MascheraPassword(c.cs)}));
        EXPECT_FALSE(conn.UltimoErrore().empty());
        // A failed connection still hands out a query, and its statement fails quietly.
        auto q = conn.GetQuery();
        q->SQL()->SetText("SELECT 1");
        EXPECT_FALSE(q->EseguiSQL(false));
    }
    EXPECT_TRUE(dialoghi_.Poste().empty());
}

TEST_F(Listino, LockedFileIsTriedFiftyTimes) {
    sqlite3* altro = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &altro), SQLITE_OK);
    // The other connection holds an exclusive transaction with a pending write, so the file stays
    // locked.
    ASSERT_EQ(sqlite3_exec(altro, "BEGIN EXCLUSIVE; UPDATE note SET b = 'z'", nullptr, nullptr, nullptr), SQLITE_OK);
    dialoghi_.AttendiMessaggio("locked");
    TBraskConnection conn;
    conn.SetConnectionString(Sqlite(file_));
    EXPECT_FALSE(conn.ConnettiConProvider());
    EXPECT_FALSE(conn.Connected());
    std::vector<std::string> attese;
    // Fifty attempts, each logged with its number and followed by a 5000 ms wait captured by the
    // fixture hook; one message is posted in all.
    for (int i = 1; i <= 50; ++i) attese.push_back("ConnettiConProvider Locked " + std::to_string(i));
    EXPECT_EQ(Righe("ConnettiConProvider"), attese);
    EXPECT_EQ(Attese(5000), 50);
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_EQ(dialoghi_.Poste().size(), 1u);

    // Released: the next opening works at once.
    sqlite3_exec(altro, "ROLLBACK", nullptr, nullptr, nullptr);
    // With the other connection rolled back and closed, the file is free.
    sqlite3_close(altro);
    attese_.clear();
    EXPECT_TRUE(conn.ConnettiConProvider());
    EXPECT_EQ(Attese(5000), 0);
}

TEST_F(Listino, BadFilesEndAtOnceWithOneMessage) {
    // A text file long enough to be read, but not a database.
    std::ofstream(dir_ + "/rotto.sqlite") << "questo non è un database, ma un testo abbastanza lungo da avere un header";
    struct Caso {
        std::string file;
        bool readOnly;
    };
    // Cases: a missing file opened writable and read-only, a file that is not a database, an empty
    // path, and a directory.
    const Caso casi[] = {{dir_ + "/manca.sqlite", false},
                         {dir_ + "/manca.sqlite", true},
                         {dir_ + "/rotto.sqlite", false},
                         {"", false},
                         {dir_, false}};
    for (const auto& c : casi) {
        // Each case gets its own recorder, which must receive exactly one message.
        DialoghiScriptati d;
        d.AttendiMessaggio("");
        log_.clear();
        attese_.clear();
        TBraskConnection conn(c.readOnly);
        conn.SetConnectionString(Sqlite(c.file));
        EXPECT_FALSE(conn.ConnettiConProvider()) << c.file;
        EXPECT_TRUE(d.Completo()) << c.file;
        // These failures skip the lock retries: no attempt lines and no waits.
        EXPECT_TRUE(Righe("ConnettiConProvider").empty());
        EXPECT_EQ(Attese(5000), 0);
        EXPECT_EQ(d.Poste().size(), 1u);
        auto q = conn.GetQuery();
        q->SQL()->SetText("SELECT 1");
        EXPECT_FALSE(q->EseguiSQL(false));
    }
    // Points the dialogs back at the fixture's recorder after the loop's own recorders.
    ImpostaDialoghi(&dialoghi_);
    // No opening, the writable one included, created the missing file.
    EXPECT_FALSE(fs::exists(dir_ + "/manca.sqlite"));  // never created
}

// A SQLite list that cannot be opened, named with a password in every form
// the connection layer accepts: the password never shows in the message,
// the last error, the description or the log.
TEST_F(Listino, PasswordsStayOutOfEveryErrorText) {
    // The registry is read from a file in the test folder, which holds the installation's
    // password.
    ImpostaFileRegistro(dir_ + "/registry.ini");
    ScriviRegistro("Software\\Brask\\MSDE\\", "PSW", "Segreto9");
    const std::string manca = dir_ + "/nessuna/lista.sqlite";
    struct Caso {
        std::string alias, segreto;
    };
    const Caso casi[] = {
        {";Password=Chiaro7", "Chiaro7"},
        {";Password=*" + Specchia("Mescolato3") + "*", "Mescolato3"},
        {";Password=***", "Segreto9"},  // the installation's stored password
        {";PasswordCR=" + Specchia("Specchio4"), "Specchio4"},
        {";PasswordCR2=Qwerty58", Decripta("Qwerty58")},
        {";PWD=Breve5;Mode=1", "Breve5"},
        {";Jet OLEDB:Database Password=Jet6", "Jet6"},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.alias);
        // At least four characters, so the search below cannot succeed by chance on a very short
        // string.
        ASSERT_GE(k.segreto.size(), 4u);
        DialoghiScriptati d;
        d.AttendiMessaggio("");
        log_.clear();
        TBraskConnection conn(false);
        // ConnessioneDaAlias turns each form into the connection string. The folder 'nessuna' does
        // not exist, so the open fails with one message.
        conn.SetConnectionString(ConnessioneDaAlias(Sqlite(manca) + k.alias));
        EXPECT_FALSE(conn.ConnettiConProvider());
        ASSERT_EQ(d.Poste().size(), 1u);
        const std::string& messaggio = d.Poste()[0].testo;
        // The message must still name the file.
        EXPECT_NE(messaggio.find(manca), std::string::npos) << messaggio;
        for (const std::string& testo :
             {messaggio, conn.UltimoErrore(), conn.DesDBListino(), conn.GetInfo()})
            EXPECT_EQ(testo.find(k.segreto), std::string::npos) << testo;
        for (const std::string& riga : log_) EXPECT_EQ(riga.find(k.segreto), std::string::npos) << riga;
    }
    ImpostaFileRegistro("");
}

TEST_F(Listino, ReadOnlyNetworkFileIsCopiedUnderAFreshName) {
    fs::create_directory(dir_ + "/rete");
    fs::copy_file(file_, dir_ + "/rete/lista.sqlite");
    // A path starting with '//' is treated as a network file.
    const std::string rete = "//" + dir_ + "/rete/lista.sqlite";
    // The private folder is per user id inside TMPDIR, which SetUp pointed at dir_.
    const std::string privata = dir_ + "/sorvi-" + std::to_string(::getuid()) + "/";
    // Files already there under the names an older copy used are nobody's business.
    fs::create_directories(privata);
    fs::permissions(privata, fs::perms::owner_all, fs::perm_options::replace);
    // Files under names an older copy could have used must survive untouched.
    std::ofstream(privata + "lista.sqlite") << "altro";
    std::ofstream(privata + "lista_1.sqlite") << "altro";

    TBraskConnection prima(true);
    prima.SetConnectionString(Sqlite(rete));
    ASSERT_TRUE(prima.ConnettiConProvider());
    const std::string copia = prima.PathDatabase();
    // substr drops the trailing '/' so the two paths compare equal.
    EXPECT_EQ(fs::path(copia).parent_path(), fs::path(privata.substr(0, privata.size() - 1)));
    EXPECT_EQ(fs::path(copia).filename().string().rfind("lista_", 0), 0u) << copia;
    // The copy's name carries the process id, read back by ProcessoDelTemporaneo.
    EXPECT_EQ(ProcessoDelTemporaneo(fs::path(copia).filename().string()), ::getpid()) << copia;
    EXPECT_EQ(fs::path(copia).extension(), ".sqlite");
    EXPECT_EQ(prima.DesDBListino(), "SQLITE:" + rete);
    // The folder keeps owner-only permissions, 0700.
    EXPECT_EQ((fs::status(privata).permissions() & fs::perms::all), fs::perms::owner_all);
    const std::string info = prima.GetInfo();
    // GetInfo starts with '  (' and lists the open mode and the shared-cache setting, one per
    // line.
    EXPECT_NE(info.find("OpenMode=ReadOnly\n"), std::string::npos) << info;
    EXPECT_NE(info.find("SharedCache=False\n"), std::string::npos) << info;
    EXPECT_EQ(info.substr(0, 3), "  (");

    // A second reader gets its own copy; nothing else in the folder changed.
    TBraskConnection seconda(true);
    seconda.SetConnectionString(Sqlite(rete));
    ASSERT_TRUE(seconda.ConnettiConProvider());
    // The second read-only connection gets another copy, and the two files already there still
    // hold 'altro'.
    EXPECT_NE(seconda.PathDatabase(), copia);
    for (const char* altro : {"lista.sqlite", "lista_1.sqlite"}) {
        std::ifstream in(privata + altro);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "altro") << altro;
    }
    // Each copy goes with its connection.
    prima.SetConnected(false);
    EXPECT_FALSE(fs::exists(copia));
    EXPECT_TRUE(fs::exists(seconda.PathDatabase()));

    // A writable connection works on the network file itself.
    TBraskConnection scrivibile;
    scrivibile.SetConnectionString(Sqlite(rete));
    ASSERT_TRUE(scrivibile.ConnettiConProvider());
    // A writable connection makes no copy and uses the network path as given.
    EXPECT_EQ(scrivibile.PathDatabase(), rete);
    EXPECT_NE(scrivibile.GetInfo().find("OpenMode=ReadWrite"), std::string::npos);

    // A network file that cannot be copied is an error for the caller.
    TBraskConnection manca(true);
    manca.SetConnectionString(Sqlite("//" + dir_ + "/rete/manca.sqlite"));
    // A missing network file throws instead of posting a message.
    EXPECT_THROW(manca.ConnettiConProvider(), EDatabaseError);
    EXPECT_TRUE(dialoghi_.Poste().empty());
}

TEST_F(Listino, ReadOnlyConnectionRefusesWrites) {
    TBraskConnection conn(true);
    conn.SetConnectionString(Sqlite(file_));
    ASSERT_TRUE(conn.ConnettiConProvider());
    // A direct SQLite opening logs one line with the connection string.
    EXPECT_EQ(log_, (std::vector<std::string>{"Connessione SQLite " + Sqlite(file_)}));
    EXPECT_EQ(conn.GetTipoListino(), TL_SQLITE);
    EXPECT_EQ(conn.PathDatabase(), file_);
    auto q = conn.GetQuery();
    q->SQL()->SetText("DELETE FROM articoli");
    // The connection was opened read-only, so the delete fails.
    EXPECT_FALSE(q->EseguiSQL(false));
    // The setting takes effect at the next opening.
    conn.SettaReadOnly(false);
    ASSERT_TRUE(conn.ConnettiConProvider());
    auto w = conn.GetQuery();
    w->SQL()->SetText("DELETE FROM articoli");
    EXPECT_TRUE(w->EseguiSQL(false));
}

// Another connection changes a table between two runs of a statement: the
// statement answers the table as it is now, buffered, forward and written back.
TEST_F(Listino, StatementsSeeTheTableAsAnotherConnectionLeftIt) {
    TBraskConnection conn;
    conn.SetConnectionString(Sqlite(file_));
    ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
    auto q = conn.GetQuery();
    q->SQL()->SetText("SELECT * FROM note");
    q->Open();  // the statement kept by its text, and the schema read, before the change
    ASSERT_EQ(q->DataSet()->FieldCount(), 2);
    q->Close();

    sqlite3* altro = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &altro), SQLITE_OK);
    auto Altro = [&](const char* sql) { ASSERT_EQ(sqlite3_exec(altro, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
    // The column names and values of each row, as the statement reads them.
    auto Letto = [&](bool avanti) {
        // Reads every row as 'name=value;' pairs and then closes, so each call opens the statement
        // anew.
        std::vector<std::string> r;
        avanti ? q->ApriAvanti() : q->Open();
        for (; !q->Eof(); q->Next()) {
            std::string riga;
            for (int c = 0; c < q->DataSet()->FieldCount(); ++c)
                riga += q->DataSet()->Field(c)->FieldName() + "=" + q->DataSet()->Field(c)->AsString() + ";";
            r.push_back(riga);
        }
        q->Close();
        return r;
    };

    // Adds column c with default 'nuova', which the existing row takes.
    Altro("ALTER TABLE note ADD COLUMN c VARCHAR(10) DEFAULT 'nuova'");
    // Forward first: its statement is prepared anew over the connection's old
    // schema; the buffered one then runs the statement kept from before.
    for (bool avanti : {true, false}) {
        SCOPED_TRACE(avanti ? "forward" : "buffered");
        EXPECT_EQ(Letto(avanti), (std::vector<std::string>{"a=x;b=uno;c=nuova;"}));
    }

    // Rebuilt with its columns in another order.
    Altro("CREATE TABLE nuova (c VARCHAR(10), b TEXT, a TEXT); INSERT INTO nuova SELECT c, b, a FROM note;"
          "DROP TABLE note; ALTER TABLE nuova RENAME TO note");
    // After the rebuild the columns are c, b, a with the same values, so rows read in that order.
    for (bool avanti : {true, false}) {
        SCOPED_TRACE(avanti ? "forward" : "buffered");
        EXPECT_EQ(Letto(avanti), (std::vector<std::string>{"c=nuova;b=uno;a=x;"}));
    }

    // Written back under the right names.
    q->Open();
    q->Edit();
    q->SetFieldValue("b", Variant(std::string("due")));
    q->Post();
    q->Close();
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(altro, "SELECT a || '|' || b || '|' || c FROM note", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "x|due|nuova");
    sqlite3_finalize(st);
    sqlite3_close(altro);
}

// ---- the bound on a list's own SQL ----

namespace {

// A job whose window is asked while a statement runs long.
class AvanzamentoSondato final : public IAvanzamento {
public:
    // Registers itself on construction as the progress polled by long statements, and unregisters
    // on destruction. Sonda counts each poll, runs durante if set, and returns annulla, where true
    // cancels the statement.
    AvanzamentoSondato() { ImpostaAvanzamentoIstruzioni(this); }
    ~AvanzamentoSondato() override { TogliAvanzamentoIstruzioni(this); }
    void Inizia(int, const std::string&) override {}
    void Passo(int) override {}
    void Posizione(int) override {}
    void Fine() override {}
    bool Sonda() override {
        ++sonde;
        if (durante) durante();
        return annulla;
    }
    int sonde = 0;
    bool annulla = false;
    std::function<void()> durante;
};

// Views for the bounds: infinita yields rows without end, muta steps without yielding, the trigger
// runs muta on each insert into note, and lunga counts 30 million rows in one step.
const char* const kSenzaFine =
    "CREATE VIEW infinita AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r;"
    // Never yields a row: a single step that never returns.
    "CREATE VIEW muta AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r WHERE n < 0;"
    "CREATE TRIGGER senza_fine AFTER INSERT ON note BEGIN SELECT count(*) FROM muta; END;"
    "CREATE VIEW lunga AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 30000000) "
    "SELECT count(*) AS quanti FROM r;";

}  // namespace

TEST_F(Listino, ANeverEndingStatementOfTheListStopsWithItsMessage) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, kSenzaFine, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Holds the list's bounds while limiti lives, with the temporaries bound at its initial value.
    sorvi::prova::LimitiListinoProva limiti(1000 * 1000, LimiteTemporaneiIniziale);
    TBraskConnection conn;
    conn.SetConnectionString(Sqlite(file_));
    ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
    auto q = conn.GetQuery();
    // Opens the statement and reads on; returns the error text, or 'no error' if the read ends.
    auto Errore = [&](const char* sql, bool avanti) {
        q->Close();
        q->SQL()->SetText(sql);
        try {
            avanti ? q->ApriAvanti() : q->Open();
            // Rows without end are read until the bound stops them.
            for (long n = 0; !q->Eof() && n < 10 * 1000 * 1000; ++n) q->Next();
        } catch (const EDatabaseError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    for (bool avanti : {false, true}) {
        SCOPED_TRACE(avanti ? "forward" : "buffered");
        EXPECT_EQ(Errore("SELECT n FROM infinita", avanti), MessaggioListinoTroppoLento);
        EXPECT_EQ(Errore("SELECT n FROM muta", avanti), MessaggioListinoTroppoLento);
    }
    // A trigger that never ends: the write is undone, the transaction it was in too.
    conn.BeginTrans();
    q->SQL()->SetText("INSERT INTO note VALUES ('y', 'due')");
    EXPECT_FALSE(q->EseguiSQL(false));
    EXPECT_THROW(conn.CommitTrans(), EDatabaseError);
    // The connection goes on working.
    q->SQL()->SetText("SELECT count(*) AS quanti FROM note");
    q->Open();
    // note still has its one row.
    EXPECT_EQ(q->GetFieldValue("quanti"), Variant(1));
    q->Close();
}

TEST_F(Listino, AStatementOfTheListCannotFillTheDisk) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    // Some 20 MB sorted: more than SQLite sorts in memory.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE VIEW ordinata AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                           "WHERE n < 100000) SELECT n, randomblob(200) AS b FROM r ORDER BY b",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // 100000 rows of 200 random bytes make 20,000,000 bytes to sort. 64 << 10 is 65536 bytes of
    // temporaries, far below that; the initial limit lets the sort finish.
    for (const std::int64_t temporanei : {std::int64_t{64} << 10, LimiteTemporaneiIniziale}) {
        SCOPED_TRACE(temporanei);
        // The first limit, 2^40, is far above the 1000 * 1000 used for the endless statements.
        sorvi::prova::LimitiListinoProva limiti(std::uint64_t{1} << 40, temporanei);
        TBraskConnection conn;
        conn.SetConnectionString(Sqlite(file_));
        ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
        auto q = conn.GetQuery();
        q->SQL()->SetText("SELECT n FROM ordinata");
        if (temporanei == LimiteTemporaneiIniziale) {
            q->ApriAvanti();
            long n = 0;
            for (; !q->Eof(); q->Next()) ++n;
            EXPECT_EQ(n, 100000);
        } else {
            try {
                q->ApriAvanti();
                for (; !q->Eof(); q->Next()) {
                }
                // Reaching this line means the small temporaries bound never stopped the sort.
                ADD_FAILURE() << "the sort went through";
            } catch (const EDatabaseError& e) {
                EXPECT_STREQ(e.what(), MessaggioListinoTroppoSpazio);
            }
        }
    }
}

TEST_F(Listino, TheListsSchemaCallsOnlyWhatIsSafeAnywhere) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    // A view stored in the file reads sqlite_stmt, SQLite's table of the connection's statements.
    ASSERT_EQ(sqlite3_exec(db, "CREATE VIEW istruzioni AS SELECT sql FROM sqlite_stmt", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    TBraskConnection conn;
    conn.SetConnectionString(Sqlite(file_));
    ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
    auto q = conn.GetQuery();
    q->SQL()->SetText("SELECT * FROM istruzioni");
    try {
        q->Open();
        ADD_FAILURE() << "the list's view read the connection's statements";
    } catch (const EDatabaseError& e) {
        // SQLite's error text contains 'unsafe use' when the file's schema makes such a call.
        EXPECT_NE(std::string(e.what()).find("unsafe use"), std::string::npos) << e.what();
    }
    // The program's own statements may.
    q->Close();
    // Called from the program's own statement, the table function is allowed: note has two
    // columns.
    q->SQL()->SetText("SELECT count(*) AS n FROM pragma_table_info('note')");
    q->Open();
    EXPECT_EQ(q->GetFieldValue("n"), Variant(2));
}

TEST_F(Listino, ACancelOfTheJobStopsItsLongStatementAtOnce) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, kSenzaFine, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    TBraskConnection conn;
    conn.SetConnectionString(Sqlite(file_));
    ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
    AvanzamentoSondato lavoro;
    auto q = conn.GetQuery();

    // A short statement never asks.
    q->SQL()->SetText("SELECT count(*) AS quanti FROM note");
    q->Open();
    // A quick statement finishes before any poll.
    EXPECT_EQ(lavoro.sonde, 0);
    q->Close();

    // A long one asks, and the connection refuses to be entered meanwhile.
    std::string rifiutata;
    // Runs on the first poll. Opening another statement on the busy connection must fail with
    // 'occupato', and durante then clears itself so it runs only once.
    lavoro.durante = [&] {
        auto dentro = conn.GetQuery();
        dentro->SQL()->SetText("SELECT 1");
        try {
            dentro->Open();
        } catch (const EDatabaseError& e) {
            rifiutata = e.what();
        }
        lavoro.durante = nullptr;
    };
    q->SQL()->SetText("SELECT quanti FROM lunga");
    // With annulla true, the first poll cancels the statement.
    lavoro.annulla = true;
    try {
        q->Open();
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), MessaggioIstruzioneAnnullata);
    }
    // A single poll shows the cancel took effect at once.
    EXPECT_EQ(lavoro.sonde, 1);
    EXPECT_NE(rifiutata.find("occupato"), std::string::npos) << rifiutata;
}
