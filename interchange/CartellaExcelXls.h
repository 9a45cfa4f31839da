// Inside the workbook reader: the interface of its two kinds, and the ".xls"
// kind, read by the helper program sorvi-xls in a child process with limits
// (a damaged file may crash the library that parses it, never the host).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/CartellaExcel.h"
#include "platform/Processi.h"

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

// How the ".xls" helper runs. Tests change it; the defaults serve the
// largest real workbooks.
struct LettoreXlsEsterno {
    std::string programma;  // empty: "sorvi-xls" in the folder of the code running now
    LimitiProcesso limiti{std::size_t{2} << 30, std::chrono::seconds(120), std::chrono::seconds(300)};
};
LettoreXlsEsterno& LettoreXls();

// Opens a ".xls" workbook through the helper: its sheet names now, each
// sheet when asked for. A crash, a limit hit or a malformed answer throws
// ErroreCartella (the details go to the host log).
std::unique_ptr<TCartellaExcel::Impl> ApriXlsEsterno(const std::string& path, const LimitiCartella& limiti);

// ---- The helper's answer --------------------------------------------------------------------
// "sorvi-xls 1\n", then items, then ".\n". An item is a kind letter, the
// count of its fields and "\n", then each field as its byte length, ":" and
// its bytes. Kinds: 'f' a sheet name; 'h' the column names of a sheet; 'r'
// one data row.

std::string RispostaNomiXls(const std::vector<std::string>& nomi);
std::string RispostaFoglioXls(const TFoglioExcel& foglio);

// The sheet names of an answer. Throws ErroreCartella when it is malformed.
std::vector<std::string> NomiDaRispostaXls(std::string_view risposta);
// The sheet of an answer, named nome, within limiti. Throws ErroreCartella
// when it is malformed or over a limit.
TFoglioExcel FoglioDaRispostaXls(std::string_view risposta, const std::string& nome, const LimitiCartella& limiti);

}  // namespace sorvi
