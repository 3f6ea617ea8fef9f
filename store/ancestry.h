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
// breed through dm.Query1, by key alone, in the order family of 1, breeds 2
// and 3, family of 2, breeds 4 and 5, … The root holds only its id, its
// family and its picture. A missing link leaves the branch above it empty;
// the walk stops at generation 6, so a pedigree that loops ends too.
// Query2 is left on the family of entry 63, Query1 on the breed of 127.
void WalkAncestors(TDM& dm, int rootId, int rootFamilyId, const QString& rootPicture,
                   AncestorEntries& table);

}  // namespace vdl
