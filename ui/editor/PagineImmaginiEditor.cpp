// The editor window's pictures, objects, bodies and article library commands.
#include "ui/editor/PagineImmaginiEditor.h"

#include <QAction>
#include <QActionGroup>
#include <QListWidget>
#include <QTreeWidget>
#include <QMenu>
#include <QTabWidget>
#include <memory>

#include "ui/ImageDBWidget.h"
#include "foundation/UnitTraduciMdb.h"
#include "ui/editor/EditCmp.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/GrigliaRecord.h"
#include "ui/editor/ImmaginiEditor.h"
#include "ui/editor/ListaCodici.h"
#include "ui/editor/PagineImmagini.h"
#include "ui/editor/PrelievoComposti.h"

namespace sorvi::editor {

namespace {

QString Form(const char* testo) { return QString::fromStdString(TraduciTesto("FormEdit", testo)); }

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
        if (immagini_ || !form_.Connesso()) return;
        TDMMain* dm = form_.DammiDMMain();
        if (!dm) return;
        immagini_ = std::make_unique<TImmaginiEditor>(*dm);
        immagini_->ImpostaPrefisso(form_.Prefisso());
        // The complete fetch shows its picture in the window's box, whichever page asked first.
        immagini_->ImpostaRiquadro(&form_.RiquadroImmagine()->Modello());
        immagini_->OnRecordCambiato = [this](const std::string&) { form_.RicaricaDatiComposto(); };
        prelievo_ = std::make_unique<TPrelievoComposti>(*dm, *immagini_);
        prelievo_->PrelievoImmaginePelmor = pelmor_;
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

public:
    bool pelmor_ = true;  // the picture source of the complete fetch
};

CodiciScelti Codici(const TFormEdit& form) { return {form.CodiceCorrente(), form.CodiciSelezionati()}; }

// "Corpo Composto", the complete fetch, its picture source and "Preleva da DB".
void MenuPrelievo(TFormEdit& form, TLogicaImmagini& logica) {
    QMenu* menu = form.MenuCodici();
    auto esegui = [&form, &logica](auto azione) {
        return [&form, &logica, azione] {
            if (TPrelievoComposti* p = logica.Prelievo()) azione(*p, Codici(form));
        };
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

    logica.pelmor_ = form.PrelievoImmaginePelmor();
    QAction* completo = menu->addAction(QString::fromStdString(TitoloPrelievoCompleto(logica.pelmor_)));
    completo->setObjectName("MIPrelievoCompleto");
    QObject::connect(completo, &QAction::triggered, &form,
                     esegui([](TPrelievoComposti& p, const CodiciScelti& c) {
                         p.PrelievoCompleto(c.corrente, static_cast<int>(c.selezionati.size()));
                     }));
    QMenu* tipo = menu->addMenu(Form("Tipo immagine"));
    QAction* pelmor = tipo->addAction("Pelmor");
    QAction* fulgo = tipo->addAction("Fulgo");
    for (QAction* a : {pelmor, fulgo}) a->setCheckable(true);
    pelmor->setChecked(logica.pelmor_);
    fulgo->setChecked(!logica.pelmor_);
    // Both items toggle the source, whichever is checked.
    auto cambia = [&form, &logica, pelmor, fulgo, completo] {
        logica.pelmor_ = !logica.pelmor_;
        form.ImpostaPrelievoImmaginePelmor(logica.pelmor_);  // saved with the window's settings
        if (TPrelievoComposti* p = logica.Prelievo()) p->PrelievoImmaginePelmor = logica.pelmor_;
        pelmor->setChecked(logica.pelmor_);
        fulgo->setChecked(!logica.pelmor_);
        completo->setText(QString::fromStdString(TitoloPrelievoCompleto(logica.pelmor_)));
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

// The body editor, made on first use, one per window.
void EditorCorpi(TFormEdit& form) {
    auto* editor = new TEditCmp(&form);
    editor->SettaChiamaSuSalva([&form](const std::string& testo) { form.SalvaCorpoComposto(testo); });
    form.SuCambioCodice([editor](const std::string&) { editor->DisabilitaSalva(); });
    form.ApriEditorCorpi = [&form, editor] {
        const std::string codice = form.CodiceCorrente();
        if (codice.empty()) return;
        const TTabellaRecord& r = form.RecordBuffer();
        editor->Apri(codice, r.Attiva() ? r.Valore("DescrEstesa").AsString() : std::string(),
                     r.Attiva() ? r.Valore("CmpBlob").AsString() : std::string());
        editor->show();
        editor->raise();
    };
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
    QObject::connect(form.PagineInferiori(), &QTabWidget::currentChanged, &form, carica);

    form.MenuCodici()->addSeparator();
    form.MenuCodici()->addMenu(immagini->MenuImmagine());
    MenuPrelievo(form, *logica);
    QObject::connect(form.MenuCodici()->addAction(Form("Esporta codici maschera su file")), &QAction::triggered,
                     &form, [&form, logica] {
                         std::vector<std::string> tutti;
                         for (const RigaCodice& r : form.ModelloCodici().Righe()) tutti.push_back(r.codice);
                         if (TImmaginiEditor* l = logica->Immagini()) l->EsportaCodici(tutti);
                     });
    QAction* importa = form.MenuUtility()->addAction(Form("Importa, Confronta, Esporta "));
    importa->setObjectName("ActImporta");
    QObject::connect(importa, &QAction::triggered, &form, [logica] {
        if (TImmaginiEditor* l = logica->Immagini()) l->ApriFinestraGuidata();
    });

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
