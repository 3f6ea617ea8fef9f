// vdl_bench_open [--reps N] <folder> <name>
//
// Opening a database as the user waits for it: the data module bound to the
// folder, the breed query opened in designator order and moved to its last
// row, every field of that row read as text. The reference is SQLite alone
// selecting the same rows in the same order, in the same run on the same file.
// Memory: the peak growth of the process during the open, beside the bytes
// of a full copy of every row.
#include <sqlite3.h>

#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/measure.h"
#include "store/dm.h"
#include "store/engine.h"
#include "store/session.h"

using namespace vdl;
using namespace vdl::bench;

namespace {

struct Database {
  QString dir;   // with its separator
  QString name;  // N
  QString personsFile() const { return dir + name + "_P.db"; }
};

// The steps of the database open that lead to the breed list: bind the data
// module to the folder with the bound table names, empty the queries, then
// the breed query in designator order.
void bindDataModule(const Database& db) {
  SetDatabaseNames(db.name);
  DM->bindDatabase(db.dir);
}

void openBreedQuery() {
  Query* q = DM->Query4;
  q->close();
  q->sql().clear();
  q->sql() << "select * from " + sqlName(PersonsTableName) << "order by 2,3";
  q->prepare();
  q->open();
}

// The last row, every field as text; returns the characters read so that
// nothing is optimised away.
size_t readLastRow() {
  Query* q = DM->Query4;
  q->last();
  size_t chars = 0;
  for (int i = 0; i < q->fieldCount(); ++i) chars += size_t(q->field(i).asString().size());
  return chars;
}

// The rest of the open: the six tables before the breed query, the four
// highest identifiers after it.
void openTables() {
  for (int i = 1; i <= 6; ++i) DM->table(i)->open();
}

void readMaxima() { DM->readHighestIds(); }

void closeAll() {
  DM->Query4->close();
  for (int i = 1; i <= 11; ++i) DM->query(i)->close();
  for (int i = 1; i <= 6; ++i) DM->table(i)->close();
}

struct Plain {
  long long rows = 0;
  long long textBytes = 0;  // every value of every row as text
  std::string lastKey;      // designator and variety of the last row
};

// SQLite alone: the same rows in the same order, stepped through to the end.
// With `copy` every value is also read as text and its bytes counted, the
// size a copy of every row would take. With `keysOnly` just the row keys in
// that order: the least SQLite itself can do for an ordered list.
Plain plainSelect(const Database& db, bool copy, bool keysOnly = false) {
  Plain out;
  sqlite3* c = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(db.personsFile()).constData(), &c, SQLITE_OPEN_READONLY,
                      nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(db.personsFile()));
    std::exit(1);
  }
  sqlite3_stmt* st = nullptr;
  const char* sql =
      keysOnly ? "select rowid from PERSONS order by Surname, Given" : "select * from PERSONS order by 2,3";
  if (sqlite3_prepare_v2(c, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(c));
    std::exit(1);
  }
  const int cols = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++out.rows;
    if (keysOnly) out.textBytes += sqlite3_column_int64(st, 0) & 1;
    if (copy) {
      for (int i = 0; i < cols; ++i) {
        sqlite3_column_text(st, i);
        out.textBytes += sqlite3_column_bytes(st, i);
      }
      out.lastKey = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) + '|' +
                    reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(c);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parseArgs(argc, argv, &args)) return 2;
  int reps = args.reps;
  const QString folder = QString::fromLocal8Bit(args.folder.c_str());
  const QString name = QString::fromLocal8Bit(args.name.c_str());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const Database db{withSeparator(folder), name};
  if (!QFile::exists(db.personsFile())) {
    std::fprintf(stderr, "no database %s%s\n", qPrintable(db.dir), qPrintable(db.name));
    return 1;
  }

  try {
    DM = new TDM;
    // Memory first, while nothing of the database has been read in this process.
    const bool peakReset = resetPeak();
    sqlite3_int64 sqlNow = 0, sqlPeak = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &sqlNow, &sqlPeak, 1);
    const sqlite3_int64 sqlBefore = sqlNow;
    const Memory before = readMemory();
    size_t chars = 0;
    const double firstOpen = secondsOf([&] {
      bindDataModule(db);
      openBreedQuery();
      chars += readLastRow();
    });
    const Memory after = readMemory();
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &sqlNow, &sqlPeak, 0);
    const double sqlPeakMb = double(sqlPeak - sqlBefore) / (1024.0 * 1024.0);
    const long rows = DM->Query4->recordCount();
    const std::string engineLast = (DM->Query4->fieldByName("Surname").asString() + '|' +
                                    DM->Query4->fieldByName("Given").asString())
                                       .toStdString();
    closeAll();

    const Plain copy = plainSelect(db, true);
    if (copy.rows != rows) {
      std::fprintf(stderr, "the breed query lists %ld rows, SQLite %lld\n", rows, copy.rows);
      return 1;
    }
    if (copy.lastKey != engineLast)
      std::fprintf(stderr, "warning: last rows differ: engine \"%s\", SQLite \"%s\"\n",
                   engineLast.c_str(), copy.lastKey.c_str());

    if (reps <= 0) reps = rows <= 200000 ? 7 : 5;
    std::vector<double> engine, plain, keys, whole;
    for (int r = 0; r < reps; ++r) {
      engine.push_back(secondsOf([&] {
        bindDataModule(db);
        openBreedQuery();
        chars += readLastRow();
      }));
      closeAll();
      plain.push_back(secondsOf([&] { plainSelect(db, false); }));
      keys.push_back(secondsOf([&] { plainSelect(db, false, true); }));
      whole.push_back(secondsOf([&] {
        bindDataModule(db);
        openTables();
        openBreedQuery();
        chars += readLastRow();
        readMaxima();
      }));
      closeAll();
    }
    const double e = median(engine), p = median(plain), k = median(keys), w = median(whole);
    const double growthMb = double(after.hwmKb - before.rssKb) / 1024.0;
    const double keptMb = double(after.rssKb - before.rssKb) / 1024.0;
    const double copyMb = double(copy.textBytes) / (1024.0 * 1024.0);

    std::printf("%s: %ld breeds, median of %d runs (first open %.1f ms)\n", qPrintable(db.name),
                rows, reps, firstOpen * 1e3);
    std::printf("  open breed query + last row  %9.1f ms | plain SQLite select %9.1f ms | ratio %.2f (goal <= 2)\n",
                e * 1e3, p * 1e3, ratio(e, p));
    std::printf("  same, beside SQLite reading the row keys alone in that order %9.1f ms | ratio %.2f\n",
                k * 1e3, ratio(e, k));
    std::printf("  whole open (6 tables, breed query + last row, maxima) %9.1f ms | ratio %.2f\n",
                w * 1e3, ratio(w, p));
    std::printf("  memory: peak RSS growth %.1f MB%s | full copy of every row %.1f MB | ratio %.3f\n"
                "    kept after the open %.1f MB, of which data %.1f MB (the rest is code paged in);"
                " SQLite's own peak %.1f MB; row keys %.1f MB\n",
                growthMb, peakReset ? "" : " (peak not resettable)", copyMb, ratio(growthMb, copyMb),
                keptMb, double(after.anonKb - before.anonKb) / 1024.0, sqlPeakMb,
                double(rows) * 8 / (1024.0 * 1024.0));
    // One line for the summary table of run.sh.
    std::printf("| %-9ld | %9.1f | %9.1f | %5.2f | %9.1f | %5.2f | %9.1f | %5.2f | %8.1f | %8.1f | %6.3f |\n",
                rows, e * 1e3, p * 1e3, ratio(e, p), k * 1e3, ratio(e, k), w * 1e3, ratio(w, p),
                growthMb, copyMb, ratio(growthMb, copyMb));
    if (chars == 0) std::printf("  (the last row is empty)\n");
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "%s\n", ex.what());
    return 1;
  }
  return 0;
}
