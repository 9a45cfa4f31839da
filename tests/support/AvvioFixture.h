// The plug-in's start-up run in the test program against the stand-in engine,
// and a host event sink that counts its references.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plugin/Avvio.h"
#include "plugin/ImplItfContainer.h"
#include "plugin/ImplItfOggetti.h"
#include "foundation/Host.h"
#include "host/engine/OrvaneControllo.h"
#include "platform/DialoghiScriptati.h"
#include "tests/support/HostFixture.h"

namespace sorvi::prova {

// The host's sink: records the events and counts references (never freed by
// Release: the test owns it).
class SinkOspite final : public ISorviEventSink {
public:
    struct Evento {
        std::int32_t ttype;
        std::string msg;
    };
    HRESULT SORVI_STDCALL QueryInterface(const GUID&, void** obj) override {
        if (obj) *obj = nullptr;
        return E_NOINTERFACE;
    }
    ULONG SORVI_STDCALL AddRef() override { return ++riferimenti; }
    ULONG SORVI_STDCALL Release() override {
        if (allUltimoRilascio && riferimenti == 2) allUltimoRilascio();
        return --riferimenti;
    }
    void SORVI_STDCALL Notifica(std::int32_t ttype, const char* msg) override {
        eventi.push_back({ttype, msg ? msg : "(nil)"});
        if (durante) durante();
    }

    ULONG riferimenti = 1;  // the host's own
    std::vector<Evento> eventi;
    std::function<void()> durante;          // run inside Notifica
    std::function<void()> allUltimoRilascio;  // run when the plug-in lets its reference go
};

class AvvioTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Prepara();
        AvvioLibreria();
        ctl->AzzeraChiamate();
    }
    void TearDown() override {
        ChiusuraLibreria();
        Moduli() = {};
        CreaContainer = nullptr;
        HostTest::TearDown();
        EXPECT_TRUE(dialoghi.Inattese().empty()) << dialoghi.Inattese().front();
    }
    // What a test sets on the engine before the start-up binds it.
    virtual void Prepara() {}

    // The texts written to the host's log since the start-up.
    std::vector<std::string> Log() const {
        std::vector<std::string> righe;
        for (const auto& [livello, testo] : ctl->RigheLog()) righe.push_back(testo);
        return righe;
    }
    ISorvi* Sorvi() {
        void* p = nullptr;
        EXPECT_EQ(GetInstanceByName("ISorvi.1", &p), 0);
        return static_cast<ISorvi*>(p);
    }
    // A new container, as the host asks for one (count 1, the caller releases it).
    TSorviContainer* Nuovo() {
        void* p = nullptr;
        EXPECT_EQ(GetInstanceByName("ISorviContainer", &p), 0);
        return static_cast<TSorviContainer*>(static_cast<ISorviContainer*>(p));
    }

    DialoghiScriptati dialoghi;
};

}  // namespace sorvi::prova
