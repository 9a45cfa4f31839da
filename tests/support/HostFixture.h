// A fresh binding to the stand-in engine for each test.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/Host.h"
#include "host/engine/OrvaneControllo.h"
#include "platform/CartellaTemp.h"
#include "tests/support/CartellaProva.h"

namespace sorvi::prova {

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctl = CaricaControlloMotore();
        ASSERT_NE(ctl, nullptr);
        ctl->Azzera();
        ReimpostaHostPerProva();
    }
    void TearDown() override {
        ReimpostaHostPerProva();
        if (ctl) ctl->Azzera();
        prova_.reset();
        cartella.clear();
    }

    // Binds the stand-in engine with the names it hands out as set on ctl.
    void Collega() {
        CaricaHost();
        ctl->AzzeraChiamate();
    }

    // The host commands and events, in order, as "C:" / "E:" lines.
    std::vector<std::string> Dialogo() const {
        std::vector<std::string> r;
        for (const ChiamataMotore& c : ctl->Chiamate()) {
            if (c.operazione == "EseguiComando") r.push_back("C:" + c.argomenti.at(0));
            if (c.operazione == "LanciaEvento") r.push_back("E:" + c.argomenti.at(1));
        }
        return r;
    }
    std::string Temp() const { return CartellaTemp(); }
    // The command that asks the host to store the script of cod.
    std::string RigaRecCmp(const std::string& cod) const {
        return "rec_cmp \"" + Temp() + "zuvdll.cmp\" \"" + cod + "\"";
    }

    // A private folder of this test (made on first use), ending with "/".
    const std::string& Cartella() {
        if (cartella.empty()) {
            prova_.emplace();
            cartella = prova_->Percorso() + "/";
        }
        return cartella;
    }

    ControlloMotore* ctl = nullptr;
    std::string cartella;

private:
    std::optional<CartellaProva> prova_;
};

}  // namespace sorvi::prova
