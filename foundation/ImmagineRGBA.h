// A decoded picture as plain memory: rows of RGBA bytes (not premultiplied),
// top row first. No widgets here; windows convert it where they draw it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvi {

// The largest picture we decode or render (64 Mpixel, 256 MiB of RGBA): a
// header declaring more is refused before any memory is taken.
inline constexpr std::uint64_t kMaxPixelImmagine = std::uint64_t{1} << 26;

// A colour as 0xAARRGGBB.
using ColoreRGBA = std::uint32_t;
inline constexpr ColoreRGBA kBianco = 0xFFFFFFFFu;
inline constexpr ColoreRGBA kTrasparente = 0x00000000u;

// Integer rectangle, right and bottom exclusive.
struct Rettangolo {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rettangolo&) const = default;
};

class ImmagineRGBA {
public:
    ImmagineRGBA() = default;

    // True when the sides are positive and the pixel count within kMaxPixelImmagine.
    static bool DimensioniAccettabili(std::int64_t w, std::int64_t h);

    // Resizes to w x h filled with colore; a zero or negative side gives an
    // empty picture. False (picture emptied) when the size is above the limit
    // or memory runs out.
    bool Ridimensiona(int w, int h, ColoreRGBA colore = kBianco);
    void Svuota();

    int Width() const { return w_; }
    int Height() const { return h_; }
    bool Vuota() const { return w_ == 0 || h_ == 0; }

    // Row y: 4 * Width() bytes, R G B A. y must be inside the picture.
    std::uint8_t* Riga(int y) { return dati_.data() + static_cast<std::size_t>(y) * Stride(); }
    const std::uint8_t* Riga(int y) const { return dati_.data() + static_cast<std::size_t>(y) * Stride(); }
    std::size_t Stride() const { return static_cast<std::size_t>(w_) * 4; }
    const std::vector<std::uint8_t>& Dati() const { return dati_; }

    // The pixel at (x, y) as 0xAARRGGBB; 0 outside the picture.
    ColoreRGBA Pixel(int x, int y) const;
    void SetPixel(int x, int y, ColoreRGBA c);
    void Riempi(ColoreRGBA c);

    bool operator==(const ImmagineRGBA&) const = default;

private:
    int w_ = 0, h_ = 0;
    std::vector<std::uint8_t> dati_;
};

// Draws src stretched into rect of dest (the rectangle may reach outside
// dest: what falls outside is cut off). Each destination pixel averages the
// source pixels it covers. With sovrapponi the source is blended over what
// dest holds (alpha); otherwise its pixels, alpha included, replace dest's.
void DisegnaScalata(ImmagineRGBA& dest, const ImmagineRGBA& src, const Rettangolo& rect, bool sovrapponi);

}  // namespace sorvi
