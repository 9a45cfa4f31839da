// The pictures page and the objects page of the editor.
#include "ui/editor/PagineImmagini.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/ImageDBWidget.h"
#include "ui/TestoQt.h"
#include "ui/Ingrands.h"
#include "foundation/UnitTraduciMdb.h"
#include "ui/EntrataFinestra.h"
#include "ui/editor/ImmaginiEditor.h"

namespace sorvi {

namespace {

// Returns the text translated under the "FormEdit" section, as a QString for the widgets.
QString Form(const char* testo) { return QString::fromStdString(TraduciTesto("FormEdit", testo)); }

// InstantPopup makes a click anywhere on the button open its menu at once, so the button has no
// action of its own.
QToolButton* PulsanteMenu(const QString& testo, QMenu* menu, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(testo);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    return b;
}

}  // namespace

// With no box given, the page builds a 200x200 frame holding its own TImageDBWidget. In that case
// cornice is non-null, and that is what later picks the layout with the frame and the menu
// buttons. With a box given, the page holds only the versions list.
TPaginaImmagini::TPaginaImmagini(FornitoreImmagini logica, TImageDBWidget* riquadro, QWidget* parent)
    : QWidget(parent), logica_(std::move(logica)), riquadro_(riquadro) {
    QWidget* cornice = nullptr;
    if (!riquadro_) {
        cornice = new QWidget(this);
        cornice->setObjectName("Image");
        cornice->setFixedSize(200, 200);
        riquadro_ = new TImageDBWidget(cornice);
        riquadro_->Modello().SetBounds(0, 0, 200, 200);
        // RicordaLimiti runs after SetBounds, so the limits it remembers are the 200x200 ones.
        riquadro_->Modello().RicordaLimiti();
        riquadro_->Modello().SetStretch(true);
    }
    // A picture is fitted into the box's layout bounds: they must be known.
    if (riquadro_->Modello().OrigWidth == 0) riquadro_->Modello().RicordaLimiti();
    // The filter sees the box's mouse presses and releases, which drive the enlargement in
    // eventFilter.
    riquadro_->installEventFilter(this);

    // The menus must exist before the buttons below, because PulsanteMenu stores the menuImmagine_
    // and menuScheda_ pointers as they are at that moment.
    CreaMenuImmagine();
    CreaMenuScheda();
    versioni_ = new QListWidget(this);
    versioni_->setObjectName("LVImmaginiVersione");
    versioni_->setViewMode(QListView::IconMode);
    versioni_->setIconSize(QSize(LatoMiniatura, LatoMiniatura));
    versioni_->setResizeMode(QListView::Adjust);
    versioni_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request's point is in the list's viewport coordinates; MenuVersioni maps it to global
    // coordinates before opening the menu.
    connect(versioni_, &QListWidget::customContextMenuRequested, this,
            Protetta("FormEdit", [this](const QPoint& p) { MenuVersioni(p); }));

    auto* layout = new QVBoxLayout(this);
    if (cornice) {
        // Standing alone, the page shows its picture box and the menus' buttons.
        auto* pulsanti = new QHBoxLayout;
        pulsanti->addWidget(PulsanteMenu(Form("Immagine"), menuImmagine_, this));
        pulsanti->addWidget(PulsanteMenu(Form("Scheda Tecnica"), menuScheda_, this));
        pulsanti->addStretch();
        auto* sopra = new QHBoxLayout;
        sopra->addWidget(cornice);
        sopra->addLayout(pulsanti, 1);
        layout->addLayout(sopra);
    } else {
        // Sharing the window's box, the page is only the versions list, flush with its tab.
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(versioni_, 1);
}

TPaginaImmagini::TPaginaImmagini(TImmaginiEditor& logica, QWidget* parent)
    : TPaginaImmagini([&logica] { return &logica; }, nullptr, parent) {}

// When FornitoreCodici is set, this overwrites codici_, including codes given to ImpostaCodici, so
// each command acts on the selection as it is at the click. The editor can be nullptr when logica_
// is empty or gives none. Otherwise it is bound to this page's box on every call, so what it shows
// lands here.
TImmaginiEditor* TPaginaImmagini::L() {
    if (FornitoreCodici) codici_ = FornitoreCodici();
    TImmaginiEditor* l = logica_ ? logica_() : nullptr;
    if (l) l->ImpostaRiquadro(&riquadro_->Modello());
    return l;
}

void TPaginaImmagini::CreaMenuImmagine() {
    menuImmagine_ = new QMenu(Form("Immagine"), this);
    // Each item calls L() at trigger time and runs azione only when an editor exists, so with no
    // list open the item does nothing.
    auto voce = [this](const char* testo, auto azione) {
        connect(menuImmagine_->addAction(Form(testo)), &QAction::triggered, this, Protetta("FormEdit", [this, azione] {
            if (TImmaginiEditor* l = L()) azione(*l);
        }));
    };
    voce("Preleva immagine da Stampa Pelmor", [this](TImmaginiEditor& l) {
        l.PrelevaImmagineDaStampa(codici_.corrente, false);
        // The printing fetches bring this page's window back to the front afterwards; the second
        // item differs only by passing true.
        if (window()) window()->activateWindow();
    });
    voce("Preleva immagine da Stampa Pelmor per Html", [this](TImmaginiEditor& l) {
        l.PrelevaImmagineDaStampa(codici_.corrente, true);
        if (window()) window()->activateWindow();
    });
    voce("Preleva immagine da file", [this](TImmaginiEditor& l) { l.PrelevaImmagineDaFile(codici_.corrente); });
    voce("Preleva immagine da Fulgo", [this](TImmaginiEditor& l) { l.PrelevaImmagineDaFulgo(codici_.corrente); });
    voce("Salva immagine su file", [this](TImmaginiEditor& l) { l.SalvaImmagineSuFile(codici_.corrente); });
    voce("Salva in formato PNG", [this](TImmaginiEditor& l) { l.SalvaPng(codici_.corrente); });
    voce("Genera Immagine Html", [this](TImmaginiEditor& l) {
        // Generating and deleting act on every selected code, but only when a current code exists;
        // with an empty current code nothing runs, even with codes selected.
        if (!codici_.corrente.empty()) l.GeneraImmagineHtml(codici_.selezionati);
    });
    voce("Elimina", [this](TImmaginiEditor& l) {
        if (!codici_.corrente.empty()) l.EliminaImmagini(codici_.selezionati);
    });
}

void TPaginaImmagini::CreaMenuScheda() {
    menuScheda_ = new QMenu(Form("Scheda Tecnica"), this);
    auto voce = [this](const char* testo, auto azione) {
        connect(menuScheda_->addAction(Form(testo)), &QAction::triggered, this, Protetta("FormEdit", [this, azione] {
            if (TImmaginiEditor* l = L()) azione(*l);
        }));
    };
    // The sheet commands act on the current code only.
    voce("Inserisci", [this](TImmaginiEditor& l) { l.InserisciScheda(codici_.corrente); });
    voce("Inserisci collegamento", [this](TImmaginiEditor& l) { l.InserisciCollegamento(codici_.corrente); });
    voce("Visualizza", [this](TImmaginiEditor& l) { l.VisualizzaScheda(codici_.corrente); });
    voce("Elimina", [this](TImmaginiEditor& l) { l.EliminaScheda(codici_.corrente); });
}

// L() runs after the assignment and may replace the codes just stored with FornitoreCodici's.
void TPaginaImmagini::ImpostaCodici(CodiciScelti codici) {
    codici_ = std::move(codici);
    if (TImmaginiEditor* l = L()) l->MostraImmagine(codici_.corrente);
    CaricaImmaginiVersione();
}

void TPaginaImmagini::CaricaImmaginiVersione() {
    // The list is cleared first, so an empty code, no editor, or a result that tests false all
    // leave it empty.
    versioni_->clear();
    TImmaginiEditor* l = L();
    if (codici_.corrente.empty() || !l) return;
    const auto righe = l->CaricaImmaginiVersione(codici_.corrente);
    if (!righe) return;
    for (const ImmagineVersione& r : *righe) {
        auto* voce = new QListWidgetItem(QMostrato(r.versione), versioni_);
        // The raw version is kept in UserRole because the shown text goes through QMostrato;
        // MenuVersioni reads this role to name the version to delete.
        voce->setData(Qt::UserRole, QString::fromStdString(r.versione));
        voce->setToolTip(QString::fromStdString(r.versione + " " + r.tipo));
        // A row with an empty thumbnail gets no icon.
        if (!r.miniatura.Vuota()) voce->setIcon(QIcon(QPixmap::fromImage(InQImage(r.miniatura))));
    }
}

void TPaginaImmagini::MenuVersioni(const QPoint& punto) {
    QMenu menu(this);
    QAction* aggiungi = menu.addAction("Aggiungi Immagine");
    QAction* elimina = menu.addAction("Elimina Immagine Selezionata");
    // The item is read before exec, so a delete removes the row that was current when the menu
    // opened.
    QListWidgetItem* voce = versioni_->currentItem();
    elimina->setEnabled(voce != nullptr);
    QAction* scelta = menu.exec(versioni_->viewport()->mapToGlobal(punto));
    // A dismissed menu returns nullptr, which matches neither action; with no editor or no current
    // code, neither choice does anything.
    TImmaginiEditor* l = L();
    if (!l || codici_.corrente.empty()) return;
    // Adding reloads the whole list, while a delete only removes its own row and only when the
    // editor reports success.
    if (scelta == aggiungi && l->AggiungiImmagine(codici_.corrente)) CaricaImmaginiVersione();
    if (scelta == elimina && voce &&
        l->EliminaImmagineVersione(codici_.corrente, voce->data(Qt::UserRole).toString().toStdString()))
        delete voce;
}

// A left press on a box with a picture opens the enlargement at the cursor's global position. A
// left release closes it, whether or not one was open. Other buttons are ignored.
bool TPaginaImmagini::eventFilter(QObject* oggetto, QEvent* evento) {
    const bool premuto = evento->type() == QEvent::MouseButtonPress;
    if (oggetto == riquadro_ && (premuto || evento->type() == QEvent::MouseButtonRelease)) {
        // Both event types checked above are mouse events, so the cast matches the event.
        const auto* mouse = static_cast<QMouseEvent*>(evento);
        if (mouse->button() == Qt::LeftButton) {
            if (!premuto)
                ChiudiIngrandimento();
            else if (!riquadro_->Modello().Picture().Vuota())
                MostraIngrandimento(mouse->globalPosition().toPoint(), riquadro_->Modello().Picture());
        }
    }
    // The base filter returns false, so the box still receives every event.
    return QWidget::eventFilter(oggetto, evento);
}

// ---- Objects -------------------------------------------------------------------------------

TPaginaOggetti::TPaginaOggetti(FornitoreImmagini logica, QWidget* parent)
    : QWidget(parent), logica_(std::move(logica)) {
    // Three read-only columns, one item per row, with several rows selectable at once.
    lista_ = new QTreeWidget(this);
    lista_->setObjectName("LVOggetti");
    lista_->setHeaderLabels({Form("Nome"), Form("Tipo"), Form("KByte")});
    lista_->setColumnWidth(0, 100);
    lista_->setColumnWidth(1, 200);
    lista_->setRootIsDecorated(false);
    lista_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lista_);
}

void TPaginaOggetti::CaricaOggetti(const std::string& codice) {
    // As with the versions, clearing first leaves the list empty for an empty code or when no
    // editor is available.
    lista_->clear();
    TImmaginiEditor* l = logica_ ? logica_() : nullptr;
    if (!l || codice.empty()) return;
    for (const RigaOggetto& r : l->CaricaOggetti(codice))
        new QTreeWidgetItem(lista_, {QMostrato(r.nome), QMostrato(r.tipo),
                                     QString::fromStdString(r.kbyte)});
}

}  // namespace sorvi
