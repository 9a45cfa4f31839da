// The ".xls" reader proper (FreeXL and our pass over the workbook stream).
// Only the helper program sorvi-xls links it: a damaged file may crash the
// library, and must crash a child process, never the host.
#pragma once

#include <memory>
#include <string>

#include "interchange/CartellaExcelXls.h"

namespace sorvi {

// Opens a ".xls" workbook: path for the library, dati its bytes already read.
std::unique_ptr<TCartellaExcel::Impl> ApriXls(const std::string& path, const std::string& dati,
                                              const LimitiCartella& limiti);

}  // namespace sorvi
