// The kind of a folder of the tab tree, and of a collection of user tabs.
#pragma once

namespace sorvi {

enum TTipoLin { LIN_NORMALE, LIN_TEMPORANEE, LIN_PREFERITI };

}  // namespace sorvi
