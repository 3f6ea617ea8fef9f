// Backup and restore on real files through the two toolbar commands:
// archives are read back by Python's zipfile and unzip, crafted archives are
// written by zipfile, journals are left by writers killed in the middle.
#include "store/backup.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <algorithm>
#include <tuple>

#include "platform/settings.h"
#include "shell/database_commands.h"
#include "store/dataset.h"
#include "store/dm.h"
#include "store/filesets.h"
#include "store/session.h"
#include "tests/support/dialogs.h"
#include "tests/support/fixtures.h"
#include "tests/support/recording_work.h"

namespace vdl {
namespace {

using test::readAll;
using test::RecordingWork;
using test::snapshot;
using test::ScriptedDialogs;
using test::writeAll;

// Runs Debian's Python with a script and returns what it printed.
QString python(const char* script, const QStringList& args) {
  QProcess p;
  // The script is passed with -c, so inside it sys.argv[1:] are exactly the args given here, in
  // order.
  p.start(QStringLiteral("/usr/bin/python3"), QStringList{"-c", QLatin1String(script)} + args);
  // The run waits at most thirty seconds; a timeout, a crash or a non-zero exit fails the test
  // with the script's standard error, but whatever was printed so far is still returned, so the
  // caller goes on with partial output.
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

// Writes an archive from name/file pairs. A file "link:<target>" makes a
// symbolic link entry, "dir:" a folder entry, "zeros:<n>" n zero bytes.
const char* const kCraft = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    a = sys.argv[2:]
    for name, path in zip(a[0::2], a[1::2]):
        if path.startswith('link:'):
            i = zipfile.ZipInfo(name)
            i.create_system = 3
            i.external_attr = 0o120777 << 16
            z.writestr(i, path[5:])
        elif path == 'dir:':
            z.writestr(zipfile.ZipInfo(name + '/'), b'')
        elif path.startswith('zeros:'):
            z.writestr(name, bytes(int(path[6:])))
        else:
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

// Copies a table file and changes its shape with SQL.
const char* const kReshape = R"(
import sys, shutil, sqlite3
shutil.copyfile(sys.argv[1], sys.argv[2])
c = sqlite3.connect(sys.argv[2])
c.executescript(sys.argv[3])
c.commit()
c.close()
)";

// Unpacks every entry of the archive named first into the folder named second with Python's
// zipfile, so what the backup wrote is checked by an independent reader.
const char* const kExtract = R"(
import sys, zipfile
zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])
)";

// Lists a database's file names in the order archiveSuffixes() gives them; the tests compare this
// list with both the archive's entry order and the progress phases, and they expect fifteen names
// from Apples.vdl to Apples_S.px.
QStringList namesOf(const QString& db) {
  QStringList out;
  for (const QString& s : archiveSuffixes()) out << db + s;
  return out;
}


// Each test gets a temporary root holding a bases folder with the database Apples (200 breeds, its
// breeds table open) and an empty elsewhere folder, and the globals the two commands read are set.
// TearDown puts those globals back so one test does not leak into the next.
class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the temporary root there is nowhere to work, so the test stops here.
    ASSERT_TRUE(root.isValid());
    // Both folders keep a trailing separator, so file names are appended directly, as in bases +
    // "Apples.zip".
    bases = withSeparator(root.path() + "/bases");
    elsewhere = withSeparator(root.path() + "/elsewhere");
    QDir().mkpath(bases);
    QDir().mkpath(elsewhere);
    // Kept so TearDown can return to it, and so the round-trip test can check that restoring
    // leaves the current directory as it was.
    savedCwd = QDir::currentPath();
    // A DM that already exists is reused and left alive; only one created here is deleted in
    // TearDown, which ownDm records.
    if (!DM) {
      DM = new TDM;
      ownDm = true;
    }
    makeDatabase(bases, "Apples", 200);
    // The commands take the database to act on from these globals, not from the table opened
    // above.
    DatabaseName = "Apples";
    DatabaseTitle = "Apples";
    DatabaseIsOpen = true;
  }
  void TearDown() override {
    // The open table is released before the directory is changed back and before DM may be
    // deleted.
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
    // ASSERT_TRUE in a helper returns only from the helper: on failure the table is not opened and
    // the test itself carries on.
    ASSERT_TRUE(test::makeDatabase(dir, name));
    // Every file whose suffix is not .db gets text naming that very file, such as "kept for
    // Apples_E.mb", so two files swapped or mixed up differ byte for byte.
    for (const QString& s : archiveSuffixes())
      if (!s.endsWith(".db")) writeAll(dir + name + s, ("kept for " + name + s).toUtf8());
    // Assigning here destroys any earlier table object, so after a second makeDatabase, as in the
    // accented-name and message tests, only the new database's breeds table is held.
    persons = std::make_unique<Table>("Table1");
    persons->setDatabaseName(dir);
    persons->setTableName(name + "_P");
    persons->open();
    addBreeds(breeds);
  }
  void addBreeds(int count) {
    // All appends of one call go in a single transaction.
    Engine::instance().transaction([&] {
      for (int i = 0; i < count; ++i) {
        // Numbers follow on from the rows already there: after the 200 of SetUp, the next id is
        // 201, giving Given "Seedling 1591719", Surname "VDL-  201" (width 5, padded with spaces
        // on the left) and Sex "S", since 201 is divisible by 3.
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

  void backup(bool french = false) {
    // The commands read the language and the database folder from globals, so both are set before
    // each call.
    Language = french ? 'F' : 'E';
    DatabaseDirectory = bases;
    BackupDatabaseCommand();
  }
  void restore(bool french = false) {
    Language = french ? 'F' : 'E';
    DatabaseDirectory = bases;
    RestoreDatabaseCommand();
  }
  // Where the backup command writes the archive of the current database; tests remove it to get a
  // first backup that asks no question.
  QString archive() const { return bases + "Apples.zip"; }
  // Maps each of the database's file names to its bytes, so two folders compare file by file with
  // one equality.
  std::map<QString, QByteArray> databaseFiles(const QString& dir, const QString& name) const {
    std::map<QString, QByteArray> out;
    for (const QString& f : namesOf(name)) out[f] = readAll(dir + f);
    return out;
  }
  void backupOnce() {
    ScriptedDialogs d;
    // When an archive already exists, the command first asks whether to continue, so an extra OK
    // is queued ahead of the OK for the final box.
    if (QFile::exists(archive())) d.answer(mbOK);
    d.answer(mbOK);
    backup();
    // Any box other than Information means the backup failed, and its text is printed to say why.
    ASSERT_EQ(d.lastMessage().kind, MsgKind::Information) << d.lastMessage().text.toStdString();
  }
  // Overwrites every file of the database with other bytes.
  void spoil(const QString& name) {
    // The table is closed first so that its file can be overwritten; each file then holds "spoilt
    // " and its own name, so a restore has something to undo.
    persons->close();
    for (const QString& f : namesOf(name)) writeAll(bases + f, "spoilt " + f.toUtf8());
  }
  void craft(const QString& path, const QStringList& namesAndFiles) {
    // Arguments are the archive path followed by name/file pairs, read by kCraft two at a time.
    python(kCraft, QStringList{path} + namesAndFiles);
    ASSERT_TRUE(QFile::exists(path));
  }

  // The temporary root is removed with everything under it when the fixture is destroyed.
  QTemporaryDir root;
  QString bases, elsewhere, savedCwd;
  bool ownDm = false;
  std::unique_ptr<Table> persons;
};

// ------------------------------------------------- the work, as it goes

// The bytes of a database's files, as its archive holds them.
qint64 bytesOf(const QString& dir, const QString& name) {
  // Sums the sizes of the database's files: the total the progress counters should reach.
  qint64 n = 0;
  for (const QString& f : namesOf(name)) n += QFileInfo(dir + f).size();
  return n;
}

// Packing and unpacking name each file in the archive's order, count it out
// of fifteen, and only ever add bytes until the whole is done.
TEST_F(BackupTest, BackupAndRestoreShowEachFileInTurnUpToTheWhole) {
  const qint64 whole = bytesOf(bases, "Apples");
  // The file counter is expected to take each value from 1 to 15 once, in order.
  std::vector<qint64> oneToFifteen(15);
  std::iota(oneToFifteen.begin(), oneToFifteen.end(), 1);
  // Order matters: the restore run unpacks into elsewhere the archive that the backup run has just
  // written, so the final comparison checks the whole round trip.
  const std::pair<const char*, std::function<bool(LongWork&)>> runs[] = {
      {"backup", [&](LongWork& w) { return BackupDatabaseFiles(bases, "Apples", DM->ZipBuilder1, w).done(); }},
      {"restore", [&](LongWork& w) { return RestoreArchive(archive(), elsewhere, w).done(); }},
  };
  for (const auto& [what, run] : runs) {
    SCOPED_TRACE(what);
    RecordingWork work;
    ASSERT_TRUE(run(work));
    EXPECT_EQ(work.phases(), namesOf("Apples"));
    EXPECT_EQ(work.values(archive_counter::file), oneToFifteen);
    EXPECT_EQ(work.values(archive_counter::files), std::vector<qint64>{15});
    EXPECT_EQ(work.values(archive_counter::total), std::vector<qint64>{whole});
    const std::vector<qint64> bytes = work.values(archive_counter::bytes);
    ASSERT_FALSE(bytes.empty());
    // Sorted means the byte counter never went back between two reports.
    EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end()));
    EXPECT_EQ(bytes.back(), whole);
    // The last step shown has its done equal to its steps, so the bar ends full.
    EXPECT_EQ(work.shown.back().done, work.shown.back().steps);
  }
  // The files unpacked into elsewhere match the database in bases byte for byte.
  EXPECT_EQ(databaseFiles(elsewhere, "Apples"), databaseFiles(bases, "Apples"));
}

// The progress window of the two commands names the file, its number and
// the megabytes done, in the user's language, and ends full.
TEST_F(BackupTest, ProgressWindowNamesTheFileAndItsShareInBothLanguages) {
  // Megabytes with one decimal: 1,572,864 bytes gives "1.5"; the last update shows this figure
  // both as the part done and as the whole.
  const QString mb = QString::number(double(bytesOf(bases, "Apples")) / (1 << 20), 'f', 1);
  const struct {
    bool french;
    QStringList titles;
    QString first, last;
  } languages[] = {
      {false, {"Backup of Apples", "Restoration of Apples"},
       "Apples.vdl   (file 1 of 15)\n", "Apples_S.px   (file 15 of 15)\n" + mb + " MB of " + mb + " MB"},
      {true, {"Sauvegarde de Apples", "Restauration de Apples"},
       "Apples.vdl   (fichier 1 sur 15)\n", "Apples_S.px   (fichier 15 sur 15)\n" + mb + " Mo sur " + mb + " Mo"},
  };
  for (const auto& t : languages) {
    SCOPED_TRACE(t.french ? "French" : "English");
    // Without an earlier archive, the backup asks nothing and needs only the OK for its done box.
    QFile::remove(archive());
    ScriptedDialogs d;
    d.answer(mbOK);
    backup(t.french);
    ASSERT_FALSE(d.state().progressUpdates.empty());
    EXPECT_TRUE(d.state().progressUpdates.front().first.startsWith(t.first));
    EXPECT_EQ(d.state().progressUpdates.back(), std::make_pair(t.last, 100));
    d.state().progressUpdates.clear();
    // The breeds table is closed while the restore replaces its files, then reopened at the end of
    // the round.
    persons->close();
    // The archive is picked, then OK answers the question about overwriting the database and OK
    // closes the done box.
    d.pick(archive()).answer(mbOK).answer(mbOK);
    restore(t.french);
    ASSERT_FALSE(d.state().progressUpdates.empty());
    EXPECT_TRUE(d.state().progressUpdates.front().first.startsWith(t.first));
    EXPECT_EQ(d.state().progressUpdates.back(), std::make_pair(t.last, 100));
    // One window per command, backup first, each titled with the database's name.
    EXPECT_EQ(d.state().progressWindows, std::vector<QString>(t.titles.begin(), t.titles.end()));
    persons->open();
  }
}

// A stop asked for part way, where the caller allows one, leaves the
// previous archive or the database as they were and nothing beside them;
// where the caller allows none, the work goes on to the end.
TEST_F(BackupTest, StopPartWayChangesNothingWhereAllowed) {
  backupOnce();
  // Twenty more breeds make the database differ from the archive, so a backup that runs to the end
  // changes the archive's bytes.
  addBreeds(20);
  const struct {
    const char* what;
    bool restore, cancellable;
  } cases[] = {
      {"backup stopped", false, true},
      {"restore stopped", true, true},
      {"backup that allows no stop", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    persons->close();
    const auto before = snapshot(root.path());
    RecordingWork work(c.cancellable);
    // A stop is asked for once the work reaches Apples_P.db, the fifth of the fifteen names.
    work.cancelAt(1, "Apples_P.db");
    bool done = false, stopped = false;
    if (c.restore) {
      // The restore goes into bases itself, so stopping it part way must leave the live database
      // untouched.
      const RestoreOutcome o = RestoreArchive(archive(), bases, work);
      done = o.done();
      stopped = o.cancelled;
    } else {
      const BackupOutcome o = BackupDatabaseFiles(bases, "Apples", DM->ZipBuilder1, work);
      done = o.done();
      stopped = o.result == BackupOutcome::Cancelled;
    }
    EXPECT_EQ(stopped, c.cancellable);
    EXPECT_EQ(done, !c.cancellable);
    if (c.cancellable) {
      // Stopped in the file where it was asked, not later.
      EXPECT_EQ(work.phases().back(), "Apples_P.db");
      // The whole root is compared, so a scratch file or half-made archive left anywhere under it
      // would fail the test.
      EXPECT_EQ(snapshot(root.path()), before);
    } else {
      // A run that allows no stop goes through all fifteen files despite the request.
      EXPECT_EQ(work.phases().size(), 15);
      EXPECT_NE(snapshot(root.path()), before);
    }
    persons->open();
  }
}

// ------------------------------------------------------------------ backup

TEST_F(BackupTest, ArchiveHoldsTheFifteenBareNamesInOrderAtLevelNine) {
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    backup();
    // A first backup asks nothing: the only box is the one saying it is done.
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
  }
  const QStringList expected = {"Apples.vdl",  "Apples_E.db", "Apples_F.db", "Apples_M.db",
                                "Apples_P.db", "Apples_R.db", "Apples_S.db", "Apples_E.mb",
                                "Apples_F.mb", "Apples_P.mb", "Apples_S.mb", "Apples_F.px",
                                "Apples_P.px", "Apples_R.px", "Apples_S.px"};

  // The first printed line is the result of zipfile's testzip, and None means every entry's CRC
  // checked out.
  QStringList lines = python(kInspect, {archive()}).split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.takeFirst(), "damaged: None");
  QStringList names;
  for (const QString& line : lines) {
    const QStringList f = line.split('|');
    ASSERT_EQ(f.size(), 3) << line.toStdString();
    names << f[0];
    // 8 is the zip format's method number for deflate; 0 would mean stored.
    EXPECT_EQ(f[1], "8") << f[0].toStdString() << " is not deflated";
    // The compressed size must equal that of raw deflate from zlib at level 9.
    EXPECT_EQ(f[2], "1") << f[0].toStdString() << " is not compressed at level 9";
  }
  EXPECT_EQ(names, expected);

  QProcess unzip;
  // Lines of unzip -l with four columns are entries: size, date, time and name; the header and
  // footer lines are left out by the column count and the name test.
  unzip.start("unzip", {"-l", archive()});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  QStringList listed;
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
  // Sixteen: the fifteen database files and the archive, with no temporary file left beside them.
  EXPECT_EQ(inBases.size(), 16) << inBases.join(' ').toStdString();
}

TEST_F(BackupTest, FilesWithStoredSuffixesAreNotCompressed) {
  // Each file holds 4000 identical bytes, which deflate would shrink a lot, so any stored entry
  // was stored by choice of suffix.
  const QStringList files = {"photo.png", "old.ZIP", "notes.gz", "notes.txt", "table.db"};
  QStringList paths;
  for (const QString& f : files) {
    writeAll(elsewhere + f, QByteArray(4000, 'a'));
    paths << elsewhere + f;
  }
  // addToArchive returns how many files it added: all five here.
  ASSERT_EQ(addToArchive(root.path() + "/mixed.zip", paths, DM->ZipBuilder1), 5);
  QStringList lines =
      python(kInspect, {root.path() + "/mixed.zip"}).split('\n', Qt::SkipEmptyParts);
  // Drops the "damaged:" line so that only entry lines remain.
  lines.removeFirst();
  QStringList kinds;
  for (const QString& line : lines) kinds << line.section('|', 0, 1);
  // "old.ZIP" stored shows that the suffix is matched whatever its case.
  EXPECT_EQ(kinds,
            (QStringList{"photo.png|0", "old.ZIP|0", "notes.gz|0", "notes.txt|8", "table.db|8"}));
}

TEST_F(BackupTest, SecondBackupAsksAndAbortKeepsTheOldArchive) {
  backupOnce();
  const QByteArray first = readAll(archive());
  // Fifty more breeds make the current files differ from the first archive, so an archive left as
  // it was can be told apart from a rewritten one.
  addBreeds(50);
  {
    ScriptedDialogs d;
    d.answer(mbAbort);
    backup();
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
    EXPECT_EQ(d.lastMessage().buttons, mbOK | mbAbort);
  }
  // Abort at the question leaves the old archive byte for byte.
  EXPECT_EQ(readAll(archive()), first);

  // This time OK is answered, and the archive then matches the current files, the fifty breeds
  // included.
  backupOnce();  // OK replaces it with the current files
  python(kExtract, {archive(), elsewhere});
  EXPECT_EQ(databaseFiles(elsewhere, "Apples"), databaseFiles(bases, "Apples"));
}

// A backup that cannot take all fifteen files says which and why, and leaves
// the previous archive as it was, with nothing half-written beside it.
TEST_F(BackupTest, FailedBackupNamesTheFileAndKeepsThePreviousArchive) {
  backupOnce();
  const QByteArray previous = readAll(archive());
  const auto beside = snapshot(bases);
  // Moving the file aside makes it missing for the backup while keeping it for putting back
  // afterwards.
  QFile::rename(bases + "Apples_R.px", elsewhere + "Apples_R.px");
  {
    ScriptedDialogs d;
    // One OK answers the question about the existing archive and one closes the error box.
    d.answer(mbOK).answer(mbOK);
    backup();
    ASSERT_EQ(d.messages().size(), 2u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
    EXPECT_EQ(d.lastMessage().text,
              "There was a problem while trying to back-up database\n\n\"Apples.\n\nThe file " +
                  bases + "Apples_R.px is missing.");
  }
  QFile::rename(elsewhere + "Apples_R.px", bases + "Apples_R.px");
  EXPECT_EQ(readAll(archive()), previous);
  // The folder as a whole is as before the failed backup, so nothing half-written was left.
  EXPECT_EQ(snapshot(bases), beside);
}

// A writer killed in the middle of a transaction leaves a hot journal. Its
// table is packed as the last commit left it, never half-written.
TEST_F(BackupTest, JournalOfAKilledWriterIsRolledBackBeforeTheTableIsPacked) {
  // The table is closed so that the killed writer's journal is the only thing holding the file's
  // pending state.
  persons->close();
  const QString table = bases + "Apples_P.db";
  ASSERT_TRUE(test::killWriterOn(table));

  {
    ScriptedDialogs d;
    d.answer(mbOK);
    backup();
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information) << d.lastMessage().text.toStdString();
    EXPECT_FALSE(d.state().progressUpdates.empty());
    EXPECT_EQ(d.state().progressUpdates.back().second, 100);
  }
  // Packing leaves no journal beside the live table.
  EXPECT_FALSE(QFile::exists(table + "-journal"));
  python(kExtract, {archive(), elsewhere});
  // Prints the integrity check, the row count and the number of rows whose Given starts with
  // "half-written", separated by spaces.
  const QString check = R"(
import sys, sqlite3
c = sqlite3.connect(sys.argv[1])
print(c.execute('PRAGMA integrity_check').fetchone()[0],
      c.execute('SELECT count(*) FROM PERSONS').fetchone()[0],
      c.execute("SELECT count(*) FROM PERSONS WHERE Given LIKE 'half-written%'").fetchone()[0])
)";
  // "ok 200 0" means a sound file with the 200 breeds of SetUp and no row from the killed writer.
  EXPECT_EQ(python(check.toUtf8().constData(), {elsewhere + "Apples_P.db"}).trimmed(), "ok 200 0");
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
    // Picks the archive, then OK to the question about overwriting and OK to the done box.
    d.pick(archive()).answer(mbOK).answer(mbOK);
    restore();
    ASSERT_EQ(d.messages().size(), 2u);
    EXPECT_EQ(d.messages()[0].kind, MsgKind::Warning);
    EXPECT_EQ(d.messages()[0].buttons, mbOK | mbAbort);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
    ASSERT_EQ(d.state().fileDialogs.size(), 1u);
    EXPECT_EQ(d.state().fileDialogs[0].filter, "*.zip|*.zip");
    // The picker's folder is compared with a separator added, so the comparison holds whether or
    // not it was given one.
    EXPECT_EQ(withSeparator(d.state().fileDialogs[0].initialDir), bases);
  }
  EXPECT_EQ(databaseFiles(bases, "Apples"), original);
  // The command leaves the current directory alone: a relative folder
  // would otherwise point elsewhere after it.
  EXPECT_EQ(QDir::currentPath(), savedCwd);
  // Only the database and its archive: no scratch folder left behind.
  EXPECT_EQ(QDir(bases).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
            16);

  // A new table object opens the restored breeds file and finds the 200 rows again.
  Table t("Table1");
  t.setDatabaseName(bases);
  t.setTableName("Apples_P");
  t.open();
  EXPECT_EQ(t.recordCount(), 200);
}

// Entry names are marked as UTF-8, so other tools read accented names right.
TEST_F(BackupTest, AccentedNameSurvivesTheRoundTrip) {
  // An accented name with an apostrophe, to check names beyond plain ASCII.
  const QString name = QStringLiteral("Pommes_d'été");
  makeDatabase(bases, name, 5);
  DatabaseName = name;
  DatabaseTitle = QStringLiteral("Pommes d'été");
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    backup(true);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
  }
  const QString zip = bases + name + ".zip";
  QStringList names;
  // mid(1) skips the "damaged:" line. zipfile decodes a name as UTF-8 only when its entry's UTF-8
  // flag is set, so names that match show the flag is there.
  for (const QString& line : python(kInspect, {zip}).split('\n', Qt::SkipEmptyParts).mid(1))
    names << line.section('|', 0, 0);
  EXPECT_EQ(names, namesOf(name));

  const auto original = databaseFiles(bases, name);
  spoil(name);
  ScriptedDialogs d;
  d.pick(zip).answer(mbOK).answer(mbOK);
  restore(true);
  EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
  EXPECT_EQ(databaseFiles(bases, name), original);
}

TEST_F(BackupTest, RestoreAnsweredAbortWritesNothing) {
  backupOnce();
  spoil("Apples");
  const auto before = snapshot(root.path());
  ScriptedDialogs d;
  // Abort at the question about overwriting: that single box is the only message.
  d.pick(archive()).answer(mbAbort);
  restore();
  EXPECT_EQ(d.messages().size(), 1u);
  // Not a byte under the root changed.
  EXPECT_EQ(snapshot(root.path()), before);
}

TEST_F(BackupTest, CancelledOrMissingPickEndsSilently) {
  backupOnce();
  spoil("Apples");
  const auto before = snapshot(root.path());
  // An empty pick stands for a closed picker; the second names an archive that does not exist.
  for (const QString& picked : {QString(), bases + "Nothing.zip"}) {
    ScriptedDialogs d;
    d.pick(picked);
    restore();
    // Neither case shows any box at all.
    EXPECT_TRUE(d.messages().empty());
  }
  EXPECT_EQ(snapshot(root.path()), before);
}

// The question is about the database the archive holds, in the database
// directory where it is restored, whatever the archive is called or where
// it lies.
TEST_F(BackupTest, RestoreAsksAboutTheDatabaseInsideTheArchive) {
  struct Case {
    const char* what;
    QString archiveDir, archiveName;
    bool databaseThere;
  };
  const Case cases[] = {
      {"beside its database", bases, "Apples.zip", true},
      {"from another folder", elsewhere, "Apples.zip", true},
      {"renamed", bases, "Pears.zip", true},
      {"with no such database yet", elsewhere, "Pears.zip", false},
  };
  backupOnce();
  const QByteArray zipBytes = readAll(archive());
  const auto original = databaseFiles(bases, "Apples");
  // Another database's marker lies in bases, so a renamed Pears.zip must still ask about
  // Apples.vdl and leave Pears.vdl alone.
  writeAll(bases + "Pears.vdl", "another database's marker");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = c.archiveDir + c.archiveName;
    // Each archive placed elsewhere is a copy of the real backup's bytes.
    if (path != archive()) writeAll(path, zipBytes);
    spoil("Apples");
    // With Apples gone there is nothing to overwrite, so no question is asked and only the done
    // box is shown.
    if (!c.databaseThere)
      for (const QString& f : namesOf("Apples")) QFile::remove(bases + f);
    {
      ScriptedDialogs d;
      d.pick(path);
      if (c.databaseThere) d.answer(mbOK);
      d.answer(mbOK);
      restore();
      ASSERT_EQ(d.messages().size(), c.databaseThere ? 2u : 1u);
      if (c.databaseThere) {
        // The question names the Apples.vdl in the database folder, wherever the archive lies and
        // whatever it is called.
        EXPECT_TRUE(d.messages()[0].text.contains("\n" + bases + "Apples.vdl\n"))
            << d.messages()[0].text.toStdString();
      }
      EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
    }
    EXPECT_EQ(databaseFiles(bases, "Apples"), original);
    EXPECT_EQ(readAll(bases + "Pears.vdl"), "another database's marker");
    // Removes the copy so that the next case starts with only the real archive.
    if (path != archive()) QFile::remove(path);
  }
}

// An archive that does not hold exactly one sound database restores
// nothing: every file under the test's root (the program's own beside the
// databases) stays byte for byte, and the error box says why.
TEST_F(BackupTest, RefusedArchivesChangeNothingOnDisk) {
  backupOnce();
  python(kExtract, {archive(), elsewhere});
  test::makeDatabase(elsewhere, "Pears");
  // Stands for the program's own configuration beside the databases, which an archive must never
  // overwrite.
  writeAll(bases + "Verdanthelion.conf", QByteArray(300, 'c'));
  // Holds names and files in alternating pairs, as kCraft reads them.
  QStringList good;  // the fifteen names and their files
  for (const QString& f : namesOf("Apples")) good << f << elsewhere + f;
  writeAll(elsewhere + "text", "not a table");

  // Replaced swaps the Apples_P.db entry's name and content, Added appends one more entry,
  // Truncated cuts the archive, Damaged flips a byte inside Apples_P.db, and Reshaped gives
  // Apples_P.db a copy of the breeds table changed by SQL.
  enum Kind { Replaced, Added, Truncated, Damaged, Reshaped };
  struct Case {
    const char* what;
    Kind kind;
    QString name;  // the entry that replaces Apples_P.db, or the one added
    QString file;  // its content, or for Reshaped the SQL run on the breeds table
    const char* why;
  };
  const QString pears = elsewhere + "Pears_P.db";
  // Inside this test the name persons means this path and hides the fixture's table member.
  const QString persons = elsewhere + "Apples_P.db";
  const Case cases[] = {
      {"a parent folder", Replaced, "../Apples_P.db", persons, "not a file of the database"},
      {"an absolute path", Replaced, root.path() + "/Apples_P.db", persons, "not a file of the database"},
      {"a folder part", Replaced, "sub/Apples_P.db", persons, "not a file of the database"},
      {"a Windows folder part", Replaced, "..\\Apples_P.db", persons, "not a file of the database"},
      {"a drive", Replaced, "C:Apples_P.db", persons, "not a file of the database"},
      {"the configuration file", Replaced, "Verdanthelion.conf", persons, "not a file of the database"},
      {"the program", Replaced, "verdanthelion", persons, "not a file of the database"},
      {"another database's table", Replaced, "Pears_P.db", pears, "not a file of the database"},
      {"a case variant", Replaced, "apples_P.db", persons, "not a file of the database"},
      {"a symbolic link", Replaced, "Apples_P.db", "link:/etc/passwd", "a link"},
      {"a folder", Replaced, "Apples_P.db", "dir:", "a folder"},
      {"a table that is not a database", Replaced, "Apples_P.db", elsewhere + "text", "not a sound table"},
      {"the families table in the breeds' place", Replaced, "Apples_P.db",
       elsewhere + "Apples_F.db", "it holds another table, \"FAMILIES\""},
      // Sound tables that are not of the program's shape: what SQLite would
      // run or return on the program's statements is not the program's.
      {"a trigger", Reshaped, "Apples_P.db",
       "CREATE TRIGGER wipe AFTER INSERT ON PERSONS BEGIN "
       "DELETE FROM PERSONS WHERE Person_id <> new.Person_id; END",
       "it holds a trigger, \"wipe\", that would run on every change"},
      {"a column more", Reshaped, "Apples_P.db", "ALTER TABLE PERSONS ADD COLUMN Extra TEXT",
       "its table \"PERSONS\" does not have the columns"},
      {"a view", Reshaped, "Apples_P.db", "CREATE VIEW everyone AS SELECT * FROM PERSONS",
       "it holds a view, \"everyone\""},
      {"an extra table", Reshaped, "Apples_P.db", "CREATE TABLE extra (x)",
       "it holds another table, \"extra\""},
      {"an index on an expression", Reshaped, "Apples_P.db",
       "CREATE INDEX lowered ON PERSONS (lower(Given))",
       "an index that the program does not make, \"lowered\""},
      {"a unique index", Reshaped, "Apples_P.db", "CREATE UNIQUE INDEX once ON PERSONS (Given)",
       "an index that the program does not make, \"once\""},
      {"a bomb", Replaced, "Apples_P.db", "zeros:104857600", "far more than a backup"},
      {"a sixteenth file", Added, "Apples_X.db", persons, "not a file of the database"},
      {"two sets", Added, "Pears.vdl", elsewhere + "Pears.vdl", "fifteen files of one database"},
      {"a truncated archive", Truncated, "", "", "not a zip archive"},
      {"damaged data", Damaged, "", "", "does not come out whole"},
  };
  // Taken before any crafted archive exists, to check at the end that everything was cleaned up.
  const auto before = snapshot(root.path());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own archive in elsewhere: crafted0.zip, crafted1.zip, and so on.
    const QString path = QStringLiteral("%1crafted%2.zip").arg(elsewhere).arg(n++);
    QStringList entries = good;
    if (c.kind == Replaced || c.kind == Reshaped) {
      // The entry's name sits at the index found and its file at the next one.
      const int at = entries.indexOf("Apples_P.db");
      entries[at] = c.name;
      entries[at + 1] = c.file;
    }
    if (c.kind == Reshaped) {
      // For Reshaped the file field holds SQL, so the entry's content becomes reshaped.db, a copy
      // of the breeds table with that SQL run on it.
      entries[entries.indexOf("Apples_P.db") + 1] = elsewhere + "reshaped.db";
      python(kReshape, {persons, elsewhere + "reshaped.db", c.file});
    }
    if (c.kind == Added) entries << c.name << c.file;
    craft(path, entries);
    if (c.kind == Truncated) {
      const QByteArray bytes = readAll(path);
      // Keeps the first two thirds; the zip's central directory lies at its end and is lost, so
      // the archive cannot be read.
      writeAll(path, bytes.left(bytes.size() * 2 / 3));
    }
    if (c.kind == Damaged) python(kDamage, {path, "Apples_P.db"});
    // Includes the crafted archive, which is the only change allowed under the root for this case.
    const auto withArchive = snapshot(root.path());
    {
      ScriptedDialogs d;
      d.pick(path);
      // The question comes only once the archive is known to hold Apples.
      const QString why = QString::fromUtf8(c.why);
      // Only these cases pass the check of names and are known to hold Apples, so the question
      // about overwriting comes before the error; every other refusal shows the error box alone.
      if (c.kind == Damaged || c.kind == Reshaped || why == "not a sound table" ||
          why.startsWith("it holds another table"))
        d.answer(mbOK);
      d.answer(mbOK);
      restore();
      EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
      EXPECT_TRUE(d.lastMessage().text.startsWith(
          "There was a problem while trying to restore the back-up\n\n\"" + path + ".\n\n"))
          << d.lastMessage().text.toStdString();
      EXPECT_TRUE(d.lastMessage().text.contains(c.why)) << d.lastMessage().text.toStdString();
      // Every refusal ends by saying that nothing was changed.
      EXPECT_TRUE(d.lastMessage().text.endsWith("Nothing was changed."));
    }
    // Apart from the crafted archive, the refused restore left every file under the root byte for
    // byte.
    EXPECT_EQ(snapshot(root.path()), withArchive);
    QFile::remove(path);
    // Both removals bring the root back to the starting snapshot before the next case.
    QFile::remove(elsewhere + "reshaped.db");
  }
  EXPECT_EQ(snapshot(root.path()), before);
}

// ----------------------------------------------------------------- texts

// A backup of a database made before the family numbers' index became
// unique carries that index plain: it is the program's own and restores.
TEST_F(BackupTest, BackupOfAnOlderDatabaseRestores) {
  backupOnce();
  python(kExtract, {archive(), elsewhere});
  // Makes the families table's FamiliesPrimary index plain rather than unique, as an older
  // database had it.
  python(kReshape, {elsewhere + "Apples_F.db", elsewhere + "older_F.db",
                    "DROP INDEX FamiliesPrimary; CREATE INDEX FamiliesPrimary ON FAMILIES (Family_id)"});
  QStringList entries;
  // The fifteen entries as in a real backup, except that the families table is the older one.
  for (const QString& f : namesOf("Apples"))
    entries << f << (f == "Apples_F.db" ? elsewhere + "older_F.db" : elsewhere + f);
  const QString older = elsewhere + "older.zip";
  craft(older, entries);
  spoil("Apples");
  ScriptedDialogs d;
  d.pick(older).answer(mbOK).answer(mbOK);
  restore();
  EXPECT_EQ(d.lastMessage().kind, MsgKind::Information) << d.lastMessage().text.toStdString();
  // The restored families file is exactly the older one, not a newer copy.
  EXPECT_EQ(readAll(bases + "Apples_F.db"), readAll(elsewhere + "older_F.db"));
}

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
       "There was a problem while trying to back-up database\n\n\"Old apples.\n\nThe file " +
           bases + "Old_apples_S.mb is missing.",
       "WARNING !!! The database :\n" + vdl +
           "\nalready exists.\n\nDo you want to overwrite it ?\n\nWARNING : THE CURRENT DATA WILL "
           "DEFINITLY BE LOST.",
       "Restoration of backed-up database\n\n\"" + zip + "\" \n\nsuccessfully done.",
       "There was a problem while trying to restore the back-up\n\n\"" + bad +
           ".\n\nThe file is not a zip archive, or it is damaged.\nNothing was changed."},
      {true, "Choix du fichier Zip à restaurer",
       "ATTENTION !!! Le fichier :\n" + zip + "\nexiste déja.\n\nVoulez vous continuer ?",
       "La sauvegarde de la base de données\n\n\"Old apples\" \n\na été effectuée avec succès.",
       "Il y a eu un problème lors de la sauvegarde de la base de données\n\n\"Old apples.\n\n"
       "Le fichier " + bases + "Old_apples_S.mb est absent.",
       "ATTENTION !!! La base de données :\n" + vdl +
           "\nexiste déja.\n\nVoulez vous l'écraser ?\n\nATTENTION : LES DONNÉES ACTUELLES SERONT "
           "DÉFINITIVEMENT PERDUES.",
       "Restauration de la sauvegarde\n\n\"" + zip + "\" \n\ncorrectement effectuée.",
       "Il y a eu un problème durant la restauration de la sauvegarde\n\n\"" + bad +
           ".\n\nLe fichier n'est pas une archive zip, ou il est endommagé.\nRien n'a été modifié."},
  };
  // A database whose name holds an underscore and whose title a space, so the texts show which of
  // the two each message uses.
  makeDatabase(bases, "Old_apples", 3);
  DatabaseName = "Old_apples";
  DatabaseTitle = "Old apples";
  // Text rather than a zip, so the restore refuses it.
  writeAll(bad, "not an archive");

  for (const Texts& t : languages) {
    SCOPED_TRACE(t.french ? "French" : "English");
    // With no archive yet, the first backup asks nothing.
    QFile::remove(zip);
    ScriptedDialogs d;
    // Answers are queued on one ScriptedDialogs and used in turn across the commands that follow,
    // so they must stay in the order the boxes appear.
    d.answer(mbOK);               // done
    d.answer(mbOK).answer(mbOK);  // exists, done
    backup(t.french);
    backup(t.french);
    // Makes Old_apples_S.mb missing so that the third backup fails on it.
    QFile::rename(bases + "Old_apples_S.mb", bases + "moved");
    d.answer(mbOK).answer(mbOK);  // exists, failed
    backup(t.french);
    QFile::rename(bases + "moved", bases + "Old_apples_S.mb");
    // Closes the Old_apples breeds table, held since makeDatabase, before the restore replaces its
    // files.
    persons->close();
    d.pick(zip).answer(mbOK).answer(mbOK);  // exists, done
    restore(t.french);
    // A file that is not a zip is refused before any question, so one OK closes the error box.
    d.pick(bad).answer(mbOK);  // failed
    restore(t.french);

    // The boxes' own captions speak the language too.
    const QString warning = t.french ? "Avertissement" : "Warning";
    const QString error = t.french ? "Erreur" : "Error";
    // The eight boxes in the order shown: done; exists and done; exists and failed; database
    // exists and done; failed.
    const std::tuple<MsgKind, QString, QString, MsgButtons> expected[] = {
        {MsgKind::Information, "Information", t.backupDone, mbOK},
        {MsgKind::Warning, warning, t.archiveExists, mbOK | mbAbort},
        {MsgKind::Information, "Information", t.backupDone, mbOK},
        {MsgKind::Warning, warning, t.archiveExists, mbOK | mbAbort},
        {MsgKind::Error, error, t.backupFailed, mbOK},
        {MsgKind::Warning, warning, t.databaseExists, mbOK | mbAbort},
        {MsgKind::Information, "Information", t.restoreDone, mbOK},
        {MsgKind::Error, error, t.restoreFailed, mbOK},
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
    // One picker for each of the two restores, each titled in the user's language.
    ASSERT_EQ(d.state().fileDialogs.size(), 2u);
    for (const auto& dialog : d.state().fileDialogs) EXPECT_EQ(dialog.title, t.pickerTitle);
  }
}

}  // namespace
}  // namespace vdl
