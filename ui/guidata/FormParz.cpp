/*
 * Builds the modal wizard dialog for import, export and list-maintenance tasks. It has nine tab
 * pages of boxes, check boxes and "Avvia" buttons, whose handlers copy the widget states into
 * option structs and hand them to TLogicaParz. Each task runs synchronously through Lavora, which
 * disables the pages and the exit button until the task returns. Progress goes to the IAvanzamento
 * given to the constructor or, when none is given, to an owned AvanzamentoParz over the dialog.
 * Texts that come from the logic, the translation and the visibility of two tabs are set again on
 * every show.
 */
#include "ui/guidata/FormParz.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>

#include "platform/Dialoghi.h"
#include "ui/PosizioneForm.h"
#include "ui/TraduciForm.h"
#include "ui/TestoQt.h"

namespace sorvi {

namespace {


// A box with its "..." button on one row.
QWidget* RigaConBottone(QLineEdit* box, QPushButton* bottone) {
    // Zero margins keep the row aligned with the page's other widgets. Stretch factor 1 gives the
    // box all the width the button leaves.
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(box, 1);
    l->addWidget(bottone);
    return w;
}

// A group "Descrizione" holding a text.
QGroupBox* Descrizione(const QString& testo, QLabel** etichetta = nullptr) {
    // When etichetta is given it receives the label, so the caller can fill the text later, as is
    // done with LabExp.
    auto* g = new QGroupBox("Descrizione");
    auto* l = new QVBoxLayout(g);
    auto* t = new QLabel(testo);
    t->setTextFormat(Qt::PlainText);  // "<codice composto>" is text, not markup
    t->setWordWrap(true);
    l->addWidget(t);
    if (etichetta) *etichetta = t;
    return g;
}

QLineEdit* Box(const char* nome) {
    auto* e = new QLineEdit;
    e->setObjectName(nome);
    return e;
}

QCheckBox* Check(const char* nome, const char* testo, bool spuntato = false) {
    auto* c = new QCheckBox(testo);
    c->setObjectName(nome);
    c->setChecked(spuntato);
    return c;
}

QPushButton* Bottone(const char* nome, const char* testo) {
    auto* b = new QPushButton(testo);
    b->setObjectName(nome);
    return b;
}

}  // namespace

// The progress of long tasks in a modal progress dialog over the window; its
// "Annulla" button asks the task to stop, and stops a long statement of it
// too. The HTML page's own bar follows it when set.
class AvanzamentoParz final : public IAvanzamento {
public:
    explicit AvanzamentoParz(QWidget* padre) : padre_(padre) {}
    // Runs Fine, so a progress dialog still open when this object goes away is closed and
    // unregistered.
    ~AvanzamentoParz() override { Fine(); }

    void Inizia(int massimo, const std::string& testo) override {
        // Closes a dialog left by an earlier Inizia and unregisters before registering again, so
        // only one progress dialog exists at a time.
        Fine();
        // Paired with TogliAvanzamentoIstruzioni in Fine, which every later Inizia and the
        // destructor also run.
        ImpostaAvanzamentoIstruzioni(this);
        // The maximum is at least 1, because a 0..0 range makes Qt show a busy indicator instead
        // of a bar; Inizia(0, ...) gives the range 0..1.
        dialogo_ = new QProgressDialog(Q(testo), "Annulla", 0, std::max(massimo, 1), padre_);
        dialogo_->setWindowTitle(Q(testo));
        dialogo_->setWindowModality(Qt::WindowModal);
        // Shown at once rather than after Qt's default delay.
        dialogo_->setMinimumDuration(0);
        dialogo_->setValue(0);
        if (barra) {
            barra->setRange(0, std::max(massimo, 1));
            barra->setValue(0);
        }
    }
    void Passo(int quanti) override {
        if (!dialogo_) return;
        // Counts from the dialog's value, which Posizione clamps, so steps past the maximum stay
        // at the maximum.
        Posizione(dialogo_->value() + quanti);
    }
    void Posizione(int posizione) override {
        if (!dialogo_) return;
        // Dialog and bar are clamped separately, since each has its own maximum. processEvents
        // repaints them and lets a click on Annulla register while the task runs on this thread.
        dialogo_->setValue(std::min(posizione, dialogo_->maximum()));
        if (barra) barra->setValue(std::min(posizione, barra->maximum()));
        QApplication::processEvents();
    }
    void Didascalia(const std::string& testo) override {
        if (dialogo_) dialogo_->setLabelText(Q(testo));
    }
    // False when there is no dialog, so nothing reads as cancelled before Inizia or after Fine.
    bool Annullato() const override { return dialogo_ && dialogo_->wasCanceled(); }
    // Inside a long statement: the user's input now and then (the dialog is
    // modal over the window, whose list refuses statements meanwhile).
    bool Sonda() override {
        const auto ora = std::chrono::steady_clock::now();
        // Events are processed at most once per 100 ms, so a statement that probes every 10 ms
        // yields to the user on every tenth call. ultimaSonda_ starts at the clock's epoch.
        if (dialogo_ && ora - ultimaSonda_ >= std::chrono::milliseconds(100)) {
            ultimaSonda_ = ora;
            QApplication::processEvents();
        }
        return Annullato();
    }
    void Fine() override {
        TogliAvanzamentoIstruzioni(this);
        // The QPointer turns null once the dialog is deleted, including when its parent window
        // already deleted it. A second Fine, such as the destructor's, then only unregisters.
        if (dialogo_) delete dialogo_.data();
    }

    // The HTML page's bar, set by GeneraImmaginiHtml only for its own run. As a QPointer, it reads
    // as null once the bar is destroyed.
    QPointer<QProgressBar> barra;

private:
    QWidget* padre_;
    QPointer<QProgressDialog> dialogo_;
    std::chrono::steady_clock::time_point ultimaSonda_;
};

TFormParz::TFormParz(QWidget* padre, IAvanzamento* avanzamento) : QDialog(padre) {
    // When the caller gives no progress, the dialog owns one, parented to itself so its progress
    // dialog opens over this window.
    if (!avanzamento) {
        proprio_ = std::make_unique<AvanzamentoParz>(this);
        avanzamento = proprio_.get();
    }
    logica_ = std::make_unique<TLogicaParz>(*avanzamento);
    setObjectName("FormParz");
    setWindowTitle("Importazione/Esportazione Guidata");
    setModal(true);

    // The tab order matters: showEvent hides tabs 6 and 7 by index, which are the Generici and
    // Immagini Versione pages.
    PageControl = new QTabWidget;
    PageControl->setObjectName("PageControl");
    PageControl->addTab(PaginaEsporta(), "Esporta/Confronta");
    PageControl->addTab(PaginaImporta(), "Aggiorna/Importa");
    PageControl->addTab(PaginaCambiaDati(), "Cambia dati");
    PageControl->addTab(PaginaMassivo(), "Caricamento massivo da DB");
    PageControl->addTab(PaginaExcel(), "Importa da Excel");
    PageControl->addTab(PaginaStruttura(), "Sistemazione Struttura");
    PageControl->addTab(PaginaGenerici(), "Importa Generici");
    PageControl->addTab(PaginaImmaginiVersione(), "Importa Immagini Versione");
    PageControl->addTab(PaginaHtml(), "Genera Immagini Html");
    // The window is made for each use: it opens on its first page.
    PageControl->setCurrentIndex(0);

    // Esci rejects the dialog; Lavora disables the button while a task runs.
    BtEsci = Bottone("BtEsci", "&Esci");
    connect(BtEsci, &QPushButton::clicked, this, &QDialog::reject);
    auto* barra = new QHBoxLayout;
    barra->addStretch(1);
    barra->addWidget(BtEsci);

    auto* l = new QVBoxLayout(this);
    l->addWidget(PageControl, 1);
    l->addLayout(barra);
    resize(760, 500);
}

TFormParz::~TFormParz() = default;

void TFormParz::SettaConnString(const std::string& conn) { logica_->SettaConnString(conn); }

void TFormParz::showEvent(QShowEvent* e) {
    LabExp->setText(Q(TLogicaParz::DescrizioneEsportazione()));
    // The result labels start empty each time the dialog is shown.
    Label1->clear();
    LabelExcel->clear();
    LabelGenerici->clear();
    TraduciForm(*this);
    // BTAggiorna and LbVersione are written after the translation pass, so they end up holding the
    // logic's texts.
    BTAggiorna->setText(Q(TLogicaParz::TestoAggiorna()));
    LbVersione->setText(Q(logica_->TestoVersione()));
    PageControl->setTabVisible(6, logica_->PaginaGenericiVisibile());
    PageControl->setTabVisible(7, logica_->PaginaImmaginiVersioneVisibile());
    QDialog::showEvent(e);
    // Runs after the base show event.
    TieniNelloSchermo(*this, Centro::Schermo);
}

template <class F>
void TFormParz::Lavora(F&& f) {
    // The pages and the exit button, not the window: the progress dialog,
    // a child window, must stay usable to cancel.
    struct Ripristino {
        TFormParz* w;
        // Restores the widgets and pops the wait cursor even when f throws. Each call sets the
        // override cursor once and restores it once.
        ~Ripristino() {
            w->PageControl->setEnabled(true);
            w->BtEsci->setEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } ripristino{this};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PageControl->setEnabled(false);
    BtEsci->setEnabled(false);
    f();
}

QPushButton* TFormParz::BottoneCartella(QLineEdit* box) {
    auto* b = new QPushButton("...");
    // Named after its box plus "Sel", e.g. "DirConSel". The picker starts from the box's text, and
    // on cancel the box keeps it.
    b->setObjectName(box->objectName() + "Sel");
    connect(b, &QPushButton::clicked, this, [box] {
        std::string cartella = S(box->text());
        if (Dialoghi().ScegliCartella("Selezionare una cartella :", cartella)) box->setText(Q(cartella));
    });
    return b;
}

// ---- Pages --------------------------------------------------------------------------

QWidget* TFormParz::PaginaEsporta() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    DirCon = Box("DirCon");
    l->addWidget(new QLabel("Inserire la directory dove salvare"));
    l->addWidget(RigaConBottone(DirCon, BottoneCartella(DirCon)));
    CBDescDB = Check("CBDescDB", "Preleva descrizione da DB");
    CBSenzaImmagini = Check("CBSenzaImmagini", "Senza Immagini");
    CBCodImm = Check("CBCodImm", "Usare codice come nome immagine", true);
    CBSoloComp = Check("CBSoloComp", "Esporta solo composti");
    for (auto* c : {CBDescDB, CBSenzaImmagini, CBCodImm, CBSoloComp}) l->addWidget(c);
    // Rewrites the description below the Avvia button on each click of the box.
    connect(CBDescDB, &QCheckBox::clicked, this,
            [this] { LabExp->setText(Q(TLogicaParz::DescrizioneEsportazione())); });
    AvvConfronto = Bottone("AvvConfronto", "Avvia");
    connect(AvvConfronto, &QPushButton::clicked, this, &TFormParz::Esporta);
    l->addWidget(AvvConfronto, 0, Qt::AlignLeft);
    // LabExp starts empty and is filled in showEvent and on clicks of the two description check
    // boxes.
    l->addWidget(Descrizione({}, &LabExp));
    EdSqlite = Box("EdSqlite");
    BtExpSqlite = Bottone("BtExpSqlite", "...");
    connect(BtExpSqlite, &QPushButton::clicked, this, &TFormParz::ScegliSqlite);
    l->addWidget(RigaConBottone(EdSqlite, BtExpSqlite));
    BtSqlite = Bottone("BtSqlite", "Esporta su sqlite");
    connect(BtSqlite, &QPushButton::clicked, this, &TFormParz::EsportaSqlite);
    l->addWidget(BtSqlite, 0, Qt::AlignLeft);
    l->addStretch(1);
    return p;
}

QWidget* TFormParz::PaginaImporta() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    FileImp = Box("FileImp");
    BtSelFileImp = Bottone("BtSelFileImp", "...");
    connect(BtSelFileImp, &QPushButton::clicked, this, [this] { ScegliFileTesto(FileImp); });
    l->addWidget(RigaConBottone(FileImp, BtSelFileImp));
    CBSvuota = Check("CBSvuota", "Svuota il listino prima di importare");
    CBTrad = Check("CBTrad", "Importa le traduzioni");
    CBDescDBImp = Check("CBDescDBImp", "Preleva descrizione da DB");
    CBSoloNuovi = Check("CBSoloNuovi", "Importa solo codici non presenti");
    for (auto* c : {CBSvuota, CBTrad, CBDescDBImp, CBSoloNuovi}) l->addWidget(c);
    // This import-page box also rewrites LabExp, which sits on the export page.
    connect(CBDescDBImp, &QCheckBox::clicked, this,
            [this] { LabExp->setText(Q(TLogicaParz::DescrizioneEsportazione())); });
    AvvImporta = Bottone("AvvImporta", "Avvia");
    connect(AvvImporta, &QPushButton::clicked, this, &TFormParz::Importa);
    l->addWidget(AvvImporta, 0, Qt::AlignLeft);
    Label1 = new QLabel;
    Label1->setObjectName("Label1");
    l->addWidget(Label1);
    l->addWidget(Descrizione("Importa nel listino da file di testo. Se si tratta di un aggiornamento non svuotare il "
                             "database."));
    l->addStretch(1);
    return p;
}

QWidget* TFormParz::PaginaCambiaDati() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(new QLabel("Tracciato"));
    // The field layout the file must follow, shown as text.
    l->addWidget(new QLabel("Codice;Descrizione;Filtro;Azioni;Connessioni;User1;User2;User3;User4;User5"));
    FileDati = Box("FileDati");
    BtSelFile = Bottone("BtSelFile", "...");
    connect(BtSelFile, &QPushButton::clicked, this, [this] { ScegliFileTesto(FileDati); });
    l->addWidget(RigaConBottone(FileDati, BtSelFile));
    BtAvviaDati = Bottone("BtAvviaDati", "Avvia");
    connect(BtAvviaDati, &QPushButton::clicked, this, &TFormParz::AggiornaDati);
    l->addWidget(BtAvviaDati, 0, Qt::AlignLeft);
    auto* g = new QGroupBox("Modifica immagini");
    auto* gl = new QVBoxLayout(g);
    EdPathImg = Box("EdPathImg");
    BtSelDir2 = BottoneCartella(EdPathImg);
    // Replaces the name "EdPathImgSel" that BottoneCartella gave it.
    BtSelDir2->setObjectName("BtSelDir2");
    gl->addWidget(RigaConBottone(EdPathImg, BtSelDir2));
    BTAggiornaImmagini = Bottone("BTAggiornaImmagini", "Avvia");
    connect(BTAggiornaImmagini, &QPushButton::clicked, this, &TFormParz::AggiornaImmagini);
    gl->addWidget(BTAggiornaImmagini, 0, Qt::AlignLeft);
    l->addWidget(g);
    l->addStretch(1);
    return p;
}

QWidget* TFormParz::PaginaMassivo() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(new QLabel("Sovrascrive le descrizioni (principale e in lingua)\r\ndi tutto il listino prelevandole "
                            "dal DB gestionale.\r\nModifica solo i codici riconosciuti dall'interfaccia\r\ngestionale"));
    CBDesPrincipale = Check("CBDesPrincipale", "Sovrascrivi descrizioni principali");
    CBDesLingua = Check("CBDesLingua", "Sovrascrivi descrizioni in lingua");
    l->addWidget(CBDesPrincipale);
    l->addWidget(CBDesLingua);
    BtAvvioMassivo = Bottone("BtAvvioMassivo", "Avvia");
    connect(BtAvvioMassivo, &QPushButton::clicked, this, &TFormParz::Massivo);
    l->addWidget(BtAvvioMassivo, 0, Qt::AlignLeft);
    l->addStretch(1);
    return p;
}

QWidget* TFormParz::PaginaExcel() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    auto* f = new QFormLayout;
    edNameFileExcel = Box("edNameFileExcel");
    auto* sel = Bottone("btSelFileExcel", "...");
    connect(sel, &QPushButton::clicked, this, [this] { ScegliFileExcel(edNameFileExcel); });
    f->addRow("File Excel con gli articoli", RigaConBottone(edNameFileExcel, sel));
    edPathImgExcel = Box("edPathImgExcel");
    f->addRow("Path immagini", RigaConBottone(edPathImgExcel, BottoneCartella(edPathImgExcel)));
    cbExtImg = new QComboBox;
    cbExtImg->setObjectName("cbExtImg");
    // The first entry is empty, which passes an empty extension.
    cbExtImg->addItems({"", "Bmp", "Jpg", "Emf", "Wmf"});
    f->addRow("Estensione immagini", cbExtImg);
    cbAzioneExcel = new QComboBox;
    cbAzioneExcel->setObjectName("cbAzioneExcel");
    // Editable, so ImportaExcel passes whatever text is shown: a listed entry such as "X :
    // Accessorio" or one typed in.
    cbAzioneExcel->setEditable(true);
    cbAzioneExcel->addItems({"X : Accessorio", "S : Strutturali", "A : Attrezza", "V : Vesti", "R : Riempi",
                             "M : Stendi", "G : Composizione", "E : Preconfigurato"});
    cbAzioneExcel->setCurrentIndex(0);
    f->addRow("Azione", cbAzioneExcel);
    l->addLayout(f);
    cbImpDescDBExcel = Check("cbImpDescDBExcel", "Preleva descrizione da DB");
    cbImpDescDBExcelLingua = Check("cbImpDescDBExcelLingua", "Preleva descrizioni in lingua da DB");
    cbSoloNuoviExcel = Check("cbSoloNuoviExcel", "Importa solo codici non presenti");
    for (auto* c : {cbImpDescDBExcel, cbImpDescDBExcelLingua, cbSoloNuoviExcel}) l->addWidget(c);
    btImpExcel = Bottone("btImpExcel", "Avvia");
    connect(btImpExcel, &QPushButton::clicked, this, &TFormParz::ImportaExcel);
    l->addWidget(btImpExcel, 0, Qt::AlignLeft);
    LabelExcel = new QLabel;
    LabelExcel->setObjectName("LabelExcel");
    l->addWidget(LabelExcel);
    l->addWidget(Descrizione("Importazione accessori da file Excel. Il file deve contenere il foglio Articoli"));
    l->addStretch(1);
    return p;
}

QWidget* TFormParz::PaginaStruttura() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    // No text here; showEvent writes TestoAggiorna into it.
    BTAggiorna = Bottone("BTAggiorna", "");
    connect(BTAggiorna, &QPushButton::clicked, this, &TFormParz::AggiornaStruttura);
    l->addWidget(BTAggiorna, 0, Qt::AlignLeft);
    auto* g = new QGroupBox("Opzioni");
    g->setObjectName("RGOpzioni");
    auto* gl = new QVBoxLayout(g);
    RBSoloFile = new QRadioButton("Genera solo il file");
    RBEsegui = new QRadioButton("Esegui anche le query");
    // Generating only the file is the default; AggiornaStruttura receives whether RBEsegui is
    // checked.
    RBSoloFile->setChecked(true);
    gl->addWidget(RBSoloFile);
    gl->addWidget(RBEsegui);
    l->addWidget(g);
    auto* nota = new QLabel("Nota: al termine dell'operazione verrà generato il file sql_pre_scrpt da mettere nei "
                            "pacchetti di aggiornamento");
    nota->setWordWrap(true);
    l->addWidget(nota);
    LbVersione = new QLabel;
    LbVersione->setObjectName("LbVersione");
    l->addWidget(LbVersione);
    MemoAggiorna = new QPlainTextEdit;
    MemoAggiorna->setObjectName("MemoAggiorna");
    MemoAggiorna->setReadOnly(true);
    // No wrapping, so each line of the structure update's message stays on one row.
    MemoAggiorna->setLineWrapMode(QPlainTextEdit::NoWrap);
    l->addWidget(MemoAggiorna, 1);
    return p;
}

QWidget* TFormParz::PaginaGenerici() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    edNameFileExcelGenerici = Box("edNameFileExcelGenerici");
    auto* sel = Bottone("Button3", "...");
    connect(sel, &QPushButton::clicked, this, [this] { ScegliFileExcel(edNameFileExcelGenerici); });
    l->addWidget(new QLabel("File Excel con gli articoli"));
    l->addWidget(RigaConBottone(edNameFileExcelGenerici, sel));
    btImpExcelGenerici = Bottone("btImpExcelGenerici", "Avvia");
    connect(btImpExcelGenerici, &QPushButton::clicked, this, &TFormParz::ImportaGenerici);
    l->addWidget(btImpExcelGenerici, 0, Qt::AlignLeft);
    LabelGenerici = new QLabel;
    LabelGenerici->setObjectName("LabelGenerici");
    l->addWidget(LabelGenerici);
    l->addStretch(1);
    return p;
}

QWidget* TFormParz::PaginaImmaginiVersione() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    DirImmVer = Box("DirImmVer");
    l->addWidget(RigaConBottone(DirImmVer, BottoneCartella(DirImmVer)));
    BtAvviaImmVer = Bottone("Button6", "Avvia");
    connect(BtAvviaImmVer, &QPushButton::clicked, this, &TFormParz::ImportaImmaginiVersione);
    l->addWidget(BtAvviaImmVer, 0, Qt::AlignLeft);
    l->addWidget(Descrizione("Vengono importate tutte le immagini versione della cartella scelta.\n"
                             "Il codice del composto e la versione sono presi dal nome del file,\n"
                             "che deve avere la forma <codice composto>_<versione>.<tipo>\n"
                             "Tipi ammessi: jpg, bmp, wmf, emf, png\n"
                             "Es. A0003_V1.jpg"));
    l->addStretch(1);
    return p;
}

QWidget* TFormParz::PaginaHtml() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    // Checked by default, so only missing pictures are generated unless the user clears it.
    CBImmaginiHtmlSoloVuote = Check("CBImmaginiHtmlSoloVuote", "Genera solo quelle non presenti", true);
    l->addWidget(CBImmaginiHtmlSoloVuote);
    BTGeneraImmaginiHtml = Bottone("BTGeneraImmaginiHtml", "Genera Immagini Html");
    connect(BTGeneraImmaginiHtml, &QPushButton::clicked, this, &TFormParz::GeneraImmaginiHtml);
    l->addWidget(BTGeneraImmaginiHtml, 0, Qt::AlignLeft);
    PBImmaginiHtml = new QProgressBar;
    PBImmaginiHtml->setObjectName("PBImmaginiHtml");
    PBImmaginiHtml->setValue(0);
    l->addWidget(PBImmaginiHtml);
    l->addStretch(1);
    return p;
}

// ---- Pickers --------------------------------------------------------------------

void TFormParz::ScegliFileTesto(QLineEdit* box) {
    // Cancelling keeps what the box holds.
    std::string file = S(box->text());
    // Offers text files first, with an all-files choice.
    if (Dialoghi().ApriFile("Apri", "File Testo (*.txt);;Tutti i File (*)", file)) box->setText(Q(file));
}

void TFormParz::ScegliFileExcel(QLineEdit* box) {
    std::string file = S(box->text());
    if (Dialoghi().ApriFile("Seleziona il file excel con i codici da importare...", "File Excel (*.xls *.xlsx)", file))
        box->setText(Q(file));
}

void TFormParz::ScegliSqlite() {
    std::string file = S(EdSqlite->text());
    if (!Dialoghi().SalvaFile("Esporta su sqlite", "File SQlite (*.sqlite)", file)) return;
    // The chosen name goes through NomeFileSQLite before it is shown, and EsportaSqlite later
    // reads it from the box.
    EdSqlite->setText(Q(TLogicaParz::NomeFileSQLite(file)));
}

// ---- Tasks ------------------------------------------------------------------------

void TFormParz::Esporta() {
    OpzioniEsportaParz o;
    o.cartella = S(DirCon->text());
    o.descrizioneDaDB = CBDescDB->isChecked();
    o.senzaImmagini = CBSenzaImmagini->isChecked();
    o.codiceComeImmagine = CBCodImm->isChecked();
    o.soloComposti = CBSoloComp->isChecked();
    // Lavora runs the call before it returns, so capturing o and the widgets by reference is
    // enough.
    Lavora([&] { logica_->Esporta(o); });
}

void TFormParz::EsportaSqlite() {
    Lavora([&] { logica_->EsportaSQLite(S(EdSqlite->text())); });
}

void TFormParz::Importa() {
    OpzioniImportaParz o;
    o.file = S(FileImp->text());
    o.svuota = CBSvuota->isChecked();
    o.traduzioni = CBTrad->isChecked();
    o.descrizioneDaDB = CBDescDBImp->isChecked();
    o.soloNuovi = CBSoloNuovi->isChecked();
    // The total line always tells this run (empty when nothing ran).
    Lavora([&] { logica_->Importa(o); });
    Label1->setText(Q(logica_->Risultato()));
}

void TFormParz::AggiornaDati() {
    Lavora([&] { logica_->AggiornaDati(S(FileDati->text())); });
}

void TFormParz::AggiornaImmagini() {
    int n = 0;
    Lavora([&] { logica_->AggiornaImmagini(S(EdPathImg->text()), n); });
}

void TFormParz::Massivo() {
    Lavora([&] { logica_->RiempiTraduzioniDaDB(CBDesPrincipale->isChecked(), CBDesLingua->isChecked()); });
}

void TFormParz::ImportaExcel() {
    OpzioniExcelParz o;
    o.file = S(edNameFileExcel->text());
    o.cartellaImmagini = S(edPathImgExcel->text());
    o.estensione = S(cbExtImg->currentText());
    o.azione = S(cbAzioneExcel->currentText());
    o.descrizioneDaDB = cbImpDescDBExcel->isChecked();
    o.descrizioneLinguaDaDB = cbImpDescDBExcelLingua->isChecked();
    o.soloNuovi = cbSoloNuoviExcel->isChecked();
    Esito esito;
    Lavora([&] { esito = logica_->ImportaExcel(o); });
    // Campo names the input the run rejected. That box gets the focus and the result label keeps
    // its text; a cancelled run also leaves the label as it was.
    if (logica_->Campo() == CampoParz::FileExcel) edNameFileExcel->setFocus();
    else if (logica_->Campo() == CampoParz::CartellaImmaginiExcel) edPathImgExcel->setFocus();
    else if (esito.stato != Esito::Stato::Annullato) LabelExcel->setText(Q(logica_->Risultato()));
}

void TFormParz::ImportaGenerici() {
    Esito esito;
    Lavora([&] { esito = logica_->ImportaGenerici(S(edNameFileExcelGenerici->text())); });
    // The same rule as the Excel import: a rejected file takes the focus, and a cancelled run
    // leaves the label as it was.
    if (logica_->Campo() == CampoParz::FileGenerici) edNameFileExcelGenerici->setFocus();
    else if (esito.stato != Esito::Stato::Annullato) LabelGenerici->setText(Q(logica_->Risultato()));
}

void TFormParz::AggiornaStruttura() {
    std::string msg;
    Lavora([&] { logica_->AggiornaStruttura(RBEsegui->isChecked(), msg); });
    // The message fills the memo whatever the outcome, and the version label is read again after
    // the run.
    MemoAggiorna->setPlainText(Q(msg));
    LbVersione->setText(Q(logica_->TestoVersione()));
}

void TFormParz::ImportaImmaginiVersione() {
    int n = 0;
    Lavora([&] { logica_->ImportaImmaginiVersione(S(DirImmVer->text()), n); });
}

void TFormParz::GeneraImmaginiHtml() {
    int n = 0;
    // Only an owned progress can drive the page's bar; a progress given by the caller leaves it
    // still. The link is cut after the run so later tasks do not move the bar.
    if (proprio_) proprio_->barra = PBImmaginiHtml;
    Lavora([&] { logica_->GeneraImmaginiHtml(CBImmaginiHtmlSoloVuote->isChecked(), n); });
    if (proprio_) proprio_->barra = nullptr;
}

}  // namespace sorvi
