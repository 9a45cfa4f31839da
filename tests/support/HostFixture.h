// A fresh binding to the stand-in engine for each test.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/Host.h"
#include "host/engine/OrvaneControllo.h"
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
