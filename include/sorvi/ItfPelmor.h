// The host engine's interfaces, slot by slot, as the engine library lays out
// its virtual tables: IUnknown in slots 0 to 2, then every method in order.
// A slot the program never calls keeps its place through a named placeholder
// (RiservatoN, N = the slot); there is no virtual destructor (it would take
// slots). Texts crossing these interfaces are 8-bit Windows-1252, zero-
// terminated; buffers are written by the engine. Interfaces of which the
// program calls nothing stay bare. Shared by the plug-in and the stand-in
// engine.
#pragma once

#include <cstdint>

#include "sorvi/ComBase.h"

namespace sorvi {

// Engine records (sorvi/UnitBdm2.h); only pointers to them cross here.
struct Link;
struct Struttura;
struct VariabileHost;
struct Collezione;

class IConnectionPoint;

// Every text buffer the program hands to IPelmorPaths holds
// DimensioneBufferHost bytes (sorvi/ComBase.h).
// Size of each of the two buffers of ITopologiaUtils.DescriviConnessione.
inline constexpr std::int32_t DimensioneDescrizioneConnessione = 64;

// Kinds of a host variable (VariabileHost's kind, TrovaVariabile's tipo).
inline constexpr std::int32_t TipoVarNumero = 0;
inline constexpr std::int32_t TipoVarTesto = 1;
inline constexpr std::int32_t TipoVarPunto = 2;

// The host's folders and files; each fills buffer (dimensione bytes) with zero-terminated text.
class IPelmorPaths : public IUnknown {
public:
    virtual void SORVI_STDCALL CartellaConfigurazione(std::int32_t dimensione, char* buffer) = 0;  // 3
    virtual void SORVI_STDCALL Riservato4() = 0;
    virtual void SORVI_STDCALL CartellaInstallazione(std::int32_t dimensione, char* buffer) = 0;  // 5
    virtual void SORVI_STDCALL Riservato6() = 0;
    virtual void SORVI_STDCALL FileIni(std::int32_t dimensione, char* buffer) = 0;  // 7
    // testo with the host's path variables expanded, into a buffer of 1025 bytes.
    virtual void SORVI_STDCALL EspandiPercorso(const char* testo, char* buffer) = 0;  // 8
};

// Looking up host variables; the record answered belongs to the engine and is read at once.
class IVarsFind : public IUnknown {
public:
    virtual void SORVI_STDCALL Riservato3() = 0;
    virtual void SORVI_STDCALL Riservato4() = 0;
    virtual void SORVI_STDCALL Riservato5() = 0;
    virtual void SORVI_STDCALL Riservato6() = 0;
    virtual void SORVI_STDCALL Riservato7() = 0;
    virtual void SORVI_STDCALL Riservato8() = 0;
    virtual void SORVI_STDCALL Riservato9() = 0;
    // contesto nil: the host's own variables. nil when there is no such variable.
    virtual VariabileHost* SORVI_STDCALL TrovaVariabile(void* contesto, const char* nome,
                                                        std::int32_t tipo) = 0;  // 10
    virtual void SORVI_STDCALL Riservato11() = 0;
    virtual VariabileHost* SORVI_STDCALL TrovaVariabileElemento(Struttura* elemento, const char* nome,
                                                                std::int32_t tipo) = 0;  // 12
};

// Setting host variables (made when missing).
class IVarsMake : public IUnknown {
public:
    virtual void SORVI_STDCALL Riservato3() = 0;
    virtual void SORVI_STDCALL ImpostaVariabileTesto(void* contesto, const char* nome, const char* testo) = 0;  // 4
    virtual void SORVI_STDCALL Riservato5() = 0;
    virtual void SORVI_STDCALL ImpostaVariabileElemento(Struttura* elemento, const char* nome,
                                                        double valore) = 0;  // 6
    virtual void SORVI_STDCALL Riservato7() = 0;
    virtual void SORVI_STDCALL Riservato8() = 0;
    virtual void SORVI_STDCALL Riservato9() = 0;
    virtual void SORVI_STDCALL Riservato10() = 0;
    virtual void SORVI_STDCALL Riservato11() = 0;
    virtual void SORVI_STDCALL ImpostaVariabileNumero(const char* nome, double valore) = 0;  // 12
    virtual void SORVI_STDCALL ImpostaVariabileStringa(const char* nome, const char* testo) = 0;  // 13
};

class IStrutturaFunctions : public IUnknown {};

// The host's state: commands, the composition, events, its windows.
class IStatus : public IUnknown {
public:
    // Runs a command line before returning: 0 done, any other value an error.
    virtual std::int32_t SORVI_STDCALL EseguiComando(const char* riga) = 0;  // 3
    // First node of the composition's elements (items: Struttura), owned by the host.
    virtual Link* SORVI_STDCALL ElencoElementi() = 0;  // 4
    virtual void SORVI_STDCALL Riservato5() = 0;
    virtual void SORVI_STDCALL Riservato6() = 0;
    virtual void SORVI_STDCALL Riservato7() = 0;
    virtual void SORVI_STDCALL Riservato8() = 0;
    virtual void SORVI_STDCALL Riservato9() = 0;
    virtual Struttura* SORVI_STDCALL ElementoCorrente() = 0;  // 10
    virtual void SORVI_STDCALL Riservato11() = 0;
    virtual void SORVI_STDCALL Riservato12() = 0;
    virtual void SORVI_STDCALL Riservato13() = 0;
    virtual void SORVI_STDCALL Riservato14() = 0;
    virtual void SORVI_STDCALL Riservato15() = 0;
    virtual void SORVI_STDCALL Riservato16() = 0;
    virtual void SORVI_STDCALL Riservato17() = 0;
    virtual void SORVI_STDCALL Riservato18() = 0;
    virtual void SORVI_STDCALL Riservato19() = 0;
    virtual void SORVI_STDCALL Riservato20() = 0;
    virtual void SORVI_STDCALL Riservato21() = 0;
    virtual void SORVI_STDCALL Riservato22() = 0;
    virtual void SORVI_STDCALL Riservato23() = 0;
    virtual void SORVI_STDCALL Riservato24() = 0;
    virtual void SORVI_STDCALL Riservato25() = 0;
    virtual void SORVI_STDCALL Riservato26() = 0;
    virtual void SORVI_STDCALL Riservato27() = 0;
    virtual void SORVI_STDCALL Riservato28() = 0;
    virtual void SORVI_STDCALL LogSplash(const char* testo) = 0;  // 29
    virtual void SORVI_STDCALL Riservato30() = 0;
    virtual void SORVI_STDCALL Riservato31() = 0;
    virtual void SORVI_STDCALL Riservato32() = 0;
    virtual void SORVI_STDCALL Riservato33() = 0;
    virtual void SORVI_STDCALL Riservato34() = 0;
    virtual void SORVI_STDCALL Riservato35() = 0;
    virtual void SORVI_STDCALL Riservato36() = 0;
    virtual void SORVI_STDCALL Riservato37() = 0;
    virtual HWND SORVI_STDCALL FinestraPrincipale(std::int32_t zero) = 0;  // 38
    virtual void SORVI_STDCALL Riservato39() = 0;
    virtual void SORVI_STDCALL Riservato40() = 0;
    virtual void SORVI_STDCALL Riservato41() = 0;
    virtual void SORVI_STDCALL Riservato42() = 0;
    virtual void SORVI_STDCALL Riservato43() = 0;
    virtual void SORVI_STDCALL Riservato44() = 0;
    virtual void SORVI_STDCALL Riservato45() = 0;
    // Runs the host's handlers of the event before returning. contesto nil: the host.
    virtual void SORVI_STDCALL LanciaEvento(void* contesto, const char* nome) = 0;  // 46
};

// The current collection; Seleziona(0) goes before every other call.
class ICollezione : public IUnknown {
public:
    virtual const char* SORVI_STDCALL NomeCollezione() = 0;  // 3
    virtual void SORVI_STDCALL Riservato4() = 0;
    virtual void SORVI_STDCALL Riservato5() = 0;
    // First node of the menu tables (items: MenuTabella), or nil.
    virtual Link* SORVI_STDCALL ElencoMenu() = 0;  // 6
    virtual void SORVI_STDCALL Riservato7() = 0;
    virtual void SORVI_STDCALL Riservato8() = 0;
    // First node of the collection list that Anello.cnt_idx numbers (items: VoceCnt).
    virtual Link* SORVI_STDCALL ElencoCnt() = 0;  // 9
    virtual void SORVI_STDCALL Riservato10() = 0;
    virtual void SORVI_STDCALL Riservato11() = 0;
    virtual void SORVI_STDCALL Riservato12() = 0;
    virtual void SORVI_STDCALL Riservato13() = 0;
    virtual void SORVI_STDCALL Riservato14() = 0;
    virtual void SORVI_STDCALL Riservato15() = 0;
    virtual void SORVI_STDCALL Riservato16() = 0;
    virtual void SORVI_STDCALL Riservato17() = 0;
    virtual void SORVI_STDCALL Riservato18() = 0;
    virtual void SORVI_STDCALL Riservato19() = 0;
    virtual void SORVI_STDCALL Riservato20() = 0;
    virtual void SORVI_STDCALL Riservato21() = 0;
    virtual void SORVI_STDCALL Riservato22() = 0;
    virtual void SORVI_STDCALL Riservato23() = 0;
    virtual void SORVI_STDCALL Riservato24() = 0;
    virtual void SORVI_STDCALL Riservato25() = 0;
    virtual void SORVI_STDCALL Riservato26() = 0;
    virtual std::int32_t SORVI_STDCALL Seleziona(std::int32_t zero) = 0;  // 27
};

class IIOInterface : public IUnknown {};
class IVarsDel : public IUnknown {};

// The host's log.
class ILogBase : public IUnknown {
public:
    virtual void SORVI_STDCALL Riservato3() = 0;
    virtual void SORVI_STDCALL Riservato4() = 0;
    virtual void SORVI_STDCALL Riservato5() = 0;
    virtual void SORVI_STDCALL Riservato6() = 0;
    virtual void SORVI_STDCALL Riservato7() = 0;
    virtual void SORVI_STDCALL Riservato8() = 0;
    virtual void SORVI_STDCALL Scrivi(std::int32_t livello, const char* testo) = 0;  // 9
};

class IVarFactory : public IUnknown {};
class IDrawStruttura : public IUnknown {};

// How the composition's elements hang together. Lists answered here are new:
// the caller frees them with ILinkFunction.LiberaLista (the items stay).
class ITopologiaUtils : public IUnknown {
public:
    virtual void SORVI_STDCALL Riservato3() = 0;
    virtual void SORVI_STDCALL Riservato4() = 0;
    virtual void SORVI_STDCALL Riservato5() = 0;
    virtual void SORVI_STDCALL Riservato6() = 0;
    virtual void SORVI_STDCALL Riservato7() = 0;
    virtual void SORVI_STDCALL Riservato8() = 0;
    virtual void SORVI_STDCALL Riservato9() = 0;
    virtual void SORVI_STDCALL Riservato10() = 0;
    virtual void SORVI_STDCALL Riservato11() = 0;
    virtual void SORVI_STDCALL Riservato12() = 0;
    virtual void SORVI_STDCALL Riservato13() = 0;
    virtual void SORVI_STDCALL Riservato14() = 0;
    virtual void SORVI_STDCALL Riservato15() = 0;
    virtual void SORVI_STDCALL Riservato16() = 0;
    virtual void SORVI_STDCALL Riservato17() = 0;
    // *lista receives a new list of the elements hanging from elemento.
    virtual void SORVI_STDCALL ElencoFigli(Struttura* elemento, Link** lista) = 0;  // 18
    virtual void SORVI_STDCALL Riservato19() = 0;
    virtual void SORVI_STDCALL Riservato20() = 0;
    virtual void SORVI_STDCALL Riservato21() = 0;
    // Two texts describing the connection (the Connessione inside an Anello), into
    // two buffers of 64 bytes each.
    virtual void SORVI_STDCALL DescriviConnessione(const void* connessione, char* testo1, char* testo2) = 0;  // 22
    virtual Link* SORVI_STDCALL ElencoOrdinato() = 0;  // 23
    // Loads a script file before returning.
    virtual void SORVI_STDCALL CaricaBdm(const char* percorso, std::int32_t zero) = 0;  // 24
};

// Engine lists.
class ILinkFunction : public IUnknown {
public:
    virtual void SORVI_STDCALL Riservato3() = 0;
    virtual void SORVI_STDCALL Riservato4() = 0;
    virtual void SORVI_STDCALL Riservato5() = 0;
    virtual void SORVI_STDCALL Riservato6() = 0;
    // Frees the nodes of *lista (not the items) and sets it nil.
    virtual void SORVI_STDCALL LiberaLista(Link** lista, std::int32_t zero) = 0;  // 7
    // Node n (from 1) of lista, or nil.
    virtual Link* SORVI_STDCALL ElementoLista(Link* lista, std::int32_t n) = 0;  // 8
};

class IDatiXGestionale : public IUnknown {};
class ICfgData : public IUnknown {};
class IVarsBase : public IUnknown {};

// The host's message files.
class IDMessage : public IUnknown {
public:
    virtual std::int32_t SORVI_STDCALL CaricaMessaggi(const char* nomeFile) = 0;  // 3
};

class IMemory : public IUnknown {};

// Standard COM connection points (status events of the host).
class IConnectionPointContainer : public IUnknown {
public:
    virtual HRESULT SORVI_STDCALL EnumConnectionPoints(void** enumeratore) = 0;  // 3
    virtual HRESULT SORVI_STDCALL FindConnectionPoint(const GUID& iid, IConnectionPoint** punto) = 0;  // 4
};

class IConnectionPoint : public IUnknown {
public:
    virtual HRESULT SORVI_STDCALL GetConnectionInterface(GUID* iid) = 0;  // 3
    virtual HRESULT SORVI_STDCALL GetConnectionPointContainer(IConnectionPointContainer** contenitore) = 0;  // 4
    virtual HRESULT SORVI_STDCALL Advise(IUnknown* sink, std::uint32_t* cookie) = 0;  // 5
    virtual HRESULT SORVI_STDCALL Unadvise(std::uint32_t cookie) = 0;  // 6
    virtual HRESULT SORVI_STDCALL EnumConnections(void** enumeratore) = 0;  // 7
};

// Asked at the moment of use and released right after.
class IStringList : public IUnknown {
public:
    virtual std::int32_t SORVI_STDCALL Conta() = 0;  // 3
    // Line i (from 0); valid until the list changes or is released.
    virtual const char* SORVI_STDCALL Riga(std::int32_t i) = 0;  // 4
};

class IRecRelativo : public IUnknown {
public:
    virtual void SORVI_STDCALL Riservato3() = 0;
    virtual void SORVI_STDCALL Riservato4() = 0;
    virtual void SORVI_STDCALL Riservato5() = 0;
    // righe (an engine "IStringList") receives the element's relative-reference lines.
    virtual void SORVI_STDCALL RigheRelative(Struttura* elemento, IStringList* righe) = 0;  // 6
};

// The host's status sink: the program implements it and registers it on the
// engine's connection point. Each answers an HRESULT.
class IStatusNotify : public IUnknown {
public:
    virtual HRESULT SORVI_STDCALL OnStatusChange(std::int32_t azione, Struttura* s) = 0;  // 3
    virtual HRESULT SORVI_STDCALL OnCollezioneActivate(Collezione* c) = 0;  // 4
    virtual HRESULT SORVI_STDCALL OnStatusChangeIntStr(std::int32_t valore, const char* testo) = 0;  // 5
};

// {1F430357-1463-11D4-8B83-00C0DFEF6043}
inline constexpr GUID IID_IStatusNotify = {0x1F430357, 0x1463, 0x11D4,
                                           {0x8B, 0x83, 0x00, 0xC0, 0xDF, 0xEF, 0x60, 0x43}};
// A connection point's answer when the sink does not implement the interface.
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);

}  // namespace sorvi
