#include "store/ancestry.h"

#include <QStringList>
#include <sqlite3.h>
#include <cstdint>
#include <deque>
#include <limits>
#include <unordered_set>

#include "store/breeds.h"
#include "store/server_tables.h"
#include "store/session.h"

namespace vdl {

void WalkAncestors(TDM& dm, int rootId, int rootFamilyId, const QString& rootPicture,
                   AncestorEntries& table) {
  table = AncestorEntries();
  table[1].PersonId = rootId;
  table[1].FamilyId = rootFamilyId;
  table[1].PictureFile = rootPicture;

  const QString families = "select * from " + sqlName(FamiliesTableName);
  // On a server, the six generations are read in one round trip.
  Engine::Neighbourhood near(Engine::instance(), dm.Table1->databaseName(), PersonsTableName, rootId,
                             kChartGenerations, false);
  BreedReader read(dm);
  for (int n = 1; n < 64; ++n) {
    Query* f = dm.Query2;
    OpenLookup(f, families, "where Family_id=:param1", table[n].FamilyId);
    const bool found = !f->isEmpty();
    table[2 * n].PersonId = found ? f->fieldByName("Husband_id").asInteger() : 0;
    table[2 * n + 1].PersonId = found ? f->fieldByName("Wife_id").asInteger() : 0;
    for (int m = 2 * n; m <= 2 * n + 1; ++m) {
      AncestorEntry& e = table[m];
      // A breed that is not there reads as empty texts and zeros, so a
      // family naming a deleted breed leaves its box empty.
      const BreedSummary b = read(e.PersonId);
      e.Surname = b.surname;
      e.Given = b.given;
      e.BirthDate = b.year;
      if (m < 64) e.FamilyId = b.familyId;
      e.PictureFile = b.pictureFile;
      e.PersonId = b.id;
    }
  }
}

}  // namespace vdl

// ---------------------------------------------------------------- Ancestry

namespace vdl {

struct Ancestry::Impl {
  Engine& eng = Engine::instance();
  std::vector<QString> aliases;
  // A team database's server, which gives a whole ancestry in one answer.
  std::optional<ServerPlace> server;
  std::unique_ptr<Statement> parents, name, children;

  Impl(const QString& dir) {
    auto prepare = [&](const QString& sql) {
      Engine::Resolved r = eng.resolve(sql, dir);
      aliases.insert(aliases.end(), r.aliases.begin(), r.aliases.end());
      return std::make_unique<Statement>(eng.db(), r.sql);
    };
    // One step per breed: its family's two parents.
    parents = prepare("select f.Husband_id, f.Wife_id from " + sqlName(PersonsTableName) +
                      " p join " + sqlName(FamiliesTableName) +
                      " f on f.Family_id = p.Famc where p.Person_id = ? and p.Famc > 0 limit 1");
    name = prepare("select Given from " + sqlName(PersonsTableName) + " where Person_id = ?");
    // Offspring as the pedigree has them: the breeds of the families the
    // breed is a parent in.
    const QString join = "select p.Person_id from " + sqlName(FamiliesTableName) + " f join " +
                         sqlName(PersonsTableName) + " p on p.Famc = f.Family_id where f.";
    children = prepare(join + "Husband_id = ?1 union all " + join + "Wife_id = ?1");
    server = eng.serverOf(aliases.front());
  }
  ~Impl() {
    parents.reset();
    name.reset();
    children.reset();
    eng.release(aliases);
  }
  static int number(Statement& st, int col) {
    return int(sqlite3_column_double(st.handle(), col));
  }
};

Ancestry::Ancestry(const QString& databaseDir) : d_(std::make_unique<Impl>(databaseDir)) {}
Ancestry::~Ancestry() = default;

Ancestry::Parents Ancestry::parentsOf(int id) { return stored(id); }

Ancestry::Parents& Ancestry::stored(int id) {
  auto it = nodes_.find(id);
  if (it != nodes_.end()) return it->second;
  Parents n;
  if (id > 0 && d_->server) {
    // The breed's whole ancestry at once, rather than a round trip a breed.
    try {
      for (const auto& [breed, pollen, seed] :
           d_->eng.servers().ancestorParents(*d_->server, id))
        nodes_.emplace(breed, Parents{std::max(0, pollen), std::max(0, seed)});
      it = nodes_.find(id);
      if (it != nodes_.end()) return it->second;
    } catch (const ServerError&) {
      // Read breed by breed below, which reports what is wrong.
    }
  }
  if (id > 0) {
    Statement& p = *d_->parents;
    sqlite3_bind_int(p.handle(), 1, id);
    if (p.step()) {
      n.pollen = std::max(0, Impl::number(p, 0));
      n.seed = std::max(0, Impl::number(p, 1));
    }
    p.reset();
  }
  return nodes_.emplace(id, n).first->second;
}

QString Ancestry::nameOf(int id) {
  Statement& st = *d_->name;
  st.reset();
  st.bind(1, id);
  QString name = st.step() ? st.column(0).toString() : QString();
  st.reset();
  return name.isEmpty() ? QStringLiteral("#%1").arg(id) : name;
}

std::vector<int> Ancestry::ancestorsOf(int id) {
  Engine::ReadTogether together(d_->eng);
  std::vector<int> out;
  std::unordered_set<int> seen;
  std::deque<int> queue{id};
  while (!queue.empty()) {
    const int x = queue.front();
    queue.pop_front();
    const Parents p = stored(x);
    for (int parent : {p.pollen, p.seed})
      if (parent > 0 && seen.insert(parent).second) {
        out.push_back(parent);
        queue.push_back(parent);
      }
  }
  return out;
}

std::vector<int> Ancestry::descendantsOf(int id) {
  std::vector<int> out;
  if (id <= 0) return out;
  Engine::ReadTogether together(d_->eng);
  std::unordered_set<int> seen;
  std::deque<int> queue{id};
  Statement& st = *d_->children;
  while (!queue.empty()) {
    const int x = queue.front();
    queue.pop_front();
    sqlite3_bind_int(st.handle(), 1, x);
    std::vector<int> kids;
    while (st.step()) kids.push_back(Impl::number(st, 0));
    st.reset();
    for (int k : kids)
      if (k > 0 && seen.insert(k).second) {
        out.push_back(k);
        queue.push_back(k);
      }
  }
  return out;
}

std::vector<int> Ancestry::pathDown(int ancestor, int id) {
  if (ancestor <= 0 || id <= 0) return {};
  Engine::ReadTogether together(d_->eng);
  // Upwards from `id`, each ancestor remembering the breed it was reached
  // from, until `ancestor` turns up.
  std::unordered_map<int, int> child;
  std::deque<int> queue{id};
  child.emplace(id, 0);
  while (!queue.empty()) {
    const int x = queue.front();
    queue.pop_front();
    const Parents p = stored(x);
    for (int parent : {p.pollen, p.seed}) {
      if (parent <= 0) continue;
      if (parent == ancestor) {
        std::vector<int> path{ancestor};
        for (int y = x; y != 0; y = child.at(y)) {
          path.push_back(y);
          if (y == id) break;
        }
        return path;
      }
      if (child.emplace(parent, x).second) queue.push_back(parent);
    }
  }
  return {};
}

std::vector<int> Ancestry::loopThrough(int id) { return pathDown(id, id); }

namespace {

// The known pedigree above one breed as one computation sees it: parents
// before their offspring, the breed last.
struct Walk {
  std::vector<int> pollen, seed;  // positions of the parents, -1 for unknown
  std::vector<int> generations;   // of known ancestry
  size_t size() const { return pollen.size(); }
};

// Depth first from `root` with parents `top`, pollen parent first, without
// recursion: a link to a breed still being walked up from closes a loop and
// is left out, so the walk depends on the root alone.
template <class ParentsOf>
Walk walkUp(int root, Ancestry::Parents top, ParentsOf&& parentsOf) {
  Walk w;
  std::unordered_map<int, int> at;  // breeds walked, by position
  std::unordered_set<int> active;
  struct Frame {
    int id;
    Ancestry::Parents parents;
    int step = 0;
    int found[2] = {-1, -1};
  };
  std::vector<Frame> stack{{root, top}};
  if (root > 0) active.insert(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.step < 2) {
      const int slot = f.step++;
      const int parent = slot == 0 ? f.parents.pollen : f.parents.seed;
      if (parent <= 0 || active.count(parent)) continue;
      if (auto it = at.find(parent); it != at.end()) {
        f.found[slot] = it->second;
        continue;
      }
      const Ancestry::Parents above = parentsOf(parent);
      active.insert(parent);
      stack.push_back({parent, above});
      continue;
    }
    const int here = int(w.size());
    int g = 0;
    for (int p : f.found)
      if (p >= 0) g = std::max(g, w.generations[size_t(p)] + 1);
    w.pollen.push_back(f.found[0]);
    w.seed.push_back(f.found[1]);
    w.generations.push_back(g);
    if (f.id > 0) {
      at.emplace(f.id, here);
      active.erase(f.id);
    }
    stack.pop_back();
    if (!stack.empty()) stack.back().found[stack.back().step - 1] = here;
  }
  return w;
}

// F of the last breed of `w`, sweeping every breed in turn, parents first,
// each with its F and its share D of new variation: 1 for a founder,
// 3/4 - F/4 with one known parent, 1/2 - (Fs + Fd)/4 with two. F of breed i
// is the sum over it and its ancestors j of L(i,j)^2 D(j) - 1, where L(i,j)
// sums 1/2 per generation over the paths from i up to j; the order lets
// each L be spread in one downward sweep. Work: the square of the size.
double sweep(const Walk& w) {
  const size_t n = w.size();
  std::vector<double> f(n, 0.0), share(n, 1.0), L(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    const int s = w.pollen[i], d = w.seed[i];
    const double fs = s >= 0 ? f[size_t(s)] : 0, fd = d >= 0 ? f[size_t(d)] : 0;
    if (s >= 0 && d >= 0)
      share[i] = 0.5 - 0.25 * (fs + fd);
    else if (s >= 0 || d >= 0)
      share[i] = 0.75 - 0.25 * (s >= 0 ? fs : fd);
    // With a parent unknown, F is 0 without a sweep.
    if (s < 0 || d < 0) continue;
    double sum = 0;
    L[i] = 1;
    for (size_t j = i + 1; j-- > 0;) {
      const double l = L[j];
      if (l == 0) continue;
      L[j] = 0;
      sum += l * l * share[j];
      if (w.pollen[j] >= 0) L[size_t(w.pollen[j])] += 0.5 * l;
      if (w.seed[j] >= 0) L[size_t(w.seed[j])] += 0.5 * l;
    }
    f[i] = sum - 1;
  }
  return n ? f[n - 1] : 0;
}

// Coancestries of pairs, kept by pair: open addressing over 64-bit keys.
class PairTable {
 public:
  const double* find(std::uint64_t key) const {
    if (keys_.empty()) return nullptr;
    for (size_t i = slot(key);; i = (i + 1) & (keys_.size() - 1)) {
      if (keys_[i] == key) return &values_[i];
      if (keys_[i] == 0) return nullptr;
    }
  }
  void insert(std::uint64_t key, double value) {
    if (2 * (count_ + 1) > keys_.size()) grow();
    size_t i = slot(key);
    while (keys_[i] != 0) i = (i + 1) & (keys_.size() - 1);
    keys_[i] = key;
    values_[i] = value;
    ++count_;
  }
  size_t size() const { return count_; }

 private:
  size_t slot(std::uint64_t key) const {
    return size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & (keys_.size() - 1);
  }
  void grow() {
    std::vector<std::uint64_t> keys;
    std::vector<double> values;
    keys.swap(keys_);
    values.swap(values_);
    keys_.assign(std::max<size_t>(1024, keys.size() * 2), 0);
    values_.assign(keys_.size(), 0.0);
    count_ = 0;
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] != 0) insert(keys[i], values[i]);
  }
  std::vector<std::uint64_t> keys_;
  std::vector<double> values_;
  size_t count_ = 0;
};

// F of the last breed of `w` as the coancestry of its parents, each
// coancestry from the younger breed's parents: K(a,a) = (1 + K(s,d))/2,
// K(a,b) = (K(s,b) + K(d,b))/2 when b is not younger than a. Only the pairs
// the answer needs are visited, a few a generation on a line of descent.
// False when more than `cap` pairs would be kept.
bool byPairs(const Walk& w, size_t cap, double* out) {
  const size_t n = w.size();
  const int s = w.pollen[n - 1], d = w.seed[n - 1];
  *out = 0;
  if (s < 0 || d < 0) return true;
  auto key = [](int a, int b) {
    if (a < b) std::swap(a, b);
    return (std::uint64_t(std::uint32_t(a) + 1) << 32) | (std::uint32_t(b) + 1);
  };
  PairTable table;
  auto known = [&](int a, int b, double* v) {
    if (a < 0 || b < 0) return *v = 0, true;
    const double* k = table.find(key(a, b));
    if (k) *v = *k;
    return k != nullptr;
  };
  std::vector<std::pair<int, int>> todo{{std::max(s, d), std::min(s, d)}};
  while (!todo.empty()) {
    const auto [a, b] = todo.back();
    const std::uint64_t k = key(a, b);
    if (table.find(k)) {
      todo.pop_back();
      continue;
    }
    const int pa = w.pollen[size_t(a)], da = w.seed[size_t(a)];
    double v1 = 0, v2 = 0, value = 0;
    if (a == b) {
      if (!known(pa, da, &v1)) {
        todo.emplace_back(std::max(pa, da), std::min(pa, da));
        continue;
      }
      value = (1 + v1) / 2;
    } else {
      const bool k1 = known(pa, b, &v1), k2 = known(da, b, &v2);
      if (!k1) todo.emplace_back(std::max(pa, b), std::min(pa, b));
      if (!k2) todo.emplace_back(std::max(da, b), std::min(da, b));
      if (!k1 || !k2) continue;
      value = (v1 + v2) / 2;
    }
    if (table.size() >= cap) return false;
    table.insert(k, value);
    todo.pop_back();
  }
  *out = *table.find(key(s, d));
  return true;
}

// The ancestors within the most generations of the last breed of `w` (by
// the nearest path) whose sweep stays within `limit`; links beyond are
// left out. `generations` gets that number.
Walk nearestPart(const Walk& w, double limit, int* generations) {
  const size_t n = w.size();
  constexpr int kFar = std::numeric_limits<int>::max();
  std::vector<int> distance(n, kFar);
  distance[n - 1] = 0;
  // Offspring come after their parents: walking back reaches each breed
  // after all its offspring.
  for (size_t i = n; i-- > 0;)
    for (int p : {w.pollen[i], w.seed[i]})
      if (p >= 0) distance[size_t(p)] = std::min(distance[size_t(p)], distance[i] + 1);
  std::vector<size_t> within;  // breeds at each distance
  for (int dist : distance) {
    if (size_t(dist) >= within.size()) within.resize(size_t(dist) + 1, 0);
    ++within[size_t(dist)];
  }
  int g = 0;
  for (double count = double(within[0]); size_t(g + 1) < within.size();) {
    count += double(within[size_t(g + 1)]);
    if (count * count / 2 > limit) break;
    ++g;
  }
  *generations = std::max(g, 1);
  Walk part;
  std::vector<int> moved(n, -1);
  for (size_t i = 0; i < n; ++i) {
    if (distance[i] > *generations) continue;
    auto keep = [&](int p) { return p >= 0 ? moved[size_t(p)] : -1; };
    moved[i] = int(part.size());
    part.pollen.push_back(keep(w.pollen[i]));
    part.seed.push_back(keep(w.seed[i]));
    part.generations.push_back(0);  // not read
  }
  return part;
}

}  // namespace

Ancestry::Limits Ancestry::limits;

Ancestry::Inbreeding Ancestry::inbreedingOf(int id) {
  if (id <= 0) return {};
  Engine::ReadTogether together(d_->eng);
  return inbreedingOf(id, stored(id));
}

Ancestry::Inbreeding Ancestry::inbreedingOf(int id, Parents parents) {
  Engine::ReadTogether together(d_->eng);
  const Walk w = walkUp(id, parents, [this](int x) { return stored(x); });
  Inbreeding r;
  r.generations = w.generations.back();
  const double n = double(w.size());
  if (n * n / 2 <= limits.sweep) {
    r.f = sweep(w);
  } else if (!byPairs(w, limits.pairs, &r.f)) {
    const Walk part = nearestPart(w, limits.sweep, &r.nearest);
    r.f = sweep(part);
  }
  return r;
}

double Ancestry::coancestry(int a, int b) {
  if (a <= 0 || b <= 0) return 0;
  return inbreedingOf(0, {a, b}).f;
}

std::vector<int> ParentLoop(Ancestry& a, int breed, int parent) {
  if (breed <= 0 || parent <= 0) return {};
  if (parent == breed) return {breed};
  return a.pathDown(breed, parent);
}

QString PathText(Ancestry& a, const std::vector<int>& path) {
  QStringList names;
  for (int id : path) names << a.nameOf(id);
  return names.join(QStringLiteral(" > "));
}

}  // namespace vdl
