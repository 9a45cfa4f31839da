#include "platform/Dialoghi.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include <QApplication>
#include <QGuiApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace sorvi {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

std::function<void(const std::string&)>& Registro() {
    static std::function<void(const std::string&)> r;
    return r;
}

// True when an X server answers on DISPLAY: asked through libxcb itself (what
// Qt's xcb platform uses), loaded here so that nothing links it. The answer is
// kept per DISPLAY value.
bool X11Raggiungibile() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    static std::mutex m;
    static std::string provato;
    static bool risposta = false;
    std::lock_guard lock(m);
    if (provato == display) return risposta;
    provato = display;
    risposta = false;
    // Kept loaded: Qt may load the same library later.
    void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb) return false;
    using Connetti = void* (*)(const char*, int*);
    using HaErrore = int (*)(void*);
    using Chiudi = void (*)(void*);
    auto connetti = reinterpret_cast<Connetti>(::dlsym(xcb, "xcb_connect"));
    auto haErrore = reinterpret_cast<HaErrore>(::dlsym(xcb, "xcb_connection_has_error"));
    auto chiudi = reinterpret_cast<Chiudi>(::dlsym(xcb, "xcb_disconnect"));
    if (!connetti || !haErrore || !chiudi) return false;
    void* c = connetti(display, nullptr);
    risposta = c && haErrore(c) == 0;
    if (c) chiudi(c);
    return risposta;
}

// True when a Wayland compositor listens on WAYLAND_DISPLAY (a socket name in
// XDG_RUNTIME_DIR, or a path).
bool WaylandRaggiungibile() {
    const char* nome = std::getenv("WAYLAND_DISPLAY");
    if (!nome || !*nome) return false;
    std::string percorso = nome;
    if (nome[0] != '/') {
        const char* dir = std::getenv("XDG_RUNTIME_DIR");
        if (!dir || !*dir) return false;
        percorso = std::string(dir) + "/" + nome;
    }
    sockaddr_un a{};
    if (percorso.size() >= sizeof a.sun_path) return false;
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, percorso.c_str(), percorso.size() + 1);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// Qt platforms that draw into memory: windows work, nobody sees them.
bool SenzaPersona(const std::string& piattaforma) {
    return piattaforma == "offscreen" || piattaforma == "minimal" || piattaforma == "minimalegl";
}

// Whether the named Qt platform could start now.
bool Avviabile(const std::string& piattaforma) {
    if (piattaforma == "xcb") return X11Raggiungibile();
    if (piattaforma.rfind("wayland", 0) == 0) return WaylandRaggiungibile();
    return !piattaforma.empty();
}

// The platform a QApplication made now would run on (the first of
// QT_QPA_PLATFORM's list that can start, as Qt tries them in order, or Qt's
// own choice), or nothing when it would abort.
std::optional<std::string> PiattaformaScelta() {
    const char* richieste = std::getenv("QT_QPA_PLATFORM");
    if (richieste && *richieste) {
        std::string lista = richieste;
        std::size_t i = 0;
        while (i <= lista.size()) {
            std::size_t fine = lista.find(';', i);
            if (fine == std::string::npos) fine = lista.size();
            std::string nome = lista.substr(i, fine - i);
            nome = nome.substr(0, nome.find(':'));  // options follow a ":"
            if (Avviabile(nome)) return nome;
            i = fine + 1;
        }
        return std::nullopt;
    }
    const char* sessione = std::getenv("XDG_SESSION_TYPE");
    if (sessione && std::string(sessione) == "wayland" && WaylandRaggiungibile()) return "wayland";
    if (X11Raggiungibile()) return "xcb";
    return std::nullopt;
}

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

TDialoghi*& Installati() {
    static TDialoghi* d = nullptr;
    return d;
}

}  // namespace

TDialoghi& Dialoghi() {
    static DialoghiQt qt;
    return Installati() ? *Installati() : qt;
}

void ImpostaDialoghi(TDialoghi* d) { Installati() = d; }

QWidget* FinestraAttiva() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    if (QWidget* w = QApplication::focusWidget()) return w->window();
    return QApplication::activeWindow();
}

bool SchermoDisponibile() {
    // Widgets need a QApplication; another application object rules one out.
    if (QCoreApplication* app = QCoreApplication::instance()) return qobject_cast<QApplication*>(app) != nullptr;
    return PiattaformaScelta().has_value();
}

bool DomandePossibili() {
    if (!SchermoDisponibile()) return false;
    const std::string piattaforma = QCoreApplication::instance() ? QGuiApplication::platformName().toStdString()
                                                                 : PiattaformaScelta().value_or("");
    return !SenzaPersona(piattaforma);
}

void ImpostaRegistroDialoghi(std::function<void(const std::string&)> registro) { Registro() = std::move(registro); }

void RegistraSenzaSchermo(const std::string& riga) {
    if (Registro()) Registro()(riga);
}

bool AssicuraApplicazione() {
    if (QCoreApplication::instance()) return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (!SchermoDisponibile()) return false;
    // The application object lives for the rest of the process, as the host's would.
    static int argc = 1;
    static char nome[] = "sorvi";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    return true;
}

bool PuoMostrare(const std::string& finestra) {
    if (AssicuraApplicazione()) return true;
    RegistraSenzaSchermo("Finestra " + finestra + " non mostrata: nessuno schermo disponibile");
    return false;
}

}  // namespace sorvi
