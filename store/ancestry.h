#pragma once
// The ancestry of a breed over six generations, as the ancestor chart shows
// it: entry n has its pollen parent at 2n and its seed parent at 2n + 1.
#include <QString>
#include <array>

#include "store/dm.h"

namespace vdl {

constexpr int kAncestorCount = 127;
constexpr int kChartGenerations = 6;

struct AncestorEntry {
  int PersonId = 0;  // 0 for a missing ancestor
  int FamilyId = 0;  // Famc; read up to entry 63 only
  QString Surname, Given, BirthDate;
  QString PictureFile;
};

// Entries 1 … 127; index 0 is unused so that entries keep their numbers.
using AncestorEntries = std::array<AncestorEntry, kAncestorCount + 1>;

// Fills `table` for the root breed: each family through dm.Query2, each
// breed by a statement of its own (BreedReader), by key alone, in the order family of 1, breeds 2
// and 3, family of 2, breeds 4 and 5, … The root holds only its id, its
// family and its picture. A missing link leaves the branch above it empty;
// the walk stops at generation 6, so a pedigree that loops ends too.
// Query2 is left on the family of entry 63.
void WalkAncestors(TDM& dm, int rootId, int rootFamilyId, const QString& rootPicture,
                   AncestorEntries& table);

}  // namespace vdl

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vdl {

// Relationships over the whole known pedigree of the open database: a
// breed's parents are its family's pollen and seed parents, as the pedigree
// shows them; its offspring are the breeds of the families it is a parent
// in. Breeds and families are read by key as they are needed and kept
// for the life of the object, so the cost follows the pedigree, not the
// database. Pedigrees that loop (a breed among its own ancestors) are
// walked as far as the loop and no further.
class Ancestry {
 public:
  explicit Ancestry(const QString& databaseDir);
  ~Ancestry();
  Ancestry(const Ancestry&) = delete;
  Ancestry& operator=(const Ancestry&) = delete;

  struct Parents {
    int pollen = 0, seed = 0;
  };
  Parents parentsOf(int id);
  QString nameOf(int id);  // the variety name, or the id when it has none

  // Every ancestor once, nearest first; the breed itself only on a loop.
  std::vector<int> ancestorsOf(int id);
  // Every descendant once, nearest first.
  std::vector<int> descendantsOf(int id);
  // `ancestor` > … > `id` when `ancestor` is an ancestor of `id`; empty
  // otherwise.
  std::vector<int> pathDown(int ancestor, int id);
  // `id` > … > `id` when the breed is among its own ancestors; empty
  // otherwise.
  std::vector<int> loopThrough(int id);

  // Wright's coefficient of inbreeding of a breed, with the number of
  // generations of known ancestry it rests on. Unknown parents are
  // unrelated founders. On a loop, each computation walks up from its own
  // breed, pollen parent first, and a link back to a breed it is walking up
  // from closes the loop and counts as unknown: the figure depends on the
  // breed and the stored pedigree alone, never on what was computed before.
  struct Inbreeding {
    double f = 0;
    int generations = 0;
    // 0 when F rests on the whole known pedigree; otherwise the pedigree
    // was too large and F counts the ancestors within this many
    // generations of the breed only.
    int nearest = 0;
  };
  Inbreeding inbreedingOf(int id);
  // What breed `id` has with these parents instead of its stored ones (the
  // breed window's choice); id 0 for a cross that is no breed yet.
  Inbreeding inbreedingOf(int id, Parents parents);
  // The coefficient of coancestry of two breeds: the inbreeding their
  // offspring would have.
  double coancestry(int a, int b);

  // How much work one computation may do: the pedigrees whose every pair of
  // ancestors is cheap to sweep are swept whole; longer ones are followed
  // pair by pair up to `pairs` pairs (a line of descent takes a few pairs a
  // generation); beyond both, F counts the nearest generations that fit
  // `sweep`. For every object; lowered in tests.
  struct Limits {
    double sweep = 2e7;  // ancestors squared, halved
    size_t pairs = 2000000;
  };
  static Limits limits;

 private:
  Parents& stored(int id);

  struct Impl;
  std::unique_ptr<Impl> d_;
  // Each breed's parents as read, for the life of the object.
  std::unordered_map<int, Parents> nodes_;
};

// Why `parent` cannot be a parent of `breed`: {breed} when it is the breed
// itself, the path from the breed down to it when it is a descendant;
// empty when it can be.
std::vector<int> ParentLoop(Ancestry& a, int breed, int parent);

// The ids of a path joined by " > " with their names.
QString PathText(Ancestry& a, const std::vector<int>& path);

}  // namespace vdl
