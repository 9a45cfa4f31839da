// The export's name rules, the process-wide values of the host objects, and
// TSorviObject and TSorviEvent.
#include <cstring>

#include "plugin/Avvio.h"
#include "browser/ConfineHost.h"
#include "plugin/ImplItfOggetti.h"
#include "foundation/Host.h"
#include "foundation/UnitQrListino.h"
#include "platform/CodePage.h"

namespace sorvi {

CreaContainerFn CreaContainer = nullptr;

namespace {

// The prefix is 15 characters and NumeroContainer reads from the 17th, so one character between
// prefix and number is never read.
constexpr std::string_view PrefissoContainer = "ISorviContainer";
constexpr std::int32_t MassimoContainer = 7;

// containerISorvi is set only in compatibility mode and is released on reset. ultimo is only
// cleared, never released.
struct StatoISorvi {
    bool modalita = false;
    ISorviContainer* containerISorvi = nullptr;  // one reference of ours
    ISorviContainer* ultimo = nullptr;           // no reference
    std::string listino;
    std::array<std::string, NumConnessioniOgivo> ogivo;
};

// A function-local static is built on first use, so every caller in any unit sees the same state
// whatever the start-up order.
StatoISorvi& Stato() {
    static StatoISorvi s;
    return s;
}

// A whole number as the host's old code read it: blanks before it, an
// optional sign, then digits to the end.
bool LeggiIntero(std::string_view t, std::int32_t& n) {
    // Leading blanks are skipped but trailing ones fail the digit test. " 3" gives 3; "3 " is
    // refused.
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool negativo = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';
    // A lone sign, or blanks alone, counts as no number.
    if (i == t.size()) return false;
    std::int32_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
    }
    n = negativo ? -v : v;
    return true;
}

// A new container handed out through intf; -1 when refused or none is made.
std::int32_t ChiediContainer(const char* nome, void** intf) {
    // The numbered limit is checked before the maker, so a refused request makes no container. For
    // example, "ISorviContainer_8" reads 8 and is refused, while "ISorviContainer_2" reads 2 and
    // goes on.
    if (NumeroContainer(nome) > MassimoContainer || !CreaContainer) return -1;
    // The maker hands back a count of 1 that passes to the caller through intf, so nothing is
    // released here on success.
    ISorviContainer* c = CreaContainer();
    if (!c) return -1;
    StatoISorvi& s = Stato();
    s.ultimo = c;
    // In compatibility mode a second reference is taken for ContainerISorvi. The old ISorvi
    // methods can then keep forwarding to it after the host releases its own.
    if (s.modalita) {
        c->AddRef();
        // The container kept before was reachable only from here: let it go.
        if (ISorviContainer* vecchio = std::exchange(s.containerISorvi, c)) vecchio->Release();
    }
    *intf = c;
    return 0;
}

// The obsolete methods: their message on every call, then their answer.
std::int32_t Obsoleto(const char* messaggio, std::int32_t risposta) {
    Messaggio(messaggio);
    return risposta;
}

}  // namespace

// ---- The export ----------------------------------------------------------------

std::int32_t NumeroContainer(const char* nome) {
    // A nil name is treated like a short one, so the answer is 1.
    const std::size_t n = nome ? std::strlen(nome) : 0;
    // 16 characters or fewer leave nothing after the sixteenth, so 1 is answered.
    if (n <= 16) return 1;
    std::int32_t numero = 1;
    // At most two characters are read, fewer when the name ends sooner. "ISorviContainer_12" reads
    // "12"; "ISorviContainer_x" fails to parse and falls back to 1.
    return LeggiIntero(std::string_view(nome + 16, std::min<std::size_t>(2, n - 16)), numero) ? numero : 1;
}

std::int32_t GetInstanceByName(const char* nome, void** intf) noexcept {
    // With no place to write, nothing is made and nothing is written.
    if (!intf) return -1;
    *intf = nullptr;
    // *intf is already nil here, so every failure path below leaves the caller holding nil.
    if (!nome) return -1;
    // The lambda's throws are caught at this boundary and answered with -1, so no exception
    // crosses into the host.
    return AlConfine("get_InstanceByName", std::int32_t{-1}, [&]() -> std::int32_t {
        const std::string_view n(nome);
        if (n == "ISorvi" || n == "ISorvi.1" || n == "ISorvi.ID") {
            TSorviObject* o = SorviGlobale();
            if (!o) return -1;
            // Only the exact name "ISorvi" switches the mode on; ".1" and ".ID" hand out the same
            // object but leave the mode as it was.
            if (n == "ISorvi") Stato().modalita = true;
            *intf = static_cast<ISorvi*>(o);
            return 0;
        }
        if (n == "ISorviEvent") {
            TSorviEvent* e = EventoGlobale();
            if (!e) return -1;
            *intf = static_cast<ISorviEvent*>(e);
            return 0;
        }
        // Any name that only starts with the prefix goes to the container path, e.g.
        // "ISorviContainerX".
        if (n.starts_with(PrefissoContainer)) return ChiediContainer(nome, intf);
        return -1;
    });
}

// ---- Process-wide values ---------------------------------------------------------

bool ModalitaISorvi() { return Stato().modalita; }
ISorviContainer* ContainerISorvi() { return Stato().containerISorvi; }
ISorviContainer* UltimoContainer() { return Stato().ultimo; }
const std::string& ListinoISorvi() { return Stato().listino; }
void ImpostaListinoISorvi(std::string nome) { Stato().listino = std::move(nome); }
const std::array<std::string, NumConnessioniOgivo>& ConnessioniOgivo() { return Stato().ogivo; }

// With all 11 slots filled, the loop ends without storing and the text is lost until "clear".
void AggiungiConnessioneOgivo(const std::string& conn) {
    auto& slot = Stato().ogivo;
    if (conn == "clear") {
        for (std::string& s : slot) s.clear();
        return;
    }
    for (std::string& s : slot) {
        if (s.empty()) {
            // The text with its password field resolved is stored, not the text as handed in.
            s = SostituisciPassword(conn);
            return;
        }
    }
}

void DimenticaContainer(const ISorviContainer* c) {
    if (!c) return;
    StatoISorvi& s = Stato();
    // No Release here: the container is already being destroyed, so only the pointers are dropped.
    if (s.ultimo == c) s.ultimo = nullptr;
    if (s.containerISorvi == c) s.containerISorvi = nullptr;
}

void AzzeraStatoISorvi() {
    StatoISorvi& s = Stato();
    // The kept pointer is taken out before the reset so the reference is not lost unreleased.
    ISorviContainer* kept = std::exchange(s.containerISorvi, nullptr);
    s = StatoISorvi{};
    // Release comes after the reset. If it destroys the container, its call to DimenticaContainer
    // then finds the pointers already cleared.
    if (kept) kept->Release();
}

// ---- TSorviEvent ---------------------------------------------------------------------

TSorviEvent::~TSorviEvent() { SettaSink(nullptr); }

void TSorviEvent::Notifica(std::int32_t ttype, const std::string& msg) {
    // Without a sink nothing is converted and the boundary is not entered.
    if (!m_sink) return;
    AlConfine("TSorviEvent.Notifica", [&] {
        // The host may hand in another sink while it handles this event.
        ISorviEventSink* sink = m_sink;
        sink->AddRef();
        struct Rilascio {
            ISorviEventSink* s;
            // The release runs even when the host's Notifica throws, so the extra reference never
            // leaks.
            ~Rilascio() { s->Release(); }
        } rilascio{sink};
        // The converted string lives until the end of this full expression, so the pointer stays
        // valid for the whole host call.
        sink->Notifica(ttype, Utf8ToAnsi(msg).c_str());
    });
}

HRESULT SORVI_STDCALL TSorviEvent::QueryInterface(const GUID&, void**) { return 0; }
// The object lives for the process, so AddRef and Release return a fixed count and never free it.
ULONG SORVI_STDCALL TSorviEvent::AddRef() { return 2; }
ULONG SORVI_STDCALL TSorviEvent::Release() { return 2; }

void SORVI_STDCALL TSorviEvent::SettaSink(ISorviEventSink* sink) {
    AlConfine("TSorviEvent.SettaSink", [&] {
        // AddRef comes before releasing the old sink. Handing in the sink already kept raises then
        // lowers its count, so it is never freed in between.
        if (sink) sink->AddRef();
        if (ISorviEventSink* vecchio = std::exchange(m_sink, sink)) vecchio->Release();
    });
}

void NotificaEvento(std::int32_t ttype, const std::string& msg) {
    // Before start-up makes the event object, or after it is gone, events are dropped.
    if (TSorviEvent* e = EventoGlobale()) e->Notifica(ttype, msg);
}

// ---- TSorviObject ------------------------------------------------------------------------

// No interface identifiers: the host calls by slot. The object lives for the
// process: the host's counting changes nothing.
HRESULT SORVI_STDCALL TSorviObject::QueryInterface(const GUID&, void**) { return 0; }
ULONG SORVI_STDCALL TSorviObject::AddRef() { return 2; }
// Counting is ignored here too; the object is never freed through Release.
ULONG SORVI_STDCALL TSorviObject::Release() { return 1; }

std::int32_t SORVI_STDCALL TSorviObject::createSorvi(HWND hw) {
    // The true/false answer of the inner call becomes 1/0 for the host.
    return AlConfine("TSorviObject.createSorvi", 0, [&] { return sorvi::createSorvi(hw) ? 1 : 0; });
}

std::int32_t SORVI_STDCALL TSorviObject::createSorvi2() {
    return AlConfine("TSorviObject.createSorvi2", 0, [] { return sorvi::createSorvi2() ? 1 : 0; });
}

std::int32_t SORVI_STDCALL TSorviObject::apriListino(const char* nome) {
    return AlConfine("TSorviObject.apriListino", 0, [&] {
        // The host's 8-bit text is passed through TestoHost, and the answer is 0 whatever the list
        // opening does.
        sorvi::apriListinoString(TestoHost(nome));
        return 0;
    });
}

std::int32_t SORVI_STDCALL TSorviObject::showSorviLess() {
    return AlConfine("TSorviObject.showSorviLess", 0, [] { return sorvi::showSorviLess() ? 1 : 0; });
}

std::int32_t SORVI_STDCALL TSorviObject::destroySorvi() {
    return AlConfine("TSorviObject.destroySorvi", 0, [] { return sorvi::destroySorvi() ? 1 : 0; });
}

std::int32_t SORVI_STDCALL TSorviObject::getCompostoDB(const char*, const char*) {
    // Each call shows the obsolete message again, then answers 0.
    return AlConfine("TSorviObject.getCompostoDB", 0, [] { return Obsoleto("getCompostoDB Obsoleta", 0); });
}

std::int32_t SORVI_STDCALL TSorviObject::findCmpName(const char*) {
    return AlConfine("TSorviObject.findCmpName", 0, [] { return Obsoleto("findCmpName Obsoleta", 0); });
}

std::int32_t SORVI_STDCALL TSorviObject::queryListino(const char*, const char*, const char*, char*) {
    return AlConfine("TSorviObject.queryListino", 0, [] { return Obsoleto("queryListino Obsoleta", 0); });
}

std::int32_t SORVI_STDCALL TSorviObject::IsSorviVisible() { return 0; }

std::int32_t SORVI_STDCALL TSorviObject::aggiornaConnessione() { return 0; }

std::int32_t SORVI_STDCALL TSorviObject::showCdc() {
    return AlConfine("TSorviObject.showCdc", 0, [] { return sorvi::showCdc() ? 1 : 0; });
}

std::int32_t SORVI_STDCALL TSorviObject::showCpreconf(std::int32_t prec) {
    return AlConfine("TSorviObject.showCpreconf", 0, [prec] { return sorvi::showCpreconf(prec) ? 1 : 0; });
}

std::int32_t SORVI_STDCALL TSorviObject::SettaAzioniVisibili(std::int32_t) { return 0; }

std::int32_t SORVI_STDCALL TSorviObject::getImmagineDB(const char* pCod, const char* path) {
    return AlConfine("TSorviObject.getImmagineDB", 0, [&] {
        // Outside compatibility mode there is no container to forward to, so only the message is
        // shown.
        if (!ModalitaISorvi()) return Obsoleto("getImmagineDB Obsoleta", 0);
        ISorviContainer* c = ContainerISorvi();
        // 0 selects the plain image form; size 0×0 is passed since this form takes none.
        return c ? c->getImmagineDB(0, pCod, path, 0, 0) : 0;
    });
}

std::int32_t SORVI_STDCALL TSorviObject::getAzioni(const char* szCod, const char*, char* szRet) {
    return AlConfine("TSorviObject.getAzioni", 0, [&] {
        // The model argument is not forwarded; only the code and the return buffer reach the
        // container.
        if (!ModalitaISorvi()) return Obsoleto("TSorviObject.getAzioni Obsoleta", 0);
        ISorviContainer* c = ContainerISorvi();
        return c ? c->getAzioni(szCod, szRet) : 0;
    });
}

std::int32_t SORVI_STDCALL TSorviObject::ImportaDati(const char*) {
    // Unlike most obsolete methods, this one answers 1 after its message.
    return AlConfine("TSorviObject.ImportaDati", 0, [] { return Obsoleto("TSorviObject.ImportaDati Obsoleta", 1); });
}

std::int32_t SORVI_STDCALL TSorviObject::getImmagineDB_bmp(const char* cod, const char* path, std::int32_t W,
                                                           std::int32_t H) {
    return AlConfine("TSorviObject.getImmagineDB_bmp", 0, [&] {
        if (!ModalitaISorvi()) return Obsoleto("TSorviObject.getImmagineDB_bmp Obsoleta", 0);
        ISorviContainer* c = ContainerISorvi();
        // 1 selects the bitmap form, with the host's W and H passed as given.
        return c ? c->getImmagineDB(1, cod, path, W, H) : 0;
    });
}

std::int32_t SORVI_STDCALL TSorviObject::CaricaPelmorMsg(const char* nome_file) {
    return AlConfine("TSorviObject.CaricaPelmorMsg", 0, [&] {
        // Host text is 8-bit and is converted to UTF-8 before the messages are loaded; the answer
        // is always 1.
        CaricaMessaggi(AnsiToUtf8(TestoHost(nome_file)));
        return 1;
    });
}

std::int32_t SORVI_STDCALL TSorviObject::creaCompostoSorvi(const char*, const char*, const char*, const char*,
                                                           const char*, const char*, const char*) {
    // This obsolete method also answers 1.
    return AlConfine("TSorviObject.creaCompostoSorvi", 0, [] { return Obsoleto("creaCompostoSorvi Obsoleta", 1); });
}

std::int32_t SORVI_STDCALL TSorviObject::insCaratteristicaSorvi(const char*, const char*, const char*, const char*,
                                                                const char*) {
    return 0;
}

std::int32_t SORVI_STDCALL TSorviObject::eliminaCompostoSorvi(const char*, const char*) {
    return AlConfine("TSorviObject.eliminaCompostoSorvi", 0,
                     [] { return Obsoleto("eliminaCompostoSorvi Obsoleta", 0); });
}

std::int32_t SORVI_STDCALL TSorviObject::ha_schedaofoto(const char*, std::int32_t*, std::int32_t*) { return 0; }

std::int32_t SORVI_STDCALL TSorviObject::getSchedaTecnica(const char*, char*) {
    return AlConfine("TSorviObject.getSchedaTecnica", 0,
                     [] { return Obsoleto("TSorviObject.getSchedaTecnica Obsoleta", 0); });
}

std::int32_t SORVI_STDCALL TSorviObject::getFoto(const char*, char*) {
    return AlConfine("TSorviObject.getFoto", 0, [] { return Obsoleto("getFoto Obsoleta", 0); });
}

std::int32_t SORVI_STDCALL TSorviObject::impostaFiltroSorvi(const char*, const char*) {
    return AlConfine("TSorviObject.impostaFiltroSorvi", 0, [] { return Obsoleto("impostaFiltroSorvi Obsoleta", 0); });
}

std::int32_t SORVI_STDCALL TSorviObject::creaCompostoSorviFiltro(const char*, const char*, const char*, const char*,
                                                                 const char*, const char*, const char*,
                                                                 const char*) {
    return AlConfine("TSorviObject.creaCompostoSorviFiltro", 0,
                     [] { return Obsoleto("creaCompostoSorviFiltro Obsoleta", 0); });
}

std::int32_t SORVI_STDCALL TSorviObject::PosizionaCod(const char*) { return 0; }

ISorviCodici* SORVI_STDCALL TSorviObject::FindCodici(const char*, std::int32_t) { return nullptr; }

std::int32_t SORVI_STDCALL TSorviObject::RiempiRicercaP4(const char* nome) {
    return AlConfine("TSorviObject.RiempiRicercaP4", 0, [&] {
        // The search text reaches the host only as an event; with no sink it is dropped and 0 is
        // still answered.
        NotificaEvento(EventoTestoRicerca, AnsiToUtf8(TestoHost(nome)));
        return 0;
    });
}

std::int32_t SORVI_STDCALL TSorviObject::EliminaTuttiFiltri() { return 0; }

std::int32_t SORVI_STDCALL TSorviObject::SalvataggioStrutturaSorvi() { return 0; }

std::int32_t SORVI_STDCALL TSorviObject::SettaParametroGlb(const char*, const char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviObject::getOggetto(const char* codice, const char* nome_oggetto,
                                                    const char* path_oggetto) {
    return AlConfine("TSorviObject.getOggetto", 0, [&] {
        if (!ModalitaISorvi()) return Obsoleto("getOggetto Obsoleta", 0);
        ISorviContainer* c = ContainerISorvi();
        // Without a kept container the answer is 0 and nothing is fetched.
        return c ? c->getOggetto(codice, nome_oggetto, path_oggetto) : 0;
    });
}

std::int32_t SORVI_STDCALL TSorviObject::AggiungiConnessioneOgivo(const char* connessione) {
    return AlConfine("TSorviObject.AggiungiConnessioneOgivo", 0, [&] {
        // The qualified call reaches the process-wide store, not this method again; the text is
        // converted to UTF-8 first.
        sorvi::AggiungiConnessioneOgivo(AnsiToUtf8(TestoHost(connessione)));
        return 1;
    });
}

std::int32_t SORVI_STDCALL TSorviObject::VersionId() { return VersioneInterfaccia; }

}  // namespace sorvi
