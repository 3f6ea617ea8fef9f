// vdl_bench_ancestry [--chain N] <folder> <name>
//
// Relatedness on a generated database: the inbreeding of the breed with the
// deepest known pedigree among a sample of the youngest breeds, the
// coancestry of the two deepest, and the descendants of the founder with
// the most descendants among a sample of founders. Medians of five runs,
// each on a fresh object (nothing remembered from the run before).
//
// With --chain N the database first gets (once) three lines of descent of N
// generations each, and the inbreeding of each line's last breed is timed:
// "line", each breed from the one before and an unknown parent; "founder",
// from the one before and a founder of its own; "sibs", two sibs a
// generation, both from the two of the generation before. Use a small
// database made for it: the lines are written into it.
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

int runs = 5;  // --reps

template <class Fn>
double medianMs(Fn fn) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) t.push_back(secondsOf(fn) * 1e3);
  return median(t);
}

void check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(sqlite3_errmsg(db));
}

double maxOf(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  check(db, sqlite3_prepare_v2(db, sql, -1, &st, nullptr));
  const double v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : 0;
  sqlite3_finalize(st);
  return v;
}

// Writes the three lines of `generations` generations unless they are there;
// breeds are named "<line> <generation>" (sibs: "sibs <g>a", "sibs <g>b").
void writeChains(const QString& folder, int generations) {
  sqlite3 *p = nullptr, *f = nullptr;
  const QByteArray pf = QFile::encodeName(folder + PersonsTableName + ".db");
  const QByteArray ff = QFile::encodeName(folder + FamiliesTableName + ".db");
  if (sqlite3_open(pf.constData(), &p) != SQLITE_OK || sqlite3_open(ff.constData(), &f) != SQLITE_OK)
    throw std::runtime_error("cannot open the breed or family table");
  if (maxOf(p, "select count(*) from PERSONS where Given = 'line 1'") == 0) {
    int id = int(maxOf(p, "select max(Person_id) from PERSONS"));
    int fam = int(maxOf(f, "select max(Family_id) from FAMILIES"));
    check(p, sqlite3_exec(p, "begin", nullptr, nullptr, nullptr));
    check(f, sqlite3_exec(f, "begin", nullptr, nullptr, nullptr));
    sqlite3_stmt *breed = nullptr, *family = nullptr;
    check(p, sqlite3_prepare_v2(p,
                                "insert into PERSONS (Person_id, Given, Surname, Sex, Famc, "
                                "Father_id, Mother_id) values (?, ?, 'CHAIN', 'H', ?, ?, ?)",
                                -1, &breed, nullptr));
    check(f, sqlite3_prepare_v2(f, "insert into FAMILIES (Family_id, Husband_id, Wife_id) values (?, ?, ?)",
                                -1, &family, nullptr));
    auto add = [&](const QString& name, int pollen, int seed, int famc = 0) {
      if (famc == 0 && (pollen || seed)) {
        famc = ++fam;
        sqlite3_bind_double(family, 1, famc);
        sqlite3_bind_double(family, 2, pollen);
        sqlite3_bind_double(family, 3, seed);
        check(f, sqlite3_step(family));
        sqlite3_reset(family);
      }
      const QByteArray n = name.toUtf8();
      sqlite3_bind_double(breed, 1, ++id);
      sqlite3_bind_text(breed, 2, n.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(breed, 3, famc);
      sqlite3_bind_double(breed, 4, pollen);
      sqlite3_bind_double(breed, 5, seed);
      check(p, sqlite3_step(breed));
      sqlite3_reset(breed);
      return std::make_pair(id, famc);
    };
    int line = 0, founder = 0, a = 0, b = 0;
    for (int g = 1; g <= generations; ++g) {
      line = add(QString("line %1").arg(g), line, 0).first;
      const int own = g == 1 ? 0 : add(QString("founder of %1").arg(g), 0, 0).first;
      founder = add(QString("founder %1").arg(g), founder, own).first;
      // Sibs share one family: the second takes the first's.
      const auto na = add(QString("sibs %1a").arg(g), a, b);
      const int nb = add(QString("sibs %1b").arg(g), a, b, na.second).first;
      a = na.first, b = nb;
    }
    sqlite3_finalize(breed);
    sqlite3_finalize(family);
    check(p, sqlite3_exec(p, "commit", nullptr, nullptr, nullptr));
    check(f, sqlite3_exec(f, "commit", nullptr, nullptr, nullptr));
  }
  sqlite3_close(p);
  sqlite3_close(f);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int chain = 0;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--chain" && i + 1 < argc)
      chain = std::atoi(argv[++i]);
    else
      rest.push_back(argv[i]);
  }
  Args args;
  if (!parseArgs(int(rest.size()), rest.data(), &args)) return 2;
  if (args.reps > 0) runs = args.reps;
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
    if (chain > 0) {
      writeChains(folder, chain);
      Table breedTable("Table1"), familyTable("Table2");
      breedTable.setDatabaseName(folder);
      breedTable.setTableName(PersonsTableName);
      familyTable.setDatabaseName(folder);
      familyTable.setTableName(FamiliesTableName);
      breedTable.open();
      familyTable.open();
      // A fresh object reads every breed of the line; the pedigree page keeps
      // its object, so a refresh on the same one computes from what was read.
      for (const char* line : {"line", "founder", "sibs"}) {
        const QString last = QString("%1 %2%3").arg(line).arg(chain).arg(line[0] == 's' ? "a" : "");
        const auto end = ids(folder, "select Person_id from " + sqlName(PersonsTableName) +
                                         " where Given = '" + last + "'");
        if (end.size() != 1) throw std::runtime_error("no line " + std::string(line));
        Ancestry::Inbreeding f;
        const double freshMs = medianMs([&] {
          Ancestry a(folder);
          f = a.inbreedingOf(end[0]);
        });
        Ancestry kept(folder);
        (void)kept.inbreedingOf(end[0]);
        const double keptMs = medianMs([&] { f = kept.inbreedingOf(end[0]); });
        std::printf("| chain %-7s | %6d | %6d | %8.4f | %9.1f | %9.1f |\n", line, chain, f.generations,
                    f.f, freshMs, keptMs);
      }
      return 0;
    }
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
