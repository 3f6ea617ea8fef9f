// vdl_bench_chart [--reps N] <folder> <name>
//
// The ancestor chart through the real windows (offscreen): the database
// opened through the toolbar, then for a few breeds with deep pedigrees
//   - the walk of the 127 boxes,
//   - one paint of the window (the scroll position centred),
//   - a re-rooting click on the pollen parent's box, up to the chart
//     repainted for it (pedigree refresh, walk and paint),
// beside, in the same run, the pedigree refresh of the same breed and plain
// SQLite running the walk's 189 lookups with two prepared statements.
// Every figure is the median over the breeds and runs.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "bench/measure.h"
#include "bench/program.h"
#include "chart/chart.h"
#include "chart/fs9.h"
#include "platform/seams.h"
#include "platform/system.h"
#include "shell/fp.h"
#include "store/dm.h"
#include "store/session.h"
#include "views/pedigree_page.h"

using namespace vdl;
using namespace vdl::bench;

namespace {

// The walk on the table files themselves: the same lookups in the same
// order, each statement prepared once. Returns the boxes filled.
class PlainWalk {
 public:
  PlainWalk(const QString& persons, const QString& families) {
    if (sqlite3_open_v2(QFile::encodeName(persons).constData(), &db_, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
      fail("cannot open " + persons);
    exec(("ATTACH DATABASE '" + families + "' AS f").toUtf8());
    exec("PRAGMA main.cache_size=-16384");
    family_ = prepare("select * from f.FAMILIES where Family_id = ?1");
    breed_ = prepare("select * from PERSONS where Person_id = ?1");
    sqlite3_stmt* cols = prepare("select * from PERSONS limit 0");
    for (int i = 0; i < sqlite3_column_count(cols); ++i) {
      const QString n = QString::fromUtf8(sqlite3_column_name(cols, i));
      if (n == "Person_id") idCol_ = i;
      if (n == "Famc") famcCol_ = i;
    }
    sqlite3_finalize(cols);
    sqlite3_stmt* fcols = family_;
    for (int i = 0; i < sqlite3_column_count(fcols); ++i) {
      const QString n = QString::fromUtf8(sqlite3_column_name(fcols, i));
      if (n == "Husband_id") husbandCol_ = i;
      if (n == "Wife_id") wifeCol_ = i;
    }
  }
  ~PlainWalk() {
    sqlite3_finalize(family_);
    sqlite3_finalize(breed_);
    sqlite3_close(db_);
  }

  int walk(int rootId, int rootFamily) {
    int id[128] = {}, famc[128] = {};
    id[1] = rootId;
    famc[1] = rootFamily;
    int filled = rootId > 0;
    for (int n = 1; n < 64; ++n) {
      sqlite3_reset(family_);
      sqlite3_bind_int(family_, 1, famc[n]);
      const bool found = sqlite3_step(family_) == SQLITE_ROW;
      id[2 * n] = found ? sqlite3_column_int(family_, husbandCol_) : 0;
      id[2 * n + 1] = found ? sqlite3_column_int(family_, wifeCol_) : 0;
      for (int m = 2 * n; m <= 2 * n + 1; ++m) {
        sqlite3_reset(breed_);
        sqlite3_bind_int(breed_, 1, id[m]);
        const bool there = sqlite3_step(breed_) == SQLITE_ROW;
        // The texts are read as the chart reads them.
        for (int c = 0; there && c < sqlite3_column_count(breed_); ++c)
          sqlite3_column_text(breed_, c);
        famc[m] = there && m < 64 ? sqlite3_column_int(breed_, famcCol_) : 0;
        id[m] = there ? sqlite3_column_int(breed_, idCol_) : 0;
        filled += id[m] > 0;
      }
    }
    return filled;
  }

  int famcOf(int id) {
    sqlite3_reset(breed_);
    sqlite3_bind_int(breed_, 1, id);
    return sqlite3_step(breed_) == SQLITE_ROW ? sqlite3_column_int(breed_, famcCol_) : 0;
  }

  // The first breed with a family at or after each of `count` evenly spread
  // ids.
  std::vector<int> spreadBreedsWithFamily(int count) {
    sqlite3_stmt* mx = prepare("select max(Person_id) from PERSONS");
    sqlite3_step(mx);
    const long long maxId = sqlite3_column_int64(mx, 0);
    sqlite3_finalize(mx);
    sqlite3_stmt* st = prepare(
        "select Person_id from PERSONS where Person_id >= ?1 and Famc > 0 "
        "order by Person_id limit 1");
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
      sqlite3_reset(st);
      sqlite3_bind_int64(st, 1, maxId * (i + 1) / (count + 1));
      if (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int(st, 0));
    }
    sqlite3_finalize(st);
    return out;
  }

 private:
  void exec(const QByteArray& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK)
      fail(QString::fromUtf8(err ? err : "sqlite error"));
  }
  sqlite3_stmt* prepare(const QByteArray& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
      fail(QString::fromUtf8(sqlite3_errmsg(db_)));
    return st;
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt *family_ = nullptr, *breed_ = nullptr;
  int idCol_ = 0, famcCol_ = 0, husbandCol_ = 0, wifeCol_ = 0;
};

void release(QWidget* w, Qt::MouseButton b, QPoint at) {
  QMouseEvent e(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)), b,
                Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

int filledBoxes() {
  int n = 0;
  for (int i = 1; i <= kAncestorCount; ++i) n += AncestorTable[i].PersonId > 0;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  WindowBench bench;
  if (!startWindowBench(argc, argv, &bench)) return 2;
  const QString& folder = bench.folder;
  const QString& name = bench.name;
  const int reps = bench.args.reps > 0 ? bench.args.reps : 10;
  try {
    QTemporaryDir tmp;
    if (!tmp.isValid()) fail("no scratch folder");
    installProgram(tmp.path(), folder);
    if (!openInMainWindow(folder + name + ".vdl")) fail("the database did not open");
    auto& seam = seam::state();
    const int breeds = DM->Query4->recordCount();
    PlainWalk plain(folder + name + "_P.db", folder + name + "_F.db");

    // The five deepest pedigrees among breeds spread over the ids.
    std::vector<std::pair<int, int>> deepest;  // boxes filled, breed
    for (int id : plain.spreadBreedsWithFamily(40))
      deepest.push_back({plain.walk(id, plain.famcOf(id)), id});
    std::sort(deepest.rbegin(), deepest.rend());
    deepest.resize(std::min<size_t>(deepest.size(), 5));
    if (deepest.empty()) fail("no breed with a family");

    std::vector<double> walkMs, paintMs, bothMs, rerootMs, refreshMs, plainMs;
    int boxes = 0;
    for (const auto& [filled, id] : deepest) {
      selectBreed(id);
      Form1->pedigreePage->BitBtn39->click();
      QCoreApplication::processEvents();
      if (!Form10->isVisible()) fail("the chart did not open");
      if (filledBoxes() != filled)
        fail(QStringLiteral("breed %1: %2 boxes filled where plain SQLite fills %3")
                 .arg(id)
                 .arg(filledBoxes())
                 .arg(filled));
      boxes += filled;
      const int pollen = AncestorTable[2].PersonId;
      for (int r = 0; r < reps; ++r) {
        const double w = secondsOf([] { WalkChartAncestors(); }) * 1e3;
        const double p = secondsOf([] { Form10->repaint(); }) * 1e3;
        walkMs.push_back(w);
        paintMs.push_back(p);
        bothMs.push_back(w + p);
        refreshMs.push_back(secondsOf([] { RefreshPedigree(); }) * 1e3);
        plainMs.push_back(secondsOf([&] { plain.walk(id, CurrentFamilyId); }) * 1e3);
      }
      // Re-root on the pollen parent by its box, then back on the breed.
      for (int r = 0; pollen > 0 && r < reps; ++r) {
        Form10->HorzScrollBar->setValue(BoxCorner(2).x() - 100);
        const QPoint at = BoxCorner(2) + QPoint(60 - Form10->scrollPosition(), 20);
        rerootMs.push_back(secondsOf([&] { release(Form10, Qt::LeftButton, at); }) * 1e3);
        if (CurrentPersonId != pollen)
          fail(QStringLiteral("re-rooting on %1 gave %2").arg(pollen).arg(CurrentPersonId));
        selectBreed(id);
        WalkChartAncestors();
      }
      Form10->hide();
      QCoreApplication::processEvents();
    }
    if (!seam.messages.empty() || !seam.problems.empty()) fail("a message box stopped the run");
    std::printf("| %-9d | %5.1f | %7.2f | %7.2f | %10.2f | %7.2f | %7.2f | %5.2f | %7.2f | %5.2f |\n",
                breeds, double(boxes) / deepest.size(), median(walkMs), median(paintMs),
                median(bothMs), median(rerootMs), median(refreshMs),
                ratio(median(bothMs), median(refreshMs)), median(plainMs),
                ratio(median(walkMs), median(plainMs)));
    seam.active = false;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vdl_bench_chart: %s\n", e.what());
    return 1;
  }
  return 0;
}
