// Loading shared libraries by name.
#pragma once

#include <string>

namespace sorvi {

// Maps a library name as the host knows it to this platform's file name:
// "orvane.dll" -> "liborvane.so"; any other name is answered unchanged.
std::string NomeLibreriaPiattaforma(const std::string& nome);

// Folder of the running program (from /proc/self/exe), ending with "/".
std::string CartellaProgramma();

// An owned handle of a loaded library, closed on destruction (unless kept).
class Libreria {
public:
    Libreria() = default;
    ~Libreria();
    Libreria(const Libreria&) = delete;
    Libreria& operator=(const Libreria&) = delete;
    Libreria(Libreria&& o) noexcept;
    Libreria& operator=(Libreria&& o) noexcept;

    // Loads nome (mapped as above), RTLD_NOW | RTLD_LOCAL. A mapped ".dll"
    // name is looked for beside the program first, then on the normal library
    // path; never in the working directory. A name holding "/" is used as a
    // path. False when it cannot be loaded; Errore() tells why.
    bool Carica(const std::string& nome);
    bool Caricata() const { return handle_ != nullptr; }
    // Address of an export, or nullptr.
    void* Simbolo(const char* nome) const;
    // Closes the library now (nothing when not loaded).
    void Scarica();
    // Forgets the handle without closing it: the library stays for the process.
    void Trattieni() { handle_ = nullptr; }
    const std::string& Errore() const { return errore_; }

private:
    void* handle_ = nullptr;
    std::string errore_;
};

}  // namespace sorvi
