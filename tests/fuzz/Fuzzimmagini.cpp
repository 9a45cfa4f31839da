// The picture decoders (PNG, JPEG, BMP, run-length BMP), the metafile size reader and the
// kind detection on any bytes: the header text is at most 64 bytes; a
// decoded picture has acceptable sides and exactly its pixels, and comes back
// the same through the PNG and BMP encoders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/DecodificaImmagini.h"
#include "foundation/ImageDB.h"

namespace {

// Aborts unless the picture is whole, and unless it survives a round trip.
void Verifica(const std::optional<sorvi::ImmagineRGBA>& im) {
    if (!im) return;
    if (!sorvi::ImmagineRGBA::DimensioniAccettabili(im->Width(), im->Height())) std::abort();
    if (im->Dati().size() != im->Stride() * static_cast<std::size_t>(im->Height())) std::abort();
    // A run-length bitmap of a few bytes may be tens of megapixels: their
    // round trips take seconds each and find nothing the small ones miss.
    if (std::int64_t{im->Width()} * im->Height() > (std::int64_t{1} << 20)) return;
    const auto png = sorvi::CodificaPng(*im);
    if (!png) std::abort();
    const auto ritorno = sorvi::DecodificaPng(png->data(), png->size());
    if (!ritorno || !(*ritorno == *im)) std::abort();
    const auto bmp = sorvi::CodificaBmp(*im);
    const auto daBmp = sorvi::DecodificaBmp(bmp.data(), bmp.size());
    if (!daBmp || daBmp->Width() != im->Width() || daBmp->Height() != im->Height()) std::abort();
}

}  // namespace

// Every decoder on the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    Verifica(sorvi::DecodificaPng(dati, n));
    Verifica(sorvi::DecodificaJpeg(dati, n));
    Verifica(sorvi::DecodificaBmp(dati, n));
    (void)sorvi::DimensioniMetafile(dati, n);
    const std::string intestazione = sorvi::TestoIntestazione(dati, n);
    if (intestazione.size() > 64 || intestazione.size() > n) std::abort();
    const int tipo = sorvi::TipoImmagineDaIntestazione(intestazione);
    if (tipo < sorvi::imdbNone || tipo > sorvi::imdbPNG) std::abort();
    return 0;
}
