// The system code page (Windows-1252) at the edges where texts are 8-bit:
// the host engine, the command scripts and part files, the files named 8-bit.
// Inside, every text is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace sorvi {

// Windows-1252 bytes to UTF-8. The five bytes the code page leaves undefined
// map to the control characters of the same number.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 to Windows-1252; a character the code page lacks becomes "?". A byte
// that is not valid UTF-8 is taken as a Windows-1252 character (so 8-bit text
// handed in by mistake survives).
std::string Utf8ToAnsi(std::string_view utf8);

// True when the text is valid UTF-8.
bool IsUtf8(std::string_view s);
// The text of bytes in no declared encoding (a file's name taken as a code):
// as they are when they are valid UTF-8, otherwise read whole as Windows-1252.
std::string TestoDaByte(std::string_view byte);
// Bytes that may mix UTF-8 with 8-bit letters (a path below a folder the host
// names in its own bytes) as text to show: each valid UTF-8 character as it
// is, every other byte as its Windows-1252 letter.
std::string TestoMostrabile(std::string_view byte);
// The text with every byte that does not begin a valid UTF-8 character
// (overlong forms and surrogates included) replaced by sostituto.
std::string RiparaUtf8(std::string_view s, char sostituto = '?');

// UTF-8 to UTF-16 code units and back (invalid input as in Utf8ToAnsi).
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Cuts a UTF-8 text to at most maxByte bytes without splitting a character.
std::string_view TagliaUtf8(std::string_view s, std::size_t maxByte);

// Characters of a UTF-8 text: the bytes that do not continue a sequence.
std::size_t CaratteriUtf8(std::string_view s);

}  // namespace sorvi
