// What the compound-body editor does with its text, without widgets: the
// text as stored (CR LF line ends kept), whether it holds unsaved changes,
// the save callback, the question on closing and the fetch from the host.
#pragma once

#include <functional>
#include <string>

#include "platform/Dialoghi.h"

namespace sorvi {

// The save callback: receives the whole text.
using TChiamaSuSalva = std::function<void(const std::string& testo)>;

class TEditCmpModello {
public:
    // The code the editor fetches for.
    std::string Codice;

    void SettaChiamaSuSalva(TChiamaSuSalva f) { funcChiamaSuSalva_ = std::move(f); }

    // Fills the text from a stored body; nothing to save afterwards.
    void Carica(const std::string& corpo);
    // The user changed the text: it is now testo and can be saved.
    void Cambia(const std::string& testo);
    const std::string& Testo() const { return testo_; }
    // Whether the save action is enabled.
    bool SalvaAbilitato() const { return salvaAbilitato_; }
    // The opener disables saving when the current code changes.
    void DisabilitaSalva() { salvaAbilitato_ = false; }
    // ActSalva: calls the callback (when registered) with the whole text, then
    // disables saving. False when there was no callback.
    bool Salva();
    // Whether the window may close: asks (Yes / No) while unsaved changes
    // exist; No keeps it open with its text, Yes drops the changes (the text
    // stays, with nothing left to save).
    bool PuoChiudere();
    // The current code became codice: whether the text must now show
    // codice's body. Unsaved text of the same code is kept (false); unsaved
    // text of another code is first offered for saving into its own code
    // (Yes saves it there, No drops it).
    bool CambiaCodice(const std::string& codice);
    // The list is about to be opened again or replaced: whether the text may
    // go. Unsaved text is first offered for saving into its own code (Yes
    // saves it, No drops it, Cancel keeps it and the list stays open).
    bool LasciaListino();
    // "Preleva da Pelmor": the text replaced by the host's script of Codice
    // (nothing saved until the user saves). False, after the message, when
    // the host cannot give it.
    bool PrelevaDaPelmor();

    // The text for a plain-text widget (every CR LF or CR as LF) and back
    // (every LF as CR LF).
    static std::string PerFinestra(const std::string& testo);
    static std::string DaFinestra(const std::string& testo);

private:
    // Asks whether unsaved text goes into its code; false when the user stays.
    bool OffriSalvataggio(Pulsanti pulsanti);

    std::string testo_;
    bool salvaAbilitato_ = false;
    TChiamaSuSalva funcChiamaSuSalva_;
};

}  // namespace sorvi
