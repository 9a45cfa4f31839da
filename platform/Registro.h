// The registry stand-in: "registry.ini" beside the host program, one section
// per key path, one entry per value name. A missing file is a missing value.
#pragma once

#include <optional>
#include <string>

namespace sorvi {

// The value of chiave (a key path such as "Software\Brask\MSDE\"), nome; nothing when missing.
std::optional<std::string> LeggiRegistro(const std::string& chiave, const std::string& nome);

// Writes a value; the file is created with mode 0600 (it may hold passwords).
void ScriviRegistro(const std::string& chiave, const std::string& nome, const std::string& valore);

// Where the file lies; tests may point it elsewhere (empty puts the default back).
std::string FileRegistro();
void ImpostaFileRegistro(const std::string& file);

}  // namespace sorvi
