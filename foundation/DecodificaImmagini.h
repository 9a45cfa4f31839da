// Decoding and encoding of the picture formats kept in the lists: PNG and
// JPEG through libpng and libjpeg, Windows bitmaps by our own reader, and the
// size of a Windows metafile (drawn by DisegnoMetafile.h). Every decoder
// answers nullopt for data that is not a sound picture of its format
// (truncated, corrupt, unsupported, larger than kMaxPixelImmagine); none throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/ImmagineRGBA.h"

namespace sorvi {

std::optional<ImmagineRGBA> DecodificaPng(const std::uint8_t* dati, std::size_t n);
// Baseline and progressive JPEG, grey, YCbCr and CMYK. A file cut short is refused.
std::optional<ImmagineRGBA> DecodificaJpeg(const std::uint8_t* dati, std::size_t n);
// Uncompressed and bit-field bitmaps of 1, 4, 8, 16, 24 and 32 bits, bottom-up
// or top-down, and run-length bitmaps of 8 and 4 bits (bottom-up only; the
// pixels their data skips are transparent); embedded JPEG/PNG are refused.
std::optional<ImmagineRGBA> DecodificaBmp(const std::uint8_t* dati, std::size_t n);

struct Dimensioni {
    int width = 0, height = 0;
    bool operator==(const Dimensioni&) const = default;
};
// The size at 96 dots per inch of an enhanced metafile or of a Windows
// metafile with the placeable header; nullopt when no size can be read.
std::optional<Dimensioni> DimensioniMetafile(const std::uint8_t* dati, std::size_t n);

// The picture as PNG (8-bit RGBA); nullopt when it is empty or encoding fails.
std::optional<std::vector<std::uint8_t>> CodificaPng(const ImmagineRGBA& im);
// The picture as a 24-bit Windows bitmap (file header included), transparent
// parts blended over white; empty when the picture is empty.
std::vector<std::uint8_t> CodificaBmp(const ImmagineRGBA& im);

}  // namespace sorvi
