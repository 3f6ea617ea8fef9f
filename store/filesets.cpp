#include "store/filesets.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/settings.h"
#include "store/engine.h"
#include "store/schema.h"

namespace vdl {

const std::array<FileSetEntry, kDatabaseFileCount>& databaseFileSet() {
  static const std::array<FileSetEntry, kDatabaseFileCount> set = {{
      {".vdl", "VDL.ref", -1, 0},
      {"_F.db", "FAMILIES_DB.ref", Families, 2},
      {"_F.px", "FAMILIES_PX.ref", -1, 11},
      {"_F.mb", "FAMILIES_MB.ref", -1, 8},
      {"_P.db", "PERSONS_DB.ref", Persons, 4},
      {"_P.px", "PERSONS_PX.ref", -1, 12},
      {"_P.mb", "PERSONS_MB.ref", -1, 9},
      {"_E.db", "EVENTS_DB.ref", Events, 1},
      {"_E.mb", "EVENTS_MB.ref", -1, 7},
      {"_M.db", "MULTIMED_DB.ref", Multimedia, 3},
      {"_S.db", "SOURCE_DB.ref", Sources, 6},
      {"_S.mb", "SOURCE_MB.ref", -1, 10},
      {"_S.px", "SOURCE_PX.ref", -1, 14},
      {"_R.db", "REPOSIT_DB.ref", Repositories, 5},
      {"_R.px", "REPOSIT_PX.ref", -1, 13},
  }};
  return set;
}

QStringList archiveSuffixes() {
  QStringList out(kDatabaseFileCount);
  for (const auto& e : databaseFileSet()) out[e.archiveOrder] = QLatin1String(e.suffix);
  return out;
}

namespace {
// The order in which Rename and Destroy name the files, by position in the
// creation list.
QStringList suffixesInOrder(std::initializer_list<int> order) {
  QStringList out;
  for (int i : order) out << QLatin1String(databaseFileSet()[size_t(i)].suffix);
  return out;
}
}  // namespace

QStringList renameSuffixes() {
  // _F.db _P.db _E.db _M.db _S.db _R.db _F.px _P.px _S.px _R.px _F.mb _P.mb _E.mb _S.mb
  return suffixesInOrder({1, 4, 7, 9, 10, 13, 2, 5, 12, 14, 3, 6, 8, 11});
}

QStringList destroySuffixes() {
  // _P.db _P.mb _P.px _E.db _E.mb _F.db _F.mb _F.px _M.db _S.db _S.mb _S.px _R.db _R.px
  return suffixesInOrder({4, 6, 5, 7, 8, 1, 3, 2, 9, 10, 11, 12, 13, 14});
}

bool isTableSuffix(const QString& suffix) { return suffix.endsWith(QLatin1String(".db")); }

QString journalOf(const QString& tableFile) { return tableFile + QStringLiteral("-journal"); }

NameProblem checkDatabaseName(const QString& name) {
  if (name.isEmpty()) return NameProblem::Empty;
  if (name == QLatin1String(".") || name == QLatin1String("..")) return NameProblem::Dots;
  if (name.contains('/') || name.contains('\\')) return NameProblem::Separator;
  for (const QChar c : name) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return NameProblem::Control;
#ifdef Q_OS_WIN
    if (QStringLiteral("<>:\"|?*").contains(c)) return NameProblem::Control;
#endif
  }
  // The longest name of the set is a table's journal: "_P.db-journal".
  if (QFile::encodeName(name).size() + 13 > 255) return NameProblem::TooLong;
  return NameProblem::None;
}

bool settleJournal(const QString& tableFile) {
  const QString journal = journalOf(tableFile);
  if (!QFileInfo::exists(journal)) return true;
  if (!QFileInfo::exists(tableFile)) return QFile::remove(journal);
  // Opening and reading the table plays a hot journal back, or removes one
  // that holds nothing; either way the table is what its last commit left.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(tableFile).constData(), &db, SQLITE_OPEN_READWRITE,
                      nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  if (!QFileInfo::exists(journal)) return true;
  // A journal with nothing to play back is not part of the table.
  if (QFileInfo(journal).size() == 0) return QFile::remove(journal);
  return false;
}

std::array<bool, kDatabaseFileCount> CreateDatabaseFiles(const QString& name) {
  std::array<bool, kDatabaseFileCount> ok{};
  const auto& set = databaseFileSet();
  const QString base = withSeparator(DatabaseDirectory) + name;
  for (size_t i = 0; i < set.size(); ++i) {
    const QString suffix = QLatin1String(set[i].suffix);
    const QString target = base + suffix;
    // A journal without its table, left by a crash or an older program,
    // would be played back into the new table.
    if (isTableSuffix(suffix) && !QFileInfo::exists(target) &&
        QFileInfo::exists(journalOf(target)) && !QFile::remove(journalOf(target))) {
      ok[i] = false;
      continue;
    }
    // QFile::copy refuses an existing target, as the set must never overwrite.
    ok[i] = QFile::copy(ProgramDirectory + QLatin1String(set[i].templ), target);
    if (ok[i]) {
      QFile(target).setPermissions(QFile(target).permissions() | QFile::WriteOwner);
      syncFile(target);
    }
  }
  syncFolder(withSeparator(DatabaseDirectory));
  return ok;
}

RenameOutcome RenameDatabaseFiles(const QString& markerPath, const QString& newName,
                                  const QString& targetDir) {
  RenameOutcome out;
  const QString oldBase = markerPath.left(std::max<qsizetype>(0, markerPath.size() - 4));
  const bool named = !newName.isEmpty() && checkDatabaseName(newName) == NameProblem::None;
  const QString newBase = withSeparator(targetDir) + newName;
  out.oldNames << markerPath;
  out.newNames << (named ? newBase + ".vdl" : QString());
  for (const QString& s : renameSuffixes()) {
    out.oldNames << oldBase + s;
    out.newNames << (named ? newBase + s : QString());
  }
  const int n = int(out.oldNames.size());

  // Everything is checked before anything moves.
  for (int i = 0; i < n; ++i) {
    const QString& from = out.oldNames[i];
    const QString& to = out.newNames[i];
    bool ok = !to.isEmpty() && QFileInfo(from).isFile() && !QFileInfo::exists(to) &&
              !QFileInfo(to).isSymLink() && QFileInfo(from).absoluteFilePath() != QFileInfo(to).absoluteFilePath();
    if (ok && from.endsWith(QLatin1String(".db"))) {
      // The table moves consistent and alone: its journal is settled, and no
      // stray journal waits under the new name.
      ok = settleJournal(from) && (!QFileInfo::exists(journalOf(to)) || settleJournal(to));
    }
    if (!ok) out.failed.push_back(i);
  }
  if (!out.failed.empty()) return out;

  std::vector<int> moved;
  for (int i = 0; i < n; ++i) {
    if (!QFile::rename(out.oldNames[i], out.newNames[i])) {
      out.failed.push_back(i);
      for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        QFile::rename(out.newNames[*it], out.oldNames[*it]);
      return out;
    }
    moved.push_back(i);
  }
  syncFolder(withSeparator(targetDir));
  syncFolder(QFileInfo(markerPath).absolutePath());
  return out;
}

DestroyOutcome DestroyDatabaseFiles(const QString& markerPath) {
  DestroyOutcome out;
  const QFileInfo marker(markerPath);
  if (!marker.fileName().endsWith(QLatin1String(".vdl"), Qt::CaseInsensitive) ||
      !marker.isFile()) {
    out.notAMarker = true;
    return out;
  }
  const QString folder = withSeparator(marker.absolutePath());
  const QString base = folder + marker.fileName().chopped(4);
  QStringList files{marker.absoluteFilePath()};
  for (const QString& s : destroySuffixes()) {
    files << base + s;
    if (isTableSuffix(s)) files << journalOf(base + s);
  }
  QStringList present;
  for (const QString& f : files)
    if (QFileInfo::exists(f) || QFileInfo(f).isSymLink()) present << f;

  // Moved aside together first: either all go, or all stay.
  QTemporaryDir scratch(folder + QLatin1String(kDestroyPrefix) + QStringLiteral("XXXXXX"));
  if (!scratch.isValid()) {
    out.left = present;
    return out;
  }
  std::vector<std::pair<QString, QString>> moved;
  for (const QString& f : present) {
    const QString to = scratch.filePath(QFileInfo(f).fileName());
    if (!QFile::rename(f, to)) {
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) QFile::rename(it->second, it->first);
      out.left = present;
      return out;
    }
    moved.emplace_back(f, to);
  }
  syncFolder(folder);
  QFile decided(scratch.filePath(QLatin1String(kDestroyDecided)));
  if (decided.open(QIODevice::WriteOnly)) decided.close();
  syncFolder(scratch.path());
  // Gone from the database's names; the scratch folder goes with them.
  scratch.remove();
  return out;
}

bool syncFile(const QString& path) {
#ifdef Q_OS_UNIX
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
#else
  QFile f(path);
  return f.open(QIODevice::ReadWrite) && f.flush();
#endif
}

bool syncFolder(const QString& dir) {
#ifdef Q_OS_UNIX
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
#else
  Q_UNUSED(dir);
  return true;
#endif
}

namespace {
void writeSmall(const QString& path, const QByteArray& content) {
  QFile f(path);
  // The flush is checked: a buffered write cut by a full disk says so only there.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size() ||
      !f.flush())
    throw EngineError(QStringLiteral("Cannot write %1").arg(path));
}
}  // namespace

void writeTemplates(const QString& dir) {
  QDir().mkpath(dir);
  const QString base = withSeparator(dir);
  for (const auto& e : databaseFileSet()) {
    const QString path = base + QLatin1String(e.templ);
    const QString suffix = QLatin1String(e.suffix);
    if (e.table >= 0) {
      createTableFile(path, layout(static_cast<TableId>(e.table)));
    } else if (suffix == ".vdl") {
      writeSmall(path, "Verdanthelion database\r\n");
    } else if (suffix.endsWith(".px")) {
      // Indexes live inside the table files; this file keeps the set's name.
      writeSmall(path, "Verdanthelion index (kept in the table file)\r\n");
    } else {
      writeSmall(path, "Verdanthelion memo (kept in the table file)\r\n");
    }
  }
}

void writeDefaultConfig(const QString& path, char language) {
  QByteArray bytes(300, '\0');
  bytes[40] = language;
  writeSmall(path, bytes);
}

}  // namespace vdl
