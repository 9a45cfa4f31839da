// The favourites window "Preferiti": the user arranges the favourite folders
// of a tab manager (add, rename, delete), puts codes into them (from the code
// search window, by dragging rows between folders, or the one code the host
// asked to place) and orders them. Closing it places a waiting code, saves the
// favourites to their default file and, when folders were added, renamed or
// deleted, tells the host (event 4).
//
// TPreferitiLogica (browser/PreferitiLogica.h) does all of that on the
// manager's favourites and asks its questions through TDialoghi; the Qt
// window TFormPreferiti binds its tree and code list to it. One window serves the process (PreferitiGlobale) and is
// kept between openings. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "browser/PreferitiLogica.h"

class QAction;
class QLabel;
class QListWidget;
class QStackedWidget;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace sorvi {

// ---- The window ---------------------------------------------------------------------

// "Preferiti", 700 x 449, fixed size, centred on the screen. Left: the tool
// bar "Salva e Esci", "Aggiungi Cartella", "Rinomina Cartella", "Elimina
// Cartella" and the folder tree TVLinguette; right: "Aggiungi Codice",
// "Elimina Codice", "Immagini", "Codici e Descrizioni" and the code list
// LVCodici (rows "Codice" / "Descrizione", or large pictures LVImmagini).
// Each bar holds its buttons two to a row, so all show at the fixed size.
// Whenever it is hidden it runs TPreferitiLogica::Chiudi, whose result
// becomes the dialog's (Accepted when OK); what Chiudi throws is shown and
// kept for the caller (RilanciaErrore).
class TFormPreferiti : public QDialog {
    Q_OBJECT
public:
    explicit TFormPreferiti(QWidget* parent = nullptr);
    ~TFormPreferiti() override;

    TPreferitiLogica& Logica() { return m_Logica; }
    // Starts an opening (TPreferitiLogica::Init) and shows the folders,
    // selecting the last one shown when it is still there.
    void Init(TGestore& Gestore, TCodMdl* cm);
    // What Chiudi threw at the last hiding, thrown again once (then forgotten).
    void RilanciaErrore();
    // The manager is being freed: the window forgets it, empties its lists
    // and closes without saving anything into it.
    void DimenticaGestore();

    // Refills the tree / the code list from the logic.
    void CaricaAlbero();
    void RiempiCodici();

    // Hides the window after TPreferitiLogica::Chiudi; r is replaced by its result.
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    QTreeWidgetItem* TrovaNodo(std::int32_t id) const;
    std::int32_t IdNodo(const QTreeWidgetItem* nodo) const;
    void SelezionaNodo(std::int32_t id);
    std::vector<int> RigheSelezionate() const;
    void AggiornaAzioni();
    bool FiltroAlbero(QEvent* evento);
    bool FiltroCodici(QWidget* vista, QEvent* evento);
    // Runs a user action: what it throws is shown, never passed to Qt.
    void Esegui(const std::function<void()>& azione);
    // Shows what was thrown, after premessa (translated) when there is one.
    void MostraErrore(const std::exception_ptr& errore, const std::string& premessa = {});

    TPreferitiLogica m_Logica;
    std::exception_ptr m_Errore;
    bool m_Riempiendo = false;

    QTreeWidget* TVLinguette;
    QStackedWidget* m_Pila;
    QTreeWidget* LVCodici;
    QListWidget* LVImmagini;
    QStatusBar* StatusBar;
    QAction* ASalvaEsci;
    QAction* AAggiungiCartella;
    QAction* ARinominaCartella;
    QAction* AEliminaCartella;
    QAction* AAggiungiCodice;
    QAction* AEliminaCodice;
    QAction* AImmagini;
    QAction* ACodiciDescrizioni;
};

// ---- Entry points -----------------------------------------------------------------------

// Opens the favourites window modally to edit the manager's folders (made on
// first use, parented to the host's main window when that is a Qt window);
// nothing when it is already showing. What saving on closing throws reaches
// the caller once the window is closed.
void MostraPreferiti(TGestore& Gestore);
// The same, to place the code codice (looked up in the tree's tabs); nothing
// when the code is not found.
void AggiungiAiPreferiti(TGestore& Gestore, const std::string& codice);
// The process's favourites window; nil before the first opening.
TFormPreferiti* PreferitiGlobale();
// Frees the favourites window (unload; tests). The next opening makes a new one.
void LiberaPreferitiGlobale();
// Called by the owner of a manager just before freeing it: the favourites
// window, when it works on that manager, forgets it (TFormPreferiti::DimenticaGestore).
void DimenticaGestorePreferiti(const TGestore& Gestore);

}  // namespace sorvi
