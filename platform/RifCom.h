// One holder for a reference-counted interface of the host boundary: the
// reference is released when the holder goes, unless handed over first
// (release()).
#pragma once

#include <memory>

namespace sorvi {

struct RilasciaCom {
    // Gives back the one reference the holder owns.
    template <class T>
    void operator()(T* p) const {
        p->Release();
    }
};

template <class T>
using RifCom = std::unique_ptr<T, RilasciaCom>;

}  // namespace sorvi
