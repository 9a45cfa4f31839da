// The binding to the host engine, the settings file, the host log and the
// message box: how every other unit reaches the host and the user.
//
// Texts are UTF-8 on this side; every wrapper below converts them to and from
// Windows-1252 at the engine's edge. Wrappers of an interface the engine did
// not hand out do nothing and answer their neutral value (stated on each).
// Everything runs on the host's user-interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sorvi/ItfPelmor.h"
#include "sorvi/UnitBdm2.h"
#include "platform/IniFile.h"

namespace sorvi {

// ---- Binding ---------------------------------------------------------------

// Binds the engine library ("orvane.dll") once and asks it for its nineteen
// interfaces; a second call while bound does nothing. The library stays
// loaded for the process.
void CaricaHost();
// Releases the interfaces bound by CaricaHost (the library stays loaded);
// afterwards nothing is bound. Called once at unload.
void ScaricaHost();
// True when the engine's entry was found and it handed out "IStatus".
bool HostAttivo();

// The engine's interfaces as handed out at binding, nil for each one it did
// not hand out. The binding owns one reference of each; callers neither
// AddRef nor Release them and keep no pointer past ScaricaHost.
struct InterfacceHost {
    IPelmorPaths* PelmorPaths = nullptr;
    IVarsFind* VarsFind = nullptr;
    IVarsMake* VarsMake = nullptr;
    IStrutturaFunctions* StrutturaFunctions = nullptr;
    IStatus* Status = nullptr;
    ICollezione* Collezione = nullptr;
    IIOInterface* IOInterface = nullptr;
    IVarsDel* VarsDel = nullptr;
    ILogBase* LogBase = nullptr;
    IVarFactory* VarFactory = nullptr;
    IDrawStruttura* DrawStruttura = nullptr;
    ITopologiaUtils* TopologiaUtils = nullptr;
    ILinkFunction* LinkFunction = nullptr;
    IDatiXGestionale* DatiXGestionale = nullptr;
    ICfgData* CfgData = nullptr;
    IVarsBase* VarsBase = nullptr;
    IDMessage* DMessage = nullptr;
    IMemory* Memory = nullptr;
    IConnectionPointContainer* ConnectionPointContainer = nullptr;
};
const InterfacceHost& InterfacceMotore();

// ---- Settings file, log, message box ---------------------------------------

// The one settings file "sorvi.ini" of the process: in the host's
// configuration folder with the engine, beside the host program without it.
// Made on the first call; callers never free it.
TIniFile& GetIniFile();
// Frees the settings file (at unload); the next GetIniFile makes it again.
void LiberaIniFile();

// One line in the host's log (level 7) when the engine handed out "ILogBase";
// otherwise nothing. Never throws.
void LogHost(const std::string& testo);

// A modal message box captioned "Sorvi" with one OK button, owned by the
// window that has the focus. Returns when the user closes it.
void Messaggio(const std::string& testo);
// An error whose message box was already shown: whoever catches it only logs it.
class ErroreMostrato : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Host variables (IVarsFind / IVarsMake) ----------------------------------

// A host variable's value by its kind: number (the 32-bit float widened),
// text, point; monostate when there is no such variable or its kind is unknown.
using ValoreHost = std::variant<std::monostate, double, std::string, xyz>;

// Reads an engine record at once (nil gives monostate).
ValoreHost LeggiVariabileHost(const VariabileHost* v);
// The host variable nome asked with tipo (TipoVarNumero / TipoVarTesto), read
// as the kind the engine answered; monostate without IVarsFind.
ValoreHost TrovaVariabile(const std::string& nome, std::int32_t tipo);
// The same for a variable of one element of the composition.
ValoreHost TrovaVariabileElemento(Struttura* elemento, const std::string& nome, std::int32_t tipo);

// The text / number host variable nome; nothing when missing or of
// another kind.
std::optional<std::string> VariabileTesto(const std::string& nome);
// The text host variable nome with its name as the host holds it (the engine
// finds names without regard to case); nothing as for VariabileTesto.
struct TestoNominato {
    std::string nome, testo;
};
std::optional<TestoNominato> VariabileTestoNominata(const std::string& nome);
std::optional<double> VariabileNumero(const std::string& nome);
// A numeric flag: set when its value is above 0.5.
bool FlagHost(const std::string& nome);

// Setters; false when the engine did not hand out IVarsMake.
bool ImpostaVariabileTesto(const std::string& nome, const std::string& testo);      // slot 4
bool ImpostaVariabileElemento(Struttura* elemento, const std::string& nome, double valore);
bool ImpostaVariabileNumero(const std::string& nome, double valore);                // slot 12
bool ImpostaVariabileStringa(const std::string& nome, const std::string& testo);    // slot 13

// ---- Folders and files (IPelmorPaths) ----------------------------------------
// Each answers "" without IPelmorPaths.

// The host's configuration folder as the engine gives it (with or without a
// trailing "/").
std::string CartellaConfigurazione();
// The host's installation folder.
std::string CartellaInstallazione();
// Full name of the host's own settings file: the engine's own bytes, so that
// a name with 8-bit letters is the file the host wrote.
std::string FileIniHost();
// testo with the host's path variables expanded (at most 1024 bytes of the
// engine's text); testo unchanged without IPelmorPaths.
std::string EspandiPercorso(const std::string& testo);

// ---- Host state (IStatus) ------------------------------------------------------

// Runs a host command before returning: 0 done, another value an error; -1 without IStatus.
std::int32_t EseguiComando(const std::string& riga);
// Runs the host's handlers of the event before returning; nothing without IStatus.
void LanciaEvento(const std::string& nome);
// One line on the host's progress display.
void LogSplash(const std::string& testo);
// The host's main window, or nil.
HWND FinestraPrincipale();
// The composition's elements (items: Struttura), owned by the host; nil when empty.
Link* ElencoElementi();
// The element the user is working on, or nil.
Struttura* ElementoCorrente();

// ---- Collection (ICollezione; each calls Seleziona(0) first) -------------------

// The current collection's name; "" without ICollezione.
std::string NomeCollezione();
// The collection's menu tables (items: MenuTabella), owned by the host.
Link* ElencoMenu();
// The collection list numbered by Anello.cnt_idx (items: VoceCnt), owned by the host.
Link* ElencoCnt();

// ---- Lists and topology (ILinkFunction / ITopologiaUtils) ------------------------

// A new engine list, freed with ILinkFunction.LiberaLista when this goes.
class ListaHost {
public:
    explicit ListaHost(Link* primo = nullptr) : primo_(primo) {}
    ~ListaHost() { Libera(); }
    ListaHost(ListaHost&& o) noexcept : primo_(std::exchange(o.primo_, nullptr)) {}
    ListaHost& operator=(ListaHost&& o) noexcept;
    ListaHost(const ListaHost&) = delete;
    ListaHost& operator=(const ListaHost&) = delete;

    Link* Primo() const { return primo_; }
    // Frees the nodes now (the items stay).
    void Libera();

private:
    Link* primo_;
};

// The items of an engine list, in order.
template <class T>
std::vector<T*> VociLista(const Link* primo) {
    std::vector<T*> voci;
    for (const Link* l = primo; l; l = l->Next()) voci.push_back(static_cast<T*>(l->Item()));
    return voci;
}

// Frees the nodes of lista (not its items) and sets it nil.
void LiberaLista(Link*& lista);
// Node n (from 1) of lista, or nil.
Link* ElementoLista(Link* lista, std::int32_t n);
// A new list of the elements hanging from elemento (items: Struttura).
ListaHost ElencoFigli(Struttura* elemento);
// A new list of the composition's elements in the host's writing order.
ListaHost ElencoOrdinato();
// The two texts describing the connection of a connected anchoring (each at
// most 64 bytes of the engine's text); empty without ITopologiaUtils.
std::pair<std::string, std::string> DescriviConnessione(const Anello* anello);
// Has the host load a script file before returning; the path's bytes go as they are.
void CaricaBdm(const std::string& percorso);

// ---- Messages and relative references --------------------------------------------

// Has the host load a message file (IDMessage.CaricaMessaggi).
void CaricaMessaggi(const std::string& nomeFile);
// The element's relative-reference lines, asked through "IRecRelativo" into an
// engine "IStringList" (both released before returning); empty when the
// engine does not hand out both.
std::vector<std::string> RigheRelative(Struttura* elemento);

// ---- Test hook ------------------------------------------------------------------------

// For tests only: releases what is bound, forgets the entry and the settings
// file (references to it die), and makes CaricaHost bind from libreria from
// now on. Binds nothing by itself.
void ReimpostaHostPerProva(const std::string& libreria = "orvane.dll");

}  // namespace sorvi
