/*
 * Builds pictures in memory, encodes them by hand or through libpng and libjpeg into PNG, JPEG,
 * Windows bitmap and metafile bytes, and checks how the picture code handles them. The path runs
 * from kind detection on the first 64 bytes, through the decoders, to TImageDB, which loads bytes
 * from a field or a file, keeps a TPicture, and renders it into a rectangle fitted to the
 * picture's orientation or into BMP and PNG streams. Metafiles are drawn by an external helper
 * program whose settings some tests replace for their duration; other tests cover pictures fetched
 * by code through ISorgenteImmagini and the enlarged-picture popup with its size logic. TImageDB's
 * render calls take the height before the width, as the checked pixels show.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <cstdio>
#include <jpeglib.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/DialoghiQt.h"
#include "foundation/DecodificaImmagini.h"
#include "foundation/DisegnoMetafile.h"
#include "foundation/Host.h"
#include "foundation/ImageDB.h"
#include "ui/Ingrands.h"
#include "platform/CartellaTemp.h"
#include "platform/Dialoghi.h"
#include "tests/support/BmpProva.h"
#include "tests/support/CartellaProva.h"
#include "tests/support/MetafileProva.h"

using namespace sorvi;
namespace fs = std::filesystem;

namespace {

// Colours are 0xAARRGGBB: alpha in the top byte, then red, green and blue, so these three are
// opaque.
constexpr ColoreRGBA kRosso = 0xFFFF0000u, kVerde = 0xFF00FF00u, kBlu = 0xFF0000FFu;

// Sizes a picture and asks colore for every pixel, row by row; a failed resize fails the test.
ImmagineRGBA Dipinta(int w, int h, const std::function<ColoreRGBA(int, int)>& colore) {
    ImmagineRGBA im;
    EXPECT_TRUE(im.Ridimensiona(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.SetPixel(x, y, colore(x, y));
    return im;
}

ImmagineRGBA Tinta(int w, int h, ColoreRGBA c) {
    return Dipinta(w, h, [c](int, int) { return c; });
}

// PNG through libpng's simplified writer, in RGBA or grey.
Blob PngDa(const ImmagineRGBA& im, bool grigio = false) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(im.Width());
    img.height = static_cast<png_uint_32>(im.Height());
    img.format = PNG_FORMAT_RGBA;
    // Dati is taken as RGBA bytes, four per pixel, which is the layout PNG_FORMAT_RGBA expects.
    std::vector<std::uint8_t> sorgente = im.Dati();
    if (grigio) {
        img.format = PNG_FORMAT_GRAY;
        std::vector<std::uint8_t> g;
        // For grey the second byte of each pixel, green, becomes the one grey sample; the grey
        // tests use equal channels, so the choice does not show.
        for (std::size_t i = 0; i < sorgente.size(); i += 4) g.push_back(sorgente[i + 1]);
        sorgente = g;
    }
    // The first call, with no buffer, only reports the size needed into n; the second writes into
    // a buffer of that size, and n is set to the bytes used.
    png_alloc_size_t n = 0;
    EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &n, 0, sorgente.data(), 0, nullptr));
    Blob out(n);
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &n, 0, sorgente.data(), 0, nullptr));
    out.resize(n);
    return out;
}

// JPEG through libjpeg; with exif the APP1 "Exif" marker replaces JFIF's.
Blob JpegDa(const ImmagineRGBA& im, bool exif = false, bool grigio = false) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long n = 0;
    jpeg_mem_dest(&c, &mem, &n);
    c.image_width = static_cast<JDIMENSION>(im.Width());
    c.image_height = static_cast<JDIMENSION>(im.Height());
    // Colour rows go in as four-byte RGBA through libjpeg-turbo's extended colour space; grey rows
    // as one byte per pixel.
    c.input_components = grigio ? 1 : 4;
    c.in_color_space = grigio ? JCS_GRAYSCALE : JCS_EXT_RGBA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    // jpeg_set_defaults turns the JFIF header on, so it is turned off after that call and before
    // jpeg_start_compress writes the headers.
    if (exif) c.write_JFIF_header = FALSE;
    jpeg_start_compress(&c, TRUE);
    // libjpeg accepts extra markers only after jpeg_start_compress and before the first scanline.
    if (exif) {
        const unsigned char app1[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
        jpeg_write_marker(&c, JPEG_APP0 + 1, app1, sizeof app1);
    }
    // One buffer for the grey samples, refilled on each row.
    std::vector<std::uint8_t> grigi(static_cast<std::size_t>(im.Width()));
    while (c.next_scanline < c.image_height) {
        // JSAMPROW is not const; the row is only read.
        JSAMPROW riga = const_cast<std::uint8_t*>(im.Riga(static_cast<int>(c.next_scanline)));
        if (grigio) {
            for (int x = 0; x < im.Width(); ++x) grigi[static_cast<std::size_t>(x)] = riga[4 * x + 1];
            riga = grigi.data();
        }
        jpeg_write_scanlines(&c, &riga, 1);
    }
    jpeg_finish_compress(&c);
    Blob out(mem, mem + n);
    // The memory destination's buffer is copied out first, then the compressor is destroyed and
    // the buffer released with free, as libjpeg allocated it with malloc.
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

void Metti32(Blob& b, std::size_t pos, std::uint32_t v) {
    // Writes v little-endian, low byte first: 0x10000 becomes 00 00 01 00.
    for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A Windows bitmap written by hand. For 1/4/8 bits the palette is the distinct
// colours of the picture in order of appearance.
Blob BmpDa(const ImmagineRGBA& im, int bpp, bool dallAlto = false) {
    // For indexed depths the palette gathers the distinct colours in first-seen order; the picture
    // must have no more than 2^bpp of them for the indices to fit.
    std::vector<ColoreRGBA> palette;
    if (bpp <= 8)
        for (int y = 0; y < im.Height(); ++y)
            for (int x = 0; x < im.Width(); ++x)
                if (std::find(palette.begin(), palette.end(), im.Pixel(x, y)) == palette.end())
                    palette.push_back(im.Pixel(x, y));
    // Rows are padded to a multiple of four bytes: 13 pixels at 4 bits need 52 bits, (52 + 31) /
    // 32 * 4 = 8 bytes; at 24 bits 39 bytes round up to 40.
    const std::size_t stride = (static_cast<std::size_t>(im.Width()) * bpp + 31) / 32 * 4;
    // Pixels start after the 14-byte file header, the 40-byte info header and four bytes per
    // palette entry.
    const std::size_t off = 54 + palette.size() * 4;
    Blob b(off + stride * im.Height(), 0);
    b[0] = 'B', b[1] = 'M';
    Metti32(b, 2, static_cast<std::uint32_t>(b.size()));
    Metti32(b, 10, static_cast<std::uint32_t>(off));
    Metti32(b, 14, 40);
    Metti32(b, 18, static_cast<std::uint32_t>(im.Width()));
    // A negative height marks rows stored top row first.
    Metti32(b, 22, static_cast<std::uint32_t>(dallAlto ? -im.Height() : im.Height()));
    // Offset 26 is the plane count, which must be 1, and 28 the bit depth; compression at 30 stays
    // 0, uncompressed.
    b[26] = 1;
    b[28] = static_cast<std::uint8_t>(bpp);
    // Offset 46 is the number of palette entries used.
    Metti32(b, 46, static_cast<std::uint32_t>(palette.size()));
    // Masking off alpha stores each entry as blue, green, red and a zero byte.
    for (std::size_t i = 0; i < palette.size(); ++i) Metti32(b, 54 + i * 4, palette[i] & 0xFFFFFF);
    for (int y = 0; y < im.Height(); ++y) {
        // Bottom-up files keep the picture's last row first.
        std::uint8_t* riga = b.data() + off + stride * (dallAlto ? y : im.Height() - 1 - y);
        for (int x = 0; x < im.Width(); ++x) {
            const ColoreRGBA c = im.Pixel(x, y);
            const std::uint8_t r = c >> 16, g = c >> 8, bl = c;
            switch (bpp) {
                case 1:
                case 4:
                case 8: {
                    const auto idx = static_cast<unsigned>(std::find(palette.begin(), palette.end(), c) - palette.begin());
                    const int perByte = 8 / bpp;
                    // Indices are packed high bits first: at 4 bits, x = 3 goes into byte 1 with
                    // shift (2 - 1 - 1) * 4 = 0, the low nibble.
                    riga[x / perByte] |= static_cast<std::uint8_t>(idx << ((perByte - 1 - x % perByte) * bpp));
                    break;
                }
                case 16: {
                    // Five bits each of red, green and blue, red highest, stored low byte first.
                    const unsigned v = (r >> 3) << 10 | (g >> 3) << 5 | (bl >> 3);
                    riga[2 * x] = static_cast<std::uint8_t>(v), riga[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                    break;
                }
                case 24: riga[3 * x] = bl, riga[3 * x + 1] = g, riga[3 * x + 2] = r; break;
                // The fourth byte of each 32-bit pixel is left zero.
                case 32: riga[4 * x] = bl, riga[4 * x + 1] = g, riga[4 * x + 2] = r; break;
            }
        }
    }
    return b;
}

// An enhanced metafile header: frame in hundredths of a millimetre.
Blob EmfDa(int frameW, int frameH) {
    // The header record: type 1 at offset 0, its size 108 at 4, bounds at 8 to 23, frame at 24 to
    // 39, then signature, version and total size.
    Blob b(108, 0);
    Metti32(b, 0, 1);
    Metti32(b, 4, 108);
    Metti32(b, 16, 9);  // bounds, device pixels
    Metti32(b, 20, 9);
    // Only the frame's right and bottom are set; left and top stay 0, so the frame is frameW by
    // frameH.
    Metti32(b, 32, static_cast<std::uint32_t>(frameW));
    Metti32(b, 36, static_cast<std::uint32_t>(frameH));
    Metti32(b, 40, 0x464D4520);  // " EMF"
    Metti32(b, 44, 0x10000);
    Metti32(b, 48, 108);
    return b;
}

// A placeable Windows metafile header with bounds (0,0)-(w,h) at inch units per inch.
Blob WmfPiazzabileDa(int w, int h, int inch) {
    // The placeable key, then left and top at 6 and 8 left zero, and right, bottom and units per
    // inch as 16-bit values.
    Blob b(64, 0);
    Metti32(b, 0, 0x9AC6CDD7);
    b[10] = static_cast<std::uint8_t>(w), b[11] = static_cast<std::uint8_t>(w >> 8);
    b[12] = static_cast<std::uint8_t>(h), b[13] = static_cast<std::uint8_t>(h >> 8);
    b[14] = static_cast<std::uint8_t>(inch), b[15] = static_cast<std::uint8_t>(inch >> 8);
    b[22] = 1, b[24] = 9;  // the plain metafile header that follows
    return b;
}

// A run-length bitmap (bpp 8 or 4) of the palette red, green, blue, black
// around the compressed bytes rle; a negative h makes it top-down.
Blob BmpRle(int w, int h, int bpp, const Blob& rle) {
    // Palette index 0 is red, 1 green, 2 blue and 3 black, so the index bytes in rle choose among
    // those.
    return prova::BmpRleProva(w, h, bpp, rle, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000});
}

// A picture drawn as text rows, top first: R, G, B, K (black) and "." for
// a pixel left transparent.
ImmagineRGBA Righe(std::initializer_list<std::string_view> righe) {
    // Width comes from the first row; every row must be as long.
    const std::vector<std::string_view> r(righe);
    return Dipinta(static_cast<int>(r.front().size()), static_cast<int>(r.size()), [&r](int x, int y) {
        switch (r[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) {
            case 'R': return kRosso;
            case 'G': return kVerde;
            case 'B': return kBlu;
            case 'K': return 0xFF000000u;
            default: return kTrasparente;
        }
    });
}

Blob Byte(std::initializer_list<int> v, std::size_t lung = 64) {
    // Zero-filled to lung, 64 by default, so the bytes make a full header text however few are
    // given.
    Blob b(lung, 0);
    std::size_t i = 0;
    for (int x : v) b[i++] = static_cast<std::uint8_t>(x);
    return b;
}

Blob Testo(std::string_view s, std::size_t lung = 64) {
    Blob b(lung, 0);
    std::copy(s.begin(), s.end(), b.begin());
    return b;
}

// Runs detection in its two steps: header text from the bytes, then the kind from that text.
TTypeImageDB TipoDi(const Blob& b) { return TipoImmagineDaIntestazione(TestoIntestazione(b.data(), b.size())); }

// A picture control loaded from bytes (as from a blob column).
TImageDB Caricato(const Blob& b) {
    // LoadFromField may throw ErroreGrafico on data it cannot decode; tests that expect that catch
    // it themselves.
    TImageDB img;
    img.LoadFromField(Variant(b));
    return img;
}

class Cartella : public sorvi::prova::CartellaProva {
public:
    std::vector<std::string> Nomi() const {
        std::vector<std::string> v;
        // Sorted, because directory_iterator gives no order, so listings can be compared before
        // and after.
        for (const auto& e : fs::directory_iterator(Percorso())) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

void Scrivi(const std::string& nome, const Blob& b) {
    std::ofstream(nome, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Blob Leggi(const std::string& nome) {
    std::ifstream f(nome, std::ios::binary);
    // Reads the whole file; a missing file gives an empty blob.
    return Blob(std::istreambuf_iterator<char>(f), {});
}

// Colour equality within the loss of a JPEG.
bool Vicino(ColoreRGBA a, ColoreRGBA b, int tolleranza = 12) {
    // All four bytes are compared, alpha included, each within the tolerance.
    for (int s = 0; s < 32; s += 8)
        if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > tolleranza) return false;
    return true;
}

}  // namespace

// ---- kinds ----

TEST(ImageDBTipo, DetectionTable) {
    const Blob png = PngDa(Tinta(4, 4, kRosso));
    struct Caso {
        const char* nome;
        Blob dati;
        TTypeImageDB atteso;
    };
    // Markers anywhere in the header text outrank a leading BM: JFIF makes a JPEG even after BM,
    // while BM still wins over PNG text further on; a plain metafile, GIF and TIFF are not
    // recognised.
    const Caso casi[] = {
        {"png", png, imdbPNG},
        {"jpeg jfif", JpegDa(Tinta(8, 8, kRosso)), imdbJPEG},
        {"jpeg exif", JpegDa(Tinta(8, 8, kRosso), true), imdbJPEG},
        {"jfif whatever the start", Testo("BMxxxxJFIF"), imdbJPEG},
        {"bmp", BmpDa(Tinta(4, 4, kRosso), 24), imdbBMP},
        {"BM then PNG", Testo("BM  PNG"), imdbBMP},
        {"emf", EmfDa(2540, 2540), imdbMetafile},
        {"placeable wmf", WmfPiazzabileDa(100, 100, 96), imdbMetafile},
        {"WMF named", Testo("xxWMFxx"), imdbMetafile},
        {"plain wmf, no key", Byte({1, 0, 9, 0, 0, 3}), imdbNone},
        {"gif", Testo("GIF89a"), imdbNone},
        {"tiff", Byte({'I', 'I', 42, 0, 8, 0}), imdbNone},
        {"case matters", Testo("\x89png"), imdbNone},
        {"garbage", Byte({1, 2, 3, 200, 100, 17, 0, 255, 254}), imdbNone},
        {"empty", Blob{}, imdbNone},
    };
    for (const auto& c : casi) EXPECT_EQ(TipoDi(c.dati), c.atteso) << c.nome;
}

TEST(ImageDBTipo, HeaderTextBlanksControlBytesAndStopsAt64) {
    // A PNG signature in 100 bytes, with 251 at offset 10 and an X at 70, past the 64 bytes
    // examined.
    Blob b = Testo("\x89PNG\r\n\x1a\n", 100);
    b[10] = 251;
    b[70] = 'X';
    const std::string t = TestoIntestazione(b.data(), b.size());
    ASSERT_EQ(t.size(), 64u);
    // Bytes 4 to 10, the signature's control bytes, two zero bytes and the 251, all read as
    // spaces; the leading 0x89 stays.
    EXPECT_EQ(t.substr(0, 11), "\x89PNG       ");
    EXPECT_EQ(t.find('X'), std::string::npos);
    EXPECT_EQ(TipoImmagineDaIntestazione(""), imdbNone);
}

TEST(ImageDBTipo, FromFile) {
    Cartella dir;
    // A .dis file is typed by its bytes; a 10-byte file starting BM is still a bitmap.
    Scrivi(dir.File("a.dis"), JpegDa(Tinta(8, 8, kBlu)));
    Scrivi(dir.File("corto"), Testo("BM", 10));
    EXPECT_EQ(TipoImmagineFile(dir.File("a.dis")), imdbJPEG);
    EXPECT_EQ(TipoImmagineFile(dir.File("corto")), imdbBMP);
    // Unlike the in-memory helpers, the file version reports a missing file by throwing.
    EXPECT_THROW(TipoImmagineFile(dir.File("manca")), std::system_error);
    // A named pipe in a picture's place is refused at once, never waited on.
    ASSERT_EQ(::mkfifo(dir.File("tubo.dis").c_str(), 0600), 0);
    EXPECT_THROW(TipoImmagineFile(dir.File("tubo.dis")), std::system_error);
}

// ---- decoders ----

TEST(ImageDBDecodifica, BitmapsOfEveryDepthAndOrientation) {
    // Four quadrants, so that flips and shifts show.
    const ImmagineRGBA quattro = Dipinta(13, 6, [](int x, int y) {
        return x < 6 ? (y < 3 ? kRosso : kVerde) : (y < 3 ? kBlu : 0xFF000000u);
    });
    // Two colours only, so a 1-bit palette can hold them.
    const ImmagineRGBA due = Dipinta(13, 6, [](int x, int y) { return x < 6 ? 0xFFFFFFFFu : (y < 3 ? 0xFF000000u : 0xFFFFFFFFu); });
    struct Caso {
        int bpp;
        bool dallAlto;
        const ImmagineRGBA* im;
    };
    // Thirteen pixels wide, so rows need padding at every depth but 32; the 8 and 24-bit top-down
    // cases check the opposite row order.
    for (const auto& c : {Caso{1, false, &due}, Caso{4, false, &quattro}, Caso{8, true, &quattro}, Caso{16, false, &quattro},
                          Caso{24, false, &quattro}, Caso{24, true, &quattro}, Caso{32, false, &quattro}}) {
        const Blob b = BmpDa(*c.im, c.bpp, c.dallAlto);
        const auto d = DecodificaBmp(b.data(), b.size());
        ASSERT_TRUE(d) << c.bpp;
        // Decoding must give back exactly the same pixels, alpha included.
        EXPECT_EQ(*d, *c.im) << c.bpp << (c.dallAlto ? " top-down" : "");
    }
}

TEST(ImageDBDecodifica, PngAndJpegRoundTrip) {
    const ImmagineRGBA im = Dipinta(16, 8, [](int x, int) { return x < 8 ? kRosso : kBlu; });
    // Each PngDa call builds a fresh blob whose data lives until the end of this statement.
    auto png = DecodificaPng(PngDa(im).data(), PngDa(im).size());
    ASSERT_TRUE(png);
    EXPECT_EQ(*png, im);

    // A grey PNG must come back with the grey spread over red, green and blue and full alpha.
    const Blob grigio = PngDa(Tinta(3, 3, 0xFF808080u), true);
    auto g = DecodificaPng(grigio.data(), grigio.size());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Pixel(1, 1), 0xFF808080u);

    const Blob jpg = JpegDa(im);
    auto j = DecodificaJpeg(jpg.data(), jpg.size());
    ASSERT_TRUE(j);
    ASSERT_EQ(j->Width(), 16);
    ASSERT_EQ(j->Height(), 8);
    // JPEG is lossy, so colours are compared within Vicino's tolerance, away from the edge between
    // the halves.
    EXPECT_TRUE(Vicino(j->Pixel(2, 4), kRosso)) << std::hex << j->Pixel(2, 4);
    EXPECT_TRUE(Vicino(j->Pixel(13, 4), kBlu)) << std::hex << j->Pixel(13, 4);

    // A side beyond libpng's own default limit, within ours (a run-length
    // bitmap of a few bytes can be that wide).
    const ImmagineRGBA larga = Tinta(1000001, 1, kRosso);
    // CodificaPng is the program's own encoder, unlike PngDa.
    const auto pngLarga = CodificaPng(larga);
    ASSERT_TRUE(pngLarga);
    const auto l = DecodificaPng(pngLarga->data(), pngLarga->size());
    ASSERT_TRUE(l);
    EXPECT_EQ(*l, larga);

    const Blob jpgGrigio = JpegDa(Tinta(9, 9, 0xFF808080u), false, true);
    auto jg = DecodificaJpeg(jpgGrigio.data(), jpgGrigio.size());
    ASSERT_TRUE(jg);
    // Grey JPEG is compared with a tighter tolerance of 3.
    EXPECT_TRUE(Vicino(jg->Pixel(4, 4), 0xFF808080u, 3)) << std::hex << jg->Pixel(4, 4);
}

// Every cut of a sound picture is refused; flipped bytes never crash.
TEST(ImageDBDecodifica, TruncatedAndDamagedDataGiveNoPicture) {
    const ImmagineRGBA im = Dipinta(16, 16, [](int x, int y) { return (x * 16 + y) % 3 ? kRosso : kVerde; });
    using Decoder = std::optional<ImmagineRGBA> (*)(const std::uint8_t*, std::size_t);
    struct Caso {
        const char* nome;
        Blob dati;
        Decoder decodifica;
        std::size_t tagliSicuri;  // cuts before this are all refused
    };
    const Blob png = PngDa(im);
    const Blob rle8 = BmpRle(4, 3, 8, {3, 0, 1, 1, 0, 0, 0, 3, 1, 2, 1, 0, 1, 3, 0, 0, 4, 2, 0, 0, 0, 1});
    const Blob rle4 = BmpRle(5, 2, 4, {5, 0x12, 0, 0, 0, 5, 0x01, 0x23, 0x00, 0, 0, 1});
    const Caso casi[] = {
        {"png", png, DecodificaPng, png.size() - 12},  // the last chunk (IEND) carries no pixels
        {"jpeg", JpegDa(im), DecodificaJpeg, JpegDa(im).size()},
        {"bmp", BmpDa(im, 24), DecodificaBmp, BmpDa(im, 24).size()},
        {"bmp 4 bit", BmpDa(im, 4), DecodificaBmp, BmpDa(im, 4).size()},
        {"bmp rle8", rle8, DecodificaBmp, rle8.size()},
        {"bmp rle4", rle4, DecodificaBmp, rle4.size()},
    };
    for (const auto& c : casi) {
        ASSERT_TRUE(c.decodifica(c.dati.data(), c.dati.size())) << c.nome;
        // Each prefix shorter than tagliSicuri must be refused; for PNG that is all but the last
        // 12 bytes, since the IEND chunk is a length, a type and a CRC of four bytes each.
        for (std::size_t n = 0; n < c.tagliSicuri; ++n) {
            Blob corto(c.dati.begin(), c.dati.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_FALSE(c.decodifica(corto.data(), corto.size())) << c.nome << " cut at " << n;
        }
        // A fixed seed makes the 300 damaged copies, each with four random bits flipped, the same
        // on every run; their results are ignored, so only a crash or hang would fail.
        std::srand(7);
        for (int i = 0; i < 300; ++i) {
            Blob rotto = c.dati;
            for (int k = 0; k < 4; ++k) rotto[static_cast<std::size_t>(std::rand()) % rotto.size()] ^= 1 << (std::rand() % 8);
            (void)c.decodifica(rotto.data(), rotto.size());
        }
    }
}

// A large picture whose data stops early, with or without an end-of-image
// marker after the cut: no picture, not one filled with grey.
TEST(ImageDBDecodifica, JpegEndingEarlyIsNoPicture) {
    // 600 by 400 pixels of scattered colours, so the JPEG is large and a third of it holds only
    // part of the scans.
    const Blob intero = JpegDa(Dipinta(600, 400, [](int x, int y) {
        return 0xFF000000u | (static_cast<std::uint32_t>(x) * 7919u + static_cast<std::uint32_t>(y) * 104729u) % 0xFFFFFFu;
    }));
    ASSERT_TRUE(DecodificaJpeg(intero.data(), intero.size()));
    for (const bool conFine : {false, true}) {
        Blob corto(intero.begin(), intero.begin() + static_cast<std::ptrdiff_t>(intero.size() / 3));
        // 0xFF 0xD9 is the JPEG end-of-image marker, appended so the cut data looks like a
        // complete file.
        if (conFine) corto.insert(corto.end(), {0xFF, 0xD9});
        EXPECT_FALSE(DecodificaJpeg(corto.data(), corto.size())) << (conFine ? "with" : "without") << " an end marker";
    }
}

TEST(ImageDBDecodifica, HostileBitmapHeadersAreRefused) {
    const Blob buono = BmpDa(Tinta(4, 4, kRosso), 8);
    struct Caso {
        const char* nome;
        std::size_t pos;
        std::uint32_t valore;
    };
    // Offsets 18, 22, 10, 46, 30, 28 and 14 are width, height, pixel offset, palette count,
    // compression, depth and info header size; compression 4 and 5 stand for embedded JPEG and
    // PNG.
    const Caso casi[] = {
        {"huge width and height", 18, 100000},  // height set below too
        {"width 30000 x height 30000", 18, 30000},
        {"zero width", 18, 0},
        {"negative width", 18, 0xFFFFFFF0u},
        {"height INT_MIN", 22, 0x80000000u},
        {"pixels beyond the data", 10, 0xFFFFFFF0u},
        {"pixels inside the header", 10, 20},
        {"palette of 4 billion", 46, 0xFFFFFFFFu},
        {"embedded JPEG", 30, 4},
        {"embedded PNG", 30, 5},
        {"depth 7", 28, 7},
        {"header of 4000 bytes", 14, 4000},
    };
    for (const auto& c : casi) {
        Blob b = buono;
        Metti32(b, c.pos, c.valore);
        // For width values above 4 the height is set to the same value, making 100000 by 100000
        // and 30000 by 30000 pictures; a zero width keeps the height of 4.
        if (c.pos == 18 && c.valore > 4) Metti32(b, 22, c.valore);
        const auto d = DecodificaBmp(b.data(), b.size());
        if (std::string_view(c.nome) == "palette of 4 billion")
            EXPECT_TRUE(d) << "a too large palette count is bounded, not trusted";
        else
            EXPECT_FALSE(d) << c.nome;
    }
}

// Run-length bitmaps, bottom row first: encoded runs, absolute runs with
// their padding to an even length, line ends, moves, an early end, and rows
// that run past the picture's width.
TEST(ImageDBDecodifica, RunLengthBitmaps) {
    struct Caso {
        const char* nome;
        Blob bmp;
        ImmagineRGBA atteso;
    };
    const Caso casi[] = {
        {"rle8 runs, absolute run of 3 padded, line ends",
         BmpRle(4, 3, 8, {3, 0, 1, 1, 0, 0, 0, 3, 1, 2, 1, 0, 1, 3, 0, 0, 4, 2, 0, 0, 0, 1}),
         Righe({"BBBB", "GBGK", "RRRG"})},
        {"rle8 absolute run of 4, no padding", BmpRle(4, 1, 8, {0, 4, 3, 2, 1, 0, 0, 1}), Righe({"KBGR"})},
        {"rle8 move right and up", BmpRle(4, 3, 8, {1, 0, 0, 2, 2, 1, 1, 1, 0, 1}), Righe({"....", "...G", "R..."})},
        {"rle8 early end", BmpRle(3, 2, 8, {2, 1, 0, 1}), Righe({"...", "GG."})},
        {"rle8 move to the end of the picture", BmpRle(2, 2, 8, {0, 2, 2, 2, 0, 1}), Righe({"..", ".."})},
        {"rle4 run of alternating nibbles, absolute run of 5 nibbles padded",
         BmpRle(5, 2, 4, {5, 0x12, 0, 0, 0, 5, 0x01, 0x23, 0x00, 0, 0, 1}), Righe({"RGBKR", "GBGBG"})},
        {"rle4 absolute run of 3 nibbles", BmpRle(3, 1, 4, {0, 3, 0x32, 0x10, 0, 1}), Righe({"KBG"})},
        // Rows written out to their stored width, padding included, as common encoders do:
        // the pixels past the picture's width are dropped.
        {"rle8 runs past the end of the row", BmpRle(3, 2, 8, {4, 1, 0, 0, 2, 2, 2, 0, 0, 1}),
         Righe({"BBR", "GGG"})},
        {"rle8 absolute run past the end of the row", BmpRle(3, 1, 8, {0, 4, 1, 2, 3, 0, 0, 1}), Righe({"GBK"})},
        {"rle4 runs past the end of the row", BmpRle(3, 1, 4, {2, 0x12, 3, 0x30, 0, 1}), Righe({"GBK"})},
    };
    // Each encoded case must decode to exactly the pixels drawn by Righe, transparent where
    // nothing was written.
    for (const auto& c : casi) {
        const auto d = DecodificaBmp(c.bmp.data(), c.bmp.size());
        ASSERT_TRUE(d) << c.nome;
        EXPECT_EQ(*d, c.atteso) << c.nome;
    }
    // Shown as any bitmap, and handed on at a size.
    const TImageDB img = Caricato(casi[0].bmp);
    EXPECT_EQ(img.tipo(), imdbBMP);
    ImmagineRGBA im;
    ASSERT_TRUE(img.GetBitmapBmp(6, 8, im));
    EXPECT_EQ(im.Pixel(0, 0), kBlu);
    EXPECT_EQ(im.Pixel(7, 5), kVerde);
}

// Run-length data that does not describe the picture gives no picture.
TEST(ImageDBDecodifica, MalformedRunLengthBitmapsAreRefused) {
    const Blob sano = BmpRle(4, 3, 8, {3, 0, 1, 1, 0, 0, 0, 3, 1, 2, 1, 0, 1, 3, 0, 0, 4, 2, 0, 0, 0, 1});
    struct Caso {
        const char* nome;
        Blob bmp;
    };
    // The same run-length data declared top-down, with height -3.
    Blob dallAlto = sano;
    Metti32(dallAlto, 22, static_cast<std::uint32_t>(-3));
    Blob profonditaSbagliata = sano;
    // The same RLE8 data declared as 4-bit, and RLE4 data declared as 8-bit below.
    profonditaSbagliata[28] = 4;
    Blob rle4Su8 = BmpRle(3, 1, 4, {0, 3, 0x32, 0x10, 0, 1});
    rle4Su8[28] = 8;
    const Caso casi[] = {
        {"no end of bitmap", BmpRle(3, 2, 8, {2, 1})},
        {"no end after a line end", BmpRle(3, 1, 8, {3, 1, 0, 0})},
        {"absolute run cut short", BmpRle(8, 2, 8, {0, 5, 1, 1})},
        {"absolute run without its padding", BmpRle(8, 2, 8, {0, 3, 1, 1, 1})},
        {"move past the right edge", BmpRle(3, 2, 8, {0, 2, 4, 0, 0, 1})},
        {"move past the top", BmpRle(3, 2, 8, {0, 2, 0, 3, 0, 1})},
        {"move cut short", BmpRle(3, 2, 8, {0, 2, 1})},
        {"pixels above the top row", BmpRle(3, 2, 8, {0, 0, 0, 0, 1, 1, 0, 1})},
        {"line end above the top row", BmpRle(3, 1, 8, {0, 0, 0, 0, 0, 1})},
        {"top-down", dallAlto},
        {"rle8 on 4 bits", profonditaSbagliata},
        {"rle4 on 8 bits", rle4Su8},
        {"data before the header's end", [] {
             Blob b = BmpRle(3, 2, 8, {2, 1, 0, 1});
             // A pixel offset of 20 points inside the headers.
             Metti32(b, 10, 20);
             return b;
         }()},
    };
    // The sound file decodes, so each refusal below comes from its one change.
    ASSERT_TRUE(DecodificaBmp(sano.data(), sano.size()));
    for (const auto& c : casi) EXPECT_FALSE(DecodificaBmp(c.bmp.data(), c.bmp.size())) << c.nome;
}

TEST(ImageDBDecodifica, MetafileSizes) {
    const Blob emf = EmfDa(2540 * 2, 2540);  // 2 x 1 inches
    // An EMF frame of 5080 by 2540 hundredths of a millimetre is 2 by 1 inches, 192 by 96 pixels
    // at 96 per inch.
    EXPECT_EQ(DimensioniMetafile(emf.data(), emf.size()), (Dimensioni{192, 96}));
    const Blob wmf = WmfPiazzabileDa(1440, 720, 1440);
    // 1440 by 720 units at 1440 per inch is 1 by 0.5 inches, 96 by 48 pixels.
    EXPECT_EQ(DimensioniMetafile(wmf.data(), wmf.size()), (Dimensioni{96, 48}));
    const Blob senzaPollice = WmfPiazzabileDa(10, 10, 0);
    // Zero units per inch gives no size rather than a division by zero; a text that only names WMF
    // gives none either.
    EXPECT_FALSE(DimensioniMetafile(senzaPollice.data(), senzaPollice.size()));
    const Blob nome = Testo("xxWMFxx");
    EXPECT_FALSE(DimensioniMetafile(nome.data(), nome.size()));
}

// ---- the picture control: loading ----

TEST(ImageDB, LoadFromFieldByKind) {
    const ImmagineRGBA im = Tinta(20, 10, kVerde);
    struct Caso {
        const char* nome;
        Blob dati;
        TTypeImageDB tipo;
    };
    // Each kind, the metafiles drawn by the test support at 20 by 10, must load to a 20 by 10
    // green picture.
    const Caso casi[] = {
        {"png", PngDa(im), imdbPNG},
        {"jpeg", JpegDa(im), imdbJPEG},
        {"bmp", BmpDa(im, 24), imdbBMP},
        {"emf", prova::EmfProva(20, 10, 0x00FF00), imdbMetafile},
        {"placeable wmf", prova::WmfProva(20, 10, 96, 0x00FF00), imdbMetafile},
    };
    for (const auto& c : casi) {
        const TImageDB img = Caricato(c.dati);
        EXPECT_EQ(img.tipo(), c.tipo) << c.nome;
        EXPECT_FALSE(img.Picture().Vuota()) << c.nome;
        EXPECT_EQ(img.Picture().Width(), 20) << c.nome;
        EXPECT_EQ(img.Picture().Height(), 10) << c.nome;
        EXPECT_TRUE(Vicino(img.Picture().Pixel().Pixel(5, 5), kVerde)) << c.nome;
    }
}

// ---- metafiles, drawn by the helper program ----

namespace {

// Puts the helper's settings back on leaving.
struct DisegnatoreProva {
    // Copies the helper's settings when made and writes them back when destroyed, so a test's
    // changes to programma or limiti do not reach later tests.
    DisegnatoreMetafileEsterno prima = DisegnatoreMetafile();
    ~DisegnatoreProva() { DisegnatoreMetafile() = prima; }
};

}  // namespace

// A metafile shows its drawing at its own size (96 dots per inch), with what
// lies outside its shapes transparent, and is drawn afresh at the size asked.
TEST(ImageDBMetafile, DrawnAtTheirOwnSizeAndAtTheSizeAsked) {
    struct Caso {
        const char* nome;
        Blob dati;
        ColoreRGBA colore;
    };
    const Caso casi[] = {
        {"placeable wmf, 1 x 0.5 inches", prova::WmfProva(1440, 720, 1440, 0xFF0000), kRosso},
        {"emf", prova::EmfProva(96, 48, 0x0000FF), kBlu},
    };
    for (const auto& c : casi) {
        const TImageDB img = Caricato(c.dati);
        ASSERT_EQ(img.tipo(), imdbMetafile) << c.nome;
        EXPECT_EQ(img.Picture().Width(), 96) << c.nome;
        EXPECT_EQ(img.Picture().Height(), 48) << c.nome;
        // The shape's centre has the fill colour, while a corner outside it stays fully
        // transparent.
        EXPECT_EQ(img.Picture().Pixel().Pixel(48, 24), c.colore) << c.nome;
        EXPECT_EQ(img.Picture().Pixel().Pixel(2, 2) >> 24, 0u) << c.nome;

        ImmagineRGBA im;
        ASSERT_TRUE(img.GetBitmapBmp(800, 800, im)) << c.nome;  // into left 0, top 200, right 800, bottom 600
        EXPECT_EQ(im.Pixel(400, 400), c.colore) << c.nome;
        EXPECT_EQ(im.Pixel(400, 190), kBianco) << c.nome;  // outside the rectangle
        EXPECT_EQ(im.Pixel(40, 400), kBianco) << c.nome;   // outside the shape
        EXPECT_EQ(im.Pixel(88, 400), c.colore) << c.nome;  // inside the shape's edge at 80
        Blob png;
        // A PNG stream 60 wide by 30 high, which the same 2:1 picture fills.
        ASSERT_TRUE(img.GetStream(2, 30, 60, png)) << c.nome;
        const auto d = DecodificaPng(png.data(), png.size());
        ASSERT_TRUE(d) << c.nome;
        EXPECT_EQ(d->Pixel(30, 15), c.colore) << c.nome;
        EXPECT_EQ(d->Pixel(1, 15), kBianco) << c.nome;
        Blob proprio;
        // Kind 0 hands back the stored bytes unchanged, whatever size is asked.
        ASSERT_TRUE(img.GetStream(0, 0, 0, proprio)) << c.nome;
        EXPECT_EQ(proprio, c.dati) << c.nome;
    }

    // Two pixels by one at its own size: enlarged, its margin and its shape
    // come out apart, as no stretching of those two pixels could show them.
    const TImageDB minuscolo = Caricato(prova::WmfProva(200, 100, 9600, 0xFF0000));
    // 200 by 100 units at 9600 per inch is 2 by 1 pixels at 96 per inch.
    ASSERT_EQ(minuscolo.Picture().Width(), 2);
    ImmagineRGBA im;
    // 800 wide by 400 high, the same 2:1 shape; the white margin at x 20 and the red centre could
    // not both show if the 2 by 1 drawing were stretched.
    ASSERT_TRUE(minuscolo.GetBitmapBmp(400, 800, im));
    EXPECT_EQ(im.Pixel(20, 200), kBianco);
    EXPECT_EQ(im.Pixel(400, 200), kRosso);
}

// A zero-wide pen (the metafile's default one, or one made so) draws one
// pixel at any size, as it does on Windows; a pen with a width of its own
// keeps it, scaled with the picture. The 96 x 48 pixel pictures are drawn
// 400 wide, about four times their size.
TEST(ImageDBMetafile, OutlinesOfZeroWidePensStayOnePixelWide) {
    struct Caso {
        const char* nome;
        Blob dati;
        int minimo, massimo;  // the outline's dark pixels across the middle row
    };
    const Caso casi[] = {
        {"wmf, default pen", prova::WmfProva(1440, 720, 1440, 0xFF0000, prova::kPennaPredefinita), 1, 2},
        {"emf, default pen", prova::EmfProva(96, 48, 0xFF0000, prova::kPennaPredefinita), 1, 2},
        {"wmf, pen made zero wide", prova::WmfProva(1440, 720, 1440, 0xFF0000, 0), 1, 2},
        {"emf, pen made zero wide", prova::EmfProva(96, 48, 0xFF0000, 0), 1, 2},
        {"wmf, no pen", prova::WmfProva(1440, 720, 1440, 0xFF0000, prova::kSenzaBordo), 0, 0},
        {"emf, no pen", prova::EmfProva(96, 48, 0xFF0000, prova::kSenzaBordo), 0, 0},
        // 72 units at 1440 per inch are 4.8 pixels at its own size, about 20 drawn.
        {"wmf, pen 72 units wide", prova::WmfProva(1440, 720, 1440, 0xFF0000, 72), 16, 24},
        {"emf, pen 5 units wide", prova::EmfProva(96, 48, 0xFF0000, 5), 16, 24},
    };
    for (const auto& c : casi) {
        const TImageDB img = Caricato(c.dati);
        ImmagineRGBA im;
        ASSERT_TRUE(img.GetBitmapBmp(200, 400, im)) << c.nome;
        // Counts the dark pixels across row 100, the middle of the 200-high drawing, to measure
        // the outline's width.
        int scuri = 0;  // black, or mostly black over the red
        for (int x = 0; x < 200; ++x) {
            const ColoreRGBA p = im.Pixel(x, 100);
            scuri += (p >> 16 & 0xFF) < 128 && (p >> 8 & 0xFF) < 128 && (p & 0xFF) < 128;
        }
        EXPECT_GE(scuri, c.minimo) << c.nome;
        EXPECT_LE(scuri, c.massimo) << c.nome;
        // The centre still shows the fill, so each pen changes only the outline.
        EXPECT_EQ(im.Pixel(200, 100), kRosso) << c.nome;
    }
}

// A metafile its converter refuses, or a helper that crashes, hangs past
// its limit or answers out of shape, gives no picture.
TEST(ImageDBMetafile, RefusedOrFailedDrawingsGiveNoPicture) {
    const Blob wmf = prova::WmfProva(1440, 720, 1440, 0xFF0000), emf = prova::EmfProva(96, 48, 0x0000FF);
    // Three damaged metafiles: a WMF cut to 40 bytes and padded with 0x7F to 200, an EMF without
    // its final 20 bytes, and an EMF header alone.
    Blob wmfRotto(wmf.begin(), wmf.begin() + 40), emfRotto = emf;
    wmfRotto.resize(200, 0x7F);
    emfRotto.resize(emf.size() - 20);  // no end record
    for (const Blob& rotto : {wmfRotto, emfRotto, Blob(emf.begin(), emf.begin() + 108)}) {
        TImageDB img;
        // LoadFromField reports the converter's refusal with ErroreGrafico and leaves no kind
        // behind.
        EXPECT_THROW(img.LoadFromField(Variant(rotto)), ErroreGrafico) << rotto.size();
        EXPECT_EQ(img.tipo(), imdbNone);
        // CaricaNoStretch swallows the same failure and leaves the control empty.
        EXPECT_NO_THROW(img.CaricaNoStretch(Variant(rotto)));
        EXPECT_TRUE(img.Picture().Vuota());
    }

    Cartella dir;
    const DisegnatoreProva ripristino;
    struct Caso {
        const char* nome;
        const char* script;
    };
    // The scripts imitate the helper's reply, a header line, a size line and data: the third sends
    // the right size with only three bytes, the fourth a 1 by 1 size the metafile does not have.
    const Caso casi[] = {
        {"crash", "kill -SEGV $$\n"},
        {"hang", "exec sleep 30\n"},
        {"short answer", "printf 'sorvi-metafile 1\\n96 48\\nxyz'\n"},
        {"another size", "printf 'sorvi-metafile 1\\n1 1\\nabcd'\n"},
    };
    for (const auto& c : casi) {
        // Each script is written as its own file and made executable for its owner only.
        const std::string script = dir.File(std::string("helper-") + c.nome);
        std::ofstream(script) << "#!/bin/sh\n" << c.script;
        fs::permissions(script, fs::perms::owner_all);
        DisegnatoreMetafile().programma = script;
        // The 300 ms limit stops the hanging script long before its 30-second sleep ends, so the
        // test stays quick.
        DisegnatoreMetafile().limiti = LimitiProcesso{0, std::chrono::seconds(0), std::chrono::milliseconds(300)};
        TImageDB img;
        // Each broken helper ends the same way: ErroreGrafico and an empty picture.
        EXPECT_THROW(img.LoadFromField(Variant(wmf)), ErroreGrafico) << c.nome;
        EXPECT_TRUE(img.Picture().Vuota()) << c.nome;
    }
}

// The helper reads a copy of the metafile in the private temporary folder,
// named for this process (were it killed, a later one would remove the
// copy) and gone once the helper has answered.
TEST(ImageDBMetafile, TheHelpersCopyNamesItsProcess) {
    Cartella dir;
    const DisegnatoreProva ripristino;
    const std::string script = dir.File("helper"), nome = dir.File("nome");
    // The script records its first argument, the copy's path, and exits with 3 so that loading
    // fails.
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" > '" << nome << "'\nexit 3\n";  // refused
    fs::permissions(script, fs::perms::owner_all);
    DisegnatoreMetafile().programma = script;
    TImageDB img;
    EXPECT_THROW(img.LoadFromField(Variant(prova::WmfProva(1440, 720, 1440, 0xFF0000))), ErroreGrafico);
    std::string copia;
    std::getline(std::ifstream(nome), copia);
    // The copy lies directly in CartellaTemp, which ends with a slash.
    EXPECT_EQ(fs::path(copia).parent_path().string() + "/", CartellaTemp());
    // ProcessoDelTemporaneo reads the owning process back from the copy's file name.
    EXPECT_EQ(ProcessoDelTemporaneo(fs::path(copia).filename().string()), ::getpid()) << copia;
    EXPECT_FALSE(fs::exists(copia)) << copia;
}

TEST(ImageDB, ShortNullAndUnknownDataLeaveTheControlEmpty) {
    // A 1 x 1 bitmap is 58 bytes: padded to 64 it is examined, to 63 it is not.
    Blob b64 = BmpDa(Tinta(1, 1, kRosso), 24);
    b64.resize(64, 0);
    Blob b63 = b64;
    b63.resize(63);
    EXPECT_EQ(Caricato(b64).tipo(), imdbBMP);

    // Each input replaces a loaded bitmap: a blob one byte short of 64, a null Variant, an unknown
    // kind and a number; all leave the control empty and, unlike corrupt data, none throws.
    for (const Variant& v : {Variant(b63), Variant(), Variant(Testo("GIF89a")), Variant(42)}) {
        TImageDB img = Caricato(b64);
        img.LoadFromField(v);
        EXPECT_EQ(img.tipo(), imdbNone);
        EXPECT_TRUE(img.Picture().Vuota());
    }
}

TEST(ImageDB, CorruptDataThrowsFromLoadFromFieldButNotFromCaricaNoStretch) {
    // Half a PNG, a bitmap claiming 1000000 by 1000000, a JPEG missing its last 40 bytes, and a
    // header naming EMF with no drawing.
    Blob png = PngDa(Dipinta(30, 30, [](int x, int y) { return (x * y) % 5 ? kRosso : kBlu; }));
    png.resize(png.size() / 2);
    // The half PNG must still reach 64 bytes, or it would be skipped as too short rather than fail
    // to decode.
    ASSERT_GE(png.size(), 64u);
    Blob bmp = BmpDa(Tinta(30, 30, kRosso), 24);
    Metti32(bmp, 18, 1000000), Metti32(bmp, 22, 1000000);
    Blob jpeg = JpegDa(Tinta(30, 30, kRosso));
    jpeg.resize(jpeg.size() - 40);
    for (const Blob& rotto : {png, bmp, jpeg, Testo("xxEMFxx")}) {
        // Starting from a loaded 2 by 2 bitmap shows that a failed load also clears what was
        // there.
        TImageDB img = Caricato(BmpDa(Tinta(2, 2, kBlu), 24));
        EXPECT_THROW(img.LoadFromField(Variant(rotto)), ErroreGrafico) << TipoDi(rotto) << " " << rotto.size();
        EXPECT_EQ(img.tipo(), imdbNone);
        EXPECT_TRUE(img.Picture().Vuota());

        TImageDB fitted = Caricato(BmpDa(Tinta(2, 2, kBlu), 24));
        EXPECT_NO_THROW(fitted.CaricaNoStretch(Variant(rotto)));
        EXPECT_EQ(fitted.tipo(), imdbNone);
    }
}

TEST(ImageDB, LayoutBoundsAndFitting) {
    TImageDB img;
    // Bounds set while the layout loads become the original bounds; SetBounds afterwards leaves
    // them as they are.
    img.SetCaricamentoLayout(true);
    img.SetBounds(10, 20, 70, 71);
    img.SetCaricamentoLayout(false);
    img.SetBounds(0, 0, 5, 5);  // at run time the layout bounds stay
    EXPECT_EQ((std::array{img.OrigLeft, img.OrigTop, img.OrigWidth, img.OrigHeight}), (std::array{10, 20, 70, 71}));

    img.CaricaNoStretch(Variant(BmpDa(Tinta(200, 100, kRosso), 24)));
    // 200 by 100 in 70 by 71: width 70, height 35, top 20 + (71 - 35) / 2 = 38.
    EXPECT_EQ((std::array{img.Left(), img.Top(), img.Width(), img.Height()}), (std::array{10, 38, 70, 35}));

    img.CaricaNoStretch(Variant(BmpDa(Tinta(10, 40, kRosso), 24)));  // small portrait: enlarged
    // 10 by 40 is portrait: height 71, width 71 * 10 / 40 = 17, left 10 + (70 - 17) / 2 = 36.
    EXPECT_EQ((std::array{img.Left(), img.Top(), img.Width(), img.Height()}), (std::array{36, 20, 17, 71}));

    img.CaricaNoStretch(Variant());
    EXPECT_EQ(img.tipo(), imdbNone);
    // Emptying keeps the original bounds.
    EXPECT_EQ(img.OrigWidth, 70);
}

TEST(ImageDB, LoadFromFileDis) {
    Cartella dir;
    const Blob png = PngDa(Tinta(20, 10, kBlu));
    Scrivi(dir.File("x.dis"), png);
    // x.png sits where a converted copy of x.dis would go, and must keep its own text.
    Scrivi(dir.File("x.png"), Testo("a user's own file"));
    Scrivi(dir.File("y.png"), png);
    Scrivi(dir.File("a.b.jpg"), png);
    // finto.jpg holds PNG bytes under a JPEG name, and foto.dis holds a GIF header.
    Scrivi(dir.File("finto.jpg"), png);
    Scrivi(dir.File("foto.dis"), Testo("GIF89a"));
    const auto prima = dir.Nomi();

    TImageDB img;
    EXPECT_TRUE(img.LoadFromFileDis(dir.File("x.dis")));  // by its first bytes, decoded in memory
    EXPECT_EQ(img.tipo(), imdbPNG);
    EXPECT_EQ(img.Picture().Width(), 20);
    EXPECT_EQ(Leggi(dir.File("x.png")), Testo("a user's own file"));

    EXPECT_FALSE(img.LoadFromFileDis(dir.File("manca.png")));  // missing: nothing changes
    EXPECT_EQ(img.tipo(), imdbPNG);

    EXPECT_TRUE(img.LoadFromFileDis(dir.File("y.png")));  // by its extension
    EXPECT_EQ(img.tipo(), imdbPNG);
    EXPECT_TRUE(img.LoadFromFileDis(dir.File("a.b.jpg")));  // "b" tells nothing: by its bytes
    EXPECT_EQ(img.tipo(), imdbPNG);

    // Both are refused and, unlike a missing file, empty the control.
    for (const char* nome : {"finto.jpg", "foto.dis"}) {
        EXPECT_FALSE(img.LoadFromFileDis(dir.File(nome))) << nome;
        EXPECT_EQ(img.tipo(), imdbNone) << nome;
        EXPECT_TRUE(img.Picture().Vuota()) << nome;
    }
    EXPECT_EQ(dir.Nomi(), prima);  // nothing written beside the files

    img.SetCaricamentoLayout(true);
    img.SetBounds(0, 0, 100, 100);
    img.SetCaricamentoLayout(false);
    img.CaricaFileNoStretch(dir.File("x.dis"));
    // 20 by 10 in 100 by 100: width 100, height 50, top 25.
    EXPECT_EQ((std::array{img.Top(), img.Width(), img.Height()}), (std::array{25, 100, 50}));
    img.CaricaFileNoStretch(dir.File("manca.dis"));
    EXPECT_TRUE(img.Picture().Vuota());
}

// ---- the picture control: rendering ----

TEST(ImageDBRender, RectangleByTheOrientationOfThePicture) {
    struct Caso {
        int pw, ph, W, H;
        Rettangolo atteso;
    };
    // Expected rectangles are left, top, right, bottom; landscape and square pictures take the
    // full width, portrait ones the full height, centred on the other axis.
    const Caso casi[] = {
        {200, 100, 100, 100, {0, 25, 100, 75}},
        {100, 200, 100, 100, {25, 0, 75, 100}},
        {200, 100, 100, 20, {0, -15, 100, 35}},  // cut off, not reduced
        {100, 100, 50, 30, {0, -10, 50, 40}},
        {3, 1, 10, 10, {0, 3, 10, 6}},
    };
    // For 3 by 1 in 10 by 10 the height is 10 * 1 / 3 = 3, the top (10 - 3) / 2 = 3 and the bottom
    // 6.
    for (const auto& c : casi) EXPECT_EQ(RettangoloDisegno(c.pw, c.ph, c.W, c.H), c.atteso) << c.pw << "x" << c.ph;
}

TEST(ImageDBRender, PixelsLandInsideTheRectangle) {
    TImageDB panorama = Caricato(BmpDa(Tinta(200, 100, kRosso), 24));
    ImmagineRGBA im;
    // 200 by 100 into 100 by 100 lands on rows 25 to 74; the rows either side are white.
    ASSERT_TRUE(panorama.GetBitmapBmp(100, 100, im));
    ASSERT_EQ(im.Width(), 100);
    ASSERT_EQ(im.Height(), 100);
    EXPECT_EQ(im.Pixel(50, 24), kBianco);
    EXPECT_EQ(im.Pixel(50, 25), kRosso);
    EXPECT_EQ(im.Pixel(0, 74), kRosso);
    EXPECT_EQ(im.Pixel(99, 75), kBianco);

    TImageDB ritratto = Caricato(PngDa(Tinta(100, 200, kBlu)));
    ASSERT_TRUE(ritratto.GetBitmapBmp(100, 100, im));
    EXPECT_EQ(im.Pixel(24, 50), kBianco);
    EXPECT_EQ(im.Pixel(25, 0), kBlu);
    EXPECT_EQ(im.Pixel(74, 99), kBlu);
    EXPECT_EQ(im.Pixel(75, 50), kBianco);

    // Bands of green, red, blue: at 100 x 20 only the red middle shows.
    TImageDB bande = Caricato(BmpDa(Dipinta(200, 100, [](int, int y) { return y < 30 ? kVerde : y < 70 ? kRosso : kBlu; }), 24));
    // 100 wide by 20 high: the 50-high drawing is centred at top -15, so only rows 15 to 34 of its
    // scaled bands show, all red.
    ASSERT_TRUE(bande.GetBitmapBmp(20, 100, im));
    for (int y : {0, 10, 19}) EXPECT_EQ(im.Pixel(50, y), kRosso) << y;
}

TEST(ImageDBRender, NothingForAnEmptyControlOrTarget) {
    TImageDB vuoto;
    ImmagineRGBA im = Tinta(3, 3, kVerde);
    Blob stream;
    // A failed render leaves the target picture as it was.
    EXPECT_FALSE(vuoto.GetBitmapBmp(10, 10, im));
    EXPECT_EQ(im, Tinta(3, 3, kVerde));
    // No kind of stream can be made from an empty control.
    for (int tipo : {0, 1, 2}) EXPECT_FALSE(vuoto.GetStream(tipo, 10, 10, stream));
    EXPECT_FALSE(vuoto.GetPngStream(10, 10, stream));
    EXPECT_TRUE(stream.empty());

    TImageDB img = Caricato(BmpDa(Tinta(4, 4, kRosso), 24));
    EXPECT_FALSE(img.GetBitmapBmp(0, 10, im));
    // 100000 by 100000 is 10 billion pixels; the stream must stay empty.
    EXPECT_FALSE(img.GetBitmapBmpStream(100000, 100000, stream));  // above the pixel limit
    EXPECT_TRUE(stream.empty());
}

TEST(ImageDBRender, GetStreamTypes) {
    const Blob jpeg = JpegDa(Tinta(40, 20, kRosso));
    const TImageDB img = Caricato(jpeg);
    Blob s0, s1, s2, s5;
    // Kind 0 is the stored bytes, sizes ignored; 1 is a BMP and 2 a PNG, rendered 60 wide by 30
    // high.
    EXPECT_TRUE(img.GetStream(0, 999, 999, s0));
    EXPECT_EQ(s0, jpeg);

    EXPECT_TRUE(img.GetStream(1, 30, 60, s1));
    EXPECT_EQ(TipoDi(s1), imdbBMP);
    const auto bmp = DecodificaBmp(s1.data(), s1.size());
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->Width(), 60);
    EXPECT_EQ(bmp->Height(), 30);
    EXPECT_TRUE(Vicino(bmp->Pixel(30, 15), kRosso));

    EXPECT_TRUE(img.GetStream(2, 30, 60, s2));
    const auto png = DecodificaPng(s2.data(), s2.size());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->Width(), 60);
    EXPECT_EQ(png->Height(), 30);
    EXPECT_EQ(png->Pixel(30, 0) >> 24, 255u);  // a JPEG keeps a white, opaque background

    // Kind 5 is unknown: false, and nothing appended.
    EXPECT_FALSE(img.GetStream(5, 30, 60, s5));
    EXPECT_TRUE(s5.empty());

    Blob s = {7};  // streams are appended to
    EXPECT_TRUE(img.GetStream(0, 0, 0, s));
    EXPECT_EQ(s.size(), jpeg.size() + 1);
}

TEST(ImageDBRender, PngKeepsTransparency) {
    const TImageDB img = Caricato(PngDa(Dipinta(20, 10, [](int x, int) { return x < 10 ? 0x00000000u : kBlu; })));
    Blob s;
    // 20 by 10 in 20 by 20: rows 5 to 14 carry the picture.
    ASSERT_TRUE(img.GetPngStream(20, 20, s));
    const auto png = DecodificaPng(s.data(), s.size());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->Pixel(15, 0), kTrasparente);  // not covered
    EXPECT_EQ(png->Pixel(2, 10) >> 24, 0u);      // transparent in the picture
    EXPECT_EQ(png->Pixel(15, 10), kBlu);

    ImmagineRGBA bmp;  // a bitmap shows it over white
    ASSERT_TRUE(img.GetBitmapBmp(20, 20, bmp));
    EXPECT_EQ(bmp.Pixel(2, 10), kBianco);
}

TEST(ImageDBRender, GetBitmapWritesAWindowsBitmapFile) {
    Cartella dir;
    const std::string out = dir.File("out.jpg");  // a bitmap whatever the extension
    Scrivi(out, Testo("old"));
    const TImageDB vuoto;
    // An empty control writes nothing, so the old file keeps its bytes.
    EXPECT_FALSE(vuoto.GetBitmap(10, 10, out));
    EXPECT_EQ(Leggi(out), Testo("old"));

    const TImageDB img = Caricato(prova::EmfProva(32, 32, 0x0000FF));  // a metafile drawn at the size asked
    ASSERT_TRUE(img.GetBitmap(16, 32, out));
    const Blob b = Leggi(out);
    const auto d = DecodificaBmp(b.data(), b.size());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Width(), 32);
    EXPECT_EQ(d->Height(), 16);
    // Only out.jpg remains: no temporary file is left beside it.
    EXPECT_EQ(dir.Nomi(), std::vector<std::string>{"out.jpg"});
}

// ---- pictures of codes ----

namespace {

class SorgenteFinta : public ISorgenteImmagini {
public:
    // Stored bytes by code, for the ordinary picture and the HTML-print one.
    std::map<std::string, Blob> immagini, html;
    std::unique_ptr<TImageDB> GetImageDB(const std::string& codice) override { return Da(immagini, codice); }
    std::unique_ptr<TImageDB> GetImageDBHtml(const std::string& codice) override { return Da(html, codice); }

private:
    // A missing code gives null; otherwise the bytes go through LoadFromField, which may throw for
    // data it cannot decode.
    static std::unique_ptr<TImageDB> Da(const std::map<std::string, Blob>& m, const std::string& codice) {
        auto it = m.find(codice);
        if (it == m.end()) return nullptr;
        auto img = std::make_unique<TImageDB>();
        img->LoadFromField(Variant(it->second));
        return img;
    }
};

}  // namespace

TEST(ImageDBCodice, BitmapAndStreamOfACode) {
    SorgenteFinta dm;
    dm.immagini["A1"] = PngDa(Tinta(10, 10, kVerde));
    // ROTTO starts like a PNG but cannot be decoded, and GIF is a kind not recognised; with MANCA
    // these must all give false.
    dm.immagini["ROTTO"] = Testo("\x89PNG garbage");
    dm.immagini["GIF"] = Testo("GIF89a");
    dm.html["A1"] = JpegDa(Tinta(8, 8, kBlu));

    ImmagineRGBA bmp;
    // Here the width comes before the height, unlike TImageDB's own render calls.
    EXPECT_TRUE(GetBitmapCodice(dm, "A1", 30, 20, bmp));
    EXPECT_EQ(bmp.Width(), 30);
    EXPECT_EQ(bmp.Height(), 20);
    for (const char* codice : {"MANCA", "ROTTO", "GIF"}) EXPECT_FALSE(GetBitmapCodice(dm, codice, 30, 20, bmp)) << codice;

    Blob s;
    // Kind 0 gives the stored picture and kind 3 the HTML one, both unchanged; kind 2 renders a
    // PNG and kind 5 is refused.
    EXPECT_TRUE(GetStreamCodice(dm, "A1", 0, 0, 0, s));
    EXPECT_EQ(s, dm.immagini["A1"]);
    s.clear();
    EXPECT_TRUE(GetStreamCodice(dm, "A1", 3, 0, 0, s));  // the HTML-print picture as stored
    EXPECT_EQ(s, dm.html["A1"]);
    s.clear();
    EXPECT_TRUE(GetStreamCodice(dm, "A1", 2, 10, 10, s));
    EXPECT_EQ(TipoDi(s), imdbPNG);
    s.clear();
    EXPECT_FALSE(GetStreamCodice(dm, "A1", 5, 10, 10, s));
    for (const char* codice : {"MANCA", "ROTTO", "GIF"}) EXPECT_FALSE(GetStreamCodice(dm, codice, 1, 10, 10, s)) << codice;
    // Failed calls append nothing.
    EXPECT_TRUE(s.empty());
}

// ---- the enlarged-picture popup ----

TEST(Ingrandimento, SizeByOrientation) {
    struct Caso {
        int maxDim, pw, ph;
        std::optional<Dimensioni> atteso;
    };
    // The logic sees a 1000 by 200 screen. Landscape and square pictures take the largest side as
    // width, portrait ones as height; with no positive largest side, landscape uses half the
    // screen's width and portrait half its height, and any side is capped at the screen's longer
    // side.
    const Caso casi[] = {
        {400, 1000, 500, Dimensioni{400, 200}},
        {400, 500, 1000, Dimensioni{200, 400}},
        {400, 30, 30, Dimensioni{400, 400}},      // small pictures are enlarged
        {400, 3, 1, Dimensioni{400, 133}},
        {0, 1000, 500, Dimensioni{500, 250}},     // half of a 1000 x 200 screen...
        {-5, 400, 300, Dimensioni{500, 375}},     // ...the height may pass the largest height
        {0, 300, 400, Dimensioni{75, 100}},
        {5000, 1000, 500, Dimensioni{1000, 500}},  // never larger than the screen's longer side
        {5000, 500, 1000, Dimensioni{500, 1000}},
        {400, 0, 100, std::nullopt},
        {400, 100, 0, std::nullopt},
    };
    for (const auto& c : casi)
        EXPECT_EQ(TIngrLogica(c.maxDim, 1000, 200).DimensioniPopup(c.pw, c.ph), c.atteso) << c.maxDim << " " << c.pw << "x" << c.ph;
}

TEST(Ingrandimento, KeptOnTheScreen) {
    const TIngrLogica l(0, 800, 600);
    struct Caso {
        QPoint pos;
        int w, h;
        QPoint atteso;
    };
    // The popup opens at the point when it fits; otherwise it moves to end at the point, and is
    // centred when that would go off too; the same holds vertically on the 800 by 600 screen.
    const Caso casi[] = {
        {{100, 100}, 400, 200, {100, 100}},
        {{600, 100}, 400, 200, {200, 100}},  // to the left of the point
        {{300, 100}, 700, 200, {50, 100}},   // centred when the left is off too
        {{100, 500}, 400, 200, {100, 300}},  // above
        {{100, 200}, 400, 500, {100, 50}},   // centred vertically
    };
    for (const auto& c : casi) EXPECT_EQ(l.TieniSulloSchermo(c.pos, c.w, c.h), c.atteso) << c.pos.x() << "," << c.pos.y();
}

// The popup draws a metafile afresh at its own size, not its small drawing stretched.
TEST(Ingrandimento, PopupDrawsAMetafileAtItsSize) {
    AssicuraApplicazione();
    const TImageDB minuscolo = Caricato(prova::WmfProva(200, 100, 9600, 0xFF0000));  // two pixels by one
    ASSERT_EQ(minuscolo.tipo(), imdbMetafile);
    MostraIngrandimento(QPoint(5, 6), minuscolo.Picture());
    TIngr* popup = IngrandimentoAttivo();
    ASSERT_NE(popup, nullptr);
    // grab renders the widget into an image whose pixels can be read.
    const QImage vista = popup->grab().toImage();
    const int w = vista.width(), h = vista.height();
    ASSERT_GE(w, 100);
    // A fortieth of the width in lies in the white margin, the centre in the red shape; a
    // stretched 2 by 1 drawing would have no such margin.
    EXPECT_EQ(vista.pixelColor(w / 40, h / 2), QColor(Qt::white)) << "the margin";
    EXPECT_EQ(vista.pixelColor(w / 2, h / 2), QColor(Qt::red)) << "the shape";
    ChiudiIngrandimento();
}

TEST(Ingrandimento, PopupShowsThePictureOnceAtATime) {
    AssicuraApplicazione();
    const QSize schermo = QGuiApplication::primaryScreen()->size();
    // Computes the expected size with TIngrLogica from MAXDIM in the settings file, 0 when absent,
    // and the real screen.
    const TIngrLogica logica(GetIniFile().ReadInteger("Ingrand", "MAXDIM", 0), schermo.width(), schermo.height());
    const TImageDB rosso = Caricato(PngDa(Tinta(100, 50, kRosso)));
    const auto dim = logica.DimensioniPopup(100, 50);
    ASSERT_TRUE(dim);

    ChiudiIngrandimento();  // without a popup: nothing
    MostraIngrandimento(QPoint(5, 6), rosso.Picture());
    TIngr* popup = IngrandimentoAttivo();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->size(), QSize(dim->width, dim->height));
    EXPECT_EQ(popup->pos(), QPoint(5, 6));
    EXPECT_EQ(popup->Image()->geometry(), QRect(0, 0, dim->width, dim->height));
    // The picture fills the popup's whole area and is stretched to it.
    EXPECT_TRUE(popup->Image()->Modello().Stretch());
    const QImage vista = popup->grab().toImage();
    EXPECT_EQ(vista.pixelColor(dim->width / 2, dim->height / 2), QColor(Qt::red));

    const TImageDB blu = Caricato(PngDa(Tinta(10, 50, kBlu)));
    MostraIngrandimento(QPoint(50, 50), blu.Picture());  // one already open: nothing
    EXPECT_EQ(IngrandimentoAttivo(), popup);
    EXPECT_EQ(popup->size(), QSize(dim->width, dim->height));
    ChiudiIngrandimento();
    EXPECT_EQ(IngrandimentoAttivo(), nullptr);

    MostraIngrandimento(QPoint(schermo.width() - 10, 6), rosso.Picture());  // opens to the left of the point
    ASSERT_NE(IngrandimentoAttivo(), nullptr);
    // It ends at the point: x = screen width - 10 - popup width.
    EXPECT_EQ(IngrandimentoAttivo()->pos().x(), schermo.width() - 10 - dim->width);
    ChiudiIngrandimento();

    MostraIngrandimento(QPoint(5, 6), TPicture());  // nothing to show: made, hidden
    ASSERT_NE(IngrandimentoAttivo(), nullptr);
    EXPECT_FALSE(IngrandimentoAttivo()->isVisible());
    EXPECT_TRUE(IngrandimentoAttivo()->Image()->Modello().Picture().Vuota());
    ChiudiIngrandimento();
    // Each close clears the active popup, so every MostraIngrandimento above starts with none
    // open.
    EXPECT_EQ(IngrandimentoAttivo(), nullptr);
}
