#include "interchange/CartellaExcel.h"

namespace sorvi {

class TCartellaExcel::Impl {};

TCartellaExcel::TCartellaExcel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TCartellaExcel::TCartellaExcel(TCartellaExcel&&) noexcept = default;
TCartellaExcel& TCartellaExcel::operator=(TCartellaExcel&&) noexcept = default;
TCartellaExcel::~TCartellaExcel() = default;

TCartellaExcel TCartellaExcel::Apri(const std::string&, const LimitiCartella&) {
    throw ErroreCartella("not built yet");
}
std::vector<std::string> TCartellaExcel::NomiFogli() const { throw ErroreCartella("not built yet"); }
bool TCartellaExcel::HaFoglio(const std::string&) const { throw ErroreCartella("not built yet"); }
const TFoglioExcel& TCartellaExcel::Foglio(const std::string&) { throw ErroreCartella("not built yet"); }
const char* TCartellaExcel::Tipo() const { return ""; }
std::string TipoCartellaDaFirma(const std::string&) { throw ErroreCartella("not built yet"); }

}  // namespace sorvi
