// A tree node as the editor's windows hand it to their plain classes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ui/editor/Etichettatura.h"

namespace sorvi::prova {

// A node of kind tipo (TipoNodo); caratt is a value's characteristic.
inline NodoScelto Nodo(int tipo, std::int32_t id, std::string testo, bool figli = false, std::int32_t caratt = 0) {
    NodoScelto n;
    n.tipo = tipo;
    n.id = id;
    n.testo = std::move(testo);
    n.haFigli = figli;
    n.idCaratt = caratt;
    return n;
}

}  // namespace sorvi::prova
