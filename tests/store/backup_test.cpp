// Backup and restore on real files: archives are read back by Python's
// zipfile and unzip, crafted archives are written by zipfile.
#include "store/backup.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "store/dataset.h"
#include "store/dm.h"
#include "store/session.h"
#include "tests/support/dialogs.h"
#include "tests/support/fixtures.h"

namespace vdl {
namespace {

using test::readAll;
using test::ScriptedDialogs;
using test::writeAll;

// Runs Debian's Python with a script and returns what it printed.
QString python(const char* script, const QStringList& args) {
  // Waits at most 30 seconds. The expectation fails if the script did not finish, crashed or
  // exited non-zero, with its error output attached. Standard output is returned in every case.
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), QStringList{"-c", QLatin1String(script)} + args);
  const bool done = p.waitForFinished(30000);
  EXPECT_TRUE(done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
      << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// One line per entry: name|compression method|1 when its compressed size is
// exactly that of zlib at level 9.
const char* const kInspect = R"(
import sys, zipfile, zlib
with zipfile.ZipFile(sys.argv[1]) as z:
    print('damaged:', z.testzip())
    for i in z.infolist():
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        best = len(c.compress(z.read(i)) + c.flush())
        print(i.filename, i.compress_type, int(i.compress_size == best), sep='|')
)";

// Writes an archive from name/file pairs.
const char* const kCraft = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    a = sys.argv[2:]
    for name, path in zip(a[0::2], a[1::2]):
        with open(path, 'rb') as f:
            z.writestr(name, f.read())
)";

// Flips one byte in the middle of an entry's compressed data.
const char* const kDamage = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    i = z.getinfo(sys.argv[2])
b = bytearray(open(sys.argv[1], 'rb').read())
o = i.header_offset
o += 30 + int.from_bytes(b[o+26:o+28], 'little') + int.from_bytes(b[o+28:o+30], 'little')
b[o + i.compress_size // 2] ^= 0xFF
open(sys.argv[1], 'wb').write(b)
)";

// Extracts every entry of the archive into the folder given second.
const char* const kExtract = R"(
import sys, zipfile
zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])
)";

// The database name joined with each backup suffix, in backupSuffixes() order. For example,
// "Apples" with "_P.db" gives "Apples_P.db".
QStringList namesOf(const QString& db) {
  QStringList out;
  for (const QString& s : backupSuffixes()) out << db + s;
  return out;
}

// Every file and folder under `root` with its bytes.
std::map<QString, QByteArray> snapshot(const QString& root) {
  // Keys are full paths. Folders map to "<dir>", so a folder added or left behind shows as a
  // difference even when empty. Hidden and system entries are included so journals and dotted
  // scratch folders count.
  std::map<QString, QByteArray> out;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    out[path] = it.fileInfo().isFile() ? readAll(path) : QByteArray("<dir>");
  }
  return out;
}

// Each test starts with the Apples database of 200 breeds in `bases`, its persons table open, and
// the global database state set as if the program had it open.
class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    // Both folder paths end in a separator, so file names are appended directly throughout.
    bases = withSeparator(root.path() + "/bases");
    elsewhere = withSeparator(root.path() + "/elsewhere");
    QDir().mkpath(bases);
    QDir().mkpath(elsewhere);
    // Restore may change the current folder; it is saved here and put back in TearDown.
    savedCwd = QDir::currentPath();
    // A data module is made only when none exists, and ownDm records that this fixture owns it, so
    // TearDown deletes only its own.
    if (!DM) {
      DM = new TDM;
      ownDm = true;
    }
    makeDatabase(bases, "Apples", 200);
    DatabaseName = "Apples";
    DatabaseTitle = "Apples";
    DatabaseIsOpen = true;
  }
  void TearDown() override {
    // The table is released before the data module is deleted and before the current folder is
    // restored.
    persons.reset();
    QDir::setCurrent(savedCwd);
    if (ownDm) {
      delete DM;
      DM = nullptr;
    }
    DatabaseName.clear();
    DatabaseTitle.clear();
    DatabaseIsOpen = false;
    seam::state().reset();
  }

  // A database from the installed templates with `breeds` breeds, its
  // breeds table left open as while the program works on it. The index and
  // memo files get contents of their own so that a mix-up shows.
  void makeDatabase(const QString& dir, const QString& name, int breeds) {
    // Every suffix not ending in ".db" is given its own text naming the file, so two index or memo
    // files swapped in an archive would compare unequal. Assigning a new table releases the one
    // held before.
    ASSERT_TRUE(test::makeDatabase(dir, name));
    for (const QString& s : backupSuffixes())
      if (!s.endsWith(".db")) writeAll(dir + name + s, ("kept for " + name + s).toUtf8());
    persons = std::make_unique<Table>("Table1");
    persons->setDatabaseName(dir);
    persons->setTableName(name + "_P");
    persons->open();
    addBreeds(breeds);
  }
  void addBreeds(int count) {
    // All rows go in one transaction. Each id continues from the current record count, so a second
    // call adds 201 to 250 after the first 200. For id 3 the given name is "Seedling 23757", the
    // surname "VDL-    3" (padded to five places), and the sex "S", since only multiples of 3 get
    // "S".
    Engine::instance().transaction([&] {
      for (int i = 0; i < count; ++i) {
        const int id = persons->recordCount() + 1;
        persons->append();
        persons->fieldByName("Person_id").setAsInteger(id);
        persons->fieldByName("Given").setAsString(QStringLiteral("Seedling %1").arg(id * 7919));
        persons->fieldByName("Surname").setAsString(QStringLiteral("VDL-%1").arg(id, 5, 10));
        persons->fieldByName("Sex").setAsString(id % 3 ? "H" : "S");
        persons->post();
      }
    });
  }

  // The bases folder as database directory, the language flag, and a null third member.
  BackupContext context(bool french = false) const { return {bases, french, nullptr}; }
  QString archive() const { return bases + "Apples.zip"; }
  // Keyed by bare file name, so the same database in two folders compares directly.
  std::map<QString, QByteArray> databaseFiles(const QString& dir, const QString& name) const {
    std::map<QString, QByteArray> out;
    for (const QString& f : namesOf(name)) out[f] = readAll(dir + f);
    return out;
  }
  void backupOnce() {
    ScriptedDialogs d;
    // When an archive already exists the first answer goes to the overwrite question and the
    // second to the done box.
    if (QFile::exists(archive())) d.answer(mbOK);
    d.answer(mbOK);
    BackupDatabase(context());
    ASSERT_EQ(d.lastMessage().kind, MsgKind::Information) << d.lastMessage().text.toStdString();
  }
  // Overwrites every file of the database with other bytes.
  void spoil(const QString& name) {
    // The persons table is closed before its files are overwritten, so the program does not hold
    // it open.
    persons->close();
    for (const QString& f : namesOf(name)) writeAll(bases + f, "spoilt " + f.toUtf8());
  }
  void craft(const QString& path, const QStringList& namesAndFiles) {
    // The arguments after the path alternate entry name and source file.
    python(kCraft, QStringList{path} + namesAndFiles);
    ASSERT_TRUE(QFile::exists(path));
  }

  QTemporaryDir root;
  QString bases, elsewhere, savedCwd;
  bool ownDm = false;
  std::unique_ptr<Table> persons;
};

// The error text for a failed restore, with %1 filled with the archive's path.
const QString kRestoreFailed =
    QStringLiteral("There was a problem while trying to restore the back-up\n\n\"%1.");

// ------------------------------------------------------------------ backup

TEST_F(BackupTest, ArchiveHoldsTheFifteenBareNamesInOrderAtLevelNine) {
  {
    // A first backup with no archive present asks nothing: a single information box.
    ScriptedDialogs d;
    d.answer(mbOK);
    BackupDatabase(context());
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
  }
  // The marker first, then .db, .mb and .px files, fifteen names with no folder part.
  const QStringList expected = {"Apples.vdl",  "Apples_E.db", "Apples_F.db", "Apples_M.db",
                                "Apples_P.db", "Apples_R.db", "Apples_S.db", "Apples_E.mb",
                                "Apples_F.mb", "Apples_P.mb", "Apples_S.mb", "Apples_F.px",
                                "Apples_P.px", "Apples_R.px", "Apples_S.px"};

  QStringList lines = python(kInspect, {archive()}).split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  // testzip returns None when every entry's CRC checks.
  EXPECT_EQ(lines.takeFirst(), "damaged: None");
  QStringList names;
  for (const QString& line : lines) {
    const QStringList f = line.split('|');
    ASSERT_EQ(f.size(), 3) << line.toStdString();
    names << f[0];
    // Method 8 is deflate in the zip format. The third field says the compressed size equals raw
    // zlib deflate at level 9 of the same data.
    EXPECT_EQ(f[1], "8") << f[0].toStdString() << " is not deflated";
    EXPECT_EQ(f[2], "1") << f[0].toStdString() << " is not compressed at level 9";
  }
  EXPECT_EQ(names, expected);

  QProcess unzip;
  unzip.start("unzip", {"-l", archive()});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  QStringList listed;
  // unzip -l rows have four columns: length, date, time, name. Only rows naming an Apples file are
  // kept, in listing order.
  for (const QString& line : QString::fromUtf8(unzip.readAllStandardOutput()).split('\n')) {
    const QStringList cols = line.simplified().split(' ');
    if (cols.size() == 4 && cols[3].startsWith("Apples")) listed << cols[3];
  }
  EXPECT_EQ(listed, expected);

  // What went in is what lies on disk, and nothing else was left beside it.
  python(kExtract, {archive(), elsewhere});
  EXPECT_EQ(databaseFiles(elsewhere, "Apples"), databaseFiles(bases, "Apples"));
  QStringList inBases =
      QDir(bases).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  // Sixteen entries: the fifteen database files and the archive.
  EXPECT_EQ(inBases.size(), 16) << inBases.join(' ').toStdString();
}

TEST_F(BackupTest, FilesWithStoredSuffixesAreNotCompressed) {
  // The upper-case ".ZIP" checks that the stored-suffix match ignores case. Only the .txt and .db
  // files must be deflated (8); the rest are stored (0).
  const QStringList files = {"photo.png", "old.ZIP", "notes.gz", "notes.txt", "table.db"};
  QStringList paths;
  for (const QString& f : files) {
    writeAll(elsewhere + f, QByteArray(4000, 'a'));
    paths << elsewhere + f;
  }
  // addToArchive returns 5, one for each file added.
  ASSERT_EQ(addToArchive(root.path() + "/mixed.zip", paths, DM->ZipBuilder1), 5);
  QStringList lines =
      python(kInspect, {root.path() + "/mixed.zip"}).split('\n', Qt::SkipEmptyParts);
  lines.removeFirst();
  QStringList kinds;
  for (const QString& line : lines) kinds << line.section('|', 0, 1);
  EXPECT_EQ(kinds,
            (QStringList{"photo.png|0", "old.ZIP|0", "notes.gz|0", "notes.txt|8", "table.db|8"}));
}

TEST_F(BackupTest, SecondBackupAsksAndAbortKeepsTheOldArchive) {
  backupOnce();
  const QByteArray first = readAll(archive());
  // The database changes after the first backup, so an archive that kept its bytes really was left
  // alone.
  addBreeds(50);
  {
    ScriptedDialogs d;
    // Abort answers the overwrite warning, which must offer OK and Abort. No second box follows.
    d.answer(mbAbort);
    BackupDatabase(context());
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
    EXPECT_EQ(d.lastMessage().buttons, mbOK | mbAbort);
  }
  EXPECT_EQ(readAll(archive()), first);

  backupOnce();  // OK replaces it with the current files
  python(kExtract, {archive(), elsewhere});
  EXPECT_EQ(databaseFiles(elsewhere, "Apples"), databaseFiles(bases, "Apples"));
}

// A backup that cannot take all fifteen files reports it and leaves the
// previous archive as it was, with nothing half-written beside it.
TEST_F(BackupTest, FailedBackupKeepsThePreviousArchive) {
  struct Case {
    const char* what;
    std::function<void(const QString& bases)> breakIt;
  };
  // Each case breaks the set in a different way. A journal beside the persons table counts as a
  // write in progress.
  const Case cases[] = {
      {"a file of the set is missing", [](const QString& b) { QFile::remove(b + "Apples_R.px"); }},
      {"a table is in the middle of a write",
       [](const QString& b) { writeAll(b + "Apples_P.db-journal", QByteArray(512, 'j')); }},
  };
  backupOnce();
  const QByteArray previous = readAll(archive());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read before breaking, so the removed index file can be written back afterwards.
    const auto before = databaseFiles(bases, "Apples");
    c.breakIt(bases);
    const auto beside = snapshot(bases);
    {
      ScriptedDialogs d;
      // Two boxes: the overwrite question and the error.
      d.answer(mbOK).answer(mbOK);
      BackupDatabase(context());
      ASSERT_EQ(d.messages().size(), 2u);
      EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
      EXPECT_EQ(d.lastMessage().text,
                "There was a problem while trying to back-up database\n\n\"Apples.");
    }
    EXPECT_EQ(readAll(archive()), previous);
    // Not even a scratch file may remain: the whole folder matches its state just after the
    // breakage.
    EXPECT_EQ(snapshot(bases), beside);
    // Mend what was broken for the next case.
    for (const auto& [name, bytes] : before) writeAll(bases + name, bytes);
    QFile::remove(bases + "Apples_P.db-journal");
  }
}

// ----------------------------------------------------------------- restore

TEST_F(BackupTest, RestoreRoundTripIsByteIdenticalAndOpens) {
  backupOnce();
  const auto original = databaseFiles(bases, "Apples");
  spoil("Apples");
  // A journal left by a crash belongs to the table being replaced; kept
  // beside the restored one it would be played back into it.
  writeAll(bases + "Apples_P.db-journal", QByteArray(512, 'j'));
  {
    ScriptedDialogs d;
    // One OK for the overwrite warning and one for the done box. The picker must filter *.zip and
    // start in the database folder.
    d.pick(archive()).answer(mbOK).answer(mbOK);
    RestoreDatabase(context());
    ASSERT_EQ(d.messages().size(), 2u);
    EXPECT_EQ(d.messages()[0].kind, MsgKind::Warning);
    EXPECT_EQ(d.messages()[0].buttons, mbOK | mbAbort);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
    ASSERT_EQ(d.state().fileDialogs.size(), 1u);
    EXPECT_EQ(d.state().fileDialogs[0].filter, "*.zip|*.zip");
    EXPECT_EQ(withSeparator(d.state().fileDialogs[0].initialDir), bases);
  }
  // Every file is back byte for byte, restore leaves the current folder at the database folder,
  // and the journal is gone.
  EXPECT_EQ(databaseFiles(bases, "Apples"), original);
  EXPECT_EQ(withSeparator(QDir::currentPath()), bases);
  // Only the database and its archive: no scratch folder left behind.
  EXPECT_EQ(QDir(bases).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
            16);

  // Opens the restored persons table as a new table, which must hold the 200 breeds written in
  // SetUp.
  Table t("Table1");
  t.setDatabaseName(bases);
  t.setTableName("Apples_P");
  t.open();
  EXPECT_EQ(t.recordCount(), 200);
}

// Entry names are marked as UTF-8, so other tools read accented names right.
TEST_F(BackupTest, AccentedNameSurvivesTheRoundTrip) {
  // An accent and an apostrophe in the file name, with the French texts used for both backup and
  // restore.
  const QString name = QStringLiteral("Pommes_d'été");
  makeDatabase(bases, name, 5);
  DatabaseName = name;
  DatabaseTitle = QStringLiteral("Pommes d'été");
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    BackupDatabase(context(true));
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
  }
  const QString zip = bases + name + ".zip";
  QStringList names;
  for (const QString& line : python(kInspect, {zip}).split('\n', Qt::SkipEmptyParts).mid(1))
    names << line.section('|', 0, 0);
  // zipfile reads the names back exactly as namesOf gives them, in the same order.
  EXPECT_EQ(names, namesOf(name));

  const auto original = databaseFiles(bases, name);
  spoil(name);
  ScriptedDialogs d;
  d.pick(zip).answer(mbOK).answer(mbOK);
  RestoreDatabase(context(true));
  EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
  EXPECT_EQ(databaseFiles(bases, name), original);
}

TEST_F(BackupTest, RestoreAnsweredAbortWritesNothing) {
  backupOnce();
  spoil("Apples");
  // The snapshot is taken after spoiling, so it shows that nothing at all was written once the
  // warning was answered with Abort.
  const auto before = snapshot(root.path());
  ScriptedDialogs d;
  d.pick(archive()).answer(mbAbort);
  RestoreDatabase(context());
  EXPECT_EQ(d.messages().size(), 1u);
  EXPECT_EQ(snapshot(root.path()), before);
}

TEST_F(BackupTest, CancelledOrMissingPickEndsSilently) {
  backupOnce();
  spoil("Apples");
  const auto before = snapshot(root.path());
  // An empty pick stands for a cancelled dialog, and the other pick names an archive that does not
  // exist. Neither shows a box or changes anything.
  for (const QString& picked : {QString(), bases + "Nothing.zip"}) {
    ScriptedDialogs d;
    d.pick(picked);
    RestoreDatabase(context());
    EXPECT_TRUE(d.messages().empty());
  }
  EXPECT_EQ(snapshot(root.path()), before);
}

// The question is about the database that the archive's own name and folder
// point to; the files go into the database directory all the same.
TEST_F(BackupTest, RestoreAsksAboutTheMarkerBesideTheArchive) {
  struct Case {
    const char* what;
    QString archiveDir, archiveName, markerToCreate;  // marker relative to archiveDir
    bool asks;
  };
  // The question is asked only when a marker named after the archive exists in the archive's
  // folder. For "renamed", Pears.zip has no Pears.vdl beside it, so only the done box appears.
  const Case cases[] = {
      {"beside its database", bases, "Apples.zip", "", true},
      {"from another folder", elsewhere, "Apples.zip", "", false},
      {"from another folder holding that database", elsewhere, "Apples.zip", "Apples.vdl", true},
      {"renamed", bases, "Pears.zip", "", false},
      {"renamed, with that database present", bases, "Pears.zip", "Pears.vdl", true},
  };
  backupOnce();
  const QByteArray zipBytes = readAll(archive());
  const auto original = databaseFiles(bases, "Apples");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = c.archiveDir + c.archiveName;
    // Copies the archive when the case places it under another name or folder. The copy is removed
    // at the end of the case.
    if (path != archive()) writeAll(path, zipBytes);
    if (!c.markerToCreate.isEmpty()) writeAll(c.archiveDir + c.markerToCreate, "marker");
    spoil("Apples");
    {
      ScriptedDialogs d;
      d.pick(path);
      if (c.asks) d.answer(mbOK);
      d.answer(mbOK);
      RestoreDatabase(context());
      ASSERT_EQ(d.messages().size(), c.asks ? 2u : 1u);
      if (c.asks) {
        // chopped(4) drops ".zip", so Pears.zip in bases is asked about as bases + "Pears.vdl".
        const QString marker = c.archiveDir + c.archiveName.chopped(4) + ".vdl";
        EXPECT_TRUE(d.messages()[0].text.contains("\n" + marker + "\n"))
            << d.messages()[0].text.toStdString();
      }
      EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
    }
    // Whatever the archive's name or folder, the restored Apples files are the original ones in
    // the database folder.
    EXPECT_EQ(databaseFiles(bases, "Apples"), original);
    if (path != archive()) QFile::remove(path);
    if (!c.markerToCreate.isEmpty()) QFile::remove(c.archiveDir + c.markerToCreate);
  }
}

// An archive that is damaged, or that names a file outside the database
// directory, restores nothing: every file under the test's root stays as it
// was and the error box is shown.
TEST_F(BackupTest, RefusedArchivesChangeNothingOnDisk) {
  backupOnce();
  python(kExtract, {archive(), elsewhere});
  QStringList good;  // the fifteen names and their files
  // The fifteen entry names, each followed by its extracted file, as kCraft takes them.
  for (const QString& f : namesOf("Apples")) good << f << elsewhere + f;
  const QString absolute = root.path() + "/Apples_P.db";

  enum Kind { Renamed, Added, Truncated, Damaged };
  struct Case {
    const char* what;
    Kind kind;
    QString name;  // the entry that replaces Apples_P.db, or the one added
  };
  const Case cases[] = {
      {"a parent folder", Renamed, "../Apples_P.db"},
      {"far up", Renamed, "../../../Apples_P.db"},
      {"an absolute path", Renamed, absolute},
      {"a folder part", Renamed, "sub/Apples_P.db"},
      {"a Windows folder part", Renamed, "..\\Apples_P.db"},
      {"a drive", Renamed, "C:Apples_P.db"},
      {"a sixteenth file", Added, "Apples_X.db"},
      {"a truncated archive", Truncated, ""},
      {"damaged data", Damaged, ""},
  };
  // Extracting on its own into an empty folder refuses them too.
  const QString fresh = root.path() + "/fresh";
  QDir().mkpath(fresh);
  const auto before = snapshot(root.path());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The archives are elsewhere + "crafted0.zip", "crafted1.zip" and so on, one per case.
    const QString path = QStringLiteral("%1crafted%2.zip").arg(elsewhere).arg(n++);
    QStringList entries = good;
    if (c.kind == Renamed) entries[entries.indexOf("Apples_P.db")] = c.name;
    // The sixteenth entry carries the persons table's data under a new name.
    if (c.kind == Added) entries << c.name << elsewhere + "Apples_P.db";
    craft(path, entries);
    if (c.kind == Truncated) {
      const QByteArray bytes = readAll(path);
      // Keeps the first two thirds of the bytes, so 3000 bytes become 2000 and the central
      // directory at the end of the archive is lost.
      writeAll(path, bytes.left(bytes.size() * 2 / 3));
    }
    if (c.kind == Damaged) python(kDamage, {path, "Apples_P.db"});
    // Taken after crafting, so the crafted archive is part of what must stay unchanged.
    const auto withArchive = snapshot(root.path());
    {
      ScriptedDialogs d;
      d.pick(path).answer(mbOK);
      RestoreDatabase(context());
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
      EXPECT_EQ(d.lastMessage().text, kRestoreFailed.arg(path));
    }
    EXPECT_EQ(snapshot(root.path()), withArchive);
    // The added-entry case is left out of the direct extraction check; only restore is expected to
    // refuse it. Extracting the others adds nothing under root, the fresh folder included.
    if (c.kind != Added) {
      EXPECT_EQ(extractArchive(path, fresh), 0);
      EXPECT_EQ(snapshot(root.path()), withArchive);
    }
    QFile::remove(path);
  }
  // Once every crafted archive is removed, the whole root is as it was before the first case.
  EXPECT_EQ(snapshot(root.path()), before);
}

// ----------------------------------------------------------------- texts

TEST_F(BackupTest, MessagesInBothLanguages) {
  struct Texts {
    bool french;
    QString pickerTitle, archiveExists, backupDone, backupFailed, databaseExists, restoreDone,
        restoreFailed;
  };
  const QString zip = bases + "Old_apples.zip";
  const QString vdl = bases + "Old_apples.vdl";
  const QString bad = bases + "Broken.zip";
  const Texts languages[] = {
      {false, "Zip file to restore",
       "WARNING !!! The file :\n" + zip + "\nalready exists.\n\nDo you want to continue ?",
       "The back-up of database\n\n\"Old apples\" \n\nhas been successfully done.",
       "There was a problem while trying to back-up database\n\n\"Old apples.",
       "WARNING !!! The database :\n" + vdl +
           "\nalready exists.\n\nDo you want to overwrite it ?\n\nWARNING : THE CURRENT DATA WILL "
           "DEFINITLY BE LOST.",
       "Restoration of backed-up database\n\n\"" + zip + "\" \n\nsuccessfully done.",
       "There was a problem while trying to restore the back-up\n\n\"" + bad + "."},
      {true, "Choix du fichier Zip à restaurer",
       "ATTENTION !!! Le fichier :\n" + zip + "\nexiste déja.\n\nVoulez vous continuer ?",
       "La sauvegarde de la base de données\n\n\"Old apples\" \n\na été effectuée avec succès.",
       "Il y a eu un problème lors de la sauvegarde de la base de données\n\n\"Old apples.",
       "ATTENTION !!! La base de données :\n" + vdl +
           "\nexiste déja.\n\nVoulez vous l'écraser ?\n\nATTENTION : LES DONNÉES ACTUELLES SERONT "
           "DÉFINITIVEMENT PERDUES.",
       "Restauration de la sauvegarde\n\n\"" + zip + "\" \n\ncorrectement effectuée.",
       "Il y a eu un problème durant la restauration de la sauvegarde\n\n\"" + bad + "."},
  };
  makeDatabase(bases, "Old_apples", 3);
  DatabaseName = "Old_apples";
  DatabaseTitle = "Old apples";
  writeAll(bad, "not an archive");

  for (const Texts& t : languages) {
    SCOPED_TRACE(t.french ? "French" : "English");
    // Each language starts with no archive, so the first backup asks nothing.
    QFile::remove(zip);
    ScriptedDialogs d;
    // Answers and picks are queued ahead and taken in order by the boxes and dialogs the five
    // calls show.
    d.answer(mbOK);               // done
    d.answer(mbOK).answer(mbOK);  // exists, done
    BackupDatabase(context(t.french));
    BackupDatabase(context(t.french));
    // With one memo file moved aside the third backup cannot take the whole set and fails after
    // the overwrite question.
    QFile::rename(bases + "Old_apples_S.mb", bases + "moved");
    d.answer(mbOK).answer(mbOK);  // exists, failed
    BackupDatabase(context(t.french));
    QFile::rename(bases + "moved", bases + "Old_apples_S.mb");
    // The persons table is closed before the restore replaces its files.
    persons->close();
    d.pick(zip).answer(mbOK).answer(mbOK);  // exists, done
    RestoreDatabase(context(t.french));
    d.pick(bad).answer(mbOK);  // failed
    RestoreDatabase(context(t.french));

    // Eight boxes in the order the calls show them. The backup texts use the database's title, and
    // the restore texts use the archive's path and the marker beside it.
    const std::tuple<MsgKind, QString, QString, MsgButtons> expected[] = {
        {MsgKind::Information, "Information", t.backupDone, mbOK},
        {MsgKind::Warning, "Warning", t.archiveExists, mbOK | mbAbort},
        {MsgKind::Information, "Information", t.backupDone, mbOK},
        {MsgKind::Warning, "Warning", t.archiveExists, mbOK | mbAbort},
        {MsgKind::Error, "Error", t.backupFailed, mbOK},
        {MsgKind::Warning, "Warning", t.databaseExists, mbOK | mbAbort},
        {MsgKind::Information, "Information", t.restoreDone, mbOK},
        {MsgKind::Error, "Error", t.restoreFailed, mbOK},
    };
    ASSERT_EQ(d.messages().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
      const auto& [kind, title, text, buttons] = expected[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(d.messages()[i].kind, kind);
      EXPECT_EQ(d.messages()[i].title, title);
      EXPECT_EQ(d.messages()[i].text, text);
      EXPECT_EQ(d.messages()[i].buttons, buttons);
    }
    // Each restore opens one picker, and both carry the language's picker title.
    ASSERT_EQ(d.state().fileDialogs.size(), 2u);
    for (const auto& dialog : d.state().fileDialogs) EXPECT_EQ(dialog.title, t.pickerTitle);
  }
}

}  // namespace
}  // namespace vdl
