// The editor window as the host opens it: the stand-in engine bound, the
// sample main list in a private folder and list 1 as the test readies it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ListinoProva.h"
#include "foundation/Host.h"
#include "foundation/UnitTraduciMdb.h"
#include "host/engine/OrvaneControllo.h"
#include "plugin/EditorHost.h"
#include "ui/DialoghiQt.h"
#include "ui/editor/EditorGlobale.h"

namespace sorvi::prova {

class FinestraHost : public ::testing::Test {
protected:
    void SetUp() override {
        AssicuraApplicazione();
        ctl = CaricaControlloMotore();
        ASSERT_NE(ctl, nullptr);
        ctl->Azzera();
        ReimpostaHostPerProva();
        ctl->ImpostaCartellaConfigurazione(cartella.Percorso() + "/");
        principale = std::make_unique<ListinoProva>(cartella.File("principale.sqlite"));
        principale->Campione();
        const std::string secondario = PreparaListini();
        ctl->ImpostaTesto("AliasListino", principale->Connessione());
        ctl->ImpostaTesto("AliasListinoSecondario1", secondario);
        CaricaHost();
        InstallaEditorHost();
    }
    void TearDown() override {
        editor::LiberaEditor();
        RimuoviEditorHost();
        LiberaTraduttore();
        ReimpostaHostPerProva();
        ctl->Azzera();
    }
    // Readies the main list as the test needs it; answers list 1's connection.
    virtual std::string PreparaListini() = 0;

    CartellaProva cartella;
    ControlloMotore* ctl = nullptr;
    std::unique_ptr<ListinoProva> principale;
};

}  // namespace sorvi::prova
