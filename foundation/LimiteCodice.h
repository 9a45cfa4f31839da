// The one rule for the length of a compound code. Whatever makes or imports a
// code (the Mod_ operations, the capture verbs, the editor's create, copy and
// rename, the text and Excel imports) accepts exactly the codes a look-up
// answers, and every look-up of a code answers up to the same length: a code
// that could not be looked up is refused where it enters, naming the limit.
//
// The limit counts characters (of the code's UTF-8 text), not bytes: the host
// hands codes over as 8-bit text, one byte a character, so a code measures the
// same on both sides of the boundary whatever letters it holds, and the same
// whichever encoding an exchange file used. It is 255 characters, above the
// 30 the list tables declare (SQLite lists do not enforce it), so that every
// code a list may hold from earlier imports (up to 255 bytes, so at most 255
// characters) can still be looked up; a database whose column is narrower
// refuses a longer code itself, with its own error.
//
// Only UTF-8 text is measured: bytes that are not UTF-8 (a continuation byte
// counts as no character) could pass any number of bytes as one character, so
// such a code is outside the rule whatever its length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvi {

inline constexpr std::size_t LunghezzaMassimaCodice = 255;

// Whether codice is UTF-8 within the limit (the empty code is; other rules refuse it).
bool CodiceEntroLimite(std::string_view codice);

// "" for a code within the limit; otherwise the refusal naming it:
// "Codice di N caratteri, oltre il limite di 255", or for bytes that are not
// UTF-8 CodiceNonUtf8.
std::string CodiceOltreLimite(std::string_view codice);

inline constexpr char CodiceNonUtf8[] = "Codice non valido: testo non UTF-8";

}  // namespace sorvi
