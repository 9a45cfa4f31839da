// Slot positions of the host interfaces, checked against a table written here
// and not taken from the header: each test object records which method ran,
// and every method is called through the raw slot table, as the host does.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "sorvi/ItfSorvi.h"

namespace {

using namespace sorvi;
using I32 = std::int32_t;
using CC = const char*;

// Returns a value-initialised T, so 0 for numbers, 0.0 for double and nullptr for pointers. Every
// generated method can then end in `return Neutro<R>();`, whatever R is.
template <typename T>
T Neutro() {
    // For T = void the `if constexpr` discards the return, and the function simply ends, which a
    // void function may do.
    if constexpr (!std::is_void_v<T>) return T{};
}

// Calls slot n of itf with value-initialised arguments of the signature F.
template <typename F>
struct Chiamata;
// The partial specialisation splits a function type into its return type R and its argument pack
// A. A table row's `R argomenti`, such as `I32 (I32, CC)`, then becomes `Chiamata<I32(I32, CC)>`
// with no second spelling of the signature.
template <typename R, typename... A>
struct Chiamata<R(A...)> {
    // itf must point at an object whose first word is the slot-table pointer. The slot is called
    // as a plain function with itf passed explicitly as the first argument, which is how the host
    // calls, instead of through a C++ virtual call.
    static void Esegui(void* itf, int n) {
        using Fn = R (*)(void*, A...);
        // The first cast reads the table pointer from the start of the object, and [n] picks its
        // entry. For example, n = 5 on an ISorviFiltri object gives the address of whatever the
        // header declares sixth.
        auto fn = reinterpret_cast<Fn>((*static_cast<void***>(itf))[n]);
        // Each argument is value-initialised, so integers are 0, pointers are null and doubles are
        // 0.0. The generated methods never read their arguments, so null pointers are harmless
        // here. The result is discarded: only the method's side effect on `ultimo` is checked.
        fn(itf, A{}...);
    }
};

// Every object records the slot of the method that ran.
#define SLOT_METODO(n, R, nome, argomenti) \
    R SORVI_STDCALL nome argomenti override { \
        ultimo = n;                           \
        return Neutro<R>();                   \
    }
// Turns one table row into a Voce initialiser: the expected slot, the method name as a string for
// failure messages, and a caller built from the same return type and argument list. For example,
// `X(4, I32, Codice, (I32))` becomes `{4, "Codice", &Chiamata<I32 (I32)>::Esegui},`.
#define SLOT_VOCE(n, R, nome, argomenti) {n, #nome, &Chiamata<R argomenti>::Esegui},

// One expected slot of an interface, in table order.
struct Voce {
    // The slot the header should give to the method named by nome.
    int slot;
    // Used only in failure messages.
    const char* nome;
    // Calls the slot of an object through its raw table, with the row's signature.
    void (*esegui)(void*, int);
};

// Defines a test class that implements the interface and records in `ultimo` the slot number of
// the method that ran. `ultimo` starts at -1, which is no slot. QueryInterface, AddRef and Release
// are written out as slots 0, 1 and 2 because every table here starts with them. ELENCO is
// expanded twice: once through SLOT_METODO for the overrides, and once through SLOT_VOCE for the
// expected rows, so a method and its row share one slot number. An override binds by name and
// signature, not by position. If the header declares methods in another order, calling slot n runs
// a method that records a different number.
#define OGGETTO_PROVA(Classe, Interfaccia, ELENCO)                                        \
    struct Classe : Interfaccia {                                                         \
        int ultimo = -1;                                                                  \
        HRESULT SORVI_STDCALL QueryInterface(const GUID&, void**) override {              \
            ultimo = 0;                                                                   \
            return 0;                                                                     \
        }                                                                                 \
        ULONG SORVI_STDCALL AddRef() override {                                           \
            ultimo = 1;                                                                   \
            return 0;                                                                     \
        }                                                                                 \
        ULONG SORVI_STDCALL Release() override {                                          \
            ultimo = 2;                                                                   \
            return 0;                                                                     \
        }                                                                                 \
        ELENCO(SLOT_METODO)                                                               \
        static std::vector<Voce> Voci() { return {ELENCO(SLOT_VOCE)}; }                   \
    };

// The slot tables as the host knows them.
#define SLOT_SINK(X) X(3, void, Notifica, (I32, CC))
// The event interface has one method of its own, taking the sink interface checked above.
#define SLOT_EVENT(X) X(3, void, SettaSink, (ISorviEventSink*))
// Each row is X(slot, return type, name, argument list). Numbering starts at 3, after the three
// base slots. Rows must be consecutive: the last row, 8, gives the 9 slots expected by SlotFiltri.
#define SLOT_FILTRI(X)                             \
    X(3, I32, IsCaratt, ())                        \
    X(4, I32, Codice, (I32))                       \
    X(5, CC, Desc, (I32))                          \
    X(6, I32, Count, ())                           \
    X(7, ISorviFiltri*, DammiValori, (I32))        \
    X(8, CC, Nome, (I32))
// Slots 3 to 22, so 23 in all with the base three.
#define SLOT_CODICI(X)                         \
    X(3, CC, Codice, (I32))                    \
    X(4, CC, Desc, (I32))                      \
    X(5, I32, Count, ())                       \
    X(6, CC, DesPri, (I32))                    \
    X(7, CC, DesSec, (I32))                    \
    X(8, I32, HaScheda, (I32))                 \
    X(9, I32, HaFoto, (I32))                   \
    X(10, I32, IsAttivoInModello, (I32))       \
    X(11, CC, GetUserData, (I32, I32))         \
    X(12, CC, CodiceView, (I32))               \
    X(13, CC, Azioni, (I32))                   \
    X(14, I32, IdListino, (I32))               \
    X(15, I32, IdLinguetta, (I32))             \
    X(16, CC, Traduzione, (I32, I32))          \
    X(17, CC, Attributo, (I32))                \
    X(18, I32, IsGenerico, (I32))              \
    X(19, double, Prezzo, (I32))               \
    X(20, void, SettaPrezzo, (I32, double))    \
    X(21, I32, IsOgivo, (I32))                 \
    X(22, CC, Filtro, (I32))
// Repeats every SLOT_CODICI row unchanged, so ISorviCodiciGenerici must keep slots 3 to 22 exactly
// where ISorviCodici has them, then add 23 to 27: 28 slots in all.
#define SLOT_GENERICI(X)                                   \
    SLOT_CODICI(X)                                         \
    X(23, I32, ContaCarattGen, (I32))                      \
    X(24, I32, ContaValoriGen, (I32, I32))                 \
    X(25, CC, DescrizioneCarattGen, (I32, I32, I32))       \
    X(26, CC, DescrizioneValoreGen, (I32, I32, I32, I32))  \
    X(27, ISorviFiltri*, GetFiltri, ())
// Slots 3 to 13, 14 in all. Figlio, PrimoFiglio, ProssimoFiglio and Padre return the tree
// interface itself.
#define SLOT_TREE(X)                          \
    X(3, I32, Index, ())                      \
    X(4, I32, ValNonUsato, ())                \
    X(5, CC, Desc, ())                        \
    X(6, I32, Count, ())                      \
    X(7, ISorviTree*, Figlio, (I32))          \
    X(8, ISorviTree*, PrimoFiglio, ())        \
    X(9, ISorviTree*, ProssimoFiglio, ())     \
    X(10, I32, ContaCodici, (I32*, I32*))     \
    X(11, CC, DescLingua, (I32))              \
    X(12, CC, Tipo, ())                       \
    X(13, ISorviTree*, Padre, ())
// Slots 3 to 7, 8 in all. Size is a fixed 32-bit unsigned value and Data an untyped pointer.
#define SLOT_BLOB(X)                 \
    X(3, I32, VersionId, ())         \
    X(4, CC, FactoryName, ())        \
    X(5, const void*, Data, ())      \
    X(6, std::uint32_t, Size, ())    \
    X(7, CC, LastError, ())
// Slots 3 to 37, 38 in all. Some names also appear in SLOT_CONTAINER with other slots and argument
// lists, for example queryListino with four texts here and three there. Each table is checked only
// against its own interface.
#define SLOT_SORVI(X)                                                    \
    X(3, I32, createSorvi, (HWND))                                       \
    X(4, I32, createSorvi2, ())                                          \
    X(5, I32, apriListino, (CC))                                         \
    X(6, I32, showSorviLess, ())                                         \
    X(7, I32, destroySorvi, ())                                          \
    X(8, I32, getCompostoDB, (CC, CC))                                   \
    X(9, I32, findCmpName, (CC))                                         \
    X(10, I32, queryListino, (CC, CC, CC, char*))                        \
    X(11, I32, IsSorviVisible, ())                                       \
    X(12, I32, aggiornaConnessione, ())                                  \
    X(13, I32, showCdc, ())                                              \
    X(14, I32, showCpreconf, (I32))                                      \
    X(15, I32, SettaAzioniVisibili, (I32))                               \
    X(16, I32, getImmagineDB, (CC, CC))                                  \
    X(17, I32, getAzioni, (CC, CC, char*))                               \
    X(18, I32, ImportaDati, (CC))                                        \
    X(19, I32, getImmagineDB_bmp, (CC, CC, I32, I32))                    \
    X(20, I32, CaricaPelmorMsg, (CC))                                    \
    X(21, I32, creaCompostoSorvi, (CC, CC, CC, CC, CC, CC, CC))          \
    X(22, I32, insCaratteristicaSorvi, (CC, CC, CC, CC, CC))             \
    X(23, I32, eliminaCompostoSorvi, (CC, CC))                           \
    X(24, I32, ha_schedaofoto, (CC, I32*, I32*))                         \
    X(25, I32, getSchedaTecnica, (CC, char*))                            \
    X(26, I32, getFoto, (CC, char*))                                     \
    X(27, I32, impostaFiltroSorvi, (CC, CC))                             \
    X(28, I32, creaCompostoSorviFiltro, (CC, CC, CC, CC, CC, CC, CC, CC)) \
    X(29, I32, PosizionaCod, (CC))                                       \
    X(30, ISorviCodici*, FindCodici, (CC, I32))                          \
    X(31, I32, RiempiRicercaP4, (CC))                                    \
    X(32, I32, EliminaTuttiFiltri, ())                                   \
    X(33, I32, SalvataggioStrutturaSorvi, ())                            \
    X(34, I32, SettaParametroGlb, (CC, CC))                              \
    X(35, I32, getOggetto, (CC, CC, CC))                                 \
    X(36, I32, AggiungiConnessioneOgivo, (CC))                           \
    X(37, I32, VersionId, ())
// Slots 3 to 61, 62 in all. Several slots hand out the other interfaces checked in this file, so
// their layouts must agree too.
#define SLOT_CONTAINER(X)                                                    \
    X(3, ISorviTree*, GetSorviTree, ())                                      \
    X(4, ISorviCodici*, GetSorviCodici, (I32, I32))                          \
    X(5, I32, FindPriSec, (CC, I32*, I32*))                                  \
    X(6, ISorviCodici*, FindCodici, (CC, I32))                               \
    X(7, ISorviFiltri*, DammiFiltriAtt, ())                                  \
    X(8, void, SettaFiltroAtt, (CC, CC))                                     \
    X(9, ISorviFiltri*, DammiFiltriSettatiAtt, ())                           \
    X(10, void, EliminaFiltroAtt, (CC, CC))                                  \
    X(11, void, EliminaTuttiFiltri, ())                                      \
    X(12, void, SettaMassimoRicerca, (I32))                                  \
    X(13, void, SalvataggioStrutturaSorvi, ())                               \
    X(14, I32, HoAlmenoUnSorviCodici, (I32, I32))                            \
    X(15, void, SettaFiltroAttCod, (I32, I32, CC, CC))                       \
    X(16, void, EliminaFiltroAttCod, (I32, I32))                             \
    X(17, void, ResetTree, ())                                               \
    X(18, I32, Mod_CreaComposto, (CC, CC, CC, CC, CC, CC, I32, I32))         \
    X(19, I32, Mod_ModificaComposto, (CC, CC, CC, CC, CC))                   \
    X(20, I32, Mod_EliminaComposto, (CC))                                    \
    X(21, I32, Mod_CreaCartella, (I32, CC))                                  \
    X(22, I32, Mod_EliminaCartella, (I32, I32))                              \
    X(23, I32, Mod_InserisciInCartella, (CC, I32, I32))                      \
    X(24, I32, Mod_EliminaDaCartella, (CC, I32, I32))                        \
    X(25, I32, Mod_LeggiErrore, (char*))                                     \
    X(26, ISorviTree*, GetSorviTreeExt, (I32))                               \
    X(27, I32, Mod_AggiungiOggetto, (CC, CC, CC))                            \
    X(28, I32, Mod_EliminaOggetto, (CC, CC))                                 \
    X(29, I32, Mod_TraduzioneCartella, (I32, I32, CC))                       \
    X(30, I32, Mod_TraduzioneComposto, (CC, I32, CC))                        \
    X(31, ISorviAttributeApparence*, get_AttribApparence, (CC))              \
    X(32, I32, VersionId, ())                                                \
    X(33, I32, GetNumLingue, (I32))                                          \
    X(34, I32, GetLingua, (I32, I32, char*, char*))                          \
    X(35, I32, SetCodLingua, (I32, CC))                                      \
    X(36, I32, SetIdLingua, (I32, I32))                                      \
    X(37, I32, findCmpName, (CC))                                            \
    X(38, I32, getCompostoDB, (CC, CC))                                      \
    X(39, I32, queryListino, (CC, CC, char*))                                \
    X(40, I32, apriListino, (CC))                                            \
    X(41, I32, Command, (CC))                                                \
    X(42, I32, getSchedaTecnica, (CC, char*))                                \
    X(43, I32, getImmagineDB, (I32, CC, CC, I32, I32))                       \
    X(44, I32, getOggetto, (CC, CC, CC))                                     \
    X(45, I32, getAzioni, (CC, char*))                                       \
    X(46, I32, Mod_CreaCartella_bycod, (I32, CC))                            \
    X(47, I32, Mod_CreaComposto_bycod, (CC, CC, CC, CC, CC, CC, I32))        \
    X(48, IBlob*, getCompostoDBBlob, (CC))                                   \
    X(49, IBlob*, getImmagineDBBlob, (CC))                                   \
    X(50, IBlob*, GetSorviTreeJson, ())                                      \
    X(51, IBlob*, getImmagineDBBlobTipo, (I32, I32, I32, CC))                \
    X(52, ISorviCodiciGenerici*, GetCodiciLegatiGenerici, (CC))              \
    X(53, ISorviCodiciGenerici*, GetCodiciLegatiSpecifici, (CC))             \
    X(54, void, AggiornaPrezziGenerici, (CC, ISorviCodici*))                 \
    X(55, I32, HoAlmenoUnSorviCodici2, (I32, I32, CC))                       \
    X(56, ISorviCodici*, GetSorviCodici2, (I32, I32, CC))                    \
    X(57, I32, GetTipoSostGenerici, (CC, CC))                                \
    X(58, I32, Mod_ModificaComposto2, (CC, CC, CC, CC, CC, CC))              \
    X(59, I32, IsVisibilePerFiltriExp, (CC))                                 \
    X(60, CC, GetCompostiCancelletto, (CC, I32, CC))                         \
    X(61, I32, FreeResources, ())

// Each line makes its own class, with its own `ultimo` and its own Voci() list built from the
// matching table.
OGGETTO_PROVA(ProvaSink, ISorviEventSink, SLOT_SINK)
OGGETTO_PROVA(ProvaEvent, ISorviEvent, SLOT_EVENT)
OGGETTO_PROVA(ProvaFiltri, ISorviFiltri, SLOT_FILTRI)
OGGETTO_PROVA(ProvaCodici, ISorviCodici, SLOT_CODICI)
OGGETTO_PROVA(ProvaGenerici, ISorviCodiciGenerici, SLOT_GENERICI)
OGGETTO_PROVA(ProvaTree, ISorviTree, SLOT_TREE)
OGGETTO_PROVA(ProvaBlob, IBlob, SLOT_BLOB)
OGGETTO_PROVA(ProvaSorvi, ISorvi, SLOT_SORVI)
OGGETTO_PROVA(ProvaContainer, ISorviContainer, SLOT_CONTAINER)

// Calls every slot, 0 to the last, through the raw table of an object seen
// as Interfaccia, and checks that the method of that slot ran.
template <typename Oggetto, typename Interfaccia>
void VerificaSlot(std::size_t attesi) {
    // The object lives on the stack. It is only called, never released, and its Release does
    // nothing but record 2.
    Oggetto o;
    // Going through an Interfaccia pointer makes the table that is read the one the interface
    // declares, as the host would see it.
    Interfaccia* itf = &o;
    // Stripping the type leaves the bare object address that Chiamata reads the table from.
    void* grezzo = itf;
    const std::vector<Voce> voci = Oggetto::Voci();
    // attesi comes from the test and not from the table, so a missing or extra row fails here. For
    // example, SLOT_FILTRI has 6 rows, and 6 + 3 = 9, as SlotFiltri passes.
    ASSERT_EQ(voci.size() + 3, attesi);
    // Slot 0 is called with null arguments. The raw signature uses a pointer where the override
    // takes a reference, and the override reads neither.
    Chiamata<HRESULT(const GUID*, void**)>::Esegui(grezzo, 0);
    EXPECT_EQ(o.ultimo, 0);
    Chiamata<ULONG()>::Esegui(grezzo, 1);
    EXPECT_EQ(o.ultimo, 1);
    Chiamata<ULONG()>::Esegui(grezzo, 2);
    EXPECT_EQ(o.ultimo, 2);
    for (std::size_t k = 0; k < voci.size(); ++k) {
        const Voce& v = voci[k];
        // Row k must hold slot k + 3, with no gap or repeat. ASSERT ends the function, because
        // later rows would then be checked against the wrong slots.
        ASSERT_EQ(v.slot, static_cast<int>(k + 3)) << "table out of order at " << v.nome;
        // -1 matches no slot, so a call that records nothing shows as -1 in the message instead of
        // the previous slot's number.
        o.ultimo = -1;
        // Calls the slot through the object's raw table, with the signature taken from the row.
        v.esegui(grezzo, v.slot);
        // A mismatch means the header declares another method at this slot, or in another order.
        EXPECT_EQ(o.ultimo, v.slot) << "slot " << v.slot << " should be " << v.nome;
    }
}

// An interface holds nothing but its slot table.
static_assert(sizeof(ISorvi) == sizeof(void*));
// No data members and no second table pointer, so the object's first word is the table pointer
// that Chiamata reads.
static_assert(sizeof(ISorviEvent) == sizeof(void*));
static_assert(sizeof(ISorviEventSink) == sizeof(void*));
static_assert(sizeof(ISorviContainer) == sizeof(void*));
static_assert(sizeof(ISorviTree) == sizeof(void*));
static_assert(sizeof(ISorviCodici) == sizeof(void*));
static_assert(sizeof(ISorviCodiciGenerici) == sizeof(void*));
static_assert(sizeof(ISorviFiltri) == sizeof(void*));
static_assert(sizeof(IBlob) == sizeof(void*));
// Freeing goes through Release only.
static_assert(!std::has_virtual_destructor_v<ISorviContainer>);
static_assert(!std::has_virtual_destructor_v<ISorviCodiciGenerici>);
static_assert(!std::has_virtual_destructor_v<IBlob>);

// Each count includes slots 0 to 2. For example, 4 is the three base slots plus Notifica at 3.
TEST(ItfSorvi, SlotEventSink) { VerificaSlot<ProvaSink, ISorviEventSink>(4); }
TEST(ItfSorvi, SlotEvent) { VerificaSlot<ProvaEvent, ISorviEvent>(4); }
TEST(ItfSorvi, SlotFiltri) { VerificaSlot<ProvaFiltri, ISorviFiltri>(9); }
TEST(ItfSorvi, SlotCodici) { VerificaSlot<ProvaCodici, ISorviCodici>(23); }
// 28 is the 23 slots of ISorviCodici plus GetFiltri and the four generic methods.
TEST(ItfSorvi, SlotCodiciGenerici) { VerificaSlot<ProvaGenerici, ISorviCodiciGenerici>(28); }
TEST(ItfSorvi, SlotTree) { VerificaSlot<ProvaTree, ISorviTree>(14); }
TEST(ItfSorvi, SlotBlob) { VerificaSlot<ProvaBlob, IBlob>(8); }
TEST(ItfSorvi, SlotSorvi) { VerificaSlot<ProvaSorvi, ISorvi>(38); }
// 62 slots, numbered 0 to 61.
TEST(ItfSorvi, SlotContainer) { VerificaSlot<ProvaContainer, ISorviContainer>(62); }

// Pins both exported constants to fixed values, so any change to either fails here.
TEST(ItfSorvi, CostantiDelConfine) {
    EXPECT_EQ(DimensioneBufferHost, 1025u);
    EXPECT_EQ(VersioneInterfaccia, 14);
}

}  // namespace
