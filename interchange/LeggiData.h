// The date and time of a whole-list text file ("DataCreazione="), written in
// the Italian way.
#pragma once

#include <optional>
#include <string_view>

#include "foundation/Variant.h"

namespace sorvi {

// "dd/mm/yyyy" or "dd/mm/yy", optionally followed by " hh:nn" or
// " hh:nn:ss". A two-digit year reads in the usual window: 00-49 as 20xx,
// 50-99 as 19xx. Nothing when the text is not such a date (a day the
// calendar lacks, such as 31/02, included).
std::optional<DataOra> LeggiDataItaliana(std::string_view t);

}  // namespace sorvi
