// What every page of the price-list editor shares: the active list (its
// connection, table version, prefix, data module, languages and display
// attributes), the tab chosen in a label tree, the current code(s), and the
// notifications when any of them changes.
//
// The editor window (TFormEdit) implements it and hands it to each page it
// makes (see RegistraPaginaEditor in FormEdit.h). Pages are children of the
// window and live exactly as long as it: their subscriptions are never
// removed. Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Variant.h"
#include "ui/editor/ConnessioniListino.h"

namespace sorvi {
class TAttributi;
class TBraskConnection;
class TDMMain;
class TLingue;
}  // namespace sorvi

namespace sorvi::editor {

// The tab chosen in a label tree.
struct TLinguettaScelta {
    // The value ids from the top value down to the chosen node; empty when
    // the node is a characteristic or nothing is chosen.
    std::vector<std::int32_t> percorso;
    // The chosen node has no children (the order of codes is kept for leaves only).
    bool foglia = false;
    // Which list shown holds the tree (TParametriListini index: 0 main, 1 auxiliary).
    int idListino = 0;
};

class TContestoEditor {
public:
    virtual ~TContestoEditor() = default;

    // ---- The active list ----------------------------------------------------------------
    // The editor's own connection; every statement of the editor runs on it.
    // Open only when Connesso().
    virtual TBraskConnection& Connessione() = 0;
    virtual bool Connesso() const = 0;
    // Table version (opzioni.PathRec) of the active list; 0 before it was read.
    virtual int VersioneTabelle() const = 0;
    // The lists shown (main, auxiliary); the active entry's prefix is Pref(-1).
    virtual TParametriListini& Parametri() = 0;
    // The list's table prefix of the active entry (empty for a main list).
    std::string Prefisso() { return Parametri().Pref(-1); }
    // The editor's data module on the active list, made on first use and
    // owned by the window; nullptr (after a message box) when it cannot open.
    // Freed at every opening of a list: never keep it past SuCambioListino.
    virtual TDMMain* DammiDMMain() = 0;
    // The languages of the active list.
    virtual TLingue& Lingue() = 0;
    // Shows and captions the language rows (record grid and translations);
    // call after the languages changed.
    virtual void AggiornaRigheLingue() = 0;
    // The display attributes of the active list, or nullptr (below version 11).
    virtual TAttributi* Attributi() = 0;
    // Reloads the display attributes (after the attributes dialog).
    virtual void CaricaAttributi() = 0;

    bool IsNuovoOrdinamento() { return VersioneTabelle() > 16; }
    bool IsGenericiEnabled() { return VersioneTabelle() > 17; }
    bool IsImmaginiVersione() { return VersioneTabelle() > 18; }

    // ---- Tab and codes ------------------------------------------------------------------
    // The label tree tells the editor which tab is chosen: the codes list
    // shows that tab's codes (selecting codice when given, else the first).
    virtual void SelezionaLinguetta(const TLinguettaScelta& linguetta, const std::string& codice = {}) = 0;
    // The tab chosen in the active list's tree; none (an empty path) while
    // the tab last chosen belongs to the other list.
    virtual const TLinguettaScelta& Linguetta() const = 0;
    // The codes list filled from a statement with columns Codice, DescrEstesa
    // (and optionally Attributo), parameters bound by name (e.g. the codes of
    // a registry value). The list then no longer shows a tab.
    virtual void MostraCodici(const std::string& sql, const std::vector<std::pair<std::string, Variant>>& parametri,
                              const std::string& codice = {}) = 0;
    // Refills the codes list as it was filled last, selecting codice.
    virtual void AggiornaListaCodici(const std::string& codice) = 0;
    // The code whose record is shown ("" when none) and the selected codes.
    virtual std::string CodiceCorrente() const = 0;
    virtual std::vector<std::string> CodiciSelezionati() const = 0;
    // Re-reads the current record (after a page wrote into it).
    virtual void RicaricaDatiComposto() = 0;
    // Writes a body text into CmpBlob of every selected code, then re-reads
    // the record; answers 0.
    virtual int SalvaCorpoComposto(const std::string& testo) = 0;

    // ---- Notifications ------------------------------------------------------------------
    // The list shown is about to be opened again or replaced (before anything
    // closes): answer false to keep it, when the user chose to stay.
    void SuLasciaListino(std::function<bool()> f) { lasciaListino_.push_back(std::move(f)); }
    // Another list was opened (or the same one reopened), or the window was
    // emptied (a failed opening, a compaction): drop everything read.
    void SuCambioListino(std::function<void()> f) { cambioListino_.push_back(std::move(f)); }
    // The current code changed (also to "").
    void SuCambioCodice(std::function<void(const std::string& codice)> f) { cambioCodice_.push_back(std::move(f)); }
    // The languages were reloaded or reconfigured (AggiornaRigheLingue ran).
    void SuCambioLingue(std::function<void()> f) { cambioLingue_.push_back(std::move(f)); }
    // Another tab was chosen.
    void SuCambioLinguetta(std::function<void()> f) { cambioLinguetta_.push_back(std::move(f)); }

protected:
    // Whether every page lets the list go; asking stops at the first that does not.
    bool LasciaListino() {
        for (auto& f : lasciaListino_)
            if (!f()) return false;
        return true;
    }
    void NotificaCambioListino() {
        for (auto& f : cambioListino_) f();
    }
    void NotificaCambioCodice(const std::string& codice) {
        for (auto& f : cambioCodice_) f(codice);
    }
    void NotificaCambioLingue() {
        for (auto& f : cambioLingue_) f();
    }
    void NotificaCambioLinguetta() {
        for (auto& f : cambioLinguetta_) f();
    }

private:
    std::vector<std::function<bool()>> lasciaListino_;
    std::vector<std::function<void()>> cambioListino_;
    std::vector<std::function<void(const std::string&)>> cambioCodice_;
    std::vector<std::function<void()>> cambioLinguetta_;
    std::vector<std::function<void()>> cambioLingue_;
};

}  // namespace sorvi::editor
