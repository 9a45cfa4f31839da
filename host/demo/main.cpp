// sorvi-host: a command-line host that loads the plug-in and drives it
// through the interfaces it hands out.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "foundation/ComBase.h"

namespace {

std::string CartellaProgramma() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "./x";
    return p.substr(0, p.rfind('/') + 1);
}

}  // namespace

int main() {
    const std::string lib = CartellaProgramma() + "libsorvi.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "sorvi-host: %s\n", dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<sorvi::GetInstanceByNameFn>(dlsym(h, "get_InstanceByName"));
    if (!entry) {
        std::fprintf(stderr, "sorvi-host: get_InstanceByName missing\n");
        return 1;
    }
    void* sorviItf = nullptr;
    int rc = entry("ISorvi.1", &sorviItf);
    std::printf("ISorvi.1: %s\n", rc == 0 ? "ok" : "not available");
    return 0;
}
