// The stand-in engine's interfaces and its entry get_InstanceByName. Every
// call is recorded (interface, slot, operation, arguments); placeholder
// slots are recorded too, so a call landing on a wrong slot shows.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "host/engine/Motore.h"

namespace sorvi::orvane {

namespace {

// Writes testo into a buffer of dimensione bytes, cut to leave room for its zero.
void Copia(const std::string& testo, std::int32_t dimensione, char* buffer) {
    // A nil buffer or a size of zero or less writes nothing. Otherwise at most dimensione-1 bytes
    // are copied, so "abcdef" into 4 bytes leaves "abc" and its zero.
    if (!buffer || dimensione <= 0) return;
    const std::size_t n = std::min(testo.size(), static_cast<std::size_t>(dimensione) - 1);
    std::memcpy(buffer, testo.data(), n);
    buffer[n] = '\0';
}

// Writes the GUID in the usual braced form with upper-case hex: 38 characters, which fit the
// 40-byte buffer with the zero.
std::string TestoGuid(const GUID& g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// What every process-wide interface object keeps: its name and references.
struct BaseSingolo {
    const char* nome;
    // Starts at 0 and is raised only by AddRef, which get_InstanceByName and QueryInterface also
    // call.
    std::uint32_t rif = 0;
};

// A process-wide interface object: counted references, never freed.
template <class I>
class Singolo : public I, public BaseSingolo {
public:
    explicit Singolo(const char* n) : BaseSingolo{n} {}

    HRESULT SORVI_STDCALL QueryInterface(const GUID& iid, void** obj) override {
        M().Registra(nome, 0, "QueryInterface", {TestoGuid(iid)});
        if (!obj) return E_POINTER;
        *obj = nullptr;
        if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
        *obj = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }
    ULONG SORVI_STDCALL AddRef() override { return ++rif; }
    // The object is global and never deleted, so reaching zero frees nothing; a Release beyond the
    // references held is reported as an anomaly and leaves the count at 0.
    ULONG SORVI_STDCALL Release() override {
        if (rif == 0) {
            M().Anomalia(std::string(nome) + ": Release di troppo");
            return 0;
        }
        return --rif;
    }

protected:
    // Records a call under this object's name. Slot numbers follow the interface's method order
    // with QueryInterface as 0, so the first method of an interface's own is 3.
    void Registra(int slot, const char* operazione, std::vector<std::string> argomenti = {}) {
        M().Registra(nome, slot, operazione, std::move(argomenti));
    }
};

// Defines the method Riservato<n> for slot n; it records itself (slot 4 as "Riservato4") and does
// nothing else.
#define RISERVATO(n) \
    void SORVI_STDCALL Riservato##n() override { Registra(n, "Riservato" #n); }

class PelmorPaths final : public Singolo<IPelmorPaths> {
public:
    PelmorPaths() : Singolo("IPelmorPaths") {}
    void SORVI_STDCALL CartellaConfigurazione(std::int32_t dimensione, char* buffer) override {
        Registra(3, "CartellaConfigurazione", {Arg(dimensione)});
        Copia(M().CartellaConfigurazione(), dimensione, buffer);
    }
    RISERVATO(4)
    void SORVI_STDCALL CartellaInstallazione(std::int32_t dimensione, char* buffer) override {
        Registra(5, "CartellaInstallazione", {Arg(dimensione)});
        Copia(M().CartellaInstallazione(), dimensione, buffer);
    }
    RISERVATO(6)
    void SORVI_STDCALL FileIni(std::int32_t dimensione, char* buffer) override {
        Registra(7, "FileIni", {Arg(dimensione)});
        Copia(M().FileIni(), dimensione, buffer);
    }
    // The call carries no size, so the caller's buffer must hold DimensioneBufferHost bytes; a nil
    // testo is expanded as an empty text.
    void SORVI_STDCALL EspandiPercorso(const char* testo, char* buffer) override {
        Registra(8, "EspandiPercorso", {Arg(testo)});
        Copia(M().Espandi(testo ? testo : ""), DimensioneBufferHost, buffer);
    }
};

class VarsFind final : public Singolo<IVarsFind> {
public:
    VarsFind() : Singolo("IVarsFind") {}
    RISERVATO(3)
    RISERVATO(4)
    RISERVATO(5)
    RISERVATO(6)
    RISERVATO(7)
    RISERVATO(8)
    RISERVATO(9)
    VariabileHost* SORVI_STDCALL TrovaVariabile(void* contesto, const char* nome, std::int32_t tipo) override {
        // contesto and tipo are only recorded: the lookup goes by name alone, and a nil name
        // answers nullptr.
        Registra(10, "TrovaVariabile", {Arg(contesto), Arg(nome), Arg(tipo)});
        return nome ? M().Variabile(nome) : nullptr;
    }
    RISERVATO(11)
    VariabileHost* SORVI_STDCALL TrovaVariabileElemento(Struttura* elemento, const char* nome,
                                                        std::int32_t tipo) override {
        Registra(12, "TrovaVariabileElemento", {Arg(elemento), Arg(nome), Arg(tipo)});
        // An unknown element is reported, but the lookup still runs, so the answer is whatever
        // VariabileDiElemento gives for it.
        if (!M().Trova(elemento)) M().Anomalia("TrovaVariabileElemento: elemento sconosciuto");
        return nome ? M().VariabileDiElemento(elemento, nome) : nullptr;
    }
};

class VarsMake final : public Singolo<IVarsMake> {
public:
    VarsMake() : Singolo("IVarsMake") {}
    RISERVATO(3)
    void SORVI_STDCALL ImpostaVariabileTesto(void* contesto, const char* nome, const char* testo) override {
        // The call is recorded even when nome is nil, and then nothing is set; a nil testo is
        // stored as an empty text.
        Registra(4, "ImpostaVariabileTesto", {Arg(contesto), Arg(nome), Arg(testo)});
        if (nome) M().ImpostaTesto(nome, testo ? testo : "");
    }
    RISERVATO(5)
    void SORVI_STDCALL ImpostaVariabileElemento(Struttura* elemento, const char* nome, double valore) override {
        Registra(6, "ImpostaVariabileElemento", {Arg(elemento), Arg(nome), Arg(valore)});
        // The cast narrows the double to float, so digits beyond float's precision are lost.
        if (nome) M().NumeroDiElemento(elemento, nome, static_cast<float>(valore));
    }
    RISERVATO(7)
    RISERVATO(8)
    RISERVATO(9)
    RISERVATO(10)
    RISERVATO(11)
    void SORVI_STDCALL ImpostaVariabileNumero(const char* nome, double valore) override {
        Registra(12, "ImpostaVariabileNumero", {Arg(nome), Arg(valore)});
        if (nome) M().ImpostaNumero(nome, static_cast<float>(valore));
    }
    void SORVI_STDCALL ImpostaVariabileStringa(const char* nome, const char* testo) override {
        Registra(13, "ImpostaVariabileStringa", {Arg(nome), Arg(testo)});
        if (nome) M().ImpostaTesto(nome, testo ? testo : "");
    }
};

class Status final : public Singolo<IStatus> {
public:
    Status() : Singolo("IStatus") {}
    std::int32_t SORVI_STDCALL EseguiComando(const char* riga) override {
        Registra(3, "EseguiComando", {Arg(riga)});
        // A nil line runs as an empty command, and the engine's result is returned as it is.
        return M().Esegui(riga ? riga : "");
    }
    Link* SORVI_STDCALL ElencoElementi() override {
        Registra(4, "ElencoElementi");
        return M().ElencoElementi();
    }
    RISERVATO(5)
    RISERVATO(6)
    RISERVATO(7)
    RISERVATO(8)
    RISERVATO(9)
    Struttura* SORVI_STDCALL ElementoCorrente() override {
        Registra(10, "ElementoCorrente");
        return M().Corrente();
    }
    RISERVATO(11)
    RISERVATO(12)
    RISERVATO(13)
    RISERVATO(14)
    RISERVATO(15)
    RISERVATO(16)
    RISERVATO(17)
    RISERVATO(18)
    RISERVATO(19)
    RISERVATO(20)
    RISERVATO(21)
    RISERVATO(22)
    RISERVATO(23)
    RISERVATO(24)
    RISERVATO(25)
    RISERVATO(26)
    RISERVATO(27)
    RISERVATO(28)
    void SORVI_STDCALL LogSplash(const char* testo) override {
        Registra(29, "LogSplash", {Arg(testo)});
        M().Splash(testo ? testo : "");
    }
    RISERVATO(30)
    RISERVATO(31)
    RISERVATO(32)
    RISERVATO(33)
    RISERVATO(34)
    RISERVATO(35)
    RISERVATO(36)
    RISERVATO(37)
    HWND SORVI_STDCALL FinestraPrincipale(std::int32_t zero) override {
        // The argument is only recorded.
        Registra(38, "FinestraPrincipale", {Arg(zero)});
        return M().Finestra();
    }
    RISERVATO(39)
    RISERVATO(40)
    RISERVATO(41)
    RISERVATO(42)
    RISERVATO(43)
    RISERVATO(44)
    RISERVATO(45)
    void SORVI_STDCALL LanciaEvento(void* contesto, const char* nome) override {
        Registra(46, "LanciaEvento", {Arg(contesto), Arg(nome)});
        M().Evento(nome ? nome : "");
    }
};

class Collezione_ final : public Singolo<ICollezione> {
public:
    Collezione_() : Singolo("ICollezione") {}
    const char* SORVI_STDCALL NomeCollezione() override {
        Registra(3, "NomeCollezione");
        return M().NomeCollezione().c_str();
    }
    RISERVATO(4)
    RISERVATO(5)
    Link* SORVI_STDCALL ElencoMenu() override {
        Registra(6, "ElencoMenu");
        return M().ElencoMenu();
    }
    RISERVATO(7)
    RISERVATO(8)
    Link* SORVI_STDCALL ElencoCnt() override {
        Registra(9, "ElencoCnt");
        return M().ElencoCnt();
    }
    RISERVATO(10)
    RISERVATO(11)
    RISERVATO(12)
    RISERVATO(13)
    RISERVATO(14)
    RISERVATO(15)
    RISERVATO(16)
    RISERVATO(17)
    RISERVATO(18)
    RISERVATO(19)
    RISERVATO(20)
    RISERVATO(21)
    RISERVATO(22)
    RISERVATO(23)
    RISERVATO(24)
    RISERVATO(25)
    RISERVATO(26)
    std::int32_t SORVI_STDCALL Seleziona(std::int32_t zero) override {
        // Always answers 0 and selects nothing; the argument is only recorded.
        Registra(27, "Seleziona", {Arg(zero)});
        return 0;
    }
};

class LogBase final : public Singolo<ILogBase> {
public:
    LogBase() : Singolo("ILogBase") {}
    RISERVATO(3)
    RISERVATO(4)
    RISERVATO(5)
    RISERVATO(6)
    RISERVATO(7)
    RISERVATO(8)
    void SORVI_STDCALL Scrivi(std::int32_t livello, const char* testo) override {
        Registra(9, "Scrivi", {Arg(livello), Arg(testo)});
        // A nil text is logged as an empty one at the level given.
        M().Log(livello, testo ? testo : "");
    }
};

class TopologiaUtils final : public Singolo<ITopologiaUtils> {
public:
    TopologiaUtils() : Singolo("ITopologiaUtils") {}
    RISERVATO(3)
    RISERVATO(4)
    RISERVATO(5)
    RISERVATO(6)
    RISERVATO(7)
    RISERVATO(8)
    RISERVATO(9)
    RISERVATO(10)
    RISERVATO(11)
    RISERVATO(12)
    RISERVATO(13)
    RISERVATO(14)
    RISERVATO(15)
    RISERVATO(16)
    RISERVATO(17)
    void SORVI_STDCALL ElencoFigli(Struttura* elemento, Link** lista) override {
        Registra(18, "ElencoFigli", {Arg(elemento)});
        // With no place to write the list, the call is only recorded.
        if (!lista) return;
        ElementoMotore* e = M().Trova(elemento);
        // An unknown element is reported, and the caller gets nullptr; a known one gets a new list
        // that NuovaLista makes from its children.
        if (!e) M().Anomalia("ElencoFigli: elemento sconosciuto");
        *lista = e ? M().NuovaLista(e->figli) : nullptr;
    }
    RISERVATO(19)
    RISERVATO(20)
    RISERVATO(21)
    void SORVI_STDCALL DescriviConnessione(const void* connessione, char* testo1, char* testo2) override {
        Registra(22, "DescriviConnessione", {Arg(connessione)});
        ElementoMotore* e = M().TrovaPerConnessione(connessione);
        // An unknown connection is reported, and both texts come back empty. Each text is cut to
        // DimensioneDescrizioneConnessione bytes, so both buffers must hold that many.
        if (!e) M().Anomalia("DescriviConnessione: connessione sconosciuta");
        Copia(e ? e->descrizione1 : std::string(), DimensioneDescrizioneConnessione, testo1);
        Copia(e ? e->descrizione2 : std::string(), DimensioneDescrizioneConnessione, testo2);
    }
    Link* SORVI_STDCALL ElencoOrdinato() override {
        Registra(23, "ElencoOrdinato");
        // Each call makes a new list of the elements in the engine's order.
        return M().NuovaLista(M().Ordinato());
    }
    void SORVI_STDCALL CaricaBdm(const char* percorso, std::int32_t zero) override {
        Registra(24, "CaricaBdm", {Arg(percorso), Arg(zero)});
        // A nil path is passed on as empty; the second argument is only recorded.
        M().Bdm(percorso ? percorso : "");
    }
};

class LinkFunction final : public Singolo<ILinkFunction> {
public:
    LinkFunction() : Singolo("ILinkFunction") {}
    RISERVATO(3)
    RISERVATO(4)
    RISERVATO(5)
    RISERVATO(6)
    void SORVI_STDCALL LiberaLista(Link** lista, std::int32_t zero) override {
        // The list pointer is recorded as it was before it is cleared below.
        Registra(7, "LiberaLista", {Arg(lista ? static_cast<const void*>(*lista) : nullptr), Arg(zero)});
        // A nil pointer or a nil list is accepted and changes nothing.
        if (!lista || !*lista) return;
        // A list the engine does not take back is reported. The caller's pointer is cleared either
        // way, so a second call with it returns at the check above.
        if (!M().LiberaLista(*lista)) M().Anomalia("LiberaLista: lista sconosciuta");
        *lista = nullptr;
    }
    Link* SORVI_STDCALL ElementoLista(Link* lista, std::int32_t n) override {
        Registra(8, "ElementoLista", {Arg(lista), Arg(n)});
        // Counting starts at 1: n = 1 answers lista itself, n = 3 follows Next twice, and n below
        // 1 or past the end answers nullptr.
        if (n < 1) return nullptr;
        Link* l = lista;
        for (std::int32_t i = 1; l && i < n; ++i) l = l->Next();
        return l;
    }
};

class DMessage final : public Singolo<IDMessage> {
public:
    DMessage() : Singolo("IDMessage") {}
    std::int32_t SORVI_STDCALL CaricaMessaggi(const char* nomeFile) override {
        Registra(3, "CaricaMessaggi", {Arg(nomeFile)});
        M().Messaggi(nomeFile ? nomeFile : "");
        // Always answers 0, whatever the file.
        return 0;
    }
};


class ConnectionPointContainer final : public Singolo<IConnectionPointContainer> {
public:
    ConnectionPointContainer() : Singolo("IConnectionPointContainer") {}
    HRESULT SORVI_STDCALL EnumConnectionPoints(void** enumeratore) override {
        Registra(3, "EnumConnectionPoints");
        // Enumeration is not offered: the out pointer is cleared and E_NOTIMPL is returned.
        if (enumeratore) *enumeratore = nullptr;
        return E_NOTIMPL;
    }
    // Defined after gPunto, the point it hands out.
    HRESULT SORVI_STDCALL FindConnectionPoint(const GUID& iid, IConnectionPoint** punto) override;
};

class ConnectionPoint final : public Singolo<IConnectionPoint> {
public:
    explicit ConnectionPoint(ConnectionPointContainer& c) : Singolo("IConnectionPoint"), contenitore_(c) {}
    HRESULT SORVI_STDCALL GetConnectionInterface(GUID* iid) override {
        Registra(3, "GetConnectionInterface");
        if (!iid) return E_POINTER;
        *iid = IID_IStatusNotify;
        return S_OK;
    }
    HRESULT SORVI_STDCALL GetConnectionPointContainer(IConnectionPointContainer** c) override {
        Registra(4, "GetConnectionPointContainer");
        if (!c) return E_POINTER;
        // The container handed out gets one more reference, which belongs to the caller.
        contenitore_.AddRef();
        *c = &contenitore_;
        return S_OK;
    }
    CHIAMATA_ESTERNA HRESULT SORVI_STDCALL Advise(IUnknown* sink, std::uint32_t* cookie) override {
        Registra(5, "Advise", {Arg(static_cast<const void*>(sink))});
        // A nil sink or cookie is refused before anything is written.
        if (!sink || !cookie) return E_POINTER;
        *cookie = 0;
        // As a connection point does: the sink must answer the point's interface.
        void* p = nullptr;
        // The cookie is already 0, so a sink that refuses IStatusNotify or answers a nil pointer
        // leaves 0 in it and is not connected.
        if (sink->QueryInterface(IID_IStatusNotify, &p) != S_OK || !p) return CONNECT_E_CANNOTCONNECT;
        *cookie = M().AggiungiSink(static_cast<IStatusNotify*>(p));
        return S_OK;
    }
    HRESULT SORVI_STDCALL Unadvise(std::uint32_t cookie) override {
        Registra(6, "Unadvise", {std::to_string(cookie)});
        // A cookie that TogliSink does not accept gives CONNECT_E_NOCONNECTION.
        return M().TogliSink(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
    }
    HRESULT SORVI_STDCALL EnumConnections(void** enumeratore) override {
        Registra(7, "EnumConnections");
        if (enumeratore) *enumeratore = nullptr;
        return E_NOTIMPL;
    }

private:
    ConnectionPointContainer& contenitore_;
};

// The process-wide objects, one per name.
PelmorPaths gPelmorPaths;
VarsFind gVarsFind;
VarsMake gVarsMake;
// Singolo alone implements nothing beyond QueryInterface, AddRef and Release.
Singolo<IStrutturaFunctions> gStrutturaFunctions("IStrutturaFunctions");
Status gStatus;
Collezione_ gCollezione;
Singolo<IIOInterface> gIOInterface("IIOInterface");
Singolo<IVarsDel> gVarsDel("IVarsDel");
LogBase gLogBase;
Singolo<IVarFactory> gVarFactory("IVarFactory");
Singolo<IDrawStruttura> gDrawStruttura("IDrawStruttura");
TopologiaUtils gTopologiaUtils;
LinkFunction gLinkFunction;
Singolo<IDatiXGestionale> gDatiXGestionale("IDatiXGestionale");
Singolo<ICfgData> gCfgData("ICfgData");
Singolo<IVarsBase> gVarsBase("IVarsBase");
DMessage gDMessage;
Singolo<IMemory> gMemory("IMemory");
ConnectionPointContainer gContenitore;
// gPunto keeps a reference to gContenitore, which is defined just above it.
ConnectionPoint gPunto(gContenitore);

HRESULT ConnectionPointContainer::FindConnectionPoint(const GUID& iid, IConnectionPoint** punto) {
    Registra(4, "FindConnectionPoint", {TestoGuid(iid)});
    if (!punto) return E_POINTER;
    *punto = nullptr;
    // Only IStatusNotify has a point. That point is always gPunto, handed out with one more
    // reference.
    if (!(iid == IID_IStatusNotify)) return CONNECT_E_NOCONNECTION;
    gPunto.AddRef();
    *punto = &gPunto;
    return S_OK;
}

// A process-wide object as handed out: its interface pointer and its count.
struct Voce {
    void* interfaccia;
    IUnknown* unk;
    BaseSingolo* base;
};

template <class I>
Voce VoceDi(Singolo<I>& s) {
    return {static_cast<void*>(static_cast<I*>(&s)), static_cast<I*>(&s), &s};
}

const std::vector<Voce>& Voci() {
    // Built once, on first use. It lists each of the 20 process-wide objects above, and
    // get_InstanceByName and RiferimentiInterfaccia search it by name in this order.
    static const std::vector<Voce> voci = {
        VoceDi(gPelmorPaths),     VoceDi(gVarsFind),        VoceDi(gVarsMake),      VoceDi(gStrutturaFunctions),
        VoceDi(gStatus),          VoceDi(gCollezione),      VoceDi(gIOInterface),   VoceDi(gVarsDel),
        VoceDi(gLogBase),         VoceDi(gVarFactory),      VoceDi(gDrawStruttura), VoceDi(gTopologiaUtils),
        VoceDi(gLinkFunction),    VoceDi(gDatiXGestionale), VoceDi(gCfgData),       VoceDi(gVarsBase),
        VoceDi(gDMessage),        VoceDi(gMemory),          VoceDi(gContenitore),   VoceDi(gPunto),
    };
    return voci;
}

// ---- Objects made for one use ("IRecRelativo", "IStringList")

// Engine string lists handed out and alive.
std::set<const IStringList*>& ListeStringhe() {
    // Holds every ListaStringhe from its construction to its destruction; RigheRelative checks it
    // before treating a pointer as one of them.
    static std::set<const IStringList*> s;
    return s;
}

// Base of the objects made for each request. D is the final class, so Release deletes the whole
// object. Unlike Singolo, the count starts at 1, the reference of the caller who asked for the
// object, and QueryInterface is not recorded.
template <class I, class D>
class PerUso : public I {
public:
    // The engine is told of each birth here and of each death in Release.
    PerUso() { M().Nasce(this); }
    HRESULT SORVI_STDCALL QueryInterface(const GUID& iid, void** obj) override {
        if (!obj) return E_POINTER;
        *obj = nullptr;
        if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
        *obj = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }
    ULONG SORVI_STDCALL AddRef() override { return ++rif_; }
    ULONG SORVI_STDCALL Release() override {
        // Only the Release that takes the count to zero reports the death and deletes; the object
        // must not be used after that.
        if (--rif_ > 0) return rif_;
        M().Muore(this);
        delete static_cast<D*>(this);
        return 0;
    }

private:
    ULONG rif_ = 1;
};

class ListaStringhe final : public PerUso<IStringList, ListaStringhe> {
public:
    // Registration in ListeStringhe lasts exactly as long as the object.
    ListaStringhe() { ListeStringhe().insert(this); }
    ~ListaStringhe() { ListeStringhe().erase(this); }
    std::int32_t SORVI_STDCALL Conta() override {
        // PerUso carries no name, so these calls are recorded under IStringList by hand.
        M().Registra("IStringList", 3, "Conta");
        return static_cast<std::int32_t>(righe.size());
    }
    const char* SORVI_STDCALL Riga(std::int32_t i) override {
        M().Registra("IStringList", 4, "Riga", {Arg(i)});
        // Indices run from 0 to Conta()-1; any other index is reported and answers nullptr. A
        // returned pointer stays valid only until righe is replaced, as RigheRelative does, or the
        // list is freed.
        if (i < 0 || static_cast<std::size_t>(i) >= righe.size()) {
            M().Anomalia("IStringList.Riga: indice fuori dall'elenco");
            return nullptr;
        }
        return righe[static_cast<std::size_t>(i)].c_str();
    }
    std::vector<std::string> righe;
};

class RecRelativo final : public PerUso<IRecRelativo, RecRelativo> {
public:
    void SORVI_STDCALL Riservato3() override { M().Registra("IRecRelativo", 3, "Riservato3"); }
    void SORVI_STDCALL Riservato4() override { M().Registra("IRecRelativo", 4, "Riservato4"); }
    void SORVI_STDCALL Riservato5() override { M().Registra("IRecRelativo", 5, "Riservato5"); }
    void SORVI_STDCALL RigheRelative(Struttura* elemento, IStringList* righe) override {
        M().Registra("IRecRelativo", 6, "RigheRelative", {Arg(elemento), Arg(static_cast<const void*>(righe))});
        // Only a list made here is cast to ListaStringhe; any other IStringList is reported and
        // left alone.
        if (!ListeStringhe().count(righe)) return M().Anomalia("RigheRelative: non è un IStringList del motore");
        ElementoMotore* e = M().Trova(elemento);
        if (!e) M().Anomalia("RigheRelative: elemento sconosciuto");
        // An unknown element is reported and leaves the list empty; a known one gets its
        // righeRelative copied in, which replaces whatever the list held.
        static_cast<ListaStringhe*>(righe)->righe = e ? e->righeRelative : std::vector<std::string>{};
    }
};

}  // namespace

// Answers the count of the process-wide object with that name, or 0 for a name not among them;
// objects made per request are not counted here.
std::uint32_t RiferimentiInterfaccia(const std::string& nome) {
    for (const Voce& v : Voci())
        if (nome == v.base->nome) return v.base->rif;
    return 0;
}

}  // namespace sorvi::orvane

using namespace sorvi;
using namespace sorvi::orvane;

// Hands out the interface named nome with one reference for the caller:
// 0 when intf was set, -1 otherwise (unknown or refused name).
SORVI_EXPORT std::int32_t get_InstanceByName(const char* nome, void** intf) {
    // Each request is recorded first, even one that then fails.
    M().Chiesto(nome);
    // Without a place to write the interface, nothing is handed out.
    if (!intf) return -1;
    *intf = nullptr;
    // A nil name, or one that M().Consentito turns down, answers -1 with *intf already nil.
    if (!nome || !M().Consentito(nome)) return -1;
    const std::string n(nome);
    // Each request for these two names makes a new object, whose starting reference is the
    // caller's.
    if (n == "IRecRelativo") {
        *intf = static_cast<IRecRelativo*>(new RecRelativo);
        return 0;
    }
    if (n == "IStringList") {
        *intf = static_cast<IStringList*>(new ListaStringhe);
        return 0;
    }
    for (const Voce& v : Voci()) {
        // The connection point is reached through its container only.
        if (n == v.base->nome && n != "IConnectionPoint") {
            v.unk->AddRef();
            *intf = v.interfaccia;
            return 0;
        }
    }
    // Any other name answers -1, IConnectionPoint included.
    return -1;
}
