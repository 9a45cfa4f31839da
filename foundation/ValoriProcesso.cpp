#include "foundation/ValoriProcesso.h"

namespace sorvi {

// The values of this process; reset by start-up and unload.
ValoriProcesso& Processo() {
    static ValoriProcesso v;
    return v;
}

// The hooks of this process; made on first use, kept across unload.
ModuliEsterni& Moduli() {
    static ModuliEsterni m;
    return m;
}

}  // namespace sorvi
