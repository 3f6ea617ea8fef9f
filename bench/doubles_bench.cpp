// vdl_bench_doubles <folder> <name>
//
// The check for doubles through the toolbar of the real main window, on a
// copy of a generated database where 1% of the breeds were entered twice,
// every box answered by the platform seam. The reference, in the same run on
// the same copy: plain SQLite reading the same columns in the same order and
// comparing neighbours.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

#include "bench/measure.h"
#include "bench/program.h"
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

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    const QString msg = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    fail(msg);
  }
}

// Copies a database into `dir` and enters 1% of its breeds a second time.
void copyWithDoubles(const QString& from, const QString& name, const QString& dir) {
  for (const auto& e : databaseFileSet())
    if (!QFile::copy(from + name + QLatin1String(e.suffix), dir + name + QLatin1String(e.suffix)))
      fail("cannot copy " + name + QLatin1String(e.suffix));
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(dir + name + "_P.db").constData(), &db);
  exec(db,
       "INSERT INTO PERSONS (Person_id, Surname, Given, Sex) "
       "SELECT (SELECT max(Person_id) FROM PERSONS) + rowid, Surname, Given, Sex "
       "FROM PERSONS WHERE rowid % 100 = 0");
  sqlite3_close(db);
}

// Plain SQLite: the same order, the same two columns compared.
int plainDoubles(const QString& persons) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(persons).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_exec(db, "PRAGMA cache_size=-16384", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT Person_id, Surname, Given FROM PERSONS ORDER BY 2, 3", -1, &st,
                     nullptr);
  QString surname, given;
  int pairs = 0;
  bool first = true;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    const QString g = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
    if (!first && s == surname && g == given) ++pairs;
    first = false;
    surname = s;
    given = g;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return pairs;
}

}  // namespace

int main(int argc, char** argv) {
  WindowBench bench;
  if (!startWindowBench(argc, argv, &bench)) return 2;
  const QString& folder = bench.folder;
  const QString& name = bench.name;
  try {
    QTemporaryDir tmp(folder + ".doubles-bench-XXXXXX");
    if (!tmp.isValid()) fail("no scratch folder");
    const QString data = withSeparator(tmp.path() + "/data");
    QDir().mkpath(data);
    copyWithDoubles(folder, name, data);
    installProgram(tmp.path(), data);

    int reference = 0;
    const double plainMs =
        secondsOf([&] { reference = plainDoubles(data + name + "_P.db"); }) * 1e3;

    if (!openInMainWindow(data + name + ".vdl")) fail("the database did not open");
    auto& seam = seam::state();
    const int breeds = DM->Query4->recordCount();
    seam.messages.clear();
    for (int i = 0; i < reference; ++i) seam.answers.push_back(mbOK);
    const Memory before = readMemory();
    resetPeak();
    const double checkMs = secondsOf([&] {
                             Form1->ToolButton7->click();
                             QCoreApplication::processEvents();
                           }) *
                           1e3;
    const Memory after = readMemory();
    if (int(seam.messages.size()) != reference || !seam.problems.empty())
      fail(QStringLiteral("%1 boxes where plain SQLite finds %2 pairs")
               .arg(seam.messages.size())
               .arg(reference));
    std::printf("| %-9d | %7d | %10.1f | %10.1f | %5.2f | %8.1f |\n", breeds, reference, checkMs,
                plainMs, ratio(checkMs, plainMs), (after.hwmKb - before.rssKb) / 1024.0);
    seam.active = false;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vdl_bench_doubles: %s\n", e.what());
    return 1;
  }
  return 0;
}
