#include "foundation/metafile/ConvertiMetafile.h"

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace sorvi {

namespace {

std::uint32_t Parola32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::int16_t Intero16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }
std::uint16_t Parola16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

bool Emf(const std::uint8_t* dati, std::size_t n) { return n >= 44 && Parola32(dati) == 1 && Parola32(dati + 40) == 0x464D4520; }

// Whether the enhanced metafile holds together: its header's texts and
// pixel format inside the header, then records of a sound size (at least
// 8 bytes, whole words) one after the other up to the end record, all
// inside the data. libemf2svg reads the header's parts where they say.
bool StrutturaEmfCredibile(const std::uint8_t* dati, std::size_t n) {
    if (n < 88) return false;
    const std::uint64_t testa = Parola32(dati + 4), totale = Parola32(dati + 48);
    if (testa < 88 || testa % 4 != 0 || totale > n || testa > totale) return false;
    // A part named by its offset (0: none) lies whole inside the header.
    const auto dentro = [testa](std::uint64_t posizione, std::uint64_t lung) {
        return posizione == 0 || (posizione >= 88 && posizione <= testa && lung <= testa - posizione);
    };
    // The description is read up to its count, or without one up to a zero: a count is needed.
    const std::uint64_t caratteri = Parola32(dati + 60), posDescrizione = Parola32(dati + 64);
    if ((posDescrizione != 0 && caratteri == 0) || !dentro(posDescrizione, caratteri * 2)) return false;
    // The pixel format is a 40-byte structure, whatever its count says.
    if (testa >= 100 && !dentro(Parola32(dati + 92), std::max<std::uint64_t>(Parola32(dati + 88), 40))) return false;
    for (std::uint64_t p = testa; p + 8 <= totale;) {
        const std::uint64_t tipo = Parola32(dati + p), lung = Parola32(dati + p + 4);
        if (lung < 8 || lung % 4 != 0 || lung > totale - p) return false;
        if (tipo == 14) return p + lung == totale;  // EMR_EOF ends it
        p += lung;
    }
    return false;
}

std::optional<std::string> EmfInSvg(const std::uint8_t* dati, std::size_t n) {
    if (!StrutturaEmfCredibile(dati, n)) return std::nullopt;
    // The library takes its input as writable.
    std::vector<char> copia(dati, dati + n);
    char spazioNomi[] = "";
    generatorOptions opzioni{};
    opzioni.nameSpace = spazioNomi;
    opzioni.emfplus = true;
    opzioni.svgDelimiter = true;
    char* uscita = nullptr;
    std::size_t lung = 0;
    const int fatto = emf2svg(copia.data(), copia.size(), &uscita, &lung, &opzioni);
    const std::unique_ptr<char, decltype(&std::free)> libera(uscita, std::free);
    if (!fatto || !uscita) return std::nullopt;
    return std::string(uscita, lung);
}

// The libwmf session: everything it allocated goes with wmf_api_destroy.
struct SessioneWmf {
    wmfAPI* api = nullptr;
    bool aperta = false;
    ~SessioneWmf() {
        if (aperta) wmf_mem_close(api);
        if (api) wmf_api_destroy(api);
    }
};

// Whether the Windows metafile header (after the placeable one, if any)
// promises no more than the data holds: libwmf takes memory by its counts.
bool IntestazioneWmfCredibile(const std::uint8_t* dati, std::size_t n) {
    const std::size_t inizio = n >= 4 && Parola32(dati) == 0x9AC6CDD7 ? 22 : 0;
    if (n < inizio + 18) return false;
    const std::uint8_t* h = dati + inizio;
    const std::uint64_t parole = Parola32(h + 6), recordMassimo = Parola32(h + 12);
    const std::uint64_t disponibili = (n - inizio) / 2;
    return Parola16(h + 2) == 9 && parole <= disponibili && recordMassimo <= parole;
}

std::optional<std::string> WmfInSvg(const std::uint8_t* dati, std::size_t n) {
    if (n > 0x7FFFFFFF || !IntestazioneWmfCredibile(dati, n)) return std::nullopt;
    std::vector<unsigned char> copia(dati, dati + n);
    SessioneWmf s;
    wmfAPI_Options opzioni{};
    opzioni.function = wmf_svg_function;
    if (wmf_api_create(&s.api, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL, &opzioni) != wmf_E_None || !s.api)
        return std::nullopt;
    if (wmf_mem_open(s.api, copia.data(), static_cast<long>(copia.size())) != wmf_E_None) return std::nullopt;
    s.aperta = true;
    wmfD_Rect bordi{};
    if (wmf_scan(s.api, 0, &bordi) != wmf_E_None) return std::nullopt;
    // A placeable metafile is drawn in its own frame (device units are
    // points, from its top left corner); any other in the bounds of what it draws.
    if (n >= 22 && Parola32(dati) == 0x9AC6CDD7 && Parola16(dati + 14) != 0) {
        const float pollice = Parola16(dati + 14);
        bordi.TL = {0, 0};
        bordi.BR = {std::abs(Intero16(dati + 10) - Intero16(dati + 6)) * 72.0f / pollice,
                    std::abs(Intero16(dati + 12) - Intero16(dati + 8)) * 72.0f / pollice};
    }
    const float w = bordi.BR.x - bordi.TL.x, h = bordi.BR.y - bordi.TL.y;
    if (!(w > 0 && h > 0 && w < 1e6f && h < 1e6f)) return std::nullopt;
    wmf_svg_t* svg = WMF_SVG_GetData(s.api);
    svg->out = wmf_stream_create(s.api, nullptr);  // into memory
    if (!svg->out) return std::nullopt;
    char descrizione[] = "";
    svg->Description = descrizione;
    svg->bbox = bordi;
    svg->width = static_cast<unsigned>(w * 96 / 72 + 0.5f);
    svg->height = static_cast<unsigned>(h * 96 / 72 + 0.5f);
    svg->flags |= WMF_SVG_INLINE_IMAGES;  // pictures inside the SVG, never beside it
    const wmf_error_t esito = wmf_play(s.api, 0, &bordi);
    char* testo = nullptr;
    unsigned long lung = 0;
    wmf_stream_destroy(s.api, svg->out, &testo, &lung);
    if (esito != wmf_E_None || !testo) return std::nullopt;
    return std::string(testo, lung);
}

// Whether every link of the SVG stays inside it: "#name" or inline "data:".
bool SoloRiferimentiInterni(std::string_view svg) {
    for (std::size_t p = svg.find("href"); p != std::string_view::npos; p = svg.find("href", p + 4)) {
        std::size_t v = p + 4;
        while (v < svg.size() && (svg[v] == ' ' || svg[v] == '\t' || svg[v] == '\n' || svg[v] == '\r')) ++v;
        if (v >= svg.size() || svg[v] != '=') continue;  // the word in a text, not an attribute
        ++v;
        while (v < svg.size() && (svg[v] == ' ' || svg[v] == '\t' || svg[v] == '\n' || svg[v] == '\r')) ++v;
        if (v < svg.size() && (svg[v] == '"' || svg[v] == '\'')) ++v;
        const std::string_view valore = svg.substr(v);
        if (!valore.starts_with("#") && !valore.starts_with("data:")) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> MetafileInSvg(const std::uint8_t* dati, std::size_t n) {
    if (!dati || n == 0) return std::nullopt;
    std::optional<std::string> svg = Emf(dati, n) ? EmfInSvg(dati, n) : WmfInSvg(dati, n);
    if (svg && !SoloRiferimentiInterni(*svg)) return std::nullopt;
    return svg;
}

std::optional<QImage> DisegnaSvg(const std::string& svg, int W, int H, const QRect& rect) {
    if (W <= 0 || H <= 0) return std::nullopt;
    QSvgRenderer disegno(QByteArray::fromRawData(svg.data(), static_cast<qsizetype>(svg.size())));
    if (!disegno.isValid()) return std::nullopt;
    QImage tela(W, H, QImage::Format_ARGB32_Premultiplied);
    if (tela.isNull()) return std::nullopt;
    tela.fill(Qt::transparent);
    {
        QPainter p(&tela);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(rect);
        disegno.render(&p, QRectF(rect));
    }
    QImage rgba = tela.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) return std::nullopt;
    return rgba;
}

}  // namespace sorvi
