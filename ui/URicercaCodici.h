// The code search window "Ricerca Codici": the user searches the tab tree of
// a manager by a mask on the code or on the description and chooses codes
// from the result; the favourites window uses it to pick codes.
//
// TRicercaCodiciLogica searches and answers the rows; the Qt window
// TFormRicercaCodici binds its edit, choice, result list and picture to it.
// One window per search. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "foundation/ImmagineRGBA.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QAction;
class QTreeWidget;

namespace sorvi {

class TGestore;

// The window's name: its texts are translated under it.
inline constexpr char NomeFormRicercaCodici[] = "FormRicercaCodici";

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

// "Ricerca Codici": "Ricerca per" with the choice CBRicerca, the edit EdRCod
// with its right button, the button BTRicerca, the result list LVCodici
// ("Codice" 150, "Descrizione" 250, several rows selectable, context menu
// "Seleziona tutti" / "Deseleziona tutti"), the picture Image1 of the focused
// selected row, and the buttons "Scegli codici selezionati" (OK) and
// "Annulla".
class TFormRicercaCodici : public QDialog {
    Q_OBJECT
public:
    explicit TFormRicercaCodici(TGestore& gestore, QWidget* parent = nullptr);
    ~TFormRicercaCodici() override;

    TRicercaCodiciLogica& Logica() { return m_Logica; }
    // The codes chosen with OK (empty until then).
    const std::vector<std::string>& Scelti() const { return m_Scelti; }

    // Searches with the edit's text and choice and shows the rows.
    void EseguiRicerca();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void RiempiCodici();
    void MostraImmagine();
    void AggiornaBottone();
    void Scegli();
    std::vector<int> RigheSelezionate() const;

    TRicercaCodiciLogica m_Logica;
    std::vector<std::string> m_Scelti;
    bool m_RiempendoCodici = false;

    QComboBox* CBRicerca;
    QLineEdit* EdRCod;
    QAction* m_Bottone;
    QTreeWidget* LVCodici;
    QLabel* Image1;
};

// Shows the search window modally over the active window; when it is closed
// with OK appends the codes of the selected rows to lista. Answers lista's size.
std::int32_t ShowRicercaCodici(TGestore& gestore, std::vector<std::string>& lista);

}  // namespace sorvi
