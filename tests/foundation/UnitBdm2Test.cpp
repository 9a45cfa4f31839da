// The engine records are built here byte by byte at the engine's positions,
// at an odd address (as the engine may hand them out), and read through the
// accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/Host.h"
#include "sorvi/UnitBdm2.h"

namespace sorvi {
namespace {

// A zeroed byte buffer whose record starts at an odd address.
class Grezzo {
public:
    // Allocates one byte more than asked and zero-fills it, so every field a test leaves unwritten
    // reads as zero, and the record can start one byte past the vector's start.
    explicit Grezzo(std::size_t n) : dati_(n + 1, 0) {}
    // The record starts one byte into the vector, so its pointer and float fields sit at
    // misaligned addresses, as the engine may hand them out.
    unsigned char* p() { return dati_.data() + 1; }
    template <class T>
    void Metti(std::size_t pos, T v) {
        // memcpy stores the value whatever the alignment of the target address; pos is a byte
        // offset from p(), taken from the engine's layout.
        std::memcpy(p() + pos, &v, sizeof v);
    }
    template <class R>
    R* Come() {
        // Views the raw bytes as engine record R, so its accessors read each field at its byte
        // position.
        return reinterpret_cast<R*>(p());
    }

private:
    std::vector<unsigned char> dati_;
};

// Link layout: next node at 0, item at 8, and the int at 16 fills out the 20-byte record. The
// second node stays zeroed, so its item and its next are both null.
TEST(UnitBdm2, LinkNode) {
    Grezzo secondo(20), primo(20);
    int item = 0;
    primo.Metti<void*>(0, secondo.p());
    primo.Metti<void*>(8, &item);
    primo.Metti<std::int32_t>(16, 5);
    const Link* l = primo.Come<Link>();
    EXPECT_EQ(l->Next(), secondo.Come<Link>());
    EXPECT_EQ(l->Item(), &item);
    EXPECT_EQ(l->Next()->Next(), nullptr);
    // VociLista walks Next from the first node and collects every Item, a null one included, so
    // two nodes give {&item, nullptr}.
    EXPECT_EQ(VociLista<int>(l), (std::vector<int*>{&item, nullptr}));
}

// VariabileHost layout: name pointer at 0, kind at 28, value from 32. Kind 0 holds a float read
// back as a double, kind 1 a text pointer, kind 2 three floats at 32, 36 and 40 read as xyz, and
// kind 7 has no value.
TEST(UnitBdm2, HostVariableOfEachKind) {
    const char nome[] = "base_0";
    // The last letter is stored as one 8-bit byte; the reader must hand back the std::string
    // literal used below, not the bytes as stored.
    const char testo[] = "caff\xE8";
    struct Caso {
        std::int32_t kind;
        ValoreHost atteso;
    };
    const Caso casi[] = {
        {0, 2.75},
        {1, std::string("caffè")},
        {2, xyz{1.5f, -2, 3}},
        {7, std::monostate{}},
    };
    for (const auto& c : casi) {
        Grezzo g(44);
        g.Metti<const char*>(0, nome);
        g.Metti<std::int32_t>(28, c.kind);
        if (c.kind == 0) g.Metti<float>(32, 2.75f);
        if (c.kind == 1) g.Metti<const char*>(32, testo);
        if (c.kind == 2) {
            g.Metti<float>(32, 1.5f);
            g.Metti<float>(36, -2.0f);
            g.Metti<float>(40, 3.0f);
        }
        const VariabileHost* v = g.Come<VariabileHost>();
        EXPECT_STREQ(v->Nome(), "base_0");
        EXPECT_EQ(v->Tipo(), c.kind);
        ValoreHost letto = LeggiVariabileHost(v);
        // The variant alternative is compared first; the streamed kind names the case that failed.
        ASSERT_EQ(letto.index(), c.atteso.index()) << c.kind;
        if (auto* p = std::get_if<xyz>(&letto)) {
            EXPECT_EQ(p->x, 1.5f);
            EXPECT_EQ(p->y, -2.0f);
            EXPECT_EQ(p->z, 3.0f);
        } else if (auto* d = std::get_if<double>(&letto)) {
            EXPECT_EQ(*d, 2.75);
        } else if (auto* t = std::get_if<std::string>(&letto)) {
            EXPECT_EQ(*t, "caffè");
        }
    }
    // A null record reads as no value.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(LeggiVariabileHost(nullptr)));
}

// Struttura layout: element pointer at 20, V list at 28, changed list at 36, anchoring at 68 and a
// 32-bit state at 152, in a 156-byte record.
TEST(UnitBdm2, ElementInstance) {
    const char nomeElemento[] = "Fianco";
    Grezzo elemento(8), s(156), anello(116);
    Grezzo v(20), mod(20);
    elemento.Metti<const char*>(0, nomeElemento);
    s.Metti<void*>(20, elemento.p());
    s.Metti<void*>(28, v.p());
    s.Metti<void*>(36, mod.p());
    s.Metti<void*>(68, anello.p());
    // 0x00800001 and 0xFF7FFFFF share only the low bit. TopLevel is false when bit 0x00800000 is
    // set and true when it is clear and every other bit is set.
    s.Metti<std::uint32_t>(152, 0x00800001u);
    const Struttura* st = s.Come<Struttura>();
    EXPECT_STREQ(st->E()->Nome(), "Fianco");
    EXPECT_EQ(st->V(), v.Come<Link>());
    EXPECT_EQ(st->Modificate(), mod.Come<Link>());
    EXPECT_EQ(st->Ancora(), anello.Come<Anello>());
    EXPECT_EQ(st->Stato(), 0x00800001u);
    EXPECT_FALSE(st->TopLevel());
    s.Metti<std::uint32_t>(152, 0xFF7FFFFFu);
    EXPECT_TRUE(st->TopLevel());
}

// Anello layout: count at 20, type at 24 (2 here, read as AnelloCollegato), and connection data
// from 28.
TEST(UnitBdm2, AnchoringWithLink) {
    Grezzo a(116), padre(156), sx(156), dx(156);
    const char varSx[] = "lato", varDx[] = "fondo";
    a.Metti<std::int32_t>(20, 3);
    a.Metti<std::int32_t>(24, 2);
    // COLLEGA at 28: s_padre 0, sx 8, dx 48; each RIF_COLLEGA: modo 0, s_ref 4,
    // point 12, var_nome 24, rif_muro 32.
    a.Metti<void*>(28, padre.p());
    // Each side's fields sit at offsets 0, 4, 12, 24 and 32, so its pointers land on 4-byte
    // positions and must be read unaligned.
    a.Metti<std::int32_t>(28 + 8, 2);
    a.Metti<void*>(28 + 8 + 4, sx.p());
    a.Metti<float>(28 + 8 + 12, 10.0f);
    // Only x and z of the point are written; y stays zero.
    a.Metti<float>(28 + 8 + 20, 30.0f);
    a.Metti<const char*>(28 + 8 + 24, varSx);
    // The left side points back at the anchoring itself, and RifMuro returns it as a raw address.
    a.Metti<void*>(28 + 8 + 32, a.p());
    a.Metti<std::int32_t>(28 + 48, 1);
    a.Metti<void*>(28 + 48 + 4, dx.p());
    a.Metti<const char*>(28 + 48 + 24, varDx);

    const Anello* an = a.Come<Anello>();
    EXPECT_EQ(an->CntIdx(), 3);
    EXPECT_EQ(an->TType(), AnelloCollegato);
    const COLLEGA* c = an->Collega();
    EXPECT_EQ(c->SPadre(), padre.Come<Struttura>());
    EXPECT_EQ(c->Sx()->Modo(), 2);
    EXPECT_EQ(c->Sx()->SRef(), sx.Come<Struttura>());
    EXPECT_EQ(c->Sx()->Point().x, 10.0f);
    EXPECT_EQ(c->Sx()->Point().z, 30.0f);
    EXPECT_STREQ(c->Sx()->VarNome(), "lato");
    EXPECT_EQ(c->Sx()->RifMuro(), a.p());
    EXPECT_EQ(c->Dx()->Modo(), 1);
    EXPECT_EQ(c->Dx()->SRef(), dx.Come<Struttura>());
    EXPECT_STREQ(c->Dx()->VarNome(), "fondo");
    // DatiConnessione is the untyped start of the connection data, 28 bytes past the record.
    EXPECT_EQ(static_cast<const void*>(an->DatiConnessione()), a.p() + 28);
}

TEST(UnitBdm2, MenuTablesAndCollectionEntries) {
    Grezzo tabella(28), nodo(20), voce(16);
    // The table name is a fixed 12-byte field at 0, and the entry list pointer is at 20.
    std::memcpy(tabella.p(), "MenuX_pcf", 9);
    tabella.Metti<void*>(20, nodo.p());
    nodo.Metti<void*>(8, voce.p());
    const char testo[] = "60";
    voce.Metti<float>(4, 600.0f);
    voce.Metti<const char*>(8, testo);
    const MenuTabella* t = tabella.Come<MenuTabella>();
    EXPECT_EQ(t->Nome(), "MenuX_pcf");
    const VoceMenu* v = static_cast<const VoceMenu*>(t->Voci()->Item());
    EXPECT_EQ(v->Valore(), 600.0f);
    EXPECT_STREQ(v->Testo(), "60");

    // A name filling all twelve bytes has no zero: it ends with the field.
    std::memcpy(tabella.p(), "MenuLungoXYZ", 12);
    EXPECT_EQ(t->Nome(), "MenuLungoXYZ");

    Grezzo cnt(16);
    std::memcpy(cnt.p(), "Collegamento", 12);
    // A collection entry name is cut to its first nine bytes: "Collegamento" (12 bytes) reads as
    // "Collegame".
    EXPECT_EQ(cnt.Come<VoceCnt>()->Nome(), "Collegame");
    Grezzo corto(16);
    std::memcpy(corto.p(), "Fianco", 6);
    // A shorter name ends at the zero the buffer already holds.
    EXPECT_EQ(corto.Come<VoceCnt>()->Nome(), "Fianco");
}

// The setters must write to the same byte positions the readers use.
TEST(UnitBdm2, WritersPutFieldsAtTheSamePositions) {
    Grezzo s(156);
    Struttura* st = s.Come<Struttura>();
    st->ImpostaStato(0x00800000u);
    st->ImpostaAncora(reinterpret_cast<Anello*>(s.p()));
    std::uint32_t stato;
    void* ancora;
    // The fields are read back as raw bytes, 8 for the pointer as on a 64-bit build.
    std::memcpy(&stato, s.p() + 152, 4);
    std::memcpy(&ancora, s.p() + 68, 8);
    EXPECT_EQ(stato, 0x00800000u);
    EXPECT_EQ(ancora, s.p());
}

}  // namespace
}  // namespace sorvi
