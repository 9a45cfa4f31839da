// The copy of a list into a new SQLite list: a full small list copied table
// by table, old lists, an existing target, failures part-way, and the three
// kinds of source (SQLite file, connection, Access file).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/SqliteRisorse.h"
#include "foundation/ConvertiSQLite.h"
#include "tests/support/SqlProva.h"
#include "tests/support/CartellaProva.h"
#include "tests/support/FixtureAccess.h"
#include "foundation/StrutturaListino.h"
#include "foundation/UnitQrListino.h"
#include "platform/DialoghiScriptati.h"
#include "platform/IniFile.h"

namespace fs = std::filesystem;
using namespace sorvi;

using sorvi::prova::ApriDb;

namespace {

// Path of the Access sample from the test support; the test that uses it calls
// RICHIEDI_FILE_ACCESS on it first.
const std::string kNwind = sorvi::test::FileAccess("nwind.mdb");

using Db = SqliteDb;

// Runs one or more statements; on failure the message is freed and thrown with the SQL appended,
// "?" standing in when SQLite gives none.
void Esegui(sqlite3* db, const std::string& sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        const std::string testo = msg ? msg : "?";
        sqlite3_free(msg);
        throw std::runtime_error(testo + " in " + sql);
    }
}

// Inserts one row with bound values.
void Inserisci(sqlite3* db, const std::string& tabella, const std::vector<std::string>& colonne,
               const std::vector<Variant>& valori) {
    // For columns {a, b} this builds "insert into t (a, b) values (?, ?)"; values then bind by
    // position starting at 1.
    std::string sql = "insert into " + tabella + " (";
    for (std::size_t i = 0; i < colonne.size(); ++i) sql += (i ? ", " : "") + colonne[i];
    sql += ") values (";
    for (std::size_t i = 0; i < colonne.size(); ++i) sql += i ? ", ?" : "?";
    sql += ")";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    // SQLITE_TRANSIENT makes SQLite copy text and bytes, since the Variant temporaries go away
    // after the call.
    for (std::size_t i = 0; i < valori.size(); ++i) {
        const int k = static_cast<int>(i + 1);
        const Variant& v = valori[i];
        switch (v.tipo()) {
            case Variant::Tipo::Null: sqlite3_bind_null(s, k); break;
            case Variant::Tipo::Booleano: sqlite3_bind_int(s, k, v.Booleano()); break;
            case Variant::Tipo::Intero: sqlite3_bind_int64(s, k, v.Intero()); break;
            case Variant::Tipo::Reale: sqlite3_bind_double(s, k, v.Reale()); break;
            case Variant::Tipo::Testo: sqlite3_bind_text(s, k, v.Testo().c_str(), -1, SQLITE_TRANSIENT); break;
            case Variant::Tipo::Blob:
                sqlite3_bind_blob(s, k, v.Bytes().data(), static_cast<int>(v.Bytes().size()), SQLITE_TRANSIENT);
                break;
            case Variant::Tipo::DataOra: throw std::logic_error("dates go in as text");
        }
    }
    const int rc = sqlite3_step(s);
    // The message is read before finalizing so that it is the step's and not the finalize's.
    const std::string errore = sqlite3_errmsg(db);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) throw std::runtime_error(errore + " in " + sql);
}

// Bytes of every kind, longer than a page so that they overflow.
Blob Immagine(int seme, std::size_t n = 5000) {
    Blob b(n);
    // Byte i is (7i + seme) mod 256, e.g. seme 1, i 2 gives 15; every byte value occurs, then the
    // first two are overwritten.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seme)) % 256);
    b[0] = 0x89;
    b[1] = 0;  // a zero early on: never a text
    return b;
}

// Every row of a table as (storage class, bytes) cells, in a stable order.
using Cella = std::pair<int, std::string>;
// Cells are read with sqlite3_column_blob, which gives numbers in text form, so an integer 7
// becomes (SQLITE_INTEGER, "7"); the type is read first because that read can convert the value.
std::vector<std::vector<Cella>> Contenuto(sqlite3* db, const std::string& tabella) {
    sqlite3_stmt* s = nullptr;
    const std::string sql = "select * from \"" + tabella + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    std::vector<std::vector<Cella>> righe;
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<Cella> r;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const int tipo = sqlite3_column_type(s, c);
            const auto* p = static_cast<const char*>(sqlite3_column_blob(s, c));
            // A NULL cell has no pointer and becomes an empty string, still told apart by its
            // type.
            r.emplace_back(tipo, p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, c))) : "");
        }
        righe.push_back(std::move(r));
    }
    sqlite3_finalize(s);
    // Sorting lets two tables compare equal whatever order the copy wrote the rows in.
    std::sort(righe.begin(), righe.end());
    return righe;
}

// First column of the first row as text, with "<no row>" and "NULL" kept apart so tests see which
// happened.
std::string Uno(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    std::string v = "<no row>";
    if (sqlite3_step(s) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        v = t ? t : "NULL";
    }
    sqlite3_finalize(s);
    return v;
}

// Fills a new list with a little of everything: every copied table, pictures,
// generic links, dates, booleans, reals, accented texts.
void Riempi(sqlite3* db) {
    // The new list already holds one options row, which this updates; PathRec '22' differs from
    // the 23 the copy writes.
    Esegui(db, "update opzioni set IdxPrimaria = 7, TabRagni = 'ragni', DefInclusive = 1, PathRec = '22'");
    // The second row gets only IdxPrimaria; BitMap is then set on row 7 alone.
    Inserisci(db, "opzioni", {"IdxPrimaria"}, {8});  // a second row, as old lists may have
    Esegui(db, "update opzioni set BitMap = x'00ff10' where IdxPrimaria = 7");
    Inserisci(db, "lingue_lis", {"cod_lingua", "desc_lingua", "pos_lingua", "cod_gest"}, {"IT", "Italiano", 1, "ita"});
    // DE has no cod_gest, leaving a NULL to copy.
    Inserisci(db, "lingue_lis", {"cod_lingua", "desc_lingua", "pos_lingua"}, {"DE", "Deutsch", 2});
    Inserisci(db, "gruppi", {"Codice", "Descrizione"}, {2, "Finiture"});
    Inserisci(db, "caratt", {"Codice", "Descrizione", "Gruppo", "Vis", "Descr1"}, {7, "Colore", 2, 1, "Farbe"});
    Inserisci(db, "caratt", {"Codice", "Descrizione", "Gruppo", "Vis"}, {8, "Misura", 2, 0});
    Inserisci(db, "valori", {"Codice", "Descrizione", "Caratt", "Ordine", "Descr2"}, {10, "Rosso", 7, 1, "rot"});
    Inserisci(db, "valori", {"Codice", "Descrizione", "Caratt", "Ordine"}, {11, "Océ blu", 7, 2});
    for (int i = 1; i <= 3; ++i) {
        const std::string cod = "ART" + std::to_string(i);
        // Only ART3 is generic, and only ART3 gets rows in legami_generici below.
        Inserisci(db, "composti",
                  {"Codice", "Modello", "BitMap", "CmpBlob", "Vis", "DescrRidotta", "DescrEstesa", "FiltroP4",
                   "Attributo", "DataCreazione", "TipoBitMap", "Generico"},
                  {cod, "M1", Immagine(i), "linea 1\r\nlinea 2 àèì", 1, "rid" + std::to_string(i),
                   "Descrizione estesa " + cod, std::string(3000, 'f'), "ATT1", "2024-03-05 10:20:30", "BMP",
                   i == 3 ? 1 : 0});
        Inserisci(db, "infaus",
                  {"Codice", "Modello", "CodProduttore", "XReale", "Prezzo", "SchedaTecnica", "TipoSchedaTecnica",
                   "Foto", "TipoFoto", "User1", "Descr1"},
                  {cod, "M1", "PRD", 12.5, 99.95 * i, Immagine(10 + i, 300), "PDF", Immagine(20 + i), "JPG",
                   "utente", "descr 1"});
        Inserisci(db, "infcomp", {"Codice", "Modello", "Azioni", "BitMapHtml", "rad_misure", "rad_def1"},
                  {cod, "M1", "A", Immagine(30 + i, 100), "10x20", 1.25});
        // CodValori alternates: ART1 and ART3 get 11, ART2 gets 10.
        Inserisci(db, "legami", {"Codice", "Modello", "CodCaratt", "CodValori"}, {cod, "M1", 7, 10 + (i % 2)});
        // Val10 gets a null Variant, so a NULL is bound explicitly.
        Inserisci(db, "OrdineCodici", {"ValPri", "ValSec", "Codice", "Ordine", "Val2", "Val10"},
                  {10, 11, cod, i, 3, Variant()});
        Inserisci(db, "immagini", {"Codice", "Versione", "TipoImmagine", "Immagine"}, {cod, "v1", "PNG", Immagine(40 + i)});
        // 70000-byte objects span many pages.
        Inserisci(db, "oggetti", {"Codice", "Modello", "NomeOggetto", "TipoOggetto", "Oggetto"},
                  {cod, "M1", "obj", "DWG", Immagine(50 + i, 70000)});
    }
    Inserisci(db, "attributi", {"Codice", "Descrizione", "FontName", "FontSize", "FontColor", "FontBold", "BackgroundColor"},
              {"ATT1", "Evidenza", "Arial", 10, 255, 1, 16777215});
    Inserisci(db, "ragni", {"CodValore", "CodCaratt"}, {10, 8});
    Inserisci(db, "ragni2", {"CodValore", "CodCaratt"}, {11, 8});
    Inserisci(db, "legami_generici", {"Codice", "Modello", "CodCaratt", "CodValori", "Nota"}, {"ART3", "M1", 7, 10, "nota"});
    Inserisci(db, "legami_generici", {"Codice", "Modello", "CodCaratt", "CodValori"}, {"ART3", "M1", 7, 11});
    // A log row that AttendiUguali expects absent from the copy.
    Inserisci(db, "DIFFDBLOG_BRASK", {"data_versione", "versione", "applicazione"}, {"2024-01-01 00:00:00", 1, "x"});
}

// A source that gives up inside one table after some rows, as a damaged file does.
class SorgenteCheCede final : public ISorgenteTabelle {
public:
    // Forwards everything to the real source and wraps only the reader of the named table; vera_
    // is held by reference, so the real source has to outlive this one.
    SorgenteCheCede(ISorgenteTabelle& vera, std::string tabella, int dopo)
        : vera_(vera), tabella_(std::move(tabella)), dopo_(dopo) {}
    std::vector<std::string> Tabelle() override { return vera_.Tabelle(); }
    std::optional<TabellaSorgente> Tabella(const std::string& nome) override { return vera_.Tabella(nome); }
    std::unique_ptr<ILettoreRighe> Righe(const std::string& tabella, const std::vector<std::string>& colonne) override {
        auto lettore = vera_.Righe(tabella, colonne);
        if (tabella != tabella_) return lettore;
        return std::make_unique<Lettore>(std::move(lettore), dopo_);
    }

private:
    class Lettore final : public ILettoreRighe {
    public:
        Lettore(std::unique_ptr<ILettoreRighe> l, int dopo) : l_(std::move(l)), resto_(dopo) {}
        bool Prossima(std::vector<Variant>& riga) override {
            // resto_ counts down: with dopo 2 the first two calls pass (2 to 1, 1 to 0) and the
            // third sees 0 and throws, so exactly two rows get through.
            if (resto_-- == 0) throw std::runtime_error("pagina illeggibile");
            return l_->Prossima(riga);
        }

    private:
        std::unique_ptr<ILettoreRighe> l_;
        int resto_;
    };
    ISorgenteTabelle& vera_;
    std::string tabella_;
    int dopo_;
};

// Each test gets a source list built by CreaListinoSQLite and filled by Riempi; the destination
// does not exist yet.
class Copia : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = cartellaProva_.Percorso();
        sorgente_ = dir_ + "/listino.sqlite";
        destinazione_ = dir_ + "/copia.sqlite";
        ASSERT_TRUE(CreaListinoSQLite(sorgente_, false));
        Db db = ApriDb(sorgente_);
        Riempi(db.get());
    }
    // Sorted folder listing, used to show no temporary or partial file is left.
    std::vector<std::string> Voci() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir_)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    // Returns null when the outcome has no entry for the table; callers that dereference it expect
    // the entry.
    const EsitoTabella* Rapporto(const EsitoConversione& e, const std::string& tabella) const {
        for (const auto& t : e.tabelle)
            if (t.tabella == tabella) return &t;
        return nullptr;
    }
    // Every copied table equal, row for row, but the options' version.
    void AttendiUguali(const std::vector<std::string>& saltate = {}) {
        // The copied tables are compared per table; the source's opzioni is changed in the loop,
        // so this comparison has to come after anything else that reads the source.
        Db a = ApriDb(sorgente_), b = ApriDb(destinazione_);
        for (const auto& t : TabelleCopiate()) {
            SCOPED_TRACE(t);
            if (std::find(saltate.begin(), saltate.end(), t) != saltate.end()) continue;
            // The copy writes version 23 into PathRec, so the source's '22' is set to '23' before
            // comparing.
            if (t == "opzioni") Esegui(a.get(), "update opzioni set PathRec = '23'");
            const auto attese = Contenuto(a.get(), t);
            // A non-empty source keeps two empty tables from passing as equal.
            EXPECT_FALSE(attese.empty());
            EXPECT_EQ(Contenuto(b.get(), t), attese);
        }
        EXPECT_TRUE(Contenuto(b.get(), "DIFFDBLOG_BRASK").empty());  // never copied
    }

    sorvi::prova::CartellaProva cartellaProva_;
    std::string dir_, sorgente_, destinazione_;
};

}  // namespace

TEST_F(Copia, CopiesEveryTableRowForRow) {
    const EsitoConversione e = ConvertiInSQLite("Provider=sqlite;Database=" + sorgente_, destinazione_);
    ASSERT_TRUE(e.Riuscito()) << e.Testo();
    EXPECT_TRUE(e.creato);
    EXPECT_EQ(e.tabelle.size(), TabelleCopiate().size());
    // Three compounds from Riempi's loop; two generic links for ART3.
    EXPECT_EQ(Rapporto(e, "composti")->copiate, 3);
    EXPECT_EQ(Rapporto(e, "legami_generici")->copiate, 2);
    AttendiUguali();

    Db b = ApriDb(destinazione_);
    EXPECT_EQ(LeggiVersioneTabelle(b.get()), 23);
    // Row 8 had no PathRec, yet the copy holds 23 there: the version goes into every options row.
    EXPECT_EQ(Uno(b.get(), "select PathRec from opzioni where IdxPrimaria = 8"), "23");
    // The source's primary characteristic survives: its row replaced the new list's.
    EXPECT_EQ(Uno(b.get(), "select count(*) from opzioni"), "2");
    // Uno reads the first row, the source's row with IdxPrimaria 7, not the new list's own.
    EXPECT_EQ(Uno(b.get(), "select IdxPrimaria from opzioni"), "7");
    EXPECT_EQ(Uno(b.get(), "select Descrizione from valori where Codice = 11"), "Océ blu");
    EXPECT_EQ(Voci(), (std::vector<std::string>{"copia.sqlite", "listino.sqlite"}));  // no temporary left
    EXPECT_NE(e.Testo().find("copiato"), std::string::npos);
}

// Stops the job after its first step.
class AnnullaDopoUno : public IAvanzamento {
public:
    // Records the maximum and counts steps; cancellation is reported as soon as one step has been
    // counted.
    void Inizia(int massimo, const std::string&) override { massimo_ = massimo; }
    void Passo(int quanti) override { passi_ += quanti; }
    void Posizione(int) override {}
    bool Annullato() const override { return passi_ >= 1; }
    void Fine() override { finito_ = true; }
    int massimo_ = 0, passi_ = 0;
    bool finito_ = false;
};

TEST_F(Copia, ACancelledCopyLeavesNothingBehind) {
    AnnullaDopoUno avanzamento;
    const EsitoConversione e = ConvertiInSQLite("Provider=sqlite;Database=" + sorgente_, destinazione_, avanzamento);
    EXPECT_EQ(e.stato, Esito::Stato::Annullato);
    EXPECT_FALSE(e.creato);
    // Inizia receives one unit per copied table.
    EXPECT_EQ(avanzamento.massimo_, static_cast<int>(TabelleCopiate().size()));
    EXPECT_EQ(avanzamento.passi_, 1);
    EXPECT_TRUE(avanzamento.finito_);
    EXPECT_EQ(Voci(), (std::vector<std::string>{"listino.sqlite"}));  // neither the copy nor a temporary
}

TEST_F(Copia, AnOldListWithoutPicturesOrGenericLinks) {
    {
        Db a = ApriDb(sorgente_);
        Esegui(a.get(), "drop table immagini; drop table legami_generici");
    }
    const EsitoConversione e = ConvertiInSQLite("Provider=sqlite;Database=" + sorgente_, destinazione_);
    ASSERT_TRUE(e.Riuscito()) << e.Testo();
    // Missing tables are reported as not present, left out of the comparison, and stay empty in
    // the copy.
    EXPECT_FALSE(Rapporto(e, "immagini")->presente);
    EXPECT_FALSE(Rapporto(e, "legami_generici")->presente);
    EXPECT_TRUE(Rapporto(e, "oggetti")->presente);
    AttendiUguali({"immagini", "legami_generici"});
    Db b = ApriDb(destinazione_);
    EXPECT_EQ(Uno(b.get(), "select count(*) from immagini"), "0");
    EXPECT_EQ(LeggiVersioneTabelle(b.get()), 23);
}

TEST_F(Copia, OnlyTheColumnsBothSidesHaveAndRefusedRowsAreReported) {
    // A hand-made old list: other column spellings, a column the new list lacks,
    // columns it lacks, no options row, and a duplicate the new key refuses.
    const std::string vecchio = dir_ + "/vecchio.sqlite";
    {
        sqlite3* grezzo = nullptr;
        // The raw handle is handed to Db, which the block then releases before the copy opens the
        // file.
        ASSERT_EQ(sqlite3_open(vecchio.c_str(), &grezzo), SQLITE_OK);
        Db db(grezzo);
        Esegui(db.get(),
               "create table opzioni (IdxPrimaria int, PathRec varchar(30));"
               "create table GRUPPI (CODICE int, descrizione varchar(30), Vecchia varchar(5));"
               "insert into GRUPPI values (1, 'Primario', 'x'), (2, 'Secondo', 'y'), (2, 'Doppio', 'z');"
               "create table composti (Codice varchar(30), Modello varchar(15), DescrEstesa varchar(255));"
               "insert into composti values ('A', 'M', 'uno'), ('B', NULL, 'senza modello');");
    }
    const EsitoConversione e = ConvertiInSQLite("Provider=sqlite;Database=" + vecchio, destinazione_);
    EXPECT_TRUE(e.creato);
    // Refused rows leave the copy created but not successful, unlike a failure part way, which
    // removes the file.
    EXPECT_FALSE(e.Riuscito());
    const auto fallite = e.Fallite();
    // The upper-case GRUPPI is matched to gruppi and reported under the new list's name; gruppi
    // comes before composti, following the copy order.
    ASSERT_EQ(fallite.size(), 2u) << e.Testo();
    EXPECT_EQ(fallite[0].tabella, "gruppi");
    EXPECT_EQ(fallite[0].copiate, 2);
    EXPECT_EQ(fallite[0].scartate, 1);
    // The third GRUPPI row repeats key 2, so it is the refused row and the error names it.
    EXPECT_NE(fallite[0].errore.find("riga 3"), std::string::npos) << fallite[0].errore;
    EXPECT_EQ(fallite[1].tabella, "composti");
    EXPECT_EQ(fallite[1].scartate, 1);
    EXPECT_NE(e.Testo().find("gruppi: 2 righe copiate, 1 scartate"), std::string::npos) << e.Testo();

    Db b = ApriDb(destinazione_);
    // Only the first row with key 2 got in: "Doppio" is absent.
    EXPECT_EQ(Uno(b.get(), "select group_concat(Descrizione, '|') from (select Descrizione from gruppi order by Codice)"),
              "Primario|Secondo");
    // Row B, with a NULL Modello, is refused; the column Vecchia, which the new list lacks, is
    // dropped.
    EXPECT_EQ(Uno(b.get(), "select DescrEstesa from composti"), "uno");
    EXPECT_EQ(Uno(b.get(), "select Generico from composti"), "0");  // the new list's default
    // The source had no options row: the new list keeps its own.
    EXPECT_EQ(Uno(b.get(), "select count(*) from opzioni"), "1");
    EXPECT_EQ(LeggiVersioneTabelle(b.get()), 23);
}

TEST_F(Copia, AnExistingTargetIsLeftUntouched) {
    {
        // A plain text file stands where the copy would go.
        std::ofstream(destinazione_) << "non toccare";
    }
    DialoghiScriptati dialoghi;
    // The scripted dialogs expect one message containing "file già presente"; Completo below
    // checks it was shown.
    dialoghi.AttendiMessaggio("file già presente");
    const EsitoConversione e = ConvertiInSQLite("Provider=sqlite;Database=" + sorgente_, destinazione_);
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_FALSE(e.creato);
    EXPECT_EQ(e.testo, destinazione_ + " file già presente");
    // No table is attempted and the file keeps its text.
    EXPECT_TRUE(e.tabelle.empty());
    std::stringstream letto;
    letto << std::ifstream(destinazione_).rdbuf();
    EXPECT_EQ(letto.str(), "non toccare");
    EXPECT_EQ(Voci(), (std::vector<std::string>{"copia.sqlite", "listino.sqlite"}));
}

TEST_F(Copia, AFailurePartWayLeavesNoFileAndIsReported) {
    SorgenteSQLite vera(sorgente_);
    // Reading composti fails on its third row, after two have been read.
    SorgenteCheCede cede(vera, "composti", 2);
    const EsitoConversione e = ConvertiInSQLite(cede, destinazione_);
    EXPECT_FALSE(e.creato);
    EXPECT_FALSE(e.Riuscito());
    EXPECT_NE(e.testo.find("composti"), std::string::npos) << e.testo;
    EXPECT_NE(e.testo.find("pagina illeggibile"), std::string::npos) << e.testo;
    ASSERT_FALSE(e.tabelle.empty());
    // The last report is composti, so the tables after it were never started.
    EXPECT_EQ(e.tabelle.back().tabella, "composti");  // the copy stopped there
    EXPECT_EQ(e.tabelle.back().copiate, 2);
    const auto fallite = e.Fallite();
    ASSERT_EQ(fallite.size(), 1u);
    EXPECT_EQ(fallite[0].tabella, "composti");
    EXPECT_NE(e.Testo().find("non riuscita"), std::string::npos);
    EXPECT_NE(e.Testo().find("composti: 2 righe copiate"), std::string::npos) << e.Testo();
    // Only the source remains: the partial copy was removed.
    EXPECT_EQ(Voci(), (std::vector<std::string>{"listino.sqlite"}));
}

// A missing SQLite file, a missing Access file and an unknown provider; the last carries a
// password, which the outcome has to mask as "***".
TEST_F(Copia, AnUnreachableSourceLeavesNoFile) {
    struct Caso {
        std::string conn, contiene;
    };
    for (const Caso& c : std::vector<Caso>{
             {"Provider=sqlite;Database=" + dir_ + "/manca.sqlite", "manca.sqlite"},
             {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir_ + "/manca.mdb", "non esiste"},
             {"Provider=Nessuno;Data Source=server;Initial Catalog=x;Password=segreta", "***"}}) {
        SCOPED_TRACE(c.conn);
        const EsitoConversione e = ConvertiInSQLite(c.conn, destinazione_);
        EXPECT_FALSE(e.creato);
        EXPECT_NE(e.testo.find(c.contiene), std::string::npos) << e.testo;
        EXPECT_EQ(e.testo.find("segreta"), std::string::npos) << e.testo;
        EXPECT_EQ(Voci(), (std::vector<std::string>{"listino.sqlite"}));
    }
}

TEST_F(Copia, ATargetInAMissingFolderIsReportedWithoutQuestions) {
    // No dialog is scripted here; the outcome alone reports the missing folder.
    DialoghiScriptati dialoghi;
    const EsitoConversione e = ConvertiInSQLite("Provider=sqlite;Database=" + sorgente_, dir_ + "/manca/copia.sqlite");
    EXPECT_FALSE(e.creato);
    EXPECT_NE(e.testo.find("non esiste"), std::string::npos) << e.testo;
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_EQ(Voci(), (std::vector<std::string>{"listino.sqlite"}));
}

// The connection-layer source, over SQLite and over ODBC (the SQLite ODBC
// driver mapped to a provider name): the same list comes out.
class CopiaDaConnessione : public Copia, public ::testing::WithParamInterface<bool> {};

TEST_P(CopiaDaConnessione, CopiesEveryTableRowForRow) {
    // The ini maps provider name PROVA to the SQLite ODBC driver, so the ODBC case reads the same
    // source file.
    TIniFile ini(dir_ + "/sorvi.ini");
    ini.WriteString("ProviderOdbc", "PROVA", "SQLite3");
    ImpostaIniConnessione(&ini);
    const bool odbc = GetParam();
    const std::string cs = odbc ? "Provider=PROVA;Data Source=localhost;Initial Catalog=" + sorgente_
                                : "Provider=sqlite;Database=" + sorgente_;
    EsitoConversione e;
    {
        TBraskConnection conn(true);
        conn.SetConnectionString(cs);
        ASSERT_TRUE(conn.ConnettiConProvider()) << conn.UltimoErrore();
        SorgenteConnessione sorgente(conn);
        const auto tabelle = sorgente.Tabelle();
        EXPECT_NE(std::find(tabelle.begin(), tabelle.end(), "legami_generici"), tabelle.end());
        // An unknown table gives an empty optional; a name carrying SQL is refused with
        // invalid_argument.
        EXPECT_FALSE(sorgente.Tabella("nessuna"));
        EXPECT_THROW(sorgente.Tabella("composti; drop table composti"), std::invalid_argument);
        e = ConvertiInSQLite(sorgente, destinazione_);
    }
    ImpostaIniConnessione(nullptr);
    ASSERT_TRUE(e.Riuscito()) << e.Testo();
    AttendiUguali();
}

// The generator names the cases "Sqlite" and "Odbc".
INSTANTIATE_TEST_SUITE_P(SqliteEOdbc, CopiaDaConnessione, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Odbc" : "Sqlite"; });

TEST_F(Copia, AnAccessFileIsReadThroughMdbTools) {
    RICHIEDI_FILE_ACCESS(kNwind);
    // The sample file holds no list tables: every table is skipped and the new
    // list keeps its own options row.
    const EsitoConversione e = ConvertiInSQLite("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + kNwind, destinazione_);
    ASSERT_TRUE(e.Riuscito()) << e.Testo();
    // Every table is marked not present, so nothing from the sample is copied.
    for (const auto& t : e.tabelle) EXPECT_FALSE(t.presente) << t.tabella;
    Db b = ApriDb(destinazione_);
    EXPECT_EQ(LeggiVersioneTabelle(b.get()), 23);
    // The freshly created list's own options row is what remains.
    EXPECT_EQ(Uno(b.get(), "select IdxPrimaria from opzioni"), "1");
}

TEST(CopiaTabella, ReadsTheSourceThroughTheGenericTableCopy) {
    // The copy of one table with the columns as they are, as the snapshot makes it.
    const sorvi::prova::CartellaProva cartella;
    const std::string file = cartella.File("x.sqlite");
    {
        sqlite3* grezzo = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &grezzo), SQLITE_OK);
        Db db(grezzo);
        Esegui(db.get(), "create table \"Tabella Strana\" (\"Nome Lungo\" varchar(40), n int, b bit, primary key (n));"
                         "insert into \"Tabella Strana\" values ('über', 1, 1), (NULL, 2, 0)");
    }
    SorgenteSQLite sorgente(file);
    // The name is found without regard to case and returned as the source spells it.
    const auto t = sorgente.Tabella("tabella strana");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->nome, "Tabella Strana");
    EXPECT_EQ(t->chiave, std::vector<std::string>{"n"});
    // Every name is quoted, int becomes INTEGER, the varchar length and BIT stay, and the key is
    // carried over.
    EXPECT_EQ(CreazioneTabellaSorgente(*t),
              "CREATE TABLE \"Tabella Strana\" (\"Nome Lungo\" VARCHAR(40), \"n\" INTEGER, \"b\" BIT, PRIMARY KEY (\"n\"))");
    sqlite3* grezzo = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &grezzo), SQLITE_OK);
    Db mem(grezzo);
    Esegui(mem.get(), CreazioneTabellaSorgente(*t));
    EsitoTabella esito;
    // The copy into an in-memory database shows the table copy needs only a handle and a table
    // name.
    CopiaTabella(sorgente, *t, mem.get(), t->nome, esito);
    EXPECT_EQ(esito.copiate, 2);
    EXPECT_FALSE(esito.Fallita());
    EXPECT_EQ(Uno(mem.get(), "select \"Nome Lungo\" from \"Tabella Strana\" where n = 1"), "über");
}

// A source another writer holds is waited on as the connection layer waits on
// a list: the copy goes through once the writer lets go.
TEST_F(Copia, ASourceAnotherWriterHoldsIsWaitedOn) {
    Db altro = ApriDb(sorgente_);
    // The exclusive transaction holds the file, so the copy has to wait to read it.
    Esegui(altro.get(), "BEGIN EXCLUSIVE; update composti set Vis = 0");
    std::vector<int> attese;
    // The hook takes the place of the connection layer's wait and records each delay; on the third
    // it rolls back, freeing the file.
    ImpostaAttesaConnessione([&](int ms) {
        attese.push_back(ms);
        if (attese.size() == 3) Esegui(altro.get(), "ROLLBACK");
    });
    const EsitoConversione e = ConvertiInSQLite("Provider=sqlite;Database=" + sorgente_, destinazione_);
    // The hook is cleared before the checks, so later tests wait normally.
    ImpostaAttesaConnessione(nullptr);
    ASSERT_TRUE(e.Riuscito()) << e.Testo();
    // Exactly three waits: the copy went through as soon as the writer let go and waited no more.
    EXPECT_EQ(attese.size(), 3u);
    // The writer is closed before AttendiUguali, whose source changes would otherwise meet its
    // lock.
    altro.reset();
    AttendiUguali();
}

// Another writer that, once the copy has passed a given table, adds a compound
// with its link in one transaction as soon as the source lets it.
class ScrittoreDurante : public IAvanzamento {
public:
    // Once the counted steps reach dopo_, each step tries to add NUOVO to composti and legami in
    // one transaction until that succeeds.
    ScrittoreDurante(sqlite3* db, int dopo) : db_(db), dopo_(dopo) {}
    void Inizia(int, const std::string&) override {}
    void Passo(int quanti) override {
        passi_ += quanti;
        if (!scritto_ && passi_ >= dopo_)
            scritto_ = sqlite3_exec(db_, "BEGIN; "
                                         "create temp table c as select * from composti where Codice = 'ART1'; "
                                         "update c set Codice = 'NUOVO'; insert into composti select * from c; "
                                         "create temp table l as select * from legami where Codice = 'ART1'; "
                                         "update l set Codice = 'NUOVO'; insert into legami select * from l; "
                                         "drop table c; drop table l; COMMIT",
                                    nullptr, nullptr, nullptr) == SQLITE_OK;
        // If the transaction began but did not commit, for example because the source was busy, it
        // is rolled back so no half write lingers and the next step can retry.
        if (!scritto_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Posizione(int) override {}
    void Fine() override {}

private:
    sqlite3* db_;
    int dopo_, passi_ = 0;
    bool scritto_ = false;
};

// The copy is one moment of the source: a writer's compound is in the copy
// with its links or not at all.
TEST_F(Copia, AWriterDuringTheCopyIsWhollyInItOrNot) {
    // The writer has to strike between composti and legami, so composti must come first in the
    // copy order.
    const auto& tabelle = TabelleCopiate();
    const auto composti = std::find(tabelle.begin(), tabelle.end(), "composti");
    ASSERT_LT(composti, std::find(tabelle.begin(), tabelle.end(), "legami"));
    Db altro = ApriDb(sorgente_);
    // dopo is composti's index plus 1, so writing starts once composti's step has been counted:
    // with composti at index 4 it starts at step 5.
    ScrittoreDurante scrittore(altro.get(), static_cast<int>(composti - tabelle.begin()) + 1);
    const EsitoConversione e = ConvertiInSQLite("Provider=sqlite;Database=" + sorgente_, destinazione_, scrittore);
    ASSERT_TRUE(e.Riuscito()) << e.Testo();
    Db b = ApriDb(destinazione_);
    // Both counts are zero or both are not: NUOVO is in the copy with its link or not at all.
    EXPECT_EQ(Uno(b.get(), "select count(*) from legami where Codice = 'NUOVO'") == "0",
              Uno(b.get(), "select count(*) from composti where Codice = 'NUOVO'") == "0");
}

// An auxiliary list kept in the same file under a name prefix travels with
// the list, each of its tables as its own table in the copy's report.
TEST_F(Copia, AnAuxiliaryListsPrefixedTablesAreCopiedToo) {
    // Each auxiliary table reuses the list table's stored CREATE with the bracketed name swapped,
    // so it has the same columns and keys.
    const std::vector<std::string> prefissate = {"opzioni", "gruppi", "caratt",  "valori",
                                                 "legami",  "ragni",  "ragni2", "OrdineCodici"};
    {
        Db a = ApriDb(sorgente_);
        for (const auto& t : prefissate) {
            std::string sql = Uno(a.get(), "select sql from sqlite_master where name = '" + t + "'");
            sql.replace(sql.find("[" + t + "]"), t.size() + 2, "[Aux_" + t + "]");
            Esegui(a.get(), sql);
            Esegui(a.get(), "insert into Aux_" + t + " select * from " + t);
        }
        // The auxiliary contents differ from the main ones, so a copy that mixed the two would
        // fail the comparison.
        Esegui(a.get(), "update Aux_valori set Descrizione = 'aux ' || Descrizione; delete from Aux_legami where Codice = 'ART1'");
        Esegui(a.get(), "update Aux_opzioni set PathRec = '21'");
    }
    const EsitoConversione e = ConvertiInSQLite("Provider=sqlite;Database=" + sorgente_, destinazione_);
    ASSERT_TRUE(e.Riuscito()) << e.Testo();
    // Each prefixed table gets its own report on top of the list's tables.
    EXPECT_EQ(e.tabelle.size(), TabelleCopiate().size() + prefissate.size());
    AttendiUguali();
    Db a = ApriDb(sorgente_), b = ApriDb(destinazione_);
    for (const auto& t : prefissate) {
        SCOPED_TRACE(t);
        ASSERT_NE(Rapporto(e, "Aux_" + t), nullptr);
        EXPECT_EQ(Rapporto(e, "Aux_" + t)->copiate, static_cast<std::int64_t>(Contenuto(a.get(), "Aux_" + t).size()));
        EXPECT_EQ(Contenuto(b.get(), "Aux_" + t), Contenuto(a.get(), "Aux_" + t));
    }
    EXPECT_EQ(LeggiVersioneTabelle(b.get(), "Aux_"), 21);  // an auxiliary list keeps its own version
    // Its tables are read as the list's own are: the same indexes.
    EXPECT_EQ(Uno(b.get(), "select count(*) from sqlite_master where type = 'index' and tbl_name = 'Aux_legami' "
                           "and sql like '%CodValori%'"),
              "1");
}

TEST_F(Copia, APrefixedTableThatCannotBeCopiedIsNamedInTheOutcome) {
    {
        Db a = ApriDb(sorgente_);
        // Aux_valori has the prefix but not the columns of valori, so its copy fails.
        Esegui(a.get(), "create table Aux_valori (x int, y int); insert into Aux_valori values (1, 2)");
    }
    const EsitoConversione e = ConvertiInSQLite("Provider=sqlite;Database=" + sorgente_, destinazione_);
    EXPECT_TRUE(e.creato);
    EXPECT_FALSE(e.Riuscito());
    const auto fallite = e.Fallite();
    ASSERT_EQ(fallite.size(), 1u) << e.Testo();
    EXPECT_EQ(fallite[0].tabella, "Aux_valori");
    EXPECT_NE(e.Testo().find("Aux_valori"), std::string::npos) << e.Testo();
    // The failing auxiliary table leaves the list's own tables copied in full.
    AttendiUguali();
}
