// Statements an import runs once per row: each made at its first use and run
// again with new values, so a row costs no new statement and no new parse.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/UnitQrListino.h"

namespace sorvi {

class TDMMain;
class Variant;

class IstruzioniTenute {
public:
    explicit IstruzioniTenute(TDMMain& dm) : dm_(dm) {}
    IstruzioniTenute(const IstruzioniTenute&) = delete;
    IstruzioniTenute& operator=(const IstruzioniTenute&) = delete;

    // The statement of text s, closed, with parametri bound in order;
    // EDatabaseError when the list is not connected.
    TBraskQuery2& Lega(const std::string& s, const std::vector<Variant>& parametri);
    // Runs s with its parameters; false when it fails, the database's text then in errore when given.
    bool Prova(const std::string& s, const std::vector<Variant>& parametri, std::string* errore = nullptr) {
        return Lega(s, parametri).EseguiSQL(false, errore);
    }
    // True when s gives a row.
    bool Esiste(const std::string& s, const std::vector<Variant>& parametri) {
        return Lega(s, parametri).preparaQuery0();
    }

private:
    TDMMain& dm_;
    std::unordered_map<std::string, std::unique_ptr<TBraskQuery2>> tenute_;
};

}  // namespace sorvi
