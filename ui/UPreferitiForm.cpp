// The favourites window: widgets bound to TPreferitiLogica.
#include "ui/UPreferitiForm.h"
#include "ui/TestoQt.h"
#include "ui/URicercaCodici.h"
#include "ui/DialoghiQt.h"
#include "ui/FineQt.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/Host.h"
#include "ui/ImageDBWidget.h"
#include "foundation/UnitTraduciMdb.h"
#include "ui/PosizioneForm.h"
#include "ui/TraduciForm.h"
#include "platform/Dialoghi.h"

namespace sorvi {

namespace {


// Folder ids sit on the nodes of TVLinguette, each holding its id as an int.
constexpr int RuoloId = Qt::UserRole;     // a folder's id, on its node
// This is the same role value as RuoloId, which works because folder nodes and code items live in
// different views. It holds the item's index in the logic's Righe().
constexpr int RuoloRiga = Qt::UserRole;   // a code's row, on its item
// The side in pixels of the pictures in the picture view, used both as the icon size and as the
// size asked of the logic.
constexpr int LatoImmagine = 100;

// The action is parented to the window, so it is freed with it and TraduciForm finds it among the
// window's children.
QAction* Azione(QWidget* padre, const char* nome, const char* testo) {
    auto* a = new QAction(testo, padre);
    a->setObjectName(nome);
    return a;
}

// A tool bar whose buttons go two to a row, each as wide as half the bar:
// at the window's fixed size all four show whole, none behind an overflow menu.
QWidget* BarraPulsanti(QWidget* padre, const char* nome, std::initializer_list<QAction*> azioni) {
    auto* barra = new QWidget(padre);
    barra->setObjectName(nome);
    auto* griglia = new QGridLayout(barra);
    griglia->setContentsMargins(2, 2, 2, 2);
    griglia->setSpacing(2);
    int i = 0;
    for (QAction* a : azioni) {
        auto* b = new QToolButton(barra);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);  // as on a tool bar: the folder tree takes the focus first
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Row i / 2, column i % 2: four actions go to (0,0), (0,1), (1,0), (1,1).
        griglia->addWidget(b, i / 2, i % 2);
        ++i;
    }
    return barra;
}

}  // namespace

TFormPreferiti::TFormPreferiti(QWidget* parent) : QDialog(parent) {
    // The logic opens its code search through this function.
    m_Logica.RicercaCodici = ShowRicercaCodici;
    // TraduciForm uses the object name as the section its texts are looked up under.
    setObjectName(NomeFormPreferiti);
    setWindowTitle("Preferiti");
    setFixedSize(700, 449);

    ASalvaEsci = Azione(this, "ASalvaEsci", "Salva e Esci");
    AAggiungiCartella = Azione(this, "AAggiungiCartella", "Aggiungi Cartella");
    ARinominaCartella = Azione(this, "ARinominaCartella", "Rinomina Cartella");
    AEliminaCartella = Azione(this, "AEliminaCartella", "Elimina Cartella");
    AAggiungiCodice = Azione(this, "AAggiungiCodice", "Aggiungi Codice");
    AEliminaCodice = Azione(this, "AEliminaCodice", "Elimina Codice");
    AImmagini = Azione(this, "AImmagini", "Immagini");
    ACodiciDescrizioni = Azione(this, "ACodiciDescrizioni", "Codici e Descrizioni");

    // Left: the folders.
    auto* PanelLinguette = new QWidget(this);
    PanelLinguette->setObjectName("PanelLinguette");
    PanelLinguette->setFixedWidth(315);
    QWidget* barraCartelle = BarraPulsanti(PanelLinguette, "ToolBarLinguette",
                                           {ASalvaEsci, AAggiungiCartella, ARinominaCartella, AEliminaCartella});
    TVLinguette = new QTreeWidget(PanelLinguette);
    TVLinguette->setObjectName("TVLinguette");
    TVLinguette->setHeaderHidden(true);
    TVLinguette->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVLinguette->setSelectionMode(QAbstractItemView::SingleSelection);
    TVLinguette->setContextMenuPolicy(Qt::ActionsContextMenu);
    TVLinguette->addActions({AAggiungiCartella, ARinominaCartella, AEliminaCartella});
    TVLinguette->setAcceptDrops(true);
    TVLinguette->viewport()->setAcceptDrops(true);
    TVLinguette->setDragDropMode(QAbstractItemView::DropOnly);
    // Drag events reach the viewport, not the view, so the filter sits there and eventFilter
    // routes them.
    TVLinguette->viewport()->installEventFilter(this);
    auto* sinistra = new QVBoxLayout(PanelLinguette);
    sinistra->setContentsMargins(0, 0, 0, 0);
    sinistra->addWidget(barraCartelle);
    sinistra->addWidget(TVLinguette);

    // Right: the codes of the selected folder, as rows or as pictures.
    auto* PanelCodici = new QWidget(this);
    PanelCodici->setObjectName("PanelCodici");
    QWidget* barraCodici = BarraPulsanti(PanelCodici, "ToolBarCodici",
                                         {AAggiungiCodice, AEliminaCodice, AImmagini, ACodiciDescrizioni});
    LVCodici = new QTreeWidget(PanelCodici);
    LVCodici->setObjectName("LVCodici");
    LVCodici->setColumnCount(2);
    LVCodici->setHeaderLabels({"Codice", "Descrizione"});
    LVCodici->setColumnWidth(0, 100);
    LVCodici->setColumnWidth(1, 240);
    LVCodici->setRootIsDecorated(false);
    LVImmagini = new QListWidget(PanelCodici);
    LVImmagini->setObjectName("LVImmagini");
    LVImmagini->setViewMode(QListView::IconMode);
    LVImmagini->setIconSize(QSize(LatoImmagine, LatoImmagine));
    LVImmagini->setResizeMode(QListView::Adjust);
    LVImmagini->setWordWrap(true);
    LVImmagini->setMovement(QListView::Static);  // rows are reordered by the logic, not moved freely
    // Both code views get the same settings, so switching page changes only how the rows look.
    for (QAbstractItemView* v : std::initializer_list<QAbstractItemView*>{LVCodici, LVImmagini}) {
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setDragEnabled(true);
        v->setAcceptDrops(true);
        v->viewport()->setAcceptDrops(true);
        v->setDragDropMode(QAbstractItemView::DragDrop);
        // With a copy action the dragging view never removes its own rows after a drop; the
        // filters below decide what a drop does.
        v->setDefaultDropAction(Qt::CopyAction);
        v->setContextMenuPolicy(Qt::ActionsContextMenu);
        v->addActions({AAggiungiCodice, AEliminaCodice, AImmagini, ACodiciDescrizioni});
        v->viewport()->installEventFilter(this);
    }
    m_Pila = new QStackedWidget(PanelCodici);
    m_Pila->addWidget(LVCodici);
    m_Pila->addWidget(LVImmagini);
    auto* destra = new QVBoxLayout(PanelCodici);
    destra->setContentsMargins(0, 0, 0, 0);
    destra->addWidget(barraCodici);
    destra->addWidget(m_Pila);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);

    auto* pannelli = new QHBoxLayout;
    pannelli->addWidget(PanelLinguette);
    pannelli->addWidget(PanelCodici, 1);
    auto* tutto = new QVBoxLayout(this);
    tutto->setContentsMargins(4, 4, 4, 0);
    tutto->addLayout(pannelli, 1);
    tutto->addWidget(StatusBar);

    // This must run after every widget and action exists, since only the children present now are
    // translated.
    TraduciForm(*this);
    // The tool tips are copied from the texts after translation, so they show the translated text.
    for (QAction* a : {ASalvaEsci, AAggiungiCartella, ARinominaCartella, AEliminaCartella, AAggiungiCodice,
                       AEliminaCodice, AImmagini, ACodiciDescrizioni})
        a->setToolTip(a->text());

    connect(ASalvaEsci, &QAction::triggered, this, [this] { accept(); });
    connect(AAggiungiCartella, &QAction::triggered, this, [this] {
        Esegui([this] {
            // An id below 0 means no folder was added. Otherwise the tree is rebuilt and the new
            // folder selected, which also fills its codes.
            const std::int32_t id = m_Logica.AggiungiCartella();
            if (id < 0) return;
            CaricaAlbero();
            SelezionaNodo(id);
        });
    });
    connect(ARinominaCartella, &QAction::triggered, this, [this] {
        Esegui([this] {
            if (m_Logica.RinominaCartella()) CaricaAlbero();
        });
    });
    connect(AEliminaCartella, &QAction::triggered, this, [this] {
        Esegui([this] {
            if (!m_Logica.EliminaCartella()) return;
            // The selected folder may have changed, so the codes are refilled as well.
            CaricaAlbero();  // the ids after the removed folder moved
            RiempiCodici();
        });
    });
    connect(AAggiungiCodice, &QAction::triggered, this, [this] {
        Esegui([this] {
            // Whatever the search added, the list is rebuilt from the logic.
            m_Logica.AggiungiCodici();
            RiempiCodici();
        });
    });
    connect(AEliminaCodice, &QAction::triggered, this, [this] {
        Esegui([this] {
            // Rows are taken before the logic changes anything; an empty selection does nothing.
            const std::vector<int> righe = RigheSelezionate();
            if (righe.empty()) return;
            m_Logica.EliminaCodici(righe);
            RiempiCodici();
        });
    });
    connect(AImmagini, &QAction::triggered, this, [this] {
        Esegui([this] {
            // Only the flag changes; RiempiCodici picks the page from VistaImmagini.
            m_Logica.SettaVistaImmagini(true);
            RiempiCodici();
        });
    });
    connect(ACodiciDescrizioni, &QAction::triggered, this, [this] {
        Esegui([this] {
            m_Logica.SettaVistaImmagini(false);
            RiempiCodici();
        });
    });
    connect(TVLinguette, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* nodo) {
        // While the tree is rebuilt or selected from code the logic already knows the selection,
        // so the signal must not reach it.
        if (m_Riempiendo) return;
        Esegui([this, nodo] {
            m_Logica.Seleziona(IdNodo(nodo));
            RiempiCodici();
        });
    });
    connect(TVLinguette, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* nodo) {
        Esegui([this, nodo] {
            // The logic decides what a double-click means; true closes the window as accepted.
            if (m_Logica.DoppioClic(IdNodo(nodo))) accept();
        });
    });
    // The actions start matching the logic before Init, with no folder selected.
    AggiornaAzioni();
}

TFormPreferiti::~TFormPreferiti() {
    // The children go after this class's members: nothing of theirs may reach back.
    for (QWidget* w : std::initializer_list<QWidget*>{TVLinguette, LVCodici, LVImmagini}) {
        // Otherwise a signal or drag event sent while the views are torn down would reach lambdas
        // and filters that use members already destroyed.
        w->disconnect(this);
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) v->viewport()->removeEventFilter(this);
    }
}

void TFormPreferiti::DimenticaGestore() {
    // The views are cleared under m_Riempiendo, so the signals fired by clearing never call into
    // the logic.
    m_Logica.Dimentica();
    // The rows point at codes of the manager that goes.
    m_Riempiendo = true;
    TVLinguette->clear();
    LVCodici->clear();
    LVImmagini->clear();
    m_Riempiendo = false;
    // reject goes through done, which still calls m_Logica.Chiudi while the window is visible.
    if (isVisible()) reject();
}

void TFormPreferiti::Init(TGestore& Gestore, TCodMdl* cm) {
    // The error of an earlier run is dropped, so RilanciaErrore reports only this run's error.
    m_Errore = nullptr;
    m_Logica.Init(Gestore, cm);
    // While a code waits a double-click chooses its folder: a refused one
    // must not fold or unfold the tree as well.
    TVLinguette->setExpandsOnDoubleClick(!cm);
    setWindowTitle(Q(m_Logica.Caption()));
    StatusBar->showMessage(Q(m_Logica.Stato()));
    CaricaAlbero();
    // The last folder shown is selected again when the logic has one (0 or above). RiempiCodici
    // then fills the list even when none was selected.
    const std::int32_t ultima = m_Logica.UltimaMostrata();
    if (ultima >= 0) SelezionaNodo(ultima);
    RiempiCodici();
}

void TFormPreferiti::RilanciaErrore() {
    // The exchange clears the stored error, so it is rethrown at most once.
    if (std::exception_ptr e = std::exchange(m_Errore, nullptr)) std::rethrow_exception(e);
}

void TFormPreferiti::CaricaAlbero() {
    m_Riempiendo = true;
    TVLinguette->clear();
    const QIcon conFiglie = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon senzaFiglie = style()->standardIcon(QStyle::SP_DirIcon);
    std::vector<QTreeWidgetItem*> nodi;
    for (const NodoPreferito& n : m_Logica.CaricaAlbero()) {
        // idPadre is read as the position of an earlier node in this list, so each parent must
        // come before its children. An idPadre of -1, or one not yet reached, puts the node at the
        // top level; idPadre 0 puts it under the first node.
        QTreeWidgetItem* padre = n.idPadre >= 0 && static_cast<std::size_t>(n.idPadre) < nodi.size()
                                     ? nodi[static_cast<std::size_t>(n.idPadre)]
                                     : nullptr;
        auto* nodo = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(TVLinguette);
        nodo->setText(0, Q(n.nome));
        nodo->setData(0, RuoloId, n.id);
        // immagine 1 gets the open folder icon; any other value gets the closed one.
        nodo->setIcon(0, n.immagine == 1 ? conFiglie : senzaFiglie);
        nodi.push_back(nodo);
    }
    TVLinguette->expandAll();
    // The selection is restored while m_Riempiendo is still set, so the logic is not told again.
    if (QTreeWidgetItem* n = TrovaNodo(m_Logica.Selezionata())) TVLinguette->setCurrentItem(n);
    m_Riempiendo = false;
    AggiornaAzioni();
}

void TFormPreferiti::RiempiCodici() {
    m_Riempiendo = true;
    LVCodici->clear();
    LVImmagini->clear();
    const bool immagini = m_Logica.VistaImmagini();
    // The cast gives both branches of the conditional the same pointer type.
    m_Pila->setCurrentWidget(immagini ? static_cast<QWidget*>(LVImmagini) : LVCodici);
    int riga = 0;
    for (const RigaPreferito& r : m_Logica.Righe()) {
        if (immagini) {
            auto* item = new QListWidgetItem(Q(r.didascalia), LVImmagini);
            // riga is the index in Righe() in both views, which is how RigheSelezionate maps a
            // selection back to the logic's rows.
            item->setData(RuoloRiga, riga);
            ImmagineRGBA bmp;
            // The picture is asked at 100 x 100; when the logic returns false the item has no
            // icon.
            if (m_Logica.Immagine(*r.codice, LatoImmagine, LatoImmagine, bmp))
                item->setIcon(QIcon(QPixmap::fromImage(InQImage(bmp))));
        } else {
            auto* item = new QTreeWidgetItem(LVCodici, {Q(r.didascalia), Q(r.descrizione)});
            item->setData(0, RuoloRiga, riga);
        }
        ++riga;
    }
    m_Riempiendo = false;
    AggiornaAzioni();
}

QTreeWidgetItem* TFormPreferiti::TrovaNodo(std::int32_t id) const {
    if (id < 0) return nullptr;
    // A depth-first walk over every node; the first one holding the id wins.
    for (QTreeWidgetItemIterator it(TVLinguette); *it; ++it)
        if ((*it)->data(0, RuoloId).toInt() == id) return *it;
    return nullptr;
}

std::int32_t TFormPreferiti::IdNodo(const QTreeWidgetItem* nodo) const {
    // A missing node gives -1, the same "none" that the negative ids mean elsewhere.
    return nodo ? nodo->data(0, RuoloId).toInt() : -1;
}

void TFormPreferiti::SelezionaNodo(std::int32_t id) {
    QTreeWidgetItem* n = TrovaNodo(id);
    if (!n) return;
    // The flag keeps the selection signal away from the logic, which is then told directly, and
    // the codes are filled once.
    m_Riempiendo = true;
    TVLinguette->scrollToItem(n);
    TVLinguette->setCurrentItem(n);
    m_Riempiendo = false;
    m_Logica.Seleziona(id);
    RiempiCodici();
}

std::vector<int> TFormPreferiti::RigheSelezionate() const {
    std::vector<int> righe;
    if (m_Logica.VistaImmagini()) {
        for (const QListWidgetItem* i : LVImmagini->selectedItems()) righe.push_back(i->data(RuoloRiga).toInt());
    } else {
        for (const QTreeWidgetItem* i : LVCodici->selectedItems()) righe.push_back(i->data(0, RuoloRiga).toInt());
    }
    // Sorted whatever the click order: picking rows 5 then 2 gives {2, 5}.
    std::sort(righe.begin(), righe.end());
    return righe;
}

void TFormPreferiti::AggiornaAzioni() {
    // Adding a folder or a code, and deleting codes, need a selected folder. Renaming and deleting
    // a folder are asked of the logic. The two view actions are never disabled.
    const bool cartella = m_Logica.Selezionata() >= 0;
    AAggiungiCartella->setEnabled(cartella);
    ARinominaCartella->setEnabled(m_Logica.PuoRinominare());
    AEliminaCartella->setEnabled(m_Logica.PuoEliminare());
    AAggiungiCodice->setEnabled(cartella);
    AEliminaCodice->setEnabled(cartella);
}

// Every action runs through here, so an exception becomes an error box instead of leaving the Qt
// slot. The actions are updated either way.
void TFormPreferiti::Esegui(const std::function<void()>& azione) {
    try {
        azione();
    } catch (...) {
        MostraErrore(std::current_exception());
    }
    AggiornaAzioni();
}

void TFormPreferiti::MostraErrore(const std::exception_ptr& errore, const std::string& premessa) {
    // A "?" stays when the exception is not a std::exception.
    std::string testo = "?";
    try {
        std::rethrow_exception(errore);
    } catch (const std::exception& e) {
        testo = e.what();
    } catch (...) {
    }
    // The prefix is translated under the window's section and put before the message, such as
    // "Preferiti non salvati: " followed by what().
    if (!premessa.empty()) testo = TraduciTesto(NomeFormPreferiti, premessa) + ": " + testo;
    Dialoghi().Messaggio(TitoloProdotto, testo, IconaDialogo::Errore, Pulsanti::Ok);
}

void TFormPreferiti::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // This runs after the base show event, before the window reaches the screen, so it appears
    // centred and inside the screen.
    TieniNelloSchermo(*this, Centro::Schermo);
}

void TFormPreferiti::done(int r) {
    // While the window is visible, the result of Chiudi replaces r, so a refused close ends as
    // Rejected even after Accept.
    bool ok = r == QDialog::Accepted;
    // Only a showing window is being hidden: a second close runs nothing again.
    if (isVisible()) {
        try {
            ok = m_Logica.Chiudi();
        } catch (...) {
            ok = false;
            // Kept for RilanciaErrore, which ApriPreferiti calls once exec returns.
            m_Errore = std::current_exception();
            // The caller logs it; the user, whose changes were not saved, is told here.
            MostraErrore(m_Errore, "Preferiti non salvati");
        }
    }
    QDialog::done(ok ? QDialog::Accepted : QDialog::Rejected);
}

// ---- Dragging codes: onto a folder, or within the list to reorder ---------------------------

bool TFormPreferiti::eventFilter(QObject* oggetto, QEvent* evento) {
    // Only the three drag events are handled here; every other event goes to the base class.
    switch (evento->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return QDialog::eventFilter(oggetto, evento);
    }
    if (oggetto == TVLinguette->viewport()) return FiltroAlbero(evento);
    if (oggetto == LVCodici->viewport()) return FiltroCodici(LVCodici, evento);
    if (oggetto == LVImmagini->viewport()) return FiltroCodici(LVImmagini, evento);
    return QDialog::eventFilter(oggetto, evento);
}

bool TFormPreferiti::FiltroAlbero(QEvent* evento) {
    auto* e = static_cast<QDropEvent*>(evento);
    // Only rows dragged from this window's code views may land on a folder. Other drags are
    // ignored, and returning true keeps the tree's own drop handling out.
    const bool dalleRighe = e->source() == LVCodici || e->source() == LVImmagini;
    if (!dalleRighe) {
        e->ignore();
        return true;
    }
    // Copy as far as the dragging view knows: the logic moves the codes itself.
    e->setDropAction(Qt::CopyAction);
    // Entering starts the logic's drag and is accepted with no target; the target is checked from
    // the first move on.
    if (evento->type() == QEvent::DragEnter) {
        m_Logica.IniziaTrascinamento();
        e->accept();
        return true;
    }
    // This is the folder under the pointer, or -1 over empty space, and the logic judges either
    // one.
    const std::int32_t id = IdNodo(TVLinguette->itemAt(e->position().toPoint()));
    if (evento->type() == QEvent::DragMove) {
        if (m_Logica.PuoRilasciareSu(id))
            e->accept();
        else
            e->ignore();
        return true;
    }
    e->accept();
    // The dragged rows are the selection of the view now in use.
    const std::vector<int> righe = RigheSelezionate();
    // Ctrl held at the drop is passed to the logic as a copy.
    const bool copia = e->modifiers().testFlag(Qt::ControlModifier);
    Esegui([this, id, righe, copia] {
        // After a successful drop the target folder is selected and its codes are shown.
        if (m_Logica.Rilascia(id, righe, copia)) SelezionaNodo(id);
    });
    return true;
}

bool TFormPreferiti::FiltroCodici(QWidget* vista, QEvent* evento) {
    auto* e = static_cast<QDropEvent*>(evento);
    // Only a drag inside the same view reorders; one from the other view or from outside is
    // refused.
    if (e->source() != vista) {
        e->ignore();
        return true;
    }
    e->setDropAction(Qt::CopyAction);
    // Entering and moving are accepted anywhere in the view; only the drop acts.
    if (evento->type() != QEvent::Drop) {
        e->accept();
        return true;
    }
    e->accept();
    const QPoint punto = e->position().toPoint();
    // Stays -1 when the rows are dropped on empty space, and goes to Riordina as it is.
    int destinazione = -1;
    if (vista == LVCodici) {
        if (const QTreeWidgetItem* i = LVCodici->itemAt(punto)) destinazione = i->data(0, RuoloRiga).toInt();
    } else if (const QListWidgetItem* i = LVImmagini->itemAt(punto)) {
        destinazione = i->data(RuoloRiga).toInt();
    }
    const std::vector<int> righe = RigheSelezionate();
    Esegui([this, righe, destinazione] {
        // nuova is a row of the refilled list that becomes current; below 0 nothing is refilled.
        const int nuova = m_Logica.Riordina(righe, destinazione);
        if (nuova < 0) return;
        RiempiCodici();
        if (m_Logica.VistaImmagini())
            LVImmagini->setCurrentRow(nuova);
        else
            LVCodici->setCurrentItem(LVCodici->topLevelItem(nuova));
    });
    return true;
}

// ---- Entry points ---------------------------------------------------------------------------------

namespace {

// The QPointer turns null when the window is destroyed, also with its parent, so the next
// ApriPreferiti builds a new one.
QPointer<TFormPreferiti>& Globale() {
    static QPointer<TFormPreferiti> form;
    return form;
}

void ApriPreferiti(TGestore& Gestore, TCodMdl* cm) {
    if (!PuoMostrare("Preferiti")) return;
    QPointer<TFormPreferiti>& form = Globale();
    if (!form) {
        // The host's main window is a parent only when it is one of this
        // process's Qt windows.
        QWidget* padre = QWidget::find(reinterpret_cast<WId>(FinestraPrincipale()));
        form = new TFormPreferiti(padre);  // freed by LiberaPreferitiGlobale, or with its parent
        RegistraFinestraProcesso(&LiberaPreferitiGlobale);
    }
    // A call while the window is already showing does nothing, so exec is never nested.
    if (form->isVisible()) return;
    form->Init(Gestore, cm);
    // exec blocks in its own event loop until done runs.
    form->exec();
    // form is checked again because the window may have been destroyed during exec. Any error that
    // done stored is rethrown to the caller.
    if (form) form->RilanciaErrore();
}

}  // namespace

void MostraPreferiti(TGestore& Gestore) { ApriPreferiti(Gestore, nullptr); }

void AggiungiAiPreferiti(TGestore& Gestore, const std::string& codice) {
    // A code that CercaCodici does not find opens nothing.
    if (TCodMdl* cm = Gestore.CercaCodice(codice, false)) ApriPreferiti(Gestore, cm);
}

TFormPreferiti* PreferitiGlobale() { return Globale().data(); }

void DimenticaGestorePreferiti(const TGestore& Gestore) {
    // Only the window bound to this very manager forgets it.
    if (TFormPreferiti* f = Globale().data(); f && f->Logica().Gestore() == &Gestore) f->DimenticaGestore();
}

void LiberaPreferitiGlobale() {
    QPointer<TFormPreferiti>& form = Globale();
    // With no window, nothing is left to free.
    if (!form) return;
    // Once the process is exiting Qt may be gone: the window goes with the process.
    if (!QtUsabile()) {
        LasciaAllaFine(form.data());
        // Cleared, so later calls find no window.
        form = nullptr;
        return;
    }
    // A window of this library must not outlive it, whoever its Qt parent is.
    delete form.data();
}

}  // namespace sorvi
