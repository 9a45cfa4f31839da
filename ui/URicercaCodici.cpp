// The code search window and its logic.
#include "ui/URicercaCodici.h"
#include "ui/TestoQt.h"
#include "ui/DialoghiQt.h"

#include <algorithm>
#include <memory>

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "browser/Maschera.h"
#include "browser/USorviCodici.h"
#include "browser/filtroNew.h"
#include "foundation/ImageDB.h"
#include "ui/ImageDBWidget.h"
#include "foundation/ModNB.h"
#include "foundation/UnitTraduciMdb.h"
#include "ui/PosizioneForm.h"
#include "ui/TraduciForm.h"
#include "platform/Dialoghi.h"

namespace sorvi {

namespace {



// Item data roles on column 0 of each result row. RuoloRiga is the row's index in
// m_Logica.Righe(), which RigheSelezionate and MostraImmagine hand back to the logic; the tab and
// list ids are stored beside it but are not read in this file.
constexpr int RuoloRiga = Qt::UserRole;         // the row of the logic
constexpr int RuoloLinguetta = Qt::UserRole + 1;  // the tab the code was found in
constexpr int RuoloListino = Qt::UserRole + 2;    // its list

// The picture of the edit's right button: "*" around the text (0) or the text alone (1).
QIcon IconaModo(int immagine) {
    // Draws the mode glyph as text on a transparent 24 x 16 pixmap. Mode 0 gets "*a*"; any other
    // value gets "a".
    QPixmap p(24, 16);
    p.fill(Qt::transparent);
    QPainter pittore(&p);
    pittore.drawText(p.rect(), Qt::AlignCenter, immagine == 0 ? "*a*" : "a");
    return QIcon(p);
}

// What the right button's mode searches, for its tooltip and accessible name.
std::string NomeModo(int immagine) {
    // Any value other than 0 is named as the exact-text mode, the same split as IconaModo.
    return TraduciTesto(NomeFormRicercaCodici,
                        immagine == 0 ? "Ricerca: contiene il testo (*a*)" : "Ricerca: testo esatto (a)");
}

}  // namespace

// ---- TFormRicercaCodici -------------------------------------------------------------------------

TFormRicercaCodici::TFormRicercaCodici(TGestore& gestore, QWidget* parent) : QDialog(parent), m_Logica(gestore) {
    setObjectName(NomeFormRicercaCodici);
    setWindowTitle("Ricerca Codici");
    resize(640, 480);

    auto* etichetta = new QLabel("Ricerca per", this);
    etichetta->setObjectName("Label1");
    CBRicerca = new QComboBox(this);
    CBRicerca->setObjectName("CBRicerca");
    CBRicerca->addItems({"Codice", "Descrizione"});
    EdRCod = new QLineEdit(this);
    EdRCod->setObjectName("EdRCod");
    // The edit's trailing action is the mode toggle. It starts with the mode-0 icon; the
    // AggiornaBottone call at the end of the constructor then sets it from the logic's
    // ImmagineBottone.
    m_Bottone = EdRCod->addAction(IconaModo(0), QLineEdit::TrailingPosition);
    m_Bottone->setObjectName("EdRCodBottone");
    auto* BTRicerca = new QPushButton("Ricerca", this);
    BTRicerca->setObjectName("BTRicerca");
    // None of the dialog's buttons is auto-default, so Return in EdRCod runs only the search wired
    // to returnPressed.
    BTRicerca->setAutoDefault(false);

    LVCodici = new QTreeWidget(this);
    LVCodici->setObjectName("LVCodici");
    LVCodici->setColumnCount(2);
    LVCodici->setHeaderLabels({"Codice", "Descrizione"});
    LVCodici->setColumnWidth(0, 150);
    LVCodici->setColumnWidth(1, 250);
    LVCodici->setRootIsDecorated(false);
    LVCodici->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVCodici->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With ActionsContextMenu, a right-click on the list shows exactly the actions added to it
    // below.
    LVCodici->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* tutti = new QAction("Seleziona tutti", LVCodici);
    tutti->setObjectName("SelezionaTutti");
    auto* nessuno = new QAction("Deseleziona tutti", LVCodici);
    nessuno->setObjectName("DeselezionaTutti");
    LVCodici->addActions({tutti, nessuno});

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(160, 160);
    Image1->setAlignment(Qt::AlignCenter);

    auto* Button1 = new QPushButton("Scegli codici selezionati", this);
    Button1->setObjectName("Button1");
    Button1->setAutoDefault(false);
    auto* Button2 = new QPushButton("Annulla", this);
    Button2->setObjectName("Button2");
    Button2->setAutoDefault(false);

    auto* ricerca = new QHBoxLayout;
    ricerca->addWidget(etichetta);
    ricerca->addWidget(CBRicerca);
    ricerca->addWidget(EdRCod, 1);
    ricerca->addWidget(BTRicerca);
    auto* centro = new QHBoxLayout;
    centro->addWidget(LVCodici, 1);
    centro->addWidget(Image1, 0, Qt::AlignTop);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(Button1);
    pulsanti->addWidget(Button2);
    auto* tutto = new QVBoxLayout(this);
    tutto->addLayout(ricerca);
    tutto->addLayout(centro, 1);
    tutto->addLayout(pulsanti);

    connect(BTRicerca, &QPushButton::clicked, this, [this] { EseguiRicerca(); });
    connect(EdRCod, &QLineEdit::returnPressed, this, [this] { EseguiRicerca(); });
    connect(m_Bottone, &QAction::triggered, this, [this] {
        // The logic changes its mode first, so AggiornaBottone then reads the new ImmagineBottone.
        m_Logica.CambiaModo();
        AggiornaBottone();
    });
    connect(tutti, &QAction::triggered, LVCodici, &QTreeWidget::selectAll);
    connect(nessuno, &QAction::triggered, LVCodici, &QTreeWidget::clearSelection);
    // Selection and the current row can change separately, so both signals refresh the picture.
    // MostraImmagine needs the current row to also be selected.
    connect(LVCodici, &QTreeWidget::itemSelectionChanged, this, [this] { MostraImmagine(); });
    connect(LVCodici, &QTreeWidget::currentItemChanged, this, [this] { MostraImmagine(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Scegli(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    AggiornaBottone();
}

TFormRicercaCodici::~TFormRicercaCodici() {
    // The list goes after this class's members: its last signals must not reach them.
    LVCodici->disconnect(this);
}

void TFormRicercaCodici::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Runs at every showing. The combo texts are re-set after TraduciForm from their translations,
    // and the choice goes back to "Codice" each time.
    TieniNelloSchermo(*this);
    EdRCod->setFocus();
    TraduciForm(*this);
    CBRicerca->setItemText(0, Q(TraduciTesto(NomeFormRicercaCodici, "Codice")));
    CBRicerca->setItemText(1, Q(TraduciTesto(NomeFormRicercaCodici, "Descrizione")));
    CBRicerca->setCurrentIndex(0);
    AggiornaBottone();  // its words in the language the window now shows
}

void TFormRicercaCodici::AggiornaBottone() {
    m_Bottone->setIcon(IconaModo(m_Logica.ImmagineBottone));
    // The glyph alone does not say what it is: the mode in words, for the pointer and for screen readers.
    const QString modo = Q(NomeModo(m_Logica.ImmagineBottone));
    m_Bottone->setText(modo);
    m_Bottone->setToolTip(modo + " - " + Q(TraduciTesto(NomeFormRicercaCodici, "clic per cambiare")));
    // Every widget showing the action gets the mode as its accessible name, except the edit
    // itself, which keeps its own.
    for (QObject* o : m_Bottone->associatedObjects())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != EdRCod) w->setAccessibleName(modo);
}

void TFormRicercaCodici::EseguiRicerca() {
    // The edit and the choice are copied into the logic before searching; index 1 ("Descrizione")
    // sets SuDescrizione. The list is refilled only when the logic answers true, and on a throw
    // the message is shown and the rows stay as they were.
    m_Logica.Testo = S(EdRCod->text());
    m_Logica.SuDescrizione = CBRicerca->currentIndex() == 1;
    try {
        if (m_Logica.EseguiRicerca()) RiempiCodici();
    } catch (const std::exception& e) {
        Dialoghi().Messaggio(TitoloProdotto, e.what(), IconaDialogo::Errore, Pulsanti::Ok);
    }
}

void TFormRicercaCodici::RiempiCodici() {
    // While the flag is set, MostraImmagine ignores the selection and current-row signals that
    // clear and refill emit. riga counts from 0 in Righe() order, so RuoloRiga is the row's
    // position in the logic.
    m_RiempendoCodici = true;
    LVCodici->clear();
    int riga = 0;
    for (const RigaRicerca& r : m_Logica.Righe()) {
        auto* item = new QTreeWidgetItem(LVCodici, {Q(r.codice), Q(r.descrizione)});
        item->setData(0, RuoloRiga, riga++);
        item->setData(0, RuoloLinguetta, r.idLinguetta);
        item->setData(0, RuoloListino, r.idListino);
    }
    m_RiempendoCodici = false;
}

void TFormRicercaCodici::MostraImmagine() {
    if (m_RiempendoCodici) return;
    const QTreeWidgetItem* item = LVCodici->currentItem();
    // With no current row, or one that is not selected, the previous picture stays. A failed or
    // throwing lookup clears it instead; the size asked for is Image1's fixed 160 x 160.
    if (!item || !item->isSelected()) return;
    ImmagineRGBA bmp;
    try {
        if (m_Logica.Immagine(item->data(0, RuoloRiga).toInt(), Image1->width(), Image1->height(), bmp)) {
            Image1->setPixmap(QPixmap::fromImage(InQImage(bmp)));
            return;
        }
    } catch (const std::exception&) {
        // No picture shown: the row stays usable.
    }
    Image1->clear();
}

std::vector<int> TFormRicercaCodici::RigheSelezionate() const {
    // selectedItems follows no row order, so the indices are sorted: selected rows 5 and 2 give
    // {2, 5}.
    std::vector<int> righe;
    for (const QTreeWidgetItem* i : LVCodici->selectedItems()) righe.push_back(i->data(0, RuoloRiga).toInt());
    std::sort(righe.begin(), righe.end());
    return righe;
}

void TFormRicercaCodici::Scegli() {
    std::vector<std::string> scelti;
    // If the logic refuses the choice, the dialog stays open. m_Scelti is filled only on success
    // and before accept, so Scelti() is valid once exec returns Accepted.
    if (!m_Logica.Scegli(RigheSelezionate(), scelti)) return;
    m_Scelti = std::move(scelti);
    accept();
}

std::int32_t ShowRicercaCodici(TGestore& gestore, std::vector<std::string>& lista) {
    // When PuoMostrare refuses, lista is left unchanged and its size is returned. Otherwise codes
    // are appended, never replaced: 2 codes already in lista plus 3 chosen answers 5.
    if (!PuoMostrare("Ricerca codici")) return static_cast<std::int32_t>(lista.size());
    TFormRicercaCodici form(gestore, FinestraAttiva());
    if (form.exec() == QDialog::Accepted) lista.insert(lista.end(), form.Scelti().begin(), form.Scelti().end());
    return static_cast<std::int32_t>(lista.size());
}

}  // namespace sorvi
