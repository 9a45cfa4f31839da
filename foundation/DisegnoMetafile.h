// Windows metafiles (WMF, EMF) drawn at a size by the helper program
// sorvi-metafile, in a child process with time and memory limits: the
// converters it uses are not hardened against hostile files, so a damaged
// metafile may crash the child, never the host.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/ImmagineRGBA.h"
#include "platform/Processi.h"

namespace sorvi {

// How the helper runs. Tests change it.
struct DisegnatoreMetafileEsterno {
    std::string programma;                 // empty: "sorvi-metafile" in the folder of the code running now
    std::optional<LimitiProcesso> limiti;  // empty: LimitiDisegnoMetafile of the file and the canvas
};
DisegnatoreMetafileEsterno& DisegnatoreMetafile();

// The limits for drawing a metafile of `byte` bytes on a canvas of `pixel`
// pixels: a few seconds plus one per megabyte of file and per 4 Mpixel of
// canvas; 1 GiB of address space plus sixteen bytes a pixel.
LimitiProcesso LimitiDisegnoMetafile(std::size_t byte, std::uint64_t pixel);

// The metafile dati drawn on a transparent W x H canvas, stretched into rect
// (which may reach outside the canvas: the rest is cut off). nullopt when the
// canvas is empty or above kMaxPixelImmagine, when the helper refuses the
// metafile, or when it fails or passes a limit (then a host log line says how).
std::optional<ImmagineRGBA> DisegnaMetafile(const std::uint8_t* dati, std::size_t n, int W, int H,
                                            const Rettangolo& rect);

}  // namespace sorvi
