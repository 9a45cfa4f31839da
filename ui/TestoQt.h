// The conversions between the program's UTF-8 texts and Qt's.
#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace sorvi {

// A UTF-8 text as a QString. A text that quotes bytes of the host's own
// (a path below a folder it names in 8-bit letters) shows those bytes as the
// host's letters, never as replacement marks.
inline QString Q(std::string_view s) {
    if (IsUtf8(s)) return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    const std::string t = TestoMostrabile(s);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}
// How many bytes of a text a tree or a list shows: longer texts are cut (on a
// character boundary) and end with "…", since every layout of the view
// measures them whole. The list keeps the whole text.
inline constexpr std::size_t MaxTestoMostrato = 256;
// A UTF-8 text as a tree or a list shows it.
inline QString QMostrato(const std::string& s) {
    if (s.size() <= MaxTestoMostrato) return Q(s);
    return Q(TagliaUtf8(s, MaxTestoMostrato)) + QChar(0x2026);
}
// A QString as UTF-8.
inline std::string S(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace sorvi
