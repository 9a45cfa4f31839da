// Whole files as bytes.
#include "ui/editor/FileEditor.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sorvi {

std::string LeggiFileIntero(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Impossibile aprire il file \"" + file + "\"");
    std::string dati((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("Impossibile leggere il file \"" + file + "\"");
    return dati;
}

void ScriviFileIntero(const std::string& file, const std::string& dati) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(dati.data(), static_cast<std::streamsize>(dati.size()));
    out.close();
    if (!out) throw std::runtime_error("Impossibile scrivere il file \"" + file + "\"");
}

}  // namespace sorvi
