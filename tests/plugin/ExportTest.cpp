/*
 * Loads the built shared library and checks what it exports: the entry point resolves, an internal
 * symbol does not, and an unknown name returns -1 and sets the output to null.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "sorvi/ComBase.h"

namespace {

TEST(Export, OnlyEntryIsVisible) {
    const std::string lib = std::string(SORVI_BIN_DIR) + "/libsorvi.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto fn = reinterpret_cast<sorvi::GetInstanceByNameFn>(dlsym(h, "get_InstanceByName"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(dlsym(h, "_ZN5sorvi7Variant9AsIntegerEv"), nullptr);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(fn("NonEsiste", &out), -1);
    EXPECT_EQ(out, nullptr);
    dlclose(h);
}

}  // namespace
