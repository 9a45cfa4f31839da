// Test fixtures of the tab manager: a two-list tree built by hand, as the
// loading builds it, and a binding to the stand-in engine with a private folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "browser/filtroNew.h"
#include "foundation/Host.h"
#include "foundation/UnitTraduciMdb.h"
#include "host/engine/OrvaneControllo.h"
#include "tests/support/HostFixture.h"

namespace sorvi::prova {

inline TTraduzioni Traduzioni(std::initializer_list<std::pair<int, std::string>> testi) {
    TTraduzioni t;
    for (const auto& [pos, testo] : testi) t[pos] = testo;
    return t;
}

// The tree, ids in loading order (depth-first pre-order across the lists):
//   list 0  A  car 1 val 12  id 0   codes A1, A2#X, K
//             S1  car 2 val 40  id 1   codes A1, A2#X
//               S11 car 3 val 41  id 2   code A1
//             S2  car 2 val 50  id 3   (empty)
//           B  car 1 val 13  id 4   codes K, "Caffè"
//   list 1  C  car 1 val 12  id 5   code A1 (its own object)
//             S1' car 2 val 40  id 6   code A1
//           D  car 1 val 14  id 7   (empty)
struct AlberoDueListini {
    std::unique_ptr<TGestore> g;
    TVistiPri *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
    TVistiSec *S1 = nullptr, *S11 = nullptr, *S2 = nullptr, *S1c = nullptr;

    AlberoDueListini() : g(std::make_unique<TGestore>(nullptr, true, false, SorgentiListini{})) {
        TVistiSec* nessuna = nullptr;
        const TTraduzioni vuote;
        int id = -1;
        g->TrovaOInserisciPri(1, 12, -1, -1, ++id, -1, "Ante", "Doors", "", "", A, nessuna, 0,
                              Traduzioni({{2, "Doors"}, {5, "T\xC3\xBCren"}}), false);
        Codice(*A, "A1", "Anta uno");
        Codice(*A, "A2#X", "Anta due");
        Codice(*A, "K", "Comune");
        S1 = A->InsSec(2, 40, ++id, "Vetro", "", vuote);
        S1->AddCarvalNoCheck(A->TrovaCodice("A1"));
        S1->AddCarvalNoCheck(A->TrovaCodice("A2#X"));
        S11 = S1->InsSec(3, 41, ++id, "Satinato", "", vuote);
        S11->AddCarvalNoCheck(A->TrovaCodice("A1"));
        S2 = A->InsSec(2, 50, ++id, "Legno", "", vuote);
        g->TrovaOInserisciPri(1, 13, -1, -1, ++id, -1, "Basi", "", "", "", B, nessuna, 0, vuote, false);
        Codice(*B, "K", "Comune");
        Codice(*B, "Caff\xC3\xA8", "Macchina del caff\xC3\xA8");
        g->TrovaOInserisciPri(1, 12, -1, -1, ++id, -1, "Ante secondo", "", "", "", C, nessuna, 1, vuote, true);
        Codice(*C, "A1", "Anta uno, secondo listino", true);
        S1c = C->InsSec(2, 40, ++id, "Vetro", "", vuote);
        S1c->AddCarvalNoCheck(C->TrovaCodice("A1"));
        g->TrovaOInserisciPri(1, 14, -1, -1, ++id, -1, "Vuota", "", "", "", D, nessuna, 1, vuote, true);
    }

    static TCodMdl* Codice(TVistiPri& tab, const std::string& cod, const std::string& des, bool ogivo = false) {
        return tab.AddCarvalNoCheck(cod, des, "", "", false, false, TUser{}, "", TTraduzioni{}, "", des, false,
                                    ogivo);
    }
};

// A fresh binding to the stand-in engine and a private folder for each test.
class ConMotore : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_FALSE(Cartella().empty());
    }
    void TearDown() override {
        LiberaTraduttore();  // made on first use by the favourites' root name
        HostTest::TearDown();
    }
    void Collega() { CaricaHost(); }
};

}  // namespace sorvi::prova
