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
enum class NameProblem { None, Empty, Dots, Separator, Control, TooLong };
NameProblem checkDatabaseName(const QString& name);

// Brings a table file to a consistent state: a journal left by a crash is
// rolled back (the table is opened once), a journal without its table is
// removed. False when a journal stays (another program is writing).
bool settleJournal(const QString& tableFile);

// Copies the fifteen templates of ProgramDirectory to DatabaseDirectory +
// name + suffix, never overwriting; one flag per file, in creation order.
// A journal left without its table under a new table's name is removed
// first, so that it cannot be played back into the fresh table.
std::array<bool, kDatabaseFileCount> CreateDatabaseFiles(const QString& name);

// Rename: the marker `markerPath` and its fourteen files become `newName`'s
// in `targetDir`. All or nothing: every source and target is checked and
// every journal settled before anything moves; a failed move puts back what
// was moved.
struct RenameOutcome {
  QStringList oldNames, newNames;  // marker first, then the rename order
  std::vector<int> failed;         // indexes into the lists
  bool done() const { return failed.empty(); }
};
RenameOutcome RenameDatabaseFiles(const QString& markerPath, const QString& newName,
                                  const QString& targetDir);

// Destroy: removes the marker, the fourteen files beside it and their
// journals. Refused unless `markerPath` names a marker file (".vdl"). All
// or nothing: the files are first moved into a scratch folder together.
struct DestroyOutcome {
  bool notAMarker = false;
  QStringList left;  // files that could not be removed; nothing was
  bool done() const { return !notAMarker && left.isEmpty(); }
};
DestroyOutcome DestroyDatabaseFiles(const QString& markerPath);
// The scratch folder of a destroy, and the file in it that says all the
// files are in and they go: a kill before it puts them back, after it
// removes them (RecoverInterruptedWork).
inline constexpr const char* kDestroyPrefix = ".destroy-";
inline constexpr const char* kDestroyDecided = "destroyed";

// Flushes a file's bytes, or a folder's entries, to the disk.
bool syncFile(const QString& path);
bool syncFolder(const QString& dir);

// Writes the fifteen template files into `dir`.
void writeTemplates(const QString& dir);

// Writes a fresh 300-byte configuration file with `language` at offset 40
// and an empty directory field.
void writeDefaultConfig(const QString& path, char language);

}  // namespace vdl
