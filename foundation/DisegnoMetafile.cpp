/*
 * Draws a metafile by handing it to a separate helper program and reading back its pixels. The
 * bytes are written to a temporary file, and the helper runs on that file under process limits.
 * Its arguments are the canvas size and the target rectangle's left, top, width and height. Its
 * standard output is checked and copied into an image. Each call reads the shared
 * `DisegnatoreMetafile()` settings, which tests may replace.
 */
#include "foundation/DisegnoMetafile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>

#include "foundation/FileListino.h"
#include "foundation/Host.h"
#include "foundation/metafile/RispostaMetafile.h"
#include "platform/CartellaTemp.h"

namespace sorvi {

namespace {

// The pixels of the helper's answer for a W x H canvas; nullopt when the
// answer is out of shape.
std::optional<ImmagineRGBA> DaRisposta(std::string_view r, int W, int H) {
    // The answer must be the header, then "w h" and a newline, then exactly W*H*4 pixel bytes. Any
    // other shape, or a size other than the one asked for, is refused.
    if (!r.starts_with(kTestaRispostaMetafile)) return std::nullopt;
    r.remove_prefix(kTestaRispostaMetafile.size());
    int w = 0, h = 0;
    const char* fine = r.data() + r.size();
    auto [p, e1] = std::from_chars(r.data(), fine, w);
    // `from_chars` stops at the first non-digit, so exactly one space must separate the two sizes.
    // Reaching `fine` means the answer was cut short.
    if (e1 != std::errc() || p == fine || *p != ' ') return std::nullopt;
    auto [q, e2] = std::from_chars(p + 1, fine, h);
    if (e2 != std::errc() || q == fine || *q != '\n' || w != W || h != H) return std::nullopt;
    const std::string_view pixel(q + 1, static_cast<std::size_t>(fine - (q + 1)));
    ImmagineRGBA im;
    if (pixel.size() != static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 4 || !im.Ridimensiona(W, H))
        return std::nullopt;
    for (int y = 0; y < H; ++y) std::memcpy(im.Riga(y), pixel.data() + static_cast<std::size_t>(y) * im.Stride(), im.Stride());
    return im;
}

// The side from da to a, as an argument: 0 when a is not past da.
std::string Lato(int da, int a) {
    // The subtraction is done in 64 bits so it cannot overflow. For example, Lato(10, 4) gives "0"
    // and Lato(-5, 95) gives "100".
    return std::to_string(std::clamp<std::int64_t>(std::int64_t{a} - da, 0, INT32_MAX));
}

}  // namespace

DisegnatoreMetafileEsterno& DisegnatoreMetafile() {
    static DisegnatoreMetafileEsterno d;
    return d;
}

LimitiProcesso LimitiDisegnoMetafile(std::size_t byte, std::uint64_t pixel) {
    // Example: a 3 MiB file on a 4096 x 2048 canvas (8,388,608 pixels) gives 3 + 2 = 5 extra
    // seconds, so the limits are 10 s and 15 s.
    const auto secondi = static_cast<std::chrono::seconds::rep>(byte >> 20) + static_cast<std::chrono::seconds::rep>(pixel >> 22);
    const std::uint64_t memoria = (std::uint64_t{1} << 30) + pixel * 16;
    return LimitiProcesso{static_cast<std::size_t>(memoria), std::chrono::seconds(5 + secondi),
                          std::chrono::seconds(10 + secondi)};
}

std::optional<ImmagineRGBA> DisegnaMetafile(const std::uint8_t* dati, std::size_t n, int W, int H,
                                            const Rettangolo& rect) {
    if (!dati || n == 0 || !ImmagineRGBA::DimensioniAccettabili(W, H)) return std::nullopt;
    const std::uint64_t pixel = std::uint64_t(W) * std::uint64_t(H);
    try {
        // The metafile goes to the helper as a file of the private temporary folder.
        const FileTemporaneo file(CreaFileTemporaneo("metafile-", ".tmp"));
        {
            // The stream is closed at the end of this block, so all the data is on disk before the
            // helper opens the file.
            std::ofstream out(file.Nome(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(dati), static_cast<std::streamsize>(n));
            if (!out.flush()) return std::nullopt;
        }
        const DisegnatoreMetafileEsterno& d = DisegnatoreMetafile();
        LimitiProcesso limiti = d.limiti.value_or(LimitiDisegnoMetafile(n, pixel));
#if defined(__SANITIZE_ADDRESS__)
        limiti.memoria = 0;  // the sanitizer's shadow memory alone is far beyond any limit
#endif
        const std::string programma = d.programma.empty() ? ProgrammaAccanto("sorvi-metafile") : d.programma;
        const EsitoProcesso e = EseguiProgrammaLimitato(
            {programma, file.Nome(), std::to_string(W), std::to_string(H), std::to_string(rect.left),
             std::to_string(rect.top), Lato(rect.left, rect.right), Lato(rect.top, rect.bottom)},
            limiti, kTestaRispostaMetafile.size() + 32 + static_cast<std::size_t>(pixel) * 4);
        // A refused metafile returns quietly. Timeouts, launch failures, other exit codes and
        // malformed answers fall through to the log line.
        if (e.avviato && !e.scaduto && e.codice == kMetafileRifiutato) return std::nullopt;
        if (e.avviato && !e.scaduto && e.codice == 0)
            if (auto im = DaRisposta(e.uscita, W, H)) return im;
        LogHost("Disegno di un metafile " + DescriviEsito(e));
    } catch (const std::exception& e) {
        LogHost(std::string("Disegno di un metafile non riuscito: ") + e.what());
    }
    return std::nullopt;
}

}  // namespace sorvi
