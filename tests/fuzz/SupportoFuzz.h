// What the fuzz targets share: a private folder for the process, files
// written into it, and the input cut into fields.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::fuzz {

// The process's own folder under $TMPDIR (else /dev/shm, where writes that
// wait for the disk cost nothing, else /tmp), ending with "/"; made on first
// use and removed when the process ends normally.
inline const std::string& Cartella() {
    struct Privata {
        std::string percorso;
        Privata() {
            const char* base = std::getenv("TMPDIR");
            std::error_code ec;
            const std::string predefinita = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
            std::string modello = (base && *base ? std::string(base) : predefinita) + "/sorvi-fuzz-XXXXXX";
            if (!::mkdtemp(modello.data())) std::abort();
            percorso = modello + "/";
        }
        ~Privata() {
            std::error_code ec;
            std::filesystem::remove_all(percorso, ec);
        }
    };
    static const Privata p;
    return p.percorso;
}

// Writes dati to the file nome of the folder; answers its path.
inline std::string Scrivi(const std::string& nome, std::string_view dati) {
    const std::string file = Cartella() + nome;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(dati.data(), static_cast<std::streamsize>(dati.size()));
    if (!out) std::abort();
    return file;
}

// The input cut at each zero byte (a zero-free input is one field).
inline std::vector<std::string> Campi(std::string_view in) {
    std::vector<std::string> r;
    std::size_t da = 0;
    for (std::size_t a; (a = in.find('\0', da)) != std::string_view::npos; da = a + 1)
        r.emplace_back(in.substr(da, a - da));
    r.emplace_back(in.substr(da));
    return r;
}

}  // namespace sorvi::fuzz
