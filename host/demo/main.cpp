// sorvi-host: a command-line host that loads the plug-in and drives it
// through the interfaces it hands out, as the design product does: the
// process-wide object, the event sink, a container, its tree, the codes of a
// tab, a search, and the command script of a code.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>

#include "ListinoEsempio.h"
#include "sorvi/ItfSorvi.h"
#include "sorvi/ComBase.h"
#include "host/engine/OrvaneControllo.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi;

constexpr const char* Uso =
    "Usage: sorvi-host [options]\n"
    "Loads libsorvi.so as the host product does and walks its main road:\n"
    "the tree of tabs with code counts, the codes of one tab, a search, and\n"
    "the command script of one code.\n"
    "\n"
    "  --listino TEXT   the price list: a connection string (\"Provider=sqlite;\n"
    "                   Database=...\", an ODBC one, \"http:...\") or a SQLite file.\n"
    "                   Default: the sample list, made on the first run as\n"
    "                   $XDG_DATA_HOME/sorvi-host/listino-esempio.sqlite\n"
    "                   (~/.local/share/sorvi-host/... when XDG_DATA_HOME is unset).\n"
    "  --linguetta TAB  the tab whose codes are listed: its id or description\n"
    "                   (default: the first tab that lists codes)\n"
    "  --codice CODE    the code whose command script is written (default: the\n"
    "                   first code of the tab)\n"
    "  --lingua CODE    the language of the descriptions, e.g. IT or EN\n"
    "  --cerca MASK     also search the codes matching MASK (* and ? wildcards)\n"
    "  --editor         open the price-list editor on the list instead, as the\n"
    "                   host does (ISorvi's show request), until it is closed\n"
    "  --help           this text\n"
    "\n"
    "The work folder (settings, favourites, the written script) is the sample\n"
    "list's folder.\n";

struct Opzioni {
    std::string listino, linguetta, codice, lingua, cerca;
    bool aiuto = false;
    bool editor = false;
};

std::optional<Opzioni> LeggiOpzioni(int argc, char** argv) {
    Opzioni o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            o.aiuto = true;
            continue;
        }
        if (a == "--editor") {
            o.editor = true;
            continue;
        }
        std::string* dove = a == "--listino"     ? &o.listino
                             : a == "--linguetta" ? &o.linguetta
                             : a == "--codice"    ? &o.codice
                             : a == "--lingua"    ? &o.lingua
                             : a == "--cerca"     ? &o.cerca
                                                  : nullptr;
        if (!dove || i + 1 >= argc) {
            std::fprintf(stderr, "sorvi-host: %s: %s\n", a.c_str(), dove ? "missing value" : "unknown option");
            return std::nullopt;
        }
        *dove = argv[++i];
    }
    return o;
}

std::string CartellaProgramma() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "./x";
    return p.substr(0, p.rfind('/') + 1);
}

fs::path CartellaDati() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "sorvi-host";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "sorvi-host";
}

// A connection string: a plain file name is a SQLite list.
std::string Connessione(const std::string& listino) {
    if (listino.find('=') != std::string::npos || listino.starts_with("http:")) return listino;
    return "Provider=sqlite;Database=" + fs::absolute(listino).string();
}

// The host's event sink: prints what the plug-in tells the host.
class Sink final : public ISorviEventSink {
public:
    HRESULT SORVI_STDCALL QueryInterface(const GUID&, void** obj) override {
        if (obj) *obj = nullptr;
        return E_NOINTERFACE;
    }
    ULONG SORVI_STDCALL AddRef() override { return ++m_ref; }
    ULONG SORVI_STDCALL Release() override { return --m_ref; }  // lives on main's stack
    void SORVI_STDCALL Notifica(std::int32_t ttype, const char* msg) override {
        std::printf("[event %d%s%s]\n", ttype, msg && *msg ? " " : "", msg ? msg : "");
    }

private:
    ULONG m_ref = 1;
};

// Releases a counted object at the end of the scope.
template <class T>
struct Rilascia {
    T* p;
    ~Rilascia() {
        if (p) p->Release();
    }
};

// The tree, indented, with each tab's id and code count.
void StampaAlbero(ISorviTree* t, int livello) {
    for (std::int32_t i = 0; i < t->Count(); ++i) {
        ISorviTree* f = t->Figlio(i);
        std::int32_t cnt = 0, visibili = 0;
        const std::int32_t n = f->ContaCodici(&cnt, &visibili);
        const std::string tipo = f->Tipo();
        std::printf("%*s%s [%d]%s%s", livello * 2, "", f->Desc(), f->Index(), tipo.empty() ? "" : " ",
                    tipo.c_str());
        if (n >= 0) std::printf(" (%d codes, %d visible)", cnt, visibili);
        std::printf("\n");
        StampaAlbero(f, livello + 1);
    }
}

// The first tab, depth first, that answers to scelta.
template <class F>
ISorviTree* TrovaLinguetta(ISorviTree* t, F&& scelta) {
    for (std::int32_t i = 0; i < t->Count(); ++i) {
        ISorviTree* f = t->Figlio(i);
        if (scelta(f)) return f;
        if (ISorviTree* g = TrovaLinguetta(f, scelta)) return g;
    }
    return nullptr;
}

bool HaCodici(ISorviTree* t) {
    std::int32_t cnt = 0, visibili = 0;
    return t->ContaCodici(&cnt, &visibili) > 0;
}

void StampaCodici(ISorviCodici* codici) {
    for (std::int32_t i = 0; i < codici->Count(); ++i)
        std::printf("  %-10s %s\n", codici->Codice(i), codici->Desc(i));
}

std::string LeggiFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The 8-bit text of the script file shown on a UTF-8 terminal.
std::string DaAnsi(const std::string& t) {
    std::string u;
    for (unsigned char ch : t) {
        if (ch < 0x80) {
            u += static_cast<char>(ch);
        } else if (ch < 0xA0) {
            u += '?';
        } else {
            u += static_cast<char>(0xC0 | (ch >> 6));
            u += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return u;
}

// Percorso's answer when the list shows no codes at all (it could not be
// opened, or is empty): the plug-in reported it in the host's log, which is
// printed; the demo itself did its job.
constexpr int ListinoSenzaCodici = -1;

bool TuttoCifre(const std::string& t) {
    return !t.empty() && t.find_first_not_of("-0123456789") == std::string::npos;
}

// The main road on a container: tree, codes of a tab, search, script.
int Percorso(const Opzioni& o, ISorviContainer& c, const fs::path& cartella) {
    ISorviTree* radice = c.GetSorviTree();
    if (!radice) {
        std::fprintf(stderr, "sorvi-host: no tree\n");
        return 1;
    }
    if (!o.lingua.empty())
        for (std::int32_t id = 0; id <= 10; ++id) c.SetCodLingua(id, o.lingua.c_str());
    std::printf("\nTree:\n");
    StampaAlbero(radice, 1);

    ISorviTree* tab = o.linguetta.empty()
                          ? TrovaLinguetta(radice, HaCodici)
                          : TrovaLinguetta(radice, [&](ISorviTree* t) {
                                return TuttoCifre(o.linguetta) ? t->Index() == std::atoi(o.linguetta.c_str())
                                                               : o.linguetta == t->Desc();
                            });
    if (!tab && o.linguetta.empty()) {
        std::fprintf(stderr, "sorvi-host: the list shows no codes; the host's log follows\n");
        return ListinoSenzaCodici;
    }
    if (!tab) {
        std::fprintf(stderr, "sorvi-host: no such tab: %s\n",
                     o.linguetta.empty() ? "(one with codes)" : o.linguetta.c_str());
        return 1;
    }
    // The host names a tab by its first-level tab and its own id.
    ISorviTree* primo = tab;
    while (primo->Padre() && primo->Padre() != radice) primo = primo->Padre();
    ISorviCodici* codici = c.GetSorviCodici(primo->Index(), primo == tab ? -1 : tab->Index());
    Rilascia<ISorviCodici> rilascioCodici{codici};
    std::printf("\nCodes of \"%s\" [%d]:\n", tab->Desc(), tab->Index());
    if (codici) StampaCodici(codici);

    if (!o.cerca.empty()) {
        ISorviCodici* trovati = c.FindCodici(o.cerca.c_str(), 0);
        Rilascia<ISorviCodici> rilascioTrovati{trovati};
        std::printf("\nSearch \"%s\":\n", o.cerca.c_str());
        if (trovati) StampaCodici(trovati);
    }

    std::string codice = o.codice;
    if (codice.empty() && codici && codici->Count() > 0) codice = codici->Codice(0);
    if (codice.empty()) {
        std::fprintf(stderr, "sorvi-host: no code to write the script of\n");
        return 1;
    }
    const fs::path script = cartella / "script-sorvi.txt";
    std::error_code ec;
    fs::remove(script, ec);
    if (c.getCompostoDB(codice.c_str(), script.c_str()) == 0) {
        std::fprintf(stderr, "sorvi-host: code not found: %s\n", codice.c_str());
        return 1;
    }
    std::printf("\nCommand script of %s (%s):\n%s\n", codice.c_str(), script.c_str(),
                DaAnsi(LeggiFile(script)).c_str());
    return 0;
}

// Whether a window can be shown: a display or a Qt platform is named.
bool SchermoPresente() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* x = std::getenv(v); x && *x) return true;
    return false;
}

// Opens the editor through ISorvi as the host product does and runs it until
// the user closes it. Without a display the plug-in only logs.
int Editor(ISorvi& sorvi, ControlloMotore& motore) {
    std::unique_ptr<QApplication> app;
    static int argc = 1;
    static char nome[] = "sorvi-host";
    static char* argv[] = {nome, nullptr};
    if (SchermoPresente()) app = std::make_unique<QApplication>(argc, argv);
    sorvi.showSorviLess();
    if (!app) {
        for (const auto& [livello, riga] : motore.RigheLog()) std::printf("log: %s\n", riga.c_str());
        return 0;
    }
    std::printf("Editor open: close its window to end.\n");
    std::fflush(stdout);
    if (!QApplication::topLevelWidgets().isEmpty()) QApplication::exec();
    // The window goes before the application object.
    sorvi.destroySorvi();
    return 0;
}

int Esegui(const Opzioni& o) {
    // The sample list unless the user names one.
    const fs::path cartella = CartellaDati();
    fs::create_directories(cartella);
    std::string listino = o.listino;
    // A list that cannot be opened is reported in a message box (in the log
    // without a display): catch the plain mistake of a missing file here.
    if (!listino.empty() && Connessione(listino) != listino && !fs::exists(listino)) {
        std::fprintf(stderr, "sorvi-host: no such list: %s\n", listino.c_str());
        return 2;
    }
    if (listino.empty()) {
        const fs::path esempio = cartella / "listino-esempio.sqlite";
        if (demo::CreaListinoEsempio(esempio.string())) std::printf("Sample list created: %s\n", esempio.c_str());
        listino = esempio.string();
    }

    // The stand-in engine plays the host product's side.
    ControlloMotore* motore = CaricaControlloMotore();
    if (!motore) {
        std::fprintf(stderr, "sorvi-host: the host engine (liborvane.so) cannot be loaded\n");
        return 1;
    }
    motore->Azzera();
    motore->ImpostaCartellaConfigurazione(cartella.string() + "/");
    motore->ImpostaNomeCollezione("Demo");
    motore->ImpostaTesto("AliasListino", Connessione(listino));

    const std::string lib = CartellaProgramma() + "libsorvi.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "sorvi-host: %s\n", dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<GetInstanceByNameFn>(dlsym(h, "get_InstanceByName"));
    int esito = 1;
    Sink sink;
    ISorviEvent* eventi = nullptr;
    {
        void* p = nullptr;
        ISorvi* sorvi = entry && entry("ISorvi.1", &p) == 0 ? static_cast<ISorvi*>(p) : nullptr;
        p = nullptr;
        eventi = entry && entry("ISorviEvent", &p) == 0 ? static_cast<ISorviEvent*>(p) : nullptr;
        p = nullptr;
        ISorviContainer* container =
            entry && entry("ISorviContainer", &p) == 0 ? static_cast<ISorviContainer*>(p) : nullptr;
        Rilascia<ISorviContainer> rilascioContainer{container};
        if (!sorvi || !eventi || !container) {
            std::fprintf(stderr, "sorvi-host: the plug-in did not hand out its interfaces\n");
        } else {
            std::printf("ISorvi version %d, container version %d\n", sorvi->VersionId(), container->VersionId());
            sorvi->createSorvi(nullptr);
            eventi->SettaSink(&sink);
            esito = o.editor ? Editor(*sorvi, *motore) : Percorso(o, *container, cartella);
            sorvi->destroySorvi();
            // What went wrong is in the host's log.
            if (esito != 0)
                for (const auto& [livello, riga] : motore->RigheLog()) std::fprintf(stderr, "log: %s\n", riga.c_str());
            if (esito == ListinoSenzaCodici) esito = 0;
        }
    }
    if (eventi) eventi->SettaSink(nullptr);
    dlclose(h);
    return esito;
}

}  // namespace

int main(int argc, char** argv) {
    const auto o = LeggiOpzioni(argc, argv);
    if (!o) {
        std::fputs(Uso, stderr);
        return 2;
    }
    if (o->aiuto) {
        std::fputs(Uso, stdout);
        return 0;
    }
    try {
        return Esegui(*o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sorvi-host: %s\n", e.what());
        return 1;
    }
}
