/*
 * Stores named values in one INI file, a section per key path; each call opens the file afresh
 * through TIniFile, so nothing is cached between calls, and the path comes from FileRegistro.
 */
#include "platform/Registro.h"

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
    // A value stored as an empty string still exists, so it is answered rather than nothing.
    if (!ini.ValueExists(chiave, nome)) return std::nullopt;
    return ini.ReadString(chiave, nome, "");
}

void ScriviRegistro(const std::string& chiave, const std::string& nome, const std::string& valore) {
    // Saved private: it may hold passwords.
    TIniFile ini(FileRegistro(), TIniFile::Accesso::Privato);
    ini.WriteString(chiave, nome, valore);
}

}  // namespace sorvi
