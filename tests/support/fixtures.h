#pragma once
// Small databases built in the test, in a temporary folder.
#include <sqlite3.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <map>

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

// Runs SQL on a table file outside the program (as another program or
// copy would) and returns the first column of the first row.
inline QString sqlOn(const QString& file, const char* sql) {
  sqlite3* db = nullptr;
  QString out;
  if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// Every file and folder under `root` with its bytes.
inline std::map<QString, QByteArray> snapshot(const QString& root) {
  std::map<QString, QByteArray> out;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    out[path] = it.fileInfo().isFile() ? readAll(path) : QByteArray("<dir>");
  }
  return out;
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

// A small file system mounted over `dir` while the object lives, to bring a
// disk to full. Mounting needs the right to (root, as on the test machines);
// mounted() tells whether it happened, for the test to skip otherwise.
class SmallDisk {
 public:
  SmallDisk(const QString& dir, int megabytes) : dir_(dir) {
    mounted_ = QProcess::execute("mount", {"-t", "tmpfs", "-o",
                                           QStringLiteral("size=%1m").arg(megabytes), "tmpfs",
                                           dir}) == 0;
  }
  ~SmallDisk() {
    if (mounted_) QProcess::execute("umount", {"-l", dir_});
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  // Fills the disk until at most `leave` bytes are free; empty() gives the
  // room back.
  void fill(qint64 leave) {
    QFile filler(dir_ + "/.filler");
    if (!filler.open(QIODevice::Append)) return;
    const QByteArray block(4096, 'f');
    while (QStorageInfo(dir_).bytesAvailable() > leave)
      if (filler.write(block) != block.size() || !filler.flush()) break;
  }
  void empty() { QFile::remove(dir_ + "/.filler"); }

 private:
  QString dir_;
  bool mounted_ = false;
};

}  // namespace vdl::test
