// The label trees, codes, labels, filters and characteristics registry of
// the editor as one page of widgets bound to the plain classes
// TAlberoLinguette, TEtichettatura and TAnagrafica. It stands alone until the
// editor window takes its areas.
#pragma once

#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/ULingueMot.h"
#include "ui/editor/Anagrafica.h"
#include "ui/editor/Etichettatura.h"

class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QAction;
class QMenu;

namespace sorvi {

namespace editor {
class TContestoEditor;
class TFormEdit;
}  // namespace editor

// Makes every new editor window carry these pages (once per process, before the first window).
void RegistraPagineEtichette();

// A tree that hands drops to its owner (the source widget and the target item).
class AlberoDrop : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    std::function<bool(QWidget* sorgente)> accetta;
    std::function<void(QWidget* sorgente, QTreeWidgetItem* bersaglio)> rilascia;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

class TEditorEtichette : public QWidget {
    Q_OBJECT
public:
    explicit TEditorEtichette(QWidget* parent = nullptr);
    ~TEditorEtichette() override;

    // The list to show: the main list, and the auxiliary one when auxPrefisso is not empty.
    void Apri(TBraskConnection& db, int versione, int idPrimaria, const std::string& fileCache,
              const std::string& auxPrefisso = {}, int auxIdPrimaria = 0);
    // Moves the widgets into the editor window's areas (label trees, "Filtri",
    // "Etichette", "Etichette Generici", "Anagrafica Caratteristiche") and
    // binds them to its active list, codes list and notifications; this
    // object stays hidden as a child of the window.
    void InserisciIn(editor::TFormEdit& form);

    // "Ricarica": the registry and both label trees.
    void Ricarica();
    // The registry's "Ricarica".
    void RicaricaCaratt();

    // Widgets, for the window that hosts these areas and for tests.
    AlberoDrop* TVMain() const { return tv_[0]; }
    AlberoDrop* TVAux() const { return tv_[1]; }
    QTreeWidget* LVCodici() const { return lvCodici_; }
    AlberoDrop* LVLingCodice() const { return lvLing_; }
    AlberoDrop* LBEtGenerici() const { return lbGen_; }
    QTreeWidget* TVFiltri() const { return tvFiltri_; }
    AlberoDrop* TVCaratts() const { return tvCaratts_; }
    QTableWidget* LVLingue() const { return lvLingue_; }
    QTabWidget* PagesCodiciFiltri() const { return pagine_; }
    QWidget* PaginaAnagrafica() const { return anagrafica_; }
    QMenu* MenuAlbero() const { return menuAlbero_; }
    QMenu* MenuCaratt() const { return menuCaratt_; }

    // Index of the active list (0 main, 1 auxiliary).
    int Attivo() const { return attivo_; }
    const ListinoEditor* Listino(int i = -1) const;
    // The codes chosen in the codes list in list order, and the current one (the first).
    std::vector<std::string> CodiciScelti() const;
    std::string CodiceAttuale() const;
    // Handlers, reachable by tests as the menus and drops reach them.
    void CaricaCodiciLinguetta(QTreeWidgetItem* nodo);
    void CaricaEtichette();
    // Makes list indice active; ricarica (the tree got the focus) also lists its chosen tab.
    void SettaListinoAttivo(int indice, bool ricarica = false);
    void RilasciaSuEtichette(QWidget* sorgente);
    void ContaCodici();
    // "Evidenzia cartelle nascoste": flags the active tree's nodes that the
    // host's most recent container hides; nothing without a container.
    void EvidenziaNascoste();
    void EsportaXls();
    void NuovoValore();
    void EliminaAnagrafica();
    void AggiungiSecondaria();
    void AggiungiFiltro();
    void AggiungiValoreAiCodici();
    void MostraLingue();
    void MostraAttributi();
    // Selects the registry node of that kind and id and expands its parent.
    void SelezionaNodoAnagrafica(int tipo, std::int32_t id);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void CaricaAlbero(int indice);
    // A tab chosen in a label tree: its codes or filters (when carica) and its registry node.
    void SceltaLinguetta(QTreeWidgetItem* it, bool carica);
    // The label tree as plain nodes, and their texts put back.
    static std::vector<NodoAlbero> DaWidget(QTreeWidgetItem* padre);
    static void AlWidget(QTreeWidgetItem* padre, const std::vector<NodoAlbero>& nodi);
    // Reloads the languages; shows and captions the translation rows by them.
    void AggiornaRigheLingue(int versione);
    void Riempi(QTreeWidget* albero, QTreeWidgetItem* padre, const std::vector<NodoAlbero>& nodi);
    NodoScelto Scelto(QTreeWidget* albero) const;
    static NodoScelto NodoDi(QTreeWidgetItem* it);
    std::vector<std::int32_t> ValoriSopra(QTreeWidgetItem* it) const;
    void RiempiNodoAlbero(QTreeWidgetItem* it);
    void CaricaFiltri(QTreeWidgetItem* nodo);
    void SceltaAnagrafica();
    void SalvaTraduzioni(QTableWidgetItem* cella);
    void CostruisciMenu();
    QColor Colore() const;
    // The active list's database and prefix, as one text; empty without a list.
    std::string IdentitaListino() const;
    // The lists and the registry take the active list's colour.
    void Colora();

    // The tab chosen: its codes (through the editor window when hosted) or its filters.
    bool FiltriVisibili() const;
    void SvuotaTutto();

    editor::TContestoEditor* ctx_ = nullptr;  // the editor window when hosted
    editor::TFormEdit* form_ = nullptr;
    TBraskConnection* db_ = nullptr;
    std::vector<std::unique_ptr<ListinoEditor>> liste_;
    int attivo_ = 0;
    OpzioniAlbero opzioni_;
    bool mostraIdAnag_ = false;
    bool aggCompostiAlClick_ = true;
    bool ricaricando_ = false, riempiendo_ = false, riempiendoCodici_ = false, riempiendoLing_ = false,
         riempiendoTrad_ = false;
    std::unique_ptr<TEtichettatura> etichette_;  // keeps the copied labels across codes
    std::vector<std::int32_t> copiate_;
    std::string copiateDa_;  // the list the copied values belong to (IdentitaListino)
    TLingue lingue_;

    AlberoDrop* tv_[2];
    QTreeWidget* lvCodici_;
    AlberoDrop* lvLing_;
    AlberoDrop* lbGen_;
    QTreeWidget* tvFiltri_;
    AlberoDrop* tvCaratts_;
    QTableWidget* lvLingue_;
    QTabWidget* pagine_;
    QWidget* anagrafica_;
    QMenu* menuAlbero_;
    QMenu* menuCaratt_;
    QMenu* menuLing_;
    QMenu* menuFiltri_;
};

}  // namespace sorvi
