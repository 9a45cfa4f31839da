// A host compiled apart from the plug-in, as the real host is: none of the
// project's headers, its own copy of the slot numbers it calls and of the
// sink interface, so its objects carry type information the plug-in has
// never seen. The plug-in must call it and the engine all the same (in the
// sanitizer build too) and keep its references straight.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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
enum : int { S_createSorvi = 3, S_destroySorvi = 7 };                       // ISorvi
enum : int { E_SettaSink = 3 };                                            // ISorviEvent
enum : int { C_GetSorviTree = 3, C_getCompostoDB = 38, C_apriListino = 40, C_GetSorviCodici2 = 56 };  // ISorviContainer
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

}  // namespace ospite

// Makes a private folder and its list, loads the engine and runs the work.
int main() {
    using namespace ospite;
    char modello[] = "/tmp/sorvi-ospite-XXXXXX";
    if (!mkdtemp(modello)) return Errore("no temporary folder");
    const std::string cartella = std::string(modello) + "/";
    int esito = 1;
    if (!CreaLista(cartella + "l0.sqlite")) {
        esito = Errore("the list was not made");
    } else if (void* motore = dlopen((std::string(SORVI_BIN_DIR) + "/liborvane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
               !motore) {
        esito = Errore(dlerror());
    } else if (auto controllo = reinterpret_cast<ControlloFn>(dlsym(motore, "OrvaneControllo")); !controllo) {
        esito = Errore("no engine control");
    } else {
        esito = Prova(controllo(), cartella);
        dlclose(motore);
    }
    std::error_code e;
    std::filesystem::remove_all(cartella, e);
    if (esito == 0) std::puts("host apart: the plug-in called the host's own objects and the engine");
    return esito;
}
