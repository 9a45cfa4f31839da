/*
 * Keeps a picture as one vector of R G B A bytes, Width()*4 bytes a row with the top row first,
 * and draws one picture scaled into a rectangle of another. Ridimensiona checks the size against
 * kMaxPixelImmagine before it allocates, and turns a failed allocation into false with an empty
 * picture instead of an exception. Pixel and SetPixel convert between that byte order and
 * 0xAARRGGBB, and ignore coordinates outside the picture. DisegnaScalata clips the rectangle to
 * dest and works out each column's source span once. For each destination pixel it then takes an
 * alpha-weighted average of the covered source block, which either replaces dest or is blended
 * over it.
 */
#include "foundation/ImmagineRGBA.h"

#include <algorithm>
#include <new>

namespace sorvi {

bool ImmagineRGBA::DimensioniAccettabili(std::int64_t w, std::int64_t h) {
    if (w <= 0 || h <= 0) return false;
    // Both sides are positive here, so the unsigned casts keep their values.
    return static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) <= kMaxPixelImmagine;
}

bool ImmagineRGBA::Ridimensiona(int w, int h, ColoreRGBA colore) {
    // Emptied first, so a refused size or a failed allocation leaves an empty picture; a zero side
    // answers true with an empty picture.
    Svuota();
    if (w <= 0 || h <= 0) return true;
    if (!DimensioniAccettabili(w, h)) return false;
    try {
        // The pixel count is already within kMaxPixelImmagine, so the byte count is at most 256
        // MiB.
        dati_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    } catch (const std::bad_alloc&) {
        Svuota();
        return false;
    }
    // The sides are set only after the allocation succeeded, so Vuota stays true on every failure
    // path.
    w_ = w;
    h_ = h;
    Riempi(colore);
    return true;
}

void ImmagineRGBA::Svuota() {
    w_ = h_ = 0;
    // Swapping with an empty vector also releases the capacity.
    std::vector<std::uint8_t>().swap(dati_);
}

ColoreRGBA ImmagineRGBA::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    const std::uint8_t* p = Riga(y) + static_cast<std::size_t>(x) * 4;
    // Bytes 10 20 30 255 (R G B A) give 0xFF0A141E.
    return (ColoreRGBA{p[3]} << 24) | (ColoreRGBA{p[0]} << 16) | (ColoreRGBA{p[1]} << 8) | p[2];
}

void ImmagineRGBA::SetPixel(int x, int y, ColoreRGBA c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    std::uint8_t* p = Riga(y) + static_cast<std::size_t>(x) * 4;
    p[0] = static_cast<std::uint8_t>(c >> 16);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c);
    p[3] = static_cast<std::uint8_t>(c >> 24);
}

void ImmagineRGBA::Riempi(ColoreRGBA c) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) SetPixel(x, y, c);
}

namespace {

// The source span [da, a) that destination step i of n covers, over a side of len.
struct Span {
    int da, a;
};

// da is floor(i*len/n) and a is ceil((i+1)*len/n). Shrinking 5 source pixels onto 2 gives [0,3)
// and [2,5), so pixel 2 counts in both. Enlarging 2 onto 5 gives [0,1) for step 0 and [0,2) for
// step 2.
Span SpanSorgente(std::int64_t i, std::int64_t n, std::int64_t len) {
    auto da = static_cast<int>(i * len / n);
    auto a = static_cast<int>(((i + 1) * len + n - 1) / n);
    // For i below n, da is below len, so the lower bound never exceeds the upper bound; each span
    // holds at least one pixel.
    a = std::clamp(a, da + 1, static_cast<int>(len));
    return {da, a};
}

}  // namespace

void DisegnaScalata(ImmagineRGBA& dest, const ImmagineRGBA& src, const Rettangolo& rect, bool sovrapponi) {
    // Sizes are computed in 64 bits so that extreme int coordinates cannot overflow.
    const std::int64_t rw = std::int64_t{rect.right} - rect.left;
    const std::int64_t rh = std::int64_t{rect.bottom} - rect.top;
    if (rw <= 0 || rh <= 0 || src.Vuota() || dest.Vuota()) return;
    // Only the clipping uses dest's size: spans stay relative to the full rect, so a rectangle
    // reaching outside dest is cut, not squeezed.
    const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, dest.Width());
    const int y0 = std::max(rect.top, 0), y1 = std::min(rect.bottom, dest.Height());
    if (x0 >= x1 || y0 >= y1) return;

    std::vector<Span> colonne;
    colonne.reserve(static_cast<std::size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x) colonne.push_back(SpanSorgente(x - rect.left, rw, src.Width()));

    for (int y = y0; y < y1; ++y) {
        const Span righe = SpanSorgente(y - rect.top, rh, src.Height());
        std::uint8_t* out = dest.Riga(y) + static_cast<std::size_t>(x0) * 4;
        for (const Span& col : colonne) {
            // Premultiplied sums, so transparent pixels do not tint the average.
            std::uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
            for (int sy = righe.da; sy < righe.a; ++sy) {
                const std::uint8_t* p = src.Riga(sy) + static_cast<std::size_t>(col.da) * 4;
                for (int sx = col.da; sx < col.a; ++sx, p += 4) {
                    r += std::uint64_t{p[0]} * p[3];
                    g += std::uint64_t{p[1]} * p[3];
                    b += std::uint64_t{p[2]} * p[3];
                    a += p[3];
                    ++n;
                }
            }
            // When every covered pixel is fully transparent, the colour stays 0.
            std::uint8_t pr = 0, pg = 0, pb = 0;
            if (a > 0) {
                // Dividing by the alpha sum gives the alpha-weighted mean. An opaque red pixel
                // averaged with a transparent blue one gives pure red, alpha 128.
                pr = static_cast<std::uint8_t>((r + a / 2) / a);
                pg = static_cast<std::uint8_t>((g + a / 2) / a);
                pb = static_cast<std::uint8_t>((b + a / 2) / a);
            }
            // n is at least 1 because both spans are non-empty.
            const auto pa = static_cast<std::uint8_t>((a + n / 2) / n);
            // A fully opaque average replaces dest even when blending.
            if (sovrapponi && pa < 255) {
                const unsigned inv = 255u - pa;
                // Source-over alpha: alpha 128 over an opaque pixel gives 128 + 255*127/255 = 255.
                const unsigned outA = pa + out[3] * inv / 255u;
                auto mix = [&](std::uint8_t s, std::uint8_t d) {
                    // A fully transparent result keeps colour 0 and avoids dividing by zero.
                    if (outA == 0) return std::uint8_t{0};
                    return static_cast<std::uint8_t>((s * pa + d * out[3] * inv / 255u + outA / 2) / outA);
                };
                out[0] = mix(pr, out[0]);
                out[1] = mix(pg, out[1]);
                out[2] = mix(pb, out[2]);
                out[3] = static_cast<std::uint8_t>(outA);
            } else {
                out[0] = pr;
                out[1] = pg;
                out[2] = pb;
                out[3] = pa;
            }
            out += 4;
        }
    }
}

}  // namespace sorvi
