// vdl_bench_families <folder> <name>
//
// The Families tab as a breeder waits for it, through the real windows
// (offscreen), on a copy of the database (the cleaning removes families):
//   - the tab shown on the selected breed's family,
//   - the family list window filled,
//   - "Clean unused family numbers" up to its summary,
// beside plain SQLite removing the same families in one statement on another
// copy. While the cleaning runs the longest time between two repaints is
// noted too: the counters must keep moving.
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/measure.h"
#include "bench/program.h"
#include "platform/seams.h"
#include "platform/system.h"
#include "shell/config.h"
#include "shell/fp.h"
#include "store/dm.h"
#include "store/filesets.h"
#include "store/session.h"
#include "views/families_page.h"
#include "views/fs6.h"

using namespace vdl;
using namespace vdl::bench;

namespace {

// Plain SQLite: the same rule as one statement, in one transaction.
double plainCleaning(const QString& dir, const QString& name, int* removed) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) die("sqlite");
  auto exec = [db](const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
      die(QString::fromUtf8(err ? err : "sqlite error"));
  };
  for (const char* t : {"P", "F", "E"})
    exec(QStringLiteral("ATTACH DATABASE '%1%2_%3.db' AS %3").arg(dir, name, QLatin1String(t)));
  auto table = [db](const char* schema) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table'")
                               .arg(QLatin1String(schema)).toUtf8().constData(), -1, &st, nullptr);
    QString n;
    if (sqlite3_step(st) == SQLITE_ROW)
      n = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return "\"" + n + "\"";
  };
  const QString p = "P." + table("P"), f = "F." + table("F"), e = "E." + table("E");
  const double s = secondsOf([&] {
    exec("BEGIN");
    exec("DELETE FROM " + f + " WHERE NOT EXISTS (SELECT 1 FROM " + p +
         " WHERE Famc = " + f + ".Family_id) AND NOT EXISTS (SELECT 1 FROM " + e +
         " WHERE Person_id = " + f + ".Husband_id AND Spouse = " + f +
         ".Wife_id AND (Event = 'Marriage' OR Event = 'Mariage'))");
    *removed = sqlite3_changes(db);
    exec("COMMIT");
  });
  sqlite3_close(db);
  return s * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  WindowBench bench;
  if (!startWindowBench(argc, argv, &bench)) return 2;
  const QString& name = bench.name;
  ScratchCopies copies;
  makeScratchCopies(bench, &copies);
  const QString& work = copies.work;
  const QString& plain = copies.plain;
  seam::state().reset();
  seam::state().active = true;

  double shownMs = 0, listMs = 0, cleanMs = 0, worstGapMs = 0;
  int families = 0, removed = 0;
  QString summary;
  try {
    CreateForms();
    Form1->show();
    QCoreApplication::processEvents();
    seam::state().pickedPaths.push_back(work + name + ".vdl");
    Form1->ToolButton2->click();
    if (!DatabaseIsOpen) die("the database did not open");
    families = DM->Table2->recordCount();
    shownMs = secondsOf([] {
                Form1->PageControl1->setCurrentWidget(Form1->_families);
                QCoreApplication::processEvents();
              }) * 1e3;
    listMs = secondsOf([] {
               Form1->familiesPage->BitBtn36->click();
               QCoreApplication::processEvents();
             }) * 1e3;
    Form7->hide();

    // The time between two repaints while the counters move: each change
    // of the counter looks whether the window was pumped since the last one.
    QElapsedTimer sinceRepaint;
    int lastPumps = seam::state().pumps;
    QObject::connect(Form1->familiesPage->Edit2, &QLineEdit::textChanged, [&] {
      if (seam::state().pumps == lastPumps) return;
      lastPumps = seam::state().pumps;
      if (sinceRepaint.isValid()) worstGapMs = std::max(worstGapMs, double(sinceRepaint.elapsed()));
      sinceRepaint.restart();
    });
    seam::state().answers.push_back(mbOK);
    cleanMs = secondsOf([] { Form1->familiesPage->BitBtn35->click(); }) * 1e3;
    if (seam::state().messages.empty()) die("no summary after the cleaning");
    summary = seam::state().messages.back().text;
  } catch (const std::exception& e) {
    die(QString::fromUtf8(e.what()));
  }
  removed = families - DM->Table2->recordCount();
  int plainRemoved = 0;
  const double plainMs = plainCleaning(plain, name, &plainRemoved);
  if (plainRemoved != removed)
    die(QStringLiteral("the program removed %1 families, plain SQLite %2").arg(removed).arg(plainRemoved));

  std::printf("\nFamilies tab of %s: %d families, %d unused\n", qPrintable(name), families, removed);
  std::printf("| %-36s | %10s | %8s |\n", "figure", "ms", "/SQL");
  std::printf("|%s|%s|%s|\n", std::string(38, '-').c_str(), std::string(12, '-').c_str(),
              std::string(10, '-').c_str());
  std::printf("| %-36s | %10.1f | %8s |\n", "tab shown", shownMs, "");
  std::printf("| %-36s | %10.1f | %8s |\n", "family list window filled", listMs, "");
  std::printf("| %-36s | %10.1f | %8.1f |\n", "clean unused family numbers", cleanMs,
              ratio(cleanMs, plainMs));
  std::printf("| %-36s | %10.1f | %8s |\n", "  longest time between repaints", worstGapMs, "");
  std::printf("| %-36s | %10.1f | %8s |\n", "plain SQLite: one DELETE", plainMs, "");
  std::printf("%s\n", qPrintable(QString(summary).replace("\n\n", " / ")));
  return 0;
}
