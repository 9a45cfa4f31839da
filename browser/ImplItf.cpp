// The plug-in's one export.
#include "foundation/ComBase.h"
#include "foundation/Host.h"

namespace {

// Binds the host engine as soon as the host loads the plug-in, before any
// request can arrive.
__attribute__((constructor)) void AllCaricamento() {
    try {
        sorvi::CaricaHost();
    } catch (...) {
        // Nothing may leave the loader's call; the plug-in then runs without the engine.
    }
}

}  // namespace

SORVI_EXPORT std::int32_t get_InstanceByName(const char* nome, void** intf) {
    if (intf) *intf = nullptr;
    return -1;
}
