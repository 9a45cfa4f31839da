// The plug-in as the host uses it: loaded with dlopen, asked through its one
// export, unloaded with dlclose.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/AvvioFixture.h"
#include "tests/support/PluginFixture.h"
#include "sorvi/ItfSorvi.h"
#include "host/engine/OrvaneControllo.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;

// The interfaces the plug-in asks the engine for while loading; the first test expects exactly
// these names, in this order.
const char* const InterfacceMotoreNomi[] = {
    "IPelmorPaths", "IVarsFind",   "IVarsMake",      "IStrutturaFunctions", "IStatus",
    "ICollezione",  "IIOInterface", "IVarsDel",      "ILogBase",            "IVarFactory",
    "IDrawStruttura", "ITopologiaUtils", "ILinkFunction", "IDatiXGestionale", "ICfgData",
    "IVarsBase",    "IDMessage",   "IMemory",        "IConnectionPointContainer"};

class PluginTest : public PluginCaricatoTest {
protected:
    // Resets the engine controller before loading, so the requested names and reference counts
    // come only from this load.
    void SetUp() override {
        ctl = CaricaControlloMotore();
        ASSERT_NE(ctl, nullptr);
        ctl->Azzera();
        Carica();
    }
    void TearDown() override {
        Scarica();
        ctl->Azzera();
    }
};

TEST_F(PluginTest, LoadBindsTheEngineAndUnloadReleasesIt) {
    EXPECT_THAT(ctl->NomiChiesti(), ::testing::ElementsAreArray(InterfacceMotoreNomi));
    // After load, each interface is held at least once; after unload, every count is back to zero.
    for (const char* n : InterfacceMotoreNomi) EXPECT_GE(ctl->Riferimenti(n), 1u) << n;
    Scarica();
    for (const char* n : InterfacceMotoreNomi) EXPECT_EQ(ctl->Riferimenti(n), 0u) << n;
    EXPECT_TRUE(ctl->Anomalie().empty());
}

TEST_F(PluginTest, NamesThroughTheExport) {
    struct Caso {
        const char* nome;
        bool dato;
    };
    // Only the exact names, or the suffixes ".1" and ".ID", are found; a different case, another
    // suffix, an empty name or trailing characters are not.
    const Caso casi[] = {{"ISorvi", true},       {"ISorvi.1", true},        {"ISorvi.ID", true},
                         {"ISorviEvent", true},  {"isorvi", false},         {"ISorvi.2", false},
                         {"", false},            {"ISorviEvent1", false},   {"ISorviContainer", true},
                         {"ISorviContainer 8", false}};
    for (const Caso& c : casi) {
        // A non-null marker goes in first, so the next check proves the export clears the pointer
        // on failure and does not just leave it as it was.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(entry(c.nome, &p), c.dato ? 0 : -1) << c.nome;
        EXPECT_EQ(p != nullptr, c.dato) << c.nome;
        // A container is the receiver's: its one release frees it.
        if (p && std::string_view(c.nome).starts_with("ISorviContainer")) static_cast<ISorviContainer*>(p)->Release();
    }
    void* p = reinterpret_cast<void*>(1);
    // A null name fails and still clears the out-pointer; a null out-pointer fails too.
    EXPECT_EQ(entry(nullptr, &p), -1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(entry("ISorvi", nullptr), -1);
    // Always the same objects.
    EXPECT_EQ(Chiedi<ISorvi>("ISorvi"), Chiedi<ISorvi>("ISorvi.1"));
    EXPECT_EQ(Chiedi<ISorvi>("ISorvi.ID"), Chiedi<ISorvi>("ISorvi"));
    EXPECT_EQ(Chiedi<ISorviEvent>("ISorviEvent"), Chiedi<ISorviEvent>("ISorviEvent"));
    EXPECT_TRUE(Log().empty());
}

TEST_F(PluginTest, CreatedStateAndItsLogLines) {
    ISorvi* s = Chiedi<ISorvi>("ISorvi.1");
    // createSorvi gives 1 only on entering the created state and 0 while already in it;
    // destroySorvi gives 1 then 0; after a destroy, createSorvi2 can create again.
    EXPECT_EQ(s->createSorvi(nullptr), 1);
    EXPECT_EQ(s->createSorvi(nullptr), 0);
    EXPECT_EQ(s->createSorvi2(), 0);
    EXPECT_EQ(s->destroySorvi(), 1);
    EXPECT_EQ(s->destroySorvi(), 0);
    EXPECT_EQ(s->createSorvi2(), 1);
    // Six calls leave five open/close pairs, and none of them is named createSorvi.
    EXPECT_THAT(Log(), ElementsAre("{ createSorvi2", "}// createSorvi2",  //
                                   "{ createSorvi2", "}// createSorvi2",  //
                                   "{ destroySorvi", "}// destroySorvi",  //
                                   "{ destroySorvi", "}// destroySorvi",  //
                                   "{ createSorvi2", "}// createSorvi2"));
    EXPECT_EQ(s->VersionId(), VersioneInterfaccia);
}

TEST_F(PluginTest, UnloadLeavesNothingBehind) {
    // The created state does not survive an unload: a fresh load answers 1 again.
    EXPECT_EQ(Chiedi<ISorvi>("ISorvi")->createSorvi(nullptr), 1);
    Scarica();
    Carica();
    EXPECT_EQ(Chiedi<ISorvi>("ISorvi")->createSorvi(nullptr), 1) << "a new load starts outside the created state";
}

TEST_F(PluginTest, CaricaPelmorMsgReachesTheEngine) {
    // The file name reaches the engine once, and unchanged.
    EXPECT_EQ(Chiedi<ISorvi>("ISorvi")->CaricaPelmorMsg("sorvi.msg"), 1);
    EXPECT_THAT(ctl->MessaggiCaricati(), ElementsAre("sorvi.msg"));
}

// The host's sink gets the events, keeps one reference of the plug-in's, and
// gets it back at unload while the engine is still bound.
TEST_F(PluginTest, HostSinkReceivesEventsAndIsReleasedAtUnload) {
    SinkOspite sink;
    bool motoreLegato = false;
    // Records whether the engine was still bound when the plug-in gave back its last sink
    // reference.
    sink.allUltimoRilascio = [&] { motoreLegato = ctl->Riferimenti("ILogBase") > 0; };
    ISorviEvent* e = Chiedi<ISorviEvent>("ISorviEvent");
    e->SettaSink(&sink);
    // A count of 2 means the plug-in holds one reference on top of the sink's own.
    EXPECT_EQ(sink.riferimenti, 2u);
    // One search text fires exactly one event, and it carries the text byte for byte.
    EXPECT_EQ(Chiedi<ISorvi>("ISorvi")->RiempiRicercaP4("Pensile \xE8"), 0);
    ASSERT_EQ(sink.eventi.size(), 1u);
    EXPECT_EQ(sink.eventi[0].ttype, EventoTestoRicerca);
    EXPECT_EQ(sink.eventi[0].msg, "Pensile \xE8");

    SinkOspite altro;
    // Setting a new sink gives back the reference to the old one; setting the first sink again
    // releases the second.
    e->SettaSink(&altro);
    EXPECT_EQ(sink.riferimenti, 1u);
    e->SettaSink(&sink);
    EXPECT_EQ(altro.riferimenti, 1u);

    Scarica();
    // Unload gives back the plug-in's sink reference before it drops the engine's ILogBase.
    EXPECT_EQ(sink.riferimenti, 1u);
    EXPECT_TRUE(motoreLegato);
    EXPECT_EQ(ctl->Riferimenti("ILogBase"), 0u);
}

}  // namespace
}  // namespace sorvi::prova
