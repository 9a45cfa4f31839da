// The loaded code's packed texts, the code lists' index by code and the
// case-blind code sets of the loading.
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/filtroNew.h"

using namespace sorvi;
using ::testing::ElementsAre;

namespace {

// Every text of a code, changed one at a time, reads back with the others intact.
TEST(CodiceCompatto, EachTextReadsBackAndLeavesTheOthers) {
    TCodMdl cm;
    cm.cod = "A1#X";
    const std::string lungo(300, 'L');  // a length over one byte of its own
    struct Caso {
        const char* nome;
        std::function<void(std::string_view)> scrivi;
        std::function<std::string_view()> leggi;
    };
    const std::vector<Caso> casi = {
        {"descr", [&](auto t) { cm.SetDescr(t); }, [&] { return cm.Descr(); }},
        {"filtroAux", [&](auto t) { cm.SetFiltroAux(t); }, [&] { return cm.FiltroAux(); }},
        {"user1", [&](auto t) { cm.SetUser(1, t); }, [&] { return cm.User(1); }},
        {"user5", [&](auto t) { cm.SetUser(5, t); }, [&] { return cm.User(5); }},
        {"codview", [&](auto t) { cm.SetCodview(t); }, [&] { return cm.Codview(); }},
        {"azioni", [&](auto t) { cm.SetAzioni(t); }, [&] { return cm.Azioni(); }},
        {"trad1", [&](auto t) { cm.SetTraduzione(1, t); }, [&] { return cm.Traduzione(1); }},
        {"trad10", [&](auto t) { cm.SetTraduzione(10, t); }, [&] { return cm.Traduzione(10); }},
        {"attributo", [&](auto t) { cm.SetAttributo(t); }, [&] { return cm.Attributo(); }},
        {"ori", [&](auto t) { cm.SetDescrizioneOri(t); }, [&] { return cm.DescrizioneOri(); }},
        {"bitmap", [&](auto t) { cm.SetTipoBitMap(t); }, [&] { return cm.TipoBitMap(); }},
    };
    for (std::size_t i = 0; i < casi.size(); ++i) casi[i].scrivi(casi[i].nome + std::string(i % 2 ? lungo : ""));
    for (std::size_t i = 0; i < casi.size(); ++i)
        EXPECT_EQ(casi[i].leggi(), casi[i].nome + std::string(i % 2 ? lungo : "")) << casi[i].nome;
    for (const Caso& c : casi) {
        c.scrivi("");
        EXPECT_EQ(c.leggi(), "") << c.nome;
    }
    EXPECT_EQ(cm.User(2), "");
    EXPECT_THROW(cm.User(0), std::out_of_range);
    EXPECT_THROW(cm.SetTraduzione(11, "x"), std::out_of_range);
    EXPECT_EQ(cm.Traduzione(11), "");
}

TEST(CodiceCompatto, TechnicalFieldsKeepTheirOrderAndLongValues) {
    TCodMdl cm;
    const std::string nota(200, 'n');
    cm.SetCampiTecnici({"CodProduttore=P1", "Nota=" + nota, "X="});
    cm.AggCampoTecnicoDouble("Prezzo", Variant(12.5));
    cm.AggCampoTecnicoString("FileSat", Variant(std::string()));  // empty: not added
    cm.AggCampoTecnicoDouble("ZLav", Variant());                  // Null: not added
    EXPECT_THAT(cm.CampiTecnici(), ElementsAre("CodProduttore=P1", "Nota=" + nota, "X=", "Prezzo=12.5"));
    cm.SetCampiTecnici({});
    EXPECT_TRUE(cm.CampiTecnici().empty());
}

// The names of a list's own technical columns are kept short inside; every
// other text, also one starting with a control byte, comes back as it was.
TEST(CodiceCompatto, TechnicalFieldsOfAnyTextComeBackAsTheyWere) {
    const std::vector<std::string> campi = {"Nota=",     "XReale=1,5",          std::string("\x01" "A=1"),
                                            std::string("\0z", 2), std::string("\x0B"), "senza uguale",
                                            "",          "=vuoto",              "XRealeBis=2", "CodLavorazione==x"};
    TCodMdl cm;
    cm.SetCampiTecnici(campi);
    EXPECT_EQ(std::vector<std::string>(cm.CampiTecnici()), campi);
    std::string lista;
    TCodMdl::CampoTecnicoTesto(lista, "Nota", "n");
    TCodMdl::CampoTecnicoTesto(lista, std::string("\x02"), "b");
    TCodMdl::CampoTecnicoNumero(lista, "YLav", 3);
    cm.ComponiTesti([&] {
        TestiCodice::Valori v{};
        v[TestiCodice::CampiTecnici] = lista;
        return v;
    }());
    EXPECT_THAT(cm.CampiTecnici(), ElementsAre("Nota=n", std::string("\x02") + "=b", "YLav=3"));
}

// The untranslated description and the code as seen take no room when they
// repeat the description and the code; changing the description leaves the
// untranslated one as it was, and a copy keeps every text.
TEST(CodiceCompatto, SharedTextsStayWhatTheyWere) {
    TGestore g(nullptr, false, false, SorgentiListini{});
    TVistiPri* pri = nullptr;
    TVistiSec* sec = nullptr;
    g.TrovaOInserisciPri(1, 10, -1, -1, 0, -1, "P", "", "", "", pri, sec, 0, TTraduzioni{}, false);
    TUser user;
    user[3] = "u3";
    TCodMdl* cm = pri->AddCarvalNoCheck("K#2", "Anta", "F", "", false, false, user, "E", TTraduzioni{}, "  AT ",
                                        "Anta", false, false);
    EXPECT_EQ(cm->Codview(), "K");
    EXPECT_EQ(cm->Attributo(), "AT");
    const TCodMdl copia = *cm;
    cm->SetDescr("Porta");
    EXPECT_EQ(cm->Descr(), "Porta");
    EXPECT_EQ(cm->DescrizioneOri(), "Anta");
    EXPECT_EQ(copia.Descr(), "Anta");
    EXPECT_EQ(copia.Users(), user);
    EXPECT_EQ(copia.Azioni(), "E");
    TCodMdl* uguale = pri->AddCarvalNoCheck("Q", "Q", "", "", false, false, TUser{}, "", TTraduzioni{}, "", "Q",
                                            false, false);
    EXPECT_EQ(uguale->Codview(), "Q");
    EXPECT_EQ(uguale->DescrizioneOri(), "Q");
}

// Look-ups by code over many codes, with repeats: the first in list order,
// also after a reordering and after appends past the index's growth.
TEST(ListaCodici, LookUpAnswersTheFirstInListOrder) {
    TListaCodici proprie(true);
    TListaCodici riferimenti(false);
    std::vector<TCodMdl*> primi;
    for (int i = 0; i < 1000; ++i) {
        auto cm = std::make_unique<TCodMdl>();
        cm->cod = "C" + std::to_string(i % 700);  // codes 0..299 come twice
        cm->m_IdOrdine = 1000 - i;
        TCodMdl* p = proprie.Aggiungi(std::move(cm));
        if (i < 700) primi.push_back(p);
        if (i == 10) {
            EXPECT_EQ(proprie.TrovaPerCodice("C3"), primi[3]);  // index made early, then kept by appends
        }
        riferimenti.Aggiungi(p);
    }
    for (int i : {0, 5, 299, 300, 699}) {
        EXPECT_EQ(proprie.TrovaPerCodice("C" + std::to_string(i)), primi[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(riferimenti.TrovaPerCodice("C" + std::to_string(i)), primi[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(proprie.TrovaPerCodice("C700"), nullptr);
    EXPECT_EQ(proprie.TrovaPerCodice("c5"), nullptr);  // exact match only
    proprie.OrdinaPerIdOrdine();  // reversed: the later copy of each repeat comes first
    EXPECT_EQ(proprie.TrovaPerCodice("C5")->m_IdOrdine, 1000 - 705);
    EXPECT_EQ(proprie.TrovaPerCodice("C600")->m_IdOrdine, 400);
    proprie.Clear();
    EXPECT_EQ(proprie.TrovaPerCodice("C5"), nullptr);
}

TEST(InsiemeCodici, CaseBlindMembershipKeepsTheFirstText) {
    const std::vector<std::string> codici = [] {
        std::vector<std::string> v;
        for (int i = 0; i < 200; ++i) v.push_back("Art" + std::to_string(i));
        return v;
    }();
    TGestore::TInsiemeCodici insieme;
    for (const std::string& c : codici) EXPECT_TRUE(insieme.Inserisci(c));
    const std::string maiuscolo = "ART7";
    EXPECT_FALSE(insieme.Inserisci(maiuscolo));
    EXPECT_EQ(insieme.size(), 200u);
    const std::string_view* trovato = insieme.Trova("art7");
    ASSERT_NE(trovato, nullptr);
    EXPECT_EQ(trovato->data(), codici[7].data());
    EXPECT_EQ(insieme.Trova("Art200"), nullptr);
    EXPECT_TRUE(insieme.Inserisci(""));
    EXPECT_NE(insieme.Trova(""), nullptr);
    insieme.clear();
    EXPECT_EQ(insieme.Trova("Art1"), nullptr);
    // A code object goes with its text.
    TCodMdl a, b;
    a.cod = "Ab";
    b.cod = "AB";
    EXPECT_TRUE(insieme.Inserisci(&a));
    EXPECT_FALSE(insieme.Inserisci(&b));
    std::size_t hash = 0;
    TCodMdl* cm = nullptr;
    ASSERT_NE(insieme.Trova("ab", hash, &cm), nullptr);
    EXPECT_EQ(cm, &a);
    EXPECT_EQ(hash, TGestore::HashSenzaMaiuscole{}("AB"));
}

}  // namespace
