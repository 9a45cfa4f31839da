// The private temporary folder of the user: $TMPDIR (or "/tmp") + "/sorvi-<uid>/".
// The fixed file names the host expects live there, so nobody else may own it,
// write into it or put a link in its place. Beside them, the program's own
// temporaries carry the id of the process that made them, so that what a
// killed process leaves is removed by the next one that uses the folder.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace sorvi {

// The folder, ending with "/", created with mode 0700 when missing. Throws
// std::runtime_error when it cannot be made, or when what stands there is not
// a real folder of this user without rights for group and others. The first
// time a process uses the folder, the temporaries in it whose process is gone
// are removed (errors ignored); the fixed files and anything else stay.
std::string CartellaTemp();

// A new, empty file of this process (mode 0600) in `cartella` (ending with
// "/"; empty: CartellaTemp()), named prima + "~" + the process id + "~" +
// eight random letters or digits + dopo; dopo holds no "~". The caller
// removes it; if the process is killed first, a later CartellaTemp() does.
// Throws as CartellaTemp and CreaFileUnico.
std::string CreaFileTemporaneo(const std::string& prima, const std::string& dopo, const std::string& cartella = "");

// A new, empty folder of this process (mode 0700) in CartellaTemp(), named as
// CreaFileTemporaneo names a file (dopo empty); its path ending with "/".
std::string CreaCartellaTemporanea(const std::string& prima);

// The process that made the temporary named nome (a name without its folder)
// with the two above; nullopt for a name they do not make.
std::optional<pid_t> ProcessoDelTemporaneo(std::string_view nome);

// Test hook: the folder in which "sorvi-<uid>" is made (empty puts $TMPDIR or
// "/tmp" back).
void ImpostaBaseCartellaTemp(const std::string& base);

}  // namespace sorvi
