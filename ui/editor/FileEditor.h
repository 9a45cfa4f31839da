// Whole files as bytes, for the editor's commands that store files in the
// list and write stored data back out.
#pragma once

#include <string>

#include "foundation/Variant.h"

namespace sorvi {

// The whole file; throws std::runtime_error when it cannot be read.
std::string LeggiFileIntero(const std::string& file);
// Writes dati as the whole file (an existing one is replaced); throws
// std::runtime_error when it cannot be written.
void ScriviFileIntero(const std::string& file, const std::string& dati);
// The bytes of a text as a blob value.
inline Blob ComeBlob(const std::string& dati) { return Blob(dati.begin(), dati.end()); }

}  // namespace sorvi
