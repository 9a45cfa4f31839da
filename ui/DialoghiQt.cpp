#include "ui/DialoghiQt.h"
#include "ui/TestoQt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace sorvi {

namespace {


// The real dialogs, over Qt.
class DialoghiQt final : public TDialoghi {
public:
    Risposta Messaggio(const std::string& titolo, const std::string& testo, IconaDialogo icona,
                       Pulsanti pulsanti) override {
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
        AssicuraApplicazione();
        bool ok = false;
        QString r = QInputDialog::getText(FinestraAttiva(), Q(titolo), Q(domanda), QLineEdit::Normal, Q(valore), &ok);
        if (ok) valore = S(r);
        return ok;
    }

    bool ApriFile(const std::string& titolo, const std::string& filtro, std::string& file) override {
        AssicuraApplicazione();
        QString r = QFileDialog::getOpenFileName(FinestraAttiva(), Q(titolo), Q(file), Q(filtro));
        if (r.isEmpty()) return false;
        file = S(r);
        return true;
    }

    bool SalvaFile(const std::string& titolo, const std::string& filtro, std::string& file) override {
        AssicuraApplicazione();
        QString r = QFileDialog::getSaveFileName(FinestraAttiva(), Q(titolo), Q(file), Q(filtro));
        if (r.isEmpty()) return false;
        file = S(r);
        return true;
    }

    bool ScegliCartella(const std::string& titolo, std::string& cartella) override {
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
    if (!QApplication::instance()) return nullptr;
    if (QWidget* w = QApplication::focusWidget()) return w->window();
    return QApplication::activeWindow();
}

void AssicuraApplicazione() {
    if (QApplication::instance()) return;
    // The application object lives for the rest of the process, as the host's would.
    static int argc = 1;
    static char nome[] = "sorvi";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

}  // namespace sorvi
