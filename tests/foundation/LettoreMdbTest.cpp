// The Access reader on sample files, checked against MDB Tools' own readers
// (the ones its mdb-export program uses), and the read-only snapshot.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

// glib first: mdbtools.h would otherwise include it inside its extern "C" block.
#include <glib.h>
#include <mdbtools.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/mdb/LettoreMdb.h"
#include "tests/support/CartellaProva.h"
#include "tests/support/FixtureAccess.h"
#include "foundation/QrBackend.h"
#include "foundation/UnitQrListino.h"

namespace fs = std::filesystem;
using namespace sorvi;

namespace {

// Paths of the sample files. Each test names the files it needs with RICHIEDI_FILE_ACCESS before
// opening them.
const std::string kNwind = sorvi::test::FileAccess("nwind.mdb");
const std::string kDate = sorvi::test::FileAccess("DateTestDatabase.mdb");

// Voci lists only the entry names in the folder, in whatever order directory_iterator yields them.
class Cartella : public sorvi::prova::CartellaProva {
public:
    std::vector<std::string> Voci() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(Percorso())) v.push_back(e.path().filename().string());
        return v;
    }
};

// Every row of some columns of a table, through the reader under test.
std::vector<std::vector<Variant>> Leggi(LettoreMdb& mdb, const std::string& tabella,
                                        const std::vector<std::string>& colonne) {
    // riga is reused for every row and copied into righe on each successful Prossima. The reader
    // is destroyed when Leggi returns, which frees the reader slot for the next call (see
    // OneReaderAtATime).
    std::vector<std::vector<Variant>> righe;
    auto lettore = mdb.Righe(tabella, colonne);
    std::vector<Variant> riga;
    while (lettore->Prossima(riga)) righe.push_back(riga);
    return righe;
}

// The names come in the table's column order, which is the order Leggi then returns values in.
std::vector<std::string> NomiColonne(LettoreMdb& mdb, const std::string& tabella) {
    std::vector<std::string> nomi;
    const auto t = mdb.Tabella(tabella);
    for (const auto& c : t->colonne) nomi.push_back(c.nome);
    return nomi;
}

// MDB Tools' own reading of one column: OLE values through mdb_ole_read_full,
// any other through its bound text (null and empty both "").
std::vector<Blob> LeggiConMdbTools(const std::string& file, const std::string& tabella, const std::string& colonna) {
    // On an open failure the result is an empty vector, which the callers' size checks then
    // report.
    std::vector<Blob> valori;
    MdbHandle* mdb = mdb_open(file.c_str(), MDB_NOFLAGS);
    if (!mdb) return valori;
    // The bind size equals the buffer size, so long memo texts are bound whole rather than cut at
    // a smaller default.
    mdb_set_bind_size(mdb, 200000);
    // The catalog must be read before a table can be looked up by name.
    mdb_read_catalog(mdb, MDB_TABLE);
    // The table name is copied because the lookup takes a non-const char pointer.
    std::string nome = tabella;
    MdbTableDef* t = mdb_read_table_by_name(mdb, nome.data(), MDB_TABLE);
    mdb_read_columns(t);
    mdb_rewind_table(t);
    std::vector<char> buffer(200000);
    int lunghezza = 0;
    MdbColumn* col = nullptr;
    // Columns are bound with 1-based numbers, hence c + 1. lunghezza receives each fetched row's
    // length for the bound column.
    for (unsigned c = 0; c < t->num_cols; ++c) {
        auto* k = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
        if (colonna == k->name) {
            col = k;
            mdb_bind_column(t, static_cast<int>(c + 1), buffer.data(), &lunghezza);
        }
    }
    // If no column has the name, col stays null and no row is read, giving an empty result.
    while (col && mdb_fetch_row(t)) {
        if (col->col_type == MDB_OLE) {
            std::size_t n = 0;
            // A zero bound length means a null or empty OLE value, so the full read is skipped and
            // an empty blob is stored.
            void* v = lunghezza ? mdb_ole_read_full(mdb, col, &n) : nullptr;
            const auto* p = static_cast<const std::uint8_t*>(v);
            valori.emplace_back(p, p + (v ? n : 0));
            // The full OLE read hands back memory the caller frees, and freeing null is harmless.
            std::free(v);
        } else {
            // A null text and an empty text both give length 0 and so the same empty blob.
            valori.emplace_back(buffer.data(), buffer.data() + lunghezza);
        }
    }
    mdb_free_tabledef(t);
    mdb_close(mdb);
    return valori;
}

// This reads a little-endian 32-bit value. The top byte is cast to unsigned before the shift, so a
// byte of 0x80 or more cannot overflow an int. For example, bytes 10 27 00 00 give 0x2710 = 10000.
std::uint32_t Le32(const Blob& b, std::size_t i) {
    return b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<std::uint32_t>(b[i + 3]) << 24;
}

// The value of `colonna` in the row whose `chiave` column holds `valore`.
std::optional<Variant> Cerca(LettoreMdb& mdb, const std::string& tabella, const std::string& chiave,
                             const Variant& valore, const std::string& colonna) {
    // This returns the first row whose key matches, or nullopt when no row does.
    for (const auto& r : Leggi(mdb, tabella, {chiave, colonna}))
        if (r[0] == valore) return r[1];
    return std::nullopt;
}

}  // namespace

TEST(LettoreMdb, ListsTheUserTablesWithRowCountsAndKeys) {
    RICHIEDI_FILE_ACCESS(kNwind);
    LettoreMdb mdb(kNwind);
    struct Caso {
        std::string tabella;
        std::size_t righe;
        std::vector<std::string> chiave;
    };
    const std::vector<Caso> casi = {
        {"Order Details", 2155, {"OrderID", "ProductID"}}, {"Orders", 830, {"OrderID"}},
        {"Products", 77, {"ProductID"}},                   {"Shippers", 3, {"ShipperID"}},
        {"Categories", 8, {"CategoryID"}},                 {"Customers", 91, {"CustomerID"}},
        {"Employees", 9, {"EmployeeID"}},                  {"Suppliers", 29, {"SupplierID"}},
        {"Umsätze", 830, {"OrderID"}},
    };
    const std::vector<std::string> tabelle = mdb.Tabelle();
    // Equal sizes plus each case being found means the list is exactly these nine tables.
    ASSERT_EQ(tabelle.size(), casi.size());  // no system table
    for (const auto& c : casi) {
        SCOPED_TRACE(c.tabella);
        EXPECT_NE(std::find(tabelle.begin(), tabelle.end(), c.tabella), tabelle.end());
        const auto t = mdb.Tabella(c.tabella);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->chiave, c.chiave);
        EXPECT_EQ(Leggi(mdb, c.tabella, NomiColonne(mdb, c.tabella)).size(), c.righe);
    }
    // The lookup ignores case but returns the name as stored.
    EXPECT_EQ(mdb.Tabella("order details")->nome, "Order Details");  // without regard to case
    EXPECT_FALSE(mdb.Tabella("MSysObjects"));
    EXPECT_FALSE(mdb.Tabella("composti"));
}

TEST(LettoreMdb, ColumnKindsFollowTheAccessTypes) {
    RICHIEDI_FILE_ACCESS(kNwind);
    RICHIEDI_FILE_ACCESS(kDate);
    LettoreMdb mdb(kNwind);
    const auto t = mdb.Tabella("Employees");
    ASSERT_TRUE(t);
    std::map<std::string, ColonnaSorgente> per;
    for (const auto& c : t->colonne) per[c.nome] = c;
    EXPECT_EQ(per["EmployeeID"].tipo, TipoColonnaSorgente::Intero);
    EXPECT_EQ(per["LastName"].tipo, TipoColonnaSorgente::Testo);
    EXPECT_EQ(per["LastName"].lunghezza, 20);
    EXPECT_EQ(per["BirthDate"].tipo, TipoColonnaSorgente::DataOra);
    EXPECT_EQ(per["Photo"].tipo, TipoColonnaSorgente::Binario);
    EXPECT_EQ(per["Notes"].tipo, TipoColonnaSorgente::Memo);
    const auto p = mdb.Tabella("Products");
    // Positions 5 and 9 are column positions in the Products table, not names.
    EXPECT_EQ(p->colonne.at(5).tipo, TipoColonnaSorgente::Reale);     // UnitPrice, currency
    EXPECT_EQ(p->colonne.at(9).tipo, TipoColonnaSorgente::Booleano);  // Discontinued
    // A newer file counts text lengths in characters, not bytes.
    LettoreMdb date(kDate);
    // 255 is the length in characters for this file, where a byte count would differ.
    EXPECT_EQ(date.Tabella("DateTest")->colonne.at(5).lunghezza, 255);
}

TEST(LettoreMdb, ReadsNumbersBooleansNullsAndAccentedTexts) {
    RICHIEDI_FILE_ACCESS(kNwind);
    LettoreMdb mdb(kNwind);
    struct Caso {
        std::string tabella, chiave;
        Variant valoreChiave;
        std::string colonna;
        Variant atteso;
    };
    const std::vector<Caso> casi = {
        {"Products", "ProductID", 1, "ProductName", "Chai"},
        {"Products", "ProductID", 1, "UnitPrice", 18.0},  // currency
        {"Products", "ProductID", 1, "UnitsInStock", 39},  // integer
        {"Products", "ProductID", 1, "Discontinued", false},
        {"Products", "ProductID", 5, "Discontinued", true},
        {"Customers", "CustomerID", "ALFKI", "Region", Variant()},
        {"Customers", "CustomerID", "ANATR", "City", "México D.F."},
        {"Customers", "CustomerID", "MEREP", "CompanyName", "Mère Paillarde"},
        {"Customers", "CustomerID", "MEREP", "City", "Montréal"},
        {"Orders", "OrderID", 10330, "ShipAddress", "Carrera 52 con Ave. Bolívar #65-98 Llano Largo"},
        {"Orders", "OrderID", 10330, "Freight", 12.75},
        {"Umsätze", "OrderID", 10331, "ShipName", "Bon app'"},
        {"Shippers", "ShipperID", 3, "CompanyName", "Federal Shipping"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.tabella + "." + c.colonna);
        const auto v = Cerca(mdb, c.tabella, c.chiave, c.valoreChiave, c.colonna);
        ASSERT_TRUE(v);
        // On failure the value is printed as text to show what was read.
        EXPECT_EQ(*v, c.atteso) << v->AsString();
    }
    // Single-precision discounts read as their decimal value.
    bool visto = false;
    // A single-precision 0.15 widened directly to double would be 0.15000000596..., so equality
    // with Variant(0.15) checks that the reader rounds to the decimal value.
    for (const auto& r : Leggi(mdb, "Order Details", {"OrderID", "ProductID", "Discount"}))
        if (r[0] == Variant(10250) && r[1] == Variant(51)) {
            EXPECT_EQ(r[2], Variant(0.15));
            visto = true;
        }
    EXPECT_TRUE(visto);
}

TEST(LettoreMdb, TextsAndMemosMatchMdbToolsForEveryRow) {
    RICHIEDI_FILE_ACCESS(kNwind);
    LettoreMdb mdb(kNwind);
    struct Caso {
        std::string tabella, colonna;
    };
    for (const Caso& c : std::vector<Caso>{{"Employees", "Notes"},
                                           {"Employees", "Address"},
                                           {"Categories", "Description"},
                                           {"Customers", "CompanyName"},
                                           {"Suppliers", "HomePage"},
                                           {"Orders", "ShipCity"}}) {
        SCOPED_TRACE(c.tabella + "." + c.colonna);
        // The expected values come from MDB Tools in the same row order as the reader under test,
        // so rows compare by index.
        const auto attesi = LeggiConMdbTools(kNwind, c.tabella, c.colonna);
        const auto letti = Leggi(mdb, c.tabella, {c.colonna});
        ASSERT_EQ(letti.size(), attesi.size());
        // A non-empty result keeps two empty readings from passing without checking anything.
        ASSERT_FALSE(letti.empty());
        for (std::size_t i = 0; i < letti.size(); ++i) {
            const std::string atteso(attesi[i].begin(), attesi[i].end());
            // A null becomes "" to match how the MDB Tools binding reports nulls.
            EXPECT_EQ(letti[i][0].IsNull() ? std::string() : letti[i][0].Testo(), atteso) << "row " << i;
        }
    }
    // A memo longer than a text column and than one page is read whole.
    const auto note = Leggi(mdb, "Employees", {"LastName", "Notes"});
    // rfind with position 0 is a starts-with test on the first employee's notes.
    EXPECT_EQ(note[0][1].Testo().rfind("Education includes a BA in psychology from Colorado State University", 0), 0u);
}

TEST(LettoreMdb, PicturesAreReadByteForByte) {
    RICHIEDI_FILE_ACCESS(kNwind);
    LettoreMdb mdb(kNwind);
    struct Caso {
        std::string tabella, colonna;
        std::size_t righe;
    };
    for (const Caso& c : std::vector<Caso>{{"Categories", "Picture", 8}, {"Employees", "Photo", 9}}) {
        SCOPED_TRACE(c.tabella);
        const auto attesi = LeggiConMdbTools(kNwind, c.tabella, c.colonna);
        const auto letti = Leggi(mdb, c.tabella, {c.colonna});
        ASSERT_EQ(letti.size(), c.righe);
        ASSERT_EQ(attesi.size(), c.righe);
        for (std::size_t i = 0; i < letti.size(); ++i) {
            const Blob& b = letti[i][0].Bytes();
            EXPECT_EQ(b, attesi[i]) << "row " << i;
            // An OLE package (signature 0x1C15, 47-byte head) around a whole
            // bitmap, followed by the package's short trailer.
            ASSERT_GT(b.size(), 100u);
            // The signature 0x1C15 is stored little-endian, so byte 0 is 0x15.
            EXPECT_EQ(b[0], 0x15);
            EXPECT_EQ(b[1], 0x1C);
            EXPECT_EQ(b[78], 'B');
            EXPECT_EQ(b[79], 'M');
            // The 32-bit field after "BM" gives the bitmap's size, so fine is where the bitmap
            // ends. The trailer after it must be 20 to 24 bytes long.
            const std::size_t fine = 78 + Le32(b, 80);
            EXPECT_LE(fine + 20, b.size());
            EXPECT_GE(fine + 24, b.size());
        }
    }
    EXPECT_EQ(Leggi(mdb, "Categories", {"Picture"})[0][0].Bytes().size(), 10746u);
}

TEST(LettoreMdb, ReadsDatesAsDaysSince1899) {
    RICHIEDI_FILE_ACCESS(kDate);
    LettoreMdb mdb(kDate);
    // Rows are taken by position, assuming the reader returns them in IDCol order. Only ids 1 to 4
    // are checked for dates, and row 6 is checked for its memo.
    const auto righe = Leggi(mdb, "DateTest", {"IDCol", "DateTimeCol", "DateCol", "TimeCol", "LongTextCol"});
    ASSERT_EQ(righe.size(), 6u);
    struct Caso {
        int id;
        double dataOra, data, ora;
    };
    const std::vector<Caso> casi = {
        {1, 44532, 44532, 44532},               // 2021-12-02
        {2, 2958101, 2958101, 2958101},         // 9999-01-01
        {3, -728, -363, 2},                     // 1898, 1899, 1900
        {4, -463126, -462760, -462395},         // 632, 633, 634
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.id);
        const auto& r = righe.at(static_cast<std::size_t>(c.id - 1));
        EXPECT_EQ(r[0], Variant(c.id));
        // Negative day counts fall before the zero point, and the time-only column also carries a
        // day count.
        EXPECT_EQ(r[1], Variant(DataOra{c.dataOra}));
        EXPECT_EQ(r[2], Variant(DataOra{c.data}));
        EXPECT_EQ(r[3], Variant(DataOra{c.ora}));
    }
    EXPECT_EQ(righe[0][4], Variant("Hello"));
    EXPECT_NE(righe[5][4].Testo().find("New line"), std::string::npos);
    EXPECT_NE(righe[5][4].Testo().find('\n'), std::string::npos);  // a line break inside a memo
}

TEST(LettoreMdb, OneReaderAtATime) {
    RICHIEDI_FILE_ACCESS(kNwind);
    LettoreMdb mdb(kNwind);
    // While this reader is alive, both Righe and Tabella throw logic_error. After reset the file
    // can be read again.
    auto lettore = mdb.Righe("Shippers", {"ShipperID"});
    EXPECT_THROW(mdb.Righe("Orders", {"OrderID"}), std::logic_error);
    EXPECT_THROW(mdb.Tabella("Orders"), std::logic_error);
    lettore.reset();
    EXPECT_EQ(Leggi(mdb, "Shippers", {"CompanyName"}).size(), 3u);
    // An unknown column or table is an invalid_argument, not a logic_error.
    EXPECT_THROW(mdb.Righe("Shippers", {"NoSuchColumn"}), std::invalid_argument);
    EXPECT_THROW(mdb.Righe("NoSuchTable", {"ShipperID"}), std::invalid_argument);
}

// Reads every row of every table of the file.
void LeggiTutto(const std::string& file) {
    // Reading every table means errors can surface at opening, in the catalog or in the data
    // pages.
    LettoreMdb mdb(file);
    for (const auto& t : mdb.Tabelle()) Leggi(mdb, t, NomiColonne(mdb, t));
}

TEST(LettoreMdb, MissingOrDamagedFilesGiveAClearError) {
    RICHIEDI_FILE_ACCESS(kNwind);
    Cartella c;
    {
        std::ofstream(c.File("testo.mdb")) << "questo non è un archivio Access";
    }
    {
        // The first pages only: the catalog or the data pages are cut off.
        std::ifstream in(kNwind, std::ios::binary);
        // The copy keeps the first 96 KiB. gcount is used for the write so a shorter read still
        // writes only what was read.
        std::vector<char> inizio(96 * 1024);
        in.read(inizio.data(), static_cast<std::streamsize>(inizio.size()));
        std::ofstream(c.File("tronco.mdb"), std::ios::binary).write(inizio.data(), in.gcount());
    }
    // A folder with an .mdb name must give its own message.
    fs::create_directory(c.File("cartella.mdb"));
    struct Caso {
        std::string file, contiene;
    };
    for (const Caso& k : std::vector<Caso>{{c.File("manca.mdb"), "non esiste"},
                                           {c.File("testo.mdb"), "non è un archivio Access"},
                                           {c.File("cartella.mdb"), "non è un file Access"},
                                           {c.File("tronco.mdb"), ""}}) {
        SCOPED_TRACE(k.file);
        try {
            LeggiTutto(k.file);
            // Any exception other than ErroreAccess escapes the try and fails the test.
            ADD_FAILURE() << "no error";
        } catch (const ErroreAccess& e) {
            EXPECT_NE(std::string(e.what()).find(k.file), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(k.contiene), std::string::npos) << e.what();
        }
    }
}

TEST(SnapshotAccess, HoldsEveryTableForTheConnectionLayer) {
    RICHIEDI_FILE_ACCESS(kNwind);
    Cartella c;
    const std::string snap = CreaSnapshotAccess(kNwind, c.Percorso());
    ASSERT_EQ(fs::path(snap).parent_path(), fs::path(c.Percorso()));
    struct stat st {};
    ASSERT_EQ(::stat(snap.c_str(), &st), 0);
    // The snapshot is read-only for its owner and closed to everyone else.
    EXPECT_EQ(st.st_mode & 0777, 0400u);

    TBraskConnection conn(true);
    conn.SetConnectionString("Provider=sqlite;Database=" + snap);
    ASSERT_TRUE(conn.ConnettiConProvider());
    auto q = conn.GetQuery();
    LettoreMdb mdb(kNwind);
    for (const auto& t : mdb.Tabelle()) {
        SCOPED_TRACE(t);
        q->Close();
        // The table name is double-quoted so names with spaces or accents such as "Order Details"
        // and "Umsätze" work in SQL.
        q->SQL()->SetText("select count(*) from \"" + t + "\"");
        q->Open();
        // The snapshot's count for each table must equal the number of rows the reader returns.
        EXPECT_EQ(q->DataSet()->Valore(0, 0).AsInteger(),
                  static_cast<std::int64_t>(Leggi(mdb, t, NomiColonne(mdb, t)).size()));
    }
    // Values come back with their kinds: dates, booleans, pictures, texts.
    q->Close();
    q->SQL()->SetText("select OrderDate, ShipCity from Orders where OrderID = 10332");
    q->Open();
    // The date must come back equal to the reader's own value for the same row.
    EXPECT_EQ(q->GetFieldValue("OrderDate"), *Cerca(mdb, "Orders", "OrderID", 10332, "OrderDate"));
    EXPECT_EQ(q->GetFieldValue("ShipCity"), Variant("Montréal"));
    q->Close();
    q->SQL()->SetText("select Discontinued, UnitPrice from Products where ProductID = 5");
    q->Open();
    EXPECT_EQ(q->GetFieldValue("Discontinued"), Variant(true));
    EXPECT_EQ(q->GetFieldValue("UnitPrice").AsFloat(), 21.35);
    q->Close();
    q->SQL()->SetText("select Picture from Categories where CategoryID = 3");
    q->Open();
    EXPECT_EQ(q->GetFieldValue("Picture"), *Cerca(mdb, "Categories", "CategoryID", 3, "Picture"));
    // The composite primary key survives the snapshot in column order.
    EXPECT_EQ(conn.Backend()->ChiavePrimaria("Order Details"), (std::vector<std::string>{"OrderID", "ProductID"}));
}

TEST(SnapshotAccess, KeepsDatesBeforeAndAfterTheUsualRange) {
    RICHIEDI_FILE_ACCESS(kDate);
    Cartella c;
    const std::string snap = CreaSnapshotAccess(kDate, c.Percorso());
    TBraskConnection conn(true);
    conn.SetConnectionString("Provider=sqlite;Database=" + snap);
    ASSERT_TRUE(conn.ConnettiConProvider());
    auto q = conn.GetQuery();
    // order by IDCol lines the rows up with the reader's rows by index.
    q->SQL()->SetText("select IDCol, DateTimeCol, DateCol, TimeCol from DateTest order by IDCol");
    q->Open();
    LettoreMdb mdb(kDate);
    const auto attese = Leggi(mdb, "DateTest", {"IDCol", "DateTimeCol", "DateCol", "TimeCol"});
    ASSERT_EQ(q->RecordCount(), static_cast<int>(attese.size()));
    for (int r = 0; r < q->RecordCount(); ++r)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(q->DataSet()->Valore(r, k), attese[r][k]) << r << "," << k;
}

TEST(SnapshotAccess, GoesToThePrivateTemporaryFolderByDefault) {
    RICHIEDI_FILE_ACCESS(kDate);
    Cartella c;
    // TMPDIR is saved and restored before any assertion that could end the test early, so later
    // tests see the original value.
    const char* prima = std::getenv("TMPDIR");
    const std::optional<std::string> tenuto = prima ? std::optional<std::string>(prima) : std::nullopt;
    ::setenv("TMPDIR", c.Percorso().c_str(), 1);
    std::string snap;
    EXPECT_NO_THROW(snap = CreaSnapshotAccess(kDate));
    if (tenuto)
        ::setenv("TMPDIR", tenuto->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    // The default folder is a per-user folder under TMPDIR, created with mode 0700.
    const std::string privata = c.Percorso() + "/sorvi-" + std::to_string(::getuid());
    EXPECT_EQ(fs::path(snap).parent_path(), fs::path(privata));
    struct stat st {};
    ASSERT_EQ(::stat(privata.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Two snapshots of one file never share a name.
    EXPECT_NE(CreaSnapshotAccess(kDate, privata), snap);
}

TEST(SnapshotAccess, AMissingOrDamagedFileLeavesNothing) {
    Cartella c;
    {
        // 5000 bytes of 'x' make a file that exists but is not a valid archive.
        std::ofstream(c.File("rotto.mdb")) << std::string(5000, 'x');
    }
    fs::create_directory(c.File("out"));
    EXPECT_THROW(CreaSnapshotAccess(c.File("manca.mdb"), c.File("out")), ErroreAccess);
    EXPECT_THROW(CreaSnapshotAccess(c.File("rotto.mdb"), c.File("out")), ErroreAccess);
    // The output folder must stay empty, so a failed snapshot leaves no partial file behind.
    EXPECT_TRUE(fs::is_empty(c.File("out")));
}
