#include "ui/DialoghiQt.h"
#include "ui/FineQt.h"
#include "ui/TestoQt.h"
#include "ui/TraduciForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace sorvi {

namespace {


// What a question answers when nobody can be asked: the button that changes nothing.
Risposta RispostaPredefinita(Pulsanti pulsanti) {
    switch (pulsanti) {
        case Pulsanti::Ok: return Risposta::Ok;
        case Pulsanti::SiNo: return Risposta::No;
        default: return Risposta::Annulla;
    }
}

// True when the question can be shown; otherwise logs it (false).
bool PuoChiedere(const char* tipo, const std::string& titolo, const std::string& testo) {
    if (DomandePossibili()) return true;
    RegistraSenzaSchermo(std::string(tipo) + " non mostrato (nessuno schermo): " + titolo + ": " + testo);
    return false;
}

// The real dialogs, over Qt. Where nobody can answer they log and answer the default.
class DialoghiQt final : public TDialoghi {
public:
    Risposta Messaggio(const std::string& titolo, const std::string& testo, IconaDialogo icona,
                       Pulsanti pulsanti) override {
        if (!PuoChiedere("Messaggio", titolo, testo)) return RispostaPredefinita(pulsanti);
        AssicuraApplicazione();
        QMessageBox box(FinestraAttiva());
        box.setWindowTitle(Q(titolo));
        box.setText(Q(testo));
        switch (icona) {
            case IconaDialogo::Informazione: box.setIcon(QMessageBox::Information); break;
            case IconaDialogo::Avviso: box.setIcon(QMessageBox::Warning); break;
            case IconaDialogo::Errore: box.setIcon(QMessageBox::Critical); break;
            case IconaDialogo::Domanda: box.setIcon(QMessageBox::Question); break;
            case IconaDialogo::Nessuna: break;
        }
        switch (pulsanti) {
            case Pulsanti::Ok: box.setStandardButtons(QMessageBox::Ok); break;
            case Pulsanti::OkAnnulla: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
            case Pulsanti::SiNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
            case Pulsanti::SiNoAnnulla:
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                break;
        }
        switch (box.exec()) {
            case QMessageBox::Ok: return Risposta::Ok;
            case QMessageBox::Yes: return Risposta::Si;
            case QMessageBox::No: return Risposta::No;
            default: return Risposta::Annulla;
        }
    }

    bool Input(const std::string& titolo, const std::string& domanda, std::string& valore) override {
        if (!PuoChiedere("Input", titolo, domanda)) return false;
        AssicuraApplicazione();
        bool ok = false;
        QString r = QInputDialog::getText(FinestraAttiva(), Q(titolo), Q(domanda), QLineEdit::Normal, Q(valore), &ok);
        if (ok) valore = S(r);
        return ok;
    }

    bool ApriFile(const std::string& titolo, const std::string& filtro, std::string& file) override {
        if (!PuoChiedere("Apertura file", titolo, file)) return false;
        AssicuraApplicazione();
        QString r = QFileDialog::getOpenFileName(FinestraAttiva(), Q(titolo), Q(file), Q(filtro));
        if (r.isEmpty()) return false;
        file = S(r);
        return true;
    }

    bool SalvaFile(const std::string& titolo, const std::string& filtro, std::string& file) override {
        if (!PuoChiedere("Salvataggio file", titolo, file)) return false;
        AssicuraApplicazione();
        QString r = QFileDialog::getSaveFileName(FinestraAttiva(), Q(titolo), Q(file), Q(filtro));
        if (r.isEmpty()) return false;
        file = S(r);
        return true;
    }

    bool ScegliCartella(const std::string& titolo, std::string& cartella) override {
        if (!PuoChiedere("Scelta cartella", titolo, cartella)) return false;
        AssicuraApplicazione();
        QString r = QFileDialog::getExistingDirectory(FinestraAttiva(), Q(titolo), Q(cartella));
        if (r.isEmpty()) return false;
        cartella = S(r);
        return true;
    }
};

}  // namespace

TDialoghi& DialoghiFinestre() {
    static DialoghiQt qt;
    return qt;
}

QWidget* FinestraAttiva() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    if (QWidget* w = QApplication::focusWidget()) return w->window();
    return QApplication::activeWindow();
}

bool AssicuraApplicazione() {
    if (!QCoreApplication::instance()) {
        if (!SchermoDisponibile()) return false;
        // Lives until the library is unloaded (ChiudiQt), as the host's would.
        static int argc = 1;
        static char nome[] = "sorvi";
        static char* argv[] = {nome, nullptr};
        ImpostaApplicazionePropria(new QApplication(argc, argv));
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    SorvegliaQt();
    // Qt's own texts (Yes, No, Cancel, the file dialogs') in the interface language.
    CaricaTraduzioniQt();
    return true;
}

bool PuoMostrare(const std::string& finestra) {
    // The host waits on what its call opens: not on a platform that draws
    // into memory, where nobody could see or close the window.
    if (InChiamataDalHost() && SchermoDisponibile() && !DomandePossibili()) {
        RegistraSenzaSchermo("Finestra " + finestra + " non mostrata: nessuno la vedrebbe (piattaforma " +
                             PiattaformaFinestre() + ")");
        return false;
    }
    if (AssicuraApplicazione()) return true;
    RegistraSenzaSchermo("Finestra " + finestra + " non mostrata: nessuno schermo disponibile");
    return false;
}

}  // namespace sorvi
