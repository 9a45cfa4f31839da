#include "ui/DialoghiQt.h"
#include "ui/FineQt.h"
#include "ui/PosizioneForm.h"
#include "ui/TestoQt.h"
#include "ui/TraduciForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace sorvi {

namespace {

// Where a line may break inside a word, unseen.
constexpr QChar SpazioInvisibile(0x200B);
// A word longer than this many lines of a box is shortened in its middle.
constexpr int RigheParolaLunga = 4;
// The width the list tables declare for a code: the length an input box makes room for.
constexpr int CaratteriCodiceUsuale = 30;

// The screen's area a box over padre opens in.
QRect AreaDi(const QWidget* padre) {
    QScreen* s = padre && padre->screen() ? padre->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 800, 600);
}

// parola (no blanks in it) cut into pieces no wider than larghezza, with an
// unseen break between them; first shortened in its middle when it would
// take more than a few lines.
QString SpezzaParola(QString parola, const QFontMetrics& fm, int larghezza) {
    if (fm.horizontalAdvance(parola) <= larghezza) return parola;
    if (fm.horizontalAdvance(parola) > RigheParolaLunga * larghezza)
        parola = fm.elidedText(parola, Qt::ElideMiddle, RigheParolaLunga * larghezza);
    QString r;
    int riga = 0;
    QTextBoundaryFinder lettere(QTextBoundaryFinder::Grapheme, parola);
    for (qsizetype da = 0, a = lettere.toNextBoundary(); a > da; da = a, a = lettere.toNextBoundary()) {
        const QString lettera = parola.mid(da, a - da);
        const int w = fm.horizontalAdvance(lettera);
        if (riga > 0 && riga + w > larghezza) {
            r += SpazioInvisibile;
            riga = 0;
        }
        r += lettera;
        riga += w;
    }
    return r;
}

// testo with every word that is wider than larghezza made to wrap (SpezzaParola).
QString ParoleSpezzate(const QString& testo, const QFontMetrics& fm, int larghezza) {
    QString r, parola;
    for (const QChar c : testo) {
        if (!c.isSpace()) {
            parola += c;
            continue;
        }
        r += SpezzaParola(parola, fm, larghezza) + c;
        parola.clear();
    }
    return r + SpezzaParola(parola, fm, larghezza);
}

// The longest start of testo that fits altezza when wrapped within
// larghezza, followed by an ellipsis (tagliato); testo itself when it fits.
QString PrimeRighe(const QString& testo, const QFontMetrics& fm, int larghezza, int altezza, bool& tagliato) {
    const auto entra = [&](const QString& t) {
        return fm.boundingRect(QRect(0, 0, larghezza, 1 << 24), Qt::TextWordWrap, t).height() <= altezza;
    };
    tagliato = !entra(testo);
    if (!tagliato) return testo;
    qsizetype dentro = 0, fuori = testo.size();
    while (fuori - dentro > 1) {
        const qsizetype meta = dentro + (fuori - dentro) / 2;
        (entra(testo.left(meta) + QChar(0x2026)) ? dentro : fuori) = meta;
    }
    if (dentro > 0 && testo[dentro - 1].isHighSurrogate()) --dentro;
    return testo.left(dentro) + QChar(0x2026);
}

// Room on a title bar for titolo beside the window's icon and its three
// buttons (each about a line high), and as much again for frame and gaps.
int LarghezzaTitolo(const QString& titolo) {
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    const QFontMetrics fm(f);
    return fm.horizontalAdvance(titolo) + 8 * fm.height();
}

// A box of Qt's (a message box, an input box) that opens inside its screen.
template <class Casella>
class NelloSchermo final : public Casella {
public:
    using Casella::Casella;

protected:
    void showEvent(QShowEvent* e) override {
        Casella::showEvent(e);
        TieniNelloSchermo(*this);
    }
};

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
        switch (CasellaMessaggio(titolo, testo, icona, pulsanti, FinestraAttiva())->exec()) {
            case QMessageBox::Ok: return Risposta::Ok;
            case QMessageBox::Yes: return Risposta::Si;
            case QMessageBox::No: return Risposta::No;
            default: return Risposta::Annulla;
        }
    }

    bool Input(const std::string& titolo, const std::string& domanda, std::string& valore) override {
        if (!PuoChiedere("Input", titolo, domanda)) return false;
        AssicuraApplicazione();
        const auto box = CasellaInput(titolo, domanda, valore, FinestraAttiva());
        if (box->exec() != QDialog::Accepted) return false;
        valore = S(box->textValue());
        return true;
    }

    bool ApriFile(const std::string& titolo, const std::string& filtro, std::string& file) override {
        if (!PuoChiedere("Apertura file", titolo, file)) return false;
        AssicuraApplicazione();
        QString r = QFileDialog::getOpenFileName(FinestraAttiva(), Didascalia(titolo), Q(file), Q(filtro));
        if (r.isEmpty()) return false;
        file = S(r);
        return true;
    }

    bool SalvaFile(const std::string& titolo, const std::string& filtro, std::string& file) override {
        if (!PuoChiedere("Salvataggio file", titolo, file)) return false;
        AssicuraApplicazione();
        QString r = QFileDialog::getSaveFileName(FinestraAttiva(), Didascalia(titolo), Q(file), Q(filtro));
        if (r.isEmpty()) return false;
        file = S(r);
        return true;
    }

    bool ScegliCartella(const std::string& titolo, std::string& cartella) override {
        if (!PuoChiedere("Scelta cartella", titolo, cartella)) return false;
        AssicuraApplicazione();
        QString r = QFileDialog::getExistingDirectory(FinestraAttiva(), Didascalia(titolo), Q(cartella));
        if (r.isEmpty()) return false;
        cartella = S(r);
        return true;
    }
};

}  // namespace

QString Didascalia(const std::string& titolo) { return Q(titolo.empty() ? std::string(TitoloProdotto) : titolo); }

std::unique_ptr<QMessageBox> CasellaMessaggio(const std::string& titolo, const std::string& testo,
                                              IconaDialogo icona, Pulsanti pulsanti, QWidget* padre) {
    auto box = std::make_unique<NelloSchermo<QMessageBox>>(padre);
    box->setWindowTitle(Didascalia(titolo));
    const QRect area = AreaDi(padre);
    // Words wrap within what a box takes of the screen's width; lines end
    // before half its height (the rest of the box needs room too).
    const auto* etichetta = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QFontMetrics fm(etichetta ? etichetta->font() : box->font());
    const int larghezza = std::min(area.width() / 3, 400);
    bool tagliato = false;
    // Codes, paths and a database's reasons are quoted as they stand: never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(PrimeRighe(ParoleSpezzate(Q(testo), fm, larghezza), fm, larghezza, area.height() / 2, tagliato));
    if (tagliato) box->setDetailedText(Q(testo));
    switch (icona) {
        case IconaDialogo::Informazione: box->setIcon(QMessageBox::Information); break;
        case IconaDialogo::Avviso: box->setIcon(QMessageBox::Warning); break;
        case IconaDialogo::Errore: box->setIcon(QMessageBox::Critical); break;
        case IconaDialogo::Domanda: box->setIcon(QMessageBox::Question); break;
        case IconaDialogo::Nessuna: break;
    }
    switch (pulsanti) {
        case Pulsanti::Ok: box->setStandardButtons(QMessageBox::Ok); break;
        case Pulsanti::OkAnnulla: box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Pulsanti::SiNo: box->setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case Pulsanti::SiNoAnnulla:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    return box;
}

std::unique_ptr<QInputDialog> CasellaInput(const std::string& titolo, const std::string& domanda,
                                           const std::string& valore, QWidget* padre) {
    auto box = std::make_unique<NelloSchermo<QInputDialog>>(padre);
    box->setWindowTitle(Didascalia(titolo));
    box->setInputMode(QInputDialog::TextInput);
    box->setLabelText(Q(domanda));
    box->setTextValue(Q(valore));
    // The box's layout sizes it from its contents: the room goes to the field.
    if (auto* campo = box->findChild<QLineEdit*>()) {
        const QFontMetrics fm(campo->font());
        // A line's height more for the field's frame and inner margins.
        const int codice = fm.horizontalAdvance(QString(CaratteriCodiceUsuale, QLatin1Char('M'))) + fm.height();
        const QMargins m = box->layout() ? box->layout()->contentsMargins() : QMargins();
        campo->setMinimumWidth(std::max(codice, LarghezzaTitolo(box->windowTitle()) - m.left() - m.right()));
    }
    return box;
}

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
