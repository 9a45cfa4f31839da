// The metafile converters (libwmf for WMF, libemf2svg for EMF) and the
// drawing of their SVG by QtSvg, on any bytes, as the helper program
// sorvi-metafile runs them: an SVG comes only with its own content, and a
// drawing has exactly the canvas asked for.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/metafile/ConvertiMetafile.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    // The drawing of texts needs an application; nothing is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char* argomenti[] = {(*argv)[0], nullptr};
    static QGuiApplication app(argc, argomenti);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const auto svg = sorvi::MetafileInSvg(dati, n);
    if (!svg) return 0;
    if (svg->find("href=\"file") != std::string::npos) std::abort();
    const auto im = sorvi::DisegnaSvg(*svg, 40, 30, QRect(-5, 3, 50, 20));
    if (im && (im->width() != 40 || im->height() != 30 || im->format() != QImage::Format_RGBA8888)) std::abort();
    return 0;
}
