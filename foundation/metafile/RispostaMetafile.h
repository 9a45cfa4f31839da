// The answer of the helper program sorvi-metafile, shared by the program and
// the reader of its answer: the head line, then the width and height of the
// drawing, then its pixels, Width x Height x 4 bytes of R G B A (not
// premultiplied), top row first.
#pragma once

#include <string_view>

namespace sorvi {

inline constexpr std::string_view kTestaRispostaMetafile = "sorvi-metafile 1\n";
// The exit code for a metafile that its converter or the drawing refuses.
// Not 1: a sanitizer that stops the program answers 1.
inline constexpr int kMetafileRifiutato = 3;

}  // namespace sorvi
