// Control of the stand-in host engine (liborvane.so) for tests: what the
// engine holds (folders, host variables, a composition of elements, the
// collection), which interfaces it hands out, what it answers, and every call
// it received. The only header of host/engine that tests include.
//
// Texts are the engine's own: 8-bit Windows-1252 bytes, exactly as they cross
// the engine's interfaces. Records and texts the engine hands out stay valid
// until Azzera.
//
// Path expansion (IPelmorPaths.EspandiPercorso): every "%NOME%" is replaced by
// the text of the engine's text variable NOME (names without regard to case);
// an unknown name, a variable of another kind and a lone "%" stay as written.
// The result is cut to 1024 bytes.
//
// Host variables are looked up by name without regard to case; TrovaVariabile
// answers the variable of that name whatever kind was asked.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sorvi/ComBase.h"
#include "sorvi/UnitBdm2.h"
#include "platform/Libreria.h"

namespace sorvi {

// One call the engine received through an interface.
struct ChiamataMotore {
    std::string interfaccia;  // "IStatus", "IConnectionPoint", ...
    int slot = 0;             // the virtual table slot that was called
    std::string operazione;   // "EseguiComando", "Riservato5", ...
    // Arguments as text: 8-bit texts as received ("(nil)" for a nil text),
    // whole numbers in decimal, floats shortest round-trip, pointers by TestoPuntatore.
    std::vector<std::string> argomenti;
};

// How a pointer argument is recorded: "0" for nil, else its address in hex.
inline std::string TestoPuntatore(const void* p) {
    if (!p) return "0";
    char buf[2 + 2 * sizeof(void*) + 1] = {'0', 'x'};
    auto r = std::to_chars(buf + 2, buf + sizeof buf, reinterpret_cast<std::uintptr_t>(p), 16);
    return std::string(buf, r.ptr);
}

class ControlloMotore {
public:
    // Back to the start: every name handed out, no folders, variables,
    // composition or collection, default answers, nothing recorded; advised
    // sinks are dropped (and released). Lists and objects still held by a
    // caller stay counted.
    virtual void Azzera() = 0;
    // Whether get_InstanceByName hands out nome.
    virtual void Consenti(const std::string& nome, bool consentito) = 0;

    // ---- What was recorded
    virtual std::vector<ChiamataMotore> Chiamate() const = 0;
    virtual void AzzeraChiamate() = 0;
    // Names asked of get_InstanceByName, in order (handed out or not).
    virtual std::vector<std::string> NomiChiesti() const = 0;
    // References now held on the process-wide interface nome (one of the
    // nineteen, or "IConnectionPoint").
    virtual std::uint32_t Riferimenti(const std::string& nome) const = 0;
    // "IRecRelativo" / "IStringList" objects handed out and not yet released.
    virtual int OggettiVivi() const = 0;
    // Lists made by ElencoFigli / ElencoOrdinato and not yet freed by LiberaLista.
    virtual int ListeVive() const = 0;
    // Calls the engine could not make sense of (an unknown element or list,
    // a release too many ...), one text each.
    virtual std::vector<std::string> Anomalie() const = 0;

    // ---- Folders and files (IPelmorPaths); all "" after Azzera
    virtual void ImpostaCartellaConfigurazione(const std::string& cartella) = 0;
    virtual void ImpostaCartellaInstallazione(const std::string& cartella) = 0;
    virtual void ImpostaFileIni(const std::string& file) = 0;

    // ---- Host variables (IVarsFind / IVarsMake)
    virtual void ImpostaNumero(const std::string& nome, float valore) = 0;
    virtual void ImpostaTesto(const std::string& nome, const std::string& testo) = 0;
    virtual void ImpostaPunto(const std::string& nome, xyz punto) = 0;
    virtual void Rimuovi(const std::string& nome) = 0;
    // The value of a variable of that kind; nothing when missing or of another kind.
    virtual std::optional<float> Numero(const std::string& nome) const = 0;
    virtual std::optional<std::string> Testo(const std::string& nome) const = 0;

    // ---- Log, commands, events and the rest of IStatus
    // Lines written through ILogBase.Scrivi: (level, text).
    virtual std::vector<std::pair<std::int32_t, std::string>> RigheLog() const = 0;
    // What EseguiComando answers: for this exact line, else the default (0).
    virtual void ImpostaRispostaComando(std::int32_t risposta) = 0;
    virtual void ImpostaRispostaRiga(const std::string& riga, std::int32_t risposta) = 0;
    // When the exact line runs, the engine first writes contenuto (bytes) to
    // file, as the host leaves the answer files of its commands; each run
    // writes it again. Kept until Azzera.
    virtual void ImpostaFileComando(const std::string& riga, const std::string& file,
                                    const std::string& contenuto) = 0;
    virtual std::vector<std::string> Comandi() const = 0;
    virtual std::vector<std::string> Eventi() const = 0;
    virtual std::vector<std::string> RigheSplash() const = 0;
    virtual void ImpostaFinestraPrincipale(HWND finestra) = 0;
    // Files given to ITopologiaUtils.CaricaBdm and IDMessage.CaricaMessaggi.
    virtual std::vector<std::string> BdmCaricati() const = 0;
    virtual std::vector<std::string> MessaggiCaricati() const = 0;

    // ---- Composition
    // A new element instantiating an Elemento named nome, appended to
    // IStatus.ElencoElementi; stato 0, no variables, no anchoring.
    virtual Struttura* NuovoElemento(const std::string& nome) = 0;
    // Adds a variable to the element's list v, or to modificate when modificata.
    virtual void AggiungiNumero(Struttura* s, const std::string& nome, float valore, bool modificata = false) = 0;
    virtual void AggiungiTesto(Struttura* s, const std::string& nome, const std::string& testo,
                               bool modificata = false) = 0;
    virtual void AggiungiPunto(Struttura* s, const std::string& nome, xyz punto, bool modificata = false) = 0;
    // The element's numeric variable (list v).
    virtual std::optional<float> NumeroElemento(Struttura* s, const std::string& nome) const = 0;
    virtual void ImpostaStato(Struttura* s, std::uint32_t stato) = 0;
    // Gives the element a new zeroed anchoring record of kind ttype with cnt_idx.
    virtual Anello* Ancora(Struttura* s, std::int32_t ttype, std::int32_t cntIdx = 0) = 0;
    // Gives the element a link between two elements (anchoring kind 2).
    virtual void ImpostaCollega(Struttura* s, Struttura* padre, std::int32_t modoSx, Struttura* refSx,
                                const std::string& varSx, std::int32_t modoDx, Struttura* refDx,
                                const std::string& varDx) = 0;
    // What DescriviConnessione answers for the element's anchoring.
    virtual void ImpostaDescrizioneConnessione(Struttura* s, const std::string& testo1,
                                               const std::string& testo2) = 0;
    // figlio hangs from padre (ElencoFigli, in order of adding); this sets the
    // not-top-level bit of figlio's stato.
    virtual void AggiungiFiglio(Struttura* padre, Struttura* figlio) = 0;
    // What ITopologiaUtils.ElencoOrdinato lists.
    virtual void ImpostaOrdinato(std::vector<Struttura*> elementi) = 0;
    virtual void ImpostaCorrente(Struttura* s) = 0;
    // What IRecRelativo.RigheRelative puts in the string list for the element.
    virtual void ImpostaRigheRelative(Struttura* s, std::vector<std::string> righe) = 0;

    // ---- Collection (ICollezione)
    virtual void ImpostaNomeCollezione(const std::string& nome) = 0;
    // Appends an entry to ElencoCnt (its name cut to 9 bytes).
    virtual void AggiungiCnt(const std::string& nome) = 0;
    // Appends a menu table to ElencoMenu (name cut to 12 bytes) with its entries (value, text).
    virtual void AggiungiMenu(const std::string& tabella, std::vector<std::pair<float, std::string>> voci) = 0;

    // ---- Status connection point (IStatusNotify)
    virtual int SinkRegistrati() const = 0;
    // Calls every advised sink; answers what each answered, in order of advising.
    virtual std::vector<HRESULT> NotificaStato(std::int32_t azione, Struttura* s) = 0;
    virtual std::vector<HRESULT> NotificaCollezione() = 0;
    virtual std::vector<HRESULT> NotificaIntStr(std::int32_t valore, const std::string& testo) = 0;

protected:
    ~ControlloMotore() = default;
};

// The engine's control entry, exported as "OrvaneControllo".
using OrvaneControlloFn = ControlloMotore* (*)();

// The control of the stand-in engine beside the program (the same library
// the binding loads), or nullptr when it cannot be loaded. The library stays
// loaded.
inline ControlloMotore* CaricaControlloMotore() {
    Libreria lib;
    if (!lib.Carica("orvane.dll")) return nullptr;
    auto fn = reinterpret_cast<OrvaneControlloFn>(lib.Simbolo("OrvaneControllo"));
    lib.Trattieni();
    return fn ? fn() : nullptr;
}

}  // namespace sorvi
