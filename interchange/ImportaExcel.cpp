#include "interchange/ImportaExcel.h"

#include <stdexcept>

namespace sorvi {

EsitoImportazione ImportaExcel(TDMMain&, const std::string&, const OpzioniImportaExcel&, IAvanzamento&) {
    throw std::logic_error("not built yet");
}
bool InsComposto(TDMMain&, const std::string&, const std::string&, const std::string&, const std::string&,
                 const std::string&, const std::string&, const std::string&, const std::string&, std::string&) {
    throw std::logic_error("not built yet");
}
bool EditAzione(TDMMain&, const std::string&, const std::string&, std::string&) { throw std::logic_error("not built yet"); }
bool InsInfComp(TDMMain&, const std::string&, const std::string&, const std::string&, const std::string&,
                std::string&) {
    throw std::logic_error("not built yet");
}
int GetIdxCarattFiglie(TDMMain&, const std::string&) { throw std::logic_error("not built yet"); }
int GetCarattFiglia(TDMMain&, int) { throw std::logic_error("not built yet"); }
int CreaGruppoCarattFiglie(TDMMain&, const std::string&, int) { throw std::logic_error("not built yet"); }

}  // namespace sorvi
