/*
 * Copies text into caller buffers, always ending with a zero: one byte of dimensione is kept for
 * it.
 */
#include "plugin/BufferHost.h"

#include <cstring>

#include "platform/CodePage.h"

namespace sorvi {

namespace {

std::size_t Scrivi(std::string_view testo, char* buf) {
    std::memcpy(buf, testo.data(), testo.size());
    buf[testo.size()] = '\0';
    return testo.size();
}

}  // namespace

std::size_t CopiaInBuffer(std::string_view utf8, char* buf, std::size_t dimensione) {
    if (!buf || dimensione == 0) return 0;
    // TagliaUtf8 gets the room for text, not the whole size; with dimensione 1 only the zero is
    // written.
    return Scrivi(TagliaUtf8(utf8, dimensione - 1), buf);
}

std::size_t CopiaInBufferAnsi(std::string_view ansi, char* buf, std::size_t dimensione) {
    if (!buf || dimensione == 0) return 0;
    return Scrivi(ansi.substr(0, dimensione - 1), buf);
}

}  // namespace sorvi
