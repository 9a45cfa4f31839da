// The Access sample databases are not carried by the project: they are found
// in the folder SORVI_FIXTURE_ACCESS (the environment variable of that name at
// configure time, else ../shared/fixtures/access beside the sources), and a
// test that needs a missing one is skipped, naming it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace sorvi::test {

// The sample database nome in the fixture folder.
std::string FileAccess(const std::string& nome);

}  // namespace sorvi::test

// Skips the running test when the sample database file is absent.
#define RICHIEDI_FILE_ACCESS(file)                                                       \
    do {                                                                                 \
        if (!std::filesystem::is_regular_file(file))                                     \
            GTEST_SKIP() << "Access sample database missing: " << std::string(file);    \
    } while (0)
