// The editor window's pictures, objects, bodies and article library commands.
#include "ui/editor/PagineImmaginiEditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QHideEvent>
#include <QActionGroup>
#include <QListWidget>
#include <QTreeWidget>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <memory>

#include "ui/EntrataFinestra.h"
#include "ui/ImageDBWidget.h"
#include "foundation/UnitTraduciMdb.h"
#include "ui/editor/EditCmp.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/GrigliaRecord.h"
#include "ui/editor/ImmaginiEditor.h"
#include "ui/editor/ListaCodici.h"
#include "ui/editor/OperazioniComposti.h"
#include "ui/editor/PagineImmagini.h"
#include "ui/editor/PrelievoComposti.h"

namespace sorvi::editor {

namespace {

constexpr char kSezione[] = "FormEdit";

QString Form(const char* testo) { return QString::fromStdString(TraduciTesto(kSezione, testo)); }

// The commands' logic on the window's data module, made again for each list
// opened; a child of the window.
class TLogicaImmagini : public QObject {
public:
    explicit TLogicaImmagini(TFormEdit& form) : QObject(&form), form_(form) {
        form.SuCambioListino([this] { Libera(); });
    }
    // nullptr when no list is open.
    TImmaginiEditor* Immagini() {
        Prepara();
        return immagini_.get();
    }
    TPrelievoComposti* Prelievo() {
        Prepara();
        return prelievo_.get();
    }

private:
    void Libera() {
        prelievo_.reset();
        immagini_.reset();
    }
    void Prepara() {
        if (!immagini_) Crea();
        // The tables of the list of the tab chosen now, main or auxiliary.
        if (immagini_) immagini_->ImpostaPrefisso(form_.Prefisso());
    }
    void Crea() {
        if (!form_.Connesso()) return;
        TDMMain* dm = form_.DammiDMMain();
        if (!dm) return;
        immagini_ = std::make_unique<TImmaginiEditor>(*dm);
        // The complete fetch shows its picture in the window's box, whichever page asked first.
        immagini_->ImpostaRiquadro(&form_.RiquadroImmagine()->Modello());
        immagini_->OnRecordCambiato = [this](const std::string&) { form_.RicaricaDatiComposto(); };
        prelievo_ = std::make_unique<TPrelievoComposti>(*dm, *immagini_);
        prelievo_->PrelievoImmaginePelmor = form_.PrelievoImmaginePelmor();
        prelievo_->OnRecordCambiato = [this](const std::string&) { form_.RicaricaDatiComposto(); };
        prelievo_->OnDescrizione = [this](const std::string& codice, const std::string& descrizione) {
            TModelloCodici& codici = form_.ModelloCodici();
            const int r = codici.Trova(codice);
            if (r >= 0) codici.AggiornaRiga(r, descrizione, codici.Righe()[static_cast<std::size_t>(r)].extra);
        };
    }

    TFormEdit& form_;
    std::unique_ptr<TImmaginiEditor> immagini_;
    std::unique_ptr<TPrelievoComposti> prelievo_;
};

CodiciScelti Codici(const TFormEdit& form) { return {form.CodiceCorrente(), form.CodiciSelezionati()}; }

// "Corpo Composto", the complete fetch, its picture source and "Preleva da DB".
void MenuPrelievo(TFormEdit& form, TLogicaImmagini& logica) {
    QMenu* menu = form.MenuCodici();
    auto esegui = [&form, &logica](auto azione) {
        return Protetta(kSezione, [&form, &logica, azione] {
            if (TPrelievoComposti* p = logica.Prelievo()) {
                // The window's setting decides, as read at its last show.
                p->PrelievoImmaginePelmor = form.PrelievoImmaginePelmor();
                azione(*p, Codici(form));
            }
        });
    };
    QMenu* corpo = menu->addMenu(Form("Corpo Composto"));
    QObject::connect(corpo->addAction(Form("Preleva composto da Pelmor")), &QAction::triggered, &form,
                     esegui([](TPrelievoComposti& p, const CodiciScelti& c) {
                         p.PrelevaComposto(c.corrente, static_cast<int>(c.selezionati.size()));
                     }));
    QObject::connect(corpo->addAction(Form("Preleva preconfigurato da Pelmor")), &QAction::triggered, &form,
                     esegui([](TPrelievoComposti& p, const CodiciScelti& c) {
                         p.PrelevaPreconfigurato(c.corrente, static_cast<int>(c.selezionati.size()));
                     }));
    QObject::connect(corpo->addAction(Form("Preleva composizione da Pelmor")), &QAction::triggered, &form,
                     esegui([](TPrelievoComposti& p, const CodiciScelti& c) {
                         p.PrelevaComposizione(c.corrente, static_cast<int>(c.selezionati.size()));
                     }));

    QAction* completo = menu->addAction(QString::fromStdString(TitoloPrelievoCompleto(form.PrelievoImmaginePelmor())));
    completo->setObjectName("MIPrelievoCompleto");
    QObject::connect(completo, &QAction::triggered, &form,
                     esegui([](TPrelievoComposti& p, const CodiciScelti& c) {
                         p.PrelievoCompleto(c.corrente, static_cast<int>(c.selezionati.size()));
                     }));
    QMenu* tipo = menu->addMenu(Form("Tipo immagine"));
    QAction* pelmor = tipo->addAction("Pelmor");
    QAction* fulgo = tipo->addAction("Fulgo");
    for (QAction* a : {pelmor, fulgo}) a->setCheckable(true);
    // The menu shows the window's setting, read from the settings at every show.
    auto mostra = [&form, pelmor, fulgo, completo] {
        const bool p = form.PrelievoImmaginePelmor();
        pelmor->setChecked(p);
        fulgo->setChecked(!p);
        completo->setText(QString::fromStdString(TitoloPrelievoCompleto(p)));
    };
    mostra();
    QObject::connect(menu, &QMenu::aboutToShow, &form, mostra);
    // Both items toggle the source, whichever is checked.
    auto cambia = [&form, mostra] {
        form.ImpostaPrelievoImmaginePelmor(!form.PrelievoImmaginePelmor());  // saved with the window's settings
        mostra();
    };
    QObject::connect(pelmor, &QAction::triggered, &form, cambia);
    QObject::connect(fulgo, &QAction::triggered, &form, cambia);

    QMenu* db = menu->addMenu(Form("Preleva da DB"));
    auto articoli = [&](const char* testo, void (TPrelievoComposti::*f)(const std::vector<std::string>&)) {
        QObject::connect(db->addAction(Form(testo)), &QAction::triggered, &form,
                         esegui([f](TPrelievoComposti& p, const CodiciScelti& c) {
                             if (!c.corrente.empty()) (p.*f)(c.selezionati);
                         }));
    };
    articoli("Tutto", &TPrelievoComposti::PrelevaTutto);
    articoli("Preleva descrizioni", &TPrelievoComposti::PrelevaDescrizioni);
    articoli("Preleva descrizioni in lingua", &TPrelievoComposti::PrelevaDescrizioniLingua);
    articoli("Preleva filtro", &TPrelievoComposti::PrelevaFiltro);
}

// Hides the body editor with its window, and lets the window close only
// when the body editor's unsaved text may go.
class TGuardiaEditorCorpi : public QObject {
public:
    TGuardiaEditorCorpi(TFormEdit& form, TEditCmp& editor) : QObject(&form), editor_(&editor) {
        form.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (!editor_) return QObject::eventFilter(oggetto, evento);
        if (evento->type() == QEvent::Close && editor_->isVisible() && !editor_->PuoChiudere()) {
            evento->ignore();
            return true;
        }
        if (evento->type() == QEvent::Hide && !static_cast<QHideEvent*>(evento)->spontaneous()) editor_->hide();
        return QObject::eventFilter(oggetto, evento);
    }

private:
    QPointer<TEditCmp> editor_;  // goes with the window, maybe before this
};

// The body editor, made on first use, one per window. While shown it follows
// the current code; a save writes only into the code whose body it shows.
void EditorCorpi(TFormEdit& form) {
    auto* editor = new TEditCmp(&form);
    editor->SettaChiamaSuSalva([&form, editor](const std::string& testo) {
        const std::string& codice = editor->Modello().Codice;
        if (codice.empty() || !form.Connesso()) return;
        TOperazioniComposti(form.Connessione(), form.VersioneTabelle(), form.Prefisso()).SalvaCorpo({codice}, testo);
        if (form.CodiceCorrente() == codice) form.RicaricaDatiComposto();
    });
    auto segui = [&form, editor] {
        const std::string codice = form.CodiceCorrente();
        const TTabellaRecord& r = form.RecordBuffer();
        const bool record = !codice.empty() && r.Attiva();
        editor->Segui(codice, record ? r.Valore("DescrEstesa").AsString() : std::string(),
                      record ? r.Valore("CmpBlob").AsString() : std::string());
    };
    form.SuCambioCodice([editor, segui](const std::string&) {
        if (editor->isVisible()) segui();
    });
    // Unsaved text is offered to its code before the list goes; the shown code belonged to the list just closed.
    form.SuLasciaListino([editor] { return editor->LasciaListino(); });
    form.SuCambioListino([editor] { editor->Stacca(); });
    form.ApriEditorCorpi = [editor, segui] {
        // Already shown: it shows the current code's body, and its text stays.
        if (editor->isVisible()) return;
        segui();
        editor->show();
        editor->raise();
    };
    new TGuardiaEditorCorpi(form, *editor);
}

}  // namespace

void AggiungiPagineImmagini(TFormEdit& form) {
    auto* logica = new TLogicaImmagini(form);
    auto fornitore = [logica] { return logica->Immagini(); };

    auto* oggetti = new TPaginaOggetti(fornitore);
    oggetti->setObjectName("TabOggetti");
    form.AggiungiPagina(AreaEditor::Inferiore, oggetti, "Oggetti");
    auto* immagini = new TPaginaImmagini(fornitore, form.RiquadroImmagine());
    immagini->setObjectName("TabImmaginiVersione");
    immagini->FornitoreCodici = [&form] { return Codici(form); };
    form.AggiungiPagina(AreaEditor::Inferiore, immagini, "Immagini Versione");
    // The lists are read when a code becomes current and its page is shown.
    auto carica = [&form, oggetti, immagini] {
        // The lists show which list they belong to, as the labels do.
        const QColor sfondo(form.Parametri().Att() == 1 ? ColoreListinoAux : QRgb(0xFFFFFFFF));
        const QString stile = QString("QTreeWidget, QListWidget { background: %1; }").arg(sfondo.name());
        oggetti->Lista()->setStyleSheet(stile);
        immagini->ListaVersioni()->setStyleSheet(stile);
        const QWidget* pagina = form.PagineInferiori()->currentWidget();
        if (pagina == oggetti) oggetti->CaricaOggetti(form.CodiceCorrente());
        if (pagina == immagini) immagini->CaricaImmaginiVersione();
    };
    form.SuCambioCodice([carica](const std::string&) { carica(); });
    QObject::connect(form.PagineInferiori(), &QTabWidget::currentChanged, &form, Protetta(kSezione, carica));

    form.MenuCodici()->addSeparator();
    form.MenuCodici()->addMenu(immagini->MenuImmagine());
    MenuPrelievo(form, *logica);
    QObject::connect(form.MenuCodici()->addAction(Form("Esporta codici maschera su file")), &QAction::triggered,
                     &form, Protetta(kSezione, [&form, logica] {
                         std::vector<std::string> tutti;
                         for (const RigaCodice& r : form.ModelloCodici().Righe()) tutti.push_back(r.codice);
                         if (TImmaginiEditor* l = logica->Immagini()) l->EsportaCodici(tutti);
                     }));
    QAction* importa = form.MenuUtility()->addAction(Form("Importa, Confronta, Esporta "));
    importa->setObjectName("ActImporta");
    QObject::connect(importa, &QAction::triggered, &form, Protetta(kSezione, [logica] {
        if (TImmaginiEditor* l = logica->Immagini()) l->ApriFinestraGuidata();
    }));

    // The sheet menu on the record grid's sheet row.
    QObject::connect(form.Griglia(), &TGrigliaRecord::clicDestro, &form,
                     [immagini](const QString& id, const QPoint& punto) {
                         if (id == QLatin1String("TipoSchedaTecnica") || id == QLatin1String("SchedaTecnica"))
                             immagini->MenuScheda()->popup(punto);
                     });
    EditorCorpi(form);
}

void RegistraPagineImmagini() {
    static const bool registrate = [] {
        RegistraPaginaEditor(AggiungiPagineImmagini);
        return true;
    }();
    (void)registrate;
}

}  // namespace sorvi::editor
