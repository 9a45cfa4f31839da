// What the favourites window does: the user arranges the favourite folders
// of a tab manager (add, rename, delete), puts codes into them and orders
// them; closing places a waiting code, saves the favourites and tells the
// host when folders changed. Questions go through TDialoghi. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browser/filtroNew.h"
#include "foundation/ImmagineRGBA.h"

namespace sorvi {

class TLinguettaTemporanea;
class TLinguetteTemporanee;

// The window's name: its texts are translated under it.
inline constexpr char NomeFormPreferiti[] = "FormPreferiti";

// One folder as the tree shows it.
struct NodoPreferito {
    std::int32_t id = 0;        // the tab's position among the favourites
    std::int32_t idPadre = -1;  // the parent's id; -1 at top level
    std::string nome;
    int immagine = 2;           // 1 for a folder with child folders, 2 without
};

// One row of the code list: a code of the selected folder, in folder order.
// A code no open list knows shows no row, but keeps its place in the folder.
struct RigaPreferito {
    TCodMdl* codice = nullptr;  // owned by the manager
    std::string didascalia;     // the code; in the picture view "code | description"
    std::string descrizione;
};

// How the window picks codes (the window sets the code search window,
// ShowRicercaCodici; none picks nothing); it appends the codes chosen to lista and answers lista's size.
using FunzioneRicercaCodici = std::function<std::int32_t(TGestore& gestore, std::vector<std::string>& lista)>;

// What the favourites window does, on the favourites of the manager given to
// Init. The manager must outlive the opening (Init to Chiudi); the logic
// keeps across openings only the last folder shown. Folders are named by
// their tab's position (id), which removal renumbers.
class TPreferitiLogica {
public:
    TPreferitiLogica();

    // Starts an opening: clears the flags, takes the manager and the code
    // waiting to be placed (nil for none), and sets caption and status text.
    // No folder is selected.
    void Init(TGestore& Gestore, TCodMdl* cm);

    TGestore* Gestore() const { return m_Gestore; }
    // Lets go of the manager (it is being freed) and of what belongs to it:
    // until the next Init the logic answers as if never initialised.
    void Dimentica();
    // The code waiting to be placed; nil when none.
    TCodMdl* CodiceInAttesa() const { return m_CodMdl; }
    // "Preferiti " (translated), with a waiting code followed by it and its description.
    const std::string& Caption() const { return m_Caption; }
    // Empty, or with a waiting code the invitation to choose its folder.
    const std::string& Stato() const { return m_Stato; }
    // Folders were added, renamed or deleted since Init.
    bool ModificataStrutturaCartella() const { return m_ModificataStrutturaCartella; }
    // A drag from the code list has started since Init.
    bool Trascinando() const { return m_Dragging; }

    // ---- Folders ---------------------------------------------------------------

    // Every favourite folder in collection order (a parent before its children).
    std::vector<NodoPreferito> CaricaAlbero() const;
    // The last folder shown when it is still among the favourites, else -1.
    std::int32_t UltimaMostrata() const;
    // Selects folder id (TVLinguetteChange), which becomes the last shown; -1
    // or an id out of range selects nothing.
    void Seleziona(std::int32_t id);
    // The selected folder; -1 for none.
    std::int32_t Selezionata() const { return m_Selezionata; }
    // Rename and delete apply only to a selected folder that has a parent.
    bool PuoRinominare() const;
    bool PuoEliminare() const { return PuoRinominare(); }

    // Asks the new folder's name; a non-empty answer makes a folder under the
    // selected one, selects it and answers its id. -1 when nothing was made
    // (no folder selected, cancelled, empty, no room for one more). A name
    // holding "|" (which parts the fields of the favourites file) is refused
    // with a message saying so, and asked again with the text typed.
    std::int32_t AggiungiCartella();
    // Asks the selected folder's new name (its name as default); a non-empty
    // answer renames it ("|" refused as by AggiungiCartella). Answers whether
    // it was renamed.
    bool RinominaCartella();
    // Deletes the selected folder when it has a parent, no child folders and
    // no codes (codes no open list knows count, though they show no row);
    // otherwise (but the root) shows "Impossibile cancellare cartelle non
    // vuote". Nothing stays selected after a deletion. Answers whether it was
    // deleted.
    bool EliminaCartella();

    // ---- Codes of the selected folder ---------------------------------------------

    bool VistaImmagini() const { return m_VistaImmagini; }
    // "Immagini" (true) or "Codici e Descrizioni" (false).
    void SettaVistaImmagini(bool immagini) { m_VistaImmagini = immagini; }
    // The rows of the selected folder; none without a selection.
    std::vector<RigaPreferito> Righe() const;
    // The code's picture drawn W x H from its own list; false when there is none.
    bool Immagine(const TCodMdl& cm, int W, int H, ImmagineRGBA& bmp) const;

    // Picks codes with RicercaCodici and puts those the manager knows into the
    // selected folder. Answers how many codes it tried to place (0 without a
    // selection).
    int AggiungiCodici();
    // Puts the codes named (looked up in the tree's tabs only) into the
    // selected folder; those not found are skipped. Answers how many were found.
    int AggiungiCodici(const std::vector<std::string>& codici);
    // Removes from the selected folder the codes of the rows given (row
    // numbers of Righe(); others ignored).
    void EliminaCodici(const std::vector<int>& righe);

    // Double-click on folder id: with a waiting code, a folder with child
    // folders shows "Impossibile inserire codici in cartelle con figli";
    // another receives the code, and the answer true means "close with OK".
    // False and nothing done without a waiting code.
    bool DoppioClic(std::int32_t id);

    // ---- Dragging -----------------------------------------------------------------

    // A drag from the code list started.
    void IniziaTrascinamento() { m_Dragging = true; }
    // Whether rows may be dropped on folder id: once a drag started, onto a
    // folder without child folders.
    bool PuoRilasciareSu(std::int32_t id) const;
    // Rows righe of the selected folder dropped on folder id: onto a folder
    // with child folders it shows "Impossibile inserire codici in cartelle con
    // figli"; onto another folder than the selected one their codes go there
    // and, unless copia (Ctrl held), leave the selected folder; then folder id
    // is selected. Answers whether the codes went.
    bool Rilascia(std::int32_t id, const std::vector<int>& righe, bool copia);
    // The first of righe dragged onto row destinazione of the same folder:
    // its code moves to that position (after the target row when it came from
    // above; codes without a row stay where they are). Answers the row it now
    // has, or -1 when nothing moved.
    int Riordina(const std::vector<int>& righe, int destinazione);

    // ---- Closing ------------------------------------------------------------------

    // The window is being hidden: a waiting code goes into the selected folder
    // (a folder with child folders shows "Impossibile inserire codici in
    // cartelle con figli" instead, and the answer is false); the favourites
    // are saved to their default file (not when there is none: no host
    // engine; a file not read whole is not saved over, and a message names
    // it and where its reading stopped); then, when the answer is true and
    // folders changed, event 4 goes to the host. Answers whether the result
    // is OK. A failed save throws (std::system_error) before the event.
    bool Chiudi();

    // How codes are picked: the window sets the code search window; tests their own.
    FunzioneRicercaCodici RicercaCodici;

private:
    TLinguetteTemporanee& Preferiti() const;
    TLinguettaTemporanea* Cartella(std::int32_t id) const;
    bool HaFiglie(std::int32_t id) const;
    void ErroreFigli() const;
    // Asks a folder name with domanda, nome the text offered, until it holds
    // no "|"; false when cancelled or empty.
    bool ChiediNome(const std::string& domanda, std::string& nome) const;
    // The codes of rows righe of lin (rows out of range left out).
    static std::vector<TCodMdl*> CodiciDelleRighe(const TLinguettaTemporanea& lin, const std::vector<int>& righe);
    // Where the code of row riga stands among all of lin's codes, those no
    // open list knows (which show no row) included; -1 for no such row.
    static int PosizioneDellaRiga(const TLinguettaTemporanea& lin, int riga);

    TGestore* m_Gestore = nullptr;
    TCodMdl* m_CodMdl = nullptr;
    std::int32_t m_Selezionata = -1;
    std::int32_t m_LastSelected = -1;
    bool m_Dragging = false;
    bool m_ModificataStrutturaCartella = false;
    bool m_VistaImmagini = false;
    std::string m_Caption;
    std::string m_Stato;
};

}  // namespace sorvi
