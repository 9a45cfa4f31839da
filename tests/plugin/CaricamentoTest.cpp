#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/engine/OrvaneControllo.h"

namespace {

// Loading the plug-in binds the engine beside the host program at once.
TEST(Caricamento, PluginBindsTheEngineWhenLoaded) {
    const std::string lib = std::string(SORVI_BIN_DIR) + "/libsorvi.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();

    sorvi::ControlloMotore* ctl = sorvi::CaricaControlloMotore();
    ASSERT_NE(ctl, nullptr);
    const std::vector<std::string> nomi = ctl->NomiChiesti();
    // Every load of the plug-in in this process asked the same nineteen names.
    ASSERT_GE(nomi.size(), 19u);
    EXPECT_EQ(nomi.size() % 19, 0u);
    EXPECT_EQ(nomi.front(), "IPelmorPaths");
    EXPECT_EQ(nomi[4], "IStatus");
    EXPECT_EQ(nomi[18], "IConnectionPointContainer");
    EXPECT_GE(ctl->Riferimenti("IStatus"), 1u);
    dlclose(h);
}

}  // namespace
