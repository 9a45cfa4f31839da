// Makes the list the separately built host reads: the container tests' first
// list, by the program's own structure script. Built with the project; the
// host itself is not.
#include <cstdio>
#include <exception>

#include "tests/support/ListiniContainer.h"

// Writes the list to the path given.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "use: %s <list file>\n", argv[0]);
        return 2;
    }
    try {
        sorvi::prova::CreaListinoZero(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
