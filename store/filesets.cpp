#include "store/filesets.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/settings.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/server_databases.h"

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
  // Room for the longest name the program gives a file of the database: the
  // backup's archive while it is written, "name.zip.part.XXXXXX".
  if (QFile::encodeName(name).size() + kLongestSuffix > 255) return NameProblem::TooLong;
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

CreateOutcome CannotWriteIn(const QString& dir) {
  CreateOutcome out;
  out.file = dir;
  const qint64 free = QStorageInfo(dir).bytesAvailable();
  // A template is a few kilobytes: a disk with less than a megabyte left is
  // what stopped the copy.
  out.problem = free >= 0 && free < (qint64(1) << 20) ? CreateOutcome::DiskFull
                                                      : CreateOutcome::WriteFailed;
  return out;
}

CreateOutcome CreateDatabaseFiles(const QString& name) {
  CreateOutcome out;
  const auto& set = databaseFileSet();
  const QString dir = withSeparator(DatabaseDirectory);
  const QString base = dir + name;
  bool failed = false;
  for (size_t i = 0; i < set.size() && !failed; ++i) {
    const QString suffix = QLatin1String(set[i].suffix);
    const QString target = base + suffix;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
      out.problem = CreateOutcome::NameUsed;
      out.file = target;
      failed = true;
      break;
    }
    // A journal without its table, left by a crash or an older program,
    // would be played back into the new table.
    if (isTableSuffix(suffix) && QFileInfo::exists(journalOf(target)) &&
        !QFile::remove(journalOf(target))) {
      out.problem = CreateOutcome::NameUsed;
      out.file = journalOf(target);
      failed = true;
      break;
    }
    // QFile::copy refuses an existing target, as the set must never overwrite.
    out.created[i] = QFile::copy(ProgramDirectory + QLatin1String(set[i].templ), target);
    if (out.created[i]) {
      QFile(target).setPermissions(QFile(target).permissions() | QFile::WriteOwner);
      out.created[i] = syncFile(target);
    }
    if (!out.created[i]) {
      if (QFileInfo::exists(target)) {
        out.problem = CreateOutcome::NameUsed;
        out.file = target;
      } else {
        out.problem = CannotWriteIn(dir).problem;
        out.file = target;
      }
      failed = true;
    }
  }
  // All or nothing: what this call made goes again.
  if (failed)
    for (size_t i = 0; i < set.size(); ++i)
      if (out.created[i]) {
        QFile::remove(base + QLatin1String(set[i].suffix));
        out.created[i] = false;
      }
  syncFolder(dir);
  return out;
}

namespace {
// A team database is its marker here and its schema on the server.
RenameOutcome renameTeamDatabase(const QString& markerPath, const ServerPlace& place,
                                 const QString& newName, const QString& newMarker) {
  RenameOutcome out;
  out.oldNames << markerPath;
  out.newNames << newMarker;
  const DatabaseLock alone(markerPath, DatabaseLock::Alone);
  if (alone.busy()) {
    out.inUse = true;
    return out;
  }
  const QFileInfo to(newMarker);
  const bool free =
      !newMarker.isEmpty() && QFileInfo(markerPath).isFile() && !to.exists() && !to.isSymLink();
  if (!free || (!RenameServerDatabase(markerPath, place, newName, newMarker, &out.refusal) &&
                !out.refusal.any()))
    out.failed.push_back(0);
  return out;
}
}  // namespace

RenameOutcome RenameDatabaseFiles(const QString& markerPath, const QString& newName,
                                  const QString& targetDir) {
  RenameOutcome out;
  const QString oldBase = markerPath.left(std::max<qsizetype>(0, markerPath.size() - 4));
  const bool named = !newName.isEmpty() && checkDatabaseName(newName) == NameProblem::None;
  const QString newBase = withSeparator(targetDir) + newName;
  if (const std::optional<ServerPlace> place = ReadServerMarker(markerPath))
    return renameTeamDatabase(markerPath, *place, newName, named ? newBase + ".vdl" : QString());
  out.oldNames << markerPath;
  out.newNames << (named ? newBase + ".vdl" : QString());
  for (const QString& s : renameSuffixes()) {
    out.oldNames << oldBase + s;
    out.newNames << (named ? newBase + s : QString());
  }
  const int n = int(out.oldNames.size());

  // Held to the end: the marker's lock moves with it to the new name.
  const DatabaseLock alone(markerPath, DatabaseLock::Alone);
  if (alone.busy()) {
    out.inUse = true;
    return out;
  }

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

  FolderWork work(targetDir);
  // The plan goes to disk before the first move: a kill from there on is
  // finished or undone at the next start (RecoverInterruptedRenames).
  QTemporaryDir plan(withSeparator(targetDir) + QLatin1String(kRenamePrefix) + QStringLiteral("XXXXXX"));
  QStringList lines;
  for (int i = 0; i < n; ++i) lines << out.oldNames[i] << out.newNames[i];
  if (!plan.isValid() || !writeClosedList(plan.filePath(QLatin1String(kPlanName)), lines)) {
    out.failed.push_back(0);
    return out;
  }

  std::vector<int> moved;
  for (int i = 0; i < n; ++i) {
    if (!QFile::rename(out.oldNames[i], out.newNames[i])) {
      out.failed.push_back(i);
      for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        QFile::rename(out.newNames[*it], out.oldNames[*it]);
      break;
    }
    moved.push_back(i);
  }
  syncFolder(withSeparator(targetDir));
  syncFolder(QFileInfo(markerPath).absolutePath());
  // Done or undone: the plan has nothing left to say.
  removePlanFolder(plan.path(), QLatin1String(kPlanName));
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
  const DatabaseLock alone(markerPath, DatabaseLock::Alone);
  if (alone.busy()) {
    out.inUse = true;
    return out;
  }
  if (const std::optional<ServerPlace> place = ReadServerMarker(markerPath)) {
    if (!DestroyServerDatabase(markerPath, *place, &out.refusal) && !out.refusal.any())
      out.left << markerPath;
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
  FolderWork work(folder);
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
  syncFile(decided.fileName());
  syncFolder(scratch.path());
  // Gone from the database's names; the scratch folder goes with them, the
  // decision last, so that a kill in between cannot bring any file back.
  scratch.setAutoRemove(false);
  removePlanFolder(scratch.path(), QLatin1String(kDestroyDecided));
  return out;
}

namespace {
// Two names of one file (hard links).
bool sameFile(const QString& a, const QString& b) {
#ifdef Q_OS_UNIX
  struct stat sa, sb;
  return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
         ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
#else
  Q_UNUSED(a);
  Q_UNUSED(b);
  return false;
#endif
}
}  // namespace

bool writeClosedList(const QString& path, const QStringList& lines) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  const QByteArray text = (lines.join('\n') + QStringLiteral("\nend\n")).toUtf8();
  const bool ok = f.write(text) == text.size() && f.flush();
  f.close();
  return ok && f.error() == QFileDevice::NoError && syncFile(path) &&
         syncFolder(QFileInfo(path).absolutePath());
}

QStringList readClosedList(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
  // "end" and the empty piece after its newline: a list cut short by a kill
  // is no list.
  if (lines.size() < 2 || lines.last() != QString() || lines[lines.size() - 2] != QLatin1String("end"))
    return {};
  lines.resize(lines.size() - 2);
  return lines;
}

void removePlanFolder(const QString& folder, const QString& keyFile) {
  const QString root = withSeparator(folder);
  for (const QString& f : QDir(root).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (f != keyFile) QFile::remove(root + f);
  syncFolder(root);
  QFile::remove(root + keyFile);
  QDir().rmdir(root);
}

FolderWork::FolderWork(const QString& dir, Mode mode) {
#ifdef Q_OS_UNIX
  // The lock is on the folder itself: no file of ours is left in it.
  fd_ = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    // A folder that cannot be opened has no work of ours to recover.
    held_ = mode == Shared;
    return;
  }
  held_ = ::flock(fd_, mode == Shared ? LOCK_SH : LOCK_EX | LOCK_NB) == 0;
#else
  Q_UNUSED(dir);
  Q_UNUSED(mode);
  held_ = true;
#endif
}

FolderWork::~FolderWork() {
#ifdef Q_OS_UNIX
  if (fd_ >= 0) ::close(fd_);  // releases the lock
#endif
}

DatabaseLock::DatabaseLock(const QString& markerPath, Mode mode) {
#ifdef Q_OS_UNIX
  const QByteArray path = QFile::encodeName(markerPath);
  // A restore puts a new marker in place of the old one: a lock won on the
  // old file after that guards nothing, so the file locked must still be
  // the one the name gives.
  for (int attempt = 0; attempt < 3; ++attempt) {
    fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (::flock(fd_, (mode == Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
      busy_ = errno == EWOULDBLOCK;
      ::close(fd_);
      fd_ = -1;
      return;
    }
    struct stat held, named;
    if (::fstat(fd_, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      return;
    ::close(fd_);
    fd_ = -1;
  }
#else
  Q_UNUSED(markerPath);
  Q_UNUSED(mode);
#endif
}

DatabaseLock::~DatabaseLock() {
#ifdef Q_OS_UNIX
  if (fd_ >= 0) ::close(fd_);  // releases the lock
#endif
}

QString DatabaseInUseText(const QString& markerPath) {
  return L("The database :\n" + markerPath +
               "\nis open in another copy of the program.\nClose it there, then try again.\n"
               "Nothing was changed.",
           "La base de données :\n" + markerPath +
               "\nest ouverte dans une autre copie du programme.\nFermez-la dans l'autre copie, "
               "puis recommencez.\nRien n'a été modifié.");
}

ImportMark::ImportMark(const QString& dir, const QString& name) : work_(dir) {
  QTemporaryDir mark(withSeparator(dir) + QLatin1String(kImportPrefix) + QStringLiteral("XXXXXX"));
  if (!mark.isValid() || !writeClosedList(mark.filePath(QLatin1String(kPlanName)), {name})) return;
  mark.setAutoRemove(false);
  folder_ = mark.path();
}

ImportMark::~ImportMark() {
  if (!folder_.isEmpty()) removePlanFolder(folder_, QLatin1String(kPlanName));
}

namespace {
// The mark folders in `dir`, with the database each names (empty for a
// mark cut short, written before any file of the database).
std::vector<std::pair<QString, QString>> importMarks(const QString& dir) {
  std::vector<std::pair<QString, QString>> out;
  for (const QString& folder : QDir(dir).entryList({QLatin1String(kImportPrefix) + "*"},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QStringList lines = readClosedList(dir + folder + '/' + kPlanName);
    out.emplace_back(dir + folder, lines.size() == 1 ? lines[0] : QString());
  }
  return out;
}
}  // namespace

QStringList InterruptedImports(const QString& dirText) {
  const QString dir = withSeparator(dirText);
  QStringList names;
  if (dir.isEmpty()) return names;
  // An import of another copy, still running, is not interrupted.
  const FolderWork alone(dir, FolderWork::AloneOrNot);
  if (!alone.held()) return names;
  for (const auto& [folder, name] : importMarks(dir)) {
    if (name.isEmpty() || !QFileInfo::exists(dir + name + QStringLiteral(".vdl")))
      removePlanFolder(folder, QLatin1String(kPlanName));  // nothing of it to tell about
    else if (!names.contains(name))
      names << name;
  }
  return names;
}

void ForgetInterruptedImport(const QString& dirText, const QString& name) {
  const QString dir = withSeparator(dirText);
  for (const auto& [folder, named] : importMarks(dir))
    if (named == name) removePlanFolder(folder, QLatin1String(kPlanName));
}

void RecoverInterruptedRenames(const QString& dirText) {
  const QString dir = withSeparator(dirText);
  if (dir.isEmpty()) return;
  for (const QString& folder : QDir(dir).entryList({QLatin1String(kRenamePrefix) + "*"},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QString root = dir + folder + '/';
    const QStringList lines = readClosedList(root + kPlanName);
    if (!lines.isEmpty() && lines.size() % 2 == 0) {
      // A move made as a link and an unlink, killed in between, leaves the
      // file under both names: it stands under one once the old link goes.
      for (qsizetype i = 0; i < lines.size(); i += 2)
        if (sameFile(lines[i], lines[i + 1])) QFile::remove(lines[i]);
      // Finished when every file stands under exactly one of its names;
      // otherwise whatever moved goes back.
      bool forward = true;
      for (qsizetype i = 0; i < lines.size(); i += 2)
        if (QFileInfo::exists(lines[i]) == QFileInfo::exists(lines[i + 1])) forward = false;
      for (qsizetype i = 0; i < lines.size(); i += 2) {
        const QString& from = forward ? lines[i] : lines[i + 1];
        const QString& to = forward ? lines[i + 1] : lines[i];
        if (QFileInfo::exists(from) && !QFileInfo::exists(to)) QFile::rename(from, to);
      }
      for (qsizetype i = 0; i < lines.size(); i += 2) {
        syncFolder(QFileInfo(lines[i]).absolutePath());
        syncFolder(QFileInfo(lines[i + 1]).absolutePath());
      }
    }
    // A plan cut short was written before anything moved.
    removePlanFolder(root, QLatin1String(kPlanName));
  }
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
