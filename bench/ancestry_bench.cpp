// vdl_bench_ancestry <folder> <name>
//
// Relatedness on a generated database: the inbreeding of the breed with the
// deepest known pedigree among a sample of the youngest breeds, the
// coancestry of the two deepest, and the descendants of the founder with
// the most descendants among a sample of founders. Medians of five runs,
// each on a fresh object (nothing remembered from the run before).
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "bench/measure.h"
#include "store/ancestry.h"
#include "store/dataset.h"
#include "store/engine.h"
#include "store/session.h"

using namespace vdl;
using namespace vdl::bench;

namespace {

std::vector<int> ids(const QString& folder, const QString& sql) {
  Engine& eng = Engine::instance();
  const auto r = eng.resolve(sql, folder);
  std::vector<int> out;
  {
    Statement st(eng.db(), r.sql);
    while (st.step()) out.push_back(int(st.columnInt64(0)));
  }
  eng.release(r.aliases);
  return out;
}

template <class Fn>
double medianMs(Fn fn) {
  std::vector<double> t;
  for (int i = 0; i < 5; ++i) t.push_back(secondsOf(fn) * 1e3);
  return median(t);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Args args;
  if (!parseArgs(argc, argv, &args)) return 2;
  const QString folder = withSeparator(QDir(QString::fromStdString(args.folder)).absolutePath());
  SetDatabaseNames(QString::fromStdString(args.name));
  {
    // Databases generated before the seed parent index get it, as the
    // current templates have it.
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(folder + FamiliesTableName + ".db").constData(), &db) == SQLITE_OK)
      sqlite3_exec(db, "CREATE INDEX IF NOT EXISTS FamiliesSeedParent ON FAMILIES (Wife_id, Husband_id)",
                   nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  try {
    // The breed and family tables stay open, as the program holds them
    // while a database is open.
    Table breedTable("Table1"), familyTable("Table2");
    breedTable.setDatabaseName(folder);
    breedTable.setTableName(PersonsTableName);
    familyTable.setDatabaseName(folder);
    familyTable.setTableName(FamiliesTableName);
    breedTable.open();
    familyTable.open();
    const QString persons = sqlName(PersonsTableName);
    // The youngest breeds carry the longest pedigrees.
    const auto young = ids(folder, "select Person_id from " + persons +
                                       " where Famc > 0 order by Person_id desc limit 200");
    std::vector<std::pair<int, int>> depth;  // generations, id
    {
      Ancestry a(folder);
      for (int id : young) depth.emplace_back(a.inbreedingOf(id).generations, id);
    }
    std::sort(depth.rbegin(), depth.rend());
    if (depth.size() < 2) throw std::runtime_error("no breeds with parents");
    const int deepest = depth[0].second, second = depth[1].second;
    size_t ancestors = 0;
    Ancestry::Inbreeding f;
    {
      Ancestry a(folder);
      ancestors = a.ancestorsOf(deepest).size();
    }
    const double lookupsMs = medianMs([&] {
      Ancestry a(folder);
      (void)a.ancestorsOf(deepest);
    });
    std::fprintf(stderr, "lookups alone: %.1f ms\n", lookupsMs);
    const double inbreedingMs = medianMs([&] {
      Ancestry a(folder);
      f = a.inbreedingOf(deepest);
    });
    double kin = 0;
    const double coancestryMs = medianMs([&] {
      Ancestry a(folder);
      kin = a.coancestry(deepest, second);
    });

    // Founders: no family. The one with the most descendants in a sample.
    const auto founders =
        ids(folder, "select p.Person_id from " + persons + " p left join " +
                        sqlName(FamiliesTableName) +
                        " f on f.Family_id = p.Famc where ifnull(f.Husband_id, 0) = 0 and "
                        "ifnull(f.Wife_id, 0) = 0 order by p.Person_id limit 40");
    int founder = 0;
    size_t most = 0;
    for (int id : founders) {
      Ancestry a(folder);
      const size_t n = a.descendantsOf(id).size();
      if (n > most) most = n, founder = id;
    }
    const double descendantsMs = medianMs([&] {
      Ancestry a(folder);
      (void)a.descendantsOf(founder);
    });
    // A parent check as Validation makes it: is the founder an ancestor of
    // the deepest breed?
    const double checkMs = medianMs([&] {
      Ancestry a(folder);
      (void)ParentLoop(a, founder, deepest);
    });
    std::printf("| %-9s | %5d | %9zu | %8.4f | %8.1f | %8.4f | %8.1f | %11zu | %8.1f | %8.1f |\n",
                qPrintable(QString::fromStdString(args.name)), f.generations, ancestors, f.f,
                inbreedingMs, kin, coancestryMs, most, descendantsMs, checkMs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vdl_bench_ancestry: %s\n", e.what());
    return 1;
  }
  return 0;
}
