// Inside the workbook reader: the interface of its two kinds, and the ".xls" kind.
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

// Opens a ".xls" workbook: path for the library, dati its bytes already read.
std::unique_ptr<TCartellaExcel::Impl> ApriXls(const std::string& path, const std::string& dati,
                                              const LimitiCartella& limiti);

}  // namespace sorvi
