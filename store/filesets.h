#pragma once
// The fifteen files of a database, the templates they are made from, and
// the operations on whole file sets. Every command that creates, moves,
// copies, archives or deletes a database goes through this one list.
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace vdl {

struct FileSetEntry {
  const char* suffix;  // appended to the database name
  const char* templ;   // template file in the program directory
  int table;           // TableId of the table file, -1 for index, memo, marker
  int archiveOrder;    // position of the file in a backup archive
};

inline constexpr int kDatabaseFileCount = 15;

// In creation order.
const std::array<FileSetEntry, kDatabaseFileCount>& databaseFileSet();
// The suffixes in the order the files go into a backup archive.
QStringList archiveSuffixes();
// The suffixes in the order Rename and Destroy name the files.
QStringList renameSuffixes();
QStringList destroySuffixes();
// True when `suffix` names a table file (".db"), which may have a journal.
bool isTableSuffix(const QString& suffix);
// The rollback journal SQLite keeps beside a table file during a write.
QString journalOf(const QString& tableFile);

// Why a database name cannot be used; None when it can.
// The most bytes a file of a database adds to its name (see checkDatabaseName).
inline constexpr int kLongestSuffix = 16;
enum class NameProblem { None, Empty, Dots, Separator, Control, TooLong };
NameProblem checkDatabaseName(const QString& name);

// Brings a table file to a consistent state: a journal left by a crash is
// rolled back (the table is opened once), a journal without its table is
// removed. False when a journal stays (another program is writing).
bool settleJournal(const QString& tableFile);

// Copies the fifteen templates of ProgramDirectory to DatabaseDirectory +
// name + suffix, never overwriting. All or nothing: when one file cannot be
// made, those made before it go again. A journal left without its table
// under a new table's name is removed first, so that it cannot be played
// back into the fresh table.
struct CreateOutcome {
  enum Problem { None, NameUsed, DiskFull, WriteFailed } problem = None;
  QString file;                                  // the file the problem is about
  std::array<bool, kDatabaseFileCount> created{};  // in creation order
  bool done() const { return problem == None; }
};
CreateOutcome CreateDatabaseFiles(const QString& name);
// The outcome of a write in `dir` that failed before any file was made.
CreateOutcome CannotWriteIn(const QString& dir);

// What a server answered when it refused a team database's rename or
// destroy: its own message and SQLSTATE.
struct ServerRefusal {
  QString message;
  QString sqlState;
  bool any() const { return !message.isEmpty(); }
};

// Rename: the marker `markerPath` and its fourteen files become `newName`'s
// in `targetDir`. All or nothing: every source and target is checked and
// every journal settled before anything moves; a failed move puts back what
// was moved. A team database's marker names only itself, and its schema is
// renamed on the server with it.
struct RenameOutcome {
  QStringList oldNames, newNames;  // marker first, then the rename order
  std::vector<int> failed;         // indexes into the lists
  bool inUse = false;              // another copy has the database open; nothing moved
  ServerRefusal refusal;           // the server refused; nothing changed
  bool done() const { return !inUse && failed.empty() && !refusal.any(); }
};
RenameOutcome RenameDatabaseFiles(const QString& markerPath, const QString& newName,
                                  const QString& targetDir);

// Destroy: removes the marker, the fourteen files beside it and their
// journals. Refused unless `markerPath` names a marker file (".vdl"). All
// or nothing: the files are first moved into a scratch folder together. A
// team database's schema is dropped on the server, then its marker goes.
struct DestroyOutcome {
  bool notAMarker = false;
  bool inUse = false;  // another copy has the database open; nothing was removed
  QStringList left;    // files that could not be removed; nothing was
  ServerRefusal refusal;  // the server refused; nothing was removed
  bool done() const { return !notAMarker && !inUse && left.isEmpty() && !refusal.any(); }
};
DestroyOutcome DestroyDatabaseFiles(const QString& markerPath);
// The scratch folder of a destroy, and the file in it that says all the
// files are in and they go: a kill before it puts them back, after it
// removes them (RecoverInterruptedWork).
inline constexpr const char* kDestroyPrefix = ".destroy-";
inline constexpr const char* kDestroyDecided = "destroyed";

// The site is written into a folder of this prefix beside the database
// files, then exchanged with the site's folder; without an exchange the old
// site waits under the scratch name plus the suffix until the new one is in.
inline constexpr const char* kSiteFolder = "html";
inline constexpr const char* kSiteScratchPrefix = ".html-";
inline constexpr const char* kSiteAsideSuffix = "-old";

// The folder beside the database files where a rename keeps its plan (the
// old and new name of each file) while the files move.
inline constexpr const char* kRenamePrefix = ".rename-";
inline constexpr const char* kPlanName = "plan";
// Finishes each rename in `dir` that a kill interrupted, or undoes it when
// it cannot be finished: the database is whole under one name.
void RecoverInterruptedRenames(const QString& dir);

// Work that leaves folders to finish at the next start (rename, destroy,
// restore, backup, import, site) holds this on its database folder, shared;
// the start of another copy of the program recovers that folder only when
// it can hold it alone, so that it never takes another copy's work in
// progress for work a kill interrupted.
class FolderWork {
 public:
  enum Mode { Shared, AloneOrNot };
  explicit FolderWork(const QString& dir, Mode mode = Shared);
  ~FolderWork();
  FolderWork(const FolderWork&) = delete;
  FolderWork& operator=(const FolderWork&) = delete;
  // False in AloneOrNot mode when another copy is at work there.
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// A copy of the program holds the marker of the database it has open,
// shared, from its open to its close; rename, destroy and restore over it
// hold the marker alone while they work. The lock never waits, and it dies
// with the process that holds it, so a killed copy blocks nobody.
class DatabaseLock {
 public:
  enum Mode { Shared, Alone };
  DatabaseLock(const QString& markerPath, Mode mode);
  ~DatabaseLock();
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;
  // True when another copy holds the marker in a way that excludes `mode`:
  // the database is open there (for Alone), or being renamed, destroyed or
  // restored there (for Shared). A marker that cannot be opened is not busy.
  bool busy() const { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};
// What Rename, Destroy and Restore tell when another copy has the database
// `markerPath` open.
QString DatabaseInUseText(const QString& markerPath);

// A database being filled by an import is marked, before its files are
// made, by a folder beside them naming it; the mark goes when the import
// ends, however it ends. A mark left by a kill tells the next start that
// the database holds only part of its workbook.
inline constexpr const char* kImportPrefix = ".import-";
class ImportMark {
 public:
  ImportMark(const QString& dir, const QString& name);
  ~ImportMark();
  ImportMark(const ImportMark&) = delete;
  ImportMark& operator=(const ImportMark&) = delete;
  bool ok() const { return !folder_.isEmpty(); }

 private:
  FolderWork work_;
  QString folder_;
};
// The databases in `dir` whose import a kill interrupted.
QStringList InterruptedImports(const QString& dir);
// Drops the mark of an interrupted import once the user has decided.
void ForgetInterruptedImport(const QString& dir, const QString& name);

// A list of lines closed by "end", flushed to disk with its folder: read
// back empty unless it was written whole.
bool writeClosedList(const QString& path, const QStringList& lines);
QStringList readClosedList(const QString& path);
// Removes a folder of interrupted work, `keyFile` last: the file whose
// presence decides what a later start does with the rest.
void removePlanFolder(const QString& folder, const QString& keyFile);

// Flushes a file's bytes, or a folder's entries, to the disk.
bool syncFile(const QString& path);
bool syncFolder(const QString& dir);

// Writes the fifteen template files into `dir`.
void writeTemplates(const QString& dir);

// Writes a fresh 300-byte configuration file with `language` at offset 40
// and an empty directory field.
void writeDefaultConfig(const QString& path, char language);

}  // namespace vdl
