// Small Windows bitmaps made by tests, and the size a bitmap's header gives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace sorvi::prova {

// A w x h 24-bit Windows bitmap, every pixel grey.
inline std::vector<std::uint8_t> BmpProva(int w, int h) {
    const std::uint32_t riga = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
    const std::uint32_t pixel = riga * static_cast<std::uint32_t>(h), totale = 54 + pixel;
    std::vector<std::uint8_t> b(totale, 0x80);
    auto metti = [&](std::size_t pos, std::uint32_t v, int byte) {
        for (int i = 0; i < byte; ++i) b[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    metti(2, totale, 4);
    metti(6, 0, 4);
    metti(10, 54, 4);
    metti(14, 40, 4);
    metti(18, static_cast<std::uint32_t>(w), 4);
    metti(22, static_cast<std::uint32_t>(h), 4);
    metti(26, 1, 2);
    metti(28, 24, 2);
    metti(30, 0, 4);
    metti(34, pixel, 4);
    for (int i = 38; i < 54; ++i) b[i] = 0;
    return b;
}

// A run-length bitmap (bpp 8: RLE8, 4: RLE4) of w x h (a negative h: top-down)
// around the compressed bytes rle, with the palette colori (0xRRGGBB).
inline std::vector<std::uint8_t> BmpRleProva(int w, int h, int bpp, const std::vector<std::uint8_t>& rle,
                                             const std::vector<std::uint32_t>& colori) {
    const std::size_t off = 54 + 4 * colori.size();
    std::vector<std::uint8_t> b(off + rle.size(), 0);
    auto metti = [&](std::size_t pos, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    metti(2, static_cast<std::uint32_t>(b.size()));
    metti(10, static_cast<std::uint32_t>(off));
    metti(14, 40);
    metti(18, static_cast<std::uint32_t>(w));
    metti(22, static_cast<std::uint32_t>(h));
    b[26] = 1;
    b[28] = static_cast<std::uint8_t>(bpp);
    metti(30, bpp == 8 ? 1 : 2);
    metti(34, static_cast<std::uint32_t>(rle.size()));
    metti(46, static_cast<std::uint32_t>(colori.size()));
    for (std::size_t i = 0; i < colori.size(); ++i) metti(54 + i * 4, colori[i]);
    std::copy(rle.begin(), rle.end(), b.begin() + static_cast<std::ptrdiff_t>(off));
    return b;
}

// Width and height written in a bitmap file's header; 0, 0 for anything else.
inline std::pair<int, int> LatiBmp(const std::string& b) {
    std::int32_t w = 0, h = 0;
    if (b.size() < 26 || b.substr(0, 2) != "BM") return {0, 0};
    std::memcpy(&w, b.data() + 18, 4);
    std::memcpy(&h, b.data() + 22, 4);
    return {w, h < 0 ? -h : h};
}

}  // namespace sorvi::prova
