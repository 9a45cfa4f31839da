#include "ui/editor/EditorGlobale.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "foundation/Host.h"
#include "foundation/ValoriProcesso.h"
#include "platform/Dialoghi.h"
#include "ui/DialoghiQt.h"
#include "ui/FineQt.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/PagineImmaginiEditor.h"

namespace sorvi::editor {

namespace {

QPointer<TFormEdit>& Finestra() {
    static QPointer<TFormEdit> f;
    return f;
}

// The component-initialisation state: the plug-in's when installed, else our own.
bool*& StatoComponenti() {
    static bool proprio = false;
    static bool* stato = &proprio;
    return stato;
}

}  // namespace

TFormEdit* EditorGlobale() { return Finestra().data(); }

void ImpostaStatoComponenti(bool* stato) {
    static bool proprio = false;
    StatoComponenti() = stato ? stato : &proprio;
}

void InizializzaComponenti() {
    if (*StatoComponenti()) return;
    AssicuraApplicazione();
    *StatoComponenti() = true;
}

void AzzeraInizializzazioneComponenti() { *StatoComponenti() = false; }

bool MostraEditor() {
    if (!PuoMostrare("Editor")) return false;
    InizializzaComponenti();
    if (!Finestra()) {
        Finestra() = new TFormEdit;  // owned here until LiberaEditor
        RegistraFinestraProcesso(&LiberaEditor);
    }
    TFormEdit* f = Finestra().data();
    f->show();
    // Brought to the front once the show has been processed.
    QCoreApplication::postEvent(f, new QEvent(QEvent::User));
    return true;
}

void LiberaEditor() {
    if (TFormEdit* f = Finestra().data()) {
        Finestra() = nullptr;
        // Once the process is exiting Qt may be gone: the window goes with the process.
        if (!QtUsabile()) return LasciaAllaFine(f);
        f->hide();
        delete f;  // a top-level window without parent: freed here
        AzzeraInizializzazioneComponenti();
    }
}

}  // namespace sorvi::editor
