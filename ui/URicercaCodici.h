// The code search window "Ricerca Codici": the user searches the tab tree of
// a manager by a mask on the code or on the description and chooses codes
// from the result; the favourites window uses it to pick codes.
//
// The search itself is TRicercaCodiciLogica (browser/RicercaCodiciLogica.h);
// the Qt window TFormRicercaCodici binds its edit, choice, result list and
// picture to it.
// One window per search. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "browser/RicercaCodiciLogica.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QAction;
class QTreeWidget;

namespace sorvi {

// The window's name: its texts are translated under it.
inline constexpr char NomeFormRicercaCodici[] = "FormRicercaCodici";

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
