// Small Windows metafiles made by tests: a filled rectangle a tenth of each
// side in from the edges, on nothing (transparent), its outline drawn with
// the pen `penna` names: kSenzaBordo (none), kPennaPredefinita (none
// selected: the metafile's default pen, zero wide), 0 (a black pen created
// zero wide) or n > 0 (a black pen n units wide).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace sorvi::prova {

inline constexpr int kSenzaBordo = -1, kPennaPredefinita = -2;

namespace metafile {

inline void Metti(std::vector<std::uint8_t>& b, std::uint32_t v, int byte) {
    for (int i = 0; i < byte; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A colour 0xRRGGBB as the metafiles' COLORREF (0x00BBGGRR).
inline std::uint32_t ColorRef(std::uint32_t rgb) {
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

}  // namespace metafile

// A placeable Windows metafile of w x h units at `pollice` units per inch,
// its rectangle filled with rgb (0xRRGGBB).
inline std::vector<std::uint8_t> WmfProva(int w, int h, int pollice, std::uint32_t rgb, int penna = kSenzaBordo) {
    using metafile::Metti;
    std::vector<std::uint8_t> corpo;
    auto record = [&](std::uint16_t funzione, std::initializer_list<int> parole) {
        Metti(corpo, static_cast<std::uint32_t>(3 + parole.size()), 4);
        Metti(corpo, funzione, 2);
        for (int p : parole) Metti(corpo, static_cast<std::uint16_t>(p), 2);
    };
    record(0x020B, {0, 0});  // window origin (y, x)
    record(0x020C, {h, w});  // window extent
    const std::uint32_t colore = metafile::ColorRef(rgb);
    record(0x02FC, {0, static_cast<int>(colore & 0xFFFF), static_cast<int>(colore >> 16), 0});  // solid brush
    record(0x012D, {0});                                                                         // select it
    if (penna != kPennaPredefinita) {
        record(0x02FA, {penna == kSenzaBordo ? 5 : 0, std::max(penna, 0), 0, 0, 0});  // style, width, black
        record(0x012D, {1});
    }
    record(0x041B, {h - h / 10, w - w / 10, h / 10, w / 10});  // rectangle (bottom, right, top, left)
    record(0x0000, {});                                        // end
    std::vector<std::uint8_t> b;
    Metti(b, 0x9AC6CDD7, 4);  // placeable key
    Metti(b, 0, 2);
    for (int v : {0, 0, w, h}) Metti(b, static_cast<std::uint16_t>(v), 2);
    Metti(b, static_cast<std::uint16_t>(pollice), 2);
    Metti(b, 0, 4);
    std::uint16_t somma = 0;
    for (std::size_t i = 0; i < 20; i += 2) somma ^= static_cast<std::uint16_t>(b[i] | b[i + 1] << 8);
    Metti(b, somma, 2);
    Metti(b, 1, 2);  // in memory
    Metti(b, 9, 2);  // header words
    Metti(b, 0x0300, 2);
    Metti(b, static_cast<std::uint32_t>(9 + corpo.size() / 2), 4);
    Metti(b, 2, 2);  // objects
    Metti(b, 8, 4);  // largest record, words
    Metti(b, 0, 2);
    b.insert(b.end(), corpo.begin(), corpo.end());
    return b;
}

// An enhanced metafile of w x h pixels (its frame at 96 dots per inch), its
// rectangle filled with rgb (0xRRGGBB).
inline std::vector<std::uint8_t> EmfProva(int w, int h, std::uint32_t rgb, int penna = kPennaPredefinita) {
    using metafile::Metti;
    std::vector<std::uint8_t> corpo;
    int conta = 0;
    auto record = [&](std::uint32_t tipo, std::initializer_list<std::uint32_t> campi) {
        ++conta;
        Metti(corpo, tipo, 4);
        Metti(corpo, static_cast<std::uint32_t>(8 + 4 * campi.size()), 4);
        for (std::uint32_t c : campi) Metti(corpo, c, 4);
    };
    record(39, {1, 0, metafile::ColorRef(rgb), 0});  // EMR_CREATEBRUSHINDIRECT: object 1, solid
    record(37, {1});                                 // EMR_SELECTOBJECT
    if (penna == kSenzaBordo) record(37, {0x80000008u});  // the stock NULL_PEN
    if (penna >= 0) {
        record(38, {2, 0, static_cast<std::uint32_t>(penna), 0, 0});  // EMR_CREATEPEN: object 2, solid, black
        record(37, {2});
    }
    record(43, {static_cast<std::uint32_t>(w / 10), static_cast<std::uint32_t>(h / 10),
                static_cast<std::uint32_t>(w - w / 10), static_cast<std::uint32_t>(h - h / 10)});  // EMR_RECTANGLE
    record(14, {0, 16, 20});  // EMR_EOF
    std::vector<std::uint8_t> b;
    const auto centesimi = [](int px) { return static_cast<std::uint32_t>((px * 2540 + 95) / 96); };
    Metti(b, 1, 4);    // EMR_HEADER
    Metti(b, 108, 4);  // its size
    for (int v : {0, 0, w - 1, h - 1}) Metti(b, static_cast<std::uint32_t>(v), 4);  // bounds, pixels
    for (std::uint32_t v : {0u, 0u, centesimi(w), centesimi(h)}) Metti(b, v, 4);  // frame, 0.01 mm
    Metti(b, 0x464D4520, 4);  // " EMF"
    Metti(b, 0x10000, 4);
    Metti(b, static_cast<std::uint32_t>(108 + corpo.size()), 4);
    Metti(b, static_cast<std::uint32_t>(1 + conta), 4);  // records, the header's too
    Metti(b, 3, 2);                                        // handles
    Metti(b, 0, 2);
    for (std::uint32_t v : {0u, 0u, 0u, 1920u, 1080u, 508u, 286u, 0u, 0u, 0u, 508000u, 285750u}) Metti(b, v, 4);
    b.insert(b.end(), corpo.begin(), corpo.end());
    return b;
}

}  // namespace sorvi::prova
