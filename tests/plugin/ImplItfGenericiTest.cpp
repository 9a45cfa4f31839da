// The container's generic codes on a small SQLite list with generic compounds,
// with the stand-in engine (host variables) and the stand-in generic-prices
// library beside the test program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/SqlProva.h"
#include "tests/support/AlberoProva.h"
#include "plugin/ImplItfGenerici.h"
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

namespace qg = QueryGenerici;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

const std::string EuroAnsi = "\xE8\x80";  // "è€" in Windows-1252

template <class T>
struct Rilascia {
    void operator()(T* p) const {
        if (p) p->Release();
    }
};
template <class T>
using Rif = std::unique_ptr<T, Rilascia<T>>;

// The codes of a list (8-bit, as the host reads them).
std::vector<std::string> Codici(ISorviCodici* l) {
    std::vector<std::string> r;
    if (l)
        for (int i = 0; i < l->Count(); ++i) r.emplace_back(l->Codice(i));
    return r;
}

// List 0 (table version 23): the group GENERICI, characteristics 20 "Colore"
// (German "Farbe"), 21 "Famiglia", 22 "Misura", with values 200 "Rosso"
// ("Rot"), 201 "Blu", 210 "ELDOM", 211 "Piano", 220 "Grande".
// One tab lists G1, G2 (generic) and S1..S4; DB1 is only in the database.
// Generic rows: G1 = Colore {Rosso, Blu}, Famiglia {Piano}, plus rows of a
// missing characteristic (99) and of a missing value (999). G2 has none.
// Links: S1 Rosso Blu Piano; S2 Rosso; S3 Blu Piano; S4 Rosso (two models);
// G1 Rosso Piano; DB1 Blu; ORFANO (no compound) Rosso.
class CodiciGenericiContainer : public ConMotore {
protected:
    void SetUp() override {
        ConMotore::SetUp();
        cov = CaricaControlloCovantri();
        ASSERT_NE(cov, nullptr);
        cov->Azzera();
        test::ReimpostaCovantri();
        ImpostaBaseCartellaTemp(cartella);
        ini = std::make_unique<TIniFile>(cartella + "sorvi.ini");
        test::ImpostaIniLingue(ini.get());

        file = cartella + "l0.sqlite";
        ASSERT_TRUE(CreaListinoSQLite(file, false));
        Sql("insert into gruppi (Codice, Descrizione) values (5, 'GENERICI');"
            "insert into caratt (Codice, Descrizione, Gruppo, Descr2) values (20, 'Colore', 5, 'Farbe'), "
            "(21, 'Famiglia', 5, NULL), (22, 'Misura', 5, NULL);"
            "insert into valori (Codice, Descrizione, Caratt, Descr2) values (200, 'Rosso', 20, 'Rot'), "
            "(201, 'Blu', 20, NULL), (210, 'ELDOM', 21, NULL), (211, 'Piano', 21, NULL), (220, 'Grande', 22, NULL);"
            "insert into lingue_lis (cod_lingua, desc_lingua, pos_lingua) values ('it', 'Italiano', 1), "
            "('de', 'Deutsch', 2);"
            "insert into composti (Codice, Modello, DescrEstesa, Generico) values ('G1', '_', 'Generico uno', 1), "
            "('G2', '_', 'Generico due', 1), ('DB1', '_', 'Solo nel listino', 0);"
            "insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values ('G1', '_', 21, 211), "
            "('G1', '_', 20, 201), ('G1', '_', 99, 5), ('G1', '_', 20, 200), ('G1', '_', 22, 999), "
            "('ALTRO', '_', 22, 220);"
            "insert into legami (Codice, Modello, CodCaratt, CodValori) values ('S1', '_', 20, 200), "
            "('S1', '_', 20, 201), ('S1', '_', 21, 211), ('S2', '_', 20, 200), ('S3', '_', 20, 201), "
            "('S3', '_', 21, 211), ('S4', '_', 20, 200), ('S4', 'B', 20, 200), ('G1', '_', 20, 200), "
            "('G1', '_', 21, 211), ('DB1', '_', 20, 201), ('ORFANO', '_', 20, 200);");

        ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + file);
        Collega();
        g = std::make_unique<TGestore>(nullptr, false, false, SorgentiListini{});
        ASSERT_EQ(g->ContaDMMain(), 1);
        ASSERT_TRUE(g->GetDMMain(0)->Connetti());
        ASSERT_EQ(g->GetDMMain(0)->GetVersioneTabelle(), 23);

        TVistiSec* nessuna = nullptr;
        g->TrovaOInserisciPri(1, 12, -1, -1, 0, -1, "Ante", "", "", "", tab, nessuna, 0, {}, false);
        TUser user;
        user[2] = "secondo";
        g1 = tab->AddCarvalNoCheck("G1", "Generico uno", "MOD", "P4", true, false, user, "AE",
                                   Traduzioni({{2, "Generic one"}}), "ATT", "Generico uno ori", true, true);
        Codice(*tab, "G2", true);
        for (const char* s : {"S1", "S2", "S3", "S4"}) Codice(*tab, s, false);
        ctl->AzzeraChiamate();
        riferimentiCov = cov->Riferimenti();
    }

    void TearDown() override {
        g.reset();
        test::ReimpostaCovantri();
        if (cov) cov->Azzera();
        test::ImpostaIniLingue(nullptr);
        ImpostaBaseCartellaTemp("");
        ConMotore::TearDown();
    }

    static TCodMdl* Codice(TVistiPri& tab, const std::string& cod, bool generico) {
        return tab.AddCarvalNoCheck(cod, "Codice " + cod, "", "", false, false, TUser{}, "", TTraduzioni{}, "",
                                    "Codice " + cod, generico, false);
    }

    void Sql(const std::string& sql) {
        sorvi::prova::EseguiSql(file, sql);
    }

    // List 0 opened again with that table version.
    void Versione(int versione) {
        TDMMain* dm = g->GetDMMain(0);
        dm->DisConnetti();
        Sql("update opzioni set PathRec = '" + std::to_string(versione) + "'");
        ASSERT_TRUE(dm->Connetti());
        ASSERT_EQ(dm->GetVersioneTabelle(), versione);
    }

    std::vector<std::string> Specifici(const std::string& tag) {
        Rif<ISorviCodiciGenerici> l(qg::GetCodiciLegatiSpecifici(g.get(), nullptr, tag.c_str()));
        EXPECT_NE(l, nullptr);
        return Codici(l.get());
    }

    // Calls received by the library, without the requests of its interface.
    std::vector<ChiamataCovantri> ChiamateCovantri() const {
        std::vector<ChiamataCovantri> r;
        for (const ChiamataCovantri& c : cov->Chiamate())
            if (c.operazione != "get_InstanceByName") r.push_back(c);
        return r;
    }

    std::unique_ptr<TIniFile> ini;
    std::string file;
    std::unique_ptr<TGestore> g;
    TVistiPri* tab = nullptr;
    TCodMdl* g1 = nullptr;
    ControlloCovantri* cov = nullptr;
    std::int32_t riferimentiCov = 0;
};

// ---- The neutral answers ---------------------------------------------------------------

TEST_F(CodiciGenericiContainer, NeutralWithoutManagerBelowVersion18OrWithListZeroNotOpen) {
    cov->AggiungiElemento("K", u"Kit", 1.0, u"ELDOM");
    cov->ImpostaSostituzione("G1", "Tipo");
    Rif<TSorviCodici> codici(TSorviCodici::Crea(nullptr));
    codici->Aggiungi(std::make_unique<TCodiceListino>(0, nullptr))->m_codice = "K";

    auto neutre = [&](TGestore* gest) {
        EXPECT_EQ(qg::ListinoGenerici(gest), nullptr);
        EXPECT_EQ(qg::GetCodiciLegatiGenerici(gest, nullptr, "G1"), nullptr);
        EXPECT_EQ(qg::GetCodiciLegatiSpecifici(gest, nullptr, "20=200"), nullptr);
        EXPECT_EQ(qg::GetCodiciLegatiSpecifici(gest, nullptr, "21=210"), nullptr);
        EXPECT_EQ(qg::GetTipoSostGenerici(gest, "21=210", "G1"), 0);
        EXPECT_EQ(qg::GetTipoSostGenerici(gest, "20=200", "G1"), 0);
        qg::AggiornaPrezziGenerici(gest, "F1", codici.get());
        EXPECT_DOUBLE_EQ(codici->Prezzo(0), 0.0);
        EXPECT_THAT(cov->Chiamate(), IsEmpty());
        EXPECT_FALSE(ctl->Testo("CMP_GENERIC_ELDOM"));
    };
    {
        SCOPED_TRACE("no manager");
        neutre(nullptr);
    }
    {
        SCOPED_TRACE("not open");
        g->GetDMMain(0)->DisConnetti();
        neutre(g.get());
    }
    {
        SCOPED_TRACE("version 17");
        Versione(17);
        neutre(g.get());
    }
    // Version 18 is enough.
    Versione(18);
    EXPECT_EQ(qg::ListinoGenerici(g.get()), g->GetDMMain(0));
    EXPECT_EQ(qg::GetTipoSostGenerici(g.get(), "20=200", "G1"), 1);
}

// ---- A generic code with its characteristics and values ---------------------------------

TEST_F(CodiciGenericiContainer, GenericCodeWithItsCharacteristicsAndValues) {
    ASSERT_TRUE(g->GetDMMain(0)->SetIdLingua(2));
    Rif<ISorviCodiciGenerici> l(qg::GetCodiciLegatiGenerici(g.get(), nullptr, "G1"));
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->Count(), 1);
    EXPECT_STREQ(l->Codice(0), "G1");
    EXPECT_EQ(l->IsGenerico(0), 1);
    EXPECT_EQ(l->IdListino(0), 0);

    // The entry's characteristics, by code; a missing characteristic and a
    // missing value left out (Misura stays, without values).
    ASSERT_EQ(l->ContaCarattGen(0), 3);
    EXPECT_STREQ(l->DescrizioneCarattGen(0, 0, 0), "Colore");
    EXPECT_STREQ(l->DescrizioneCarattGen(0, 0, 1), "Farbe");
    // Values of one characteristic in the order of their rows (not fixed).
    ASSERT_EQ(l->ContaValoriGen(0, 0), 2);
    std::vector<std::string> valori, lingua;
    for (int v = 0; v < 2; ++v) {
        valori.emplace_back(l->DescrizioneValoreGen(0, 0, v, 0));
        lingua.emplace_back(l->DescrizioneValoreGen(0, 0, v, 1));
    }
    EXPECT_THAT(valori, UnorderedElementsAre("Rosso", "Blu"));
    const int rosso = valori[0] == "Rosso" ? 0 : 1;
    EXPECT_EQ(lingua[rosso], "Rot");
    EXPECT_EQ(lingua[1 - rosso], "Blu");
    EXPECT_STREQ(l->DescrizioneCarattGen(0, 1, 0), "Famiglia");
    ASSERT_EQ(l->ContaValoriGen(0, 1), 1);
    EXPECT_STREQ(l->DescrizioneValoreGen(0, 1, 0, 0), "Piano");
    EXPECT_STREQ(l->DescrizioneCarattGen(0, 2, 0), "Misura");
    EXPECT_EQ(l->ContaValoriGen(0, 2), 0);

    // The filter list holds the same, values answering 0 to IsCaratt.
    Rif<ISorviFiltri> f(l->GetFiltri());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->IsCaratt(), 1);
    ASSERT_EQ(f->Count(), 3);
    EXPECT_EQ(f->Codice(0), 20);
    EXPECT_STREQ(f->Nome(0), "Colore");
    EXPECT_STREQ(f->Desc(0), "Farbe");
    EXPECT_EQ(f->Codice(1), 21);
    ISorviFiltri* colori = f->DammiValori(0);
    ASSERT_NE(colori, nullptr);
    EXPECT_EQ(colori->IsCaratt(), 0);
    ASSERT_EQ(colori->Count(), 2);  // in the entry's order
    EXPECT_EQ(colori->Codice(rosso), 200);
    EXPECT_STREQ(colori->Nome(rosso), "Rosso");
    EXPECT_STREQ(colori->Desc(rosso), "Rot");
    EXPECT_EQ(colori->Codice(1 - rosso), 201);
    EXPECT_STREQ(colori->Desc(1 - rosso), "Blu");
    ISorviFiltri* famiglie = f->DammiValori(1);
    EXPECT_EQ(famiglie->IsCaratt(), 0);
    ASSERT_EQ(famiglie->Count(), 1);
    EXPECT_EQ(famiglie->Codice(0), 211);
    EXPECT_EQ(f->Codice(2), 22);
    EXPECT_EQ(f->DammiValori(2)->Count(), 0);
}

TEST_F(CodiciGenericiContainer, GenericCodeWithoutRowsGivesAnEmptyListOtherCodesNil) {
    Rif<ISorviCodiciGenerici> vuota(qg::GetCodiciLegatiGenerici(g.get(), nullptr, "G2"));
    ASSERT_NE(vuota, nullptr);
    EXPECT_EQ(vuota->Count(), 0);
    Rif<ISorviFiltri> f(vuota->GetFiltri());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Count(), 0);

    // Not generic, in no tab (so not generic), found nowhere, case differing, nil.
    for (const char* cod : {"S1", "DB1", "ALTRO", "g1", ""})
        EXPECT_EQ(qg::GetCodiciLegatiGenerici(g.get(), nullptr, cod), nullptr) << cod;
    EXPECT_EQ(qg::GetCodiciLegatiGenerici(g.get(), nullptr, nullptr), nullptr);
}

TEST_F(CodiciGenericiContainer, GenericCodeIsBoundNotSpliced) {
    // A code with a quote reaches the statement as a parameter.
    Codice(*tab, "G'X", true);
    Sql("insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values ('G''X', '_', 20, 200)");
    Rif<ISorviCodiciGenerici> l(qg::GetCodiciLegatiGenerici(g.get(), nullptr, "G'X"));
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->Count(), 1);
    EXPECT_EQ(l->ContaValoriGen(0, 0), 1);
}

TEST_F(CodiciGenericiContainer, DatabaseErrorsReachTheCaller) {
    Sql("drop table legami_generici; drop table legami;");
    EXPECT_ANY_THROW(qg::GetCodiciLegatiGenerici(g.get(), nullptr, "G1"));
    EXPECT_ANY_THROW(qg::GetCodiciLegatiSpecifici(g.get(), nullptr, "20=200"));
}

// ---- The specific codes matching a tag -------------------------------------------------------

TEST_F(CodiciGenericiContainer, SpecificCodesMatchingATag) {
    struct Caso {
        const char* tag;
        std::vector<std::string> codici;
    };
    const std::vector<Caso> casi = {
        // One characteristic: linked to one of its values; generic codes and
        // codes without a compound left out; a code of two models once.
        {"20=200", {"S1", "S2", "S4"}},
        {"20=201", {"S1", "S3", "DB1"}},
        {"20=200;20=201", {"S1", "S2", "S3", "S4", "DB1"}},
        // Two characteristics: a value of each.
        {"20=200;21=211", {"S1"}},
        {"20=201;21=211", {"S1", "S3"}},
        {"21=211;20=200;20=201", {"S1", "S3"}},
        {" 20 = 200 ; 21 = 211 ", {"S1"}},
        {"20=200;21=211;", {"S1"}},
        {"22=220", {}},
        // Empty pairs end the tag.
        {"20=200;;21=211", {"S1", "S2", "S4"}},
        {"20=200; ;21=211", {"S1", "S2", "S4"}},
        {";20=200", {}},
        {"", {}},
        // Missing "=" or a value that is not a number: a characteristic without
        // values matches nothing.
        {"20", {}},
        {"20=200;21", {}},
        {"20=rosso", {}},
        {"20=200x", {}},
        {"20=", {}},
        // A characteristic that is not a number, or missing: left out.
        {"x=200;21=211", {"S1", "S3"}},
        {"=200;21=211", {"S1", "S3"}},
        {"99=5;21=211", {"S1", "S3"}},
        {"20=999;21=211", {}},
        // The whole number only, and nothing of the tag in the statement.
        {"20=200) or (1=1", {}},
        {"20=200 or 1=1;21=211", {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tag);
        EXPECT_THAT(Specifici(c.tag), UnorderedElementsAreArray(c.codici));
    }
}

TEST_F(CodiciGenericiContainer, SpecificEntriesAreMadeFromTheCodes) {
    Rif<ISorviCodiciGenerici> l(qg::GetCodiciLegatiSpecifici(g.get(), nullptr, "20=201;21=211"));
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(l->IsGenerico(i), 0);
        EXPECT_EQ(l->IdListino(i), 0);
        EXPECT_DOUBLE_EQ(l->Prezzo(i), 0.0);
        EXPECT_EQ(l->ContaCarattGen(i), 0);  // an empty list of generic characteristics
        EXPECT_EQ(std::string(l->Desc(i)), std::string("Codice ") + l->Codice(i));
    }
    Rif<ISorviFiltri> f(l->GetFiltri());
    EXPECT_EQ(f->Count(), 0);
}

TEST_F(CodiciGenericiContainer, TrovaCodiciGenericiPerCarattFindsGenericOrSpecificCodes) {
    TDMMain& dm = *g->GetDMMain(0);
    std::unique_ptr<TListaCarattGenerici> tag = LeggiTag(dm, "20=200;21=211");
    ASSERT_EQ(tag->Conta(), 2);
    Rif<TSorviCodici> generici(TSorviCodici::Crea(nullptr));
    EXPECT_EQ(qg::TrovaCodiciGenericiPerCaratt(*g, dm, *tag, true, true, *generici), 1);
    EXPECT_THAT(Codici(generici.get()), ElementsAre("G1"));
    // Adds to what the list holds and answers the whole count.
    EXPECT_EQ(qg::TrovaCodiciGenericiPerCaratt(*g, dm, *tag, false, false, *generici), 2);
    EXPECT_THAT(Codici(generici.get()), ElementsAre("G1", "S1"));

    TListaCarattGenerici vuota(dm);
    EXPECT_EQ(qg::TrovaCodiciGenericiPerCaratt(*g, dm, vuota, false, false, *generici), 2);
}

TEST_F(CodiciGenericiContainer, TagReadIntoCharacteristicsAndValues) {
    TDMMain& dm = *g->GetDMMain(0);
    std::unique_ptr<TListaCarattGenerici> t = LeggiTag(dm, "20=200;21=210;20=201;21;x=1;22=abc");
    ASSERT_EQ(t->Conta(), 3);
    EXPECT_EQ(t->GetCaratt(0)->m_Codice, 20);
    ASSERT_EQ(t->GetCaratt(0)->Conta(), 2);
    EXPECT_EQ(t->GetCaratt(0)->GetValore(1)->m_Codice, 201);
    EXPECT_EQ(t->GetCaratt(1)->Conta(), 1);
    EXPECT_TRUE(t->HaValore("ELDOM"));
    EXPECT_EQ(t->GetCaratt(2)->m_Codice, 22);
    EXPECT_EQ(t->GetCaratt(2)->Conta(), 0);
}

// ---- The generic-prices library -------------------------------------------------------------

TEST_F(CodiciGenericiContainer, EldomTagListsTheLibraryEntriesOfItsValues) {
    cov->AggiungiElemento("K1" + EuroAnsi, u"Kit \u00E8", 5.5, u"ELDOM");
    cov->AggiungiElemento("K2", u"Kit due", 7.0, u"Piano");
    cov->AggiungiElemento("K3", u"Kit tre", 9.0, u"eldom");
    cov->AggiungiElemento(std::string(60, 'C'), u"Lungo", 1.0, u"ELDOM");

    Rif<ISorviCodiciGenerici> l(qg::GetCodiciLegatiSpecifici(g.get(), nullptr, "21=210"));
    ASSERT_NE(l, nullptr);
    EXPECT_THAT(Codici(l.get()), ElementsAre("K1" + EuroAnsi, std::string(DimCodiceCovantri - 1, 'C')));
    EXPECT_STREQ(l->Desc(0), "Kit \xC3\xA8");
    EXPECT_DOUBLE_EQ(l->Prezzo(0), 5.5);
    EXPECT_EQ(l->IdListino(0), 0);
    EXPECT_EQ(l->IsGenerico(0), 0);
    EXPECT_EQ(l->ContaCarattGen(0), 0);  // no data module

    // Every value of the tag counts, not only "ELDOM"; the links are not asked.
    EXPECT_THAT(Specifici("21=210;20=200;21=211"),
                ElementsAre("K1" + EuroAnsi, "K2", std::string(DimCodiceCovantri - 1, 'C')));
    // Our copy of the interface was released: only the library's cache holds one.
    EXPECT_EQ(cov->Riferimenti(), riferimentiCov + 1);
}

TEST_F(CodiciGenericiContainer, EldomTagWithoutTheLibraryGivesAnEmptyList) {
    cov->AggiungiElemento("K1", u"Kit", 5.5, u"ELDOM");
    cov->ConsentiInterfaccia(false);
    EXPECT_THAT(Specifici("21=210"), IsEmpty());
    test::ReimpostaCovantri("CovantriAssente.dll");
    EXPECT_THAT(Specifici("21=210"), IsEmpty());
}

TEST_F(CodiciGenericiContainer, SubstitutionType) {
    cov->ImpostaSostituzione("G1" + EuroAnsi, "Tipo " + EuroAnsi);
    const std::string scod = "G1" + EuroAnsi;

    // Another tag: 1, the library not asked.
    for (const char* tag : {"20=200", "", "21=211", "21", "x=210"}) {
        EXPECT_EQ(qg::GetTipoSostGenerici(g.get(), tag, scod.c_str()), 1) << tag;
        EXPECT_EQ(qg::GetTipoSostGenerici(g.get(), tag, nullptr), 1) << tag;
    }
    EXPECT_THAT(cov->Chiamate(), IsEmpty());
    EXPECT_FALSE(ctl->Testo("CMP_GENERIC_ELDOM"));

    // An "ELDOM" tag without a text for the code: 2, nothing set.
    EXPECT_EQ(qg::GetTipoSostGenerici(g.get(), "21=210", "ALTRO"), 2);
    EXPECT_FALSE(ctl->Testo("CMP_GENERIC_ELDOM"));

    // With a text: 2, and the variable holds it, 8-bit as the library wrote it.
    EXPECT_EQ(qg::GetTipoSostGenerici(g.get(), "20=200;21=210", scod.c_str()), 2);
    EXPECT_EQ(ctl->Testo("CMP_GENERIC_ELDOM"), "Tipo " + EuroAnsi);
    const std::vector<ChiamataCovantri> chiamate = ChiamateCovantri();
    ASSERT_EQ(chiamate.size(), 2u);
    EXPECT_EQ(chiamate[1].operazione, "TipoSostituzione");
    EXPECT_THAT(chiamate[1].argomenti, ElementsAre(scod));
    EXPECT_EQ(cov->Riferimenti(), riferimentiCov + 1);
}

TEST_F(CodiciGenericiContainer, SubstitutionTypeWithoutTheLibraryIsStill2) {
    cov->ImpostaSostituzione("G1", "Tipo");
    cov->ConsentiInterfaccia(false);
    EXPECT_EQ(qg::GetTipoSostGenerici(g.get(), "21=210", "G1"), 2);
    EXPECT_FALSE(ctl->Testo("CMP_GENERIC_ELDOM"));
}

TEST_F(CodiciGenericiContainer, PricesUpdatedThroughTheLibrary) {
    cov->AggiungiElemento("S2", u"", 9.5, u"");
    Rif<ISorviCodiciGenerici> l(qg::GetCodiciLegatiSpecifici(g.get(), nullptr, "20=200"));
    ASSERT_NE(l, nullptr);
    qg::AggiornaPrezziGenerici(g.get(), "F1", l.get());
    for (int i = 0; i < l->Count(); ++i)
        EXPECT_DOUBLE_EQ(l->Prezzo(i), std::string(l->Codice(i)) == "S2" ? 9.5 : 0.0) << l->Codice(i);
    std::vector<ChiamataCovantri> chiamate = ChiamateCovantri();
    ASSERT_EQ(chiamate.size(), 1u);
    EXPECT_EQ(chiamate[0].operazione, "AggiornaPrezzi");
    EXPECT_THAT(chiamate[0].argomenti, ElementsAre("F1", "list"));

    // A nil band reaches the library as ""; a nil list is not handed to it.
    cov->AzzeraChiamate();
    qg::AggiornaPrezziGenerici(g.get(), nullptr, l.get());
    qg::AggiornaPrezziGenerici(g.get(), "F1", nullptr);
    chiamate = ChiamateCovantri();
    ASSERT_EQ(chiamate.size(), 1u);
    EXPECT_THAT(chiamate[0].argomenti, ElementsAre("", "list"));
    EXPECT_EQ(cov->Riferimenti(), riferimentiCov + 1);

    // Without the library: nothing.
    cov->ConsentiInterfaccia(false);
    test::ReimpostaCovantri();
    cov->AzzeraChiamate();
    qg::AggiornaPrezziGenerici(g.get(), "F1", l.get());
    EXPECT_THAT(ChiamateCovantri(), IsEmpty());
}

// ---- Entries and reference counts -------------------------------------------------------------

TEST_F(CodiciGenericiContainer, EntryFromACodeCarriesItsFieldsAndTheHostLanguage) {
    TDMMain* dm = g->GetDMMain(0);
    std::unique_ptr<TCodiceListino> c = qg::GeneraDaCodMdl(g.get(), *g1, nullptr);
    EXPECT_EQ(c->m_codice, "G1");
    EXPECT_EQ(c->m_descrizione, "Generico uno");
    EXPECT_EQ(c->m_descrizione_ori, "Generico uno ori");
    EXPECT_TRUE(c->m_ha_foto);
    EXPECT_FALSE(c->m_ha_scheda);
    EXPECT_EQ(c->m_attributo, "ATT");
    EXPECT_TRUE(c->m_isgenerico);
    EXPECT_TRUE(c->m_isogivo);
    EXPECT_EQ(c->m_user[2], "secondo");
    EXPECT_EQ(c->m_azioni, "AE");
    EXPECT_EQ(c->m_filtro, "MOD");
    EXPECT_EQ(c->m_traduzioni.Testo(2), "Generic one");
    EXPECT_EQ(c->m_id_listino, 0);
    EXPECT_EQ(c->m_FiltriGenerici, nullptr);
    EXPECT_DOUBLE_EQ(c->m_prezzo, 0.0);

    // In the host's language of the code's list when translated there.
    ASSERT_TRUE(dm->m_lingue.SettaLinguaId(2));
    c = qg::GeneraDaCodMdl(g.get(), *g1, dm);
    EXPECT_EQ(c->m_descrizione, "Generic one");
    ASSERT_NE(c->m_FiltriGenerici, nullptr);
    EXPECT_EQ(c->m_FiltriGenerici->IdGruppo(), 5);
    ASSERT_TRUE(dm->m_lingue.SettaLinguaId(1));
    EXPECT_EQ(qg::GeneraDaCodMdl(g.get(), *g1, nullptr)->m_descrizione, "Generico uno");
    // Without a manager no language is known.
    ASSERT_TRUE(dm->m_lingue.SettaLinguaId(2));
    EXPECT_EQ(qg::GeneraDaCodMdl(nullptr, *g1, nullptr)->m_descrizione, "Generico uno");
}

TEST_F(CodiciGenericiContainer, ListsHandedOutAreFreedAtTheirLastRelease) {
    ISorviCodiciGenerici* l = qg::GetCodiciLegatiGenerici(g.get(), nullptr, "G1");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->AddRef(), 2u);
    EXPECT_EQ(l->Release(), 1u);
    ISorviFiltri* f = l->GetFiltri();
    EXPECT_EQ(l->Release(), 0u);  // the filter list outlives it
    EXPECT_EQ(f->Count(), 3);
    EXPECT_EQ(f->DammiValori(0)->Count(), 2);
    EXPECT_EQ(f->Release(), 0u);

    for (const char* tag : {"20=200", "21=210", ""}) {
        ISorviCodiciGenerici* s = qg::GetCodiciLegatiSpecifici(g.get(), nullptr, tag);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Release(), 0u) << tag;  // LSan reports what is left
    }
    ISorviCodiciGenerici* vuota = qg::GetCodiciLegatiGenerici(g.get(), nullptr, "G2");
    ASSERT_NE(vuota, nullptr);
    EXPECT_EQ(vuota->Release(), 0u);
}

}  // namespace
}  // namespace sorvi::prova
