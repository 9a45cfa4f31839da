// The libpng and libjpeg calls live in C-only scopes around setjmp: only
// plain structs and pointers there, no object with a destructor, and nothing
// thrown. The pixel memory is owned by the caller's frame (outside the jump)
// and reached through a noexcept callback.
#include "foundation/DecodificaImmagini.h"

#include <png.h>
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>

namespace sorvi {

namespace {

// ---- memory for the C scopes (noexcept: nothing may unwind through them) ----

// Sizes img for w x h and answers its first row, or nullptr.
std::uint8_t* RiservaPixel(ImmagineRGBA* img, std::uint32_t w, std::uint32_t h) noexcept {
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return nullptr;
    if (!ImmagineRGBA::DimensioniAccettabili(w, h)) return nullptr;
    if (!img->Ridimensiona(static_cast<int>(w), static_cast<int>(h), kTrasparente)) return nullptr;
    return img->Riga(0);
}

bool Accoda(std::vector<std::uint8_t>* out, const std::uint8_t* dati, std::size_t n) noexcept {
    try {
        out->insert(out->end(), dati, dati + n);
        return true;
    } catch (...) {
        return false;
    }
}

// ---- PNG ----

// libpng's own limit of a side is a million pixels; ours is the pixel count
// (kMaxPixelImmagine), so a side may reach what PNG allows.
constexpr png_uint_32 kLatoMassimoPng = 0x7FFFFFFF;

struct LetturaPng {
    const std::uint8_t* dati;
    std::size_t n;
    std::size_t pos;
};

void PngLeggi(png_structp png, png_bytep out, png_size_t len) {
    auto* m = static_cast<LetturaPng*>(png_get_io_ptr(png));
    if (len > m->n - m->pos) png_error(png, "truncated");
    std::memcpy(out, m->dati + m->pos, len);
    m->pos += len;
}

void PngErrore(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngAvviso(png_structp, png_const_charp) {}

bool DecodificaPngC(const std::uint8_t* dati, std::size_t n, ImmagineRGBA* img) {
    if (n < 8 || png_sig_cmp(dati, 0, 8) != 0) return false;
    LetturaPng lettura{dati, n, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrore, PngAvviso);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &lettura, PngLeggi);
    png_set_user_limits(png, kLatoMassimoPng, kLatoMassimoPng);  // our own pixel limit holds below
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int colore = png_get_color_type(png, info);
    const int bit = png_get_bit_depth(png, info);
    if (colore == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colore == PNG_COLOR_TYPE_GRAY && bit < 8) png_set_expand_gray_1_2_4_to_8(png);
    const bool trasparenza = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (trasparenza) png_set_tRNS_to_alpha(png);
    if (bit == 16) png_set_strip_16(png);
    if (colore == PNG_COLOR_TYPE_GRAY || colore == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colore & PNG_COLOR_MASK_ALPHA) && !trasparenza) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passate = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4) png_error(png, "layout");
    std::uint8_t* pixel = RiservaPixel(img, w, h);
    if (!pixel) png_error(png, "size");
    for (int p = 0; p < passate; ++p)
        for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, pixel + static_cast<std::size_t>(y) * w * 4, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct ScritturaPng {
    std::vector<std::uint8_t>* out;
};

void PngScrivi(png_structp png, png_bytep dati, png_size_t n) {
    auto* s = static_cast<ScritturaPng*>(png_get_io_ptr(png));
    if (!Accoda(s->out, dati, n)) png_error(png, "memory");
}

void PngFlush(png_structp) {}

bool CodificaPngC(const ImmagineRGBA* im, std::vector<std::uint8_t>* out) {
    ScritturaPng scrittura{out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrore, PngAvviso);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &scrittura, PngScrivi, PngFlush);
    png_set_user_limits(png, kLatoMassimoPng, kLatoMassimoPng);
    png_set_IHDR(png, info, static_cast<png_uint_32>(im->Width()), static_cast<png_uint_32>(im->Height()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < im->Height(); ++y) png_write_row(png, im->Riga(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- JPEG ----

struct ErroreJpeg {
    jpeg_error_mgr pub;  // first: libjpeg hands back a pointer to it
    std::jmp_buf salto;
};

void JpegUscita(j_common_ptr c) { std::longjmp(reinterpret_cast<ErroreJpeg*>(c->err)->salto, 1); }

// Warnings are ignored, except a premature end: of the file, or of the
// picture's data at a marker (an early end of image). libjpeg would fill
// the rest with grey; a cut picture is a corrupt one.
void JpegMessaggio(j_common_ptr c, int livello) {
    const int codice = c->err->msg_code;
    if (livello < 0 && (codice == JWRN_JPEG_EOF || codice == JWRN_HIT_MARKER))
        std::longjmp(reinterpret_cast<ErroreJpeg*>(c->err)->salto, 1);
}

void JpegOutput(j_common_ptr) {}

// CMYK rows come four bytes a pixel; turned into RGBA in place.
void CmykInRgba(std::uint8_t* riga, std::uint32_t w, bool invertito) {
    for (std::uint32_t x = 0; x < w; ++x, riga += 4) {
        unsigned c = riga[0], m = riga[1], y = riga[2], k = riga[3];
        if (!invertito) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        riga[0] = static_cast<std::uint8_t>(c * k / 255);
        riga[1] = static_cast<std::uint8_t>(m * k / 255);
        riga[2] = static_cast<std::uint8_t>(y * k / 255);
        riga[3] = 255;
    }
}

bool DecodificaJpegC(const std::uint8_t* dati, std::size_t n, ImmagineRGBA* img) {
    if (n < 4) return false;
    jpeg_decompress_struct cinfo;
    ErroreJpeg errore;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&errore.pub);
    errore.pub.error_exit = JpegUscita;
    errore.pub.emit_message = JpegMessaggio;
    errore.pub.output_message = JpegOutput;
    if (setjmp(errore.salto)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, dati, static_cast<unsigned long>(n));
    jpeg_read_header(&cinfo, TRUE);
    if (!ImmagineRGBA::DimensioniAccettabili(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const std::uint32_t w = cinfo.output_width;
    std::uint8_t* pixel = RiservaPixel(img, w, cinfo.output_height);
    if (!pixel) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t* riga = pixel + static_cast<std::size_t>(cinfo.output_scanline) * w * 4;
        JSAMPROW righe[1] = {riga};
        if (jpeg_read_scanlines(&cinfo, righe, 1) != 1) break;
        if (cmyk) CmykInRgba(riga, w, cinfo.saw_Adobe_marker);
    }
    const bool completa = cinfo.output_scanline == cinfo.output_height;
    if (completa) jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return completa;
}

// ---- Windows bitmap and metafile headers: plain bounds-checked reading ----

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }
std::int16_t I16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }

// A colour channel read through a bit mask, scaled to 0..255.
struct Canale {
    std::uint32_t maschera = 0;
    int shift = 0;
    std::uint32_t massimo = 0;

    explicit Canale(std::uint32_t m) : maschera(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        massimo = m >> shift;
    }
    std::uint8_t operator()(std::uint32_t v) const {
        if (massimo == 0) return 0;
        return static_cast<std::uint8_t>(std::uint64_t{(v & maschera) >> shift} * 255 / massimo);
    }
};

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

// The palette entry of an index; opaque black past the palette.
ColoreRGBA Colore(const ColoreRGBA* palette, std::uint64_t nColori, unsigned indice) {
    return indice < nColori ? palette[indice] : 0xFF000000u;
}

// Run-length pixels (bpp 8 or 4) of a bottom-up w x h picture into img (made
// transparent: pixels the data skips stay so). Pairs of bytes: a count with
// an index (RLE4: two indexes, one a nibble, alternating), or 0 with 0 (end
// of line), 1 (end of bitmap), 2 (a move right and up by the next two
// bytes) or a count of indexes that follow, padded to an even length.
// False for data that writes or moves outside the picture, or ends before
// its end-of-bitmap mark. Every step reads at least two bytes and writes at
// most one row, so the work is bounded by the data and the picture.
bool DecodificaRle(const std::uint8_t* p, std::size_t n, unsigned bpp, const ColoreRGBA* palette,
                   std::uint64_t nColori, int w, int h, ImmagineRGBA& img) {
    std::int64_t x = 0, y = 0;  // y counts rows from the bottom
    std::size_t i = 0;
    auto metti = [&](unsigned indice) {
        img.SetPixel(static_cast<int>(x++), static_cast<int>(h - 1 - y), Colore(palette, nColori, indice));
    };
    while (n - i >= 2) {
        const unsigned conta = p[i], valore = p[i + 1];
        i += 2;
        if (conta > 0) {
            if (y >= h || conta > w - x) return false;
            for (unsigned k = 0; k < conta; ++k)
                metti(bpp == 8 ? valore : (k % 2 == 0 ? valore >> 4 : valore & 0x0F));
            continue;
        }
        switch (valore) {
            case 0:  // end of line
                if (y >= h) return false;
                x = 0, ++y;
                break;
            case 1: return true;  // end of bitmap
            case 2:               // a move
                if (n - i < 2) return false;
                x += p[i], y += p[i + 1];
                i += 2;
                if (x > w || y > h) return false;
                break;
            default: {  // absolute run
                const std::size_t byte = bpp == 8 ? valore : (valore + 1) / 2;
                const std::size_t conPadding = byte + byte % 2;
                if (y >= h || valore > w - x || n - i < conPadding) return false;
                for (unsigned k = 0; k < valore; ++k)
                    metti(bpp == 8 ? p[i + k] : (k % 2 == 0 ? p[i + k / 2] >> 4 : p[i + k / 2] & 0x0F));
                i += conPadding;
            }
        }
    }
    return false;
}

}  // namespace

std::optional<ImmagineRGBA> DecodificaPng(const std::uint8_t* dati, std::size_t n) {
    ImmagineRGBA img;
    if (!dati || !DecodificaPngC(dati, n, &img)) return std::nullopt;
    return img;
}

std::optional<ImmagineRGBA> DecodificaJpeg(const std::uint8_t* dati, std::size_t n) {
    ImmagineRGBA img;
    if (!dati || !DecodificaJpegC(dati, n, &img)) return std::nullopt;
    return img;
}

std::optional<ImmagineRGBA> DecodificaBmp(const std::uint8_t* dati, std::size_t n) {
    if (!dati || n < 26 || dati[0] != 'B' || dati[1] != 'M') return std::nullopt;
    const std::uint64_t offBits = U32(dati + 10);
    const std::uint64_t dimHeader = U32(dati + 14);
    std::int64_t w = 0, h = 0;
    unsigned bpp = 0;
    std::uint32_t compressione = kBiRgb;
    std::uint64_t coloriUsati = 0;
    std::uint64_t posPalette = 0;
    unsigned dimColore = 4;
    std::uint32_t maschere[3] = {0, 0, 0};

    if (dimHeader == 12) {  // OS/2 core header
        w = U16(dati + 18);
        h = U16(dati + 20);
        bpp = U16(dati + 24);
        dimColore = 3;
        posPalette = 14 + 12;
    } else if (dimHeader >= 40 && dimHeader <= 124) {
        if (14 + dimHeader > n) return std::nullopt;
        w = I32(dati + 18);
        h = I32(dati + 22);
        bpp = U16(dati + 28);
        compressione = U32(dati + 30);
        coloriUsati = U32(dati + 46);
        posPalette = 14 + dimHeader;
        if (compressione == kBiBitfields) {
            // Masks follow a plain 40-byte header; later headers hold them inside.
            const std::uint64_t posMaschere = 14 + 40;
            if (dimHeader == 40) posPalette += 12;
            if (posMaschere + 12 > n) return std::nullopt;
            for (int i = 0; i < 3; ++i) maschere[i] = U32(dati + posMaschere + 4 * i);
        }
    } else {
        return std::nullopt;
    }

    const bool dallAlto = h < 0;
    if (dallAlto) h = -h;
    if (!ImmagineRGBA::DimensioniAccettabili(w, h)) return std::nullopt;
    // Run-length bitmaps are bottom-up only, of their own depth.
    const bool rle = (compressione == kBiRle8 && bpp == 8) || (compressione == kBiRle4 && bpp == 4);
    if (rle && dallAlto) return std::nullopt;
    if (compressione != kBiRgb && !rle && !(compressione == kBiBitfields && (bpp == 16 || bpp == 32)))
        return std::nullopt;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::nullopt;

    const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * bpp + 31) / 32) * 4;
    if (offBits < 14 + dimHeader || offBits > n || (!rle && stride * static_cast<std::uint64_t>(h) > n - offBits))
        return std::nullopt;

    // The palette: entries beyond the data, or beyond the depth, are not read.
    std::uint32_t palette[256] = {};
    std::uint64_t nColori = 0;
    if (bpp <= 8) {
        const std::uint64_t massimo = std::uint64_t{1} << bpp;
        nColori = (coloriUsati == 0 || coloriUsati > massimo) ? massimo : coloriUsati;
        if (posPalette > n) return std::nullopt;
        nColori = std::min(nColori, (n - posPalette) / dimColore);
        for (std::uint64_t i = 0; i < nColori; ++i) {
            const std::uint8_t* p = dati + posPalette + i * dimColore;
            palette[i] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        }
    }

    if (compressione == kBiRgb) {
        if (bpp == 16) {
            maschere[0] = 0x7C00, maschere[1] = 0x03E0, maschere[2] = 0x001F;
        } else if (bpp == 32) {
            maschere[0] = 0x00FF0000, maschere[1] = 0x0000FF00, maschere[2] = 0x000000FF;
        }
    }
    const Canale rosso(maschere[0]), verde(maschere[1]), blu(maschere[2]);

    ImmagineRGBA img;
    if (!img.Ridimensiona(static_cast<int>(w), static_cast<int>(h), kTrasparente)) return std::nullopt;
    if (rle) {
        if (!DecodificaRle(dati + offBits, n - offBits, bpp, palette, nColori, static_cast<int>(w),
                           static_cast<int>(h), img))
            return std::nullopt;
        return img;
    }
    for (std::int64_t riga = 0; riga < h; ++riga) {
        const std::uint8_t* src = dati + offBits + static_cast<std::uint64_t>(riga) * stride;
        const int y = static_cast<int>(dallAlto ? riga : h - 1 - riga);
        for (int x = 0; x < w; ++x) {
            std::uint32_t c = 0xFF000000u;
            switch (bpp) {
                case 1:
                case 4:
                case 8: {
                    const unsigned perByte = 8 / bpp;
                    const unsigned byte = src[x / perByte];
                    const unsigned shift = (perByte - 1 - x % perByte) * bpp;
                    c = Colore(palette, nColori, (byte >> shift) & ((1u << bpp) - 1));
                    break;
                }
                case 16: {
                    const std::uint32_t v = U16(src + 2 * x);
                    c |= std::uint32_t{rosso(v)} << 16 | std::uint32_t{verde(v)} << 8 | blu(v);
                    break;
                }
                case 24: {
                    const std::uint8_t* p = src + 3 * x;
                    c |= std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
                    break;
                }
                case 32: {
                    const std::uint32_t v = U32(src + 4 * x);
                    c |= std::uint32_t{rosso(v)} << 16 | std::uint32_t{verde(v)} << 8 | blu(v);
                    break;
                }
            }
            img.SetPixel(x, y, c);
        }
    }
    return img;
}

std::optional<Dimensioni> DimensioniMetafile(const std::uint8_t* dati, std::size_t n) {
    if (!dati) return std::nullopt;
    std::int64_t w = 0, h = 0;
    if (n >= 88 && U32(dati) == 1 && U32(dati + 40) == 0x464D4520) {  // EMR_HEADER, " EMF"
        // The frame is in hundredths of a millimetre; the bounds in device pixels.
        w = (std::int64_t{I32(dati + 32)} - I32(dati + 24)) * 96 / 2540;
        h = (std::int64_t{I32(dati + 36)} - I32(dati + 28)) * 96 / 2540;
        if (w <= 0 || h <= 0) {
            w = std::int64_t{I32(dati + 16)} - I32(dati + 8) + 1;
            h = std::int64_t{I32(dati + 20)} - I32(dati + 12) + 1;
        }
    } else if (n >= 22 && U32(dati) == 0x9AC6CDD7) {  // placeable metafile key
        const std::int64_t pollice = U16(dati + 14);
        if (pollice == 0) return std::nullopt;
        w = std::abs(std::int64_t{I16(dati + 10)} - I16(dati + 6)) * 96 / pollice;
        h = std::abs(std::int64_t{I16(dati + 12)} - I16(dati + 8)) * 96 / pollice;
    }
    if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
    return Dimensioni{static_cast<int>(w), static_cast<int>(h)};
}

std::optional<std::vector<std::uint8_t>> CodificaPng(const ImmagineRGBA& im) {
    if (im.Vuota()) return std::nullopt;
    std::vector<std::uint8_t> out;
    if (!CodificaPngC(&im, &out)) return std::nullopt;
    return out;
}

std::vector<std::uint8_t> CodificaBmp(const ImmagineRGBA& im) {
    std::vector<std::uint8_t> out;
    if (im.Vuota()) return out;
    const std::size_t stride = (static_cast<std::size_t>(im.Width()) * 3 + 3) / 4 * 4;
    const std::size_t dimPixel = stride * static_cast<std::size_t>(im.Height());
    const std::size_t offBits = 14 + 40;
    out.assign(offBits + dimPixel, 0);
    auto scrivi32 = [&](std::size_t pos, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    scrivi32(2, static_cast<std::uint32_t>(out.size()));
    scrivi32(10, offBits);
    scrivi32(14, 40);
    scrivi32(18, static_cast<std::uint32_t>(im.Width()));
    scrivi32(22, static_cast<std::uint32_t>(im.Height()));
    out[26] = 1;   // planes
    out[28] = 24;  // bits per pixel
    scrivi32(34, static_cast<std::uint32_t>(dimPixel));
    for (int y = 0; y < im.Height(); ++y) {
        const std::uint8_t* src = im.Riga(y);
        std::uint8_t* dst = out.data() + offBits + static_cast<std::size_t>(im.Height() - 1 - y) * stride;
        for (int x = 0; x < im.Width(); ++x, src += 4, dst += 3) {
            const unsigned a = src[3];
            auto suBianco = [a](unsigned c) { return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255); };
            dst[0] = suBianco(src[2]);
            dst[1] = suBianco(src[1]);
            dst[2] = suBianco(src[0]);
        }
    }
    return out;
}

}  // namespace sorvi
