// Slot positions of the engine interfaces, checked without the shared
// interface header: each operation is called through its raw virtual table
// index with the function type the engine expects, and the stand-in engine
// must have recorded that operation with those arguments. A stray virtual
// destructor or a missing placeholder in the header shifts the engine's table
// and fails here.
#include <gmock/gmock.h>

#include <cstring>
#include <functional>

#include "tests/support/HostFixture.h"
#include "platform/Libreria.h"

namespace sorvi::prova {
namespace {

using ::testing::ElementsAre;

// Calls slot n of the interface at itf as a function taking the object first.
template <class R, class... A>
R Slot(const void* itf, int n, A... a) {
    using Fn = R (*)(const void*, A...);
    // The first word of any interface object is read as a pointer to its table of function
    // pointers, so entry n is found without a C++ class for the interface.
    void* const* tabella = *static_cast<void* const* const*>(itf);
    // The object pointer goes first, then the arguments exactly as typed by the caller. This is
    // why callers spell out std::int32_t, void* or const char*, so the function type matches the
    // one the engine expects for that slot.
    return reinterpret_cast<Fn>(tabella[n])(itf, a...);
}

// {1F430357-1463-11D4-8B83-00C0DFEF6043}, spelled out here on purpose.
const unsigned char kIidStatusNotify[16] = {0x57, 0x03, 0x43, 0x1F, 0x63, 0x14, 0xD4, 0x11,
                                            0x8B, 0x83, 0x00, 0xC0, 0xDF, 0xEF, 0x60, 0x43};

// SetUp runs the base fixture's setup before Collega, so the engine is connected only after the
// fixture's own state exists.
class SlotTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Collega();
    }
    // The last call the engine recorded, as (interface, slot, operation).
    void AttesaUltima(const char* itf, int slot, const char* op, std::vector<std::string> args) {
        // This takes a copy of the call record. The ASSERT leaves only this helper on an empty
        // record, so the calling test goes on and reports the other failures.
        const auto c = ctl->Chiamate();
        ASSERT_FALSE(c.empty()) << itf << " " << slot;
        EXPECT_EQ(c.back().interfaccia, itf) << op;
        EXPECT_EQ(c.back().slot, slot) << itf << "." << op;
        EXPECT_EQ(c.back().operazione, op) << itf << " slot " << slot;
        EXPECT_EQ(c.back().argomenti, args) << itf << "." << op;
    }
};

// Each case calls one slot through the raw table and then checks that the engine's latest recorded
// call names the expected interface, slot, operation and arguments. A shifted table would record a
// different slot or operation.
TEST_F(SlotTest, EveryUsedSlotReachesItsOperation) {
    const InterfacceHost& h = InterfacceMotore();
    // The element is anchored with (1, 0) so that its Ancora() block exists for the slot 22 case.
    // Its pointer text ps is the form in which the engine records it as an argument.
    Struttura* s = ctl->NuovoElemento("A");
    ctl->Ancora(s, 1, 0);
    const std::string ps = TestoPuntatore(s);
    // The size of 1025 matches the length argument passed to the path slots, which is also
    // recorded as "1025".
    char buf[1025];
    char t1[64], t2[64];
    // lista receives the list that ElencoFigli (slot 18) writes, and is later reset before
    // LiberaLista.
    Link* lista = nullptr;

    struct Caso {
        const void* itf;
        const char* nome;
        int slot;
        const char* op;
        std::vector<std::string> args;
        std::function<void()> chiama;
    };
    // The expected arguments are the texts the engine records: a null pointer as "0", an element
    // as its pointer text, and numbers in decimal such as "2.5" and "-1.25".
    const Caso casi[] = {
        {h.PelmorPaths, "IPelmorPaths", 3, "CartellaConfigurazione", {"1025"},
         [&] { Slot<void>(h.PelmorPaths, 3, std::int32_t{1025}, buf); }},
        {h.PelmorPaths, "IPelmorPaths", 5, "CartellaInstallazione", {"1025"},
         [&] { Slot<void>(h.PelmorPaths, 5, std::int32_t{1025}, buf); }},
        {h.PelmorPaths, "IPelmorPaths", 7, "FileIni", {"1025"},
         [&] { Slot<void>(h.PelmorPaths, 7, std::int32_t{1025}, buf); }},
        {h.PelmorPaths, "IPelmorPaths", 8, "EspandiPercorso", {"%X%"},
         [&] { Slot<void>(h.PelmorPaths, 8, "%X%", buf); }},
        {h.VarsFind, "IVarsFind", 10, "TrovaVariabile", {"0", "V", "1"},
         [&] { Slot<void*>(h.VarsFind, 10, static_cast<void*>(nullptr), "V", std::int32_t{1}); }},
        {h.VarsFind, "IVarsFind", 12, "TrovaVariabileElemento", {ps, "V", "0"},
         [&] { Slot<void*>(h.VarsFind, 12, static_cast<void*>(s), "V", std::int32_t{0}); }},
        {h.VarsMake, "IVarsMake", 4, "ImpostaVariabileTesto", {"0", "V", "t"},
         [&] { Slot<void>(h.VarsMake, 4, static_cast<void*>(nullptr), "V", "t"); }},
        {h.VarsMake, "IVarsMake", 6, "ImpostaVariabileElemento", {ps, "pcf_nome", "2.5"},
         [&] { Slot<void>(h.VarsMake, 6, static_cast<void*>(s), "pcf_nome", 2.5); }},
        {h.VarsMake, "IVarsMake", 12, "ImpostaVariabileNumero", {"N", "-1.25"},
         [&] { Slot<void>(h.VarsMake, 12, "N", -1.25); }},
        {h.VarsMake, "IVarsMake", 13, "ImpostaVariabileStringa", {"S", "s"},
         [&] { Slot<void>(h.VarsMake, 13, "S", "s"); }},
        {h.Status, "IStatus", 3, "EseguiComando", {"esegui X"},
         [&] { Slot<std::int32_t>(h.Status, 3, "esegui X"); }},
        {h.Status, "IStatus", 4, "ElencoElementi", {}, [&] { Slot<void*>(h.Status, 4); }},
        {h.Status, "IStatus", 10, "ElementoCorrente", {}, [&] { Slot<void*>(h.Status, 10); }},
        {h.Status, "IStatus", 29, "LogSplash", {"splash"}, [&] { Slot<void>(h.Status, 29, "splash"); }},
        {h.Status, "IStatus", 38, "FinestraPrincipale", {"0"},
         [&] { Slot<void*>(h.Status, 38, std::int32_t{0}); }},
        {h.Status, "IStatus", 46, "LanciaEvento", {"0", "OnX"},
         [&] { Slot<void>(h.Status, 46, static_cast<void*>(nullptr), "OnX"); }},
        {h.Collezione, "ICollezione", 3, "NomeCollezione", {}, [&] { Slot<const char*>(h.Collezione, 3); }},
        {h.Collezione, "ICollezione", 6, "ElencoMenu", {}, [&] { Slot<void*>(h.Collezione, 6); }},
        {h.Collezione, "ICollezione", 9, "ElencoCnt", {}, [&] { Slot<void*>(h.Collezione, 9); }},
        {h.Collezione, "ICollezione", 27, "Seleziona", {"0"},
         [&] { Slot<std::int32_t>(h.Collezione, 27, std::int32_t{0}); }},
        {h.LogBase, "ILogBase", 9, "Scrivi", {"7", "riga"},
         [&] { Slot<void>(h.LogBase, 9, std::int32_t{7}, "riga"); }},
        {h.TopologiaUtils, "ITopologiaUtils", 18, "ElencoFigli", {ps},
         [&] { Slot<void>(h.TopologiaUtils, 18, static_cast<void*>(s), &lista); }},
        {h.TopologiaUtils, "ITopologiaUtils", 22, "DescriviConnessione",
         {TestoPuntatore(reinterpret_cast<const unsigned char*>(s->Ancora()) + 28)},
         [&] {
             // The address 28 bytes into the element's Ancora() block is passed here. The expected
             // argument is computed the same way, so the test only needs the pointer to arrive
             // unchanged.
             Slot<void>(h.TopologiaUtils, 22,
                        static_cast<const void*>(reinterpret_cast<const unsigned char*>(s->Ancora()) + 28), t1, t2);
         }},
        {h.TopologiaUtils, "ITopologiaUtils", 23, "ElencoOrdinato", {}, [&] { Slot<void*>(h.TopologiaUtils, 23); }},
        {h.TopologiaUtils, "ITopologiaUtils", 24, "CaricaBdm", {"/x.bdm", "0"},
         [&] { Slot<void>(h.TopologiaUtils, 24, "/x.bdm", std::int32_t{0}); }},
        {h.LinkFunction, "ILinkFunction", 7, "LiberaLista", {"0", "0"},
         [&] {
             // lista is reset so that the list argument is recorded as "0" whatever ElencoFigli
             // wrote into it earlier.
             lista = nullptr;
             Slot<void>(h.LinkFunction, 7, &lista, std::int32_t{0});
         }},
        {h.LinkFunction, "ILinkFunction", 8, "ElementoLista", {"0", "1"},
         [&] { Slot<void*>(h.LinkFunction, 8, static_cast<void*>(nullptr), std::int32_t{1}); }},
        {h.DMessage, "IDMessage", 3, "CaricaMessaggi", {"m.msg"}, [&] { Slot<std::int32_t>(h.DMessage, 3, "m.msg"); }},
        {h.ConnectionPointContainer, "IConnectionPointContainer", 3, "EnumConnectionPoints", {},
         [&] {
             // The output pointer and the HRESULT are not checked. Only the recorded call matters
             // here.
             void* e = nullptr;
             Slot<HRESULT>(h.ConnectionPointContainer, 3, &e);
         }},
    };
    for (const auto& k : casi) {
        // Stopping on a null interface avoids reading a table through a null pointer on the next
        // line.
        ASSERT_NE(k.itf, nullptr) << k.nome;
        k.chiama();
        AttesaUltima(k.nome, k.slot, k.op, k.args);
    }
    // Every call above must have reached the engine without it noting any anomaly.
    EXPECT_TRUE(ctl->Anomalie().empty());
}

TEST_F(SlotTest, ValuesComeBackThroughTheRightSlots) {
    const InterfacceHost& h = InterfacceMotore();
    // These settings fix what the engine hands back, so each slot's return can be told apart by
    // its value.
    ctl->ImpostaCartellaConfigurazione("/conf");
    ctl->ImpostaTesto("V", "valore");
    char buf[1025] = {};
    Slot<void>(h.PelmorPaths, 3, std::int32_t{1025}, buf);
    EXPECT_STREQ(buf, "/conf");
    // Slot 10 returns a raw record. Its kind is an int32 at offset 28 and its text pointer is 8
    // bytes at offset 32.
    auto* v = Slot<const unsigned char*>(h.VarsFind, 10, static_cast<void*>(nullptr), "V", std::int32_t{1});
    ASSERT_NE(v, nullptr);
    std::int32_t tipo;
    const char* testo;
    // memcpy reads the fields at fixed byte offsets without depending on the record's alignment or
    // C++ type.
    std::memcpy(&tipo, v + 28, 4);
    std::memcpy(&testo, v + 32, 8);
    EXPECT_EQ(tipo, 1);
    EXPECT_STREQ(testo, "valore");
    // The value 9 is chosen so that a slot 3 return of 9 can only come from the command reply set
    // here.
    ctl->ImpostaRispostaComando(9);
    EXPECT_EQ(Slot<std::int32_t>(h.Status, 3, "x"), 9);
}

// A status sink made by hand: a table of six functions, no C++ class.
extern void* const kTabella[6];
// The layout mimics an interface object: tabella must stay the first member because Slot and the
// engine read the function table from the object's first word. The rest is the sink's own state.
struct SinkGrezzo {
    void* const* tabella = kTabella;
    // This counts references taken through QueryInterface and AddRef and given back through
    // Release.
    int riferimenti = 0;
    std::vector<std::string> ricevute;
    // When false, QueryInterface refuses every iid, which lets a test check that Advise rejects
    // such a sink.
    bool rispondeAlPunto = true;
};

// *obj is cleared first, so a refused query always leaves it null. Only the status-notify iid is
// accepted, and each success adds one reference.
HRESULT SinkQI(SinkGrezzo* self, const GUID* iid, void** obj) {
    *obj = nullptr;
    if (!self->rispondeAlPunto || std::memcmp(iid, kIidStatusNotify, 16) != 0) return E_NOINTERFACE;
    *obj = self;
    ++self->riferimenti;
    return S_OK;
}
// AddRef and Release return the count after the change, so a final Release returns 0.
ULONG SinkAddRef(SinkGrezzo* self) { return static_cast<ULONG>(++self->riferimenti); }
ULONG SinkRelease(SinkGrezzo* self) { return static_cast<ULONG>(--self->riferimenti); }
// Each notification is stored as text so the test can compare the whole sequence in order.
HRESULT SinkStato(SinkGrezzo* self, std::int32_t azione, void* s) {
    self->ricevute.push_back("stato " + std::to_string(azione) + " " + TestoPuntatore(s));
    return S_OK;
}
HRESULT SinkCollezione(SinkGrezzo* self, void*) {
    self->ricevute.push_back("collezione");
    return S_OK;
}
// This returns 1 rather than S_OK, so the test can tell that NotificaIntStr passes back each
// sink's own result.
HRESULT SinkIntStr(SinkGrezzo* self, std::int32_t v, const char* t) {
    self->ricevute.push_back("intstr " + std::to_string(v) + " " + t);
    return 1;
}

// The order gives the slots: 0 to 2 are the reference-counting trio, and 3 to 5 are the stato,
// collezione and intstr notifications.
void* const kTabella[6] = {reinterpret_cast<void*>(&SinkQI),     reinterpret_cast<void*>(&SinkAddRef),
                              reinterpret_cast<void*>(&SinkRelease), reinterpret_cast<void*>(&SinkStato),
                              reinterpret_cast<void*>(&SinkCollezione), reinterpret_cast<void*>(&SinkIntStr)};

TEST_F(SlotTest, StatusConnectionPointByRawSlots) {
    const void* cpc = InterfacceMotore().ConnectionPointContainer;
    ASSERT_NE(cpc, nullptr);
    void* cp = nullptr;
    const unsigned char altro[16] = {};
    // Slot 4 of the container is FindConnectionPoint. An iid other than the status one must fail
    // and leave cp null.
    EXPECT_NE(Slot<HRESULT>(cpc, 4, static_cast<const void*>(altro), &cp), S_OK);
    EXPECT_EQ(cp, nullptr);
    ASSERT_EQ(Slot<HRESULT>(cpc, 4, static_cast<const void*>(kIidStatusNotify), &cp), S_OK);
    ASSERT_NE(cp, nullptr);
    AttesaUltima("IConnectionPointContainer", 4, "FindConnectionPoint", {"{1F430357-1463-11D4-8B83-00C0DFEF6043}"});

    unsigned char iid[16] = {};
    // Slot 3 of the point writes the point's interface iid into the buffer.
    EXPECT_EQ(Slot<HRESULT>(cp, 3, static_cast<void*>(iid)), S_OK);
    EXPECT_EQ(std::memcmp(iid, kIidStatusNotify, 16), 0);
    void* contenitore = nullptr;
    // Slot 4 returns the container, which must be the very object the point was found on.
    EXPECT_EQ(Slot<HRESULT>(cp, 4, &contenitore), S_OK);
    EXPECT_EQ(contenitore, cpc);
    // Slot 2 is Release, which gives back the reference that came with the returned container.
    Slot<ULONG>(contenitore, 2);

    // A sink that does not answer the point's interface is refused.
    SinkGrezzo muto;
    muto.rispondeAlPunto = false;
    // The cookie starts at 77 so that a refused Advise can be seen to register nothing.
    std::uint32_t cookie = 77;
    EXPECT_NE(Slot<HRESULT>(cp, 5, static_cast<void*>(&muto), &cookie), S_OK);
    EXPECT_EQ(ctl->SinkRegistrati(), 0);

    SinkGrezzo sink;
    // Advise (slot 5) queries the sink. Its count of 1 afterwards means the engine holds exactly
    // the one reference that QueryInterface took.
    ASSERT_EQ(Slot<HRESULT>(cp, 5, static_cast<void*>(&sink), &cookie), S_OK);
    AttesaUltima("IConnectionPoint", 5, "Advise", {TestoPuntatore(&sink)});
    EXPECT_EQ(ctl->SinkRegistrati(), 1);
    EXPECT_EQ(sink.riferimenti, 1);

    Struttura* s = ctl->NuovoElemento("A");
    // The notifiers return one result per registered sink, so with one sink each vector has a
    // single element.
    EXPECT_THAT(ctl->NotificaStato(13, s), ElementsAre(S_OK));
    ctl->NotificaCollezione();
    EXPECT_THAT(ctl->NotificaIntStr(4, "x"), ElementsAre(1));
    EXPECT_THAT(sink.ricevute, ElementsAre("stato 13 " + TestoPuntatore(s), "collezione", "intstr 4 x"));

    // Unadvise (slot 6) with the cookie drops the registration and the sink's reference. A second
    // Unadvise with the same cookie must fail.
    EXPECT_EQ(Slot<HRESULT>(cp, 6, cookie), S_OK);
    AttesaUltima("IConnectionPoint", 6, "Unadvise", {std::to_string(cookie)});
    EXPECT_EQ(ctl->SinkRegistrati(), 0);
    EXPECT_EQ(sink.riferimenti, 0);
    EXPECT_NE(Slot<HRESULT>(cp, 6, cookie), S_OK);

    void* e = nullptr;
    // EnumConnections (slot 7) is only checked for reaching the right operation. Its output is not
    // used.
    Slot<HRESULT>(cp, 7, &e);
    AttesaUltima("IConnectionPoint", 7, "EnumConnections", {});
    // Releasing cp must bring the point's count to 0, so the reference from FindConnectionPoint
    // was the only one left.
    Slot<ULONG>(cp, 2);
    EXPECT_EQ(ctl->Riferimenti("IConnectionPoint"), 0u);
}

TEST_F(SlotTest, RelativeLinesByRawSlots) {
    Libreria lib;
    ASSERT_TRUE(lib.Carica("orvane.dll"));
    auto entry = reinterpret_cast<GetInstanceByNameFn>(lib.Simbolo("get_InstanceByName"));
    lib.Trattieni();
    ASSERT_NE(entry, nullptr);
    void* rec = nullptr;
    void* righe = nullptr;
    // The entry returns 0 on success. After the two calls, two objects must be alive in the
    // engine.
    ASSERT_EQ(entry("IRecRelativo", &rec), 0);
    ASSERT_EQ(entry("IStringList", &righe), 0);
    EXPECT_EQ(ctl->OggettiVivi(), 2);

    Struttura* s = ctl->NuovoElemento("A");
    ctl->ImpostaRigheRelative(s, {"uno", "due"});
    // Slot 6 fills the string list righe with the relative lines set for s just above.
    Slot<void>(rec, 6, static_cast<void*>(s), righe);
    AttesaUltima("IRecRelativo", 6, "RigheRelative", {TestoPuntatore(s), TestoPuntatore(righe)});
    // Conta reports the two lines. Riga is zero-based, so index 1 is "due".
    EXPECT_EQ(Slot<std::int32_t>(righe, 3), 2);
    AttesaUltima("IStringList", 3, "Conta", {});
    EXPECT_STREQ(Slot<const char*>(righe, 4, std::int32_t{1}), "due");
    AttesaUltima("IStringList", 4, "Riga", {"1"});

    // One Release each must leave no live object and no anomaly.
    Slot<ULONG>(rec, 2);
    Slot<ULONG>(righe, 2);
    EXPECT_EQ(ctl->OggettiVivi(), 0);
    EXPECT_TRUE(ctl->Anomalie().empty());
}

}  // namespace
}  // namespace sorvi::prova
