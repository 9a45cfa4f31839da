// Stand-in host engine: hands out nothing yet.
#include "foundation/ComBase.h"

SORVI_EXPORT std::int32_t get_InstanceByName(const char* nome, void** intf) {
    if (intf) *intf = nullptr;
    return -1;
}
