// The codes list of the page "Codici" and the compound record of the page
// "Dati Codice" in the editor window.
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "foundation/ImageDB.h"
#include "foundation/LibreriaArticoli.h"
#include "foundation/Host.h"
#include "foundation/LimiteCodice.h"
#include "ui/ImageDBWidget.h"
#include "foundation/StrutturaListino.h"
#include "foundation/UAttributi.h"
#include "foundation/ULingueMot.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "platform/Dialoghi.h"
#include "platform/FileEsterno.h"
#include "ui/editor/BarraRecord.h"
#include "ui/editor/ContainerRecente.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/GrigliaRecord.h"
#include "ui/editor/ListaCodici.h"
#include "ui/editor/OperazioniComposti.h"
#include "ui/CursoreAttesa.h"
#include "ui/EntrataFinestra.h"
#include "ui/TestoQt.h"

namespace sorvi::editor {

namespace {

// Section name that every Protetta wrapper on these two pages receives along with its slot.
constexpr char kSezione[] = "FormEdit";

// Rows of the record grid: caption (empty: the column name), column, editor,
// category, and whether a change posts the record at once.
struct DefRiga {
    const char* didascalia;
    const char* colonna;
    EditorRiga editor;
    const char* categoria;
    // Only the CmpBlob row sets this to true; every other row keeps the default false.
    bool postaSubito = false;
};

// CreaGriglia adds the rows in this order. A category is created at its first row, and rows with
// an empty category are added outside any category.
constexpr DefRiga kRighe[] = {
    {"", "DescrEstesa", EditorRiga::Testo, ""},
    {"", "Azioni", EditorRiga::Testo, ""},
    {"Composto", "CmpBlob", EditorRiga::Memo, "", true},
    {"", "Filtro", EditorRiga::Predefinito, ""},
    {"", "FiltroModalita", EditorRiga::Predefinito, ""},
    {"Filtro Ausiliario", "FiltroP4", EditorRiga::Testo, ""},
    {"Scheda Tecnica", "TipoSchedaTecnica", EditorRiga::SolaLettura, ""},
    {"", "Foto", EditorRiga::Immagine, ""},
    {"", "Descr1", EditorRiga::Testo, "Traduzioni"},
    {"", "Descr2", EditorRiga::Testo, "Traduzioni"},
    {"", "Descr3", EditorRiga::Testo, "Traduzioni"},
    {"", "Descr4", EditorRiga::Testo, "Traduzioni"},
    {"", "Descr5", EditorRiga::Testo, "Traduzioni"},
    {"", "Descr6", EditorRiga::Testo, "Traduzioni"},
    {"", "Descr7", EditorRiga::Testo, "Traduzioni"},
    {"", "Descr8", EditorRiga::Testo, "Traduzioni"},
    {"", "Descr9", EditorRiga::Testo, "Traduzioni"},
    {"", "Descr10", EditorRiga::Testo, "Traduzioni"},
    {"", "User1", EditorRiga::Predefinito, "Campi utente"},
    {"", "User2", EditorRiga::Predefinito, "Campi utente"},
    {"", "User3", EditorRiga::Predefinito, "Campi utente"},
    {"", "User4", EditorRiga::Predefinito, "Campi utente"},
    {"", "User5", EditorRiga::Predefinito, "Campi utente"},
    {"", "CodProduttore", EditorRiga::Predefinito, "Campi Tecnici"},
    {"", "XReale", EditorRiga::Predefinito, "Campi Tecnici"},
    {"", "YReale", EditorRiga::Predefinito, "Campi Tecnici"},
    {"", "ZReale", EditorRiga::Predefinito, "Campi Tecnici"},
    {"", "Prezzo", EditorRiga::Predefinito, "Campi Tecnici"},
    {"", "CodLavorazione", EditorRiga::Predefinito, "Campi Tecnici"},
    {"", "FileSat", EditorRiga::Predefinito, "Campi Tecnici"},
    {"", "XLav", EditorRiga::Predefinito, "Campi Tecnici"},
    {"", "YLav", EditorRiga::Predefinito, "Campi Tecnici"},
    {"", "ZLav", EditorRiga::Predefinito, "Campi Tecnici"},
    {"", "Nota", EditorRiga::Predefinito, "Campi Tecnici"},
    {"Attributi", "Attributo", EditorRiga::ListaCheck, ""},
    {"Data Creazione", "DataCreazione", EditorRiga::Data, ""},
    {"Radice", "Generico", EditorRiga::Check, "Composto Radice"},
    {"Ordine misure", "rad_misure", EditorRiga::Testo, "Composto Radice"},
    {"Default 1", "rad_def1", EditorRiga::Spin, "Composto Radice"},
    {"Default 2", "rad_def2", EditorRiga::Spin, "Composto Radice"},
    {"Default 3", "rad_def3", EditorRiga::Spin, "Composto Radice"},
};

// The picture files the photo row loads.
constexpr char kFiltroFoto[] = "Immagini (*.bmp *.emf *.wmf *.jpg *.jpeg *.png);;Tutti (*)";

// SStrutturali1Click toggles each entry's first character in the Azioni field; the rest of the
// entry is only the menu caption, so the double spaces do not change the letter.
constexpr const char* kLettere[] = {"S  = Strutturali", "A = Attrezza",   "V = Vesti",
                                    "R = Riempi",       "M  = Stendi",    "X = Accessorio Non Graficabile",
                                    "L = Relative Add"};

}  // namespace

// ---- Layout -------------------------------------------------------------------------------------

QWidget* TFormEdit::CreaPaginaCodici() {
    // The page is built without a parent and belongs to whatever container the caller puts it in.
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabCodici"));
    auto* v = new QVBoxLayout(pagina);
    v->setContentsMargins(2, 2, 2, 2);

    auto* ricerca = new QHBoxLayout;
    ricerca->addWidget(new QLabel(QStringLiteral("Ricerca per"), pagina));
    CBRicerca = new QComboBox(pagina);
    CBRicerca->setObjectName(QStringLiteral("CBRicerca"));
    // The item order is part of the logic: RicercaCodici and ImpostaRicerca cast the combo index
    // to and from CampoRicerca, so index 4 (Archetipo) has to match that enum.
    CBRicerca->addItems({QStringLiteral("Codice"), QStringLiteral("Descrizione"), QStringLiteral("Filtro"),
                         QStringLiteral("Azioni"), QStringLiteral("Archetipo")});
    ricerca->addWidget(CBRicerca);
    // A two-state button of the search line, showing its state as its text.
    auto interruttore = [&](const char* nome, QString spento, QString acceso, const char* suggerimento) {
        auto* b = new QToolButton(pagina);
        b->setObjectName(QString::fromLatin1(nome));
        b->setCheckable(true);
        b->setText(spento);
        b->setToolTip(QString::fromUtf8(suggerimento));
        // The slot captures copies of b and both texts. The caption follows every toggle, whether
        // it comes from a click or from setChecked in ImpostaRicerca.
        connect(b, &QToolButton::toggled, this, [b, spento, acceso](bool on) { b->setText(on ? acceso : spento); });
        return b;
    };
    m_BtNegata = interruttore("BtNegata", QStringLiteral("="), QStringLiteral("\u2260"), "Ricerca negata");
    ricerca->addWidget(m_BtNegata);
    EdRCod = new QLineEdit(pagina);
    EdRCod->setObjectName(QStringLiteral("EdRCod"));
    EdRCod->setMinimumWidth(120);
    // Enter in the field and the Ricerca button run the same search with no code to keep, so
    // RiempiListaCodici makes the first row found current.
    connect(EdRCod, &QLineEdit::returnPressed, this, Protetta(kSezione, [this] { RicercaCodici({}); }));
    ricerca->addWidget(EdRCod, 1);
    m_BtUguale = interruttore("BtUguale", QStringLiteral("%"), QStringLiteral("=="), "Ricerca esatta");
    ricerca->addWidget(m_BtUguale);
    auto* bt = new QPushButton(QStringLiteral("Ricerca"), pagina);
    bt->setObjectName(QStringLiteral("BTRicerca"));
    connect(bt, &QPushButton::clicked, this, Protetta(kSezione, [this] { RicercaCodici({}); }));
    ricerca->addWidget(bt);
    v->addLayout(ricerca);

    m_Barra = new QToolBar(pagina);
    m_Barra->setObjectName(QStringLiteral("BarraCodici"));
    m_Barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    v->addWidget(m_Barra);

    auto* cornice = new QWidget(pagina);
    cornice->setObjectName(QStringLiteral("CorniceImmagine"));
    cornice->setFixedHeight(110);
    Image = new TImageDBWidget(cornice);
    // The picture is fitted into these bounds, keeping its proportions, and
    // drawn at the fitted size: stretched, never cut or left small.
    Image->Modello().SetBounds(0, 0, 200, 110);
    Image->Modello().RicordaLimiti();
    Image->Modello().SetStretch(true);
    v->addWidget(cornice);

    auto* divisore = new QSplitter(Qt::Vertical, pagina);
    // LVCodici holds the view as its base type; vista stays typed so the slots below can reach
    // SceltaInCorso and SceltaFinita.
    auto* vista = new TVistaCodici(divisore);
    LVCodici = vista;
    LVCodici->setObjectName(QStringLiteral("LVCodici"));
    // The view only borrows the model held by m_ModelloCodici, which must exist before this page
    // is built.
    LVCodici->setModel(m_ModelloCodici.get());
    LVCodici->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVCodici->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LVCodici->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVCodici->setDragEnabled(true);
    LVCodici->setAcceptDrops(true);
    LVCodici->setDropIndicatorShown(true);
    // Dragging rows reorders codes inside the list; the model asks PermettiSpostamento before
    // accepting a move.
    LVCodici->setDragDropMode(QAbstractItemView::InternalMove);
    LVCodici->setDefaultDropAction(Qt::MoveAction);
    LVCodici->verticalHeader()->hide();
    LVCodici->verticalHeader()->setDefaultSectionSize(20);
    LVCodici->setWordWrap(false);
    LVCodici->horizontalHeader()->setStretchLastSection(false);
    LVCodici->setColumnWidth(0, 150);
    LVCodici->setColumnWidth(1, 250);
    // The third column stays hidden until EvidenziaVisibilit1Click fills and shows it.
    LVCodici->setColumnHidden(2, true);
    LVCodici->setContextMenuPolicy(Qt::CustomContextMenu);
    // A mouse's choice counts once complete; a key's or the program's at once.
    connect(LVCodici->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            Protetta(kSezione, [this, vista] {
                if (!vista->SceltaInCorso()) CodiceScelto();
            }));
    // The second path to CodiceScelto, taken when a mouse choice ends. CodiceScelto still ignores
    // the call during a refill or when the current row is not selected.
    vista->SceltaFinita = Protetta(kSezione, [this] { CodiceScelto(); });
    // A move is allowed only while VerificaOrdinamento accepts the tab. When it refuses, it also
    // shows its message.
    m_ModelloCodici->PermettiSpostamento = [this] { return VerificaOrdinamento(nullptr) != 0; };
    connect(m_ModelloCodici.get(), &TModelloCodici::righeSpostate, this,
            Protetta(kSezione, [this](std::vector<int> righe) {
                // The new order is unsaved until Salvavariazioneordinamento1Click writes it and
                // disables the action again.
                ActSalvaVariazioneOrdinamento->setEnabled(true);
                // The code whose record is shown stays current (SelezionaRighe makes the first one current).
                const auto mostrata = std::find(righe.begin(), righe.end(), m_ModelloCodici->Trova(m_CodAttuale));
                // Example: rows {5,6,7} moved while the shown code sits at 7; rotate gives
                // {7,5,6}, so row 7 becomes current.
                if (mostrata != righe.end()) std::rotate(righe.begin(), mostrata, mostrata + 1);
                SelezionaRighe(righe);
                // SelezionaRighe keeps the selection slot silent, so the record is refreshed here.
                // CodiceScelto returns early when the same code is still shown and open.
                CodiceScelto();
            }));

    PGEtOgg = new QTabWidget(divisore);
    PGEtOgg->setObjectName(QStringLiteral("PGEtOgg"));
    PGEtOgg->hide();  // until a page is added
    // Spare height is split roughly three to one between the codes list and the tab widget.
    divisore->setStretchFactor(0, 3);
    divisore->setStretchFactor(1, 1);
    v->addWidget(divisore, 1);

    // This must come after m_Barra is created, because CreaAzioniCodici adds toolbar actions to
    // it.
    CreaAzioniCodici();
    connect(LVCodici, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PMCodici->popup(LVCodici->viewport()->mapToGlobal(p)); });
    return pagina;
}

void TFormEdit::CreaAzioniCodici() {
    PMCodici = new QMenu(this);
    PMCodici->setObjectName(QStringLiteral("PMCodici"));
    // Each action goes into the context menu; barra also puts the same QAction on the toolbar, so
    // enabling or disabling it shows in both places.
    auto azione = [this](const char* nome, const char* testo, auto&& f, bool barra) {
        auto* a = new QAction(QString::fromUtf8(testo), this);
        a->setObjectName(QString::fromLatin1(nome));
        connect(a, &QAction::triggered, this, Protetta(kSezione, std::forward<decltype(f)>(f)));
        if (barra) m_Barra->addAction(a);
        PMCodici->addAction(a);
        return a;
    };
    azione("ActRefreshCodici", "Aggiorna", [this] { AggiornaListaCodici(m_CodAttuale); }, true);
    azione("ActCreaCompostoVuoto", "Crea Composto vuoto", [this] { Creacompostovuoto1Click(); }, true);
    azione("ActDuplicaComposto", "Duplica Composto", [this] { Duplica1Click(); }, true);
    azione("ActEliminaComposto", "Elimina Composto", [this] { Elimina4Click(); }, true);
    azione("ActRinominaComposto", "Rinomina Composto", [this] { ActRinominaCompostoExecute(); }, false);
    m_Barra->addSeparator();
    auto* corpi = azione("ActApriEditComposti", "Corpo", [this] {
        // When ApriEditorCorpi is empty, the action does nothing.
        if (ApriEditorCorpi) ApriEditorCorpi();
    }, true);
    corpi->setToolTip(QStringLiteral("Editor corpo composti"));
    auto* attr = azione("ActEditAttributi", "Attributi", [this] { ActEditAttributiExecute(); }, true);
    attr->setToolTip(QStringLiteral("Edit attributi"));
    auto* inv = azione("ActInvisibili", "Codici Invisibili", [this] { ActInvisibiliExecute(); }, true);
    inv->setToolTip(QStringLiteral("Codici non visibili in nessuna linguetta"));
    azione("ActEvidenziaCodici", "Evidenzia Codici Gestionali", [this] { ActEvidenziaCodiciExecute(); }, false);
    auto* visibilita = azione("EvidenziaVisibilit1", "Evidenzia Visibilità", [this] { EvidenziaVisibilit1Click(); }, false);
    // Only with a most recent container of the host to ask.
    connect(PMCodici, &QMenu::aboutToShow, visibilita,
            Protetta(kSezione, [visibilita] { visibilita->setEnabled(EsisteContainerRecente()); }));
    m_Barra->addSeparator();
    PMCodici->addSeparator();
    azione("ActSpostaSu", "Sposta su", [this] { SpostaSuGiuCodiciClick(true); }, false);
    azione("ActSpostaGiu", "Sposta giu", [this] { SpostaSuGiuCodiciClick(false); }, false);
    // Starts disabled. A drop or Sposta su/giu enables it; saving or choosing a tab disables it
    // again.
    ActSalvaVariazioneOrdinamento = azione("ActSalvaVariazioneOrdinamento", "Salva variazione ordinamento",
                                           [this] { Salvavariazioneordinamento1Click(); }, true);
    ActSalvaVariazioneOrdinamento->setEnabled(false);
    azione("ActEliminaOrdinamento", "Elimina Ordinamento", [this] { ActEliminaOrdinamentoExecute(); }, false);

    PopupAzioni = new QMenu(this);
    PopupAzioni->setObjectName(QStringLiteral("PopupAzioni"));
    for (const char* t : kLettere) {
        const char lettera = t[0];
        // The letter is captured by value on each pass, so each menu entry toggles its own letter.
        PopupAzioni->addAction(QString::fromUtf8(t), this, Protetta(kSezione, [this, lettera] { SStrutturali1Click(lettera); }));
    }
    PopupAzioni->addSeparator();
    PopupAzioni->addAction(QStringLiteral("G = Composizione"));
    PopupAzioni->addAction(QStringLiteral("E  = Preconfigurato"));
}

QWidget* TFormEdit::CreaGriglia() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabDatiCodice"));
    auto* v = new QVBoxLayout(pagina);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    GridDatiComposto = new TGrigliaRecord(pagina);
    GridDatiComposto->setObjectName(QStringLiteral("GridDatiComposto"));
    // Holds the categories already created, so each one is added only once.
    std::set<std::string> fatte;
    for (const DefRiga& r : kRighe) {
        const std::string cat = r.categoria;
        // Each category where its first row goes; only "Composto Radice" starts open.
        if (!cat.empty() && fatte.insert(cat).second)
            GridDatiComposto->AggiungiCategoria(cat, cat, cat != "Composto Radice");
        // Rows with an empty category string are passed "" as their category.
        GridDatiComposto->AggiungiRiga({r.colonna, r.colonna, r.didascalia, r.editor, r.postaSubito}, cat);
    }
    // The grid is bound again after every load or close of the record, as MostraDatiComposto and
    // RicaricaDatiComposto do.
    GridDatiComposto->Lega(&QDatiCompostoForm);
    v->addWidget(GridDatiComposto, 1);
    // The record-browsing bar under the grid; it follows every change of the record.
    QPointer<TBarraRecord> barra = new TBarraRecord(QDatiCompostoForm, *GridDatiComposto, kSezione, pagina);
    // The bar's reload rereads the current code from the database through RicaricaDatiComposto.
    barra->Rileggi = [this] { RicaricaDatiComposto(); };
    v->addWidget(barra);
    // DopoCambio holds one callback; assigning it here replaces any earlier one.
    QDatiCompostoForm.DopoCambio = [this, barra] {
        if (GridDatiComposto) GridDatiComposto->viewport()->update();
        if (barra) barra->Aggiorna();
    };
    // Sets the bar's state for the record as it stands before any code is shown.
    barra->Aggiorna();
    // The photo's picture editor: a menu on the row, a double click loads.
    PopupFoto = new QMenu(this);
    PopupFoto->setObjectName(QStringLiteral("PopupFoto"));
    PopupFoto->addAction(QStringLiteral("Carica..."), this, Protetta(kSezione, [this] { CaricaFotoDaFile(); }));
    // Cancella passes an empty Blob. The type becomes imdbNone and the picture is stored empty.
    PopupFoto->addAction(QStringLiteral("Cancella"), this,
                         Protetta(kSezione, [this] { GridDatiCompostoFotoEditPropertiesAssignPicture({}); }));
    connect(GridDatiComposto, &TGrigliaRecord::clicDestro, this, [this](const QString& id, const QPoint& p) {
        // Both menus open only while the record is open; a right click on any other row does
        // nothing here.
        if (id == QLatin1String("Azioni") && QDatiCompostoForm.Attiva()) PopupAzioni->popup(p);
        if (id == QLatin1String("Foto") && QDatiCompostoForm.Attiva()) PopupFoto->popup(p);
    });
    connect(GridDatiComposto, &QAbstractItemView::doubleClicked, this, Protetta(kSezione, [this](const QModelIndex& i) {
        // RigaIn maps the clicked cell back to its row id, so a double click on either cell of the
        // Foto row loads a file.
        if (GridDatiComposto->RigaIn(GridDatiComposto->visualRect(i).center()) == "Foto") CaricaFotoDaFile();
    }));
    return pagina;
}

// ---- Filling the codes list -----------------------------------------------------------------------------

TOperazioniComposti TFormEdit::Operazioni() {
    // Entry 1 is the auxiliary list when one is open, whichever list is active.
    return TOperazioniComposti(*ADOConnection1, m_versione_tabelle, Prefisso(), m_ParamListini.Pref(1));
}

// Returns null when the connection gives no query. Each caller in this file checks for that before
// use.
std::unique_ptr<TBraskQuery2> TFormEdit::NuovaQuery(const std::string& sql) {
    std::unique_ptr<TBraskQuery2> q = ADOConnection1->GetQuery();
    if (q) q->SQL()->SetText(sql);
    return q;
}

void TFormEdit::AggiornaConteggio() {
    const int n = m_ModelloCodici->rowCount();
    // Example: 12 rows show "Codici: 12"; none shows the not-found text.
    ImpostaPannello(0, n == 0 ? Q(Tr("Nessun composto trovato")) : Q(Tr("Codici") + ": " + std::to_string(n)));
}

void TFormEdit::RiempiListaCodici(TBraskQuery2& q, const std::string& codice) {
    // Guardia clears m_RiempendoCodici on every exit, including when Open or Leggi throws.
    struct Guardia {
        bool& b;
        ~Guardia() { b = false; }
    } guardia{m_RiempendoCodici};
    // While set, selection changes caused by the refill do not reach CodiceScelto.
    m_RiempendoCodici = true;
    q.Open();
    m_ModelloCodici->Riempi(TModelloCodici::Leggi(q));
    // Example: with no code given and 12 rows, row 0 is chosen; a code the list lacks gives a
    // negative row, which closes the record.
    const int riga = codice.empty() ? (m_ModelloCodici->rowCount() > 0 ? 0 : -1) : m_ModelloCodici->Trova(codice);
    if (riga >= 0) {
        SelezionaRighe({riga});
        // The flag is cleared before the record is shown, so code reached from MostraDatiComposto
        // sees the refill as over.
        m_RiempendoCodici = false;
        // The record is loaded directly, not through CodiceScelto, so it is reread even when the
        // code is unchanged.
        MostraDatiComposto(m_ModelloCodici->Righe()[static_cast<std::size_t>(riga)].codice);
    } else {
        m_RiempendoCodici = false;
        MostraDatiComposto({});
    }
    AggiornaConteggio();
}

void TFormEdit::SelezionaRighe(const std::vector<int>& righe) {
    QItemSelectionModel* sm = LVCodici->selectionModel();
    // The caller's flag is saved and restored, so this works both inside a refill and on its own.
    const bool riempiendo = m_RiempendoCodici;
    m_RiempendoCodici = true;
    sm->clearSelection();
    QItemSelection sel;
    // Each row is selected across its three columns, the span that selectedRows in
    // CodiciSelezionati asks for.
    for (int r : righe) sel.select(m_ModelloCodici->index(r, 0), m_ModelloCodici->index(r, 2));
    sm->select(sel, QItemSelectionModel::Select);
    if (!righe.empty()) {
        // NoUpdate makes the first row current without touching the selection. With the flag set,
        // the currentRowChanged slot skips CodiceScelto, so callers that need the record call it
        // themselves.
        sm->setCurrentIndex(m_ModelloCodici->index(righe.front(), 0), QItemSelectionModel::NoUpdate);
        LVCodici->scrollTo(m_ModelloCodici->index(righe.front(), 0));
    }
    m_RiempendoCodici = riempiendo;
}

void TFormEdit::SelezionaLinguetta(const TLinguettaScelta& linguetta, const std::string& codice) {
    // Both the tab and the active list are set before loading, because Linguetta() compares them.
    m_Linguetta = linguetta;
    m_ParamListini.SettaAtt(linguetta.idListino);
    // Changing tab drops the chance to save an order change made on the previous tab.
    ActSalvaVariazioneOrdinamento->setEnabled(false);
    NotificaCambioLinguetta();
    CaricaCodiciLinguetta(codice);
}

const TLinguettaScelta& TFormEdit::Linguetta() const {
    static const TLinguettaScelta nessuna;
    // The ids of one list's values mean other values, or nothing, in the other list's tables.
    return m_Linguetta.idListino == m_ParamListini.Att() ? m_Linguetta : nessuna;
}

void TFormEdit::CaricaCodiciLinguetta(const std::string& codice) {
    if (!Connesso()) return;
    // The mode is recorded before the checks below, so a later refresh tries this tab again even
    // when nothing is listed now.
    m_CodiciSuLinguetta = true;
    m_Riempimento = Riempimento::Linguetta;
    // A characteristic node, or no tab of the active list, lists nothing.
    const std::vector<std::int32_t>& percorso = Linguetta().percorso;
    if (percorso.empty() || Linguetta().caratteristica) return;
    std::unique_ptr<TBraskQuery2> q = NuovaQuery(TestoCodiciLinguetta(percorso, m_versione_tabelle, Prefisso()));
    if (q) RiempiListaCodici(*q, codice);
}

void TFormEdit::MostraCodici(const std::string& sql, const std::vector<std::pair<std::string, Variant>>& parametri,
                             const std::string& codice) {
    if (!Connesso()) return;
    m_CodiciSuLinguetta = false;
    m_Riempimento = Riempimento::Query;
    // Kept so that AggiornaListaCodici can rerun the same query with the same parameters.
    m_SqlCodici = sql;
    m_ParametriCodici = parametri;
    std::unique_ptr<TBraskQuery2> q = NuovaQuery(sql);
    if (!q) return;
    for (const auto& [nome, valore] : parametri) q->SetParamByName(nome, valore);
    RiempiListaCodici(*q, codice);
}

void TFormEdit::AggiornaListaCodici(const std::string& codice) {
    switch (m_Riempimento) {
        case Riempimento::Linguetta:
            CaricaCodiciLinguetta(codice);
            break;
        case Riempimento::Ricerca:
            RicercaCodici(codice);
            break;
        case Riempimento::Query: {
            // These are copies because MostraCodici reassigns m_SqlCodici and m_ParametriCodici
            // from its reference arguments; passing the members themselves would alias them.
            const std::string sql = m_SqlCodici;
            const auto parametri = m_ParametriCodici;
            MostraCodici(sql, parametri, codice);
            break;
        }
        case Riempimento::Invisibili:
            // Rerunning the invisible-codes list ignores the code to keep.
            ActInvisibiliExecute();
            break;
    }
}

void TFormEdit::ImpostaRicerca(const std::string& testo, CampoRicerca campo, bool uguale, bool negata) {
    // Only the controls are set; the caller starts the search. The toggled signals update the
    // button captions.
    EdRCod->setText(Q(testo));
    CBRicerca->setCurrentIndex(static_cast<int>(campo));
    m_BtUguale->setChecked(uguale);
    m_BtNegata->setChecked(negata);
}

void TFormEdit::RicercaCodici(const std::string& codice) {
    // Blanks are a search too: for the empty text.
    if (!Connesso() || EdRCod->text().isEmpty()) return;
    Ricerca r;
    r.testo = S(EdRCod->text());
    r.campo = static_cast<CampoRicerca>(CBRicerca->currentIndex());
    r.uguale = m_BtUguale->isChecked();
    r.negata = m_BtNegata->isChecked();
    r.sqlServer = ADOConnection1->GetTipoListino() == TL_SQLSERVER;
    // Refused before the mode changes, so a refresh after this message repeats the previous kind
    // of list.
    if (r.campo == CampoRicerca::Archetipo && m_versione_tabelle < 15) {
        Dialoghi().Messaggio(Tr("Attenzione"), Tr("Passare alla versione 15 del listino"), IconaDialogo::Avviso,
                             Pulsanti::Ok);
        return;
    }
    m_CodiciSuLinguetta = false;
    m_Riempimento = Riempimento::Ricerca;
    const Istruzione ist = IstruzioneRicerca(r, m_versione_tabelle);
    std::unique_ptr<TBraskQuery2> q = NuovaQuery(ist.sql);
    if (!q) return;
    // Each parameter carries its own field type along with its value.
    for (const auto& p : ist.parametri) q->SetParamByName(p.nome, p.valore, p.tipo);
    RiempiListaCodici(*q, codice);
}

void TFormEdit::ActInvisibiliExecute() {
    if (!Connesso()) return;
    m_CodiciSuLinguetta = false;
    m_Riempimento = Riempimento::Invisibili;
    // No code is current until the user picks one: its labels and record go.
    MostraDatiComposto({});
    std::unique_ptr<TBraskQuery2> q = NuovaQuery(TestoCodiciInvisibili(Prefisso(), m_ParamListini.IdPri(-1)));
    if (!q) return;
    // The flag is reset by hand on failure before the exception is rethrown.
    m_RiempendoCodici = true;
    try {
        q->Open();
        m_ModelloCodici->Riempi(TModelloCodici::Leggi(*q));
    } catch (...) {
        m_RiempendoCodici = false;
        throw;
    }
    // The first code is selected, its record shown only when the user picks one.
    if (m_ModelloCodici->rowCount() > 0) SelezionaRighe({0});
    // Cleared only after the selection, so selecting row 0 above did not load its record.
    m_RiempendoCodici = false;
    AggiornaConteggio();
}

std::vector<std::string> TFormEdit::CodiciSelezionati() const {
    std::vector<std::string> codici;
    const QModelIndexList righe = LVCodici->selectionModel()->selectedRows(0);
    std::vector<int> r;
    for (const QModelIndex& i : righe) r.push_back(i.row());
    // Codes come back in list order, whatever order they were clicked in. Example: rows 7, 2 and 5
    // give the codes of rows 2, 5 and 7.
    std::sort(r.begin(), r.end());
    for (int i : r) codici.push_back(m_ModelloCodici->Righe()[static_cast<std::size_t>(i)].codice);
    return codici;
}

// ---- Current code and record -----------------------------------------------------------------------------------

void TFormEdit::RegistraModificaRecord() {
    // Does nothing when the record has no pending edit.
    if (QDatiCompostoForm.InModifica()) QDatiCompostoForm.Post();
}

void TFormEdit::CodiceScelto() {
    // Ignored during a refill, whose own code decides which record to show.
    if (m_RiempendoCodici || !Connesso()) return;
    // Only a code both current and selected is shown: the commands on the
    // selected codes never meet the record of a code left out of them.
    const QItemSelectionModel* sm = LVCodici->selectionModel();
    const QModelIndex i = sm->currentIndex();
    if (!i.isValid() || !sm->isRowSelected(i.row(), {})) return;
    const std::string codice = m_ModelloCodici->Righe()[static_cast<std::size_t>(i.row())].codice;
    // Example: the user clicks the code already shown while its record is open, and nothing is
    // reloaded.
    if (codice == m_CodAttuale && QDatiCompostoForm.Attiva()) return;
    MostraDatiComposto(codice);  // writes back a pending edit of the old code first
}

void TFormEdit::MostraDatiComposto(const std::string& codice) {
    if (!Connesso()) return;
    // What the user typed into the record shown goes to its own code, never lost.
    RegistraModificaRecord();
    // The old picture is released first, so it never shows under another code.
    Image->Modello().Libera();
    // Until set again, a post of the form writes nothing: QDatiCompostoFormOldAfterPost returns
    // early.
    m_EnablePost = false;
    // No code, or no internal query, leaves an empty, closed record, and listeners are told the
    // code is empty.
    if (codice.empty() || !QDatiCompostoInterna) {
        m_CodAttuale.clear();
        QDatiCompostoForm.Chiudi();
        GridDatiComposto->Lega(&QDatiCompostoForm);
        NotificaCambioCodice({});
        return;
    }
    m_CodAttuale = codice;
    TBraskQuery2& q = *QDatiCompostoInterna;
    try {
        q.Close();
        // The internal query's Codice parameter is bound as a string.
        q.SetParamByName("Codice", Variant(codice), ftString);
        q.Open();
        // When a row is found but CodiceAus or CodiceComp is Null, AssicuraRigheInfo is asked to
        // provide the rows, and the query is reopened so they are read.
        if (!q.isEmpty() && (q.GetFieldValue("CodiceAus").IsNull() || q.GetFieldValue("CodiceComp").IsNull())) {
            Operazioni().AssicuraRigheInfo(codice);
            q.Close();
            q.Open();
        }
    } catch (...) {
        // No record is shown rather than the previous code's under this code's name.
        m_CodAttuale.clear();
        QDatiCompostoForm.Chiudi();
        GridDatiComposto->Lega(&QDatiCompostoForm);
        throw;
    }
    // A picture is loaded only when the code's row was found.
    if (!q.isEmpty()) Image->Modello().CaricaNoStretch(q.GetFieldValue("BitMap"));
    const TCampo* p4 = q.DataSet()->FindField("FiltroP4");
    // The FiltroP4 editor depends on that field's type in this result: memo, wide memo or blob
    // gets the Memo editor, anything else plain text.
    const bool memo = p4 && (p4->DataType() == ftMemo || p4->DataType() == ftWideMemo || p4->DataType() == ftBlob);
    GridDatiComposto->ImpostaEditor("FiltroP4", memo ? EditorRiga::Memo : EditorRiga::Testo);
    try {
        // A failed copy is reported but not rethrown. The grid is still bound, posting is enabled
        // and listeners are told about the new code.
        QDatiCompostoForm.Copia(*q.DataSet());
    } catch (const std::exception& e) {
        Messaggio(e.what());
    }
    GridDatiComposto->Lega(&QDatiCompostoForm);
    m_EnablePost = true;
    NotificaCambioCodice(codice);
}

void TFormEdit::RicaricaDatiComposto() {
    // Needs an open code, since the query reopens with the Codice parameter MostraDatiComposto
    // last bound.
    if (!QDatiCompostoInterna || m_CodAttuale.empty() || !Connesso()) return;
    // A pending edit is posted before the reread, so the reload does not drop it.
    RegistraModificaRecord();
    m_EnablePost = false;
    QDatiCompostoInterna->Close();
    QDatiCompostoInterna->Open();
    QDatiCompostoForm.Copia(*QDatiCompostoInterna->DataSet());
    GridDatiComposto->Lega(&QDatiCompostoForm);
    m_EnablePost = true;
}

bool TFormEdit::QDatiCompostoFormOldAfterPost() {
    // Returning true with nothing written covers record loads (m_EnablePost false) and the state
    // with no code.
    if (!m_EnablePost || m_CodAttuale.empty() || !Connesso()) return true;
    std::vector<ColonnaRecord> colonne;
    // Only what the user changed is written: the rest stays as the list holds it.
    for (int i = 0; i < QDatiCompostoForm.ContaColonne(); ++i)
        colonne.push_back({QDatiCompostoForm.ColonnaN(i).nome, QDatiCompostoForm.Valore(i),
                           QDatiCompostoForm.ColonnaN(i).tipo, QDatiCompostoForm.Cambiata(i)});
    // A failed write returns false and leaves the list row unchanged.
    if (!Operazioni().Esegui(TPianoScrittura::Pianifica(colonne, m_CodAttuale, m_versione_tabelle))) return false;
    // The list shows what was written.
    MostraRigaRecord();
    return true;
}

void TFormEdit::MostraRigaRecord() {
    // A code absent from the list, or a closed record, leaves the list as it is.
    const int r = QDatiCompostoForm.Attiva() ? m_ModelloCodici->Trova(m_CodAttuale) : -1;
    if (r < 0) return;
    // A management code keeps its mark; other rows show the attributes.
    const std::string& extra = m_ModelloCodici->Righe()[static_cast<std::size_t>(r)].extra;
    // Example: with tables version 12 and no mark, the row shows the Attributo text; at version 10
    // it shows nothing extra.
    m_ModelloCodici->AggiornaRiga(r, QDatiCompostoForm.Valore("DescrEstesa").AsString(),
                                  extra == MarcaGestionale ? extra
                                  : m_versione_tabelle > 10 ? QDatiCompostoForm.Valore("Attributo").AsString()
                                                            : std::string());
}

int TFormEdit::SalvaCorpoComposto(const std::string& testo) {
    if (!Connesso() || CodiciSelezionati().empty()) return 0;
    // The body text is saved to every selected code, then the shown record is reread to reflect
    // it.
    Operazioni().SalvaCorpo(CodiciSelezionati(), testo);
    RicaricaDatiComposto();
    return 0;
}

void TFormEdit::SStrutturali1Click(char lettera) {
    if (!QDatiCompostoForm.Attiva() || m_CodAttuale.empty()) return;
    // Reread first, so the toggle starts from the stored value rather than from an unposted edit.
    RicaricaDatiComposto();
    std::string azioni = QDatiCompostoForm.Valore("Azioni").AsString();
    // Example: "SA" toggled with 'A' becomes "S"; with 'V' it becomes "SAV". std::erase removes
    // every copy of the letter.
    if (azioni.find(lettera) != std::string::npos)
        std::erase(azioni, lettera);
    else
        azioni += lettera;
    QDatiCompostoForm.Imposta("Azioni", Variant(azioni));
    QDatiCompostoForm.Post();
}

void TFormEdit::GridDatiCompostoFotoEditPropertiesAssignPicture(const Blob& dati) {
    // Does nothing when the record has no Foto column.
    if (!QDatiCompostoForm.Attiva() || m_CodAttuale.empty() || QDatiCompostoForm.Indice("Foto") < 0) return;
    // The type is read from the data's header; empty data gives imdbNone.
    const TTypeImageDB tipo =
        dati.empty() ? imdbNone : TipoImmagineDaIntestazione(TestoIntestazione(dati.data(), dati.size()));
    // A cleared picture is stored empty (a Null would not be written back).
    QDatiCompostoForm.Imposta("Foto", Variant(dati));
    // The file-type column stores the extension that matches the detected type.
    QDatiCompostoForm.Imposta("TipoFoto", Variant(EstensioneImmagine(tipo)));
    QDatiCompostoForm.Post();
}

void TFormEdit::CaricaFotoDaFile() {
    if (!QDatiCompostoForm.Attiva() || m_CodAttuale.empty()) return;
    std::string file;
    // Cancelling the dialog or getting an empty path loads nothing.
    if (!Dialoghi().ApriFile(Tr("Foto"), kFiltroFoto, file) || file.empty()) return;
    std::string dati;
    try {
        // LimiteFileEsterno caps the bytes read; a read error is shown and nothing changes.
        dati = LeggiFileEsterno(file, LimiteFileEsterno);
    } catch (const std::exception& e) {
        Messaggio(e.what());
        return;
    }
    const Blob b(dati.begin(), dati.end());
    // Empty files and data whose header gives no known picture type are rejected before the record
    // is touched.
    if (b.empty() || TipoImmagineDaIntestazione(TestoIntestazione(b.data(), b.size())) == imdbNone) {
        MessaggioForm("Immagine non Valida");
        return;
    }
    GridDatiCompostoFotoEditPropertiesAssignPicture(b);
}

// ---- Compounds ----------------------------------------------------------------------------------------------

bool TFormEdit::ControllaCodice(const std::string& codice, bool perCopia) {
    // The length limit is checked before the code's validity, and its own message is shown.
    if (const std::string oltre = CodiceOltreLimite(codice); !oltre.empty()) {
        Messaggio(oltre);
        return false;
    }
    if (CodiceValido(codice)) return true;
    Messaggio(perCopia ? "Cdice non valido" : "Codice non valido");
    return false;
}

void TFormEdit::Creacompostovuoto1Click() {
    if (!Connesso()) return;
    std::string codice;
    if (!Dialoghi().Input("Crea Composto vuoto", "Inserire nuovo codice", codice) || codice.empty()) return;
    if (!ControllaCodice(codice, false)) return;
    const EsitoComposto e =
        Operazioni().CreaCompostoVuoto(codice, Linguetta().percorso);
    if (e == EsitoComposto::GiaPresente) {
        MessaggioForm("Codice già presente!");
        return;
    }
    // The list is refreshed only on success, with the new code selected; any other outcome is left
    // silent.
    if (e == EsitoComposto::Fatto) AggiornaListaCodici(codice);
}

void TFormEdit::Duplica1Click() { CopiaCodiceCorrente(false); }

void TFormEdit::ActRinominaCompostoExecute() { CopiaCodiceCorrente(true); }

void TFormEdit::CopiaCodiceCorrente(bool rinomina) {
    if (!Connesso() || m_CodAttuale.empty()) return;
    // The copy carries what the user typed into the record.
    RegistraModificaRecord();
    const std::string S = m_CodAttuale;
    TOperazioniComposti op = Operazioni();
    // Compounds that are objects are refused for both copy and rename.
    if (op.IsCompostoOggetto(S)) {
        MessaggioForm("Oggetto Ogivo, modificarlo da programma apposito");
        return;
    }
    // A copy proposes a new name; a rename starts from the old one.
    std::string D = rinomina ? S : S + "_1";
    if (!Dialoghi().Input(rinomina ? "Rinomina Composto" : "Duplica Composto", "Inserire nuovo codice", D) ||
        D.empty() || (rinomina && D == S))
        return;
    if (!ControllaCodice(D, true)) return;
    const EsitoComposto e = rinomina ? op.RinominaComposto(S, D) : op.CopiaComposto(S, D);
    if (e == EsitoComposto::GiaPresente) Messaggio("Codice già presente");
    // The list is refreshed even after GiaPresente; the code named D is then selected if the list
    // holds it.
    AggiornaListaCodici(D);
}

void TFormEdit::Elimina4Click() {
    // Read before the checks, so the codes deleted are those selected when the command started.
    const std::vector<std::string> codici = CodiciSelezionati();
    if (!Connesso() || codici.empty()) return;
    if (Dialoghi().Messaggio(TitoloProdotto, Tr("Cancello i Composti selezionati  ?"), IconaDialogo::Domanda,
                             Pulsanti::OkAnnulla) != Risposta::Ok)
        return;
    {
        // The wait cursor lasts only for the deletions and is restored before the list reloads.
        CursoreAttesa attesa;
        TOperazioniComposti op = Operazioni();
        for (const std::string& c : codici)
            if (!op.IsCompostoOggetto(c)) op.EliminaComposto(c);
    }
    // Refreshed with no code to keep, so the first remaining row becomes current.
    AggiornaListaCodici({});
}

void TFormEdit::ActEvidenziaCodiciExecute() {
    if (!OffreIsCodGestionale()) {
        Dialoghi().Messaggio("Errore", "Dll gestionale non abilitata a questa funzionalità", IconaDialogo::Errore,
                             Pulsanti::Ok);
        return;
    }
    for (int r = 0; r < m_ModelloCodici->rowCount(); ++r) {
        const RigaCodice& riga = m_ModelloCodici->Righe()[static_cast<std::size_t>(r)];
        // Every row is marked again: management codes get MarcaGestionale and other rows lose
        // their extra text.
        m_ModelloCodici->AggiornaRiga(r, riga.descrizione, IsCodGestionale(riga.codice) ? MarcaGestionale : "");
    }
}

void TFormEdit::EvidenziaVisibilit1Click() {
    const std::unique_ptr<IContainerRecente> container = ContainerRecente();
    // Without a recent container of the host there is nothing to compare, and the column stays as
    // it was.
    if (!container) return;
    LVCodici->setColumnHidden(2, false);
    LVCodici->setColumnWidth(2, 100);
    int visibili = 0;
    {
        CursoreAttesa attesa;
        // The model compares its codes with the container and returns how many it found visible.
        visibili = m_ModelloCodici->EvidenziaVisibilita(*container);
    }
    // Panel 0 shows the visible count against the rows listed.
    ImpostaPannello(0, Q(TestoCodiciVisibili(visibili, m_ModelloCodici->rowCount())));
}

// ---- Order of a tab's codes ------------------------------------------------------------------------------------

int TFormEdit::VerificaOrdinamento(std::vector<std::int32_t>* percorso) {
    // A call that fails still leaves percorso empty.
    if (percorso) percorso->clear();
    if (!m_CodiciSuLinguetta) {
        MessaggioForm("Codici non legati a una linguetta");
        return 0;
    }
    const TLinguettaScelta& linguetta = Linguetta();
    if (linguetta.percorso.empty() || linguetta.caratteristica || !linguetta.foglia) {
        MessaggioForm("Selezionare una foglia dell'albero linguette");
        return 0;
    }
    if (percorso) *percorso = linguetta.percorso;
    // Returns the path's depth, which is never 0 on success. Example: a leaf at {3,8,14} gives 3;
    // 0 means refused, after a message.
    return static_cast<int>(linguetta.percorso.size());
}

void TFormEdit::SpostaSuGiuCodiciClick(bool su) {
    const QModelIndex i = LVCodici->selectionModel()->currentIndex();
    if (!i.isValid() || VerificaOrdinamento(nullptr) == 0) return;
    const int r = i.row();
    // Example: with 10 rows, moving row 9 down or row 0 up does nothing.
    if ((su && r == 0) || (!su && r >= m_ModelloCodici->rowCount() - 1)) return;
    ActSalvaVariazioneOrdinamento->setEnabled(true);
    // SpostaPrima inserts before the target index, so moving down targets r + 2. Example: row 4
    // down goes before index 6 and lands at 5.
    SelezionaRighe(m_ModelloCodici->SpostaPrima({r}, su ? r - 1 : r + 2));
}

void TFormEdit::Salvavariazioneordinamento1Click() {
    if (!Connesso()) return;
    // Disabled before the check, so a refused save also gives up the pending order.
    ActSalvaVariazioneOrdinamento->setEnabled(false);
    std::vector<std::int32_t> percorso;
    if (VerificaOrdinamento(&percorso) == 0) return;
    std::vector<std::string> codici;
    // The whole list, top to bottom, is saved as the tab's order.
    for (const RigaCodice& r : m_ModelloCodici->Righe()) codici.push_back(r.codice);
    Operazioni().SalvaOrdinamento(percorso, codici);
    // Reloaded with no code to keep, so the list shows the stored order.
    CaricaCodiciLinguetta({});
}

void TFormEdit::ActEliminaOrdinamentoExecute() {
    if (!Connesso()) return;
    std::vector<std::int32_t> percorso;
    if (VerificaOrdinamento(&percorso) == 0) return;
    // Removes the stored order for the tab's path; the reload then shows the codes without it.
    Operazioni().EliminaOrdinamento(percorso);
    CaricaCodiciLinguetta({});
}

// ---- Display attributes ----------------------------------------------------------------------------------------

void TFormEdit::CaricaAttributi() {
    // The grid's entries and the model's pointer are cleared before m_Attributi is reset, so
    // neither refers to freed attributes.
    GridDatiComposto->ImpostaVoci("Attributo", {});
    m_ModelloCodici->ImpostaAttributi(nullptr);
    m_Attributi.reset();
    // Tables at version 10 or below have no attributes, so the row is hidden.
    if (m_versione_tabelle <= 10 || !Connesso()) {
        GridDatiComposto->NascondiRiga("Attributo");
        return;
    }
    std::unique_ptr<TBraskQuery2> q = ADOConnection1->GetQuery();
    if (!q) return;
    try {
        m_Attributi = std::make_unique<TAttributi>(*q, 0);
    } catch (const std::exception& e) {
        // A failed read is only logged; the row's entries stay empty and the model has no
        // attributes.
        LogHost("Editor: attributi non letti: " + std::string(e.what()));
        return;
    }
    GridDatiComposto->NascondiRiga("Attributo", false);
    std::vector<std::pair<std::string, std::string>> voci;
    for (int i = 0; i < m_Attributi->Count(); ++i) {
        const TAttributo* a = m_Attributi->Item(i);
        // Example: code "A" with legend "Alto" gives the entry "A:Alto ".
        voci.emplace_back(a->m_codice, a->m_codice + ":" + a->m_legenda + " ");
    }
    GridDatiComposto->ImpostaVoci("Attributo", std::move(voci));
    // The model borrows the attributes, which m_Attributi owns until the next reload.
    m_ModelloCodici->ImpostaAttributi(m_Attributi.get());
}

void TFormEdit::ActEditAttributiExecute() {
    if (m_versione_tabelle <= 10) {
        MessaggioForm("Listino non abilitato alla gestione degli attributi");
        return;
    }
    // The dialog opens only when a callback is set; the attributes are reloaded in either case to
    // pick up any edits.
    if (ApriDialogoAttributi) ApriDialogoAttributi();
    CaricaAttributi();
}

}  // namespace sorvi::editor
