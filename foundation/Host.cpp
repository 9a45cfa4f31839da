// The binding to the host engine library and the wrappers over its interfaces.
#include "foundation/Host.h"
#include "platform/RifCom.h"

#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/CodePage.h"
#include "platform/Dialoghi.h"
#include "platform/Libreria.h"

namespace sorvi {

namespace {

constexpr std::int32_t LivelloLogHost = 7;

// The process-wide binding.
struct Legame {
    std::string libreria = "orvane.dll";
    GetInstanceByNameFn entry = nullptr;
    InterfacceHost itf;
    std::unique_ptr<TIniFile> ini;
};

Legame& Stato() {
    static Legame s;
    return s;
}

// Visits the nineteen interface slots of the binding in the order they are
// asked of the engine, with the name each is asked by.
template <class F>
void PerOgniInterfaccia(InterfacceHost& h, F&& f) {
    f("IPelmorPaths", h.PelmorPaths);
    f("IVarsFind", h.VarsFind);
    f("IVarsMake", h.VarsMake);
    f("IStrutturaFunctions", h.StrutturaFunctions);
    f("IStatus", h.Status);
    f("ICollezione", h.Collezione);
    f("IIOInterface", h.IOInterface);
    f("IVarsDel", h.VarsDel);
    f("ILogBase", h.LogBase);
    f("IVarFactory", h.VarFactory);
    f("IDrawStruttura", h.DrawStruttura);
    f("ITopologiaUtils", h.TopologiaUtils);
    f("ILinkFunction", h.LinkFunction);
    f("IDatiXGestionale", h.DatiXGestionale);
    f("ICfgData", h.CfgData);
    f("IVarsBase", h.VarsBase);
    f("IDMessage", h.DMessage);
    f("IMemory", h.Memory);
    f("IConnectionPointContainer", h.ConnectionPointContainer);
}

const InterfacceHost& Itf() { return Stato().itf; }

// The bytes the engine wrote into a buffer of n bytes: up to its zero, at most n bytes.
std::string_view ByteBuffer(const char* buf, std::size_t n) {
    const void* zero = std::memchr(buf, 0, n);
    return std::string_view(buf, zero ? static_cast<const char*>(zero) - buf : n);
}

// The same as UTF-8 text.
std::string DaBuffer(const char* buf, std::size_t n) { return AnsiToUtf8(ByteBuffer(buf, n)); }

std::string DaMotore(const char* testo) { return testo ? AnsiToUtf8(testo) : std::string(); }

// One IPelmorPaths folder or file query into a buffer of 1025 bytes, as
// UTF-8 text, or with proprio as the engine's own bytes (a name the system
// must find as the host wrote it).
template <class Chiamata>
std::string Percorso(Chiamata chiamata, bool proprio = false) {
    IPelmorPaths* p = Itf().PelmorPaths;
    if (!p) return {};
    std::string buf(DimensioneBufferHost, '\0');
    chiamata(p, buf.data());
    return proprio ? std::string(ByteBuffer(buf.data(), buf.size())) : DaBuffer(buf.data(), buf.size());
}

ICollezione* CollezioneSelezionata() {
    ICollezione* c = Itf().Collezione;
    if (c) c->Seleziona(0);
    return c;
}

// Releases an interface asked at the moment of use.
template <class T>
using RifMotore = RifCom<T>;

template <class T>
RifMotore<T> ChiediInterfaccia(const char* nome) {
    GetInstanceByNameFn entry = Stato().entry;
    if (!entry) return nullptr;
    void* p = nullptr;
    entry(nome, &p);
    return RifMotore<T>(static_cast<T*>(p));
}

}  // namespace

// ---- Binding ---------------------------------------------------------------

void CaricaHost() {
    Legame& s = Stato();
    if (s.entry) return;
    Libreria lib;
    if (!lib.Carica(s.libreria)) return;
    auto entry = reinterpret_cast<GetInstanceByNameFn>(lib.Simbolo("get_InstanceByName"));
    // The library is never unloaded, with or without its entry.
    lib.Trattieni();
    if (!entry) return;
    s.entry = entry;
    // Each interface as the engine hands it out; a missing one stays nil.
    PerOgniInterfaccia(s.itf, [entry](const char* nome, auto*& campo) {
        using T = std::remove_reference_t<decltype(*campo)>;
        void* p = nullptr;
        entry(nome, &p);
        campo = static_cast<T*>(p);
    });
}

void ScaricaHost() {
    Legame& s = Stato();
    PerOgniInterfaccia(s.itf, [](const char*, auto*& campo) {
        if (campo) campo->Release();
        campo = nullptr;
    });
    s.entry = nullptr;
}

bool HostAttivo() { return Stato().entry && Itf().Status; }

const InterfacceHost& InterfacceMotore() { return Itf(); }

void ReimpostaHostPerProva(const std::string& libreria) {
    ScaricaHost();
    LiberaIniFile();
    Stato().libreria = libreria;
}

// ---- Settings file, log, message box ---------------------------------------

TIniFile& GetIniFile() {
    Legame& s = Stato();
    if (!s.ini) {
        std::string cartella;
        if (HostAttivo()) cartella = CartellaConfigurazione();
        // An engine that names no folder would put the file at the root.
        if (cartella.empty()) cartella = CartellaProgramma();
        if (cartella.back() != '/') cartella += '/';
        s.ini = std::make_unique<TIniFile>(cartella + "sorvi.ini");
    }
    return *s.ini;
}

void LiberaIniFile() { Stato().ini.reset(); }

void LogHost(const std::string& testo) {
    ILogBase* log = Itf().LogBase;
    if (!log) return;
    try {
        log->Scrivi(LivelloLogHost, Utf8ToAnsi(testo).c_str());
    } catch (...) {
        // A log line is never worth an error.
    }
}

// What the dialogs seam cannot show, and what a settings file cannot read or
// save, goes to the host log.
[[maybe_unused]] const bool registroDialoghi = (ImpostaRegistroDialoghi([](const std::string& r) { LogHost(r); }),
                                                ImpostaLogIniFile([](const std::string& r) { LogHost(r); }), true);

void Messaggio(const std::string& testo) {
    Dialoghi().Messaggio(TitoloProdotto, testo, IconaDialogo::Nessuna, Pulsanti::Ok);
}

// ---- Host variables --------------------------------------------------------

ValoreHost LeggiVariabileHost(const VariabileHost* v) {
    if (!v) return {};
    switch (v->Tipo()) {
        case TipoVarNumero: return static_cast<double>(v->Numero());
        case TipoVarTesto: return DaMotore(v->Testo());
        case TipoVarPunto: return v->Punto();
        default: return {};
    }
}

ValoreHost TrovaVariabile(const std::string& nome, std::int32_t tipo) {
    IVarsFind* f = Itf().VarsFind;
    if (!f) return {};
    return LeggiVariabileHost(f->TrovaVariabile(nullptr, Utf8ToAnsi(nome).c_str(), tipo));
}

ValoreHost TrovaVariabileElemento(Struttura* elemento, const std::string& nome, std::int32_t tipo) {
    IVarsFind* f = Itf().VarsFind;
    if (!f) return {};
    return LeggiVariabileHost(f->TrovaVariabileElemento(elemento, Utf8ToAnsi(nome).c_str(), tipo));
}

std::optional<TestoNominato> VariabileTestoNominata(const std::string& nome) {
    IVarsFind* f = Itf().VarsFind;
    if (!f) return std::nullopt;
    const VariabileHost* v = f->TrovaVariabile(nullptr, Utf8ToAnsi(nome).c_str(), TipoVarTesto);
    ValoreHost valore = LeggiVariabileHost(v);
    auto* t = std::get_if<std::string>(&valore);
    if (!t) return std::nullopt;
    return TestoNominato{DaMotore(v->Nome()), std::move(*t)};
}

std::optional<std::string> VariabileTesto(const std::string& nome) {
    ValoreHost v = TrovaVariabile(nome, TipoVarTesto);
    if (auto* t = std::get_if<std::string>(&v)) return std::move(*t);
    return std::nullopt;
}

std::optional<double> VariabileNumero(const std::string& nome) {
    ValoreHost v = TrovaVariabile(nome, TipoVarNumero);
    if (auto* d = std::get_if<double>(&v)) return *d;
    return std::nullopt;
}

bool FlagHost(const std::string& nome) {
    auto v = VariabileNumero(nome);
    return v && *v > 0.5;
}

bool ImpostaVariabileTesto(const std::string& nome, const std::string& testo) {
    IVarsMake* m = Itf().VarsMake;
    if (!m) return false;
    m->ImpostaVariabileTesto(nullptr, Utf8ToAnsi(nome).c_str(), Utf8ToAnsi(testo).c_str());
    return true;
}

bool ImpostaVariabileElemento(Struttura* elemento, const std::string& nome, double valore) {
    IVarsMake* m = Itf().VarsMake;
    if (!m) return false;
    m->ImpostaVariabileElemento(elemento, Utf8ToAnsi(nome).c_str(), valore);
    return true;
}

bool ImpostaVariabileNumero(const std::string& nome, double valore) {
    IVarsMake* m = Itf().VarsMake;
    if (!m) return false;
    m->ImpostaVariabileNumero(Utf8ToAnsi(nome).c_str(), valore);
    return true;
}

bool ImpostaVariabileStringa(const std::string& nome, const std::string& testo) {
    IVarsMake* m = Itf().VarsMake;
    if (!m) return false;
    m->ImpostaVariabileStringa(Utf8ToAnsi(nome).c_str(), Utf8ToAnsi(testo).c_str());
    return true;
}

// ---- Folders and files -------------------------------------------------------

std::string CartellaConfigurazione() {
    return Percorso([](IPelmorPaths* p, char* b) { p->CartellaConfigurazione(DimensioneBufferHost, b); }, true);
}

std::string CartellaInstallazione() {
    return Percorso([](IPelmorPaths* p, char* b) { p->CartellaInstallazione(DimensioneBufferHost, b); }, true);
}

std::string FileIniHost() {
    return Percorso([](IPelmorPaths* p, char* b) { p->FileIni(DimensioneBufferHost, b); }, true);
}

std::string EspandiPercorso(const std::string& testo) {
    if (!Itf().PelmorPaths) return testo;
    const std::string ansi = Utf8ToAnsi(testo);
    return Percorso([&ansi](IPelmorPaths* p, char* b) { p->EspandiPercorso(ansi.c_str(), b); });
}

// ---- Host state --------------------------------------------------------------

std::int32_t EseguiComando(const std::string& riga) {
    IStatus* s = Itf().Status;
    return s ? s->EseguiComando(Utf8ToAnsi(riga).c_str()) : -1;
}

void LanciaEvento(const std::string& nome) {
    if (IStatus* s = Itf().Status) s->LanciaEvento(nullptr, Utf8ToAnsi(nome).c_str());
}

void LogSplash(const std::string& testo) {
    if (IStatus* s = Itf().Status) s->LogSplash(Utf8ToAnsi(testo).c_str());
}

HWND FinestraPrincipale() {
    IStatus* s = Itf().Status;
    return s ? s->FinestraPrincipale(0) : nullptr;
}

Link* ElencoElementi() {
    IStatus* s = Itf().Status;
    return s ? s->ElencoElementi() : nullptr;
}

Struttura* ElementoCorrente() {
    IStatus* s = Itf().Status;
    return s ? s->ElementoCorrente() : nullptr;
}

// ---- Collection --------------------------------------------------------------

std::string NomeCollezione() {
    ICollezione* c = CollezioneSelezionata();
    return c ? DaMotore(c->NomeCollezione()) : std::string();
}

Link* ElencoMenu() {
    ICollezione* c = CollezioneSelezionata();
    return c ? c->ElencoMenu() : nullptr;
}

Link* ElencoCnt() {
    ICollezione* c = CollezioneSelezionata();
    return c ? c->ElencoCnt() : nullptr;
}

// ---- Lists and topology --------------------------------------------------------

ListaHost& ListaHost::operator=(ListaHost&& o) noexcept {
    if (this != &o) {
        Libera();
        primo_ = std::exchange(o.primo_, nullptr);
    }
    return *this;
}

void ListaHost::Libera() { LiberaLista(primo_); }

void LiberaLista(Link*& lista) {
    if (!lista) return;
    if (ILinkFunction* f = Itf().LinkFunction) f->LiberaLista(&lista, 0);
    // Without the engine the nodes cannot be freed here; forget them all the same.
    lista = nullptr;
}

Link* ElementoLista(Link* lista, std::int32_t n) {
    ILinkFunction* f = Itf().LinkFunction;
    return f ? f->ElementoLista(lista, n) : nullptr;
}

ListaHost ElencoFigli(Struttura* elemento) {
    ITopologiaUtils* t = Itf().TopologiaUtils;
    Link* lista = nullptr;
    if (t) t->ElencoFigli(elemento, &lista);
    return ListaHost(lista);
}

ListaHost ElencoOrdinato() {
    ITopologiaUtils* t = Itf().TopologiaUtils;
    return ListaHost(t ? t->ElencoOrdinato() : nullptr);
}

std::pair<std::string, std::string> DescriviConnessione(const Anello* anello) {
    ITopologiaUtils* t = Itf().TopologiaUtils;
    if (!t || !anello) return {};
    char testo1[DimensioneDescrizioneConnessione] = {};
    char testo2[DimensioneDescrizioneConnessione] = {};
    t->DescriviConnessione(anello->DatiConnessione(), testo1, testo2);
    // Read within the buffers even when the engine filled one without its zero.
    return {DaBuffer(testo1, sizeof testo1), DaBuffer(testo2, sizeof testo2)};
}

void CaricaBdm(const std::string& percorso) {
    // A path: its bytes go to the host unchanged, as the system spells it.
    if (ITopologiaUtils* t = Itf().TopologiaUtils) t->CaricaBdm(percorso.c_str(), 0);
}

// ---- Messages and relative references --------------------------------------------

void CaricaMessaggi(const std::string& nomeFile) {
    if (IDMessage* m = Itf().DMessage) m->CaricaMessaggi(Utf8ToAnsi(nomeFile).c_str());
}

std::vector<std::string> RigheRelative(Struttura* elemento) {
    std::vector<std::string> righe;
    auto rec = ChiediInterfaccia<IRecRelativo>("IRecRelativo");
    auto lista = ChiediInterfaccia<IStringList>("IStringList");
    if (!rec || !lista) return righe;
    rec->RigheRelative(elemento, lista.get());
    const std::int32_t n = lista->Conta();
    for (std::int32_t i = 0; i < n; ++i) righe.push_back(DaMotore(lista->Riga(i)));
    return righe;
}

}  // namespace sorvi
