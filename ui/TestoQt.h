// The conversions between the program's UTF-8 texts and Qt's.
#pragma once

#include <QString>

#include <string>

namespace sorvi {

// A UTF-8 text as a QString.
inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// A QString as UTF-8.
inline std::string S(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace sorvi
