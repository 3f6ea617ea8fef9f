// vdl_bench_search <folder> <name>
//
// Searches through the <SEEK> tab of the real main window: the boxes typed,
// the search button pressed, the first rows painted and the count shown.
// The reference, in the same run: plain SQLite running the same statement
// with the same values and stepping through every row it returns.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

#include "bench/measure.h"
#include "bench/program.h"
#include "dbcontrols/dbcontrols.h"
#include "platform/seams.h"
#include "platform/system.h"
#include "search/search.h"
#include "search/search_page.h"
#include "shell/fp.h"
#include "store/dm.h"
#include "store/session.h"

using namespace vdl;
using namespace vdl::bench;

namespace {

// A labelled search: each pair names a line edit of the seek page by its object name and the text
// typed into it; an empty list leaves every box as the page's reset left it.
struct Search {
  const char* what;
  std::vector<std::pair<const char*, const char*>> boxes;
};

// The same statement and values on the table file itself; the rows counted.
int plainSearch(const QString& persons, const SearchCondition& c, double* ms) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(persons).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  // A negative cache size is in kibibytes, so 16384 gives SQLite a page cache of about 16 MiB for
  // this connection.
  sqlite3_exec(db, "PRAGMA cache_size=-16384", nullptr, nullptr, nullptr);
  // Built before the timer starts, so the figure covers only prepare, binding, stepping and
  // finalize.
  const QByteArray sql =
      ("select * from PERSONS\n" + c.text + "\n" + SearchOrderClause("Surname")).toUtf8();
  int rows = 0;
  *ms = secondsOf([&] {
          sqlite3_stmt* st = nullptr;
          if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
          // Each parameter is found by its name with the colon prepended; Int values are bound as
          // integers, all others as text, and SQLITE_TRANSIENT makes SQLite copy the temporary
          // UTF-8 buffer before it is freed.
          for (const auto& [name, value] : c.params) {
            const int i = sqlite3_bind_parameter_index(st, (":" + name).toUtf8().constData());
            if (value.typeId() == QMetaType::Int)
              sqlite3_bind_int(st, i, value.toInt());
            else
              sqlite3_bind_text(st, i, value.toString().toUtf8().constData(), -1,
                                SQLITE_TRANSIENT);
          }
          while (sqlite3_step(st) == SQLITE_ROW) ++rows;
          sqlite3_finalize(st);
        }) *
        1e3;
  sqlite3_close(db);
  // The count is local to this call, so the warming call and the measured call each count from
  // zero.
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  WindowBench bench;
  if (!startWindowBench(argc, argv, &bench)) return 2;
  const QString& folder = bench.folder;
  const QString& name = bench.name;
  // Three cases: a pattern with wildcards on both sides, a prefix pattern, and no box typed at
  // all.
  const Search searches[] = {
      {"fruit colour %red%", {{"Edit_10", "%red%"}}},
      {"designator S%", {{"Edit_2", "S%"}}},
      {"default ranges only", {}},
  };
  try {
    // The program is installed with the bench folder itself as its database folder, since a search
    // does not change the files.
    QTemporaryDir tmp;
    if (!tmp.isValid()) fail("no scratch folder");
    installProgram(tmp.path(), folder);

    if (!openInMainWindow(folder + name + ".vdl")) fail("the database did not open");
    auto& seam = seam::state();
    const int breeds = DM->Query4->recordCount();
    Form1->PageControl1->setCurrentWidget(Form1->_seek);
    QCoreApplication::processEvents();
    SeekPage* page = Form1->seekPage;

    for (const Search& s : searches) {
      // Called before the boxes of each search are filled.
      page->BitBtn6Click();
      for (const auto& [box, value] : s.boxes)
        page->findChild<QLineEdit*>(box)->setText(QString::fromUtf8(value));
      // Warm both sides' file caches alike.
      double plainMs = 0;
      // Built from the same boxes the page holds, so plain SQLite runs the same condition text
      // with the same values.
      SearchCondition condition;
      {
        SearchInput input;
        input.breedFrom = page->Edit_0_a->text();
        input.breedTo = page->Edit_0_b->text();
        input.familyFrom = page->Edit_16_a->text();
        input.familyTo = page->Edit_16_b->text();
        for (int i = 0; i < kSearchArguments; ++i) input.texts[i] = page->Edit_[i]->text();
        condition = BuildSearchCondition(input);
      }
      // This first run only warms the cache; the second one overwrites its time and gives the row
      // count.
      plainSearch(folder + name + "_P.db", condition, &plainMs);
      const int reference = plainSearch(folder + name + "_P.db", condition, &plainMs);

      const Memory before = readMemory();
      // Reset after the reading, so the peak taken afterwards reflects this search alone.
      resetPeak();
      const double searchMs = secondsOf([&] {
                                page->BitBtn5->click();
                                // The first rows painted with the count.
                                page->DBGrid1->viewport()->repaint();
                                QCoreApplication::processEvents();
                              }) *
                              1e3;
      const Memory after = readMemory();
      // The count shown in the label is compared with the rows plain SQLite stepped through; a
      // mismatch ends the run.
      const int hits = page->Label49->text().toInt();
      if (hits != reference)
        fail(QStringLiteral("%1: %2 hits where plain SQLite returns %3 rows")
                 .arg(QLatin1String(s.what))
                 .arg(hits)
                 .arg(reference));
      // Columns: breeds, search label, hits, window milliseconds, SQLite milliseconds, their ratio
      // and peak growth in MB.
      std::printf("| %-9d | %-22s | %8d | %9.1f | %9.1f | %5.2f | %8.1f |\n", breeds, s.what,
                  hits, searchMs, plainMs, ratio(searchMs, plainMs),
                  (after.hwmKb - before.rssKb) / 1024.0);
    }
    seam.active = false;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vdl_bench_search: %s\n", e.what());
    return 1;
  }
  return 0;
}
