#pragma once
// Small databases built in the test, in a temporary folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

// Runs a writer that changes every row of a breeds table in a transaction
// it never commits (part of it spilled to the file), and kills it: the
// table is left half-written with a hot journal beside it, as a crash
// leaves it. False when no journal was left.
inline bool killWriterOn(const QString& table) {
  QProcess writer;
  writer.start("/usr/bin/python3", {"-c", R"PY(
import sys, sqlite3, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute('PRAGMA cache_size=1')
c.execute('BEGIN IMMEDIATE')
c.execute("UPDATE PERSONS SET Given = 'half-written ' || Given")
c.execute("INSERT INTO PERSONS (Person_id, Given) VALUES (999999, 'never committed')")
print('ready', flush=True)
time.sleep(600)
)PY",
                                    table});
  if (!writer.waitForReadyRead(30000)) return false;
  writer.kill();
  writer.waitForFinished();
  return QFileInfo(table + "-journal").size() > 0;
}

}  // namespace vdl::test
