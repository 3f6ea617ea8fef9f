#include "bench/generate/pedigree.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace vdl::bench {

namespace {

std::uint64_t pairKey(int father, int mother) {
  return (std::uint64_t(std::uint32_t(father)) << 32) | std::uint32_t(mother);
}

// Number of seedlings kept from one cross: most crosses give one or a few
// selections, some a whole progeny that was registered seedling by seedling.
int progenySize(Rng& rng) {
  const double u = rng.uniform();
  if (u < 0.45) return 1;
  if (u < 0.80) return rng.range(2, 6);
  if (u < 0.97) return rng.range(6, 31);
  return rng.range(31, 151);
}

// Breeding programmes are of very different sizes.
int pickProgram(Rng& rng) {
  const double u = rng.uniform();
  return std::min(kPrograms - 1, int(u * u * kPrograms));
}

struct Builder {
  Rng rng;
  int total = 0;  // ids handed out, deleted ones included
  int generations = 0;
  std::vector<int> genStart, genEnd;  // id ranges [start, end) per generation
  std::vector<std::vector<int>> favourites;  // much used parents of each generation
  std::vector<int> famous;  // parents used in every generation

  // Virtual rows by id (index 0 unused).
  std::vector<int> father, mother, generation, year, crossYr, program, cross, seedling, nameOf;
  std::vector<Origin> origin;
  std::vector<std::pair<int, std::uint64_t>> unusedCrosses;  // after id, pair
  std::vector<int> crossCount;

  explicit Builder(std::uint64_t seed) : rng(seed), crossCount(kPrograms, 0) {}

  void resize(int n) {
    for (auto* v : {&father, &mother, &generation, &year, &crossYr, &cross, &seedling, &nameOf})
      v->assign(n + 1, 0);
    program.assign(n + 1, -1);
    origin.assign(n + 1, Origin::Founder);
  }

  int pickParent(int g) {
    if (!famous.empty() && rng.chance(0.05)) return famous[rng.range(0, int(famous.size()))];
    const double r = rng.uniform();
    int pg = r < 0.65 ? g - 1 : r < 0.90 ? g - 2 : rng.range(0, g);
    pg = std::clamp(pg, 0, g - 1);
    const auto& fav = favourites[pg];
    if (!fav.empty() && rng.chance(0.4)) return fav[rng.range(0, int(fav.size()))];
    return rng.range(genStart[pg], genEnd[pg]);
  }

  void layOutGenerations() {
    generations = std::max(6, int(std::lround(4.0 * std::log10(double(total)))));
    const int founders = std::max(20, int(std::lround(0.05 * total)));
    std::vector<double> weight(generations, 0.0);
    double sum = 0;
    for (int g = 1; g < generations; ++g) sum += weight[g] = std::pow(1.12, g);
    genStart.assign(generations, 0);
    genEnd.assign(generations, 0);
    int id = 1;
    genStart[0] = id;
    id += founders;
    genEnd[0] = id;
    const int rest = total - founders;
    double acc = 0;
    for (int g = 1; g < generations; ++g) {
      acc += weight[g];
      genStart[g] = id;
      id = g + 1 == generations ? total + 1 : 1 + founders + int(std::lround(rest * acc / sum));
      genEnd[g] = std::max(id, genStart[g]);
    }
  }

  void chooseFavourites(int g) {
    std::vector<int> fav;
    const int size = genEnd[g] - genStart[g];
    const int n = std::max(3, size / 100);
    for (int i = 0; i < n && size > 0; ++i) fav.push_back(rng.range(genStart[g], genEnd[g]));
    favourites.push_back(std::move(fav));
    if (g <= 1)
      for (int i = 0; i < 15 && size > 0; ++i) famous.push_back(rng.range(genStart[g], genEnd[g]));
  }

  int crossYear(int g) {
    const double step = 130.0 / std::max(1, generations - 1);
    return 1890 + int((g - 1) * step) + rng.range(-6, 7);
  }

  void raise() {
    for (int id = genStart[0]; id < genEnd[0]; ++id) {
      origin[id] = Origin::Founder;
      year[id] = rng.range(1760, 1926);
    }
    chooseFavourites(0);
    for (int g = 1; g < generations; ++g) {
      int id = genStart[g];
      while (id < genEnd[g]) {
        generation[id] = g;
        if (rng.chance(0.02)) {  // a chance seedling found in an orchard
          origin[id] = Origin::Landrace;
          year[id] = std::min(2024, crossYear(g) + rng.range(0, 15));
          ++id;
          continue;
        }
        int m = rng.chance(0.03) ? 0 : pickParent(g);
        int f = 0;
        if (!rng.chance(0.18)) {  // otherwise open-pollinated: pollen parent unknown
          if (m != 0 && rng.chance(0.01)) {
            f = m;  // a selfing
          } else {
            f = pickParent(g);
            if (f == m) f = pickParent(g);
          }
        }
        const int prog = pickProgram(rng);
        const int serial = ++crossCount[prog];
        const int cy = crossYear(g);
        const int kids = progenySize(rng);
        for (int s = 1; s <= kids && id < genEnd[g]; ++s, ++id) {
          generation[id] = g;
          origin[id] = Origin::Bred;
          father[id] = f;
          mother[id] = m;
          program[id] = prog;
          cross[id] = serial;
          seedling[id] = s;
          crossYr[id] = cy;
          year[id] = std::min(2024, cy + rng.range(4, 13));
        }
        // A cross that gave nothing worth recording.
        if (rng.chance(0.015)) unusedCrosses.push_back({id - 1, pairKey(pickParent(g), pickParent(g))});
      }
      chooseFavourites(g);
    }
    for (int id = 1; id <= total; ++id) nameOf[id] = id;
  }

  // Parents deleted from the collection after their offspring were entered.
  std::vector<int> deleteSomeParents(int count) {
    std::vector<int> children(total + 1, 0);
    for (int id = 1; id <= total; ++id) {
      if (father[id] > 0) ++children[father[id]];
      if (mother[id] > 0 && mother[id] != father[id]) ++children[mother[id]];
    }
    std::unordered_set<int> famousSet(famous.begin(), famous.end());
    std::vector<int> out;
    const int from = genStart[std::min(2, generations - 1)];
    for (int tries = 0; int(out.size()) < count && tries < count * 1000; ++tries) {
      const int c = rng.range(from, total + 1);
      const int p = rng.chance(0.5) ? father[c] : mother[c];
      if (p <= 0 || p == total || children[p] > 5 || famousSet.count(p) ||
          std::find(out.begin(), out.end(), p) != out.end())
        continue;
      out.push_back(p);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Typing errors that make a breed its own ancestor: a breed entered as its
  // own pollen parent, or an ancestor given a descendant as pollen parent.
  std::vector<int> makeLoops(int count, const std::unordered_set<int>& deleted) {
    std::vector<int> changed;
    auto usable = [&](int id) {
      return id > 0 && id <= total && !deleted.count(id) &&
             std::find(changed.begin(), changed.end(), id) == changed.end();
    };
    const int from = genStart[std::max(1, generations * 2 / 3)];
    for (int k = 0, tries = 0; k < count && tries < 100000; ++tries) {
      const int x = rng.range(from, total + 1);
      if (!usable(x) || origin[x] != Origin::Bred) continue;
      switch (k % 3) {
        case 0:  // itself as pollen parent
          father[x] = x;
          changed.push_back(x);
          break;
        case 1: {  // x is the pollen parent of its own seed parent
          const int m = mother[x];
          if (!usable(m) || m == x) continue;
          father[m] = x;
          changed.push_back(m);
          break;
        }
        default: {  // x is the pollen parent of its seed parent's seed parent
          const int m = mother[x];
          const int mm = m > 0 && m <= total ? mother[m] : 0;
          if (!usable(m) || !usable(mm) || mm == x || mm == m) continue;
          father[mm] = x;
          changed.push_back(mm);
          break;
        }
      }
      ++k;
    }
    return changed;
  }

  // Breeds entered twice under the names of another.
  void duplicateSomeNames(const std::unordered_set<int>& deleted) {
    const int n = std::max(5, total / 300);
    for (int i = 0; i < n; ++i) {
      const int id = rng.range(2, total + 1);
      const int other = rng.range(1, id);
      if (deleted.count(id) || deleted.count(other)) continue;
      nameOf[id] = nameOf[other];
    }
  }
};

}  // namespace

Pedigree shapePedigree(int breeds, std::uint64_t seed) {
  Pedigree out;
  if (breeds <= 0) return out;
  const int deletedCount = breeds >= 1000 ? std::max(3, breeds / 20000) : 0;
  Builder b(seed);
  b.total = breeds + deletedCount;
  b.resize(b.total);
  b.layOutGenerations();
  b.raise();
  const auto deleted = b.deleteSomeParents(deletedCount);
  // Fewer ids may have been found than wanted on tiny collections: keep the
  // row count exact by deleting the last ids instead.
  std::unordered_set<int> deletedSet(deleted.begin(), deleted.end());
  for (int id = b.total; int(deletedSet.size()) < deletedCount && id > 0; --id) deletedSet.insert(id);
  const int loops = breeds < 1000 ? 0 : 3 + (breeds >= 100000) + 2 * (breeds >= 1000000);
  out.loopBreeds = b.makeLoops(loops, deletedSet);
  b.duplicateSomeNames(deletedSet);

  // Families in order of first use, one per parent pair; the crosses that
  // gave nothing come in where they were made.
  std::unordered_map<std::uint64_t, int> familyOf;
  familyOf.reserve(size_t(breeds / 4) + 16);
  auto familyFor = [&](int f, int m) {
    auto [it, added] = familyOf.try_emplace(pairKey(f, m), int(out.families.size()) + 1);
    if (added) out.families.push_back({it->second, f, m});
    return it->second;
  };
  out.breeds.reserve(size_t(breeds));
  size_t unused = 0;
  for (int id = 1; id <= b.total; ++id) {
    if (!deletedSet.count(id)) {
      Breed r;
      r.id = id;
      r.father = b.father[id];
      r.mother = b.mother[id];
      r.famc = familyFor(r.father, r.mother);
      r.generation = b.generation[id];
      r.year = b.year[id];
      r.crossYear = b.crossYr[id];
      r.program = b.program[id];
      r.cross = b.cross[id];
      r.seedling = b.seedling[id];
      r.nameOf = b.nameOf[id];
      r.origin = b.origin[id];
      out.breeds.push_back(r);
      out.maxId = id;
    }
    for (; unused < b.unusedCrosses.size() && b.unusedCrosses[unused].first <= id; ++unused) {
      const std::uint64_t k = b.unusedCrosses[unused].second;
      familyFor(int(k >> 32), int(k & 0xFFFFFFFFu));
    }
  }
  out.deletedIds.assign(deletedSet.begin(), deletedSet.end());
  std::sort(out.deletedIds.begin(), out.deletedIds.end());
  out.generations = b.generations;
  out.programs = kPrograms;
  return out;
}

}  // namespace vdl::bench
