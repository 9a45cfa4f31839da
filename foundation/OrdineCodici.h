// The key under which the editor keeps the order of the codes of one tab in
// table OrdineCodici, and reads it back. The tab tree selects its rows by
// its own, looser conditions (filtroNewCarica.cpp): the rows of a key saved
// here are among them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvi {

// The OrdineCodici columns that name one tab.
struct ChiaveOrdinamento {
    std::int32_t ValPri = 0;
    std::int32_t ValSec = 0;
    // Val2..Val9 (index 0 is Val2); all 0 below table version 17.
    std::array<std::int32_t, 8> Val{};
    // Lists of version 17 and above key a tab by its whole value path.
    bool percorsoIntero = false;
};

// The key of the tab reached by percorso (value ids from the top value down
// to the tab; empty is no tab: all zeros) in a list of table version
// versione. A top-level tab is (ValPri = its value, ValSec = 0) in every
// version. Deeper: from version 17 ValPri = the top value, ValSec = the
// second, Val2.. = the next ones (0 beyond the path); below 17 ValPri = the
// top value, ValSec = the tab's own value.
ChiaveOrdinamento ChiaveOrdineCodici(const std::vector<std::int32_t>& percorso, int versione);

// The condition choosing the rows of key k, for a table named alias (e.g.
// "oc", or empty for no alias): "ValSec=.. and ValPri in (0, ..)" and, for
// a whole-path key, every Val2..Val9. Numbers
// only: safe to put into a statement.
std::string CondizioneOrdineCodici(const ChiaveOrdinamento& k, const std::string& alias);

}  // namespace sorvi
