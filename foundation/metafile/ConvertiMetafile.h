// Windows metafiles drawn through SVG: an enhanced metafile by libemf2svg, a
// Windows metafile by libwmf, the SVG by QtSvg. Neither converter is
// hardened against hostile files: only the helper program sorvi-metafile,
// which the picture control runs with limits, and the fuzz target link this.
#pragma once

#include <QImage>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sorvi {

// The metafile as SVG text: an enhanced metafile (EMR_HEADER with " EMF") by
// libemf2svg, anything else as a Windows metafile (placeable or not) by
// libwmf. A zero-wide pen (a metafile's default pen among them) strokes one
// pixel wide at any scale ("non-scaling-stroke"), as on Windows; so does a
// pen one unit wide, which the converters cannot tell from it. Any other pen
// keeps its width, scaled with the picture. nullopt when the converter
// refuses it, or when the SVG would refer to anything but its own content (a
// link that is not "#..." or "data:").
std::optional<std::string> MetafileInSvg(const std::uint8_t* dati, std::size_t n);

// The SVG drawn on a transparent W x H canvas, stretched into rect (which may
// reach outside the canvas: the rest is cut off), as RGBA8888 (not
// premultiplied). nullopt when QtSvg refuses the text or the canvas cannot be
// made. Needs a QGuiApplication (text is drawn with the system's fonts).
std::optional<QImage> DisegnaSvg(const std::string& svg, int W, int H, const QRect& rect);

}  // namespace sorvi
