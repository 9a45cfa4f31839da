// New files and folders under names nobody else uses.
#pragma once

#include <sys/types.h>

#include <string>

namespace sorvi {

// Makes a new, empty file named cartella + prima + eight random letters or
// digits + dopo that did not exist before (never a file or link already
// there), with mode `modo` under the umask. `cartella` ends with "/" or is
// empty (the working folder). Answers its path; throws std::system_error
// when none can be made.
std::string CreaFileUnico(const std::string& cartella, const std::string& prima, const std::string& dopo,
                          mode_t modo = 0600);

// The same for a new, empty folder (mode 0700 under the umask); its path
// answered without a final "/".
std::string CreaCartellaUnica(const std::string& cartella, const std::string& prima, const std::string& dopo);

}  // namespace sorvi
