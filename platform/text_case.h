#pragma once
// Case changes as the program shows names: only the ASCII letters change, so
// that accented letters stay as typed. Qt Core only, for every floor.
#include <QString>

namespace vdl {

inline QString asciiUpper(QString s) {
  for (QChar& c : s)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - ('a' - 'A'));
  return s;
}

inline QString asciiLower(QString s) {
  for (QChar& c : s)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
  return s;
}

}  // namespace vdl
