/*
 * Builds the labelling editor: the tab trees of a main list and an optional auxiliary one, the
 * codes and their labels, the filters, and the characteristic registry with its translations.
 * Standing alone the widget lays these parts out itself, while InserisciIn moves them into the
 * editor window's areas and takes codes, languages and list changes from it. The active list
 * (attivo_) picks which ListinoEditor every action, colour and registry load uses. Guard flags
 * keep change handlers idle while the program fills a tree. Edits go through TAnagrafica or
 * TEtichettatura, and the affected widget is then loaded again.
 */
#include "ui/editor/EditorEtichette.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/Host.h"
#include "foundation/StrutturaListino.h"
#include "foundation/Utility.h"
#include "platform/Dialoghi.h"
#include "platform/Processi.h"
#include "ui/CursoreAttesa.h"
#include "ui/EntrataFinestra.h"
#include "ui/TestoQt.h"
#include "ui/editor/ContainerRecente.h"
#include "ui/editor/DialoghiListino.h"
#include "ui/editor/FormEdit.h"

namespace sorvi {

namespace {

// The auxiliary list's colour: its tree, and the lists while it is active.
constexpr QRgb ColoreAux = editor::ColoreListinoAux;

// The image of a node by its kind (characteristic, value, group), and the one
// image of every selected node.
QIcon IconaNodo(int tipo) {
    // Each kind's icon gets the open-folder pixmap at 16 and 32 pixels for the Selected mode, so
    // every selected node shows that same image.
    auto icona = [](QStyle::StandardPixmap normale) {
        QStyle* st = QApplication::style();
        QIcon i = st->standardIcon(normale);
        for (const QSize& d : {QSize(16, 16), QSize(32, 32)})
            i.addPixmap(st->standardIcon(QStyle::SP_DirOpenIcon).pixmap(d), QIcon::Selected);
        return i;
    };
    // The icons are built once, on the first call, when the application style already exists;
    // kinds 0 to 2 index them and any other kind gets no icon.
    static const QIcon icone[] = {icona(QStyle::SP_FileDialogDetailedView), icona(QStyle::SP_DirClosedIcon),
                                  icona(QStyle::SP_DriveHDIcon)};
    return tipo >= 0 && tipo < 3 ? icone[tipo] : QIcon();
}

// The labels lists: the active tree's background, with grid lines between cells.
QString StileEtichette(const QColor& sfondo) {
    // %1 takes the colour's #rrggbb name; the item borders draw the grid lines.
    return QString("QTreeWidget { background: %1; } QTreeWidget::item { border-right: 1px solid #d4d4d4; "
                   "border-bottom: 1px solid #d4d4d4; }")
        .arg(sfondo.name());
}

// The section of the editor window's texts: its entries' messages are told in its words.
constexpr char kSezione[] = "FormEdit";

// Every tree item keeps its kind and id in these column-0 roles, and a value under a
// characteristic also keeps that characteristic's id.
constexpr int RuoloTipo = Qt::UserRole, RuoloId = Qt::UserRole + 1, RuoloCaratt = Qt::UserRole + 2;

// Sets a flag for the life of the scope: the change handlers return at once meanwhile.
class Guardia {
public:
    // The previous value is kept and restored on exit, so nested guards on one flag leave it set
    // until the outermost guard ends.
    explicit Guardia(bool& f) : f_(f), prima_(f) { f_ = true; }
    ~Guardia() { f_ = prima_; }
    Guardia(const Guardia&) = delete;
    Guardia& operator=(const Guardia&) = delete;

private:
    bool& f_;
    bool prima_;
};

QTreeWidget* Lista(QWidget* parent, QStringList colonne) {
    auto* l = new QTreeWidget(parent);
    l->setHeaderLabels(colonne);
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return l;
}

}  // namespace

void AlberoDrop::dragEnterEvent(QDragEnterEvent* e) {
    // Only sources that the target's accetta agrees to are taken; without accetta every drag is
    // refused, on entering and on moving alike.
    if (accetta && accetta(qobject_cast<QWidget*>(e->source())))
        e->acceptProposedAction();
    else
        e->ignore();
}

void AlberoDrop::dragMoveEvent(QDragMoveEvent* e) {
    if (accetta && accetta(qobject_cast<QWidget*>(e->source())))
        e->acceptProposedAction();
    else
        e->ignore();
}

void AlberoDrop::dropEvent(QDropEvent* e) {
    if (rilascia)
        EseguiEntrata(kSezione, [&] { rilascia(qobject_cast<QWidget*>(e->source()), itemAt(e->position().toPoint())); });
    // The drop is accepted with no action, so the source never removes its dragged items; the
    // handlers change the list and reload instead.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
}

TEditorEtichette::TEditorEtichette(QWidget* parent) : QWidget(parent) {
    setObjectName("FormEdit");
    // Index 0 is the main list's tree and 1 the auxiliary one's; each handler captures i so it
    // activates its own tree's list.
    for (int i = 0; i < 2; ++i) {
        tv_[i] = new AlberoDrop(this);
        tv_[i]->setObjectName(i ? "TVAux" : "TVMain");
        tv_[i]->setHeaderHidden(true);
        tv_[i]->setDragEnabled(true);
        tv_[i]->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tv_[i], &QTreeWidget::currentItemChanged, this, Protetta(kSezione, [this, i](QTreeWidgetItem* it) {
            // Ignored while a tree is being rebuilt or filled, since clearing and filling move the
            // current item.
            if (ricaricando_ || riempiendo_ || !it) return;
            // Another tab: a changed order of the old one can no longer be saved.
            if (form_) form_->AzioneSalvaOrdinamento()->setEnabled(false);
            SettaListinoAttivo(i);
            // aggCompostiAlClick_ decides whether moving the current item also loads the tab's
            // codes; a double click always loads them.
            SceltaLinguetta(it, aggCompostiAlClick_);
        }));
        connect(tv_[i], &QTreeWidget::itemDoubleClicked, this, Protetta(kSezione, [this, i](QTreeWidgetItem* it) {
            if (ricaricando_ || !it) return;
            SettaListinoAttivo(i);
            SceltaLinguetta(it, true);
        }));
        // Focus entering the tree makes its list active (see eventFilter).
        tv_[i]->installEventFilter(this);
        connect(tv_[i], &QTreeWidget::customContextMenuRequested, this, Protetta(kSezione, [this, i](const QPoint& p) {
            SettaListinoAttivo(i);
            menuAlbero_->popup(tv_[i]->viewport()->mapToGlobal(p));
        }));
    }
    // The auxiliary tree stays hidden until Apri gets a second list.
    tv_[1]->hide();
    tv_[1]->setStyleSheet(QString("QTreeWidget { background: %1; }").arg(QColor(ColoreAux).name()));

    pagine_ = new QTabWidget(this);
    auto* codici = new QWidget(pagine_);
    lvCodici_ = Lista(codici, {"Codice", "Descrizione"});
    lvCodici_->setObjectName("LVCodici");
    lvCodici_->setDragEnabled(true);
    connect(lvCodici_, &QTreeWidget::itemSelectionChanged, this, Protetta(kSezione, [this] {
        // Selecting codes loads the labels of the first selected code, except while the program
        // itself fills the list.
        if (!riempiendoCodici_) CaricaEtichette();
    }));
    auto* etichette = new QTabWidget(codici);
    lvLing_ = new AlberoDrop(etichette);
    lbGen_ = new AlberoDrop(etichette);
    for (AlberoDrop* l : {lvLing_, lbGen_}) {
        l->setHeaderLabels({"Caratt", "Valore"});
        l->setRootIsDecorated(false);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setAcceptDrops(true);
        l->setColumnWidth(0, 100);
        l->header()->setStretchLastSection(false);
        l->setColumnWidth(1, 200);
        l->setStyleSheet(StileEtichette(Qt::white));
    }
    lvLing_->setObjectName("LVLingCodice");
    lbGen_->setObjectName("LBEtGenerici");
    // Labels accept a registry value or a folder of the active tree; a drag from the inactive tree
    // is refused.
    lvLing_->accetta = [this](QWidget* s) { return s == tvCaratts_ || s == tv_[attivo_]; };
    lvLing_->rilascia = [this](QWidget* s, QTreeWidgetItem*) { RilasciaSuEtichette(s); };
    lbGen_->accetta = [this](QWidget* s) { return s == tvCaratts_; };
    // Generic labels accept only registry values, which are added to every selected code.
    lbGen_->rilascia = [this](QWidget* s, QTreeWidgetItem*) {
        if (s != tvCaratts_ || !Listino()) return;
        TEtichettatura(*Listino()).AggiungiGenerici(Scelto(tvCaratts_), CodiciScelti());
        CaricaEtichette();
    };
    connect(lvLing_, &QTreeWidget::currentItemChanged, this, Protetta(kSezione, [this](QTreeWidgetItem* it) {
        if (riempiendoLing_ || !it) return;
        if (it->isSelected()) SelezionaNodoAnagrafica(NodoValore, it->data(0, RuoloId).toInt());
    }));
    etichette->addTab(lvLing_, "Etichette");
    etichette->addTab(lbGen_, "Etichette Generici");
    auto* lc = new QVBoxLayout(codici);
    lc->addWidget(lvCodici_, 3);
    lc->addWidget(etichette, 2);
    tvFiltri_ = new QTreeWidget(pagine_);
    tvFiltri_->setObjectName("TVFiltri");
    tvFiltri_->setHeaderHidden(true);
    tvFiltri_->setContextMenuPolicy(Qt::CustomContextMenu);
    pagine_->addTab(codici, "Codici");
    pagine_->addTab(tvFiltri_, "Filtri");

    anagrafica_ = new QWidget(this);
    auto* titolo = new QLabel("Anagrafica caratteristiche", anagrafica_);
    auto* ricarica = new QPushButton("Ricarica", anagrafica_);
    connect(ricarica, &QPushButton::clicked, this, Protetta(kSezione, [this] { RicaricaCaratt(); }));
    tvCaratts_ = new AlberoDrop(anagrafica_);
    tvCaratts_->setObjectName("TVCaratts");
    tvCaratts_->setHeaderHidden(true);
    tvCaratts_->setDragEnabled(true);
    tvCaratts_->setAcceptDrops(true);
    tvCaratts_->setContextMenuPolicy(Qt::CustomContextMenu);
    tvCaratts_->accetta = [this](QWidget* s) { return s == tvCaratts_; };
    // Reordering in the registry: only a value dropped on another value of the same characteristic
    // moves. The characteristic's values are then reloaded and the moved one is found again by its
    // id and made current.
    tvCaratts_->rilascia = [this](QWidget* s, QTreeWidgetItem* bersaglio) {
        QTreeWidgetItem* mosso = tvCaratts_->currentItem();
        if (s != tvCaratts_ || !mosso || !bersaglio || !Listino()) return;
        if (mosso->data(0, RuoloTipo).toInt() != NodoValore || bersaglio->data(0, RuoloTipo).toInt() != NodoValore ||
            mosso->parent() != bersaglio->parent())
            return;
        QTreeWidgetItem* caratt = mosso->parent();
        const std::int32_t id = mosso->data(0, RuoloId).toInt();
        TAnagrafica a(*Listino(), mostraIdAnag_);
        if (!a.SpostaValore(caratt->data(0, RuoloId).toInt(), id, bersaglio->data(0, RuoloId).toInt())) return;
        // The old items are deleted before Riempi adds the new ones, so no stale item remains
        // under the characteristic.
        qDeleteAll(caratt->takeChildren());
        Riempi(tvCaratts_, caratt, a.CaricaValoriCaratt(caratt->data(0, RuoloId).toInt()));
        for (int k = 0; k < caratt->childCount(); ++k)
            if (caratt->child(k)->data(0, RuoloId).toInt() == id) tvCaratts_->setCurrentItem(caratt->child(k));
    };
    connect(tvCaratts_, &QTreeWidget::currentItemChanged, this, Protetta(kSezione, [this] { SceltaAnagrafica(); }));
    lvLingue_ = new QTableWidget(MaxLingue, 1, anagrafica_);
    lvLingue_->setObjectName("LVLingue");
    lvLingue_->horizontalHeader()->setVisible(false);
    lvLingue_->horizontalHeader()->setStretchLastSection(true);
    connect(lvLingue_, &QTableWidget::itemChanged, this, Protetta(kSezione, [this](QTableWidgetItem* cella) {
        // Each edited cell is saved at once, except while SceltaAnagrafica is filling the grid.
        if (!riempiendoTrad_) SalvaTraduzioni(cella);
    }));
    auto* testata = new QHBoxLayout;
    testata->addWidget(titolo);
    testata->addStretch();
    testata->addWidget(ricarica);
    auto* corpo = new QSplitter(anagrafica_);
    corpo->addWidget(tvCaratts_);
    corpo->addWidget(lvLingue_);
    auto* la = new QVBoxLayout(anagrafica_);
    la->addLayout(testata);
    la->addWidget(corpo);

    auto* divisore = new QSplitter(this);
    auto* alberi = new QSplitter(divisore);
    alberi->addWidget(tv_[0]);
    alberi->addWidget(tv_[1]);
    divisore->addWidget(alberi);
    divisore->addWidget(pagine_);
    divisore->addWidget(anagrafica_);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(divisore);
    // The menus are built last, once every widget they act on exists.
    CostruisciMenu();
}

TEditorEtichette::~TEditorEtichette() = default;

void TEditorEtichette::CostruisciMenu() {
    menuAlbero_ = new QMenu(this);
    // The trees' display switches build the trees again.
    auto opzione = [this](const char* testo, bool OpzioniAlbero::*campo) {
        QAction* a = menuAlbero_->addAction(testo);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, Protetta(kSezione, [this, a, campo](bool on) {
            // The member pointer selects which display switch this action toggles.
            opzioni_.*campo = on;
            if (!form_) {
                Ricarica();
                return;
            }
            // In the window the list is opened again: no tab stays chosen, and the codes of the
            // one chosen before go with it. When the user keeps the list open, the switch goes back.
            if (!form_->ActRicaricaExecute()) {
                opzioni_.*campo = !on;
                a->setChecked(!on);
            }
        }));
    };
    opzione("Visualizza caratteristiche", &OpzioniAlbero::mettiCaratt);
    opzione("Visualizza Id", &OpzioniAlbero::mettiCodici);
    QAction* agg = menuAlbero_->addAction("Cambia finestra composti al click");
    agg->setCheckable(true);
    agg->setChecked(true);
    connect(agg, &QAction::triggered, this, Protetta(kSezione, [this](bool on) {
        // The cursor shows the mode: a pointing hand while moving the current item does not load
        // the codes.
        aggCompostiAlClick_ = on;
        for (AlberoDrop* t : tv_) t->setCursor(on ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }));
    menuAlbero_->addAction("Conta Codici nelle cartelle", this, Protetta(kSezione, [this] { ContaCodici(); }));
    QAction* nascoste = menuAlbero_->addAction("Evidenzia cartelle nascoste", this, Protetta(kSezione, [this] { EvidenziaNascoste(); }));
    nascoste->setObjectName("Evidenziacartellenascoste1");
    // Only with a most recent container of the host to ask.
    connect(menuAlbero_, &QMenu::aboutToShow, nascoste,
            Protetta(kSezione, [nascoste] { nascoste->setEnabled(editor::EsisteContainerRecente()); }));
    menuAlbero_->addAction("Esporta Xls", this, Protetta(kSezione, [this] { EsportaXls(); }));
    menuAlbero_->addAction("Elimina secondaria", this, Protetta(kSezione, [this] {
        QTreeWidgetItem* s = tv_[attivo_]->currentItem();
        if (!Listino()) return;
        // Without a selected node the labelling refuses with its message.
        QTreeWidgetItem* a = s ? s->parent() : nullptr;
        while (a && a->data(0, RuoloTipo).toInt() != NodoValore) a = a->parent();
        // Only that value's subtree is rebuilt, and only when the removal happened and there is
        // one.
        if (TEtichettatura(*Listino()).EliminaSecondaria(NodoDi(s), NodoDi(a)) && a) RiempiNodoAlbero(a);
    }));

    menuCaratt_ = new QMenu(this);
    menuCaratt_->addAction("Mostra codici che usano questo valore", this, Protetta(kSezione, [this] {
        const NodoScelto s = Scelto(tvCaratts_);
        if (s.tipo != NodoValore || !Listino()) return;
        // In the window the codes go to the window's own code list, through a query on the active
        // list's tables with the value id bound to :V.
        if (ctx_) {
            ctx_->MostraCodici("select c.Codice, c.DescrEstesa from " + Listino()->T("legami") +
                                   " llower \n inner join composti c on llower.Codice = c.Codice \n where "
                                   "llower.CodValori = :V\n order by llower.Codice",
                               {{"V", Variant(static_cast<int>(s.id))}});
            if (form_) form_->PagineCodici()->setCurrentIndex(0);
            return;
        }
        // Standing alone the codes are listed here; the guard keeps the selection handler from
        // loading labels while they are added.
        Guardia g(riempiendoCodici_);
        lvCodici_->clear();
        lvLing_->clear();
        for (const auto& [cod, des] : TAnagrafica(*Listino(), mostraIdAnag_).CodiciValore(s.id))
            lvCodici_->addTopLevelItem(new QTreeWidgetItem(QStringList{Q(cod), QMostrato(des)}));
        pagine_->setCurrentIndex(0);
    }));
    menuCaratt_->addSeparator();
    menuCaratt_->addAction("Aggiungi come secondaria", this, Protetta(kSezione, [this] { AggiungiSecondaria(); }));
    menuCaratt_->addAction("Aggiungi A Filtri", this, Protetta(kSezione, [this] { AggiungiFiltro(); }));
    menuCaratt_->addAction("Aggiungi valore ai codici selezionati", this, Protetta(kSezione, [this] { AggiungiValoreAiCodici(); }));
    menuCaratt_->addSeparator();
    menuCaratt_->addAction("Crea nuovo gruppo", this, Protetta(kSezione, [this] {
        if (Listino() && TAnagrafica(*Listino(), mostraIdAnag_).NuovoGruppo()) RicaricaCaratt();
    }));
    menuCaratt_->addAction("Crea nuova caratteristica", this, Protetta(kSezione, [this] {
        QTreeWidgetItem* g = tvCaratts_->currentItem();
        while (g && g->parent()) g = g->parent();
        if (g && Listino() &&
            TAnagrafica(*Listino(), mostraIdAnag_).NuovaCaratteristica(g->data(0, RuoloId).toInt(), g->text(0).toStdString()))
            RicaricaCaratt();
    }));
    menuCaratt_->addAction("Crea nuovo valore", this, Protetta(kSezione, [this] { NuovoValore(); }));
    menuCaratt_->addAction("Modifica", this, Protetta(kSezione, [this] {
        QTreeWidgetItem* s = tvCaratts_->currentItem();
        if (!s || !Listino()) return;
        // Rinomina gives no text when nothing was renamed, and the item then keeps its caption.
        if (auto t = TAnagrafica(*Listino(), mostraIdAnag_).Rinomina(NodoDi(s))) s->setText(0, Q(*t));
    }));
    menuCaratt_->addAction("Elimina", this, Protetta(kSezione, [this] { EliminaAnagrafica(); }));
    menuCaratt_->addSeparator();
    QAction* mostraId = menuCaratt_->addAction("Visualizza Id");
    mostraId->setCheckable(true);
    connect(mostraId, &QAction::triggered, this, Protetta(kSezione, [this](bool on) {
        mostraIdAnag_ = on;
        RicaricaCaratt();
    }));
    connect(tvCaratts_, &QTreeWidget::customContextMenuRequested, this,
            Protetta(kSezione, [this](const QPoint& p) { menuCaratt_->popup(tvCaratts_->viewport()->mapToGlobal(p)); }));

    menuLing_ = new QMenu(this);
    menuLing_->addAction("Copia selezionate", this, Protetta(kSezione, [this] {
        copiate_.clear();
        // The copy records the list's identity, so pasting can recognise ids that came from
        // another list.
        copiateDa_ = IdentitaListino();
        for (QTreeWidgetItemIterator i(lvLing_, QTreeWidgetItemIterator::Selected); *i; ++i)
            copiate_.push_back((*i)->data(0, RuoloId).toInt());
    }));
    menuLing_->addAction("Incolla", this, Protetta(kSezione, [this] {
        // Value ids copied from another list mean other values, or none, in this one.
        if (!Listino() || copiateDa_ != IdentitaListino()) return;
        TEtichettatura e(*Listino());
        e.Copia(copiate_);
        e.Incolla(CodiciScelti());
        CaricaEtichette();
    }));
    menuLing_->addAction("Trova su Albero", this, Protetta(kSezione, [this] {
        QTreeWidgetItem* e = lvLing_->currentItem();
        if (ricaricando_ || !e) return;
        // The guard keeps the tree's current-item handler idle, so finding the value neither
        // changes the active list nor loads codes; the first match wins.
        Guardia g(ricaricando_);
        // The value in the active list's tree.
        for (QTreeWidgetItemIterator i(tv_[attivo_]); *i; ++i)
            if ((*i)->data(0, RuoloTipo).toInt() == NodoValore && (*i)->data(0, RuoloId) == e->data(0, RuoloId)) {
                tv_[attivo_]->setCurrentItem(*i);
                if ((*i)->parent()) (*i)->parent()->setExpanded(true);
                break;
            }
    }));
    menuLing_->addAction("Elimina", this, Protetta(kSezione, [this] {
        if (!Listino()) return;
        std::vector<std::int32_t> valori;
        for (QTreeWidgetItemIterator i(lvLing_, QTreeWidgetItemIterator::Selected); *i; ++i)
            valori.push_back((*i)->data(0, RuoloId).toInt());
        TEtichettatura(*Listino()).EliminaEtichette(CodiceAttuale(), CodiciScelti(), valori);
        // The labels are reloaded whatever the removal did.
        CaricaEtichette();
    }));
    lvLing_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvLing_, &QTreeWidget::customContextMenuRequested, this,
            Protetta(kSezione, [this](const QPoint& p) { menuLing_->popup(lvLing_->viewport()->mapToGlobal(p)); }));

    menuFiltri_ = new QMenu(this);
    menuFiltri_->addAction("Elimina", this, Protetta(kSezione, [this] {
        if (!Listino()) return;
        QTreeWidgetItem* l = tv_[attivo_]->currentItem();
        // The filters are reloaded for the active tree's current tab only after a successful
        // removal.
        if (TEtichettatura(*Listino()).EliminaFiltro(Scelto(tvFiltri_), NodoDi(l))) CaricaFiltri(l);
    }));
    connect(tvFiltri_, &QTreeWidget::customContextMenuRequested, this,
            Protetta(kSezione, [this](const QPoint& p) { menuFiltri_->popup(tvFiltri_->viewport()->mapToGlobal(p)); }));
}

const ListinoEditor* TEditorEtichette::Listino(int i) const {
    // A negative index means the active list; an index past the opened lists gives null, e.g. 1
    // when there is no auxiliary list.
    if (i < 0) i = attivo_;
    return i < static_cast<int>(liste_.size()) ? liste_[i].get() : nullptr;
}

std::string TEditorEtichette::IdentitaListino() const {
    const ListinoEditor* l = Listino();
    // The connection string and the table prefix together tell lists apart, since the main and
    // auxiliary lists share one database and differ by prefix; the result is empty without a list
    // or a connection.
    return l && l->db ? l->db->ConnectionString() + '\n' + l->prefisso : std::string();
}

QColor TEditorEtichette::Colore() const { return attivo_ ? QColor(ColoreAux) : QColor(Qt::white); }

void TEditorEtichette::Apri(TBraskConnection& db, int versione, int idPrimaria, const std::string& fileCache,
                            const std::string& auxPrefisso, int auxIdPrimaria) {
    db_ = &db;
    // Earlier lists are dropped; the main list has an empty prefix and is the only one given the
    // cache file.
    liste_.clear();
    liste_.push_back(std::make_unique<ListinoEditor>(db, "", versione, idPrimaria, fileCache));
    if (!auxPrefisso.empty()) liste_.push_back(std::make_unique<ListinoEditor>(db, auxPrefisso, versione, auxIdPrimaria));
    attivo_ = 0;
    // The auxiliary tree is shown only when a second list was given.
    tv_[1]->setVisible(liste_.size() > 1);
    // Generic labels are enabled only for table versions above 20.
    lbGen_->setEnabled(versione > 20);
    AggiornaRigheLingue(versione);
}

void TEditorEtichette::AggiornaRigheLingue(int versione) {
    lingue_.Update(versione, db_->GetQuery(), false);
    // Each of the MaxLingue rows shows a language with a code under its description; a slot
    // without a code is hidden and captioned DescrN.
    for (int n = 1; n <= MaxLingue; ++n) {
        std::string des;
        const bool c = !lingue_.GetCodice(n, des).empty();
        lvLingue_->setRowHidden(n - 1, !c);
        lvLingue_->setVerticalHeaderItem(n - 1, new QTableWidgetItem(Q(c ? des : "Descr" + IntToAnsi(n))));
    }
    // Hidden, the grid keeps the width it had; shown with none (none saved, or 0) it gets 100.
    editor::MostraTenendoLarghezza(*lvLingue_, lingue_.ContaLingue() > 0);
}

void TEditorEtichette::Ricarica() {
    // The wait cursor is restored after a failure too, because the exception is caught before that
    // line.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        RicaricaCaratt();
        // The registry is loaded first, then the tree of every opened list.
        for (int i = 0; i < static_cast<int>(liste_.size()); ++i) CaricaAlbero(i);
    } catch (const std::exception& e) {
        Messaggio(e.what());
    }
    QApplication::restoreOverrideCursor();
}

void TEditorEtichette::Riempi(QTreeWidget* albero, QTreeWidgetItem* padre, const std::vector<NodoAlbero>& nodi) {
    for (const NodoAlbero& n : nodi) {
        auto* it = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(albero);
        it->setText(0, QMostrato(n.testo));
        it->setIcon(0, IconaNodo(n.tipo));
        it->setData(0, RuoloTipo, n.tipo);
        it->setData(0, RuoloId, n.id);
        // Children of a characteristic also record its id.
        if (padre && padre->data(0, RuoloTipo).toInt() == NodoCaratt) {
            it->setData(0, RuoloCaratt, padre->data(0, RuoloId));
        }
        // Recursing into the children creates the whole subtree.
        Riempi(albero, it, n.figli);
    }
}

void TEditorEtichette::CaricaAlbero(int indice) {
    // The code list is cleared because its codes belong to a tab of the tree being rebuilt.
    lvCodici_->clear();
    AlberoDrop* t = tv_[indice];
    Guardia g(ricaricando_);
    // Both flags keep the current-item handler idle during the clear and the fill; the guards
    // restore them on every return.
    Guardia r(riempiendo_);
    t->clear();
    // An unconnected list leaves its tree empty.
    if (!Listino(indice) || !Listino(indice)->Connesso()) return;
    Riempi(t, nullptr, TAlberoLinguette(*Listino(indice), opzioni_).Carica());
}

void TEditorEtichette::RicaricaCaratt() {
    tvCaratts_->clear();
    // Called after the clear, so the translation grid empties too.
    SceltaAnagrafica();  // nothing selected any more
    if (!Listino() || !Listino()->Connesso()) return;
    tvCaratts_->setStyleSheet(QString("QTreeWidget { background: %1; }").arg(Colore().name()));
    Guardia g(riempiendoTrad_);
    Riempi(tvCaratts_, nullptr, TAnagrafica(*Listino(), mostraIdAnag_).Carica());
    // The active list's primary characteristic and its values in bold.
    for (QTreeWidgetItemIterator i(tvCaratts_); *i; ++i) {
        // A value is made bold through its parent characteristic, and a characteristic through
        // itself.
        QTreeWidgetItem* c = (*i)->data(0, RuoloTipo).toInt() == NodoValore ? (*i)->parent() : *i;
        if (c && c->data(0, RuoloTipo).toInt() == NodoCaratt && c->data(0, RuoloId).toInt() == Listino()->idPrimaria) {
            QFont f = (*i)->font(0);
            f.setBold(true);
            (*i)->setFont(0, f);
        }
    }
}

void TEditorEtichette::SelezionaNodoAnagrafica(int tipo, std::int32_t id) {
    // The first node of that kind and id wins, and its parent is expanded so it can be seen.
    for (QTreeWidgetItemIterator i(tvCaratts_); *i; ++i)
        if ((*i)->data(0, RuoloTipo).toInt() == tipo && (*i)->data(0, RuoloId).toInt() == id) {
            tvCaratts_->setCurrentItem(*i);
            if ((*i)->parent()) (*i)->parent()->setExpanded(true);
            return;
        }
}

bool TEditorEtichette::FiltriVisibili() const {
    // In the window the filter page is the window's; standing alone it is this widget's second
    // tab.
    return form_ ? form_->PagineCodici()->currentWidget() == tvFiltri_ : pagine_->currentIndex() == 1;
}

bool TEditorEtichette::AnagraficaVisibile() const {
    // Standing alone the registry is always visible.
    return !form_ || form_->PagineRecord()->currentWidget() == anagrafica_;
}

void TEditorEtichette::SceltaLinguetta(QTreeWidgetItem* it, bool carica) {
    if (carica) {
        if (FiltriVisibili()) {
            CaricaFiltri(it);
        } else if (ctx_) {
            editor::TLinguettaScelta l;
            l.percorso = ValoriSopra(it);
            // Values are collected upwards, so the reverse gives the path from the root down; e.g.
            // tab 7 under value 3 gives 3, 7.
            std::reverse(l.percorso.begin(), l.percorso.end());
            // Any node that is not a value counts as a characteristic here.
            l.caratteristica = it->data(0, RuoloTipo).toInt() != NodoValore;
            l.foglia = it->childCount() == 0;
            l.idListino = attivo_;
            ctx_->SelezionaLinguetta(l);
        } else {
            CaricaCodiciLinguetta(it);
        }
    }
    // The registry follows the tab only while the user sees it.
    if (AnagraficaVisibile()) SelezionaNodoAnagrafica(it->data(0, RuoloTipo).toInt(), it->data(0, RuoloId).toInt());
}

bool TEditorEtichette::eventFilter(QObject* o, QEvent* e) {
    // Focus on the auxiliary tree does nothing unless a second list is open.
    if (e->type() == QEvent::FocusIn)
        for (int i = 0; i < 2; ++i)
            if (o == tv_[i] && i < static_cast<int>(liste_.size()))
                EseguiEntrata(kSezione, [this, i] { SettaListinoAttivo(i, true); });
    return QWidget::eventFilter(o, e);
}

NodoScelto TEditorEtichette::NodoDi(QTreeWidgetItem* it) {
    NodoScelto n;
    if (!it) return n;
    n.tipo = it->data(0, RuoloTipo).toInt();
    n.id = it->data(0, RuoloId).toInt();
    n.testo = it->text(0).toStdString();
    n.haFigli = it->childCount() > 0;
    // Only a value directly under a characteristic carries that characteristic's id and text.
    if (n.tipo == NodoValore && it->parent() && it->parent()->data(0, RuoloTipo).toInt() == NodoCaratt) {
        n.idCaratt = it->parent()->data(0, RuoloId).toInt();
        n.testoCaratt = it->parent()->text(0).toStdString();
    }
    return n;
}

NodoScelto TEditorEtichette::Scelto(QTreeWidget* albero) const { return NodoDi(albero->currentItem()); }

std::vector<std::int32_t> TEditorEtichette::ValoriSopra(QTreeWidgetItem* it) const {
    std::vector<std::int32_t> v;
    // The walk goes from the item up to the root, so the nearest value comes first; groups and
    // characteristics are skipped.
    for (; it; it = it->parent())
        if (it->data(0, RuoloTipo).toInt() == NodoValore) v.push_back(it->data(0, RuoloId).toInt());
    return v;
}

void TEditorEtichette::RiempiNodoAlbero(QTreeWidgetItem* it) {
    if (!Listino()) return;
    Guardia g(riempiendo_);
    std::vector<std::int32_t> percorso = ValoriSopra(it);
    std::reverse(percorso.begin(), percorso.end());
    // The primary characteristic comes first, then each value's own characteristic, looked up in
    // the values table; a value with no row there adds nothing.
    std::vector<std::int32_t> caratt{Listino()->idPrimaria};
    TAlberoLinguette a(*Listino(), opzioni_);
    for (std::int32_t v : percorso)
        if (auto c = PrimoIntero(*db_, "select Caratt from " + Listino()->T("valori") + " where Codice = ?", {Variant(static_cast<int>(v))}))
            caratt.push_back(static_cast<std::int32_t>(*c));
    qDeleteAll(it->takeChildren());
    // The new children come from the tab's path and characteristics, and the tab is expanded to
    // show them.
    Riempi(tv_[attivo_], it, a.RiempiNodo(NodoValore, it->data(0, RuoloId).toInt(), percorso, caratt));
    it->setExpanded(true);
}

void TEditorEtichette::SettaListinoAttivo(int indice, bool ricarica) {
    // The same list, or one not opened, changes nothing.
    if (indice == attivo_ || indice >= static_cast<int>(liste_.size())) return;
    attivo_ = indice;
    // In the window the parameters follow, so the window also knows which list is active.
    if (ctx_) ctx_->Parametri().SettaAtt(indice);
    // The filters shown are the other list's; they come back with a tab of this one.
    tvFiltri_->clear();
    RicaricaCaratt();
    Colora();
    // Entering the tree lists its chosen tab, as a click on it would.
    if (ricarica && !ricaricando_)
        if (QTreeWidgetItem* it = tv_[indice]->currentItem()) SceltaLinguetta(it, aggCompostiAlClick_);
    // When a code is current its labels are reloaded from the new list.
    if (!CodiceAttuale().empty()) CaricaEtichette();
}

void TEditorEtichette::Colora() {
    lvLing_->setStyleSheet(StileEtichette(Colore()));
    lbGen_->setStyleSheet(StileEtichette(Colore()));
    tvCaratts_->setStyleSheet(QString("QTreeWidget { background: %1; }").arg(Colore().name()));
}

void TEditorEtichette::CaricaCodiciLinguetta(QTreeWidgetItem* nodo) {
    Guardia g(riempiendoCodici_);
    lvCodici_->clear();
    lvLing_->clear();
    // Only a value node lists codes; any other node leaves both lists empty.
    if (!nodo || !Listino() || nodo->data(0, RuoloTipo).toInt() != NodoValore) return;
    std::vector<std::int32_t> percorso = ValoriSopra(nodo);
    std::reverse(percorso.begin(), percorso.end());
    std::vector<RigaArticoloXls> righe;
    // The codes come from the export rows for the path, so the list matches what EsportaXls
    // writes.
    TAlberoLinguette(*Listino(), opzioni_).CodiciNodoXls(righe, percorso, "");
    for (const RigaArticoloXls& r : righe)
        lvCodici_->addTopLevelItem(new QTreeWidgetItem(QStringList{Q(r.codice), QMostrato(r.descrizione)}));
}

void TEditorEtichette::CaricaFiltri(QTreeWidgetItem* nodo) {
    tvFiltri_->clear();
    if (!nodo || !Listino() || nodo->data(0, RuoloTipo).toInt() != NodoValore) return;
    // The filters are read with default options, whatever the trees' display switches.
    Riempi(tvFiltri_, nullptr, TAlberoLinguette(*Listino(), {}).CaricaFiltri(nodo->data(0, RuoloId).toInt()));
    tvFiltri_->expandAll();
}

std::vector<std::string> TEditorEtichette::CodiciScelti() const {
    // In the window the selected codes are the window's.
    if (ctx_) return ctx_->CodiciSelezionati();
    std::vector<std::string> c;
    for (int i = 0; i < lvCodici_->topLevelItemCount(); ++i)
        if (lvCodici_->topLevelItem(i)->isSelected()) c.push_back(lvCodici_->topLevelItem(i)->text(0).toStdString());
    return c;
}

std::string TEditorEtichette::CodiceAttuale() const {
    if (ctx_) return ctx_->CodiceCorrente();
    const std::vector<std::string> c = CodiciScelti();
    // Standing alone the current code is the first selected one, or empty when none is selected.
    return c.empty() ? std::string() : c.front();
}

void TEditorEtichette::CaricaEtichette() {
    Guardia g(riempiendoLing_);
    lvLing_->clear();
    lbGen_->clear();
    const std::string cod = CodiceAttuale();
    // With no code or no list both label lists stay empty.
    if (cod.empty() || !Listino()) return;
    TEtichettatura e(*Listino());
    auto mostra = [](QTreeWidget* l, const std::vector<Etichetta>& righe) {
        for (const Etichetta& r : righe) {
            auto* it = new QTreeWidgetItem(l, QStringList{QMostrato(r.caratt), QMostrato(r.valore)});
            it->setData(0, RuoloId, r.id);
        }
    };
    mostra(lvLing_, e.CaricaEtichetteCodice(cod));
    mostra(lbGen_, e.CaricaEtichetteGenerici(cod));
}

void TEditorEtichette::RilasciaSuEtichette(QWidget* sorgente) {
    if (!Listino()) return;
    if (sorgente == tvCaratts_) {
        AggiungiValoreAiCodici();
        return;
    }
    // A folder from the inactive tree is ignored.
    if (sorgente != tv_[attivo_]) return;
    // The values above the current tab, nearest first, are given to the selected codes.
    TEtichettatura(*Listino()).TrascinaCartella(ValoriSopra(tv_[attivo_]->currentItem()), CodiciScelti());
    CaricaEtichette();
}

void TEditorEtichette::AggiungiValoreAiCodici() {
    if (!Listino()) return;
    TEtichettatura(*Listino()).AggiungiValoreAiCodici(Scelto(tvCaratts_), CodiciScelti());
    CaricaEtichette();
}

void TEditorEtichette::AggiungiSecondaria() {
    if (!Listino()) return;
    QTreeWidgetItem* l = tv_[attivo_]->currentItem();
    // The tab is refilled only when the addition happened and a tab is current.
    if (TEtichettatura(*Listino()).AggiungiSecondaria(Scelto(tvCaratts_), NodoDi(l), ValoriSopra(l)) && l)
        RiempiNodoAlbero(l);
}

void TEditorEtichette::AggiungiFiltro() {
    if (!Listino()) return;
    QTreeWidgetItem* l = tv_[attivo_]->currentItem();
    if (TEtichettatura(*Listino()).AggiungiFiltro(Scelto(tvCaratts_), NodoDi(l))) CaricaFiltri(l);
}

void TEditorEtichette::ContaCodici() {
    if (!Listino()) return;
    std::string file;
    {
        CursoreAttesa attesa;
        // Only the main list's counts belong in the cache file the tab tree reads.
        ListinoEditor l = *Listino();
        if (attivo_ != 0) l.fileCache.clear();
        TAlberoLinguette a(l, opzioni_);
        QTreeWidgetItem* radice = tv_[attivo_]->invisibleRootItem();
        // Counts reach the node texts through a round trip: the tree is copied out, ScriviCache
        // changes the copy, and AlWidget writes the texts back in the same order.
        std::vector<NodoAlbero> nodi = DaWidget(radice);
        file = a.ScriviCache(nodi);
        AlWidget(radice, nodi);
    }
    // An empty file name means no cache was written, and nothing is told.
    if (!file.empty()) Messaggio("Generato file di cache " + file);
}

void TEditorEtichette::EvidenziaNascoste() {
    const std::unique_ptr<editor::IContainerRecente> container = editor::ContainerRecente();
    // Without a recent container of the host the action does nothing.
    if (!container) return;
    CursoreAttesa attesa;
    QTreeWidgetItem* radice = tv_[attivo_]->invisibleRootItem();
    std::vector<NodoAlbero> nodi = DaWidget(radice);
    sorvi::EvidenziaNascoste(nodi, *container);
    AlWidget(radice, nodi);
}

std::vector<NodoAlbero> TEditorEtichette::DaWidget(QTreeWidgetItem* padre) {
    std::vector<NodoAlbero> nodi;
    for (int k = 0; k < padre->childCount(); ++k) {
        QTreeWidgetItem* it = padre->child(k);
        const std::string testo = it->text(0).toStdString();
        nodi.push_back({it->data(0, RuoloTipo).toInt(), it->data(0, RuoloId).toInt(), testo, testo, DaWidget(it)});
    }
    return nodi;
}

void TEditorEtichette::AlWidget(QTreeWidgetItem* padre, const std::vector<NodoAlbero>& nodi) {
    // Items and nodes are paired by position up to the shorter of the two; only the texts change,
    // and ids, roles and icons stay.
    for (int k = 0; k < padre->childCount() && k < static_cast<int>(nodi.size()); ++k) {
        padre->child(k)->setText(0, QMostrato(nodi[k].testo));
        AlWidget(padre->child(k), nodi[k].figli);
    }
}

void TEditorEtichette::EsportaXls() {
    if (!Listino()) return;
    std::string file;
    if (!Dialoghi().SalvaFile("Esporta Xls", "*.xlsx", file)) return;
    // The name from the save dialog is adjusted before writing, and the file is opened under that
    // adjusted name.
    file = NomeWorkbookXls(file);
    {
        CursoreAttesa attesa;
        TAlberoLinguette a(*Listino(), opzioni_);
        std::vector<std::string> cartelle;
        std::vector<RigaArticoloXls> codici;
        // The classification uses a fresh load of the tree, not the items shown.
        a.ClassificazioneXls(cartelle, codici, a.Carica(), "");
        ScriviWorkbookXls(file, cartelle, codici);
    }
    ApriDocumento(file);
}

void TEditorEtichette::SceltaAnagrafica() {
    const NodoScelto s = Scelto(tvCaratts_);
    // With no languages the grid is left as it is.
    if (lingue_.ContaLingue() == 0) return;
    // The grid shows the selected node's translations, or none.
    Guardia g(riempiendoTrad_);
    lvLingue_->clearContents();
    // Only characteristics and values have translations; any other node disables the grid.
    const bool traducibile = Listino() && (s.tipo == NodoCaratt || s.tipo == NodoValore);
    lvLingue_->setEnabled(traducibile);
    if (!traducibile) return;
    const auto t = TAnagrafica(*Listino(), mostraIdAnag_).LeggiTraduzioni(s);
    // Every language slot gets a cell, hidden rows included.
    for (int n = 0; n < MaxLingue; ++n) lvLingue_->setItem(n, 0, new QTableWidgetItem(Q(t[n])));
}

void TEditorEtichette::SalvaTraduzioni(QTableWidgetItem* cella) {
    const NodoScelto s = Scelto(tvCaratts_);
    if (!cella || !Listino()) return;
    if (s.tipo != NodoCaratt && s.tipo != NodoValore) {
        Messaggio(TrMsg("Selezionare una caratteristica o un valore: traduzione non salvata"));
        // Reloading the grid drops the text just typed.
        SceltaAnagrafica();
        return;
    }
    // Only the cell changed is written; on failure the grid shows the row as the list holds it.
    if (!TAnagrafica(*Listino(), mostraIdAnag_).ScriviTraduzione(s, cella->row() + 1, cella->text().toStdString()))
        SceltaAnagrafica();
}

void TEditorEtichette::NuovoValore() {
    QTreeWidgetItem* c = tvCaratts_->currentItem();
    while (c && c->data(0, RuoloTipo).toInt() != NodoCaratt) c = c->parent();
    if (!c || !Listino()) return;
    TAnagrafica a(*Listino(), mostraIdAnag_);
    a.CreaValore(c->data(0, RuoloId).toInt(), c->text(0).toStdString());
    // Only that characteristic's values are rebuilt, so the rest of the tree keeps its expansion.
    qDeleteAll(c->takeChildren());
    Riempi(tvCaratts_, c, a.CaricaValoriCaratt(c->data(0, RuoloId).toInt()));
    c->setExpanded(true);
}

void TEditorEtichette::EliminaAnagrafica() {
    QTreeWidgetItem* s = tvCaratts_->currentItem();
    if (!s || !Listino()) return;
    TAnagrafica a(*Listino(), mostraIdAnag_);
    const NodoScelto n = NodoDi(s);
    if (!a.Elimina(n)) return;
    // Removing a group or a characteristic reloads the whole registry.
    if (n.tipo != NodoValore) {
        RicaricaCaratt();
        return;
    }
    QTreeWidgetItem* c = s->parent();
    qDeleteAll(c->takeChildren());
    Riempi(tvCaratts_, c, a.CaricaValoriCaratt(c->data(0, RuoloId).toInt()));
    c->setExpanded(true);
}

void TEditorEtichette::MostraLingue() {
    if (!db_ || liste_.empty()) return;
    if (!SchermoDisponibile()) {
        LogHost("Lingue: nessuno schermo disponibile");
        return;
    }
    // The dialog is modal and parented to the window when this widget is inserted in one.
    TFormLingue d(*db_, form_ ? static_cast<QWidget*>(form_) : this);
    d.exec();
    if (ctx_) {
        // The window's rows, and through its notification these.
        ctx_->Lingue().Update(liste_[0]->versione, db_->GetQuery(), false);
        ctx_->AggiornaRigheLingue();
    } else {
        AggiornaRigheLingue(liste_[0]->versione);
    }
}

void TEditorEtichette::MostraAttributi() {
    if (!db_ || liste_.empty()) return;
    // The active list handles attributes only above table version 10.
    if (Listino()->versione <= 10) {
        Messaggio(TrForm("Listino non abilitato alla gestione degli attributi"));
        return;
    }
    if (!SchermoDisponibile()) {
        LogHost("Attributi: nessuno schermo disponibile");
        return;
    }
    // The window's languages are passed when inserted, this widget's own otherwise.
    TFormAttributi d(*db_, ctx_ ? ctx_->Lingue() : lingue_, form_ ? static_cast<QWidget*>(form_) : this);
    d.exec();
}

void TEditorEtichette::SvuotaTutto() {
    // The lists go first, so handlers fired by the clearing below find no list.
    liste_.clear();
    attivo_ = 0;
    for (QTreeWidget* t : {static_cast<QTreeWidget*>(tv_[0]), static_cast<QTreeWidget*>(tv_[1]), tvFiltri_,
                           static_cast<QTreeWidget*>(lvLing_), static_cast<QTreeWidget*>(lbGen_),
                           static_cast<QTreeWidget*>(tvCaratts_)})
        t->clear();
    tv_[1]->hide();
    Colora();
    // No list, no language rows: nothing of the list before stays in the translations.
    lvLingue_->clearContents();
    editor::MostraTenendoLarghezza(*lvLingue_, false);
}

void TEditorEtichette::InserisciIn(editor::TFormEdit& form) {
    ctx_ = &form;
    form_ = &form;
    // Reparented to the window so it lives as long as the window, and hidden: only its parts are
    // shown, through the window's areas.
    setParent(&form);
    hide();
    auto* alberi = new QSplitter(Qt::Horizontal);
    alberi->addWidget(tv_[0]);
    alberi->addWidget(tv_[1]);
    form.AggiungiPagina(editor::AreaEditor::Alberi, alberi, {});
    form.AggiungiPagina(editor::AreaEditor::Codici, tvFiltri_, "Filtri");
    form.AggiungiPagina(editor::AreaEditor::Inferiore, lvLing_, "Etichette");
    lbGen_->setObjectName("TabEtichetteGenerici");
    form.AggiungiPagina(editor::AreaEditor::Inferiore, lbGen_, "Etichette Generici");
    form.AggiungiPagina(editor::AreaEditor::Record, anagrafica_, "Anagrafica Caratteristiche");
    form.MenuUtility()->addAction("Configura lingue", this, Protetta(kSezione, [this] { MostraLingue(); }));
    // The window's attributes command opens this widget's dialog.
    form.ApriDialogoAttributi = [this] { MostraAttributi(); };

    // Each list change clears everything first. With a connection both lists are opened from the
    // window's parameters, the auxiliary one only when there is more than one, and then everything
    // is loaded.
    form.SuCambioListino([this] {
        SvuotaTutto();
        if (!ctx_->Connesso()) return;
        editor::TParametriListini& p = ctx_->Parametri();
        const editor::TConnessioneListino* c = form_->Connessioni().GetAttiva();
        Apri(ctx_->Connessione(), ctx_->VersioneTabelle(), p.IdPri(0), c ? c->file_cache : std::string(),
             p.Count() > 1 ? p.Pref(1) : std::string(), p.IdPri(1));
        Ricarica();
    });
    // The code passed in is not used; CaricaEtichette reads the current code back through
    // CodiceAttuale.
    form.SuCambioCodice([this](const std::string&) { CaricaEtichette(); });
    form.SuCambioLingue([this] {
        if (liste_.empty()) return;
        AggiornaRigheLingue(liste_[0]->versione);
    });
}

void RegistraPagineEtichette() {
    static bool fatto = false;
    // Repeated calls return at once, so every editor window gets a single labelling editor.
    if (fatto) return;
    fatto = true;
    // Each new editor window gets its own instance, parented to that window.
    editor::RegistraPaginaEditor([](editor::TFormEdit& form) { (new TEditorEtichette(&form))->InserisciIn(form); });
}

}  // namespace sorvi
