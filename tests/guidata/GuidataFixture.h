// A small SQLite list made by the program's own structure script, and the
// guided window's logic opened on it with a progress sink that records what
// it was told and can cancel after a number of steps.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/UnitTraduciMdb.h"
#include "tests/support/ModNBFixture.h"
#include "ui/Splash1.h"
#include "ui/guidata/FormParzLogica.h"

namespace sorvi::prova {

class AvanzamentoProva final : public IAvanzamento {
public:
    void Inizia(int massimo, const std::string& testo) override {
        this->massimo = massimo;
        testi.push_back(testo);
        passi = 0;
    }
    void Passo(int quanti) override { passi += quanti; }
    void Posizione(int p) override { passi = p; }
    bool Annullato() const override { return annullaDopo >= 0 && passi >= annullaDopo; }
    void Fine() override { ++fini; }

    int massimo = 0, passi = 0, fini = 0;
    int annullaDopo = -1;  // cancelled once this many steps were made (-1: never)
    std::vector<std::string> testi;
};

class GuidataTest : public ModNBTest {
protected:
    void TearDown() override {
        logica_.reset();
        ChiudiSplash();
        LiberaTraduttore();
        ModNBTest::TearDown();
    }

    // The list (version versione) with two compounds, and the logic opened on it.
    void ApriLogica(int versione = VersioneTabelleProgramma) {
        NuovaLista(versione);
        Sql("insert into composti (Codice, Modello, DescrEstesa, CmpBlob) values"
            " ('TAV-1', '_', 'Tavolo', 'riga 1' || char(13, 10)), ('A.B', '_', 'Armadio', null);"
            "insert into infcomp (Codice, Modello) values ('TAV-1', '_');"
            "insert into legami values ('TAV-1', '_', 1, 1);");
        Riapri();
    }
    // A new logic opened on the list at file_.
    void Riapri() {
        logica_ = std::make_unique<TLogicaParz>(avanzamento_);
        logica_->apriDocumento = [this](const std::string& f) {
            aperti_.push_back(f);
            return true;
        };
        ASSERT_TRUE(logica_->SettaConnString(Connessione()));
    }

    // The texts of the messages shown.
    std::vector<std::string> Messaggi() const {
        std::vector<std::string> r;
        for (const auto& p : dialoghi_.Poste())
            if (p.tipo == DialoghiScriptati::Tipo::Messaggio) r.push_back(p.testo);
        return r;
    }

    AvanzamentoProva avanzamento_;
    std::unique_ptr<TLogicaParz> logica_;
    std::vector<std::string> aperti_;
};

}  // namespace sorvi::prova
