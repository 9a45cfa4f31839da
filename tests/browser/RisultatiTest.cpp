// The result objects handed to the host: filter lists and code lists, read
// through their interfaces as the host reads them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/ValoriProcesso.h"
#include "browser/UFiltri.h"
#include "browser/USorviCodici.h"
#include "foundation/ModNB.h"
#include "foundation/ULingueMot.h"
#include "platform/IniFile.h"
#include "tests/support/CartellaProva.h"

namespace sorvi::prova {
namespace {

// "è€" in each encoding.
const std::string EuroUtf8 = "\xC3\xA8\xE2\x82\xAC";
// The 8-bit form the code lists answer for EuroUtf8; the tests compare bytes, so a wrong
// conversion shows as a mismatch.
const std::string EuroAnsi = "\xE8\x80";

// Releases a reference the test holds when the scope ends.
template <class T>
struct Rilascia {
    // Release rather than delete: the lists are reference counted, and Crea hands one out with a
    // single reference that this deleter gives back.
    void operator()(T* p) const { p->Release(); }
};
template <class T>
using Rif = std::unique_ptr<T, Rilascia<T>>;

// ---- Filter lists -------------------------------------------------------------------

// Characteristic 7 "Colore"/"Farbe" with values 70 "Rosso" and 71 "è€";
// characteristic 8 "Vetro" with no value.
Rif<TSorviFiltri> DueCaratteristiche() {
    Rif<TSorviFiltri> f(TSorviFiltri::Crea());
    // AggiungiFiltro returns the new characteristic entry, whose Valori() is the nested value list
    // filled below.
    TCodiceCaratt* c = f->AggiungiFiltro(7, "Colore", "Farbe");
    c->Valori().AggiungiFiltro(70, "Rosso", "Rot");
    c->Valori().AggiungiFiltro(71, EuroUtf8, EuroUtf8 + " de");
    // Characteristic 8 gets no values, so DammiValori(1) answers an empty list rather than null.
    f->AggiungiFiltro(8, "Vetro", "Vetro");
    return f;
}

TEST(SorviFiltri, CharacteristicsAndValuesThroughTheInterface) {
    Rif<TSorviFiltri> lista = DueCaratteristiche();
    ISorviFiltri* f = lista.get();
    // Asked for IID_IUnknown the list answers 0, even with a null out-pointer.
    EXPECT_EQ(f->QueryInterface(IID_IUnknown, nullptr), 0);
    // IsCaratt is 1 for the list of characteristics and 0 for each value list, as checked below.
    EXPECT_EQ(f->IsCaratt(), 1);
    ASSERT_EQ(f->Count(), 2);
    EXPECT_EQ(f->Codice(0), 7);
    EXPECT_STREQ(f->Nome(0), "Colore");
    EXPECT_STREQ(f->Desc(0), "Farbe");

    // The value list belongs to the characteristic entry; the test takes no reference on it and
    // does not release it.
    ISorviFiltri* v = f->DammiValori(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->IsCaratt(), 0);
    ASSERT_EQ(v->Count(), 2);
    EXPECT_EQ(v->Codice(1), 71);
    EXPECT_EQ(std::string(v->Nome(1)), EuroUtf8);
    EXPECT_EQ(std::string(v->Desc(1)), EuroUtf8 + " de");
    // Values have no values of their own.
    EXPECT_EQ(v->DammiValori(0), nullptr);

    ISorviFiltri* vuota = f->DammiValori(1);
    ASSERT_NE(vuota, nullptr);
    EXPECT_EQ(vuota->Count(), 0);
    EXPECT_EQ(vuota->IsCaratt(), 0);
}

TEST(SorviFiltri, OutOfRangeAnswersNeutralValues) {
    Rif<TSorviFiltri> lista = DueCaratteristiche();
    ISorviFiltri* f = lista.get();
    // -1 is below the range, 2 is one past the last index and 1000 is far outside; each must
    // answer -1, empty text or null.
    for (int i : {-1, 2, 1000}) {
        EXPECT_EQ(f->Codice(i), -1) << i;
        EXPECT_STREQ(f->Desc(i), "") << i;
        EXPECT_STREQ(f->Nome(i), "") << i;
        EXPECT_EQ(f->DammiValori(i), nullptr) << i;
    }
    // A list with nothing added answers the same neutral values at index 0.
    Rif<TSorviFiltri> vuota(TSorviFiltri::Crea());
    EXPECT_EQ(vuota->Count(), 0);
    EXPECT_EQ(vuota->Codice(0), -1);
}

TEST(SorviFiltri, FindRemoveAndFlagForTheFillers) {
    Rif<TSorviFiltri> f = DueCaratteristiche();
    // A second entry with code 7 goes after the first, so lookups by code find the earlier one
    // until it is removed.
    f->AggiungiFiltro(7, "Doppio", "Doppio");
    // The first entry with the code.
    ASSERT_NE(f->TrovaCodice(7), nullptr);
    EXPECT_EQ(f->TrovaCodice(7)->m_desprinc, "Colore");
    EXPECT_EQ(f->TrovaCodice(99), nullptr);
    // With three entries, index 3 is one past the end, so CodiceCaratt answers null.
    EXPECT_EQ(f->CodiceCaratt(3), nullptr);

    f->EliminaFiltro(0);  // frees the characteristic with its values
    f->EliminaFiltro(5);  // nothing
    // Removing index 0 leaves two of the three entries; index 5 changed nothing.
    ASSERT_EQ(f->Count(), 2);
    EXPECT_EQ(f->Codice(0), 8);
    // With the first 7 gone, the duplicate added above is the one found.
    EXPECT_EQ(f->TrovaCodice(7)->m_desprinc, "Doppio");

    // Once the list is not a characteristic list, DammiValori answers null even for an entry that
    // had values.
    f->SettaIsCaratt(false);
    EXPECT_EQ(f->IsCaratt(), 0);
    EXPECT_EQ(f->DammiValori(0), nullptr);
}

TEST(SorviFiltri, FreedAtZeroWithItsValueListsWhateverTheirCount) {
    TSorviFiltri* f = DueCaratteristiche().release();
    // From the single reference of Crea, AddRef gives 2 and one Release brings it back to 1.
    EXPECT_EQ(f->AddRef(), 2u);
    EXPECT_EQ(f->Release(), 1u);
    ISorviFiltri* v = f->DammiValori(0);
    // Handed out without a reference: a receiver that keeps one more does not
    // keep it past its list.
    EXPECT_EQ(v->AddRef(), 2u);
    EXPECT_EQ(f->Release(), 0u);  // ASan: list, entries and value lists freed here
}

TEST(SorviFiltri, AValueListReleasedByMistakeStaysWithItsEntry) {
    Rif<TSorviFiltri> f = DueCaratteristiche();
    ISorviFiltri* v = f->DammiValori(0);
    // Released past zero, the count stays at 0 instead of freeing the list or wrapping around.
    EXPECT_EQ(v->Release(), 0u);
    EXPECT_EQ(v->Release(), 0u);
    // Still there: its entry frees it with the list.
    EXPECT_EQ(v->Count(), 2);
    EXPECT_EQ(f->DammiValori(0), v);
}

// ---- Code lists ---------------------------------------------------------------------

// Two entries: "ABC#12" of list 2 with every field set, and "#X" with the defaults.
Rif<TSorviCodici> DueCodici(TSorviContainer* container = nullptr) {
    // The container is used only for the language lookups of Desc tested in DescCompatibilita;
    // with nullptr, Desc answers no translation.
    Rif<TSorviCodici> l(TSorviCodici::Crea(container));
    // The first argument is the list id that IdListino reads back.
    auto c = std::make_unique<TCodiceListino>(2, nullptr);
    c->m_codice = "ABC#12";
    c->m_descrizione = "Mostrata " + EuroUtf8;
    c->m_descrizione_ori = "Originale";
    c->m_traduzioni[1] = "Eins";
    c->m_traduzioni[10] = "Zehn " + EuroUtf8;
    c->m_IdLinguetta = 14;
    c->m_ha_scheda = true;
    c->m_ha_foto = true;
    // Set to false so it differs from the default true that entry 1 keeps.
    c->m_is_attivo_in_modello = false;
    for (int q = 1; q <= 5; ++q) c->m_user[q] = "u" + std::to_string(q);
    // Overrides the loop's value with a non-ASCII text for the 8-bit checks.
    c->m_user[3] = "prezzo " + EuroUtf8;
    c->m_azioni = "AS";
    c->m_filtro = "MOD(X1)";
    c->m_attributo = "AT";
    c->m_isgenerico = true;
    c->m_isogivo = true;
    c->m_prezzo = 12.5;
    l->Aggiungi(std::move(c));
    auto d = std::make_unique<TCodiceListino>(0, nullptr);
    d->m_codice = "#X";
    l->Aggiungi(std::move(d));
    return l;
}

TEST(SorviCodici, EveryFieldThroughTheInterface) {
    Rif<TSorviCodici> lista = DueCodici();
    ISorviCodici* l = lista.get();
    EXPECT_EQ(l->QueryInterface(IID_IUnknown, nullptr), 0);
    ASSERT_EQ(l->Count(), 2);
    EXPECT_STREQ(l->Codice(0), "ABC#12");
    EXPECT_EQ(std::string(l->Desc(0)), "Mostrata " + EuroUtf8);
    // Flags come back as int32 values 0 or 1.
    EXPECT_EQ(l->HaScheda(0), 1);
    EXPECT_EQ(l->HaFoto(0), 1);
    EXPECT_EQ(l->IsAttivoInModello(0), 0);
    EXPECT_STREQ(l->GetUserData(0, 1), "u1");
    EXPECT_STREQ(l->GetUserData(0, 5), "u5");
    EXPECT_STREQ(l->Azioni(0), "AS");
    EXPECT_STREQ(l->Filtro(0), "MOD(X1)");
    EXPECT_STREQ(l->Attributo(0), "AT");
    EXPECT_EQ(l->IdListino(0), 2);
    EXPECT_EQ(l->IdLinguetta(0), 14);
    EXPECT_EQ(l->IsGenerico(0), 1);
    EXPECT_EQ(l->IsOgivo(0), 1);
    EXPECT_DOUBLE_EQ(l->Prezzo(0), 12.5);
    // SettaPrezzo writes into the entry, so the next Prezzo reads the new value.
    l->SettaPrezzo(0, 3.25);
    EXPECT_DOUBLE_EQ(l->Prezzo(0), 3.25);

    // The defaults of a new entry.
    EXPECT_EQ(l->IdLinguetta(1), -1);
    // IdListino is the constructor's 0, while IdLinguetta defaults to -1.
    EXPECT_EQ(l->IdListino(1), 0);
    EXPECT_EQ(l->HaScheda(1), 0);
    EXPECT_EQ(l->IsAttivoInModello(1), 1);
    EXPECT_DOUBLE_EQ(l->Prezzo(1), 0.0);
    EXPECT_STREQ(l->Desc(1), "");
}

TEST(SorviCodici, LegacyAndUnknownUserFieldsAreEmpty) {
    Rif<TSorviCodici> l = DueCodici();
    for (int i : {0, 1}) {
        EXPECT_STREQ(l->DesPri(i), "");
        EXPECT_STREQ(l->DesSec(i), "");
        // Only user fields 1 to 5 exist, so -1, 0 and 6 answer empty; DesPri and DesSec are empty
        // even for entry 0, which has descriptions.
        for (int quale : {-1, 0, 6}) EXPECT_STREQ(l->GetUserData(i, quale), "") << quale;
    }
}

TEST(SorviCodici, OutOfRangeAnswersNeutralValues) {
    Rif<TSorviCodici> lista = DueCodici();
    ISorviCodici* l = lista.get();
    // Index -1 and 2, one past the two entries.
    for (int i : {-1, 2}) {
        for (const char* t : {l->Codice(i), l->Desc(i), l->DesPri(i), l->DesSec(i), l->GetUserData(i, 1),
                              l->CodiceView(i), l->Azioni(i), l->Traduzione(i, 0), l->Attributo(i), l->Filtro(i)})
            EXPECT_STREQ(t, "") << i;
        EXPECT_EQ(l->IdListino(i), -1);
        EXPECT_EQ(l->IdLinguetta(i), -1);
        for (std::int32_t flag : {l->HaScheda(i), l->HaFoto(i), l->IsAttivoInModello(i), l->IsGenerico(i),
                                  l->IsOgivo(i)})
            EXPECT_EQ(flag, 0);
        EXPECT_DOUBLE_EQ(l->Prezzo(i), 0.0);
        l->SettaPrezzo(i, 9.0);  // nothing
    }
    // Entry 0's price is unchanged, so the out-of-range SettaPrezzo wrote nowhere.
    EXPECT_DOUBLE_EQ(l->Prezzo(0), 12.5);
}

TEST(SorviCodici, EightBitTextsAreWindows1252) {
    Rif<TSorviCodici> l(TSorviCodici::Crea(nullptr));
    auto c = std::make_unique<TCodiceListino>(0, nullptr);
    c->m_codice = "Caff" + EuroUtf8 + "#1";
    c->m_azioni = EuroUtf8;
    c->m_filtro = "F" + EuroUtf8;
    c->m_attributo = "A" + EuroUtf8;
    c->m_user[3] = "u" + EuroUtf8;
    // Aggiungi returns the stored entry, kept here so a field can be changed after the list has
    // answered it.
    TCodiceListino* e = l->Aggiungi(std::move(c));

    // Kept to check below that later calls do not overwrite the text it points to.
    const char* codice = l->Codice(0);
    EXPECT_EQ(std::string(codice), "Caff" + EuroAnsi + "#1");
    EXPECT_EQ(std::string(l->Azioni(0)), EuroAnsi);
    EXPECT_EQ(std::string(l->Filtro(0)), "F" + EuroAnsi);
    EXPECT_EQ(std::string(l->Attributo(0)), "A" + EuroAnsi);
    EXPECT_EQ(std::string(l->GetUserData(0, 3)), "u" + EuroAnsi);
    // CodiceView drops the first '#' and what follows it, so Caff plus the converted bytes.
    EXPECT_EQ(std::string(l->CodiceView(0)), "Caff" + EuroAnsi);
    // Texts held in the entry stay valid across other calls.
    l->Azioni(0);
    l->CodiceView(0);
    EXPECT_EQ(std::string(codice), "Caff" + EuroAnsi + "#1");
    // A field the filler changes is answered anew.
    e->m_codice = EuroUtf8 + EuroUtf8;
    EXPECT_EQ(std::string(l->Codice(0)), EuroAnsi + EuroAnsi);
}

TEST(SorviCodici, CodeViewUpToTheFirstHash) {
    struct Caso {
        const char* codice;
        const char* vista;
    };
    // A hash in first place gives an empty view, A#B#C stops at the first hash, and a code without
    // a hash stays whole.
    const Caso casi[] = {{"ABC#12", "ABC"}, {"#X", ""}, {"ABC", "ABC"}, {"A#B#C", "A"}, {"", ""}};
    Rif<TSorviCodici> l(TSorviCodici::Crea(nullptr));
    for (const Caso& c : casi) l->Aggiungi(std::make_unique<TCodiceListino>(0, nullptr))->m_codice = c.codice;
    for (int i = 0; i < l->Count(); ++i) EXPECT_STREQ(l->CodiceView(i), casi[i].vista) << casi[i].codice;

    // NascondiCodici is process-wide; it empties every view and is reset below so later tests see
    // codes.
    Processo().NascondiCodici = true;
    for (int i = 0; i < l->Count(); ++i) EXPECT_STREQ(l->CodiceView(i), "") << casi[i].codice;
    Processo().NascondiCodici = false;
    EXPECT_STREQ(l->CodiceView(0), "ABC");
}

TEST(SorviCodici, TranslationsByLanguagePosition) {
    Rif<TSorviCodici> lista = DueCodici();
    ISorviCodici* l = lista.get();
    // Position 0 answers the original description; positions 1 to 10 answer m_traduzioni, empty
    // where nothing was set.
    EXPECT_STREQ(l->Traduzione(0, 0), "Originale");
    EXPECT_STREQ(l->Traduzione(0, 1), "Eins");
    EXPECT_STREQ(l->Traduzione(0, 5), "");
    EXPECT_EQ(std::string(l->Traduzione(0, 10)), "Zehn " + EuroUtf8);
    // Outside 0..10 the shared holder is emptied: a text answered before from
    // it now reads empty.
    const char* prima = l->Traduzione(0, 1);
    const char* dopo = l->Traduzione(0, 11);
    EXPECT_STREQ(dopo, "");
    EXPECT_EQ(prima, dopo);
    EXPECT_STREQ(l->Traduzione(0, -1), "");
}

TEST(SorviCodici, LongTextsAreNotCutByTheHolder) {
    Rif<TSorviCodici> l(TSorviCodici::Crea(nullptr));
    TCodiceListino* c = l->Aggiungi(std::make_unique<TCodiceListino>(0, nullptr));
    std::string lungo;
    for (int i = 0; i < 200; ++i) lungo += EuroUtf8;  // 1000 bytes
    c->m_traduzioni[2] = lungo;
    // 600 bytes before the hash show that CodiceView, too, copies the whole part before it.
    c->m_codice = std::string(600, 'K') + "#1";
    EXPECT_EQ(std::string(l->Traduzione(0, 2)), lungo);
    EXPECT_EQ(std::string(l->CodiceView(0)), std::string(600, 'K'));
}

TEST(SorviCodici, FreedAtZero) {
    TSorviCodici* l = DueCodici().release();
    EXPECT_EQ(l->AddRef(), 2u);
    EXPECT_EQ(l->Release(), 1u);
    EXPECT_EQ(l->Release(), 0u);  // ASan: list and entries freed here
}

TEST(SorviCodici, APlainListHasNoGenericData) {
    Rif<TSorviCodici> l = DueCodici();
    // DueCodici adds no generic data and no filter list, so each query answers 0, empty text or
    // null.
    EXPECT_EQ(l->ContaCarattGen(0), 0);
    EXPECT_EQ(l->ContaValoriGen(0, 0), 0);
    EXPECT_STREQ(l->DescrizioneCarattGen(0, 0, 0), "");
    EXPECT_STREQ(l->DescrizioneValoreGen(0, 0, 0, 1), "");
    EXPECT_EQ(l->GetFiltri(), nullptr);
}

// ---- Compatibility mode: Desc in the host's language of list 0 -----------------------

class DescCompatibilita : public ::testing::Test {
protected:
    void SetUp() override {
        cartella_ = cartellaProva_.Percorso();
        ini_ = std::make_unique<TIniFile>(cartella_ + "/sorvi.ini");
        test::ImpostaIniLingue(ini_.get());
        // The mode callback answers yes, so Desc looks up the host's language.
        ImpostaModalitaISorvi([] { return true; });
        dm_.m_lingue.Update(0, nullptr, false);  // ten placeholder languages
        // Static, so the captureless lambda below can reach the fixture's data module.
        dmAttuale = &dm_;
        // Only id 0 maps to a data module; any other id answers null.
        ImpostaDMMainDelContainer([](TSorviContainer*, int id) { return id == 0 ? dmAttuale : nullptr; });
    }
    void TearDown() override {
        // These callbacks are process-wide and are cleared so later tests see neither data module
        // nor mode.
        ImpostaDMMainDelContainer(nullptr);
        ImpostaModalitaISorvi(nullptr);
        test::ImpostaIniLingue(nullptr);
        dmAttuale = nullptr;
    }
    // Any non-nil pointer: the list never reads through it.
    TSorviContainer* Container() { return reinterpret_cast<TSorviContainer*>(&dm_); }

    static inline TDMMain* dmAttuale = nullptr;
    sorvi::prova::CartellaProva cartellaProva_;
    std::string cartella_;
    std::unique_ptr<TIniFile> ini_;
    TDMMain dm_;
};

TEST_F(DescCompatibilita, TheHostLanguageTranslationWhenThereIsOne) {
    // With language 10 set, Desc answers m_traduzioni[10] of entry 0.
    ASSERT_TRUE(dm_.m_lingue.SettaLinguaId(10));
    Rif<TSorviCodici> l = DueCodici(Container());
    EXPECT_EQ(std::string(l->Desc(0)), "Zehn " + EuroUtf8);
    // The translation shares the holder with CodiceView.
    const char* d = l->Desc(0);
    l->CodiceView(0);
    // The same pointer now reads ABC, the view of ABC#12.
    EXPECT_STREQ(d, "ABC");

    // No translation in that language: the description shown.
    ASSERT_TRUE(dm_.m_lingue.SettaLinguaId(4));
    // Entry 0 has nothing at position 4, so Desc falls back to m_descrizione.
    EXPECT_EQ(std::string(l->Desc(0)), "Mostrata " + EuroUtf8);
}

TEST_F(DescCompatibilita, NoLanguageActiveAnswersTheUntranslatedDescription) {
    // With language 0, Desc answers m_descrizione_ori; entry 1 has none, so empty.
    dm_.m_lingue.SettaLinguaId(0);
    Rif<TSorviCodici> l = DueCodici(Container());
    EXPECT_STREQ(l->Desc(0), "Originale");
    EXPECT_STREQ(l->Desc(1), "");
}

TEST_F(DescCompatibilita, WithoutContainerOrDataModuleOrOutsideTheModeNoTranslation) {
    ASSERT_TRUE(dm_.m_lingue.SettaLinguaId(1));
    // The temporary list lives until the end of this statement, after Desc's text has been copied
    // into the std::string.
    EXPECT_EQ(std::string(DueCodici(nullptr)->Desc(0)), "Mostrata " + EuroUtf8);
    {
        Rif<TSorviCodici> l = DueCodici(Container());
        // The callback now answers null for id 0, so no language is looked up.
        dmAttuale = nullptr;
        EXPECT_EQ(std::string(l->Desc(0)), "Mostrata " + EuroUtf8);
        dmAttuale = &dm_;
        EXPECT_STREQ(l->Desc(0), "Eins");
        // Mode off: the description shown, even with container and data module set.
        ImpostaModalitaISorvi([] { return false; });
        EXPECT_EQ(std::string(l->Desc(0)), "Mostrata " + EuroUtf8);
    }
}

}  // namespace
}  // namespace sorvi::prova
