// A fresh temporary folder per test, removed with everything in it at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace sorvi::prova {

class CartellaProva {
public:
    CartellaProva() {
        std::string modello = (std::filesystem::temp_directory_path() / "sorvi-test-XXXXXX").string();
        if (!::mkdtemp(modello.data())) throw std::runtime_error("mkdtemp");
        percorso_ = modello;
    }
    ~CartellaProva() {
        std::error_code ec;
        std::filesystem::permissions(percorso_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(percorso_, ec);
    }
    CartellaProva(const CartellaProva&) = delete;
    CartellaProva& operator=(const CartellaProva&) = delete;

    // The folder, without a final "/".
    const std::string& Percorso() const { return percorso_; }
    std::string File(const std::string& nome) const { return percorso_ + "/" + nome; }

    // Writes a file with the given bytes; answers its path.
    std::string Scrivi(const std::string& nome, const std::string& contenuto) const {
        std::string f = File(nome);
        std::ofstream(f, std::ios::binary) << contenuto;
        return f;
    }
    static std::string Leggi(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string percorso_;
};

}  // namespace sorvi::prova
