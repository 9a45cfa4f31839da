// The bound on a SQLite list's own SQL, made small for the lists opened while
// it lives, so that a statement that never ends stops at once.
#pragma once

#include <cstdint>

#include "foundation/UnitQrListino.h"

namespace sorvi::prova {

class LimitiListinoProva {
public:
    explicit LimitiListinoProva(std::uint64_t passi = 1000 * 1000, std::int64_t temporanei = std::int64_t{1} << 20) {
        LimitiListino l;
        l.passiBase = passi;
        l.tempBase = temporanei;
        ImpostaLimitiListino(&l);
    }
    ~LimitiListinoProva() { ImpostaLimitiListino(nullptr); }
    LimitiListinoProva(const LimitiListinoProva&) = delete;
    LimitiListinoProva& operator=(const LimitiListinoProva&) = delete;
};

}  // namespace sorvi::prova
