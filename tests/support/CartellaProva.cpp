/*
 * Makes a unique folder per fixture with mkdtemp, reads and writes its files byte for byte, and
 * before removing the tree gives the owner full rights over every directory in it.
 */
#include "tests/support/CartellaProva.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sorvi::prova {

CartellaProva::CartellaProva() : CartellaProva(std::filesystem::temp_directory_path()) {}

CartellaProva::CartellaProva(const std::filesystem::path& base) {
    // mkdtemp replaces the six trailing X in place, so the template must be a writable buffer of
    // exactly this form.
    std::string modello = (base / "sorvi-test-XXXXXX").string();
    if (!::mkdtemp(modello.data())) throw std::runtime_error("mkdtemp");
    percorso_ = modello;
}

std::filesystem::path CartellaProva::InMemoria() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
}

CartellaProva::~CartellaProva() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Rights go first to the folder and then to each subfolder, because remove_all cannot empty a
    // directory a test left unreadable or unwritable; errors land in ec, so the destructor never
    // throws.
    fs::permissions(percorso_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(percorso_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(percorso_, ec);
}

std::string CartellaProva::Scrivi(const std::string& nome, const std::string& contenuto) const {
    std::string f = File(nome);
    std::ofstream(f, std::ios::binary) << contenuto;
    return f;
}

std::string CartellaProva::Leggi(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace sorvi::prova
