/*
 * Tests the attribute list: the static Spezza splitter of length-prefixed fields, and TAttributi
 * built from a query over an SQLite attributi table. The fixture creates a fresh table in a
 * temporary folder for each test, and Leggi opens a new TBraskConnection, keeps it in conn_ until
 * TearDown, and builds the list from its query with a language id. The cases cover column reading
 * and NULL defaults, the legend chosen by language, the texts handed to the host with their size
 * limit, and the COM-style slot table through which the host calls each attribute.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/CartellaProva.h"
#include "tests/support/SqlProva.h"
#include "foundation/UAttributi.h"
#include "foundation/UnitQrListino.h"

namespace fs = std::filesystem;
using namespace sorvi;

namespace {

// Per the cases, the first character of the field is a marker that is skipped, whatever it is,
// then each item is a decimal length in characters, a colon and that many characters; "#0:1:b"
// shows a zero length gives an empty item and reading goes on.
TEST(Spezza, SplitsLengthPrefixedItems) {
    struct Caso {
        const char* campo;
        std::vector<std::string> attese;
    };
    const Caso casi[] = {
        {"", {}},
        {"x", {}},
        {"|3:abc2:de", {"abc", "de"}},
        {"#1:a", {"a"}},
        {"#0:1:b", {"", "b"}},
        {"#3:a:b1:c", {"a:b", "c"}},     // the text may hold a colon
        {"#10:abc", {"abc"}},            // length beyond the end: what is there
        {"#3:abc", {"abc"}},
        {"#3:abcxyz", {"abc"}},          // a tail without ":" is ignored
        {"#2:ab:3:cde", {"ab"}},         // empty length: stops
        {"#2:abx:cd", {"ab"}},           // "x" is no number: stops
        {"#-1:a", {}},
        {"# 1:a", {}},
        {"#99999999999999999999999:a", {}},
        {"\xC3\xA8" "2:\xC3\xA0\xC3\xB2" "1:z", {"\xC3\xA0\xC3\xB2", "z"}},  // lengths count characters
    };
    for (const auto& c : casi) {
        // The list starts with "before" to show Spezza appends to what is there rather than
        // clearing it.
        std::vector<std::string> lista{"before"};
        TAttributi::Spezza(c.campo, lista);
        std::vector<std::string> attese{"before"};
        attese.insert(attese.end(), c.attese.begin(), c.attese.end());
        EXPECT_EQ(lista, attese) << c.campo;
    }
}

class AttributiTest : public ::testing::Test {
protected:
    void SetUp() override {
        cartella_ = cartellaProva_.Percorso();
        file_ = cartella_ + "/lista.sqlite";
        // Descr1 to Descr10 hold the legend per language, next to the base Descrizione.
        Esegui(
            "CREATE TABLE attributi (Codice VARCHAR(30) NOT NULL PRIMARY KEY, Descrizione NVARCHAR(255),"
            " Descr1 NVARCHAR(255), Descr2 NVARCHAR(255), Descr3 NVARCHAR(255), Descr4 NVARCHAR(255),"
            " Descr5 NVARCHAR(255), Descr6 NVARCHAR(255), Descr7 NVARCHAR(255), Descr8 NVARCHAR(255),"
            " Descr9 NVARCHAR(255), Descr10 NVARCHAR(255), FontName VARCHAR(255), FontSize SMALLINT,"
            " FontColor INT, FontBold BIT, FontItalic BIT, FontUnderline BIT, FontStrike BIT,"
            " BackgroundColor INT)");
    }
    void TearDown() override {
        conn_.reset();
    }

    void Esegui(const std::string& sql) {
        sorvi::prova::EseguiSql(file_, sql);
    }

    // The list is built inside the call: MissingTablePropagates expects the error from a missing
    // table to leave Leggi.
    std::unique_ptr<TAttributi> Leggi(int idLingua) {
        conn_ = std::make_unique<TBraskConnection>(true);
        conn_->SetConnectionString("Provider=sqlite;Database=" + file_);
        EXPECT_TRUE(conn_->ConnettiConProvider());
        auto q = conn_->GetQuery();
        return std::make_unique<TAttributi>(*q, idLingua);
    }

    sorvi::prova::CartellaProva cartellaProva_;
    std::string cartella_, file_;
    std::unique_ptr<TBraskConnection> conn_;
};

// The second row is all NULL beyond code and description, to show the defaults: -1 for size and
// colours, 0 for style flags, an empty font name.
TEST_F(AttributiTest, ReadsEveryColumnAndLeavesNullsUnset) {
    Esegui(
        "INSERT INTO attributi (Codice, Descrizione, Descr1, Descr3, Descr10, FontName, FontSize, FontColor,"
        " FontBold, FontItalic, FontUnderline, FontStrike, BackgroundColor) VALUES"
        " ('ROSSO', 'Rosso', 'Red', '', 'Rot', 'Arial', 12, 255, 1, 0, 1, 1, 65535),"
        " ('NUDO', 'Nudo', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    auto lista = Leggi(0);
    ASSERT_EQ(lista->Count(), 2);

    TAttributo* r = lista->Item(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->NameW(), "ROSSO");
    EXPECT_EQ(r->m_legenda, "Rosso");
    EXPECT_EQ(r->m_legende[1], "Red");
    EXPECT_EQ(r->m_legende[10], "Rot");
    EXPECT_EQ(r->FontNameW(), "Arial");
    // The same object read through the host interface, which returns numbers where the class has
    // fields.
    ISorviAttributeApparence* i = r;
    EXPECT_EQ(i->FontSize(), 12);
    EXPECT_EQ(i->FontColor(), 255);
    EXPECT_EQ(i->BackColor(), 65535);
    EXPECT_EQ(i->FontStyleIsBold(), 1);
    EXPECT_EQ(i->FontStyleIsItalic(), 0);
    EXPECT_EQ(i->FontStyleIsUnderline(), 1);
    EXPECT_EQ(i->FontStyleIsStrikeout(), 1);

    ISorviAttributeApparence* n = lista->ItemByCode("NUDO");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->FontSize(), -1);
    EXPECT_EQ(n->FontColor(), -1);
    EXPECT_EQ(n->BackColor(), -1);
    EXPECT_EQ(n->FontStyleIsBold(), 0);
    EXPECT_EQ(n->FontStyleIsStrikeout(), 0);
    EXPECT_STREQ(n->FontName(), "");
    EXPECT_STREQ(n->Desc(), "Nudo");

    // Indexes outside 0..Count-1 give null rather than throwing.
    EXPECT_EQ(lista->Item(-1), nullptr);
    EXPECT_EQ(lista->Item(2), nullptr);
    EXPECT_EQ(lista->ItemByCode("rosso"), nullptr);  // exact comparison
}

// Only Descr1 is filled: id 1 gives "Uno"; id 3 has an empty Descr3 and id 2 a NULL one, and both
// fall back to Descrizione, as do 0, 11 and -1, which lie outside 1..10.
TEST_F(AttributiTest, LegendFollowsTheListLanguage) {
    Esegui("INSERT INTO attributi (Codice, Descrizione, Descr1, Descr3) VALUES ('A', 'Base', 'Uno', '')");
    auto lista = Leggi(1);
    TAttributo* a = lista->Item(0);
    ASSERT_NE(a, nullptr);
    struct Caso {
        int id;
        const char* attesa;
    };
    for (const Caso& c : {Caso{1, "Uno"}, Caso{3, "Base"}, Caso{2, "Base"}, Caso{0, "Base"}, Caso{11, "Base"},
                          Caso{-1, "Base"}}) {
        lista->SetIdLingua(c.id);
        EXPECT_EQ(lista->GetIdLingua(), c.id);
        EXPECT_EQ(a->DescW(), c.attesa) << c.id;
        EXPECT_STREQ(a->Desc(), c.attesa) << c.id;
    }
}

TEST_F(AttributiTest, TextsForTheHost) {
    // "Caffè" and a long legend of two-byte characters.
    std::string lunga;
    // 600 two-byte characters make 1200 bytes, more than the host buffer can take.
    for (int k = 0; k < 600; ++k) lunga += "\xC3\xA8";
    Esegui("INSERT INTO attributi (Codice, Descrizione, FontName) VALUES ('CAFF\xC3\x88', '" + lunga +
           "', 'Fonte \xC3\xA8')");
    auto lista = Leggi(0);
    TAttributo* a = lista->Item(0);
    ASSERT_NE(a, nullptr);
    ISorviAttributeApparence* i = a;

    EXPECT_STREQ(i->Name(), "CAFF\xC8");  // Windows-1252
    EXPECT_STREQ(i->FontName(), "Fonte \xE8");
    const char* d = i->Desc();
    // 1023 bytes would end in the middle of a character, so the text stops at 1022, that is 511
    // whole characters; unlike Name and FontName, Desc keeps the stored encoding, as the
    // comparison with lunga shows.
    EXPECT_EQ(std::strlen(d), 1022u);  // 1024 bytes with the zero, whole characters only
    EXPECT_EQ(std::string(d), lunga.substr(0, 1022));

    // A text handed out stays valid while other operations run.
    const char* nome = i->Name();
    i->FontName();
    i->Desc();
    EXPECT_STREQ(nome, "CAFF\xC8");

    // No counting; QueryInterface hands out the attribute itself.
    EXPECT_EQ(i->AddRef(), 2u);
    EXPECT_EQ(i->Release(), 1u);
    EXPECT_EQ(i->Release(), 1u);
    void* out = nullptr;
    EXPECT_EQ(i->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(i));
    // A null out pointer is refused with E_POINTER.
    EXPECT_EQ(i->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(AttributiTest, MissingTablePropagates) {
    Esegui("DROP TABLE attributi");
    EXPECT_ANY_THROW(Leggi(0));
}

// Calls go through raw function pointers with the object as first argument, as a C host calls; the
// expected values pair with slots 6 to 12 as size 12, colour 34, bold 1, italic 0, underline 0,
// strike 1, background 56.
TEST_F(AttributiTest, HostCallsBySlot) {
    Esegui("INSERT INTO attributi (Codice, Descrizione, FontName, FontSize, FontColor, FontBold, FontItalic,"
           " FontUnderline, FontStrike, BackgroundColor) VALUES ('K', 'Legenda', 'Font', 12, 34, 1, 0, 0, 1, 56)");
    auto lista = Leggi(0);
    ISorviAttributeApparence* i = lista->Item(0);
    ASSERT_NE(i, nullptr);
    // The host sees only the slot table: IUnknown in slots 0..2, then Name..BackColor.
    void** slot = *reinterpret_cast<void***>(i);
    using Testo = const char* (*)(ISorviAttributeApparence*);
    using Intero = std::int32_t (*)(ISorviAttributeApparence*);
    EXPECT_STREQ(reinterpret_cast<Testo>(slot[3])(i), "K");
    EXPECT_STREQ(reinterpret_cast<Testo>(slot[4])(i), "Legenda");
    EXPECT_STREQ(reinterpret_cast<Testo>(slot[5])(i), "Font");
    const std::int32_t attesi[] = {12, 34, 1, 0, 0, 1, 56};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(reinterpret_cast<Intero>(slot[6 + k])(i), attesi[k]) << "slot " << 6 + k;
}

}  // namespace
