// The registrar of the screenshot program: each area registers its windows in
// a file of its own (Schermate<Area>.cpp) with SORVI_SCHERMATA.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace sorvi::schermate {

// Makes the window to photograph; the program owns and frees it.
using CreaFinestra = std::function<QWidget*()>;

struct Schermata {
    std::string nome;  // the PNG's name, without ".png"
    CreaFinestra crea;
};

// Every registered window, in registration order.
std::vector<Schermata>& Registro();

// Adds one window; true, so that it can initialise a static object.
bool RegistraSchermata(std::string nome, CreaFinestra crea);

// Points the stand-in engine at the demo host's sample list (made on the
// first call in a private folder removed at the end of the run) and loads
// the host; false when it cannot.
bool ApriListinoEsempio();

}  // namespace sorvi::schermate

#define SORVI_SCHERMATA_CONCAT2(a, b) a##b
#define SORVI_SCHERMATA_CONCAT(a, b) SORVI_SCHERMATA_CONCAT2(a, b)
// Registers the window made by the lambda crea under nome.
#define SORVI_SCHERMATA(nome, crea)                                                      \
    static const bool SORVI_SCHERMATA_CONCAT(registrata_, __LINE__) =                     \
        ::sorvi::schermate::RegistraSchermata(nome, crea)
