#include "foundation/metafile/ConvertiMetafile.h"

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>
#include <libwmf/macro.h>
#include <libwmf/svg.h>

#include <pugixml.hpp>

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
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
// `record` (when given) sees each record's type, offset and size on the way.
bool StrutturaEmfCredibile(const std::uint8_t* dati, std::size_t n,
                           const std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)>& record = {}) {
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
        if (record) record(tipo, p, lung);
        if (tipo == 14) return p + lung == totale;  // EMR_EOF ends it
        p += lung;
    }
    return false;
}

// A pen made by EMR_CREATEPEN with a width of its own is scaled with the
// picture, as on Windows; libemf2svg draws every such pen one unit wide
// unless it is marked geometric. Zero wide, it stays as it is.
void PenneConLarghezza(std::uint8_t* dati, std::uint64_t tipo, std::uint64_t p, std::uint64_t lung) {
    constexpr std::uint32_t kGeometrica = 0x00010000;  // PS_GEOMETRIC
    if (tipo != 38 || lung < 28 || Parola32(dati + p + 16) == 0) return;
    const std::uint32_t stile = Parola32(dati + p + 12) | kGeometrica;
    for (int i = 0; i < 4; ++i) dati[p + 12 + i] = static_cast<std::uint8_t>(stile >> (8 * i));
}

std::optional<std::string> EmfInSvg(const std::uint8_t* dati, std::size_t n) {
    // The library takes its input as writable.
    std::vector<std::uint8_t> copia(dati, dati + n);
    const auto penna = [&copia](std::uint64_t tipo, std::uint64_t p, std::uint64_t lung) {
        PenneConLarghezza(copia.data(), tipo, p, lung);
    };
    if (!StrutturaEmfCredibile(copia.data(), copia.size(), penna)) return std::nullopt;
    char spazioNomi[] = "";
    generatorOptions opzioni{};
    opzioni.nameSpace = spazioNomi;
    opzioni.emfplus = true;
    opzioni.svgDelimiter = true;
    char* uscita = nullptr;
    std::size_t lung = 0;
    const int fatto = emf2svg(reinterpret_cast<char*>(copia.data()), copia.size(), &uscita, &lung, &opzioni);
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

// libwmf's SVG layer strokes with the pen as the player keeps it: its
// default pen one device unit (a point) wide, a pen made zero wide one unit
// of the metafile wide, both scaled with the picture. Windows draws either
// one pixel wide at any size. The wrappers below draw such a pen one SVG
// unit wide, inside a group marked "non-scaling-stroke" that
// ConTrattiSottili passes on to the shapes; any other pen as it is.
struct TrattiWmf {
    wmfFunctionReference originali{};
    const wmfPen* predefinita = nullptr;  // the player's default pen
    double unitaX = 1, unitaY = 1;        // one SVG unit, in device units
};

TrattiWmf& Tratti(wmfAPI* api) { return *static_cast<TrattiWmf*>(api->user_data); }

// Whether the pen of dc is one that Windows draws one pixel wide: the
// default pen, or one made no wider than a unit (zero is widened to one).
bool PennaSottile(const TrattiWmf& t, const wmfDC* dc) {
    const wmfPen* p = dc ? dc->pen : nullptr;
    if (!p || WMF_PEN_STYLE(p) == PS_NULL) return false;
    if (p == t.predefinita) return true;
    constexpr double margine = 1 + 1e-6;
    return p->width <= std::abs(dc->pixel_width) * margine && p->height <= std::abs(dc->pixel_height) * margine;
}

template <typename T, void (*wmfFunctionReference::*disegna)(wmfAPI*, T*)>
void ConTrattoSottile(wmfAPI* api, T* disegno) {
    const TrattiWmf& t = Tratti(api);
    wmfStream* out = WMF_SVG_GetData(api)->out;
    if (!out || !PennaSottile(t, disegno->dc)) return (t.originali.*disegna)(api, disegno);
    wmfPen* propria = disegno->dc->pen;
    wmfPen sottile = *propria;
    sottile.width = t.unitaX;
    sottile.height = t.unitaY;
    disegno->dc->pen = &sottile;
    char apri[] = "<g vector-effect=\"non-scaling-stroke\">\n", chiudi[] = "</g>\n";
    wmf_stream_printf(api, out, apri);
    (t.originali.*disegna)(api, disegno);
    wmf_stream_printf(api, out, chiudi);
    disegno->dc->pen = propria;
}

// The first context the player makes holds its default pen.
void InizioContesto(wmfAPI* api, wmfUserData_t* dati) {
    TrattiWmf& t = Tratti(api);
    if (!t.predefinita && dati->dc) t.predefinita = dati->dc->pen;
    if (t.originali.udata_init) t.originali.udata_init(api, dati);
}

template <typename T, void (*wmfFunctionReference::*disegna)(wmfAPI*, T*)>
void Avvolgi(wmfFunctionReference& fr) {
    if (fr.*disegna) fr.*disegna = ConTrattoSottile<T, disegna>;
}

// Puts the wrappers in front of the SVG layer's functions that stroke; t
// outlives the session.
void AvvolgiTratti(wmfAPI* api, TrattiWmf& t) {
    auto& fr = *static_cast<wmfFunctionReference*>(api->function_reference);
    t.originali = fr;
    api->user_data = &t;
    using F = wmfFunctionReference;
    fr.udata_init = InizioContesto;
    Avvolgi<wmfDrawArc_t, &F::draw_pie>(fr);
    Avvolgi<wmfDrawArc_t, &F::draw_chord>(fr);
    Avvolgi<wmfDrawArc_t, &F::draw_arc>(fr);
    Avvolgi<wmfDrawArc_t, &F::draw_ellipse>(fr);
    Avvolgi<wmfDrawLine_t, &F::draw_line>(fr);
    Avvolgi<wmfPolyLine_t, &F::poly_line>(fr);
    Avvolgi<wmfPolyLine_t, &F::draw_polygon>(fr);
    Avvolgi<wmfPolyPoly_t, &F::draw_polypolygon>(fr);
    Avvolgi<wmfDrawRectangle_t, &F::draw_rectangle>(fr);
}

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
    TrattiWmf tratti;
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
    tratti.unitaX = w / static_cast<double>(std::max(svg->width, 1u));
    tratti.unitaY = h / static_cast<double>(std::max(svg->height, 1u));
    AvvolgiTratti(s.api, tratti);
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

// Whether libemf2svg strokes the shape one unit wide (how it draws every
// cosmetic pen, and the edge of a filled shape without a pen) or zero wide.
bool TrattoEmfSottile(const pugi::xml_node& n) {
    const char* testo = n.attribute("stroke-width").value();
    char* fine = nullptr;
    const double v = std::strtod(testo, &fine);
    return fine != testo && (std::strcmp(fine, "") == 0 || std::strcmp(fine, "px") == 0) && (v == 1 || v == 0);
}

// Gives the shapes that draw a hairline the SVG property that keeps their
// stroke one pixel wide at any scale: from libwmf, the shapes inside a group
// so marked; from libemf2svg, those it strokes one unit or zero wide (made
// one). The SVG as it was when it is not well-formed XML.
std::string ConTrattiSottili(std::string svg, bool emf) {
    pugi::xml_document doc;
    if (!doc.load_buffer(svg.data(), svg.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8))
        return svg;
    struct Segna : pugi::xml_tree_walker {
        bool emf = false;
        bool for_each(pugi::xml_node& n) override {
            if (n.type() != pugi::node_element || n.attribute("vector-effect")) return true;
            const pugi::xml_node g = n.parent();
            const bool gruppo = std::strcmp(g.name(), "g") == 0 &&
                                std::strcmp(g.attribute("vector-effect").value(), "non-scaling-stroke") == 0;
            if (emf ? !TrattoEmfSottile(n) : !gruppo) return true;
            if (emf) n.attribute("stroke-width").set_value("1");
            n.append_attribute("vector-effect").set_value("non-scaling-stroke");
            return true;
        }
    } segna;
    segna.emf = emf;
    doc.traverse(segna);
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(out).str();
}

}  // namespace

std::optional<std::string> MetafileInSvg(const std::uint8_t* dati, std::size_t n) {
    if (!dati || n == 0) return std::nullopt;
    const bool emf = Emf(dati, n);
    std::optional<std::string> svg = emf ? EmfInSvg(dati, n) : WmfInSvg(dati, n);
    if (svg) svg = ConTrattiSottili(std::move(*svg), emf);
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
