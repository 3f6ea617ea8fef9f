#pragma once
// Backup of a database into a zip archive beside its files, and restore of
// such an archive into the database directory. The work only: the commands
// that ask the questions and show the messages stand above.
#include <QString>
#include <QStringList>

namespace vdl {

struct ZipSettings;
class LongWork;

// What an archive operation shows as it goes: a phase for each file it
// packs or unpacks (the file's bare name; its bytes are the steps), and
// over the whole archive these counters. A stop asked for before the
// files are in place changes nothing.
namespace archive_counter {
inline constexpr char file[] = "file";    // 1-based number of the file
inline constexpr char files[] = "files";  // files in the archive
inline constexpr char bytes[] = "bytes";  // bytes done, of all files
inline constexpr char total[] = "total";  // bytes of all files
// While a team database's tables travel to or from its server, the rows
// of the current table done so far, beside `file` of `files` tables; -1
// once the files themselves are at work.
inline constexpr char rows[] = "rows";
}  // namespace archive_counter

// The archive of database `name` in `dir`.
QString BackupArchivePath(const QString& dir, const QString& name);

struct BackupOutcome {
  enum Result {
    Done,
    MissingFile,
    UnsettledJournal,
    DiskFull,
    WriteFailed,
    Cancelled,
    ServerFailed,  // a team database's server did not give a table
  } result = WriteFailed;
  QString file;       // the file the problem is about
  QString reason;     // with ServerFailed, the server's own words
  int processed = 0;  // files that went into the archive
  bool done() const { return result == Done; }
};

// Packs the fifteen files of database `name` in `dir` into its archive. The
// archive is written aside, flushed to disk and only then put in place of
// the previous one, which stays as it was on any failure. A team database
// gives the same fifteen files: its tables are copied from the server into
// fresh table files, the other files are the templates, so that the
// archive restores into a database of either kind.
BackupOutcome BackupDatabaseFiles(const QString& dir, const QString& name,
                                  const ZipSettings& settings, LongWork& work);
BackupOutcome BackupDatabaseFiles(const QString& dir, const QString& name,
                                  const ZipSettings& settings);

// Why an archive is not restored.
enum class ArchiveProblem {
  None,
  Unreadable,   // not a zip archive, or damaged
  Foreign,      // an entry that is not a file of the database's set
  NotOneSet,    // not exactly the fifteen files of one database
  NotAFile,     // a folder, link or device entry
  BadName,      // the database's name cannot be used here
  TooLarge,     // expands past a sane multiple of the archive's size
  NoSpace,      // more than the free space of the database directory
  Damaged,      // an entry does not come out whole
  NotATable,    // a table file that is not a sound table of its kind
  WriteFailed,  // the files could not be written or moved into place
};

struct ArchiveContents {
  ArchiveProblem problem = ArchiveProblem::Unreadable;
  QString entry;         // the entry the problem is about
  QString databaseName;  // the database the archive holds
  qint64 size = 0;       // declared size of the files once unpacked
  bool ok() const { return problem == ArchiveProblem::None; }
};

// Reads an archive's directory and says which database it holds, or why it
// holds no single database. Changes nothing.
ArchiveContents ReadArchiveContents(const QString& archivePath, const QString& targetDir);

// How a table file differs from the table the program creates.
struct TableShape {
  enum Problem {
    Ours,
    Unsound,       // not a readable, consistent table file
    WrongColumns,  // the table's columns are not the program's
    ExtraTable,    // another table besides the program's
    Trigger,       // a trigger, which would run on the program's writes
    View,
    ForeignIndex,  // an index the program does not make (on an expression, unique…)
  } problem = Ours;
  QString name;  // the table, trigger, view or index at fault
};
struct TableLayout;
TableShape checkTableShape(const QString& file, const TableLayout& expected);

struct RestoreOutcome {
  ArchiveProblem problem = ArchiveProblem::WriteFailed;
  TableShape shape;  // with NotATable, what is wrong with the table
  QString entry;
  QString databaseName;
  int processed = 0;
  bool inUse = false;      // another copy has the database open; nothing was changed
  bool cancelled = false;  // stopped before the swap; nothing was changed
  // Over a team database: the server refused or could not be reached;
  // nothing was changed there.
  QString serverMessage, serverState;
  bool done() const {
    return !inUse && !cancelled && serverMessage.isEmpty() && problem == ArchiveProblem::None;
  }
};

// Restores the database an archive holds into `targetDir`: the files are
// unpacked into a scratch folder there, each table is checked, and only then
// do the fifteen files replace the database of that name (with any journal
// of the replaced tables). A kill during the swap is finished at the next
// start by RecoverInterruptedRestores. When the database of that name is a
// team database, the checked tables are loaded into a new schema on its
// server, which takes the old one's place in the same server transaction:
// the marker stays, and nothing changes unless everything does.
RestoreOutcome RestoreArchive(const QString& archivePath, const QString& targetDir,
                              LongWork& work);
RestoreOutcome RestoreArchive(const QString& archivePath, const QString& targetDir);

// Finishes or discards what an interrupted restore or destroy left in `dir`.
void RecoverInterruptedWork(const QString& dir);

// Writes an archive at `archivePath` holding `files` under their bare names,
// compressed as `settings` says, and returns how many files went in (0 when
// the archive could not be written or the work was stopped). A file that
// cannot be read is left out.
int addToArchive(const QString& archivePath, const QStringList& files, const ZipSettings& settings,
                 LongWork& work, int* systemError = nullptr);
int addToArchive(const QString& archivePath, const QStringList& files, const ZipSettings& settings);

}  // namespace vdl
