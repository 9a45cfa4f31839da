// The private temporary folder of the user: $TMPDIR (or "/tmp") + "/sorvi-<uid>/".
// The fixed file names the host expects live there, so nobody else may own it,
// write into it or put a link in its place.
#pragma once

#include <string>

namespace sorvi {

// The folder, ending with "/", created with mode 0700 when missing. Throws
// std::runtime_error when it cannot be made, or when what stands there is not
// a real folder of this user without rights for group and others.
std::string CartellaTemp();

// Test hook: the folder in which "sorvi-<uid>" is made (empty puts $TMPDIR or
// "/tmp" back).
void ImpostaBaseCartellaTemp(const std::string& base);

}  // namespace sorvi
