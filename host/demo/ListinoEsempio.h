// The sample price list of the demo host: a small furniture catalogue in a
// new SQLite list made by the program's own structure script.
#pragma once

#include <string>

namespace sorvi::demo {

// Creates the sample list in file (UTF-8 path; its folder must exist):
// three lines of products (Cucine, Bagni, Armadi), each with product types
// below it and widths below some types (three levels of tabs), a colour
// filter on every line, 33 compounds with their command bodies, descriptions
// in Italian (language 1) and English (language 2), a small PNG picture each
// and one display attribute. Answers false, changing nothing, when file
// already exists; throws std::runtime_error when the list cannot be made (no
// file is left behind then).
bool CreaListinoEsempio(const std::string& file);

}  // namespace sorvi::demo
