/*
 * Builds folder texts that end with a separator, resolving a relative folder against the program
 * directory or, when that is unset, the current one.
 */
#include "platform/settings.h"

#include <QDir>

namespace vdl {

QString withSeparator(const QString& dir) {
  if (dir.isEmpty() || dir.endsWith('/') || dir.endsWith(QDir::separator())) return dir;
  return dir + QDir::separator();
}

QString absoluteFolder(const QString& dir) {
  if (dir.isEmpty()) return dir;
  const QString base = ProgramDirectory.isEmpty() ? QDir::currentPath() : ProgramDirectory;
  // With base /opt/app, the folder data/../db becomes /opt/app/db/.
  return withSeparator(QDir::cleanPath(QDir(base).absoluteFilePath(dir)));
}

}  // namespace vdl
