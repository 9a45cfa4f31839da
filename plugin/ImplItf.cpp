// The plug-in's one export, and its start-up and unload.
#include "plugin/Avvio.h"
#include "plugin/EditorHost.h"
#include "plugin/ImplItfOggetti.h"
#include "sorvi/ComBase.h"
#include "ui/FineQt.h"
#include "ui/editor/EditorGlobale.h"

extern "C" int __cxa_atexit(void (*fn)(void*), void* arg, void* dso);
extern "C" void* __dso_handle;

namespace {

// Plain flags: they must outlive every object with a destructor.
bool gAvviata = false;

void Chiusura() noexcept {
    if (!gAvviata) return;
    gAvviata = false;
    // A window must not outlive the code that draws it.
    sorvi::editor::LiberaEditor();
    sorvi::RimuoviEditorHost();
    sorvi::ChiusuraLibreria();
    // Last: the kept windows are gone, Qt stops calling into the library.
    sorvi::ChiudiQt();
}

// Before any request can arrive.
__attribute__((constructor)) void AllCaricamento() {
    sorvi::AvvioLibreria();
    sorvi::InstallaEditorHost();
    gAvviata = true;
    // At process exit the exit handlers free the objects of the plug-in and of
    // the engine before the unload function below runs: unload from a handler
    // of our own instead, registered after all of those it relies on.
    __cxa_atexit([](void*) { Chiusura(); }, nullptr, &__dso_handle);
}

// When the host unloads the plug-in (the handler above then does nothing).
__attribute__((destructor)) void AlloScaricamento() { Chiusura(); }

}  // namespace

SORVI_EXPORT std::int32_t get_InstanceByName(const char* nome, void** intf) {
    return sorvi::GetInstanceByName(nome, intf);
}
