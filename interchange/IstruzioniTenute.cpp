/*
 * Caches one query per statement text in tenute_: its text is set only when first made, and each
 * call closes it and binds fresh values.
 */
#include "interchange/IstruzioniTenute.h"

#include "foundation/ModNB.h"

namespace sorvi {

TBraskQuery2& IstruzioniTenute::Lega(const std::string& s, const std::vector<Variant>& parametri) {
    std::unique_ptr<TBraskQuery2>& q = tenute_[s];
    if (!q) {
        q = dm_.GetQuery();
        if (!q) {
            // Drops the empty entry so a later call tries again.
            tenute_.erase(s);
            throw EDatabaseError("Listino non connesso");
        }
        q->SQL()->SetText(s);
    }
    q->Close();
    for (std::size_t i = 0; i < parametri.size(); ++i) q->SetParam(static_cast<int>(i), parametri[i]);
    return *q;
}

}  // namespace sorvi
