// The user tabs of a tab manager: the temporary tabs the host builds through
// its commands (memory only) and the favourites, kept in a file per host
// collection. A user tab refers to codes of its manager's tree (also codes
// loaded outside the tabs); it owns none, and lives no longer than the manager.
//
// Favourites file: UTF-8 with its signature (EF BB BF), lines ending CR LF:
//   one line per tab in collection order: position "|" parent's id (0 for
//   none) "|" name   (the root first: "0|0|Preferiti");
//   the line "CODICI";
//   one line per code, tabs in order, codes in tab order: position "|" code.
// Its default place is the host's configuration folder, named ".pref_" and
// the collection's name made safe as a file name.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>
#include <memory>

#include "browser/IndiceTesti.h"
#include "browser/filtroNew.h"

namespace sorvi {

class TLinguetteTemporanee;

// One code of a user tab in its place: a code of the manager's tree, or a
// code of the favourites file that no open list knows now.
struct VoceLinguetta {
    TCodMdl* codice = nullptr;    // the tree's code; nil for an unknown one
    std::string_view nonTrovato;  // the unknown code's text (kept by the tab)

    std::string_view Testo() const { return codice ? std::string_view(codice->cod) : nonTrovato; }
};

// One user tab: a named folder listing codes in the user's order (no code
// object twice, no unknown code twice).
class TLinguettaTemporanea {
public:
    TLinguettaTemporanea(TLinguetteTemporanee& Linguette, TLinguettaTemporanea* Padre, std::int32_t Id,
                         std::string Des);
    TLinguettaTemporanea(const TLinguettaTemporanea&) = delete;
    TLinguettaTemporanea& operator=(const TLinguettaTemporanea&) = delete;

    std::string m_Descrizione;             // the folder's name
    std::int32_t m_Id;                     // its position in the collection
    TLinguetteTemporanee* m_Linguette;     // the collection it belongs to
    TLinguettaTemporanea* m_Padre;         // the tab it hangs from, or nil

    // Appends cm unless that same code object is already there.
    void AddCodice(TCodMdl* cm);
    // Removes the first code of the tree whose text equals codice exactly.
    void DelCodice(const std::string& codice);
    // Moves the first code of the tree whose text equals codice to position
    // Pos among all the tab's codes (kept within them).
    void SettaPosizione(const std::string& codice, int Pos);
    // Empties the code list (the unknown codes too).
    void Clear();

    // Every code of the tab, the unknown ones included.
    int ContaCodici() const { return static_cast<int>(m_voci.size()); }
    // Code i (from 0); nil out of range and for an unknown code.
    TCodMdl* DammiCodice(int i) const;
    // The tab's codes in order; valid until the next change of the tab.
    const std::vector<VoceLinguetta>& Voci() const { return m_voci; }
    // The codes of the tree alone, in order.
    std::vector<TCodMdl*> Codici() const;

    // A code of the favourites file that no list knows now: appended, unseen,
    // so that saving writes it back in its place (once per tab).
    void AggiungiCodiceNonTrovato(std::string_view codice);
    // Those codes alone, in order; valid until Clear.
    std::vector<std::string_view> CodiciNonTrovati() const;
    // How many tabs hang directly from this one.
    int NumeroFigli() const { return m_numFigli; }

private:
    friend class TLinguetteTemporanee;
    // The first code of the tree whose text is codice; end() when none.
    std::vector<VoceLinguetta>::iterator TrovaCodice(const std::string& codice);

    int m_numFigli = 0;
    std::vector<VoceLinguetta> m_voci;
    std::unordered_set<const TCodMdl*> m_presenti;
    // The unknown codes can be hundreds of thousands: their texts live in a
    // few large blocks, given back at once by Clear, not freed one by one.
    std::pmr::monotonic_buffer_resource m_testiNonTrovati;
    // The unknown codes by their position in m_voci; made on the first one
    // added, kept by appends, dropped when a code moves or goes.
    IndiceTesti m_nonTrovati;
};

// A collection of user tabs, in order; a parent always comes before its
// children. Owned by its manager.
class TLinguetteTemporanee {
public:
    // Temporary tabs: folder ids from 100000, after the tree; favourites:
    // from 200000, before it; any other kind: from 0, after it.
    TLinguetteTemporanee(TGestore& Gestore, TTipoLin Tipo, std::string Nome);
    ~TLinguetteTemporanee();
    TLinguetteTemporanee(const TLinguetteTemporanee&) = delete;
    TLinguetteTemporanee& operator=(const TLinguetteTemporanee&) = delete;

    std::string m_Nome;  // the collection's name (favourites file name)
    TPosLinguette m_Posizione;
    TGestore* m_Gestore;
    TTipoLin m_TipoLin;
    std::int32_t m_DeltaLinguetta;  // offset of the folder ids

    // Appends a tab named Nome under the tab at position IdPadre (none when
    // out of range); answers its id (its position), or -1 and adds nothing
    // when the collection holds MassimoLinguette tabs already.
    std::int32_t Add(const std::string& Nome, std::int32_t IdPadre);
    // The most tabs a collection holds: the ids the host reads as its kind's.
    static constexpr int MassimoLinguette = DeltaLinguettePreferiti - DeltaLinguetteTemporanee;
    // Puts cm into tab Id; nothing when Id is out of range or cm is nil.
    void AddCodice(std::int32_t Id, TCodMdl* cm);
    // The codes of tab Id; 0 out of range.
    int ContaCodici(std::int32_t Id) const;
    // Code IdCodice of tab IdLinguetta; nil out of range or when the tab has child tabs.
    TCodMdl* DammiCodice(std::int32_t IdLinguetta, std::int32_t IdCodice) const;
    // How many tabs hang directly from the tab with id IdLinguetta.
    int ContaLinguetteFiglie(std::int32_t IdLinguetta) const;
    int Count() const { return static_cast<int>(m_Lista.size()); }
    // Tab i; nil out of range. Owned by the collection.
    TLinguettaTemporanea* Item(int i) const;
    // Frees every tab.
    void Clear();
    // Removes and frees lin and renumbers the others. Nothing for the tab at
    // position 0, a tab not in the collection, or a tab that has child tabs.
    void Rimuovi(TLinguettaTemporanea* lin);

    // The default favourites file: the host's configuration folder, ".pref_"
    // and the collection name without the characters a file name cannot
    // hold (slashes among them, so it stays in the folder). Empty when there
    // is none: no configuration folder (no host engine), or a name that
    // holds a zero byte.
    std::string GetNomeFile() const;
    // Empties the collection, adds the root tab ("Preferiti", translated) and
    // reads the file nomeFile (GetNomeFile when empty). Tabs must be numbered
    // 1, 2, ... in order, below MassimoLinguette: at the first gap or the
    // first tab too many the reading stops with the tabs read and no code. A
    // tab that would lie deeper than ProfonditaMassima (the root at 1) hangs
    // from its ancestor at the level above it instead, with one log line for
    // the file. A code is the whole rest of its line (codes may hold "|").
    // Codes are looked up in the manager (also outside the tabs); those found
    // nowhere are kept in their places for saving. False when there is no
    // file name, no such regular file, or a file larger than
    // LimiteFilePreferiti; read errors throw std::system_error, and a look-up
    // that fails throws what it threw, the favourites read before it kept. A
    // file not read whole (a gap, too large, a read error, a failed look-up)
    // is logged with where the reading stopped, and saving will not
    // overwrite it.
    bool CaricaDaFile(const std::string& nomeFile);
    // Writes the collection to nomeFile (GetNomeFile when empty), replacing
    // the file at once: a temporary in the same folder is renamed over it, so
    // a failure leaves the old file as it was. Answers true; throws
    // std::system_error when it cannot be written, std::runtime_error when
    // there is no file name. False, with a log line naming the file and
    // where its reading stopped, for the file the last CaricaDaFile did not
    // read whole: favourites it holds beyond that are not thrown away.
    bool SalvaSuFile(const std::string& nomeFile) const;
    // Why SalvaSuFile refuses nomeFile (GetNomeFile when empty): the file was
    // not read whole, and where its reading stopped. Empty when it does not.
    std::string RifiutoSalvataggio(const std::string& nomeFile) const;

    // How many tabs lie on the path from the root to tab Id, both counted
    // (the root: 1); 0 out of range.
    int Profondita(std::int32_t Id) const;
    // The deepest level a loaded tab lies at: as deep as the tab trees go.
    static constexpr int ProfonditaMassima = TGestore::MaxValoriPercorso;
    // The largest favourites file read.
    static constexpr std::size_t LimiteFilePreferiti = std::size_t{16} << 20;

private:
    // Logs that file was not read whole, and why, and keeps SalvaSuFile off it.
    void NonLettoPerIntero(const std::string& file, const std::string& motivo);
    // The folder lines of file, off the front of resto up to the line
    // "CODICI", r counting the lines taken. False when their numbering broke
    // (the file is then not read whole).
    bool LeggiCartelle(const std::string& file, std::string_view& resto, std::size_t& r);
    // The code lines, the rest of resto, looked up in the manager; r counts
    // the lines taken, so that a look-up that throws leaves it at its line.
    void LeggiCodici(std::string_view& resto, std::size_t& r);

    std::string m_FileRifiutato;  // the file the last CaricaDaFile did not read whole, if any
    std::string m_MotivoRifiuto;  // why, with the line where the reading stopped
    std::vector<std::unique_ptr<TLinguettaTemporanea>> m_Lista;
};

}  // namespace sorvi
