#include "platform/Registro.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/IniFile.h"
#include "platform/Libreria.h"

namespace sorvi {

namespace {

std::string& FileImpostato() {
    static std::string f;
    return f;
}

}  // namespace

std::string FileRegistro() {
    return FileImpostato().empty() ? CartellaProgramma() + "registry.ini" : FileImpostato();
}

void ImpostaFileRegistro(const std::string& file) { FileImpostato() = file; }

std::optional<std::string> LeggiRegistro(const std::string& chiave, const std::string& nome) {
    TIniFile ini(FileRegistro());
    if (!ini.ValueExists(chiave, nome)) return std::nullopt;
    return ini.ReadString(chiave, nome, "");
}

void ScriviRegistro(const std::string& chiave, const std::string& nome, const std::string& valore) {
    const std::string file = FileRegistro();
    // Create it private before anything is written into it.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    TIniFile ini(file);
    ini.WriteString(chiave, nome, valore);
}

}  // namespace sorvi
