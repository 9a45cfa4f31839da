// What the code search window does: searches the tab tree of a manager by a
// mask on the code or on the description and answers the codes chosen.
// Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ImmagineRGBA.h"

namespace sorvi {

class TGestore;

// One code found.
struct RigaRicerca {
    std::string codice;
    std::string descrizione;
    std::int32_t idLinguetta = -1;  // the tab it was found in
    std::int32_t idListino = -1;    // its list
};

// The search on one manager, which must outlive it.
class TRicercaCodiciLogica {
public:
    explicit TRicercaCodiciLogica(TGestore& gestore) : m_Gestore(&gestore) {}

    // The edit's text, the choice ("Descrizione" when true, else "Codice")
    // and the image of the edit's right button: 0 searches the text anywhere
    // (the mask enclosed in "*"), 1 the mask as written.
    std::string Testo;
    bool SuDescrizione = false;
    int ImmagineBottone = 0;

    // The right button was clicked: 0 becomes 1 and 1 becomes 0.
    void CambiaModo() { ImmagineBottone = ImmagineBottone == 0 ? 1 : 0; }
    // The mask searched for Testo.
    std::string Maschera() const;
    // Replaces the rows with the codes matching the mask (FindCodici, within
    // the process's search maximum). Nothing when Testo is empty (answers
    // false). A malformed mask shows "Maschera di ricerca non valida" and
    // leaves no row.
    bool EseguiRicerca();
    const std::vector<RigaRicerca>& Righe() const { return m_Righe; }
    // The picture of row riga's code drawn W x H from its own list; false
    // when there is none.
    bool Immagine(int riga, int W, int H, ImmagineRGBA& bmp) const;
    // "Scegli codici selezionati": appends the codes of rows righe to lista
    // and answers true; with no row, shows "Nessun codice selezionato" and
    // answers false (the window stays open).
    bool Scegli(const std::vector<int>& righe, std::vector<std::string>& lista) const;

private:
    TGestore* m_Gestore;
    std::vector<RigaRicerca> m_Righe;
};

}  // namespace sorvi
