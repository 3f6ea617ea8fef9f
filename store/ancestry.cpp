#include "store/ancestry.h"

#include <QStringList>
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
  std::unique_ptr<Statement> family, parents, name, children;

  Impl(const QString& dir) {
    auto prepare = [&](const QString& sql) {
      Engine::Resolved r = eng.resolve(sql, dir);
      aliases.insert(aliases.end(), r.aliases.begin(), r.aliases.end());
      return std::make_unique<Statement>(eng.db(), r.sql);
    };
    family = prepare("select Famc from " + sqlName(PersonsTableName) + " where Person_id = ?");
    parents = prepare("select Husband_id, Wife_id from " + sqlName(FamiliesTableName) +
                      " where Family_id = ?");
    name = prepare("select Given from " + sqlName(PersonsTableName) + " where Person_id = ?");
    children = prepare("select Person_id from " + sqlName(PersonsTableName) +
                       " where Father_id = ?1 or Mother_id = ?1");
  }
  ~Impl() {
    family.reset();
    parents.reset();
    name.reset();
    children.reset();
    eng.release(aliases);
  }
  static int number(Statement& st, int col) {
    const QVariant v = st.column(col);
    return v.isNull() ? 0 : int(v.toDouble());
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
    Statement& f = *d_->family;
    f.reset();
    f.bind(1, id);
    const int famc = f.step() ? Impl::number(f, 0) : 0;
    f.reset();
    if (famc > 0) {
      Statement& p = *d_->parents;
      p.reset();
      p.bind(1, famc);
      if (p.step()) {
        n.parents.pollen = std::max(0, Impl::number(p, 0));
        n.parents.seed = std::max(0, Impl::number(p, 1));
      }
      p.reset();
    }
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
  std::unordered_set<int> seen;
  std::deque<int> queue{id};
  Statement& st = *d_->children;
  while (!queue.empty()) {
    const int x = queue.front();
    queue.pop_front();
    st.reset();
    st.bind(1, x);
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

double Ancestry::kinship(int a, int b) {
  if (a <= 0 || b <= 0) return 0;
  if (a > b) std::swap(a, b);
  const uint64_t key = (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
  if (auto it = kinship_.find(key); it != kinship_.end()) return it->second;
  double f;
  if (a == b) {
    const Parents p = node(a).walked;
    f = 0.5 * (1 + kinship(p.pollen, p.seed));
  } else {
    // Through the parents of the younger one, which cannot be an ancestor
    // of the other.
    const int younger = node(a).rank > node(b).rank ? a : b;
    const int other = younger == a ? b : a;
    const Parents p = node(younger).walked;
    f = 0.5 * (kinship(p.pollen, other) + kinship(p.seed, other));
  }
  kinship_.emplace(key, f);
  return f;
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
  order(id);
  const Parents p = node(id).walked;
  r.f = kinship(p.pollen, p.seed);
  r.generations = generationsOf(id);
  return r;
}

double Ancestry::coancestry(int a, int b) {
  order(a);
  order(b);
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
