// vdl_bench_backup [--reps N] <folder> <name>
//
// Backup and restore of a whole database as the user waits for them: the
// backup packing the fifteen files into the archive beside them, and the
// restore unpacking that archive into another folder, checking each table
// and swapping the set in. The references, in the same run
// on copies of the same files: `zip -9 -j` of the fifteen files in the same
// order, and `unzip -o` of the program's archive into a scratch folder.
//
// Every run overwrites what the run before left: the program's archive is
// removed before each backup (as `zip` would otherwise update its own), the
// restored and unzipped folders keep the previous run's files, so restore
// and unzip both replace a whole database. The scratch folder is made beside
// the databases and removed at the end; VDL_BENCH_KEEP=1 keeps it.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "bench/measure.h"
#include "store/backup.h"
#include "store/dm.h"
#include "store/engine.h"
#include "store/filesets.h"
#include "store/session.h"

using namespace vdl;
using namespace vdl::bench;

namespace {

// Thrown, so that the scratch folder is removed on the way out.
[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

long long countBreeds(const QString& personsFile) {
  sqlite3* c = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(personsFile).constData(), &c, SQLITE_OPEN_READONLY,
                      nullptr) != SQLITE_OK)
    fail("cannot open " + personsFile);
  sqlite3_stmt* st = nullptr;
  long long n = -1;
  if (sqlite3_prepare_v2(c, "select count(*) from PERSONS", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(c);
  return n;
}

QStringList fileSet(const QString& dir, const QString& name) {
  QStringList files;
  for (const QString& suffix : archiveSuffixes()) files << dir + name + suffix;
  return files;
}

qint64 bytesOf(const QStringList& files) {
  qint64 n = 0;
  for (const QString& f : files) n += QFileInfo(f).size();
  return n;
}

QByteArray contentsOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The same bytes under the same names in both folders.
void expectSameFiles(const QStringList& originals, const QString& dir, const char* what) {
  for (const QString& original : originals) {
    const QString copy = dir + QFileInfo(original).fileName();
    if (!QFileInfo::exists(copy)) fail(QStringLiteral("%1: %2 is missing").arg(what, copy));
    if (contentsOf(copy) != contentsOf(original))
      fail(QStringLiteral("%1: %2 differs from the original").arg(what, copy));
  }
}

// The backup work on the database DatabaseName in `dir`, as the toolbar
// command runs it once its question is answered.
void backup(const QString& dir, const QString& archive) {
  QFile::remove(archive);
  const BackupOutcome outcome = BackupDatabaseFiles(dir, DatabaseName, DM->ZipBuilder1);
  if (!outcome.done() || !QFileInfo::exists(archive))
    fail(QStringLiteral("backup failed (%1)").arg(outcome.file));
}

// The restore work into `target`, as the toolbar command runs it.
void restore(const QString& target, const QString& archive) {
  const RestoreOutcome outcome = RestoreArchive(archive, target);
  if (!outcome.done()) fail(QStringLiteral("restore failed (%1)").arg(outcome.entry));
}

void run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, args);
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    fail(QStringLiteral("%1 failed (exit %2)").arg(program).arg(p.exitCode()));
}

void zipReference(const QString& archive, const QStringList& files) {
  QFile::remove(archive);
  run(QStringLiteral("zip"), QStringList{"-q", "-9", "-j", archive} + files);
}

void unzipReference(const QString& archive, const QString& target) {
  run(QStringLiteral("unzip"), {"-q", "-o", archive, "-d", target});
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parseArgs(argc, argv, &args)) return 2;
  int reps = args.reps;
  const QString folder = QString::fromLocal8Bit(args.folder.c_str());
  const QString name = QString::fromLocal8Bit(args.name.c_str());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  try {
    // Absolute: the restore command changes the working folder.
    const QString source = withSeparator(QDir(folder).absolutePath());
    const QStringList originals = fileSet(source, name);
    for (const QString& f : originals)
      if (!QFileInfo(f).isFile()) fail("missing " + f);
    const long long breeds = countBreeds(source + name + "_P.db");
    DM = new TDM;
    // A scratch folder beside the databases, on the same disk: the database
    // copied into db/, restored into restored/, the references in zip/ and
    // unzipped/.
    QTemporaryDir scratch(source + QStringLiteral(".backup-bench-XXXXXX"));
    if (!scratch.isValid()) fail("cannot make a scratch folder in " + source);
    if (qEnvironmentVariableIsSet("VDL_BENCH_KEEP")) scratch.setAutoRemove(false);
    const QString db = withSeparator(scratch.filePath("db"));
    const QString restored = withSeparator(scratch.filePath("restored"));
    const QString zipped = withSeparator(scratch.filePath("zip"));
    const QString unzipped = withSeparator(scratch.filePath("unzipped"));
    for (const QString& d : {db, restored, zipped, unzipped})
      if (!QDir().mkpath(d)) fail("cannot make " + d);
    for (const QString& f : originals)
      if (!QFile::copy(f, db + QFileInfo(f).fileName())) fail("cannot copy " + f);

    const QStringList files = fileSet(db, name);
    DatabaseName = name;
    DatabaseTitle = name;
    const QString archive = db + name + QStringLiteral(".zip");
    const QString reference = zipped + name + QStringLiteral(".zip");

    // One untimed round first: it checks every result and leaves a restored
    // database in place for the timed runs to overwrite.
    backup(db, archive);
    restore(restored, archive);
    zipReference(reference, files);
    unzipReference(archive, unzipped);
    expectSameFiles(originals, restored, "restore");
    expectSameFiles(originals, unzipped, "unzip");

    if (reps <= 0) reps = breeds <= 200000 ? 5 : 3;
    std::vector<double> backups, zips, restores, unzips;
    for (int r = 0; r < reps; ++r) {
      backups.push_back(secondsOf([&] { backup(db, archive); }));
      zips.push_back(secondsOf([&] { zipReference(reference, files); }));
      restores.push_back(secondsOf([&] { restore(restored, archive); }));
      unzips.push_back(secondsOf([&] { unzipReference(archive, unzipped); }));
    }
    expectSameFiles(originals, restored, "restore");

    const double b = median(backups), z = median(zips), rs = median(restores), u = median(unzips);
    const double mb = double(bytesOf(files)) / (1024.0 * 1024.0);
    const double archiveMb = double(QFileInfo(archive).size()) / (1024.0 * 1024.0);
    const double referenceMb = double(QFileInfo(reference).size()) / (1024.0 * 1024.0);
    std::printf("%s: %lld breeds, fifteen files of %.1f MB, median of %d run%s\n",
                qPrintable(name), breeds, mb, reps, reps == 1 ? "" : "s");
    std::printf("  backup   %9.1f ms | zip -9 -j  %9.1f ms | ratio %.2f (goal <= 1.5)\n", b * 1e3,
                z * 1e3, ratio(b, z));
    std::printf("  restore  %9.1f ms | unzip -o   %9.1f ms | ratio %.2f (goal <= 1.5)\n", rs * 1e3,
                u * 1e3, ratio(rs, u));
    std::printf("  archives: the program's %.2f MB, zip's %.2f MB\n", archiveMb, referenceMb);
    // One line for the summary table of run.sh.
    std::printf("| %-9lld | %8.1f | %9.1f | %9.1f | %5.2f | %9.1f | %9.1f | %5.2f |\n", breeds, mb,
                b * 1e3, z * 1e3, ratio(b, z), rs * 1e3, u * 1e3, ratio(rs, u));
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "%s\n", ex.what());
    return 1;
  }
  return 0;
}
