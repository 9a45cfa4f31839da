#include "ui/editor/EditorGlobale.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "foundation/ValoriProcesso.h"
#include "foundation/Host.h"
#include "platform/Dialoghi.h"
#include "ui/DialoghiQt.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/PagineImmaginiEditor.h"

namespace sorvi::editor {

namespace {

QPointer<TFormEdit>& Finestra() {
    static QPointer<TFormEdit> f;
    return f;
}

}  // namespace

TFormEdit* EditorGlobale() { return Finestra().data(); }

void InizializzaComponenti() {
    if (Processo().ComponentiInizializzati) return;
    AssicuraApplicazione();
    Processo().ComponentiInizializzati = true;
}

void AzzeraInizializzazioneComponenti() { Processo().ComponentiInizializzati = false; }

void MostraEditor() {
    if (!SchermoDisponibile()) {
        LogHost("Editor non visualizzabile: nessuno schermo disponibile");
        return;
    }
    InizializzaComponenti();
    if (!Finestra()) Finestra() = new TFormEdit;  // owned here until LiberaEditor
    TFormEdit* f = Finestra().data();
    f->show();
    // Brought to the front once the show has been processed.
    QCoreApplication::postEvent(f, new QEvent(QEvent::User));
}

void LiberaEditor() {
    if (TFormEdit* f = Finestra().data()) {
        Finestra() = nullptr;
        f->hide();
        delete f;  // a top-level window without parent: freed here
        AzzeraInizializzazioneComponenti();
    }
}

void InstallaEditor() {
    ModuliEsterni& m = Moduli();
    m.MostraEditor = [] { MostraEditor(); };
    m.LiberaEditor = [] { LiberaEditor(); };
    RegistraPagineImmagini();
}

}  // namespace sorvi::editor
