// The plug-in as the host loads it: the built libsorvi.so opened with dlopen,
// asked through its one export, closed with dlclose. Fixtures derive from it
// and choose when to load.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/engine/OrvaneControllo.h"
#include "sorvi/ItfSorvi.h"

namespace sorvi::prova {

class PluginCaricatoTest : public ::testing::Test {
protected:
    // Opens the plug-in and finds its export; a failure ends the test.
    void Carica() {
        const std::string lib = std::string(SORVI_BIN_DIR) + "/libsorvi.so";
        h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h, nullptr) << dlerror();
        entry = reinterpret_cast<GetInstanceByNameFn>(dlsym(h, "get_InstanceByName"));
        ASSERT_NE(entry, nullptr);
    }
    // Closes the plug-in when it is open.
    void Scarica() {
        if (h) dlclose(h);
        h = nullptr;
        entry = nullptr;
    }
    // The object the export gives for nome (expected to answer 0).
    template <class T>
    T* Chiedi(const char* nome) {
        void* p = nullptr;
        EXPECT_EQ(entry(nome, &p), 0) << nome;
        return static_cast<T*>(p);
    }
    // The texts the plug-in wrote to the host's log.
    std::vector<std::string> Log() const {
        std::vector<std::string> righe;
        for (const auto& [livello, testo] : ctl->RigheLog()) righe.push_back(testo);
        return righe;
    }

    ControlloMotore* ctl = nullptr;
    void* h = nullptr;
    GetInstanceByNameFn entry = nullptr;
};

}  // namespace sorvi::prova
