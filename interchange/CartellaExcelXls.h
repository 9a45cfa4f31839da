// Inside the workbook reader: the pieces its two kinds share, and the ".xls" kind.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interchange/CartellaExcel.h"

namespace sorvi {

// One kind of workbook behind TCartellaExcel.
class TCartellaExcel::Impl {
public:
    virtual ~Impl() = default;
    virtual const char* Tipo() const = 0;
    virtual std::vector<std::string> NomiFogli() const = 0;
    // The sheet at position i of NomiFogli, read whole.
    virtual TFoglioExcel Leggi(std::size_t i) = 0;

    std::map<std::size_t, TFoglioExcel> letti;  // sheets already read, by position
};

// A number as the sheet shows it: the shortest text that reads back the same,
// without a trailing ".0"; empty for a value that is no number.
std::string TestoNumeroExcel(double v);

// The cells of one sheet while it is read, the limits checked as it grows.
struct GrigliaExcel {
    explicit GrigliaExcel(const LimitiCartella& l) : limiti(l) {}

    const LimitiCartella& limiti;
    std::vector<std::vector<std::string>> righe;
    std::size_t celle = 0;

    // Sets a cell (an empty value is left out).
    void Imposta(std::size_t riga, std::size_t colonna, std::string valore);
    // The sheet: its first non-empty row gives the names, the rows after it the data.
    TFoglioExcel Foglio(const std::string& nome) &&;
};

// Opens a ".xls" workbook: path for the library, dati its bytes already read.
std::unique_ptr<TCartellaExcel::Impl> ApriXls(const std::string& path, const std::string& dati,
                                              const LimitiCartella& limiti);

}  // namespace sorvi
