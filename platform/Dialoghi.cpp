#include "platform/Dialoghi.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include <QGuiApplication>

namespace sorvi {

namespace {

// The form before the windows layer installs its own: no window to ask, so
// every question is cancelled (Ok alone is answered Ok).
class DialoghiMuti final : public TDialoghi {
public:
    Risposta Messaggio(const std::string& titolo, const std::string& testo, IconaDialogo, Pulsanti pulsanti) override {
        RegistraSenzaSchermo("Messaggio non mostrato: " + titolo + ": " + testo);
        return pulsanti == Pulsanti::Ok ? Risposta::Ok : Risposta::Annulla;
    }
    bool Input(const std::string&, const std::string&, std::string&) override { return false; }
    bool ApriFile(const std::string&, const std::string&, std::string&) override { return false; }
    bool SalvaFile(const std::string&, const std::string&, std::string&) override { return false; }
    bool ScegliCartella(const std::string&, std::string&) override { return false; }
};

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

// Calls from the host running on this thread.
thread_local int chiamateDalHost = 0;

TDialoghi*& Installati() {
    static TDialoghi* d = nullptr;
    return d;
}

TDialoghi*& Predefiniti() {
    static TDialoghi* d = nullptr;
    return d;
}

}  // namespace

TDialoghi& Dialoghi() {
    static DialoghiMuti muti;
    if (Installati()) return *Installati();
    return Predefiniti() ? *Predefiniti() : muti;
}

void ImpostaDialoghi(TDialoghi* d) { Installati() = d; }

void ImpostaDialoghiPredefiniti(TDialoghi* d) { Predefiniti() = d; }

bool SchermoDisponibile() {
    // Widgets need a QApplication; another application object rules one out.
    if (QCoreApplication* app = QCoreApplication::instance()) return app->inherits("QApplication");
    return PiattaformaScelta().has_value();
}

std::string PiattaformaFinestre() {
    if (!SchermoDisponibile()) return {};
    return QCoreApplication::instance() ? QGuiApplication::platformName().toStdString()
                                        : PiattaformaScelta().value_or("");
}

bool DomandePossibili() {
    const std::string piattaforma = PiattaformaFinestre();
    return !piattaforma.empty() && !SenzaPersona(piattaforma);
}

ChiamataDalHost::ChiamataDalHost() noexcept { ++chiamateDalHost; }

ChiamataDalHost::~ChiamataDalHost() { --chiamateDalHost; }

bool InChiamataDalHost() { return chiamateDalHost > 0; }

void ImpostaRegistroDialoghi(std::function<void(const std::string&)> registro) { Registro() = std::move(registro); }

void RegistraSenzaSchermo(const std::string& riga) {
    if (Registro()) Registro()(riga);
}

}  // namespace sorvi
