#pragma once
// Small databases built in the test, in a temporary folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "store/engine.h"
#include "store/filesets.h"
#include "store/schema.h"

namespace vdl::test {

// Copies the fifteen installed templates into `dir` as database `name`.
inline bool makeDatabase(const QString& dir, const QString& name) {
  bool ok = true;
  for (const auto& e : databaseFileSet())
    ok &= QFile::copy(QStringLiteral(VDL_STAGE_DIR) + QLatin1String(e.templ),
                      withSeparator(dir) + name + QLatin1String(e.suffix));
  return ok;
}

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

}  // namespace vdl::test
