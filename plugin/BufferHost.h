// Text answers written into host buffers that come without a size: at most
// DimensioneBufferHost bytes, terminating zero included.
#pragma once

#include <cstddef>
#include <string_view>

#include "sorvi/ItfSorvi.h"

namespace sorvi {

// Writes the UTF-8 text into buf, cut to dimensione - 1 bytes without
// splitting a character, then a zero. Answers the bytes of text written.
// A null buf or a dimensione of 0 writes nothing.
std::size_t CopiaInBuffer(std::string_view utf8, char* buf, std::size_t dimensione = DimensioneBufferHost);

// The same for an 8-bit (Windows-1252) text, where every byte is a character.
std::size_t CopiaInBufferAnsi(std::string_view ansi, char* buf, std::size_t dimensione = DimensioneBufferHost);

}  // namespace sorvi
