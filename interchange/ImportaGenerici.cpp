#include "interchange/ImportaGenerici.h"

#include <stdexcept>

namespace sorvi {

EsitoImportazione ImportaExcelGenericiNew(TDMMain&, const std::string&, bool, IAvanzamento&) {
    throw std::logic_error("not built yet");
}
int CercaCarattGenerica(TDMMain&, const std::string&) { throw std::logic_error("not built yet"); }
int CercaValoreGenerico(TDMMain&, int, const std::string&) { throw std::logic_error("not built yet"); }
Esito ImportaDati(TDMMain&, const std::string&, IAvanzamento&) { throw std::logic_error("not built yet"); }

}  // namespace sorvi
