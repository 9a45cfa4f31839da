// sorvi-prova-senza-schermo LIST FOLDER: a host process with no display. It
// loads the plug-in as the host product does, points it at LIST, builds the
// tree (a list that cannot be opened is reported in a message), and runs the
// verbs that would use the clipboard or open a window. It prints the host's
// log and ends with 0 when it got through all of it.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "sorvi/ItfSorvi.h"
#include "host/engine/OrvaneControllo.h"
#include "platform/Libreria.h"

using namespace sorvi;

namespace {

// Asks the plug-in's export for one of its objects.
template <class T>
T* Chiedi(GetInstanceByNameFn entry, const char* nome) {
    void* p = nullptr;
    return entry && entry(nome, &p) == 0 ? static_cast<T*>(p) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: sorvi-prova-senza-schermo LIST FOLDER\n", stderr);
        return 2;
    }
    ControlloMotore* motore = CaricaControlloMotore();
    if (!motore) return 3;
    motore->Azzera();
    motore->ImpostaCartellaConfigurazione(std::string(argv[2]) + "/");
    motore->ImpostaNomeCollezione("Prova");
    motore->ImpostaTesto("AliasListino", std::string("Provider=sqlite;Database=") + argv[1]);

    const std::string lib = CartellaProgramma() + "libsorvi.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return 4;
    auto entry = reinterpret_cast<GetInstanceByNameFn>(dlsym(h, "get_InstanceByName"));
    ISorvi* sorvi = Chiedi<ISorvi>(entry, "ISorvi.1");
    ISorviContainer* c = Chiedi<ISorviContainer>(entry, "ISorviContainer");
    if (!sorvi || !c) return 5;
    sorvi->createSorvi(nullptr);
    c->GetSorviTree();
    std::printf("password_criptata %d\n", c->Command("password_criptata \"Abc 9\""));
    std::printf("preferiti %d\n", c->Command("preferiti|edit"));
    std::printf("editor %d\n", sorvi->showSorviLess());
    c->Release();
    sorvi->destroySorvi();
    for (const auto& [livello, riga] : motore->RigheLog()) std::printf("log: %s\n", riga.c_str());
    dlclose(h);
    return 0;
}
