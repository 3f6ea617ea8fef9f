/*
 * Builds a benchmark breeding database and checks one afterwards. generateDatabase shapes a
 * pedigree, copies the template files of the file set into the target folder, then fills the
 * persons, multimedia, events, families, sources and repositories tables through TableWriter, and
 * copies the marker file last. checkDatabase opens the persons file read-only with the families
 * file attached, counts consistency figures in SQL, and hands the parent columns to walkLines.
 * walkLines finds loops and the deepest line with an iterative strongly-connected-components walk.
 * The run, sqlError and sqlName helpers are shared by both halves.
 */
#include "bench/generate/generate.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "bench/generate/pedigree.h"
#include "bench/generate/texts.h"
#include "store/engine.h"
#include "store/filesets.h"
#include "store/schema.h"

namespace vdl::bench {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Falls back to "no connection" when there is no handle to ask for a message.
std::runtime_error sqlError(sqlite3* db, const std::string& what) {
  return std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// The SQLite error text is copied into msg before sqlite3_free releases it, so the thrown message
// outlives the buffer.
void run(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "";
    sqlite3_free(err);
    throw std::runtime_error(sql + ": " + msg);
  }
}

std::string sqlName(const std::string& name) { return '"' + name + '"'; }

// Fills one table file. The template's indexes are dropped while the rows go
// in and created again from their own statements, which is much faster than
// keeping five indexes up to date row by row; the file ends up with the
// template's table and index definitions.
class TableWriter {
 public:
  TableWriter(const QString& path, const TableLayout& layout) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
      throw sqlError(db_, "open " + path.toStdString());
    run(db_, "PRAGMA journal_mode=OFF");
    run(db_, "PRAGMA synchronous=OFF");
    run(db_, "PRAGMA locking_mode=EXCLUSIVE");
    run(db_, "PRAGMA cache_size=-262144");
    {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db_,
                         "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid LIMIT 1",
                         -1, &st, nullptr);
      if (st && sqlite3_step(st) == SQLITE_ROW)
        table_ = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
      // Only the first table by rowid is compared with the layout's name; any other table is
      // ignored.
      if (table_ != layout.name)
        throw std::runtime_error(path.toStdString() + " does not hold table " + layout.name);
      // Indexes with NULL sql are the ones SQLite made itself for constraints; they cannot be
      // dropped, so they stay and keep being updated.
      sqlite3_prepare_v2(db_,
                         "SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT "
                         "NULL ORDER BY rowid",
                         -1, &st, nullptr);
      while (st && sqlite3_step(st) == SQLITE_ROW) {
        indexNames_.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        indexSql_.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
      }
      sqlite3_finalize(st);
    }
    for (const auto& n : indexNames_) run(db_, "DROP INDEX " + sqlName(n));
    // Every add runs inside this one transaction until finish commits it.
    run(db_, "BEGIN");
    // Columns follow layout.fields, and add binds by position, so each Row must list its cells in
    // that same order.
    std::string cols, marks;
    for (const auto& f : layout.fields) {
      cols += (cols.empty() ? "" : ", ") + sqlName(f.name);
      marks += marks.empty() ? "?" : ", ?";
    }
    const std::string sql =
        "INSERT INTO " + sqlName(table_) + " (" + cols + ") VALUES (" + marks + ")";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert_, nullptr) != SQLITE_OK)
      throw sqlError(db_, sql);
    columns_ = int(layout.fields.size());
  }

  ~TableWriter() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
  }

  // The row needs at least columns_ cells. SQLITE_STATIC is enough here because the text is only
  // read by the sqlite3_step in this same call.
  void add(const Row& row) {
    for (int i = 0; i < columns_; ++i) {
      const Cell& c = row[size_t(i)];
      if (c.isNumber)
        sqlite3_bind_double(insert_, i + 1, c.number);
      else
        sqlite3_bind_text(insert_, i + 1, c.text.data(), int(c.text.size()), SQLITE_STATIC);
    }
    if (sqlite3_step(insert_) != SQLITE_DONE) throw sqlError(db_, "insert into " + table_);
    // Reset keeps the bindings, but every column is bound again on the next add anyway.
    sqlite3_reset(insert_);
    ++rows_;
  }

  int rows() const { return rows_; }

  // This must be called before the writer is destroyed. Otherwise the close happens with the
  // transaction still open, its rows are rolled back, and the dropped indexes never come back.
  void finish() {
    run(db_, "COMMIT");
    for (const auto& s : indexSql_) run(db_, s);
    // Back to the journal the engine uses; nothing of the fast mode stays in the file.
    run(db_, "PRAGMA locking_mode=NORMAL");
    run(db_, "PRAGMA journal_mode=DELETE");
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::string table_;
  std::vector<std::string> indexNames_, indexSql_;
  int columns_ = 0;
  int rows_ = 0;
};

// An empty templateDir falls back to the build's stage folder.
QString templateFolder(const GenerateOptions& o) {
  return withSeparator(o.templateDir.isEmpty() ? QStringLiteral(VDL_STAGE_DIR) : o.templateDir);
}

}  // namespace

GenerateSummary generateDatabase(const GenerateOptions& o) {
  if (o.breeds <= 0) throw std::runtime_error("the number of breeds must be positive");
  if (o.name.isEmpty() || o.name.contains('/') || o.name.contains('\\'))
    throw std::runtime_error("invalid database name");
  GenerateSummary sum;
  const QString dir = withSeparator(o.folder);
  QDir().mkpath(dir);
  const QString templates = templateFolder(o);
  const auto& set = databaseFileSet();
  // Only the marker file decides whether a database already exists. It is written last, so a run
  // that failed part-way leaves no marker and may be repeated over its leftovers.
  if (QFile::exists(dir + o.name + QLatin1String(set[0].suffix)))
    throw std::runtime_error((dir + o.name).toStdString() + " already exists");

  auto t0 = Clock::now();
  const Pedigree ped = shapePedigree(o.breeds, o.seed);
  // Shaping is timed apart from writing; writeSeconds covers the template copies and the table
  // loads.
  sum.shapeSeconds = secondsSince(t0);
  sum.generations = ped.generations;

  t0 = Clock::now();
  for (size_t i = 1; i < set.size(); ++i) {  // the marker comes last
    const QString target = dir + o.name + QLatin1String(set[i].suffix);
    // QFile::copy refuses to overwrite an existing file, hence the remove first.
    QFile::remove(target);
    if (!QFile::copy(templates + QLatin1String(set[i].templ), target))
      throw std::runtime_error("cannot copy template " +
                               (templates + QLatin1String(set[i].templ)).toStdString());
  }
  auto file = [&](TableId t) { return dir + o.name + QLatin1String(layout(t).suffix) + ".db"; };

  // For example, 100000 breeds give 20 + 50 = 70 sources.
  const int sources = 20 + o.breeds / 2000;
  const int repositories = 12;
  const Texts texts(ped, o.seed, sources, repositories);
  // One row and one extra vector are reused for every call into texts.
  Row row;
  std::vector<Row> extra;
  {
    // Three writers stay open at once so that a single pass over the breeds feeds persons,
    // multimedia and events together.
    TableWriter persons(file(Persons), layout(Persons));
    TableWriter media(file(Multimedia), layout(Multimedia));
    TableWriter events(file(Events), layout(Events));
    for (const Breed& b : ped.breeds) {
      texts.breed(b, row);
      persons.add(row);
      texts.multimedia(b, extra);
      for (const Row& r : extra) media.add(r);
      texts.events(b, extra);
      for (const Row& r : extra) events.add(r);
    }
    persons.finish();
    media.finish();
    events.finish();
    sum.breeds = persons.rows();
    sum.multimedia = media.rows();
    sum.events = events.rows();
  }
  {
    TableWriter families(file(Families), layout(Families));
    for (const Family& f : ped.families) {
      texts.family(f, row);
      families.add(row);
    }
    families.finish();
    sum.families = families.rows();
  }
  {
    TableWriter w(file(Sources), layout(Sources));
    for (int id = 1; id <= sources; ++id) {
      texts.source(id, row);
      w.add(row);
    }
    w.finish();
    sum.sources = w.rows();
  }
  {
    TableWriter w(file(Repositories), layout(Repositories));
    for (int id = 1; id <= repositories; ++id) {
      texts.repository(id, row);
      w.add(row);
    }
    w.finish();
    sum.repositories = w.rows();
  }
  // Copied only after every table is finished, so the marker appears only for a complete database.
  const QString marker = dir + o.name + QLatin1String(set[0].suffix);
  if (!QFile::copy(templates + QLatin1String(set[0].templ), marker))
    throw std::runtime_error("cannot write " + marker.toStdString());
  sum.writeSeconds = secondsSince(t0);
  return sum;
}

// ------------------------------------------------------------------ check

namespace {

// scalar gives 0 both when there is no row and when the value is NULL, so max() over an empty set
// reads as 0.
struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close(db); }
  long long scalar(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) throw sqlError(db, sql);
    long long v = 0;
    if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
  }
};

// Breeds on loops and the longest line of descent, by strongly connected
// components of the child -> parent graph (iterative, the graph is deep).
// The three vectors are in row order.
void walkLines(const std::vector<int>& ids, const std::vector<int>& fathers,
               const std::vector<int>& mothers, CheckReport& rep) {
  // Ids index pos directly, so pos grows with the largest id, not with the row count.
  const int maxId = ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end());
  std::vector<int> pos(size_t(maxId) + 1, -1);
  for (size_t i = 0; i < ids.size(); ++i) pos[ids[i]] = int(i);
  const int n = int(ids.size());
  // Returns the parent's row index, or -1 for 0, an id out of range, or an id with no row (pos
  // holds -1 there).
  auto parent = [&](int v, int k) -> int {
    const int p = k == 0 ? fathers[v] : mothers[v];
    if (p <= 0 || p > maxId) return -1;
    if (k == 1 && mothers[v] == fathers[v]) return -1;  // a selfing has one parent
    return pos[p];
  };
  // index and low are Tarjan's visit order and lowest reachable index; depth is the longest line
  // of descent ending at a breed, counted in generations.
  std::vector<int> index(n, -1), low(n, 0), depth(n, 0);
  std::vector<char> onStack(n, 0);
  std::vector<int> stack;
  // Stands in for recursion, so deep pedigrees cannot overflow the native stack. Each frame holds
  // a node and the next parent edge to try (0 father, 1 mother).
  std::vector<std::pair<int, int>> call;  // node, next edge
  int counter = 0;
  for (int root = 0; root < n; ++root) {
    if (index[root] >= 0) continue;
    call.push_back({root, 0});
    while (!call.empty()) {
      auto& [v, e] = call.back();
      if (e == 0 && index[v] < 0) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack[v] = 1;
      }
      if (e < 2) {
        // e is advanced before any push_back, because the v and e references dangle once call
        // grows; after a push the loop continues without touching them.
        const int w = parent(v, e++);
        if (w < 0) continue;
        if (index[w] < 0) {
          call.push_back({w, 0});
        } else if (onStack[w]) {
          // A parent still on the stack is in the current component, so its index lowers this
          // node's low link.
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      // The node is copied out because v refers into the frame that pop_back destroys.
      const int node = v;
      call.pop_back();
      // Passes the finished child's low link up to its caller, as the recursive return would.
      if (!call.empty()) low[call.back().first] = std::min(low[call.back().first], low[node]);
      if (low[node] != index[node]) continue;
      // One component: its parents outside it are finished already.
      std::vector<int> comp;
      int w;
      do {
        w = stack.back();
        stack.pop_back();
        onStack[w] = 0;
        comp.push_back(w);
      } while (w != node);
      // d is the deepest parent outside the component. For example, a founder gets d = 0 and depth
      // 1, and its child gets depth 2.
      int d = 0;
      // A component of one breed is a loop only if that breed names itself as a parent.
      bool loop = comp.size() > 1;
      for (int x : comp)
        for (int k = 0; k < 2; ++k) {
          const int p = parent(x, k);
          if (p < 0) continue;
          if (p == x) loop = true;
          if (std::find(comp.begin(), comp.end(), p) == comp.end()) d = std::max(d, depth[p]);
        }
      // Every breed in a loop gets the same depth.
      for (int x : comp) depth[x] = d + 1;
      if (loop) rep.breedsOnLoops += static_cast<long long>(comp.size());
      rep.deepestLine = std::max(rep.deepestLine, d + 1);
    }
  }
}

}  // namespace

CheckReport checkDatabase(const QString& folder, const QString& name) {
  CheckReport rep;
  const QString base = withSeparator(folder) + name;
  Connection c;
  // Read-only, so a check never changes the files.
  if (sqlite3_open_v2(QFile::encodeName(base + "_P.db").constData(), &c.db, SQLITE_OPEN_READONLY,
                      nullptr) != SQLITE_OK)
    throw sqlError(c.db, "open " + base.toStdString() + "_P.db");
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c.db, "ATTACH DATABASE ? AS f", -1, &st, nullptr);
    const QByteArray fam = QFile::encodeName(base + "_F.db");
    sqlite3_bind_text(st, 1, fam.constData(), fam.size(), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw sqlError(c.db, "attach families");
  }
  rep.breeds = c.scalar("SELECT count(*) FROM PERSONS");
  rep.families = c.scalar("SELECT count(*) FROM f.FAMILIES");
  // A breed whose Famc has no family row counts as out of step too.
  rep.famcMismatches = c.scalar(
      "SELECT count(*) FROM PERSONS p LEFT JOIN f.FAMILIES x ON x.Family_id = p.Famc "
      "WHERE x.Family_id IS NULL OR x.Husband_id <> p.Father_id OR x.Wife_id <> p.Mother_id");
  rep.duplicatePairs = c.scalar(
      "SELECT count(*) FROM (SELECT 1 FROM f.FAMILIES GROUP BY Husband_id, Wife_id "
      "HAVING count(*) > 1)");
  rep.unknownParentsFamilies =
      c.scalar("SELECT count(*) FROM f.FAMILIES WHERE Husband_id = 0 AND Wife_id = 0");
  // The boolean comparison counts families where exactly one parent is 0.
  rep.halfKnownFamilies = c.scalar(
      "SELECT count(*) FROM f.FAMILIES WHERE (Husband_id = 0) <> (Wife_id = 0)");
  rep.unusedFamilies = c.scalar(
      "SELECT count(*) FROM f.FAMILIES x WHERE NOT EXISTS "
      "(SELECT 1 FROM PERSONS p WHERE p.Famc = x.Family_id)");
  rep.danglingParents = c.scalar(
      "SELECT count(*) FROM PERSONS p WHERE "
      "(p.Father_id <> 0 AND NOT EXISTS (SELECT 1 FROM PERSONS q WHERE q.Person_id = p.Father_id)) "
      "OR (p.Mother_id <> 0 AND NOT EXISTS (SELECT 1 FROM PERSONS q WHERE q.Person_id = p.Mother_id))");
  // A breed that is both father and mother is counted in each role separately, not in a sum of the
  // two.
  rep.mostOffspring = c.scalar(
      "SELECT max(n) FROM (SELECT count(*) AS n FROM PERSONS WHERE Father_id <> 0 GROUP BY Father_id "
      "UNION ALL SELECT count(*) FROM PERSONS WHERE Mother_id <> 0 GROUP BY Mother_id)");
  // Children of the family with both parents unknown are left out of the largest cross.
  rep.largestFamily = c.scalar(
      "SELECT max(n) FROM (SELECT count(*) AS n FROM PERSONS p JOIN f.FAMILIES x "
      "ON x.Family_id = p.Famc WHERE x.Husband_id <> 0 OR x.Wife_id <> 0 GROUP BY p.Famc)");

  std::vector<int> ids, fathers, mothers;
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c.db, "SELECT Person_id, Father_id, Mother_id FROM PERSONS", -1, &st,
                       nullptr);
    // A failed prepare leaves st null, which makes the lists empty instead of raising an error.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      ids.push_back(sqlite3_column_int(st, 0));
      fathers.push_back(sqlite3_column_int(st, 1));
      mothers.push_back(sqlite3_column_int(st, 2));
    }
    sqlite3_finalize(st);
  }
  walkLines(ids, fathers, mothers, rep);
  return rep;
}

// snprintf cuts the text off at 1023 characters if the numbers are ever that long.
std::string CheckReport::text() const {
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "breeds %lld, families %lld (%lld with both parents 0, %lld with one, %lld unused)\n"
                "  Famc out of step %lld, parent pairs with several families %lld\n"
                "  breeds naming a missing parent %lld, breeds on loops %lld\n"
                "  deepest line %d generations, most offspring of one parent %lld, "
                "largest cross %lld breeds",
                breeds, families, unknownParentsFamilies, halfKnownFamilies, unusedFamilies,
                famcMismatches, duplicatePairs, danglingParents, breedsOnLoops, deepestLine,
                mostOffspring, largestFamily);
  return buf;
}

}  // namespace vdl::bench
