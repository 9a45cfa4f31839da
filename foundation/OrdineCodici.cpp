/*
 * Builds the OrdineCodici key of a tab from its value path and turns it into a where-condition.
 * The condition adds Val2..Val9 only when the key's percorsoIntero, which is set from the list
 * version, is true.
 */
#include "foundation/OrdineCodici.h"

#include "foundation/StrutturaListino.h"

namespace sorvi {

ChiaveOrdinamento ChiaveOrdineCodici(const std::vector<std::int32_t>& percorso, int versione) {
    ChiaveOrdinamento k;
    k.percorsoIntero = versione >= VersioneOrdineCodiciVal;
    if (percorso.empty()) return k;
    k.ValPri = percorso.front();
    if (percorso.size() == 1) return k;
    if (!k.percorsoIntero) {
        k.ValSec = percorso.back();
        return k;
    }
    k.ValSec = percorso[1];
    // For example, version 17 and path {5,7,9} give ValPri 5, ValSec 7 and Val[0] (Val2) 9. Path
    // entries beyond the eight Val slots are dropped.
    for (std::size_t i = 2; i < percorso.size() && i - 2 < k.Val.size(); ++i) k.Val[i - 2] = percorso[i];
    return k;
}

std::string CondizioneOrdineCodici(const ChiaveOrdinamento& k, const std::string& alias) {
    const std::string a = alias.empty() ? std::string() : alias + ".";
    std::string s = a + "ValSec=" + std::to_string(k.ValSec) + " and " + a + "ValPri in (0, " +
                    std::to_string(k.ValPri) + ")";
    if (!k.percorsoIntero) return s;
    for (std::size_t i = 0; i < k.Val.size(); ++i) {
        s += " and " + a + "Val" + std::to_string(i + 2) + "=" + std::to_string(k.Val[i]);
    }
    return s;
}

}  // namespace sorvi
