// The editor window: layout, lifetime, settings, list connections and the
// services the pages share. The codes list and the record: FormEditCodici.cpp.
#include "ui/editor/FormEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <regex>

#include "foundation/ComprimiListino.h"
#include "foundation/Host.h"
#include "ui/ImageDBWidget.h"
#include "foundation/ModNB.h"
#include "ui/PosizioneForm.h"
#include "foundation/StrutturaListino.h"
#include "foundation/UAttributi.h"
#include "foundation/ULingueMot.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "ui/TraduciForm.h"
#include "foundation/Utility.h"
#include "platform/Dialoghi.h"
#include "ui/TraduciForm.h"
#include "ui/editor/DialogoConnessione.h"
#include "ui/editor/GrigliaRecord.h"
#include "ui/editor/ListaCodici.h"
#include "ui/TestoQt.h"
#include "ui/CursoreAttesa.h"
#include "ui/EntrataFinestra.h"

namespace sorvi::editor {

namespace {

constexpr char kSezione[] = "FormEdit";


std::vector<FabbricaPagina>& Fabbriche() {
    static std::vector<FabbricaPagina> f;
    return f;
}

// A table prefix from a host variable is used only when it is a plain name.
bool PrefissoValido(const std::string& p) {
    return std::regex_match(p, std::regex("[A-Za-z0-9_]*"));
}

// Reads IdxPrimaria and the table version of <prefisso>opzioni.
void LeggiOpzioni(TBraskConnection& db, const std::string& prefisso, int& idPri, int& versione) {
    std::unique_ptr<TBraskQuery2> q = db.GetQuery();
    idPri = 0;
    versione = 0;
    if (!q) return;
    q->SQL()->SetText("select IdxPrimaria, PathRec from " + prefisso + "opzioni");
    q->Open();
    if (q->isEmpty()) return;
    idPri = static_cast<int>(q->DataSet()->Field(0)->AsInteger());
    versione = AnsiToInt(q->DataSet()->Field(1)->AsString());
}

// The translations grid of the registry page, sized by its splitter
// ("Splitter3"), or nullptr while no page holds one.
QWidget* GrigliaLingue(const QWidget& form) { return form.findChild<QWidget*>(QStringLiteral("LVLingue")); }

// The editor's own widgets that the window translator reaches: the record
// grid's captions and category rows, and the column captions of the lists
// shown as tables (the codes list). Once per process.
void RegistraTraduzioniEditor() {
    static const bool fatto = [] {
        RegistraClasseTraducibile(TGrigliaRecord::staticMetaObject.className(), [](QObject& o, const auto& tr) {
            static_cast<TGrigliaRecord&>(o).TraduciDidascalie(tr);
        });
        RegistraClasseTraducibile("QTableView", [](QObject& o, const auto& tr) {
            QAbstractItemModel* m = static_cast<QTableView&>(o).model();
            for (int c = 0; m && c < m->columnCount(); ++c)
                m->setHeaderData(c, Qt::Horizontal, tr(m->headerData(c, Qt::Horizontal).toString()));
        });
        return true;
    }();
    (void)fatto;
}

// Where a hidden widget keeps its width.
constexpr char kLarghezzaTenuta[] = "larghezzaTenuta";

}  // namespace

void RegistraPaginaEditor(FabbricaPagina fabbrica) { Fabbriche().push_back(std::move(fabbrica)); }

int LarghezzaTenuta(const QWidget& w) {
    if (!w.isHidden()) return LarghezzaNelDivisore(w);
    const QVariant tenuta = w.property(kLarghezzaTenuta);
    return tenuta.isValid() ? tenuta.toInt() : (LarghezzaNelDivisore(w) < 0 ? -1 : 0);
}

void ImpostaLarghezzaTenuta(QWidget& w, int larghezza) {
    w.setProperty(kLarghezzaTenuta, larghezza);
    if (!w.isHidden()) ImpostaLarghezzaNelDivisore(w, larghezza);
}

void MostraTenendoLarghezza(QWidget& w, bool mostra) {
    if (mostra == !w.isHidden()) {
        // Already shown: only a grid without width (none saved, or 0) gets one.
        if (mostra && LarghezzaNelDivisore(w) == 0) ImpostaLarghezzaNelDivisore(w, 100);
        return;
    }
    // A splitter gives a hidden widget no width: it is kept for its return.
    if (const int attuale = LarghezzaNelDivisore(w); !mostra && attuale > 0) w.setProperty(kLarghezzaTenuta, attuale);
    const int larghezza = LarghezzaTenuta(w);
    w.setVisible(mostra);
    if (mostra) ImpostaLarghezzaNelDivisore(w, larghezza > 0 ? larghezza : 100);
}

// ---- Making and freeing ----------------------------------------------------------------------

TFormEdit::TFormEdit(QWidget* parent)
    : QMainWindow(parent),
      ADOConnection1(std::make_unique<TBraskConnection>(false)),
      m_lingue(std::make_unique<TLingue>()),
      m_ModelloCodici(std::make_unique<TModelloCodici>()) {
    RegistraTraduzioniEditor();
    setObjectName(QStringLiteral("FormEdit"));
    setWindowTitle(QStringLiteral("Edit"));
    resize(1200, 760);

    CreaMenu();
    m_Splitter = new QSplitter(Qt::Horizontal, this);
    Panel5 = new QWidget(m_Splitter);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    m_LayoutAlberi = new QVBoxLayout(Panel5);
    m_LayoutAlberi->setContentsMargins(0, 0, 0, 0);
    m_SegnapostoAlberi = new QLabel(Panel5);
    m_SegnapostoAlberi->setAlignment(Qt::AlignCenter);
    m_LayoutAlberi->addWidget(m_SegnapostoAlberi);

    PagesCodiciFiltri = new QTabWidget(m_Splitter);
    PagesCodiciFiltri->setObjectName(QStringLiteral("PagesCodiciFiltri"));
    PagesCodiciFiltri->addTab(CreaPaginaCodici(), QStringLiteral("Codici"));

    PagesCodiceAnag = new QTabWidget(m_Splitter);
    PagesCodiceAnag->setObjectName(QStringLiteral("PagesCodiceAnag"));
    PagesCodiceAnag->addTab(CreaGriglia(), QStringLiteral("Dati Codice"));
    // A narrower window takes width from every area, the centre keeping the
    // room its search line needs (its edit has a minimum width).
    m_Splitter->setStretchFactor(0, 1);
    m_Splitter->setStretchFactor(1, 2);
    m_Splitter->setStretchFactor(2, 1);
    m_Splitter->setChildrenCollapsible(false);
    m_Splitter->setSizes({260, 560, 380});
    setCentralWidget(m_Splitter);

    for (int n = 0; n < 2; ++n) {
        m_Pannelli[n] = new QLabel(this);
        m_Pannelli[n]->setMinimumWidth(n == 0 ? 200 : 50);
        statusBar()->addWidget(m_Pannelli[n], n);
    }

    // A failed opening is told once, by ApriConnessioneAttiva.
    ADOConnection1->SettaSenzaMessaggi(true);
    m_ConnessioniListino.SuAggiunta = [this](int k) { AggiungiVoceMenu(k); };
    // An edit the list refuses is told; then the record, and its row in the
    // codes list, show again what the list holds.
    QDatiCompostoForm.DopoPost = [this] {
        bool scritto = false;
        if (!EseguiEntrata(kSezione, [&] { scritto = QDatiCompostoFormOldAfterPost(); }) || !scritto)
            QMetaObject::invokeMethod(this, Protetta(kSezione, [this] {
                                          RicaricaDatiComposto();
                                          MostraRigaRecord();
                                      }),
                                      Qt::QueuedConnection);
    };

    // Read before the pages build their menus on it (FormShow reads it again at every show).
    n_PrelievoImmaginePelmor = GetIniFile().ReadBool(kSezione, "PrelImm", true);
    for (const FabbricaPagina& f : Fabbriche()) f(*this);
    // "Ricarica" ends the "Utility" menu, after the pages' commands.
    m_MenuUtility->removeAction(ActRicaricaLinguette);
    m_MenuUtility->addAction(ActRicaricaLinguette);
}

TFormEdit::~TFormEdit() {
    // The pages (and their statements) go while the connection and the data module still live.
    delete takeCentralWidget();
    GridDatiComposto = nullptr;
    QDatiCompostoInterna.reset();
    m_DMMain.reset();
    m_Attributi.reset();
    m_ConnessioniListino.SuAggiunta = nullptr;
}

void TFormEdit::CreaMenu() {
    m_MenuUtility = menuBar()->addMenu(QStringLiteral("Utility"));
    m_MenuUtility->setObjectName(QStringLiteral("MenuUtility"));
    ActRicaricaLinguette = new QAction(QStringLiteral("Ricarica"), this);
    ActRicaricaLinguette->setObjectName(QStringLiteral("ActRicaricaLinguette"));
    connect(ActRicaricaLinguette, &QAction::triggered, this, Protetta(kSezione, [this] { ActRicaricaExecute(); }));
    m_MenuUtility->addAction(ActRicaricaLinguette);

    m_MenuListini = menuBar()->addMenu(QStringLiteral("Listini caricati"));
    m_MenuListini->setObjectName(QStringLiteral("MenuListini"));

    m_MenuExtra = menuBar()->addMenu(QStringLiteral("Extra"));
    m_MenuExtra->setObjectName(QStringLiteral("MenuExtra"));
    m_MenuExtra->addAction(QStringLiteral("Carica listino ADO"), this, Protetta(kSezione, [this] { BtAddUserClick(); }));
    m_MenuExtra->addAction(QStringLiteral("Carica listino sqlite"), this,
                           Protetta(kSezione, [this] { Aggiuntilistinoutentesqlite1Click(); }));
    m_MenuExtra->addSeparator();
    m_MenuExtra->addAction(QStringLiteral("Genera listino sqlite vuoto"), this,
                           Protetta(kSezione, [this] { Generalistinosqlitevuoto1Click(); }));
    m_MenuExtra->addAction(QStringLiteral("Comprimi listino sqlite"), this,
                           Protetta(kSezione, [this] { Comprimilistinosqlite1Click(); }));
}

int TFormEdit::AggiungiPagina(AreaEditor area, QWidget* pagina, const QString& titolo) {
    switch (area) {
        case AreaEditor::Alberi:
            m_SegnapostoAlberi->hide();
            m_LayoutAlberi->addWidget(pagina, 1);
            return 0;
        case AreaEditor::Codici:
            return PagesCodiciFiltri->addTab(pagina, titolo);
        case AreaEditor::Inferiore:
            PGEtOgg->show();
            // The generic labels page stays last, whichever page is added after it.
            for (int i = 0; i < PGEtOgg->count(); ++i)
                if (PGEtOgg->widget(i)->objectName() == QLatin1String("TabEtichetteGenerici"))
                    return PGEtOgg->insertTab(i, pagina, titolo);
            return PGEtOgg->addTab(pagina, titolo);
        case AreaEditor::Record:
            return PagesCodiceAnag->addTab(pagina, titolo);
    }
    return -1;
}

QString TFormEdit::TestoPannello(int n) const { return n >= 0 && n < 2 ? m_Pannelli[n]->text() : QString(); }

void TFormEdit::ImpostaPannello(int n, const QString& testo) {
    if (n >= 0 && n < 2) m_Pannelli[n]->setText(testo);
}

std::string TFormEdit::Tr(const std::string& testo) const { return TraduciTesto(kSezione, testo); }

void TFormEdit::MessaggioForm(const std::string& testo) { Messaggio(Tr(testo)); }

// ---- Show, hide, close --------------------------------------------------------------------------

void TFormEdit::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!e->spontaneous()) EseguiEntrata(kSezione, [this] { FormShow(); });
}

void TFormEdit::hideEvent(QHideEvent* e) {
    QMainWindow::hideEvent(e);
    if (!e->spontaneous()) EseguiEntrata(kSezione, [this] { FormHide(); });
}

void TFormEdit::closeEvent(QCloseEvent* e) {
    // Closing only hides: the window lives until the host destroys the plug-in's state.
    e->accept();
}

bool TFormEdit::event(QEvent* e) {
    if (e->type() == QEvent::User) {
        raise();
        activateWindow();
        return true;
    }
    return QMainWindow::event(e);
}

void TFormEdit::FormShow() {
    TraduciForm(*this);
    m_EnablePost = false;
    LeggiPosizioneForm(kSezione, *this, true, Centro::Schermo);
    // The registry page is laid out before its grid's width is given: a page
    // not yet shown has no width to share.
    PagesCodiceAnag->setCurrentIndex(PagesCodiceAnag->count() > 1 ? 1 : 0);
    layout()->activate();
    TIniFile& ini = GetIniFile();
    QList<int> larghezze = m_Splitter->sizes();
    const int totale = larghezze[0] + larghezze[1] + larghezze[2];
    larghezze[2] = ini.ReadInteger(kSezione, "Splitter2", larghezze[2]);
    larghezze[0] = ini.ReadInteger(kSezione, "Splitter1", larghezze[0]);
    larghezze[1] = std::max(100, totale - larghezze[0] - larghezze[2]);
    m_Splitter->setSizes(larghezze);
    if (QWidget* lingue = GrigliaLingue(*this))
        ImpostaLarghezzaTenuta(*lingue, ini.ReadInteger(kSezione, "Splitter3", LarghezzaTenuta(*lingue)));
    n_PrelievoImmaginePelmor = ini.ReadBool(kSezione, "PrelImm", true);
    m_CompostoPopupHeight = ini.ReadInteger(kSezione, "CompostoPopupHeight", 400);
    m_CompostoPopupWidth = ini.ReadInteger(kSezione, "CompostoPopupWidth", 400);
    GridDatiComposto->ImpostaDimensioneMemo(m_CompostoPopupHeight, m_CompostoPopupWidth);

    PagesCodiciFiltri->setCurrentIndex(0);
    if (PGEtOgg->count() > 0) PGEtOgg->setCurrentIndex(0);
    m_RiempendoCodici = false;

    m_SegnapostoAlberi->setText(Q(Tr("Nessun albero linguette")));
    // Every show starts from the host's lists: those added by hand are dropped.
    m_MenuListini->clear();
    CostruisciConnessioni(m_ConnessioniListino, FontiConnessioniHost());
    m_ConnessioniListino.SetAttiva(0);
    ApriConnessioneAttiva();
}

void TFormEdit::ScriviModificheRecord() {
    // A text that is no number is told, then goes with its editor: the record moves on.
    if (!GridDatiComposto->ChiudiEditor(true)) GridDatiComposto->ChiudiEditor(false);
    if (Connesso()) RegistraModificaRecord();
}

void TFormEdit::FormHide() {
    // Closing leaves the record: what the user typed is written back, not dropped.
    ScriviModificheRecord();
    SalvaPosizioneForm(kSezione, *this, true);
    TIniFile& ini = GetIniFile();
    const QList<int> larghezze = m_Splitter->sizes();
    ini.WriteInteger(kSezione, "Splitter1", larghezze[0]);
    ini.WriteInteger(kSezione, "Splitter2", larghezze[2]);
    if (const QWidget* lingue = GrigliaLingue(*this); lingue && LarghezzaTenuta(*lingue) >= 0)
        ini.WriteInteger(kSezione, "Splitter3", LarghezzaTenuta(*lingue));
    ini.WriteInteger(kSezione, "CompostoPopupHeight", m_CompostoPopupHeight);
    ini.WriteInteger(kSezione, "CompostoPopupWidth", m_CompostoPopupWidth);
    ini.WriteBool(kSezione, "PrelImm", n_PrelievoImmaginePelmor);
}

void TFormEdit::ApplicaGates() {
    // Rows are only ever hidden while the window lives.
    const GatesVersione g = GatesPerVersione(m_versione_tabelle);
    if (!g.dataCreazione) GridDatiComposto->NascondiRiga("DataCreazione");
    if (!g.radice) GridDatiComposto->NascondiRiga("Generico");
    if (!g.righeRadice)
        for (const char* r : {"rad_misure", "rad_def1", "rad_def2", "rad_def3"}) GridDatiComposto->NascondiRiga(r);
    if (!g.immaginiVersione)
        for (int i = 0; i < PGEtOgg->count(); ++i)
            if (PGEtOgg->widget(i)->objectName() == QLatin1String("TabImmaginiVersione")) PGEtOgg->setTabVisible(i, false);
}

// ---- Lists ------------------------------------------------------------------------------------------

void TFormEdit::AggiungiVoceMenu(int k) {
    QAction* a = m_MenuListini->addAction(Q(m_ConnessioniListino.Etichetta(k)));
    a->setCheckable(true);
    a->setData(k);
    connect(a, &QAction::triggered, this, Protetta(kSezione, [this, k] { CBLisChange(k); }));
    if (m_ConnessioniListino.Elementi[static_cast<std::size_t>(k)].Tipo == TC_User) CBLisChange(k);
}

void TFormEdit::CBLisChange(int k) {
    if (LasciaListino()) {
        m_ConnessioniListino.SetAttiva(k);
        ApriConnessioneAttiva();
    }
    // Only the list open is checked, also when the user stayed on it.
    for (QAction* a : m_MenuListini->actions()) a->setChecked(a->data().toInt() == m_ConnessioniListino.IDAttiva);
}

void TFormEdit::ChiudiConnessione() {
    // A pending edit belongs to the list being closed.
    if (Connesso()) RegistraModificaRecord();
    GridDatiComposto->Lega(nullptr);
    QDatiCompostoForm.Chiudi();
    QDatiCompostoInterna.reset();
    m_DMMain.reset();
    ADOConnection1->SetConnected(false);
    m_RiempendoCodici = true;
    m_ModelloCodici->Svuota();
    m_RiempendoCodici = false;
    Image->Modello().Libera();
    ImpostaPannello(0, {});
    ImpostaPannello(1, {});
    m_Linguetta = {};
    m_CodAttuale.clear();
    m_EnablePost = false;
}

void TFormEdit::SvuotaFinestra() {
    ChiudiConnessione();
    m_ParamListini.Clear();
    NotificaCambioCodice({});
    NotificaCambioListino();
}

bool TFormEdit::Connesso() const { return ADOConnection1->Connected(); }

bool TFormEdit::ApriConnessioneAttiva() {
    ChiudiConnessione();
    m_ParamListini.Clear();
    const TConnessioneListino* e = m_ConnessioniListino.GetAttiva();
    if (!e) {
        // No list configured: the window stays empty.
        NotificaCambioListino();
        return false;
    }
    std::string conn, nome, alias;
    // One message for a failure; the window is left empty, nothing of the list before stays on screen.
    auto fallisce = [this](const std::string& testoPannello, const std::string& messaggio) {
        SvuotaFinestra();
        ImpostaPannello(1, Q(testoPannello));
        Messaggio(messaggio);
        return false;
    };
    // Which list failed and why, for the message and the log.
    auto dettaglio = [&](const std::string& testo, const std::string& perche) {
        const std::string lista = (nome.empty() ? "" : nome + " ") + MascheraPassword(conn);
        LogHost("Editor: " + testo + ": " + lista + ": " + perche);
        return "Listino Elettronico: " + testo + "\n" + lista + (perche.empty() ? "" : "\n" + perche);
    };
    if (e->Tipo == TC_User) {
        conn = e->Connessione;
    } else if (e->Tipo == TC_Ogivo) {
        const auto ogivo = FontiConnessioniHost().Ogivo();
        conn = e->IdRelativo >= 0 && e->IdRelativo < 11 ? ogivo[static_cast<std::size_t>(e->IdRelativo)] : "";
        nome = "Ogivo";
    } else {
        alias = "AliasListino" + (e->IdRelativo > 0 ? "Secondario" + std::to_string(e->IdRelativo) : std::string());
        std::string filecache;
        bool dulm = false;
        if (e->IdRelativo == IdRelativoWeb || !GetConnectionListino(e->IdRelativo, conn, nome, filecache, dulm))
            return fallisce(Tr("Connessione Vuota"), Tr("Connessione Vuota"));
        if (conn.find("http") != std::string::npos)
            return fallisce("Connesione Web " + MascheraPassword(conn), Tr("Connessione Web"));
    }
    bool aperta = false;
    std::string perche;
    try {
        ADOConnection1->SetConnectionString(conn);
        aperta = ADOConnection1->ConnettiConProvider() && ADOConnection1->Connected();
        perche = ADOConnection1->UltimoErrore();
    } catch (const std::exception& ex) {
        perche = ex.what();
    }
    if (!aperta) {
        ADOConnection1->SetConnected(false);
        return fallisce(Tr("Connessione Fallita"), dettaglio(Tr("Connessione Fallita"), perche));
    }
    try {
        m_versione_tabelle = 0;
        int idPri = 0, versione = 0;
        LeggiOpzioni(*ADOConnection1, "", idPri, versione);
        m_versione_tabelle = versione;
        if (idPri <= 0) Messaggio("$" + alias + " Errore nella configurazione. IdPrimaria non settata");
        if (versione < 9) Messaggio("$" + alias + " Errore nella configurazione. Versione tabelle non valida");
        ApplicaGates();
        m_ParamListini.Aggiungi(nullptr, "", idPri);
        m_ParamListini.SettaAtt(0);
        m_lingue->Update(m_versione_tabelle, ADOConnection1->GetQuery(), false);
        AggiornaRigheLingue();

        try {
            std::string stato = nome;
            stato += ADOConnection1->GetTipoListino() != TL_SQLSERVER ? "  (" + MascheraPassword(conn) + ")"
                                                                      : ADOConnection1->GetInfo();
            stato += " - Versione Tabelle = " + std::to_string(m_versione_tabelle);
            ImpostaPannello(1, Q(stato));
        } catch (const std::exception&) {
            // The status line is only informative.
        }
        if (e->Tipo == TC_Standard && e->IdRelativo == 0) ApriAusiliario(alias);
        for (int i = 0; i < PGEtOgg->count(); ++i)
            if (PGEtOgg->widget(i)->objectName() == QLatin1String("TabEtichetteGenerici"))
                PGEtOgg->setTabVisible(i, m_versione_tabelle > 20);
        QDatiCompostoInterna = NuovaQuery(TestoDatiComposto(m_versione_tabelle));
        CaricaAttributi();
        NotificaCambioListino();
    } catch (const std::exception& ex) {
        // Open but not a readable list (no "opzioni", a damaged file...).
        return fallisce(Tr("Listino non leggibile"), dettaglio(Tr("Listino non leggibile"), ex.what()));
    }
    return true;
}

bool TFormEdit::ApriAusiliario(const std::string& alias) {
    std::string P = VariabileTesto("AliasListinoAuxEdit").value_or("");
    if (P.empty()) P = VariabileTesto("AliasListinoAux").value_or("");
    if (P.empty()) return false;
    if (!PrefissoValido(P)) {
        LogHost("Editor: prefisso del listino ausiliario non valido, ignorato");
        return false;
    }
    int idPri = 0, versione = 0;
    try {
        LeggiOpzioni(*ADOConnection1, P, idPri, versione);
    } catch (const std::exception& e) {
        // A warning like the others: the main list opens without it.
        LogHost("Editor: listino ausiliario " + P + " non leggibile: " + e.what());
        Messaggio("$" + alias + " " + Tr("Listino ausiliario non leggibile") + " (" + P + "opzioni): " + e.what());
        return false;
    }
    if (idPri <= 0) Messaggio("$" + alias + " Errore nella configurazione. IdPrimaria DB Aux non settata");
    if (versione != m_versione_tabelle) Messaggio("ATTENZIONE: Versioni Listino Aux e primario non allineate");
    m_ParamListini.Aggiungi(nullptr, P, idPri);
    return true;
}

bool TFormEdit::ActRicaricaExecute() {
    if (!LasciaListino()) return false;
    CursoreAttesa attesa;
    ApriConnessioneAttiva();
    return true;
}

TDMMain* TFormEdit::DammiDMMain() {
    if (m_DMMain) return m_DMMain.get();
    auto dm = std::make_unique<TDMMain>();
    std::string errore;
    try {
        dm->SettaConnessione(ADOConnection1->ConnectionString(), 0);
        if (dm->Connetti()) {
            m_DMMain = std::move(dm);
            return m_DMMain.get();
        }
        errore = "Listino Elettronico: Connessione fallita";
    } catch (const std::exception& e) {
        errore = e.what();
    }
    Dialoghi().Messaggio("Sorviatore", "Apertura listino fallita caricando AliasListino\n" + errore, IconaDialogo::Errore,
                         Pulsanti::Ok);
    dm->DisConnetti();
    return nullptr;
}

void TFormEdit::AggiornaRigheLingue() {
    GridDatiComposto->NascondiRiga("Traduzioni", m_lingue->ContaLingue() == 0);
    for (int p = 1; p <= 10; ++p) {
        std::string des;
        const std::string codice = m_lingue->GetCodice(p, des);
        const std::string riga = "Descr" + std::to_string(p);
        GridDatiComposto->NascondiRiga(riga, codice.empty());
        if (!codice.empty()) GridDatiComposto->ImpostaDidascalia(riga, des.empty() ? codice : des);
    }
    NotificaCambioLingue();
}

// ---- Lists added by the user, new and compacted lists ---------------------------------------------------

void TFormEdit::BtAddUserClick() {
    const std::string conn = ChiediConnessione(this);
    if (!conn.empty()) m_ConnessioniListino.AggiungiConnessione(conn, TC_User, 0, {});
}

void TFormEdit::Aggiuntilistinoutentesqlite1Click() {
    std::string file;
    if (!Dialoghi().ApriFile("Carica listino sqlite", "*.sqlite (*.sqlite)", file) || file.empty()) return;
    raise();
    activateWindow();
    // The file name becomes part of a connection string: a ";" would add fields to it.
    if (file.find(';') != std::string::npos) {
        Messaggio("Nome file non valido: " + file);
        return;
    }
    m_ConnessioniListino.AggiungiConnessione("Provider=sqlite;Database=" + file, TC_User, 0, {});
}

void TFormEdit::Generalistinosqlitevuoto1Click() {
    std::string file;
    if (!Dialoghi().SalvaFile("Genera listino sqlite vuoto", "*.sqlite (*.sqlite)", file) || file.empty()) return;
    raise();
    activateWindow();
    if (std::filesystem::path(file).extension().empty()) file += ".sqlite";
    // A failure is told by the entry's guard, or already by the creation itself.
    if (CreaListinoSQLite(file, false)) Messaggio("Listino creato " + file);
}

void TFormEdit::Comprimilistinosqlite1Click() {
    if (!Connesso() || ADOConnection1->GetTipoListino() != TL_SQLITE || !LasciaListino()) return;
    const std::string file = ADOConnection1->PathDatabase();
    std::string rapporto;
    EsitoCompressione esito;
    {
        CursoreAttesa attesa;
        // Nothing of ours may hold the file while it is rebuilt, nor show what it held.
        SvuotaFinestra();
        esito = ComprimiListinoSQLite(file, rapporto);
    }
    Messaggio(esito == EsitoCompressione::Fatto ? Tr("Listino compresso") + ": " + file : rapporto);
    ActRicaricaExecute();
}

}  // namespace sorvi::editor
