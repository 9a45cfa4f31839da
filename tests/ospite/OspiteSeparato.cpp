// A host compiled apart from the plug-in, as the real host is: none of the
// project's headers, its own copy of the slot numbers it calls and of the
// sink interface, so its objects carry type information the plug-in has
// never seen. The plug-in must call it and the engine all the same (in the
// sanitizer build too) and keep its references straight. Run as
// "finestre" it checks that no call waits on a window nobody can see.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace ospite {

// The host's own event sink: the same slots, its own class and type record.
class Sink {
public:
    virtual std::int32_t QueryInterface(const void*, void** obj) {
        if (obj) *obj = nullptr;
        return static_cast<std::int32_t>(0x80004002u);
    }
    virtual std::uint32_t AddRef() { return ++riferimenti; }
    virtual std::uint32_t Release() { return --riferimenti; }
    virtual void Notifica(std::int32_t tipo, const char*) { notifiche.push_back(tipo); }
    virtual ~Sink() = default;

    std::uint32_t riferimenti = 1;
    std::vector<std::int32_t> notifiche;
};

// ---- The binary contract, written out again ----------------------------------------

using Entrata = std::int32_t (*)(const char* nome, void** intf);
enum : int { Release = 2 };
enum : int { S_createSorvi = 3, S_showSorviLess = 6, S_destroySorvi = 7, S_showCdc = 13, S_showCpreconf = 14 };  // ISorvi
enum : int { E_SettaSink = 3 };                                            // ISorviEvent
enum : int { C_GetSorviTree = 3, C_getCompostoDB = 38, C_apriListino = 40, C_Command = 41, C_GetSorviCodici2 = 56 };  // ISorviContainer
enum : int { T_Index = 3, T_Desc = 5, T_PrimoFiglio = 8, T_ProssimoFiglio = 9 };  // ISorviTree
enum : int { L_Codice = 3, L_Count = 5 };                                  // ISorviCodici

// The stand-in engine's control (its own test interface), by slot.
using ControlloFn = void* (*)();
enum : int {
    M_Azzera = 0,
    M_Anomalie = 8,
    M_ImpostaCartellaConfigurazione = 9,
    M_ImpostaTesto = 13,
    M_RigheLog = 18,
    M_NuovoElemento = 28,
    M_AggiungiNumero = 29,
    M_Ancora = 34,
    M_ImpostaNomeCollezione = 41,
    M_SinkRegistrati = 44,
};

// Calls slot of obj through its table of functions, the object first.
template <class R, class... A>
R Chiama(void* obj, int slot, A... a) {
    using Funzione = R (*)(void*, A...);
    void* const* tabella = *static_cast<void* const* const*>(obj);
    return reinterpret_cast<Funzione>(tabella[slot])(obj, a...);
}

// Fails the program with a message.
int Errore(const std::string& cosa) {
    std::fprintf(stderr, "host apart: %s\n", cosa.c_str());
    return 1;
}

// Runs the list maker built with the project; true when it made the list.
bool CreaLista(const std::string& file) {
    const std::string programma = std::string(SORVI_BIN_DIR) + "/sorvi-ospite-lista";
    const pid_t pid = fork();
    if (pid == 0) {
        execl(programma.c_str(), programma.c_str(), file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int stato = 0;
    return pid > 0 && waitpid(pid, &stato, 0) == pid && WIFEXITED(stato) && WEXITSTATUS(stato) == 0;
}

// The node described desc under t (t included), depth first; nullptr when none.
void* Trova(void* t, const std::string& desc, int profondita = 0) {
    const char* d = Chiama<const char*>(t, T_Desc);
    if (d && desc == d) return t;
    if (profondita > 10) return nullptr;
    std::vector<void*> figli;
    for (void* f = Chiama<void*>(t, T_PrimoFiglio); f; f = Chiama<void*>(t, T_ProssimoFiglio)) figli.push_back(f);
    for (void* f : figli)
        if (void* n = Trova(f, desc, profondita + 1)) return n;
    return nullptr;
}

std::string LeggiFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The work: the engine set up, the plug-in asked for a container, its tree,
// the codes of a tab, a compound's script and a reload, through the slots.
int Prova(void* ctl, const std::string& cartella) {
    Chiama<void>(ctl, M_Azzera);
    const std::string lista = cartella + "l0.sqlite";
    Chiama<void>(ctl, M_ImpostaCartellaConfigurazione, &cartella);
    const std::string collezione = "Cucine", alias = "AliasListino", conn = "Provider=sqlite;Database=" + lista;
    Chiama<void>(ctl, M_ImpostaNomeCollezione, &collezione);
    Chiama<void>(ctl, M_ImpostaTesto, &alias, &conn);

    const std::string lib = std::string(SORVI_BIN_DIR) + "/libsorvi.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return Errore(dlerror());
    // libgomp (a dependency of Qt's BLAKE2 library) keeps an allocation of its
    // start-up in its own data for the life of the process; unloaded with the
    // plug-in, the leak checker would take it for a leak. Kept loaded.
    dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    auto entrata = reinterpret_cast<Entrata>(dlsym(h, "get_InstanceByName"));
    if (!entrata) return Errore("no get_InstanceByName");
    void* evento = nullptr;
    void* sorvi = nullptr;
    if (entrata("ISorviEvent", &evento) != 0 || !evento) return Errore("no ISorviEvent");
    if (entrata("ISorvi.1", &sorvi) != 0 || !sorvi) return Errore("no ISorvi");

    Sink sink, altro;
    Chiama<void>(evento, E_SettaSink, static_cast<void*>(&sink));
    if (sink.riferimenti != 2) return Errore("the sink set is not kept once");
    Chiama<void>(evento, E_SettaSink, static_cast<void*>(&altro));
    if (sink.riferimenti != 1) return Errore("the sink replaced is not released");
    if (altro.riferimenti != 2) return Errore("the new sink is not kept");

    void* c = nullptr;
    if (entrata("ISorviContainer", &c) != 0 || !c) return Errore("no ISorviContainer");
    if (Chiama<int>(ctl, M_SinkRegistrati) != 1) return Errore("the container did not advise the engine");
    void* radice = Chiama<void*>(c, C_GetSorviTree);
    if (!radice) return Errore("no tree");
    void* cucine = Trova(radice, "Cucine");
    void* sessanta = Trova(radice, "60 cm");
    if (!cucine || !sessanta) return Errore("the tree lacks the list's tabs");
    void* codici = Chiama<void*>(c, C_GetSorviCodici2, Chiama<std::int32_t>(cucine, T_Index),
                                 Chiama<std::int32_t>(sessanta, T_Index), "");
    if (!codici || Chiama<std::int32_t>(codici, L_Count) != 1) return Errore("the tab's codes are wrong");
    const std::string codice = Chiama<const char*>(codici, L_Codice, 0);
    if (codice != "B60") return Errore("the tab's code is " + codice);
    if (Chiama<std::uint32_t>(codici, Release) != 0) return Errore("the codes are not freed by their release");

    Chiama<std::int32_t>(sorvi, S_createSorvi, static_cast<void*>(nullptr));
    const std::string script = cartella + "b60.cmp";
    if (Chiama<std::int32_t>(c, C_getCompostoDB, "B60", script.c_str()) != 1) return Errore("no script");
    if (LeggiFile(script) != "crea B60\r\n") return Errore("the script is wrong");
    bool registrato = false;
    for (const auto& [livello, testo] : Chiama<std::vector<std::pair<std::int32_t, std::string>>>(ctl, M_RigheLog))
        registrato = registrato || testo == "{ getCompostoDB B60  " + script;
    if (!registrato) return Errore("the script was not logged through the engine");

    if (Chiama<std::int32_t>(c, C_apriListino, "") != 0) return Errore("the tree was not reloaded");
    if (altro.notifiche != std::vector<std::int32_t>{3}) return Errore("the reload was not announced to the sink");

    if (Chiama<std::uint32_t>(c, Release) != 0) return Errore("the container is not freed by its release");
    Chiama<std::int32_t>(sorvi, S_destroySorvi);
    Chiama<void>(evento, E_SettaSink, static_cast<void*>(nullptr));
    if (altro.riferimenti != 1) return Errore("the sink cleared is not released");
    dlclose(h);
    if (!Chiama<std::vector<std::string>>(ctl, M_Anomalie).empty()) return Errore("the engine saw wrong calls");
    Chiama<void>(ctl, M_Azzera);
    return 0;
}

// ---- Calls that would open a window -----------------------------------------------

// The list set up as in Prova, a cabinet in the composition and a part
// template, so that "SalvaPcfGlb" reaches its size dialog.
void PreparaMotore(void* ctl, const std::string& cartella) {
    Chiama<void>(ctl, M_Azzera);
    Chiama<void>(ctl, M_ImpostaCartellaConfigurazione, &cartella);
    const std::string collezione = "Cucine", alias = "AliasListino",
                      conn = "Provider=sqlite;Database=" + cartella + "l0.sqlite";
    Chiama<void>(ctl, M_ImpostaNomeCollezione, &collezione);
    Chiama<void>(ctl, M_ImpostaTesto, &alias, &conn);
    const std::string linguetta = "CMP_CREA_DESVALPRI", bagni = "Bagni";
    Chiama<void>(ctl, M_ImpostaTesto, &linguetta, &bagni);
    const std::string armadio = "Armadio";
    void* a = Chiama<void*>(ctl, M_NuovoElemento, &armadio);
    Chiama<void*>(ctl, M_Ancora, a, std::int32_t{0}, std::int32_t{0});  // a fixed ring
    for (const auto& [nome, valore] : {std::pair<std::string, float>{"X", 600.f}, {"Y", 720.f}, {"Z", 580.f}})
        Chiama<void>(ctl, M_AggiungiNumero, a, &nome, valore, false);
    std::ofstream(cartella + "modello.txt", std::ios::binary)
        << "// testa\r\n//Pcf1\r\n      @sez1 = 1\r\n//Pcf2\r\nLarg X_pcf\r\n";
}

// The plug-in loaded on the engine set up by PreparaMotore, in the created
// state, with a container whose tree is built.
struct PluginAperto {
    void* h = nullptr;
    void* sorvi = nullptr;
    void* c = nullptr;
};

// Opens the plug-in as the host does; 0, or 1 with the failure printed.
int ApriPlugin(void* ctl, const std::string& cartella, PluginAperto& p) {
    PreparaMotore(ctl, cartella);
    const std::string lib = std::string(SORVI_BIN_DIR) + "/libsorvi.so";
    p.h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!p.h) return Errore(dlerror());
    dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);  // as in Prova
    auto entrata = reinterpret_cast<Entrata>(dlsym(p.h, "get_InstanceByName"));
    if (!entrata || entrata("ISorvi.1", &p.sorvi) != 0 || !p.sorvi) return Errore("no ISorvi");
    if (entrata("ISorviContainer", &p.c) != 0 || !p.c) return Errore("no ISorviContainer");
    if (!Chiama<void*>(p.c, C_GetSorviTree)) return Errore("no tree");
    Chiama<std::int32_t>(p.sorvi, S_createSorvi, static_cast<void*>(nullptr));
    return 0;
}

// Runs the one call richiesta as the host does ("show..." on ISorvi, any
// other text as a container command, "{modello}" standing for the part
// template), then prints its answer and the host's log. 0 when it came back.
int Finestra(void* ctl, const std::string& cartella, std::string richiesta) {
    PluginAperto p;
    if (ApriPlugin(ctl, cartella, p) != 0) return 1;

    std::int32_t risposta = 0;
    if (richiesta == "showSorviLess") {
        risposta = Chiama<std::int32_t>(p.sorvi, S_showSorviLess);
    } else if (richiesta == "showCdc") {
        risposta = Chiama<std::int32_t>(p.sorvi, S_showCdc);
    } else if (richiesta == "showCpreconf") {
        risposta = Chiama<std::int32_t>(p.sorvi, S_showCpreconf, std::int32_t{1});
    } else {
        if (const auto p = richiesta.find("{modello}"); p != std::string::npos)
            richiesta.replace(p, 9, cartella + "modello.txt");
        risposta = Chiama<std::int32_t>(p.c, C_Command, richiesta.c_str());
    }
    std::printf("risposta %d\n", risposta);
    for (const auto& [livello, testo] : Chiama<std::vector<std::pair<std::int32_t, std::string>>>(ctl, M_RigheLog))
        std::printf("log: %s\n", testo.c_str());
    Chiama<std::uint32_t>(p.c, Release);
    Chiama<std::int32_t>(p.sorvi, S_destroySorvi);
    dlclose(p.h);
    Chiama<void>(ctl, M_Azzera);
    return 0;
}

// ---- Ending with the plug-in's windows made ------------------------------------------

// Opens a window as a host does, then ends normally: "preferiti" edits the
// favourites (the parent plays the user), "editor" shows the editor and
// never calls destroySorvi. With scarica the plug-in is unloaded first;
// otherwise the process ends with it loaded, as many hosts do. The last line
// goes through the buffered standard output, which a crash at the end loses.
int Uscita(void* ctl, const std::string& cartella, const std::string& caso, bool scarica) {
    PluginAperto p;
    if (ApriPlugin(ctl, cartella, p) != 0) return 1;
    if (caso == "preferiti") {
        std::printf("risposta %d\n", Chiama<std::int32_t>(p.c, C_Command, "preferiti|edit"));
        if (LeggiFile(cartella + ".pref_Cucine").find("1|0|Nuova\r\n") != std::string::npos)
            std::printf("the folder added was saved\n");
    } else {
        std::printf("risposta %d\n", Chiama<std::int32_t>(p.sorvi, S_showSorviLess));
    }
    Chiama<std::uint32_t>(p.c, Release);
    if (caso == "preferiti") Chiama<std::int32_t>(p.sorvi, S_destroySorvi);
    if (scarica) dlclose(p.h);
    std::printf("host apart: ended normally\n");
    return 0;
}

// How a child run of this program ended.
struct Figlio {
    bool finito = false;  // ended by itself (not killed as hung)
    int codice = -1;
    std::string uscita;   // its standard output and error
};

// The environment without the display variables, plus aggiunte.
std::vector<std::string> AmbienteSenzaSchermo(const std::vector<std::string>& aggiunte) {
    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const std::string nome = v.substr(0, v.find('='));
        if (nome != "DISPLAY" && nome != "WAYLAND_DISPLAY" && nome != "QT_QPA_PLATFORM") ambiente.push_back(v);
    }
    ambiente.insert(ambiente.end(), aggiunte.begin(), aggiunte.end());
    return ambiente;
}

// Starts programma with its arguments (argomenti[0] is its name) and that
// environment, its standard output and error into file ("" leaves them);
// the child's id, or -1.
pid_t Avvia(const std::string& programma, std::vector<std::string> argomenti, std::vector<std::string> ambiente,
            const std::string& file) {
    std::vector<char*> argv, envp;
    for (auto& a : argomenti) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& v : ambiente) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    if (!file.empty()) {
        posix_spawn_file_actions_addopen(&azioni, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&azioni, 1, 2);
    }
    pid_t pid = -1;
    const int r = posix_spawn(&pid, programma.c_str(), &azioni, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&azioni);
    return r == 0 ? pid : -1;
}

// Waits for the child; one still running after the time limit is taken for
// hung and killed. Its output is read from file.
Figlio Attendi(pid_t pid, const std::string& file, std::chrono::seconds limite = std::chrono::seconds(60)) {
    Figlio f;
    if (pid < 0) return f;
    int stato = 0;
    const auto fine = std::chrono::steady_clock::now() + limite;
    f.finito = true;
    while (waitpid(pid, &stato, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > fine) {
            kill(pid, SIGKILL);
            waitpid(pid, &stato, 0);
            f.finito = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    f.codice = WIFEXITED(stato) ? WEXITSTATUS(stato) : 128 + WTERMSIG(stato);
    if (!file.empty()) f.uscita = LeggiFile(file);
    return f;
}

// Runs this program with the arguments after its name, in the environment
// without display variables plus aggiunte, and waits for it.
Figlio EseguiQuesto(const std::vector<std::string>& argomenti, const std::vector<std::string>& aggiunte,
                    const std::string& file) {
    const std::string programma = std::string(SORVI_BIN_DIR) + "/sorvi-ospite-separato";
    std::vector<std::string> tutti{programma};
    tutti.insert(tutti.end(), argomenti.begin(), argomenti.end());
    return Attendi(Avvia(programma, tutti, AmbienteSenzaSchermo(aggiunte), file), file);
}

// Runs this program as "finestra <richiesta>" with no display variables, and
// QT_QPA_PLATFORM=piattaforma when one is given.
Figlio EseguiFiglio(const std::string& richiesta, const std::string& piattaforma, const std::string& file) {
    std::vector<std::string> aggiunte;
    if (!piattaforma.empty()) aggiunte.push_back("QT_QPA_PLATFORM=" + piattaforma);
    return EseguiQuesto({"finestra", richiesta}, aggiunte, file);
}

// Every call that would open a modal window, and every "show..." request,
// each in a child host: with no display at all and on Qt's offscreen
// platform it must come back with its answer, the window logged as not shown.
int Finestre(const std::string& cartella) {
    struct Caso {
        const char* richiesta;
        int risposta;
        const char* finestra;
    };
    const Caso casi[] = {
        {"preferiti|edit", 0, "Preferiti"},
        {"preferiti|aggiungi|B60", 0, "Preferiti"},
        {"SalvaPcfGlb P1|Parte|A|F|{modello}", 0, "Ingombri"},
        {"showSorviLess", 0, "Editor"},
        {"showCdc", 1, "Editor"},
        {"showCpreconf", 1, "Editor"},
    };
    int errori = 0;
    for (const char* piattaforma : {"", "offscreen"}) {
        const std::string perche =
            *piattaforma ? std::string("nessuno la vedrebbe (piattaforma ") + piattaforma + ")" : "nessuno schermo disponibile";
        for (const Caso& k : casi) {
            const Figlio f = EseguiFiglio(k.richiesta, piattaforma, cartella + "uscita.txt");
            const std::string attesa = "risposta " + std::to_string(k.risposta) + "\n",
                              riga = std::string("Finestra ") + k.finestra + " non mostrata: " + perche;
            std::string guasto;
            if (!f.finito)
                guasto = "still running after a minute";
            else if (f.codice != 0)
                guasto = "ended with " + std::to_string(f.codice);
            else if (f.uscita.find(attesa) == std::string::npos)
                guasto = "answer other than " + std::to_string(k.risposta);
            else if (f.uscita.find(riga) == std::string::npos)
                guasto = "no log line \"" + riga + "\"";
            if (!guasto.empty()) {
                ++errori;
                std::fprintf(stderr, "host apart: %s (%s): %s\n%s\n", k.richiesta, *piattaforma ? piattaforma : "no display",
                             guasto.c_str(), f.uscita.c_str());
            }
        }
    }
    return errori == 0 ? 0 : 1;
}

// ---- Ending on a real display ------------------------------------------------------

// The full name of a program found on PATH, or "".
std::string TrovaProgramma(const std::string& nome) {
    const char* path = std::getenv("PATH");
    const std::string cartelle = path ? path : "/usr/bin:/bin";
    for (std::size_t da = 0;;) {
        const std::size_t fine = cartelle.find(':', da);
        const std::string file = cartelle.substr(da, fine - da) + "/" + nome;
        if (fine != da && access(file.c_str(), X_OK) == 0) return file;
        if (fine == std::string::npos) return {};
        da = fine + 1;
    }
}

// An X server of its own (Xvfb, on the first free display) with a small
// window manager; both ended with this object.
class Schermo {
public:
    // False with errore set when either cannot be started.
    bool Accendi(const std::string& xvfb, const std::string& gestore, std::string& errore) {
        int tubo[2];
        if (pipe2(tubo, O_CLOEXEC) != 0) return (errore = "no pipe"), false;
        // The server writes its display number on the pipe's end it inherits.
        const int scrittura = fcntl(tubo[1], F_DUPFD, 3);
        ::close(tubo[1]);
        xvfb_ = Avvia(xvfb, {xvfb, "-displayfd", std::to_string(scrittura), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp", "-noreset"},
                      AmbienteSenzaSchermo({}), "/dev/null");
        ::close(scrittura);
        std::string letto;
        const auto fine = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (xvfb_ > 0 && letto.find('\n') == std::string::npos && std::chrono::steady_clock::now() < fine) {
            pollfd p{tubo[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[16];
            const ssize_t n = read(tubo[0], buf, sizeof buf);
            if (n <= 0) break;
            letto.append(buf, static_cast<std::size_t>(n));
        }
        ::close(tubo[0]);
        if (letto.find('\n') == std::string::npos) return (errore = "Xvfb gave no display number"), false;
        display_ = ":" + letto.substr(0, letto.find('\n'));
        wm_ = Avvia(gestore, {gestore}, AmbienteSenzaSchermo({"DISPLAY=" + display_}), "/dev/null");
        if (wm_ < 0) return (errore = "the window manager did not start"), false;
        return true;
    }
    ~Schermo() {
        for (pid_t pid : {wm_, xvfb_}) {
            if (pid <= 0) continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

private:
    pid_t xvfb_ = -1;
    pid_t wm_ = -1;
    std::string display_;
};

// The user at the screen, through xdotool.
class Utente {
public:
    Utente(std::string xdotool, std::string display, std::string file)
        : xdotool_(std::move(xdotool)), display_(std::move(display)), file_(std::move(file)) {}

    // Runs xdotool with the arguments; its output, or nothing when it failed.
    std::optional<std::string> Esegui(std::vector<std::string> argomenti) const {
        argomenti.insert(argomenti.begin(), xdotool_);
        const Figlio f = Attendi(Avvia(xdotool_, argomenti, AmbienteSenzaSchermo({"DISPLAY=" + display_}), file_),
                                 file_, std::chrono::seconds(20));
        if (!f.finito || f.codice != 0) return std::nullopt;
        return f.uscita;
    }
    // Waits up to limite for the window manager to have taken the screen
    // over: it then publishes its desktops on the root window, which a
    // window activation needs.
    bool AttendiGestore(std::chrono::seconds limite) const {
        const auto fine = std::chrono::steady_clock::now() + limite;
        while (std::chrono::steady_clock::now() < fine) {
            if (Esegui({"get_num_desktops"})) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // The visible windows titled titolo (a trailing blank allowed).
    std::vector<std::string> Finestre(const std::string& titolo) const {
        return Cerca({"--name", "^" + titolo + " ?$"});
    }
    // The visible windows of the process pid (its menus too).
    std::vector<std::string> Finestre(pid_t pid) const { return Cerca({"--pid", std::to_string(pid)}); }
    // Waits up to limite for exactly n visible windows of that title or process.
    template <class Chiave>
    bool AttendiFinestre(const Chiave& chiave, std::size_t n, std::chrono::seconds limite) const {
        const auto fine = std::chrono::steady_clock::now() + limite;
        while (std::chrono::steady_clock::now() < fine) {
            if (Finestre(chiave).size() == n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    std::vector<std::string> Cerca(std::vector<std::string> criteri) const {
        criteri.insert(criteri.begin(), {"search", "--onlyvisible"});
        std::vector<std::string> id;
        if (const auto out = Esegui(criteri)) {
            std::size_t da = 0;
            for (std::size_t a; (a = out->find('\n', da)) != std::string::npos; da = a + 1)
                if (a > da) id.push_back(out->substr(da, a - da));
        }
        return id;
    }

    std::string xdotool_, display_, file_;
};

// Plays the user of the favourites window that the host pid shows: a folder
// "Nuova" added through the tree's context menu and the input box, then
// "Salva e Esci" (the first button of the folders' bar, top left). Each step
// waits for the window it acts on. Empty, or what went wrong.
std::string UsaPreferiti(const Utente& u, pid_t pid) {
    // The pointer off the window: left where the last run clicked, it rests
    // on a button, whose tooltip, once shown, is one more window of the host.
    u.Esegui({"mousemove", "0", "0"});
    if (!u.AttendiFinestre("Preferiti", 1, std::chrono::seconds(40))) return "the favourites window did not show";
    const std::string finestra = u.Finestre("Preferiti").front();
    bool domanda = false;
    for (int prova = 0; prova < 3 && !domanda; ++prova) {
        u.Esegui({"windowactivate", "--sync", finestra});
        u.Esegui({"key", "Menu"});
        if (!u.AttendiFinestre(pid, 2, std::chrono::seconds(5))) continue;
        u.Esegui({"key", "Down", "Return"});
        domanda = u.AttendiFinestre("Preferiti", 2, std::chrono::seconds(10));
    }
    if (!domanda) return "no input box for a new folder";
    for (const std::string& w : u.Finestre("Preferiti"))
        if (w != finestra) u.Esegui({"windowactivate", "--sync", w});
    u.Esegui({"type", "--delay", "20", "Nuova"});
    u.Esegui({"key", "Return"});
    if (!u.AttendiFinestre("Preferiti", 1, std::chrono::seconds(10))) return "the input box did not close";
    // A click that reaches the window before it takes input again is lost:
    // clicked again until the window is gone.
    for (int prova = 0; prova < 3; ++prova) {
        u.Esegui({"windowactivate", "--sync", finestra});
        u.Esegui({"mousemove", "--window", finestra, "40", "16", "click", "1"});
        if (u.AttendiFinestre("Preferiti", 0, std::chrono::seconds(10))) return {};
    }
    return "the favourites window did not close on \"Salva e Esci\"";
}

// Hosts on a real display that end normally after the favourites window
// (folder added, "Salva e Esci") or the editor (destroySorvi never called)
// was shown, with the plug-in unloaded first or still loaded: each must end
// with 0 and its buffered output whole. Without Xvfb, openbox or xdotool it
// fails: it is the one check of a crash at exit on a real display.
int Uscite(const std::string& cartella) {
    const std::string xvfb = TrovaProgramma("Xvfb"), gestore = TrovaProgramma("openbox"),
                      xdotool = TrovaProgramma("xdotool");
    if (xvfb.empty() || gestore.empty() || xdotool.empty())
        return Errore("Xvfb, openbox or xdotool is missing (scripts/setup installs them)");
    Schermo schermo;
    std::string errore;
    if (!schermo.Accendi(xvfb, gestore, errore)) return Errore(errore);
    const Utente utente(xdotool, schermo.Display(), cartella + "xdotool.txt");
    if (!utente.AttendiGestore(std::chrono::seconds(20))) return Errore("the window manager did not take the screen");
    int errori = 0;
    for (const char* caso : {"preferiti", "editor"}) {
        for (const char* fine : {"dlclose", "exit"}) {
            const std::string file = cartella + "uscita.txt";
            const std::string programma = std::string(SORVI_BIN_DIR) + "/sorvi-ospite-separato";
            const pid_t pid = Avvia(programma, {programma, "uscita", caso, fine},
                                    AmbienteSenzaSchermo({"DISPLAY=" + schermo.Display()}), file);
            const std::string usato = std::string(caso) == "preferiti" ? UsaPreferiti(utente, pid) : std::string();
            const Figlio f = Attendi(pid, file);
            std::string guasto;
            if (!usato.empty())
                guasto = usato;
            else if (!f.finito)
                guasto = "still running after a minute";
            else if (f.codice != 0)
                guasto = "ended with " + std::to_string(f.codice);
            else if (f.uscita.find("host apart: ended normally\n") == std::string::npos)
                guasto = "its buffered output was lost";
            else if (std::string(caso) == "preferiti" && f.uscita.find("the folder added was saved") == std::string::npos)
                guasto = "the folder added was not saved";
            if (!guasto.empty()) {
                ++errori;
                std::fprintf(stderr, "host apart: %s, %s: %s\n%s\n", caso, fine, guasto.c_str(), f.uscita.c_str());
            }
        }
    }
    return errori == 0 ? 0 : 1;
}

}  // namespace ospite

// Makes a private folder and its list, loads the engine and runs the work:
// with no argument the host's own objects; with "finestre" the window calls,
// each in a child run as "finestra <call>".
int main(int argc, char** argv) {
    using namespace ospite;
    const std::string modo = argc > 1 ? argv[1] : "";
    char modello[] = "/tmp/sorvi-ospite-XXXXXX";
    if (!mkdtemp(modello)) return Errore("no temporary folder");
    const std::string cartella = std::string(modello) + "/";
    int esito = 1;
    if (modo == "finestre") {
        esito = Finestre(cartella);
    } else if (modo == "uscite") {
        esito = Uscite(cartella);
    } else if (!CreaLista(cartella + "l0.sqlite")) {
        esito = Errore("the list was not made");
    } else if (void* motore = dlopen((std::string(SORVI_BIN_DIR) + "/liborvane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
               !motore) {
        esito = Errore(dlerror());
    } else if (auto controllo = reinterpret_cast<ControlloFn>(dlsym(motore, "OrvaneControllo")); !controllo) {
        esito = Errore("no engine control");
    } else {
        if (modo == "uscita" && argc == 4) {
            // The engine stays loaded as long as the plug-in does.
            esito = Uscita(controllo(), cartella, argv[2], std::string(argv[3]) == "dlclose");
            if (std::string(argv[3]) == "dlclose") dlclose(motore);
        } else {
            esito = modo == "finestra" && argc == 3 ? Finestra(controllo(), cartella, argv[2])
                                                     : Prova(controllo(), cartella);
            dlclose(motore);
        }
    }
    std::error_code e;
    std::filesystem::remove_all(cartella, e);
    if (esito == 0 && modo.empty()) std::puts("host apart: the plug-in called the host's own objects and the engine");
    if (esito == 0 && modo == "uscite")
        std::puts("host apart: every host ended with 0 after the plug-in's windows, unloaded or not");
    if (esito == 0 && modo == "finestre")
        std::puts("host apart: no call waited on a window, with no display or on the offscreen platform");
    return esito;
}
