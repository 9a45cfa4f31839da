/*
 * Hands a list of price-list codes to the host through slot methods on a reference-counted
 * TSorviCodici. Each slot finds code i by its position and answers an empty string, 0 or -1 when i
 * is out of range; the text slots run through AlConfine with their slot name and an empty string.
 * Texts kept as UTF-8 are handed out in the ANSI code page. Pure ASCII is returned as it is, and
 * other text is converted and cached on the code per field until its source changes. Texts built
 * on each call share one buffer, so such a pointer lasts only until the next such call.
 * TSorviCodiciGenerici adds a filters object and hands it out with a new reference each time.
 */
#include "browser/USorviCodici.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "browser/UFiltri.h"
#include "browser/UGenerici.h"
#include "foundation/ValoriProcesso.h"
#include "browser/ConfineHost.h"
#include "foundation/ModNB.h"
#include "foundation/Utility.h"
#include "platform/CodePage.h"

namespace sorvi {

namespace {

// Gives a container's data module; it is null until ImpostaDMMainDelContainer sets it, and while
// it is null DescCompatibilita answers nothing.
DMMainDelContainerFn g_dmDelContainer = nullptr;

// True for empty text and for text whose bytes are all below 0x80: such text is the same in UTF-8
// and in ANSI, so Ansi hands it out unconverted.
bool Ascii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The description of c by language: 0 the untranslated one, 1..10 that
// translation; nothing for any other id.
std::optional<std::string> TestoTraduzione(const TCodiceListino& c, int IdLingua) {
    if (IdLingua == 0) return c.m_descrizione_ori;
    // MaxLingue bounds the ids: 3 gives translation 3, while -1 or MaxLingue + 1 gives nothing.
    if (IdLingua >= 1 && IdLingua <= MaxLingue) return c.m_traduzioni.Testo(IdLingua);
    return std::nullopt;
}

}  // namespace

// A later call replaces the function for every TSorviCodici, since it is one shared pointer.
void ImpostaDMMainDelContainer(DMMainDelContainerFn fn) { g_dmDelContainer = fn; }

// ---- TCodiceListino -----------------------------------------------------------

TCodiceListino::TCodiceListino(std::int32_t id, TDMMain* DMMainLoc) : m_id_listino(id) {
    // Without a data module the code has no generic list, so the generic slots answer 0 or an
    // empty string for it.
    if (DMMainLoc) m_FiltriGenerici = std::make_unique<TListaCarattGenerici>(*DMMainLoc);
}

TCodiceListino::~TCodiceListino() = default;

// For ASCII text the pointer is utf8's own buffer; otherwise it is the cached copy, valid until
// the same field is asked with a different text or the code is freed.
const char* TCodiceListino::Ansi(CampoAnsi campo, const std::string& utf8) const {
    if (Ascii(utf8)) return utf8.c_str();
    // The copies are made only on the first non-ASCII request, so codes that are all ASCII never
    // allocate them.
    if (!m_ansi) m_ansi = std::make_unique<std::array<CopiaAnsi, caNumero>>();
    CopiaAnsi& c = (*m_ansi)[campo];
    // Converts only when the source differs from the one cached: asking the same description twice
    // converts once.
    if (c.fonte != utf8) {
        c.ansi = Utf8ToAnsi(utf8);
        c.fonte = utf8;
    }
    return c.ansi.c_str();
}

// ---- TSorviCodici ---------------------------------------------------------------

TSorviCodici* TSorviCodici::Crea(TSorviContainer* container) { return new TSorviCodici(container); }

TSorviCodici::~TSorviCodici() = default;

// The list takes ownership; the returned pointer lasts as long as the list, and its position is
// Conta() - 1.
TCodiceListino* TSorviCodici::Aggiungi(std::unique_ptr<TCodiceListino> codice) {
    m_listaCodici.push_back(std::move(codice));
    return m_listaCodici.back().get();
}

TCodiceListino* TSorviCodici::CodiceListino(int i) const {
    return i >= 0 && i < Conta() ? m_listaCodici[static_cast<std::size_t>(i)].get() : nullptr;
}

// Overwrites the previous text, so a pointer from an earlier call now points at the new one.
const char* TSorviCodici::NelBuffer(std::string testo) {
    m_buff = std::move(testo);
    return m_buff.c_str();
}

const char* TSorviCodici::DescCompatibilita(const TCodiceListino& c) {
    // Asks for data module 0 of the container; with no container or no registered function there
    // is no compatibility description.
    TDMMain* dm = m_Container && g_dmDelContainer ? g_dmDelContainer(m_Container, 0) : nullptr;
    if (!dm) return nullptr;
    std::optional<std::string> t = TestoTraduzione(c, dm->m_lingue.GetIdLinguaPelmor());
    // A missing or empty translation answers null, and Desc then falls back to m_descrizione.
    if (!t || t->empty()) return nullptr;
    return NelBuffer(std::move(*t));
}

// No interface identifiers: the host calls by slot, so nothing is handed out.
HRESULT SORVI_STDCALL TSorviCodici::QueryInterface(const GUID&, void**) { return 0; }

ULONG SORVI_STDCALL TSorviCodici::AddRef() { return static_cast<ULONG>(++m_ref); }

// At zero the object deletes itself and answers 0; nothing may touch it after that.
ULONG SORVI_STDCALL TSorviCodici::Release() {
    const auto resto = static_cast<ULONG>(--m_ref);
    if (resto == 0) delete this;
    return resto;
}

const char* SORVI_STDCALL TSorviCodici::Codice(std::int32_t i) {
    return AlConfine("ISorviCodici.Codice", "", [&] {
        const TCodiceListino* c = CodiceListino(i);
        return c ? c->Ansi(TCodiceListino::caCodice, c->m_codice) : "";
    });
}

const char* SORVI_STDCALL TSorviCodici::Desc(std::int32_t i) {
    return AlConfine("ISorviCodici.Desc", "", [&]() -> const char* {
        const TCodiceListino* c = CodiceListino(i);
        if (!c) return "";
        if (ModalitaCompatibilita())
            if (const char* t = DescCompatibilita(*c)) return t;
        return c->m_descrizione.c_str();
    });
}

std::int32_t SORVI_STDCALL TSorviCodici::Count() { return Conta(); }

const char* SORVI_STDCALL TSorviCodici::DesPri(std::int32_t i) {
    return AlConfine("ISorviCodici.DesPri", "", [&] {
        const TCodiceListino* c = CodiceListino(i);
        return c ? c->m_desvalpri_old.c_str() : "";
    });
}

const char* SORVI_STDCALL TSorviCodici::DesSec(std::int32_t i) {
    return AlConfine("ISorviCodici.DesSec", "", [&] {
        const TCodiceListino* c = CodiceListino(i);
        return c ? c->m_desvalsec_old.c_str() : "";
    });
}

// The flag slots answer 1 or 0, with 0 also out of range, and need no AlConfine.
std::int32_t SORVI_STDCALL TSorviCodici::HaScheda(std::int32_t i) {
    const TCodiceListino* c = CodiceListino(i);
    return c && c->m_ha_scheda ? 1 : 0;
}

std::int32_t SORVI_STDCALL TSorviCodici::HaFoto(std::int32_t i) {
    const TCodiceListino* c = CodiceListino(i);
    return c && c->m_ha_foto ? 1 : 0;
}

std::int32_t SORVI_STDCALL TSorviCodici::IsAttivoInModello(std::int32_t i) {
    const TCodiceListino* c = CodiceListino(i);
    return c && c->m_is_attivo_in_modello ? 1 : 0;
}

const char* SORVI_STDCALL TSorviCodici::GetUserData(std::int32_t i, std::int32_t quale) {
    return AlConfine("ISorviCodici.GetUserData", "", [&] {
        const TCodiceListino* c = CodiceListino(i);
        if (!c || quale < 1 || quale > TUser::Numero) return "";
        // quale 1 maps to caUser1 and quale TUser::Numero to the last user field, while m_user is
        // indexed by quale itself, from 1.
        const auto campo = static_cast<TCodiceListino::CampoAnsi>(TCodiceListino::caUser1 + quale - 1);
        return c->Ansi(campo, c->m_user[quale]);
    });
}

const char* SORVI_STDCALL TSorviCodici::CodiceView(std::int32_t i) {
    return AlConfine("ISorviCodici.CodiceView", "", [&] {
        const TCodiceListino* c = CodiceListino(i);
        // With NascondiCodici set, the view code is empty for every code.
        if (!c || Processo().NascondiCodici) return "";
        // The base code is converted on every call, not cached, so it goes through the shared
        // buffer.
        return NelBuffer(Utf8ToAnsi(CodiceBase(c->m_codice)));
    });
}

const char* SORVI_STDCALL TSorviCodici::Azioni(std::int32_t i) {
    return AlConfine("ISorviCodici.Azioni", "", [&] {
        const TCodiceListino* c = CodiceListino(i);
        return c ? c->Ansi(TCodiceListino::caAzioni, c->m_azioni) : "";
    });
}

std::int32_t SORVI_STDCALL TSorviCodici::IdListino(std::int32_t i) {
    const TCodiceListino* c = CodiceListino(i);
    return c ? c->m_id_listino : -1;
}

std::int32_t SORVI_STDCALL TSorviCodici::IdLinguetta(std::int32_t i) {
    const TCodiceListino* c = CodiceListino(i);
    return c ? c->m_IdLinguetta : -1;
}

const char* SORVI_STDCALL TSorviCodici::Traduzione(std::int32_t i, std::int32_t IdLingua) {
    return AlConfine("ISorviCodici.Traduzione", "", [&] {
        const TCodiceListino* c = CodiceListino(i);
        std::optional<std::string> t = c ? TestoTraduzione(*c, IdLingua) : std::nullopt;
        // An unknown language or index answers an empty string, still through the buffer.
        return NelBuffer(t ? std::move(*t) : std::string());
    });
}

const char* SORVI_STDCALL TSorviCodici::Attributo(std::int32_t i) {
    return AlConfine("ISorviCodici.Attributo", "", [&] {
        const TCodiceListino* c = CodiceListino(i);
        return c ? c->Ansi(TCodiceListino::caAttributo, c->m_attributo) : "";
    });
}

std::int32_t SORVI_STDCALL TSorviCodici::IsGenerico(std::int32_t i) {
    const TCodiceListino* c = CodiceListino(i);
    return c && c->m_isgenerico ? 1 : 0;
}

// 0.0 out of range, the same answer as a code whose price is zero.
double SORVI_STDCALL TSorviCodici::Prezzo(std::int32_t i) {
    const TCodiceListino* c = CodiceListino(i);
    return c ? c->m_prezzo : 0.0;
}

void SORVI_STDCALL TSorviCodici::SettaPrezzo(std::int32_t i, double prz) {
    // An index out of range changes nothing.
    if (TCodiceListino* c = CodiceListino(i)) c->m_prezzo = prz;
}

std::int32_t SORVI_STDCALL TSorviCodici::IsOgivo(std::int32_t i) {
    const TCodiceListino* c = CodiceListino(i);
    return c && c->m_isogivo ? 1 : 0;
}

const char* SORVI_STDCALL TSorviCodici::Filtro(std::int32_t i) {
    return AlConfine("ISorviCodici.Filtro", "", [&] {
        const TCodiceListino* c = CodiceListino(i);
        return c ? c->Ansi(TCodiceListino::caFiltro, c->m_filtro) : "";
    });
}

// ---- Generic slots ----------------------------------------------------------------

namespace {

// Null when there is no code or it has no generic list; otherwise whatever GetCaratt answers for
// IdCaratt.
const TZuvCaratt* CarattGen(const TCodiceListino* c, std::int32_t IdCaratt) {
    return c && c->m_FiltriGenerici ? c->m_FiltriGenerici->GetCaratt(IdCaratt) : nullptr;
}

}  // namespace

std::int32_t SORVI_STDCALL TSorviCodici::ContaCarattGen(std::int32_t IdCodice) {
    const TCodiceListino* c = CodiceListino(IdCodice);
    return c && c->m_FiltriGenerici ? c->m_FiltriGenerici->Conta() : 0;
}

std::int32_t SORVI_STDCALL TSorviCodici::ContaValoriGen(std::int32_t IdCodice, std::int32_t IdCaratt) {
    const TZuvCaratt* car = CarattGen(CodiceListino(IdCodice), IdCaratt);
    return car ? car->Conta() : 0;
}

const char* SORVI_STDCALL TSorviCodici::DescrizioneCarattGen(std::int32_t IdCodice, std::int32_t IdCaratt,
                                                             std::int32_t IdTraduzione) {
    return AlConfine("ISorviCodici.DescrizioneCarattGen", "", [&] {
        const TZuvCaratt* car = CarattGen(CodiceListino(IdCodice), IdCaratt);
        // Points into the characteristic's own description, so it needs no buffer.
        return car ? car->Descrizione(IdTraduzione).c_str() : "";
    });
}

const char* SORVI_STDCALL TSorviCodici::DescrizioneValoreGen(std::int32_t IdCodice, std::int32_t IdCaratt,
                                                             std::int32_t IdValore, std::int32_t IdTraduzione) {
    return AlConfine("ISorviCodici.DescrizioneValoreGen", "", [&] {
        const TZuvCaratt* car = CarattGen(CodiceListino(IdCodice), IdCaratt);
        const TZuvValore* val = car ? car->GetValore(IdValore) : nullptr;
        return val ? val->Descrizione(IdTraduzione).c_str() : "";
    });
}

// A plain code list has no filters to hand out.
ISorviFiltri* SORVI_STDCALL TSorviCodici::GetFiltri() { return nullptr; }

// ---- TSorviCodiciGenerici -----------------------------------------------------------

TSorviCodiciGenerici* TSorviCodiciGenerici::Crea(TSorviContainer* container) {
    return new TSorviCodiciGenerici(container);
}

TSorviCodiciGenerici::TSorviCodiciGenerici(TSorviContainer* container)
    : TSorviCodici(container), m_sorvifiltri(TSorviFiltri::Crea()) {}

// Gives up this object's own reference to the filters; each GetFiltri receiver still releases its
// own.
TSorviCodiciGenerici::~TSorviCodiciGenerici() { m_sorvifiltri->Release(); }

ISorviFiltri* SORVI_STDCALL TSorviCodiciGenerici::GetFiltri() {
    // Every hand-out carries its own reference: two receivers each release once.
    m_sorvifiltri->AddRef();
    return m_sorvifiltri;
}

}  // namespace sorvi
