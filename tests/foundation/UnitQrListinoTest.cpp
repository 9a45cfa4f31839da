// Password fields, provider replacement, aliases, masking and the statement
// text helpers: pure text functions.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "foundation/QrTestoSql.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "platform/IniFile.h"
#include "platform/Registro.h"
#include "tests/support/CartellaProva.h"

namespace fs = std::filesystem;
using namespace sorvi;

namespace {

// Base constructs first, so the temporary folder already exists when dir is initialised from
// Percorso().
struct CartellaTemp : sorvi::prova::CartellaProva {
    const std::string dir = Percorso();
};

// The registry stand-in pointed at a file of the test's own.
struct RegistroDiProva {
    // Declared as a member so the folder exists before the constructor body points the registry
    // file into it, and it outlives the destructor body that resets the registry file to "".
    CartellaTemp tmp;
    RegistroDiProva() { ImpostaFileRegistro(tmp.dir + "/registry.ini"); }
    ~RegistroDiProva() { ImpostaFileRegistro(""); }
};

}  // namespace

// Specchia reflects letters and digits within their own range (a↔z, A↔Z, 0↔9), keeps other
// characters and is its own inverse; Decripta yields "" for blank input.
TEST(Scrambler, MirrorShiftAndDecrypt) {
    EXPECT_EQ(Specchia("abc"), "zyx");
    EXPECT_EQ(Specchia("AZ09-è"), "ZA90-è");
    EXPECT_EQ(Specchia(Specchia("Pass w0rd!")), "Pass w0rd!");
    EXPECT_EQ(Specchia("   "), "   ");
    EXPECT_EQ(Specchia(""), "");
    EXPECT_EQ(Decripta("abc"), "zxv");
    EXPECT_EQ(Decripta("A1-b2"), "Z7-y6");
    EXPECT_EQ(Decripta("  "), "");

    struct Caso {
        char c;
        int n;
        char atteso;
        bool cambiato;
    };
    const Caso casi[] = {{'Z', 1, 'A', true},  {'A', -1, 'Z', true}, {'0', -1, '9', true}, {'a', 27, 'b', true},
                         {'9', -23, '6', true}, {'-', 3, '-', false}, {'c', 0, 'c', true}};
    for (const auto& c : casi) {
        // Starts as the opposite of the expected flag, so each case proves Sposta writes cambiato
        // whether it sets it true or false.
        bool cambiato = !c.cambiato;
        // Shifts wrap within their range: 'a'+27 wraps once past 26 to 'b', and '9'-23 on ten
        // digits is '9'-3, giving '6'; '-' stays as is and reports no change.
        EXPECT_EQ(Sposta(c.c, c.n, cambiato), c.atteso) << c.c << c.n;
        EXPECT_EQ(cambiato, c.cambiato) << c.c << c.n;
    }
}

TEST(Password, FieldTable) {
    // Gives the "***" cases a registry of their own, empty until PSW is written below.
    RegistroDiProva reg;
    const std::string lunga = "abcdefghijklmnopqrstuvwxyz0123456789";
    struct Caso {
        const char* conn;
        std::string atteso;
    };
    const Caso casi[] = {
        {"Provider=SQLOLEDB;Password=*abc*;User ID=sa", "Provider=SQLOLEDB;Password=zyx;User ID=sa"},
        {"Data Source=s;Password=*abc*", "Data Source=s;Password=zyx"},  // last field without ";"
        {"Password=*;x=1", "Password=;x=1"},
        {"Password=**;x=1", "Password=;x=1"},
        {"Password=***;x=1", "Password=***;x=1"},  // no registry value
        {"password=plain;x=1", "Password=plain;x=1"},
        {"Password=;x=1", "Password=;x=1"},
        {"Jet OLEDB:Database Password=*abc*;Data Source=c.mdb", "Jet OLEDB:Database Password=zyx;Data Source=c.mdb"},
        {"Provider=sqlite;Database=x", "Provider=sqlite;Database=x"},
        {"Password=*a*;Pwd2 Password=*b*", "Password=z;Pwd2 Password=*b*"},  // only the first
    };
    // A value wrapped in stars is stripped and mirrored, "*" and "**" become empty, "***" is kept
    // when the registry has no value, the key is rewritten as "Password", and only the first such
    // field is touched.
    for (const auto& c : casi) EXPECT_EQ(SostituisciPassword(c.conn), c.atteso) << c.conn;
    // The 36-character value checks that a long password is mirrored in full.
    EXPECT_EQ(SostituisciPassword("Password=*" + lunga + "*;x"), "Password=" + Specchia(lunga) + ";x");

    // Once PSW is set, "***" is replaced by the mirrored registry value, whether or not a field
    // follows it.
    ScriviRegistro("Software\\Brask\\MSDE\\", "PSW", "Segreto9");
    EXPECT_EQ(SostituisciPassword("Provider=SQLOLEDB;Password=***;User ID=sa"),
              "Provider=SQLOLEDB;Password=" + Specchia("Segreto9") + ";User ID=sa");
    EXPECT_EQ(SostituisciPassword("Password=***"), "Password=" + Specchia("Segreto9"));
    ScriviRegistro("Software\\Brask\\MSDE\\", "PSW", lunga);
    EXPECT_EQ(SostituisciPassword("Password=***"), "Password=" + Specchia(lunga));
}

TEST(Password, ScrambledFieldTable) {
    struct Caso {
        const char* conn;
        const char* atteso;
    };
    const Caso casi[] = {
        {"Provider=p;PASSWORDCR=abc;Data=1", "Provider=p;Password=zyx;Data=1"},
        {"Provider=p;PasswordCR2= abc ;Data=1", "Provider=p;Password=zxv;Data=1"},
        {"PASSWORDCR2=A1-b2", "Password=Z7-y6"},
        {"Provider=p;PASSWORDCR", "Provider=p;Password="},
        {"x;PASSWORDCRfoo", "x;Password=foo"},
        {"Provider=p;Password=abc", "Provider=p;Password=abc"},
    };
    // PASSWORDCR values are mirrored, PASSWORDCR2 values are trimmed and passed through Decripta,
    // a missing "=" is tolerated, and the key always becomes "Password"; a plain Password field is
    // left alone.
    for (const auto& c : casi) EXPECT_EQ(SostituisciPasswordCR(c.conn), c.atteso) << c.conn;
}

TEST(Provider, Replacement) {
    // Only the value is replaced; the key keeps its own case, a string without a provider field is
    // unchanged, and an empty value is filled.
    EXPECT_EQ(SostituisciProvider("Provider=XXX;Data Source=s", "SQLNCLI11"), "Provider=SQLNCLI11;Data Source=s");
    EXPECT_EQ(SostituisciProvider("Data Source=s;provider=XXX", "SQLOLEDB"), "Data Source=s;provider=SQLOLEDB");
    EXPECT_EQ(SostituisciProvider("Data Source=s", "SQLOLEDB"), "Data Source=s");
    EXPECT_EQ(SostituisciProvider("PROVIDER=;x=1", "A"), "PROVIDER=A;x=1");
}

TEST(Alias, ConnectionFromAliasValue) {
    RegistroDiProva reg;
    EXPECT_EQ(ConnessioneDaAlias(""), "");
    // An empty provider becomes "Provider=XXX" and the password field is decoded in the same pass.
    EXPECT_EQ(ConnessioneDaAlias("provider=;Data Source=s;Password=*abc*"), "Provider=XXX;Data Source=s;Password=zyx");
    EXPECT_EQ(ConnessioneDaAlias("Provider=SQLOLEDB;PASSWORDCR2=abc;Initial Catalog=l"),
              "Provider=SQLOLEDB;Password=zxv;Initial Catalog=l");

    // The expansion hook rewrites path tokens in the connection; here "%CFG%" becomes "/srv/cfg".
    ImpostaEspandiPercorso([](const std::string& s) {
        std::string r = s;
        if (auto p = r.find("%CFG%"); p != std::string::npos) r.replace(p, 5, "/srv/cfg");
        return r;
    });
    EXPECT_EQ(ConnessioneDaAlias("Provider=sqlite;Database=%CFG%/lista.sqlite"),
              "Provider=sqlite;Database=/srv/cfg/lista.sqlite");
    // A hook that returns an empty string makes the whole connection empty.
    ImpostaEspandiPercorso([](const std::string&) { return std::string(); });
    EXPECT_EQ(ConnessioneDaAlias("provider=;x"), "");
    // Cleared so later tests do not inherit the hook.
    ImpostaEspandiPercorso(nullptr);
}

TEST(Alias, WithoutEngineNothingIsWritten) {
    // Sentinel values show that a failed lookup leaves every output untouched.
    std::string conn = "c", nome = "n", cache = "f";
    bool dulm = false;
    for (int n : {0, 1, 10}) {
        EXPECT_FALSE(GetConnectionListino(n, conn, nome, cache, dulm));
        EXPECT_EQ(conn + nome + cache, "cnf");
        EXPECT_FALSE(dulm);
    }
}

TEST(Password, MaskTable) {
    struct Caso {
        const char* testo;
        const char* atteso;
    };
    const Caso casi[] = {
        {"Provider=a;Password=secret;User ID=u", "Provider=a;Password=***;User ID=u"},
        {"Sorvi csProvider=XXX;Data Source=s;PWD=x", "Sorvi csProvider=XXX;Data Source=s;PWD=***"},
        {"DRIVER={FreeTDS};PWD={a;b}};c};UID=x", "DRIVER={FreeTDS};PWD=***;UID=x"},
        {"Jet OLEDB:Database Password=x;Data Source=c.mdb", "Jet OLEDB:Database Password=***;Data Source=c.mdb"},
        {"PASSWORDCR2=abc;x=1", "PASSWORDCR2=***;x=1"},
        {"Provider=sqlite;Database=/a=b;c", "Provider=sqlite;Database=/a=b;c"},
        {"nessun campo", "nessun campo"},
        {"Password=", "Password=***"},
        // A quote or brace in another value never hides the password after it.
        {"Provider=p;Data Source={srv;Password=segreta;User ID=u", "Provider=p;Data Source={srv;Password=***;User ID=u"},
        {"Data Source=\"a\"\"b;Password=segreta\";x=1", "Data Source=\"a\"\"b;Password=***;x=1"},
        {"Data Source='s;PWD=segreta';x=1", "Data Source='s;PWD=***;x=1"},
        // A password whose quote never closes is masked to the end.
        {"Password=\"abc;Server=x", "Password=***"},
        {"Password= 'a;b' ;Server=x", "Password=***;Server=x"},
    };
    // Password, PWD, the Jet database password and PASSWORDCR2 are masked as "***"; a braced PWD
    // honours "}}" as an escaped brace; quotes or braces in other fields never swallow a later
    // password; an unclosed quote in the password masks to the end.
    for (const auto& c : casi) EXPECT_EQ(MascheraPassword(c.testo), c.atteso) << c.testo;
}

TEST(Provider, OdbcTranslation) {
    CartellaTemp tmp;
    TIniFile ini(tmp.dir + "/sorvi.ini");
    // Connection settings are read from this ini file until reset to nullptr below, before ini is
    // destroyed.
    ImpostaIniConnessione(&ini);
    // "srv,1444" is split into SERVER and PORT, and the FreeTDS driver adds ClientCharset=UTF-8.
    EXPECT_EQ(ConnessioneOdbc("Provider=SQLNCLI11;Data Source=srv,1444;Initial Catalog=db;User ID=sa;Password=p;"),
              "DRIVER=FreeTDS;SERVER=srv;PORT=1444;DATABASE=db;UID=sa;PWD=p;ClientCharset=UTF-8;");
    // SSPI becomes Trusted_Connection=Yes and a quoted catalog containing ";" is braced as {a;b}.
    EXPECT_EQ(ConnessioneOdbc("Provider=SQLOLEDB.1;Integrated Security=SSPI;Data Source=srv\\inst;"
                              "Initial Catalog=\"a;b\";Persist Security Info=False"),
              "DRIVER=FreeTDS;SERVER=srv\\inst;DATABASE={a;b};Trusted_Connection=Yes;ClientCharset=UTF-8;");
    // An unknown provider, "XXX" and an Access list give an error each, never a connection attempt.
    for (const char* cs : {"Provider=Boh;Data Source=s", "Provider=XXX;Data Source=s", "Data Source=s"})
        EXPECT_THROW(ConnessioneOdbc(cs), EDatabaseError) << cs;
    try {
        // The Access (Jet) provider must throw, with a message that mentions SQLite.
        ConnessioneOdbc("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\l\\Lista.MDB");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("SQLite"), std::string::npos) << e.what();
    }
    // The settings change and add mappings; an empty value removes one.
    ini.WriteString("ProviderOdbc", "XXX", "SQLite3");
    // An empty entry removes SQLNCLI11's mapping while SQLNCLI10 keeps FreeTDS; the lookup of
    // "xxx" finds "XXX", so keys match regardless of case.
    ini.WriteString("ProviderOdbc", "SQLNCLI11", "");
    EXPECT_EQ(DriverOdbcPerProvider("xxx"), "SQLite3");
    EXPECT_EQ(DriverOdbcPerProvider("SQLNCLI11"), "");
    EXPECT_EQ(DriverOdbcPerProvider("SQLNCLI10"), "FreeTDS");
    // With the SQLite3 driver no ClientCharset is appended.
    EXPECT_EQ(ConnessioneOdbc("Provider=XXX;Data Source=localhost;Initial Catalog=/d/l.db"),
              "DRIVER=SQLite3;SERVER=localhost;DATABASE=/d/l.db;");
    ImpostaIniConnessione(nullptr);
}

TEST(Statement, ParameterScan) {
    const auto r = qr::ScansionaParametri(
        "SELECT ':x', \"a:b\", [c:d] FROM t -- :c\n WHERE a = :a AND b=:B_2 /* :z */ AND c = :a AND d = ? "
        "AND e::text = 'it''s :q'");
    // Names are kept in order with duplicates, and a bare "?" is recorded as an empty name; text
    // in quotes, brackets and comments and the "::" cast are skipped.
    EXPECT_EQ(r.occorrenze, (std::vector<std::string>{"a", "B_2", "a", ""}));
    EXPECT_EQ(r.testoPunti,
              "SELECT ':x', \"a:b\", [c:d] FROM t -- :c\n WHERE a = ? AND b=? /* :z */ AND c = ? AND d = ? "
              "AND e::text = 'it''s :q'");
    EXPECT_FALSE(r.separatore);
    // A ";" parts statements only outside literals and comments.
    EXPECT_FALSE(qr::ScansionaParametri("SELECT ';', [a;b] -- ;\n/* ; */").separatore);
    EXPECT_TRUE(qr::ScansionaParametri("SELECT 1; DELETE FROM t").separatore);
}

TEST(Statement, DeclaredTypesAndDates) {
    struct Caso {
        const char* dichiarato;
        TFieldType tipo;
    };
    const Caso casi[] = {{"BIT", ftBoolean},      {"DATETIME", ftDateTime}, {"IMAGE", ftBlob},
                         {"BLOB", ftBlob},        {"INTEGER", ftInteger},   {"smallint", ftInteger},
                         {"FLOAT", ftFloat},      {"REAL", ftFloat},        {"VARCHAR(50)", ftString},
                         {"NVARCHAR(10)", ftString}, {"TEXT", ftMemo},      {"", ftUnknown}};
    for (const auto& c : casi) EXPECT_EQ(qr::TipoDaDichiarato(c.dichiarato), c.tipo) << c.dichiarato;

    // 45366 days from the 1899-12-30 origin reach 2024-03-15, and 10:20:30.250 adds
    // 36000+1200+30+0.25 = 37230.25 seconds, i.e. 37230.25/86400 of a day.
    const DataOra d = ComponiData({2024, 3, 15, 10, 20, 30, 250});
    EXPECT_NEAR(d.giorni, 45366 + (37230.25 / 86400), 1e-9);
    EXPECT_EQ(DataOraInTesto(d), "2024-03-15 10:20:30.250");
    EXPECT_EQ(DataOraInTesto(DataOra{0}), "1899-12-30 00:00:00");
    // A negative value counts days back but the fraction forward: -1.25 is one day before the
    // origin plus 0.75 of a day, 06:00.
    EXPECT_EQ(DataOraInTesto(DataOra{-1.25}), "1899-12-29 06:00:00");
    EXPECT_NEAR(TestoInDataOra("2024-03-15 10:20:30.250")->giorni, d.giorni, 1e-9);
    EXPECT_NEAR(TestoInDataOra("2024-03-15")->giorni, 45366, 1e-9);
    EXPECT_FALSE(TestoInDataOra("ieri"));
    // Month 13 is rejected, not rolled into the next year.
    EXPECT_FALSE(TestoInDataOra("2024-13-01"));
}

TEST(Files, DeleteByMask) {
    CartellaTemp tmp;
    for (const char* n : {"a.txt", "b.txt", "c.dat", "senza", ".nascosto.txt"}) std::ofstream(tmp.dir + "/" + n) << "x";
    fs::create_directory(tmp.dir + "/sotto.txt");
    // "*.txt" also matches the hidden ".nascosto.txt", and the directory "sotto.txt" survives
    // because only files are deleted.
    CancellaFiles(tmp.dir + "/*.txt");
    EXPECT_FALSE(fs::exists(tmp.dir + "/a.txt"));
    EXPECT_FALSE(fs::exists(tmp.dir + "/.nascosto.txt"));
    EXPECT_TRUE(fs::exists(tmp.dir + "/c.dat"));
    EXPECT_TRUE(fs::exists(tmp.dir + "/sotto.txt"));
    // "*.*" also removes "senza", which has no dot.
    CancellaFiles(tmp.dir + "/*.*");
    EXPECT_FALSE(fs::exists(tmp.dir + "/c.dat"));
    EXPECT_FALSE(fs::exists(tmp.dir + "/senza"));
    EXPECT_TRUE(fs::exists(tmp.dir + "/sotto.txt"));
    CancellaFiles(tmp.dir + "/mancante/*.*");  // a missing folder is no error
}
