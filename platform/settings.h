#pragma once
// Settings read by nearly every part of the program: the language and the
// folders. Qt Core only, so that every floor may include it.
#include <QString>

namespace vdl {

inline char Language = 'F';  // French until the configuration file says otherwise
inline QString ProgramDirectory;
inline QString ConfigFilePath;
inline QString DatabaseDirectory;

// The English or the French text, as the current language says.
inline QString L(const QString& english, const QString& french) {
  return Language == 'F' ? french : english;
}

// A folder text that ends with a separator, as every name built by plain
// concatenation needs; empty stays empty.
QString withSeparator(const QString& dir);

// A folder as an absolute path ending with a separator: a relative one is
// taken from the program directory, once, so that nothing later depends on
// the current directory. Empty stays empty.
QString absoluteFolder(const QString& dir);

}  // namespace vdl
