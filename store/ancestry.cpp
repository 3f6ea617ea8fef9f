#include "store/ancestry.h"

#include <QStringList>
#include <sqlite3.h>
#include <deque>
#include <unordered_set>

#include "store/breeds.h"
#include "store/session.h"

namespace vdl {

void WalkAncestors(TDM& dm, int rootId, int rootFamilyId, const QString& rootPicture,
                   AncestorEntries& table) {
  table = AncestorEntries();
  table[1].PersonId = rootId;
  table[1].FamilyId = rootFamilyId;
  table[1].PictureFile = rootPicture;

  const QString families = "select * from " + sqlName(FamiliesTableName);
  const QString breeds = "select * from " + sqlName(PersonsTableName);
  for (int n = 1; n < 64; ++n) {
    Query* f = dm.Query2;
    OpenLookup(f, families, "where Family_id=:param1", table[n].FamilyId);
    const bool found = !f->isEmpty();
    table[2 * n].PersonId = found ? f->fieldByName("Husband_id").asInteger() : 0;
    table[2 * n + 1].PersonId = found ? f->fieldByName("Wife_id").asInteger() : 0;
    dm.Query1->close();
    for (int m = 2 * n; m <= 2 * n + 1; ++m) {
      Query* b = dm.Query1;
      AncestorEntry& e = table[m];
      OpenLookup(b, breeds, "where Person_id=:param1", e.PersonId);
      // A breed that is not there reads as empty texts and zeros, so a
      // family naming a deleted breed leaves its box empty.
      const bool there = !b->isEmpty();
      auto text = [&](const char* name) {
        return there ? b->fieldByName(QLatin1String(name)).asString() : QString();
      };
      auto number = [&](const char* name) {
        return there ? b->fieldByName(QLatin1String(name)).asInteger() : 0;
      };
      e.Surname = text("Surname");
      e.Given = text("Given");
      e.BirthDate = text("Birth_date");
      if (m < 64) e.FamilyId = number("Famc");
      e.PictureFile = text("File_objet");
      e.PersonId = number("Person_id");
    }
  }
}

}  // namespace vdl

// ---------------------------------------------------------------- Ancestry

namespace vdl {

struct Ancestry::Impl {
  Engine& eng = Engine::instance();
  std::vector<QString> aliases;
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

Ancestry::Parents Ancestry::parentsOf(int id) { return node(id).parents; }

Ancestry::Node& Ancestry::node(int id) {
  auto it = nodes_.find(id);
  if (it != nodes_.end()) return it->second;
  Node n;
  if (id > 0) {
    Statement& p = *d_->parents;
    sqlite3_bind_int(p.handle(), 1, id);
    if (p.step()) {
      n.parents.pollen = std::max(0, Impl::number(p, 0));
      n.parents.seed = std::max(0, Impl::number(p, 1));
    }
    p.reset();
  }
  n.walked = n.parents;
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
    const Parents p = node(x).parents;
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
    const Parents p = node(x).parents;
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

void Ancestry::order(int root) {
  if (root <= 0 || node(root).rank >= 0) return;
  // Depth first without recursion; a parent still being walked closes a
  // loop, and that link is left out of the computations.
  std::unordered_set<int> active;
  std::vector<std::pair<int, int>> stack{{root, 0}};
  active.insert(root);
  while (!stack.empty()) {
    auto& [x, step] = stack.back();
    Node& n = node(x);
    if (step < 2) {
      int& parent = step == 0 ? n.walked.pollen : n.walked.seed;
      ++step;
      if (parent <= 0) continue;
      if (active.count(parent)) {
        parent = 0;
        continue;
      }
      if (node(parent).rank >= 0) continue;
      const int next = parent;
      active.insert(next);
      stack.emplace_back(next, 0);
      continue;
    }
    n.rank = nextRank_++;
    active.erase(x);
    stack.pop_back();
  }
}

void Ancestry::prepare(const std::vector<int>& roots) {
  // The roots and all their ancestors, parents before offspring (the
  // ranks), each with its inbreeding F and its share D of new variation:
  // 1 for a founder, 3/4 - F/4 with one known parent, 1/2 - (Fs + Fd)/4
  // with two. F of breed i is the sum over it and its ancestors j of
  // L(i,j)^2 D(j) - 1, where L(i,j) sums 1/2 per generation over the paths
  // from i up to j; the ranks let each L be spread in one downward sweep.
  for (int r : roots) order(r);
  std::vector<int> all;
  {
    std::unordered_set<int> seen;
    std::vector<int> todo;
    for (int r : roots)
      if (r > 0 && seen.insert(r).second) todo.push_back(r);
    while (!todo.empty()) {
      const int x = todo.back();
      todo.pop_back();
      all.push_back(x);
      const Parents p = node(x).walked;
      for (int parent : {p.pollen, p.seed})
        if (parent > 0 && seen.insert(parent).second) todo.push_back(parent);
    }
  }
  std::sort(all.begin(), all.end(), [this](int a, int b) { return node(a).rank < node(b).rank; });
  dense_.clear();
  dense_.reserve(all.size());
  denseIndex_.clear();
  for (int id : all) denseIndex_[id] = int(dense_.size()), dense_.push_back({id});
  for (Dense& d : dense_) {
    const Parents p = node(d.id).walked;
    d.pollen = p.pollen > 0 ? denseIndex_.at(p.pollen) : -1;
    d.seed = p.seed > 0 ? denseIndex_.at(p.seed) : -1;
  }
  std::vector<double> L(dense_.size(), 0.0);
  for (size_t i = 0; i < dense_.size(); ++i) {
    Dense& d = dense_[i];
    const double fs = d.pollen >= 0 ? dense_[size_t(d.pollen)].f : 0;
    const double fd = d.seed >= 0 ? dense_[size_t(d.seed)].f : 0;
    if (d.pollen >= 0 && d.seed >= 0)
      d.share = 0.5 - 0.25 * (fs + fd);
    else if (d.pollen >= 0 || d.seed >= 0)
      d.share = 0.75 - 0.25 * (d.pollen >= 0 ? fs : fd);
    else
      d.share = 1.0;
    double sum = 0;
    L[i] = 1;
    for (size_t j = i + 1; j-- > 0;) {
      const double l = L[j];
      if (l == 0) continue;
      L[j] = 0;
      const Dense& a = dense_[j];
      sum += l * l * a.share;
      if (a.pollen >= 0) L[size_t(a.pollen)] += 0.5 * l;
      if (a.seed >= 0) L[size_t(a.seed)] += 0.5 * l;
    }
    d.f = sum - 1;
  }
}

double Ancestry::kinship(int a, int b) {
  if (a <= 0 || b <= 0) return 0;
  // Half the additive relationship: the sum over common ancestors k of
  // L(a,k) L(b,k) D(k).
  auto spread = [this](int id) {
    std::vector<double> L(dense_.size(), 0.0);
    const size_t i = size_t(denseIndex_.at(id));
    L[i] = 1;
    for (size_t j = i + 1; j-- > 0;) {
      if (L[j] == 0) continue;
      const Dense& d = dense_[j];
      if (d.pollen >= 0) L[size_t(d.pollen)] += 0.5 * L[j];
      if (d.seed >= 0) L[size_t(d.seed)] += 0.5 * L[j];
    }
    return L;
  };
  const std::vector<double> la = spread(a), lb = spread(b);
  double sum = 0;
  for (size_t k = 0; k < dense_.size(); ++k) sum += la[k] * lb[k] * dense_[k].share;
  return sum / 2;
}

int Ancestry::generationsOf(int id) {
  if (id <= 0) return 0;
  // In rank order every parent is known before its offspring.
  std::vector<int> todo{id};
  while (!todo.empty()) {
    const int x = todo.back();
    Node& n = node(x);
    if (n.generations >= 0) {
      todo.pop_back();
      continue;
    }
    bool ready = true;
    for (int parent : {n.walked.pollen, n.walked.seed})
      if (parent > 0 && node(parent).generations < 0) {
        todo.push_back(parent);
        ready = false;
      }
    if (!ready) continue;
    int g = 0;
    for (int parent : {n.walked.pollen, n.walked.seed})
      if (parent > 0) g = std::max(g, node(parent).generations + 1);
    node(x).generations = g;
    todo.pop_back();
  }
  return node(id).generations;
}

Ancestry::Inbreeding Ancestry::inbreedingOf(int id) {
  Inbreeding r;
  if (id <= 0) return r;
  Engine::ReadTogether together(d_->eng);
  prepare({id});
  r.f = dense_[size_t(denseIndex_.at(id))].f;
  r.generations = generationsOf(id);
  return r;
}

double Ancestry::coancestry(int a, int b) {
  if (a <= 0 || b <= 0) return 0;
  Engine::ReadTogether together(d_->eng);
  prepare({a, b});
  return kinship(a, b);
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
