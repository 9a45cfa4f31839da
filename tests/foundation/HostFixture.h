// A fresh binding to the stand-in engine for each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/Host.h"
#include "host/engine/OrvaneControllo.h"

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
        if (!cartella.empty()) std::filesystem::remove_all(cartella);
    }

    // Binds the stand-in engine with the names it hands out as set on ctl.
    void Collega() {
        CaricaHost();
        ctl->AzzeraChiamate();
    }

    // A private folder of this test (made on first use), ending with "/".
    const std::string& Cartella() {
        if (cartella.empty()) {
            char modello[] = "/tmp/sorvi-host-XXXXXX";
            const char* c = mkdtemp(modello);
            if (c) cartella = std::string(c) + "/";
        }
        return cartella;
    }

    ControlloMotore* ctl = nullptr;
    std::string cartella;
};

}  // namespace sorvi::prova
