// The host engine's records, byte for byte as the engine lays them out:
// packed (no padding), owned by the engine. Only the fields the program reads
// are named; the rest are kept as reserved bytes so every named field sits at
// the engine's position. The engine hands out records at any address, so
// every field is read and written through memcpy (the accessors below), never
// through a possibly misaligned pointer. Texts are 8-bit Windows-1252,
// zero-terminated. Shared by the plug-in and the stand-in engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace sorvi {

namespace bdm {

// The value of type T at byte pos of a record.
template <class T>
T Leggi(const void* rec, std::size_t pos) {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(rec) + pos, sizeof v);
    return v;
}

// Writes v at byte pos of a record.
template <class T>
void Scrivi(void* rec, std::size_t pos, const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(static_cast<unsigned char*>(rec) + pos, &v, sizeof v);
}

// The address of byte pos of a record.
inline const void* Indirizzo(const void* rec, std::size_t pos) {
    return static_cast<const unsigned char*>(rec) + pos;
}
inline void* Indirizzo(void* rec, std::size_t pos) { return static_cast<unsigned char*>(rec) + pos; }

// The text in a fixed field of n bytes: up to its zero, or all n bytes.
inline std::string TestoFisso(const void* rec, std::size_t pos, std::size_t n) {
    const char* p = static_cast<const char*>(Indirizzo(rec, pos));
    const void* zero = std::memchr(p, 0, n);
    return std::string(p, zero ? static_cast<const char*>(zero) - p : n);
}

// Writes text into a fixed field of n bytes: cut to n bytes, zero-filled after it.
inline void ScriviTestoFisso(void* rec, std::size_t pos, std::size_t n, const std::string& testo) {
    char* p = static_cast<char*>(Indirizzo(rec, pos));
    std::memset(p, 0, n);
    std::memcpy(p, testo.data(), testo.size() < n ? testo.size() : n);
}

}  // namespace bdm

#pragma pack(push, 1)

// A point: three 32-bit floats.
struct xyz {
    float x;
    float y;
    float z;
};
static_assert(sizeof(xyz) == 12);

// One node of an engine list.
struct Link {
    Link* next;
    void* item;
    std::int32_t is_a;

    // The next node, nil at the end.
    Link* Next() const { return bdm::Leggi<Link*>(this, offsetof(Link, next)); }
    // The listed thing.
    void* Item() const { return bdm::Leggi<void*>(this, offsetof(Link, item)); }
    void ImpostaNext(Link* l) { bdm::Scrivi(this, offsetof(Link, next), l); }
    void ImpostaItem(void* i) { bdm::Scrivi(this, offsetof(Link, item), i); }
};
static_assert(offsetof(Link, next) == 0);
static_assert(offsetof(Link, item) == 8);
static_assert(offsetof(Link, is_a) == 16);
static_assert(sizeof(Link) == 20);

// A host variable. kind 0: a 32-bit float; 1: a pointer to text; 2: a point.
struct VariabileHost {
    const char* name;
    unsigned char riservato8[20];
    std::int32_t kind;
    union {
        float numero;
        const char* testo;
        xyz punto;
    } value;

    const char* Nome() const { return bdm::Leggi<const char*>(this, offsetof(VariabileHost, name)); }
    std::int32_t Tipo() const { return bdm::Leggi<std::int32_t>(this, offsetof(VariabileHost, kind)); }
    float Numero() const { return bdm::Leggi<float>(this, offsetof(VariabileHost, value)); }
    const char* Testo() const { return bdm::Leggi<const char*>(this, offsetof(VariabileHost, value)); }
    xyz Punto() const { return bdm::Leggi<xyz>(this, offsetof(VariabileHost, value)); }

    void ImpostaNome(const char* n) { bdm::Scrivi(this, offsetof(VariabileHost, name), n); }
    void ImpostaTipo(std::int32_t t) { bdm::Scrivi(this, offsetof(VariabileHost, kind), t); }
    void ImpostaNumero(float f) { bdm::Scrivi(this, offsetof(VariabileHost, value), f); }
    void ImpostaTesto(const char* t) { bdm::Scrivi(this, offsetof(VariabileHost, value), t); }
    void ImpostaPunto(xyz p) { bdm::Scrivi(this, offsetof(VariabileHost, value), p); }
};
static_assert(offsetof(VariabileHost, name) == 0);
static_assert(offsetof(VariabileHost, kind) == 28);
static_assert(offsetof(VariabileHost, value) == 32);
static_assert(sizeof(VariabileHost) == 44);

// What an element instantiates; only its first field (the name) is read.
struct Elemento {
    const char* nome;

    const char* Nome() const { return bdm::Leggi<const char*>(this, offsetof(Elemento, nome)); }
    void ImpostaNome(const char* n) { bdm::Scrivi(this, offsetof(Elemento, nome), n); }
};
static_assert(offsetof(Elemento, nome) == 0);

struct Struttura;

// Anchoring by pinning in place (not read).
struct Inchioda {
    unsigned char dati[24];
};
static_assert(sizeof(Inchioda) == 24);

// A connection between elements; only the engine reads it
// (ITopologiaUtils.DescriviConnessione).
struct Connessione {
    unsigned char dati[33];
};
static_assert(sizeof(Connessione) == 33);

// One side of a link between two elements.
struct RIF_COLLEGA {
    std::int32_t modo;
    Struttura* s_ref;
    xyz point;
    const char* var_nome;
    void* rif_muro;

    std::int32_t Modo() const { return bdm::Leggi<std::int32_t>(this, offsetof(RIF_COLLEGA, modo)); }
    Struttura* SRef() const { return bdm::Leggi<Struttura*>(this, offsetof(RIF_COLLEGA, s_ref)); }
    xyz Point() const { return bdm::Leggi<xyz>(this, offsetof(RIF_COLLEGA, point)); }
    const char* VarNome() const { return bdm::Leggi<const char*>(this, offsetof(RIF_COLLEGA, var_nome)); }
    void* RifMuro() const { return bdm::Leggi<void*>(this, offsetof(RIF_COLLEGA, rif_muro)); }

    void ImpostaModo(std::int32_t m) { bdm::Scrivi(this, offsetof(RIF_COLLEGA, modo), m); }
    void ImpostaSRef(Struttura* s) { bdm::Scrivi(this, offsetof(RIF_COLLEGA, s_ref), s); }
    void ImpostaVarNome(const char* n) { bdm::Scrivi(this, offsetof(RIF_COLLEGA, var_nome), n); }
};
static_assert(offsetof(RIF_COLLEGA, modo) == 0);
static_assert(offsetof(RIF_COLLEGA, s_ref) == 4);
static_assert(offsetof(RIF_COLLEGA, point) == 12);
static_assert(offsetof(RIF_COLLEGA, var_nome) == 24);
static_assert(offsetof(RIF_COLLEGA, rif_muro) == 32);
static_assert(sizeof(RIF_COLLEGA) == 40);

// A link between two elements (anchoring kind 2).
struct COLLEGA {
    Struttura* s_padre;
    RIF_COLLEGA sx;
    RIF_COLLEGA dx;

    Struttura* SPadre() const { return bdm::Leggi<Struttura*>(this, offsetof(COLLEGA, s_padre)); }
    const RIF_COLLEGA* Sx() const {
        return static_cast<const RIF_COLLEGA*>(bdm::Indirizzo(this, offsetof(COLLEGA, sx)));
    }
    const RIF_COLLEGA* Dx() const {
        return static_cast<const RIF_COLLEGA*>(bdm::Indirizzo(this, offsetof(COLLEGA, dx)));
    }
    RIF_COLLEGA* Sx() { return static_cast<RIF_COLLEGA*>(bdm::Indirizzo(this, offsetof(COLLEGA, sx))); }
    RIF_COLLEGA* Dx() { return static_cast<RIF_COLLEGA*>(bdm::Indirizzo(this, offsetof(COLLEGA, dx))); }
    void ImpostaSPadre(Struttura* s) { bdm::Scrivi(this, offsetof(COLLEGA, s_padre), s); }
};
static_assert(offsetof(COLLEGA, s_padre) == 0);
static_assert(offsetof(COLLEGA, sx) == 8);
static_assert(offsetof(COLLEGA, dx) == 48);
static_assert(sizeof(COLLEGA) == 88);

// Kinds of anchoring (Anello.ttype).
inline constexpr std::int32_t AnelloFisso = 0;
inline constexpr std::int32_t AnelloConnesso = 1;
inline constexpr std::int32_t AnelloCollegato = 2;

// How an element is anchored.
struct Anello {
    unsigned char riservato0[20];
    std::int32_t cnt_idx;
    std::int32_t ttype;
    union {
        Inchioda a;
        Connessione c;
        COLLEGA l;
    } u;

    // Entry number (from 1) of ICollezione.ElencoCnt; below 1: none.
    std::int32_t CntIdx() const { return bdm::Leggi<std::int32_t>(this, offsetof(Anello, cnt_idx)); }
    std::int32_t TType() const { return bdm::Leggi<std::int32_t>(this, offsetof(Anello, ttype)); }
    // The union as a Connessione (kind 1) or a COLLEGA (kind 2).
    const Connessione* DatiConnessione() const {
        return static_cast<const Connessione*>(bdm::Indirizzo(this, offsetof(Anello, u)));
    }
    const COLLEGA* Collega() const { return static_cast<const COLLEGA*>(bdm::Indirizzo(this, offsetof(Anello, u))); }
    COLLEGA* Collega() { return static_cast<COLLEGA*>(bdm::Indirizzo(this, offsetof(Anello, u))); }

    void ImpostaCntIdx(std::int32_t i) { bdm::Scrivi(this, offsetof(Anello, cnt_idx), i); }
    void ImpostaTType(std::int32_t t) { bdm::Scrivi(this, offsetof(Anello, ttype), t); }
};
static_assert(offsetof(Anello, cnt_idx) == 20);
static_assert(offsetof(Anello, ttype) == 24);
static_assert(offsetof(Anello, u) == 28);
static_assert(sizeof(Anello) == 28 + 88);

// Bit of Struttura.stato set on an element that is not at top level.
inline constexpr std::uint32_t StatoNonTopLevel = 0x00800000u;

// One element instance of the host's composition.
struct Struttura {
    unsigned char riservato0[20];
    Elemento* e;
    Link* v;
    Link* modificate;
    unsigned char riservato44[24];
    Anello* ancora;
    unsigned char riservato76[76];
    std::uint32_t stato;

    Elemento* E() const { return bdm::Leggi<Elemento*>(this, offsetof(Struttura, e)); }
    // The element's variables (items: VariabileHost).
    Link* V() const { return bdm::Leggi<Link*>(this, offsetof(Struttura, v)); }
    // The element's changed variables (items: VariabileHost).
    Link* Modificate() const { return bdm::Leggi<Link*>(this, offsetof(Struttura, modificate)); }
    Anello* Ancora() const { return bdm::Leggi<Anello*>(this, offsetof(Struttura, ancora)); }
    std::uint32_t Stato() const { return bdm::Leggi<std::uint32_t>(this, offsetof(Struttura, stato)); }
    bool TopLevel() const { return (Stato() & StatoNonTopLevel) == 0; }

    void ImpostaE(Elemento* el) { bdm::Scrivi(this, offsetof(Struttura, e), el); }
    void ImpostaV(Link* l) { bdm::Scrivi(this, offsetof(Struttura, v), l); }
    void ImpostaModificate(Link* l) { bdm::Scrivi(this, offsetof(Struttura, modificate), l); }
    void ImpostaAncora(Anello* a) { bdm::Scrivi(this, offsetof(Struttura, ancora), a); }
    void ImpostaStato(std::uint32_t s) { bdm::Scrivi(this, offsetof(Struttura, stato), s); }
};
static_assert(offsetof(Struttura, e) == 20);
static_assert(offsetof(Struttura, v) == 28);
static_assert(offsetof(Struttura, modificate) == 36);
static_assert(offsetof(Struttura, ancora) == 68);
static_assert(offsetof(Struttura, stato) == 152);
static_assert(sizeof(Struttura) == 156);

// An entry of ICollezione.ElencoCnt: it begins with its name, at most 9
// characters, zero-terminated when shorter.
struct VoceCnt {
    char nome[9];

    std::string Nome() const { return bdm::TestoFisso(this, offsetof(VoceCnt, nome), sizeof nome); }
    void ImpostaNome(const std::string& n) { bdm::ScriviTestoFisso(this, offsetof(VoceCnt, nome), sizeof nome, n); }
};
static_assert(offsetof(VoceCnt, nome) == 0);

// A menu table of ICollezione.ElencoMenu: its name in the first 12 bytes,
// then at byte 20 the list of its entries (items: VoceMenu).
struct MenuTabella {
    char nome[12];
    unsigned char riservato12[8];
    Link* voci;

    std::string Nome() const { return bdm::TestoFisso(this, offsetof(MenuTabella, nome), sizeof nome); }
    Link* Voci() const { return bdm::Leggi<Link*>(this, offsetof(MenuTabella, voci)); }
    void ImpostaNome(const std::string& n) {
        bdm::ScriviTestoFisso(this, offsetof(MenuTabella, nome), sizeof nome, n);
    }
    void ImpostaVoci(Link* l) { bdm::Scrivi(this, offsetof(MenuTabella, voci), l); }
};
static_assert(offsetof(MenuTabella, nome) == 0);
static_assert(offsetof(MenuTabella, voci) == 20);
static_assert(sizeof(MenuTabella) == 28);

// An entry of a menu table: a value and its text.
struct VoceMenu {
    unsigned char riservato0[4];
    float valore;
    const char* testo;

    float Valore() const { return bdm::Leggi<float>(this, offsetof(VoceMenu, valore)); }
    const char* Testo() const { return bdm::Leggi<const char*>(this, offsetof(VoceMenu, testo)); }
    void ImpostaValore(float f) { bdm::Scrivi(this, offsetof(VoceMenu, valore), f); }
    void ImpostaTesto(const char* t) { bdm::Scrivi(this, offsetof(VoceMenu, testo), t); }
};
static_assert(offsetof(VoceMenu, valore) == 4);
static_assert(offsetof(VoceMenu, testo) == 8);
static_assert(sizeof(VoceMenu) == 16);

#pragma pack(pop)

}  // namespace sorvi
