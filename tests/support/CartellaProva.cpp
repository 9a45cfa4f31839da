#include "tests/support/CartellaProva.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sorvi::prova {

CartellaProva::CartellaProva() {
    std::string modello = (std::filesystem::temp_directory_path() / "sorvi-test-XXXXXX").string();
    if (!::mkdtemp(modello.data())) throw std::runtime_error("mkdtemp");
    percorso_ = modello;
}

CartellaProva::~CartellaProva() {
    std::error_code ec;
    std::filesystem::permissions(percorso_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(percorso_, ec);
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
