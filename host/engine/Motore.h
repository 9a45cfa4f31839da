// The stand-in engine's state, shared by its interfaces and its control.
// Internal to liborvane.so.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sorvi/ItfPelmor.h"
#include "host/engine/OrvaneControllo.h"

namespace sorvi::orvane {

// Sinks are foreign COM objects, not necessarily C++ ones: calls into them
// skip the sanitizer's C++ type check.
#define CHIAMATA_ESTERNA __attribute__((no_sanitize("vptr")))

// Nodes of one engine list, in order; the first node's address is the list.
using Nodi = std::vector<std::unique_ptr<Link>>;

// One element of the composition with everything its record points to.
struct ElementoMotore {
    // rec is the record callers get as Struttura*, and Trova maps that address back to this entry.
    // elementi_ holds each entry by unique_ptr, so the address stays fixed while the vector grows.
    Elemento el{};
    Struttura rec{};
    // AggiungiNumero/Testo/Punto put a variable in v, or in modificate when modificata is set.
    // Owning each variable by unique_ptr keeps its address fixed for the nodes that point at it.
    std::vector<std::unique_ptr<VariabileHost>> v, modificate;
    // Each Nodi is the engine list over the matching variable vector; its first node's address is
    // what the record hands out as that list.
    Nodi nodiV, nodiModificate;
    // Null for a new element. Ancora and ImpostaCollega give it an anchoring record, held here so
    // its address lasts as long as the element.
    std::unique_ptr<Anello> anello;
    // Children in order of AggiungiFiglio. These are not owned: each child's record belongs to its
    // own ElementoMotore in elementi_.
    std::vector<Struttura*> figli;
    // The lines IRecRelativo.RigheRelative puts in its string list for this element, set by
    // ImpostaRigheRelative.
    std::vector<std::string> righeRelative;
    // The two texts DescriviConnessione answers for this element's anchoring, set by
    // ImpostaDescrizioneConnessione.
    std::string descrizione1, descrizione2;
};

// One menu table: rec is its record, voci owns the entries (value, text), and nodi is the list
// over them that ElencoMenu chains.
struct MenuMotore {
    MenuTabella rec{};
    std::vector<std::unique_ptr<VoceMenu>> voci;
    Nodi nodi;
};

// Both the test control (the overrides) and the engine's interfaces (the public section below) act
// on this one state.
class Motore final : public ControlloMotore {
public:
    // ---- ControlloMotore
    void Azzera() override;
    void Consenti(const std::string& nome, bool consentito) override;
    // Returns a copy, so a test can keep it after AzzeraChiamate clears the record.
    std::vector<ChiamataMotore> Chiamate() const override { return chiamate_; }
    void AzzeraChiamate() override { chiamate_.clear(); }
    std::vector<std::string> NomiChiesti() const override { return nomiChiesti_; }
    std::uint32_t Riferimenti(const std::string& nome) const override;
    // Counts addresses registered by Nasce and not yet removed by Muore.
    int OggettiVivi() const override { return static_cast<int>(vivi_.size()); }
    // One entry per list from NuovaLista that LiberaLista has not freed.
    int ListeVive() const override { return static_cast<int>(liste_.size()); }
    std::vector<std::string> Anomalie() const override { return anomalie_; }
    void ImpostaCartellaConfigurazione(const std::string& c) override { cartellaConfigurazione_ = c; }
    void ImpostaCartellaInstallazione(const std::string& c) override { cartellaInstallazione_ = c; }
    void ImpostaFileIni(const std::string& f) override { fileIni_ = f; }
    void ImpostaNumero(const std::string& nome, float valore) override;
    void ImpostaTesto(const std::string& nome, const std::string& testo) override;
    void ImpostaPunto(const std::string& nome, xyz punto) override;
    void Rimuovi(const std::string& nome) override;
    std::optional<float> Numero(const std::string& nome) const override;
    std::optional<std::string> Testo(const std::string& nome) const override;
    std::vector<std::pair<std::int32_t, std::string>> RigheLog() const override { return log_; }
    void ImpostaRispostaComando(std::int32_t r) override { rispostaComando_ = r; }
    // Keyed by the exact line; setting the same line again replaces its answer.
    void ImpostaRispostaRiga(const std::string& riga, std::int32_t r) override { risposteRiga_[riga] = r; }
    // Calls append rather than replace, so one command line can have several files, and the same
    // file twice.
    void ImpostaFileComando(const std::string& riga, const std::string& file, const std::string& contenuto) override {
        fileComando_[riga].emplace_back(file, contenuto);
    }
    std::vector<std::string> Comandi() const override { return comandi_; }
    std::vector<std::string> Eventi() const override { return eventi_; }
    std::vector<std::string> RigheSplash() const override { return splash_; }
    void ImpostaFinestraPrincipale(HWND f) override { finestra_ = f; }
    std::vector<std::string> BdmCaricati() const override { return bdm_; }
    std::vector<std::string> MessaggiCaricati() const override { return messaggi_; }
    Struttura* NuovoElemento(const std::string& nome) override;
    void AggiungiNumero(Struttura* s, const std::string& nome, float valore, bool modificata) override;
    void AggiungiTesto(Struttura* s, const std::string& nome, const std::string& testo, bool modificata) override;
    void AggiungiPunto(Struttura* s, const std::string& nome, xyz punto, bool modificata) override;
    std::optional<float> NumeroElemento(Struttura* s, const std::string& nome) const override;
    void ImpostaStato(Struttura* s, std::uint32_t stato) override;
    Anello* Ancora(Struttura* s, std::int32_t ttype, std::int32_t cntIdx) override;
    void ImpostaCollega(Struttura* s, Struttura* padre, std::int32_t modoSx, Struttura* refSx,
                        const std::string& varSx, std::int32_t modoDx, Struttura* refDx,
                        const std::string& varDx) override;
    void ImpostaDescrizioneConnessione(Struttura* s, const std::string& t1, const std::string& t2) override;
    void AggiungiFiglio(Struttura* padre, Struttura* figlio) override;
    void ImpostaOrdinato(std::vector<Struttura*> elementi) override { ordinato_ = std::move(elementi); }
    void ImpostaCorrente(Struttura* s) override { corrente_ = s; }
    void ImpostaRigheRelative(Struttura* s, std::vector<std::string> righe) override;
    void ImpostaNomeCollezione(const std::string& nome) override { nomeCollezione_ = nome; }
    void AggiungiCnt(const std::string& nome) override;
    void AggiungiMenu(const std::string& tabella, std::vector<std::pair<float, std::string>> voci) override;
    int SinkRegistrati() const override { return static_cast<int>(sink_.size()); }
    std::vector<HRESULT> NotificaStato(std::int32_t azione, Struttura* s) override;
    std::vector<HRESULT> NotificaCollezione() override;
    std::vector<HRESULT> NotificaIntStr(std::int32_t valore, const std::string& testo) override;

    // ---- For the interfaces
    void Registra(const char* interfaccia, int slot, const char* operazione, std::vector<std::string> argomenti = {});
    void Anomalia(std::string testo) { anomalie_.push_back(std::move(testo)); }
    // Only names put in negati_ are refused, so every name is allowed by default.
    bool Consentito(const std::string& nome) const { return !negati_.count(nome); }
    // A nil name is recorded as "(nil)", the same text Arg gives a nil text.
    void Chiesto(const char* nome) { nomiChiesti_.emplace_back(nome ? nome : "(nil)"); }

    // A text kept until Azzera; its address is what records point to.
    const char* Conserva(const std::string& testo);

    VariabileHost* Variabile(const std::string& nome) const;
    VariabileHost* VariabileDiElemento(Struttura* s, const std::string& nome);
    // Makes or changes a host variable.
    VariabileHost& VariabileNuova(const std::string& nome);
    // Makes or changes a numeric variable of the element's list v.
    void NumeroDiElemento(Struttura* s, const std::string& nome, float valore);
    // Maps a record address back to the element that owns it, searching elementi_.
    ElementoMotore* Trova(const Struttura* s) const;
    ElementoMotore* TrovaPerConnessione(const void* connessione) const;

    // A list's address is its first node, so an empty composition gives nil.
    Link* ElencoElementi() { return nodiElementi_.empty() ? nullptr : nodiElementi_.front().get(); }
    Struttura* Corrente() const { return corrente_; }
    // A new list of the elements, registered until LiberaLista; nil when empty.
    Link* NuovaLista(const std::vector<Struttura*>& elementi);
    // Frees a list made by NuovaLista; false when it is not one.
    bool LiberaLista(Link* primo);
    const std::vector<Struttura*>& Ordinato() const { return ordinato_; }

    Link* ElencoMenu() { return nodiMenu_.empty() ? nullptr : nodiMenu_.front().get(); }
    Link* ElencoCnt() { return nodiCnt_.empty() ? nullptr : nodiCnt_.front().get(); }
    const std::string& NomeCollezione() const { return nomeCollezione_; }

    const std::string& CartellaConfigurazione() const { return cartellaConfigurazione_; }
    const std::string& CartellaInstallazione() const { return cartellaInstallazione_; }
    const std::string& FileIni() const { return fileIni_; }
    std::string Espandi(const std::string& testo) const;

    std::int32_t Esegui(const std::string& riga);
    void Evento(const std::string& nome) { eventi_.push_back(nome); }
    void Splash(const std::string& testo) { splash_.push_back(testo); }
    void Log(std::int32_t livello, const std::string& testo) { log_.emplace_back(livello, testo); }
    void Bdm(const std::string& file) { bdm_.push_back(file); }
    void Messaggi(const std::string& file) { messaggi_.push_back(file); }
    HWND Finestra() const { return finestra_; }

    // Per-use objects ("IRecRelativo", "IStringList") alive now.
    void Nasce(const void* o) { vivi_.insert(o); }
    void Muore(const void* o) { vivi_.erase(o); }
    bool Vivo(const void* o) const { return vivi_.count(o) != 0; }

    // Sinks of the status connection point, by cookie.
    std::uint32_t AggiungiSink(IStatusNotify* sink);
    bool TogliSink(std::uint32_t cookie);

private:
    void Ricollega(ElementoMotore& e);
    void LasciaSink();

    std::vector<ChiamataMotore> chiamate_;
    std::vector<std::string> nomiChiesti_;
    std::vector<std::string> anomalie_;
    std::set<std::string> negati_;
    // A deque keeps references to existing elements valid on push_back, so each string, and the
    // text address Conserva gave out, stays put while more texts are added.
    std::deque<std::string> testi_;

    std::string cartellaConfigurazione_, cartellaInstallazione_, fileIni_;
    // Owned by unique_ptr, so the VariabileHost pointers Variabile hands out survive later
    // additions.
    std::vector<std::unique_ptr<VariabileHost>> variabili_;

    std::vector<std::pair<std::int32_t, std::string>> log_;
    std::int32_t rispostaComando_ = 0;
    std::map<std::string, std::int32_t> risposteRiga_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> fileComando_;
    std::vector<std::string> comandi_, eventi_, splash_, bdm_, messaggi_;
    HWND finestra_ = nullptr;

    std::vector<std::unique_ptr<ElementoMotore>> elementi_;
    Nodi nodiElementi_;
    // Not owned: these point into records held by elementi_, in the order ImpostaOrdinato gave.
    std::vector<Struttura*> ordinato_;
    Struttura* corrente_ = nullptr;
    // Keyed by the first node's address, which is the value NuovaLista returns. LiberaLista can
    // tell a list it made from any other pointer only by looking it up here.
    std::map<const Link*, Nodi> liste_;

    std::string nomeCollezione_;
    std::vector<std::unique_ptr<VoceCnt>> cnt_;
    Nodi nodiCnt_;
    std::vector<std::unique_ptr<MenuMotore>> menu_;
    Nodi nodiMenu_;

    std::set<const void*> vivi_;
    // Kept in order of advising, because the Notifica calls answer in that order.
    std::vector<std::pair<std::uint32_t, IStatusNotify*>> sink_;
    std::uint32_t prossimoCookie_ = 1;
};

// The one engine of the process.
Motore& M();

// References held on the process-wide interface nome (Interfacce.cpp).
std::uint32_t RiferimentiInterfaccia(const std::string& nome);

// The text an 8-bit argument is recorded as.
inline std::string Arg(const char* t) { return t ? std::string(t) : std::string("(nil)"); }
// Takes floats too: float to double is a promotion, which beats the conversion to std::int32_t in
// overload choice.
std::string Arg(double d);
inline std::string Arg(std::int32_t i) { return std::to_string(i); }
// char pointers still pick the const char* overload, which is an exact match. Only other pointer
// types come here and become "0" or "0x" plus hex.
inline std::string Arg(const void* p) { return TestoPuntatore(p); }

}  // namespace sorvi::orvane
