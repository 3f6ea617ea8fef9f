#pragma once
// Backup of the open database into a zip archive beside its files, and
// restore of such an archive into the database directory.
#include <QString>
#include <QStringList>

class QWidget;

namespace vdl {

struct ZipSettings;

// What the two commands need from the main window.
struct BackupContext {
  QString databaseDirectory;  // DatabaseDirectory
  bool french = false;        // Language == 'F'
  QWidget* parent = nullptr;  // owner of the archive picker
};

// Packs the fifteen files of the open database (DatabaseName) into
// databaseDirectory + DatabaseName + ".zip".
void BackupDatabase(const BackupContext& context);

// Lets the user pick an archive and unpacks it into databaseDirectory.
void RestoreDatabase(const BackupContext& context);

// A backup is complete when it holds this many files.
inline constexpr int kBackupFileCount = 15;

// The suffixes of a database's files in the order they go into the archive.
const QStringList& backupSuffixes();

// Writes an archive at `archivePath` holding `files` under their bare names,
// compressed as `settings` says, and returns how many files went in (0 when
// the archive could not be written). A file that cannot be read is left out.
int addToArchive(const QString& archivePath, const QStringList& files, const ZipSettings& settings);

// Extracts every entry of an archive into `targetDir` and returns how many
// came out. All or nothing: returns 0 when the archive cannot be read, when
// an entry's name is not a bare file name, or when an entry does not come out
// whole; files already written are then removed again.
int extractArchive(const QString& archivePath, const QString& targetDir);

}  // namespace vdl
