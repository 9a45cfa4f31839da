// Whole files as bytes.
#include "ui/editor/FileEditor.h"
#include "platform/FileEsterno.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sorvi {

std::string LeggiFileIntero(const std::string& file) {
    // Reads through LeggiFileEsterno, passing LimiteFileEsterno as its limit.
    return LeggiFileEsterno(file, LimiteFileEsterno);
}

void ScriviFileIntero(const std::string& file, const std::string& dati) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(dati.data(), static_cast<std::streamsize>(dati.size()));
    // The state is tested after close, so a failed open, write or close all end in the same
    // exception.
    out.close();
    if (!out) throw std::runtime_error("Impossibile scrivere il file \"" + file + "\"");
}

}  // namespace sorvi
