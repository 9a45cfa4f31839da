// A fresh temporary folder per test, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace sorvi::prova {

class CartellaProva {
public:
    // Makes a new private folder under the system's temporary folder; throws
    // std::runtime_error when it cannot.
    CartellaProva();
    // The same under base.
    explicit CartellaProva(const std::filesystem::path& base);
    // A folder held in memory (/dev/shm) where the system has one, else the
    // temporary folder: for tests of many saves, which need no disk flushes.
    static std::filesystem::path InMemoria();
    // Removes the folder and everything in it (read-only parts included).
    ~CartellaProva();
    CartellaProva(const CartellaProva&) = delete;
    CartellaProva& operator=(const CartellaProva&) = delete;

    // The folder, without a final "/".
    const std::string& Percorso() const { return percorso_; }
    // The path of nome inside the folder.
    std::string File(const std::string& nome) const { return percorso_ + "/" + nome; }

    // Writes a file with the given bytes; answers its path.
    std::string Scrivi(const std::string& nome, const std::string& contenuto) const;
    // The whole content of file; empty when it cannot be read.
    static std::string Leggi(const std::string& file);

private:
    std::string percorso_;
};

}  // namespace sorvi::prova
