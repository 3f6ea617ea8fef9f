// vdl_bench_workbook <folder> <name>
//
// Export and import of the standard workbook through the toolbar of the real
// main window, on a copy of a generated database cut to the 65,535 records
// a sheet holds. The references, in the same run on the same data: Python's
// xlwt writing the same cells, and xlrd reading the exported workbook's
// cells.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

#include "bench/measure.h"
#include "bench/program.h"
#include "exchange/workbook.h"
#include "platform/seams.h"
#include "platform/system.h"
#include "shell/config.h"
#include "shell/fp.h"
#include "store/dm.h"
#include "store/filesets.h"
#include "store/session.h"

using namespace vdl;
using namespace vdl::bench;

namespace {

// Copies a database as `to` and keeps at most 65,535 records in each table.
void copyCut(const QString& from, const QString& name, const QString& dir, const QString& to) {
  // Every file of the database's file set is copied under the new name, and the first file that
  // will not copy ends the run through fail.
  for (const auto& e : databaseFileSet())
    if (!QFile::copy(from + name + QLatin1String(e.suffix), dir + to + QLatin1String(e.suffix)))
      fail("cannot copy " + name + QLatin1String(e.suffix));
  // Each of the six table databases is then opened and cut in place; its table name is the first
  // row sqlite_master gives for type 'table'.
  for (const char* suffix : {"_P", "_F", "_E", "_M", "_S", "_R"}) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(dir + to + suffix + ".db").constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table'", -1, &st, nullptr);
    QString table;
    if (sqlite3_step(st) == SQLITE_ROW)
      table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // Keeps the 65,535 lowest rowids: a table of 70,000 records loses the 4,465 with the highest
    // rowids, and a table with fewer records is left whole.
    const QByteArray sql = QStringLiteral("delete from \"%1\" where rowid not in (select rowid from "
                                          "\"%1\" order by rowid limit 65535)")
                               .arg(table)
                               .toUtf8();
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
}

// Runs a Python program given with -c, its args after it, and returns the wall time in
// milliseconds with interpreter start-up included; a nonzero exit code ends the run with the
// program's standard error.
double pythonMs(const QString& program, const QStringList& args) {
  QProcess p;
  double ms = secondsOf([&] {
                p.start("/usr/bin/python3", QStringList{"-c", program} + args);
                p.waitForFinished(-1);
              }) *
              1e3;
  if (p.exitCode() != 0) fail("python: " + QString::fromUtf8(p.readAllStandardError()));
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  WindowBench bench;
  // A window bench that does not start gives exit code 2, and any exception below gives 1.
  if (!startWindowBench(argc, argv, &bench)) return 2;
  const QString& folder = bench.folder;
  const QString& name = bench.name;
  try {
    // The scratch folder is named from the given folder's path plus a unique suffix in place of
    // XXXXXX, and it is removed with its contents when tmp goes out of scope.
    QTemporaryDir tmp(folder + ".workbook-bench-XXXXXX");
    if (!tmp.isValid()) fail("no scratch folder");
    const QString data = withSeparator(tmp.path() + "/data");
    QDir().mkpath(data);
    const QString cut = "Cut";
    copyCut(folder, name, data, cut);
    installProgram(tmp.path(), data);

    if (!openInMainWindow(data + cut + ".vdl")) fail("the database did not open");
    auto& seam = seam::state();
    // The record count of DM->Query4 is printed as the first column of the result row.
    const int breeds = DM->Query4->recordCount();

    const Memory before = readMemory();
    resetPeak();
    // The answer is queued before the click, so a message shown during the export is answered with
    // OK instead of waiting for the user.
    seam.answers.push_back(mbOK);
    const double exportMs = secondsOf([&] { Form1->ToolButton3->click(); }) * 1e3;
    const Memory afterExport = readMemory();
    const QString xls = data + cut + ".xls";
    if (!QFile::exists(xls)) fail("no workbook was written");
    const double mb = QFileInfo(xls).size() / double(1 << 20);

    // The reader alone: the workbook parsed and every cell of every sheet
    // taken as text.
    qint64 chars = 0;
    const double readMs = secondsOf([&] {
                            auto book = Workbook::open(xls);
                            // A sheet is read row by row until the first row whose column 0 is
                            // empty, and 29 columns of each such row are measured.
                            for (int s = 1; s <= book->sheetCount(); ++s)
                              for (int r = 0;; ++r) {
                                if (book->cell(s, r, 0).isEmpty()) break;
                                for (int c = 0; c < 29; ++c) chars += book->cell(s, r, c).size();
                              }
                          }) *
                          1e3;
    (void)chars;
    // The import works on a copy that is queued as the picked path, and it must leave Imported.vdl
    // beside that copy.
    QFile::copy(xls, data + "Imported.xls");
    seam.pickedPaths.push_back(data + "Imported.xls");
    seam.answers.push_back(mbOK);
    // The peak is reset again so that the import's high-water mark does not include the export's.
    resetPeak();
    const Memory beforeImport = readMemory();
    const double importMs = secondsOf([&] { Form1->ToolButton4->click(); }) * 1e3;
    const Memory afterImport = readMemory();
    if (!QFile::exists(data + "Imported.vdl")) fail("the import made no database");
    // The first problem the seam recorded ends the run.
    if (!seam.problems.empty()) fail(seam.problems.front());

    // The same cells written by xlwt, as text, from the same tables.
    const double xlwtMs = pythonMs(
        "import sys, sqlite3, xlwt\n"
        "d, n = sys.argv[1], sys.argv[2]\n"
        "b = xlwt.Workbook(encoding='utf-8')\n"
        "for suffix, sheet in (('_P','Breeds'),('_E','Events'),('_F','Families'),"
        "('_M','Multimedia'),('_S','Sources'),('_R','Repositories')):\n"
        "  c = sqlite3.connect(d + n + suffix + '.db')\n"
        "  t = c.execute(\"select name from sqlite_master where type='table'\").fetchone()[0]\n"
        "  w = b.add_sheet(sheet)\n"
        "  for r, row in enumerate(c.execute('select * from \"%s\"' % t)):\n"
        "    for col, v in enumerate(row):\n"
        "      if v is None or v == '': continue\n"
        "      w.write(r + 1, col, str(int(v)) if isinstance(v, float) else v)\n"
        "b.save(d + 'xlwt.xls')\n",
        {data, cut});
    // The xlrd reference reads every cell of every sheet of the exported workbook and counts its
    // text length, to compare with both the import and the reader alone.
    const double xlrdMs = pythonMs(
        "import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1])\n"
        "n = 0\n"
        "for s in b.sheets():\n"
        "  for r in range(s.nrows):\n"
        "    for c in s.row(r): n += len(str(c.value))\n",
        {xls});
    // Each ratio sets a time of this program against its Python reference; the last two columns
    // give the peak resident memory above the starting resident size, in MiB.
    std::printf(
        "| %-9d | %7.1f | %9.0f | %9.0f | %5.2f | %9.0f | %9.0f | %5.2f | %9.0f | %5.2f | %7.1f | "
        "%7.1f |\n",
                breeds, mb, exportMs, xlwtMs, ratio(exportMs, xlwtMs), importMs, xlrdMs,
                ratio(importMs, xlrdMs), readMs, ratio(readMs, xlrdMs),
                (afterExport.hwmKb - before.rssKb) / 1024.0,
                (afterImport.hwmKb - beforeImport.rssKb) / 1024.0);
    seam.active = false;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vdl_bench_workbook: %s\n", e.what());
    return 1;
  }
  return 0;
}
