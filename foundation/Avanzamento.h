// Long jobs (exports, imports, copies, structure upgrades, bulk updates)
// report progress and learn of a cancellation through one interface, and
// answer one outcome. The progress window of the windows layer implements
// the interface; tests and callers without a window pass their own or the
// silent one.
#pragma once

#include <string>
#include <utility>

namespace sorvi {

// What a long job answers: done, cancelled by the user, or failed with its text.
struct Esito {
    enum class Stato { Riuscito, Annullato, Errore };

    Stato stato = Stato::Riuscito;
    std::string testo;  // the failure's text (or why it was cancelled); empty on success

    static Esito Ok() { return {}; }
    static Esito Annullato(std::string t = {}) { return {Stato::Annullato, std::move(t)}; }
    static Esito Errore(std::string t) { return {Stato::Errore, std::move(t)}; }

    bool Riuscito() const { return stato == Stato::Riuscito; }
};

// Progress and cancellation of one long job. Positions run from 1 to the
// maximum given to Inizia; implementations clamp what they are given.
class IAvanzamento {
public:
    virtual ~IAvanzamento() = default;

    // Starts (or restarts) the bar at 1 of massimo with the caption testo.
    virtual void Inizia(int massimo, const std::string& testo) = 0;
    // Moves the bar by quanti.
    virtual void Passo(int quanti = 1) = 0;
    // Sets the bar to posizione.
    virtual void Posizione(int posizione) = 0;
    // Replaces the caption without moving the bar.
    virtual void Didascalia(const std::string& testo) { (void)testo; }
    // True once the user asked to stop; the job stops at its next safe point.
    virtual bool Annullato() const { return false; }
    // Asked now and then while one statement of the job runs long: a window
    // first lets the user's pending input through, so that its cancel stops
    // even that statement. True once the user asked to stop.
    virtual bool Sonda() { return Annullato(); }
    // The job is over (whatever its outcome): the window closes.
    virtual void Fine() = 0;
};

// Ends a job's progress (Fine) on every way out of the scope that holds it.
struct FineAvanzamento {
    IAvanzamento& avanzamento;
    ~FineAvanzamento() { avanzamento.Fine(); }
};

// An IAvanzamento that shows nothing and is never cancelled.
IAvanzamento& AvanzamentoMuto();

// The process-wide sink that jobs use when their caller names none: the
// progress window once the windows layer has set it at start-up, the silent
// one before that. Not owned; the setter keeps it alive until it is reset
// (nullptr restores the silent one).
IAvanzamento& AvanzamentoCorrente();
void ImpostaAvanzamento(IAvanzamento* avanzamento);

// The job whose cancellation also stops a long statement running on a list
// (its Sonda is asked); nullptr for none. A window that can cancel sets it
// while it shows a job and clears it at the end (clearing names the one
// cleared, so that another one set meanwhile stays).
IAvanzamento* AvanzamentoIstruzioni();
void ImpostaAvanzamentoIstruzioni(IAvanzamento* avanzamento);
void TogliAvanzamentoIstruzioni(const IAvanzamento* avanzamento);

}  // namespace sorvi
