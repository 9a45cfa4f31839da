/*
 * Maps host library names to this platform's file names, finds the running program's folder, and
 * wraps a dlopen handle so that its owner closes it. Carica first closes any library already held.
 * On failure it keeps dlerror's text in errore_. A move hands the handle over and leaves the
 * source empty.
 */
#include "platform/Libreria.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <utility>

namespace sorvi {

std::string NomeLibreriaPiattaforma(const std::string& nome) {
    const std::string ext = ".dll";
    // Strictly longer than the extension, so a bare ".dll" is answered unchanged. "Orvane.DLL" has
    // the tail ".dll" once lowercased and becomes "libOrvane.so": the stem keeps its case.
    if (nome.size() > ext.size()) {
        std::string coda = nome.substr(nome.size() - ext.size());
        for (char& c : coda) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (coda == ext) return "lib" + nome.substr(0, nome.size() - ext.size()) + ".so";
    }
    return nome;
}

std::string CartellaProgramma() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so the string is built from the length n. A failed or empty
    // answer falls back to the working folder "./".
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string p(buf, static_cast<std::size_t>(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? "./" : p.substr(0, slash + 1);
}

Libreria::~Libreria() { Scarica(); }

// The source's handle is taken and set to null, so the moved-from object's destructor closes
// nothing.
Libreria::Libreria(Libreria&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)), errore_(std::move(o.errore_)) {}

Libreria& Libreria::operator=(Libreria&& o) noexcept {
    if (this != &o) {
        // The handle held now is closed before the other's is taken. The self check keeps an
        // object from closing the library it would then keep.
        Scarica();
        handle_ = std::exchange(o.handle_, nullptr);
        errore_ = std::move(o.errore_);
    }
    return *this;
}

bool Libreria::Carica(const std::string& nome) {
    Scarica();
    errore_.clear();
    const std::string file = NomeLibreriaPiattaforma(nome);
    if (file.empty()) {
        errore_ = "nome di libreria vuoto";
        return false;
    }
    const int flags = RTLD_NOW | RTLD_LOCAL;
    if (file.find('/') != std::string::npos) {
        handle_ = dlopen(file.c_str(), flags);
    } else {
        // Beside the host program first; a bare name then goes to the normal
        // library path, which never includes the working directory.
        if (file != nome) handle_ = dlopen((CartellaProgramma() + file).c_str(), flags);
        if (!handle_) handle_ = dlopen(file.c_str(), flags);
    }
    if (!handle_) {
        // dlerror answers the last error once and then null, so it is read just once. The fallback
        // text covers a null answer.
        const char* e = dlerror();
        errore_ = e ? e : ("impossibile caricare " + file);
        return false;
    }
    return true;
}

void* Libreria::Simbolo(const char* nome) const { return handle_ ? dlsym(handle_, nome) : nullptr; }

void Libreria::Scarica() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

}  // namespace sorvi
