// Generic characteristics read from a small SQLite list, the generic code
// list with its filter list, and the generic-prices library (the stand-in
// libCovantri.so beside the test program).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/CartellaProva.h"
#include "tests/support/SqlProva.h"
#include "browser/UFiltri.h"
#include "browser/UGenerici.h"
#include "browser/USorviCodici.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "foundation/ULingueMot.h"
#include "host/covantri/CovantriControllo.h"
#include "platform/CartellaTemp.h"
#include "platform/IniFile.h"

namespace sorvi::prova {
namespace {

// The UTF-8 form used throughout this file. EuroAnsi holds the same text in the host's 8-bit form,
// and the library tests below expect it to arrive converted to this one.
const std::string EuroUtf8 = "\xC3\xA8\xE2\x82\xAC";  // "è€"
const std::string EuroAnsi = "\xE8\x80";

// A list with the group GENERICI (5), characteristics 20 "Colore" (German
// "Farbe") and 21 "Famiglia" (German blank), their values, and the languages
// it (1) and de (2); opened in a data module with no language active.
class Generici : public ::testing::Test {
protected:
    // The data is inserted before Connetti, and the module opens with no language active. Tests
    // that need German turn it on themselves.
    void SetUp() override {
        cartella_ = cartellaProva_.Percorso() + "/";
        std::filesystem::create_directories(cartella_ + "tmp");
        ImpostaBaseCartellaTemp(cartella_ + "tmp");
        ini_ = std::make_unique<TIniFile>(cartella_ + "sorvi.ini");
        test::ImpostaIniLingue(ini_.get());
        file_ = cartella_ + "lista.sqlite";
        ASSERT_TRUE(CreaListinoSQLite(file_, false));
        // ' Farbe ' is padded and Famiglia's Descr2 is blank, to check trimming and the fallback.
        // Value 201 has no Descr2 at all.
        Sql("insert into gruppi (Codice, Descrizione) values (5, 'GENERICI');"
            "insert into caratt (Codice, Descrizione, Gruppo, Vis, Descr2) values (20, 'Colore', 5, 1, ' Farbe ');"
            "insert into caratt (Codice, Descrizione, Gruppo, Vis, Descr2) values (21, 'Famiglia', 5, 1, '  ');"
            "insert into valori (Codice, Descrizione, Caratt, Descr2) values (200, 'Rosso', 20, 'Rot');"
            "insert into valori (Codice, Descrizione, Caratt) values (201, '" + EuroUtf8 + "', 20);"
            "insert into valori (Codice, Descrizione, Caratt) values (210, 'ELDOM', 21);"
            "insert into valori (Codice, Descrizione, Caratt) values (211, 'Piano', 21);"
            "insert into lingue_lis (cod_lingua, desc_lingua, pos_lingua) values ('it', 'Italiano', 1);"
            "insert into lingue_lis (cod_lingua, desc_lingua, pos_lingua) values ('de', 'Deutsch', 2);");
        dm_.SettaConnessione("Provider=sqlite;Database=" + file_, 0);
        ASSERT_TRUE(dm_.Connetti());
        ASSERT_EQ(dm_.GetIdLingua(), 0);
    }
    // Undoes SetUp in reverse order: disconnects, clears the language ini, then resets the temp
    // base.
    void TearDown() override {
        dm_.DisConnetti();
        test::ImpostaIniLingue(nullptr);
        ImpostaBaseCartellaTemp("");
    }

    void Sql(const std::string& sql) {
        // Writes through a separate connection, so the tests can change tables under the open
        // module.
        sorvi::prova::EseguiSql(file_, sql);
    }

    sorvi::prova::CartellaProva cartellaProva_;
    std::string cartella_, file_;
    std::unique_ptr<TIniFile> ini_;
    TDMMain dm_;
};

TEST_F(Generici, GroupOfTheGenericCharacteristics) {
    // The group is found by the name GENERICI; once it is missing, IdGruppo answers 0.
    EXPECT_EQ(TListaCarattGenerici(dm_).IdGruppo(), 5);
    Sql("delete from gruppi where Codice = 5");
    EXPECT_EQ(TListaCarattGenerici(dm_).IdGruppo(), 0);
}

TEST_F(Generici, CharacteristicsAreLoadedOnceAndMissingOnesSkipped) {
    TListaCarattGenerici l(dm_);
    TZuvCaratt* c = l.AddCaratt(20);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsValid());
    EXPECT_EQ(c->m_Codice, 20);
    EXPECT_EQ(c->Descrizione(0), "Colore");
    // With no language active, a nonzero language index falls back to the untranslated name.
    EXPECT_EQ(c->Descrizione(1), "Colore");  // no language active
    // Adding a characteristic already in the list returns the existing object and reads nothing
    // again.
    EXPECT_EQ(l.AddCaratt(20), c);
    // A code missing from caratt is not added, so Conta stays 1.
    EXPECT_EQ(l.AddCaratt(99), nullptr);
    EXPECT_EQ(l.Conta(), 1);
    EXPECT_EQ(l.TrovaCaratt(20), c);
    EXPECT_EQ(l.TrovaCaratt(99), nullptr);
    EXPECT_EQ(l.GetCaratt(0), c);
    EXPECT_EQ(l.GetCaratt(1), nullptr);
    EXPECT_EQ(l.GetCaratt(-1), nullptr);
    EXPECT_FALSE(TZuvCaratt(dm_, 99).IsValid());
}

TEST_F(Generici, ValuesAreAppendedAsGivenAndMissingOnesSkipped) {
    TListaCarattGenerici l(dm_);
    TZuvCaratt* c = l.AddCaratt(20);
    TZuvValore* rosso = c->AddValore(200);
    ASSERT_NE(rosso, nullptr);
    EXPECT_EQ(rosso->m_Caratt, c);
    EXPECT_EQ(rosso->Descrizione(0), "Rosso");
    EXPECT_EQ(c->AddValore(999), nullptr);
    ASSERT_NE(c->AddValore(201), nullptr);
    // Duplicates are kept, so the values are 200, 201, 200 and index 1 is the 201 entry.
    ASSERT_NE(c->AddValore(200), nullptr);  // no check for a value already there
    EXPECT_EQ(c->Conta(), 3);
    EXPECT_EQ(c->GetValore(1)->Descrizione(0), EuroUtf8);
    EXPECT_EQ(c->GetValore(3), nullptr);
    EXPECT_EQ(c->GetValore(-1), nullptr);
    EXPECT_FALSE(TZuvValore(dm_, c, 999).IsValid());
}

TEST_F(Generici, DescriptionsInTheListLanguageTrimmedOrTheUntranslatedOnes) {
    ASSERT_TRUE(dm_.SetIdLingua(2));
    TListaCarattGenerici l(dm_);
    TZuvCaratt* colore = l.AddCaratt(20);
    EXPECT_EQ(colore->Descrizione(0), "Colore");
    // With language 2 active, ' Farbe ' comes back trimmed. Index 1 on the values below gives the
    // language text too, and so does 7 in the code-list test.
    EXPECT_EQ(colore->Descrizione(2), "Farbe");
    EXPECT_EQ(colore->AddValore(200)->Descrizione(1), "Rot");
    EXPECT_EQ(colore->AddValore(201)->Descrizione(1), EuroUtf8);  // Null in the language
    EXPECT_EQ(l.AddCaratt(21)->Descrizione(1), "Famiglia");      // blank in the language
}

TEST_F(Generici, HaValoreMatchesTheUntranslatedDescriptionExactly) {
    TListaCarattGenerici l(dm_);
    // An empty list has no values to match.
    EXPECT_FALSE(l.HaValore("ELDOM"));
    l.AddCaratt(20)->AddValore(200);
    TZuvCaratt* famiglia = l.AddCaratt(21);
    famiglia->AddValore(211);
    EXPECT_TRUE(l.HaValore("Piano"));
    EXPECT_FALSE(l.HaValore("ELDOM"));
    famiglia->AddValore(210);
    EXPECT_TRUE(l.HaValore("ELDOM"));
    EXPECT_TRUE(famiglia->HaValore("ELDOM"));
    // The match is case-sensitive. A characteristic checks only its own values, while the list
    // checks all of them.
    EXPECT_FALSE(famiglia->HaValore("eldom"));
    EXPECT_FALSE(famiglia->HaValore("Rosso"));
    EXPECT_TRUE(l.HaValore("Rosso"));
}

TEST_F(Generici, StatementErrorsPropagate) {
    TListaCarattGenerici l(dm_);
    TZuvCaratt* c = l.AddCaratt(20);
    Sql("drop table valori");
    // Errors from the value query reach the caller as exceptions rather than a null result.
    EXPECT_THROW(c->AddValore(200), EDatabaseError);
    Sql("drop table gruppi");
    // The list constructor queries the groups, so it throws once gruppi is gone or the module is
    // not connected.
    EXPECT_THROW(TListaCarattGenerici{dm_}, EDatabaseError);
    TDMMain scollegato;
    EXPECT_THROW(TListaCarattGenerici{scollegato}, EDatabaseError);
    // TCodiceListino also queries its module when built, so an unconnected one throws.
    EXPECT_THROW(TCodiceListino(0, &scollegato), EDatabaseError);
}

// ---- The generic code list -----------------------------------------------------------

template <class T>
struct Rilascia {
    void operator()(T* p) const { p->Release(); }
};
template <class T>
using Rif = std::unique_ptr<T, Rilascia<T>>;

// Code G (list 0, with data module) carrying Colore {Rosso, è€} and Famiglia
// {ELDOM}; code S without data module. The filter list as the container fills it.
TSorviCodiciGenerici* ListaGenerica(TDMMain& dm) {
    // The list comes back holding one reference, which the caller must release.
    TSorviCodiciGenerici* l = TSorviCodiciGenerici::Crea(nullptr);
    auto g = std::make_unique<TCodiceListino>(0, &dm);
    g->m_codice = "G";
    TZuvCaratt* colore = g->m_FiltriGenerici->AddCaratt(20);
    colore->AddValore(200);
    colore->AddValore(201);
    g->m_FiltriGenerici->AddCaratt(21)->AddValore(210);
    l->Aggiungi(std::move(g));
    // Code S has no data module, so it carries no generic characteristics.
    l->Aggiungi(std::make_unique<TCodiceListino>(0, nullptr))->m_codice = "S";
    // The filter list holds characteristic 20 with a single value, 200, each with its Italian and
    // German names.
    TCodiceCaratt* f = l->Filtri().AggiungiFiltro(20, "Colore", "Farbe");
    f->Valori().AggiungiFiltro(200, "Rosso", "Rot");
    return l;
}

TEST_F(Generici, GenericCharacteristicsOfEachCode) {
    ASSERT_TRUE(dm_.SetIdLingua(2));
    Rif<TSorviCodiciGenerici> lista(ListaGenerica(dm_));
    ISorviCodiciGenerici* l = lista.get();
    ASSERT_EQ(l->Count(), 2);
    // The indexes are code, characteristic, value, then the language selector last.
    EXPECT_EQ(l->ContaCarattGen(0), 2);
    EXPECT_EQ(l->ContaValoriGen(0, 0), 2);
    EXPECT_EQ(l->ContaValoriGen(0, 1), 1);
    EXPECT_STREQ(l->DescrizioneCarattGen(0, 0, 0), "Colore");
    EXPECT_STREQ(l->DescrizioneCarattGen(0, 0, 1), "Farbe");
    EXPECT_STREQ(l->DescrizioneCarattGen(0, 0, 7), "Farbe");
    EXPECT_STREQ(l->DescrizioneValoreGen(0, 0, 0, 1), "Rot");
    EXPECT_EQ(std::string(l->DescrizioneValoreGen(0, 0, 1, 0)), EuroUtf8);
    EXPECT_STREQ(l->DescrizioneValoreGen(0, 1, 0, 0), "ELDOM");

    // A code without generic characteristics, and indexes out of range.
    EXPECT_EQ(l->ContaCarattGen(1), 0);
    EXPECT_EQ(l->ContaValoriGen(1, 0), 0);
    EXPECT_EQ(l->ContaCarattGen(2), 0);
    EXPECT_EQ(l->ContaCarattGen(-1), 0);
    EXPECT_EQ(l->ContaValoriGen(0, 2), 0);
    EXPECT_EQ(l->ContaValoriGen(0, -1), 0);
    EXPECT_STREQ(l->DescrizioneCarattGen(0, 2, 0), "");
    EXPECT_STREQ(l->DescrizioneCarattGen(1, 0, 0), "");
    EXPECT_STREQ(l->DescrizioneValoreGen(0, 0, 2, 0), "");
    EXPECT_STREQ(l->DescrizioneValoreGen(0, 1, -1, 0), "");
    EXPECT_STREQ(l->DescrizioneValoreGen(5, 0, 0, 0), "");
}

TEST_F(Generici, FilterListFreedWhenTheListAndItsReceiverReleasedIt) {
    // Receiver first, then the list.
    TSorviCodiciGenerici* l = ListaGenerica(dm_);
    // GetFiltri adds a reference for the receiver. Releasing it returns 1 because the list still
    // holds its own.
    ISorviFiltri* f = l->GetFiltri();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->IsCaratt(), 1);
    EXPECT_EQ(f->Codice(0), 20);
    EXPECT_EQ(f->DammiValori(0)->IsCaratt(), 0);
    EXPECT_EQ(f->Release(), 1u);
    EXPECT_EQ(f->Count(), 1);  // still held by the list
    EXPECT_EQ(l->Release(), 0u);

    // The list first, then the receiver.
    l = ListaGenerica(dm_);
    f = l->GetFiltri();
    // The list is released first, but the filter list survives: it stays readable until the
    // receiver lets go.
    EXPECT_EQ(l->Release(), 0u);
    EXPECT_STREQ(f->Nome(0), "Colore");
    EXPECT_EQ(f->Release(), 0u);  // ASan: freed here, once
}

TEST_F(Generici, EachHandOutOfTheFilterListCarriesItsOwnReference) {
    TSorviCodiciGenerici* l = ListaGenerica(dm_);
    ISorviFiltri* a = l->GetFiltri();
    ISorviFiltri* b = l->GetFiltri();
    // Both hands give out the same object, each with its own reference. That makes three counts in
    // all (list plus two), so the releases return 2 and then 1.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->Release(), 2u);
    EXPECT_EQ(b->Release(), 1u);
    EXPECT_EQ(l->Release(), 0u);
    // Never asked: freed with the list (LSan reports it otherwise).
    EXPECT_EQ(ListaGenerica(dm_)->Release(), 0u);
}

// ---- The generic-prices library ----------------------------------------------------------

class Covantri : public ::testing::Test {
protected:
    void SetUp() override {
        // The control records every call the library receives. SetUp clears it and resets the
        // cached instance, so counts start at zero.
        ctl = CaricaControlloCovantri();
        ASSERT_NE(ctl, nullptr);
        ctl->Azzera();
        test::ReimpostaCovantri();
    }
    void TearDown() override {
        test::ReimpostaCovantri();
        if (ctl) ctl->Azzera();
    }
    // Counts the instance requests, and checks that each one asked for "ICovantri".
    int Richieste() const {
        int n = 0;
        for (const ChiamataCovantri& c : ctl->Chiamate())
            if (c.operazione == "get_InstanceByName") {
                EXPECT_EQ(c.argomenti, std::vector<std::string>{"ICovantri"});
                ++n;
            }
        return n;
    }

    ControlloCovantri* ctl = nullptr;
};

TEST_F(Covantri, LoadedOnceAndHandedOutAsCountedCopies) {
    const std::int32_t prima = ctl->Riferimenti();
    ICovantri* a = DammiCovantri();
    ASSERT_NE(a, nullptr);
    ICovantri* b = DammiCovantri();
    EXPECT_EQ(a, b);
    EXPECT_EQ(Richieste(), 1);
    // The cache holds one reference and each of the two copies holds another.
    EXPECT_EQ(ctl->Riferimenti(), prima + 3);  // the cache and two copies
    a->Release();
    b->Release();
    EXPECT_EQ(ctl->Riferimenti(), prima + 1);
    // Resetting drops the cache's reference, bringing the count back to where it started.
    test::ReimpostaCovantri();
    EXPECT_EQ(ctl->Riferimenti(), prima);
}

TEST_F(Covantri, AFailureIsNotCachedAndTheNextCallTriesAgain) {
    ctl->ConsentiInterfaccia(false);
    EXPECT_EQ(DammiCovantri(), nullptr);
    EXPECT_EQ(DammiCovantri(), nullptr);
    // Each failed call asked again, so a null result is never kept.
    EXPECT_EQ(Richieste(), 2);
    ctl->ConsentiInterfaccia(true);
    ICovantri* c = DammiCovantri();
    ASSERT_NE(c, nullptr);
    c->Release();
    EXPECT_EQ(Richieste(), 3);
}

TEST_F(Covantri, MissingLibraryOrExportAnswersNil) {
    // The library file does not exist, so no instance is ever requested.
    test::ReimpostaCovantri("CovantriAssente.dll");
    EXPECT_EQ(DammiCovantri(), nullptr);
    EXPECT_EQ(DammiCovantri(), nullptr);
    // The library loads but lacks the export, so again no instance is requested.
    test::ReimpostaCovantri("libz.so.1");  // loads, but has no such export
    EXPECT_EQ(DammiCovantri(), nullptr);
    EXPECT_EQ(Richieste(), 0);
    // Back to the real name: found now.
    test::ReimpostaCovantri();
    ICovantri* c = DammiCovantri();
    ASSERT_NE(c, nullptr);
    c->Release();
}

TEST_F(Covantri, EntriesReadIntoUtf8TextsAndCutToTheirBuffers) {
    ctl->AggiungiElemento("K" + EuroAnsi, u"Descr \u00E8\u20AC", 5.5, u"ELDOM");
    // The code is 60 bytes and the description 300 characters, longer than the buffers they are
    // read into.
    ctl->AggiungiElemento(std::string(60, 'C'), std::u16string(300, u'\u20AC'), -1.0, u"\u00E8");
    Rif<ICovantri> cov(DammiCovantri());
    ASSERT_NE(cov, nullptr);
    ASSERT_EQ(cov->Conta(), 2);

    std::optional<ElementoCovantri> e = LeggiElementoCovantri(*cov, 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->codice, "K" + EuroUtf8);
    EXPECT_EQ(e->descrizione, "Descr " + EuroUtf8);
    EXPECT_DOUBLE_EQ(e->prezzo, 5.5);
    EXPECT_EQ(e->valore, "ELDOM");

    e = LeggiElementoCovantri(*cov, 1);
    ASSERT_TRUE(e);
    // The code is cut to DimCodiceCovantri - 1 characters. The description keeps DimTestoCovantri
    // - 1 characters, each three bytes in UTF-8, so the cut counts source characters, not UTF-8
    // bytes.
    EXPECT_EQ(e->codice, std::string(DimCodiceCovantri - 1, 'C'));
    std::string euro255;
    for (std::size_t i = 0; i < DimTestoCovantri - 1; ++i) euro255 += "\xE2\x82\xAC";
    EXPECT_EQ(e->descrizione, euro255);
    EXPECT_EQ(e->valore, "\xC3\xA8");

    // An index past the end, or a negative one, gives no entry.
    EXPECT_FALSE(LeggiElementoCovantri(*cov, 2));
    EXPECT_FALSE(LeggiElementoCovantri(*cov, -1));
}

TEST_F(Covantri, SubstitutionTextOfACode) {
    ctl->ImpostaSostituzione("G" + EuroAnsi, "Tipo " + EuroAnsi);
    Rif<ICovantri> cov(DammiCovantri());
    ASSERT_NE(cov, nullptr);
    const std::string codice = "G" + EuroAnsi;
    // The 8-bit code goes in as is, and the substitution text comes back converted to UTF-8.
    EXPECT_EQ(TipoSostituzioneCovantri(*cov, codice.c_str()), "Tipo " + EuroUtf8);
    EXPECT_FALSE(TipoSostituzioneCovantri(*cov, "Altro"));
    // A null code does not fail; judging by the calls checked below, it reaches the library as an
    // empty string.
    EXPECT_FALSE(TipoSostituzioneCovantri(*cov, nullptr));
    // The host's 8-bit code reaches the library unchanged.
    EXPECT_EQ(ctl->Chiamate().back().argomenti, std::vector<std::string>{""});
    // The last three calls carry the code, "Altro" and the empty string, in that order.
    EXPECT_EQ(ctl->Chiamate()[ctl->Chiamate().size() - 3].argomenti, std::vector<std::string>{codice});
}

TEST_F(Covantri, PricesSetThroughTheCodeList) {
    // The library holds one entry, priced 7.5, for B in 8-bit form.
    ctl->AggiungiElemento("B" + EuroAnsi, u"", 7.5, u"");
    Rif<TSorviCodici> codici(TSorviCodici::Crea(nullptr));
    codici->Aggiungi(std::make_unique<TCodiceListino>(0, nullptr))->m_codice = "A";
    codici->Aggiungi(std::make_unique<TCodiceListino>(0, nullptr))->m_codice = "B" + EuroUtf8;
    Rif<ICovantri> cov(DammiCovantri());
    ASSERT_NE(cov, nullptr);
    cov->AggiornaPrezzi("F1", codici.get());
    EXPECT_DOUBLE_EQ(codici->Prezzo(0), 0.0);
    // B is matched through its UTF-8 code, while A has no entry and keeps 0.
    EXPECT_DOUBLE_EQ(codici->Prezzo(1), 7.5);
    // The last call passes the name given and "list".
    EXPECT_EQ(ctl->Chiamate().back().argomenti, (std::vector<std::string>{"F1", "list"}));
}

}  // namespace
}  // namespace sorvi::prova
