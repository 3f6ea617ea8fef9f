#pragma once
// The crosses (FAMILIES rows): the family of a pair of parents, found or
// made; what ties a family to the rest of the data; the removal of families
// that nothing uses any more; the list of every family with its parents.
#include <QString>
#include <functional>

#include <vector>

#include "store/dm.h"

namespace vdl {

class LongWork;

// Family_id of the first FAMILIES row whose Husband_id is `pollenId` and
// whose Wife_id is `seedId`. When there is none (or it carries id 0), a row
// for the pair is added, numbered by the write that stores it (the largest
// stored number plus one), and MaxFamilyId follows.
// Unknown parents are 0, so the (0, 0) family is made once and then shared.
// Uses Query8 and Table2 of `dm`; Table2 must be open on the database whose
// families are named by FamiliesTableName.
int FamilyOfParents(TDM& dm, int pollenId, int seedId);

// Family numbers given to more than one row (at most `most` of them), in a
// database made before the numbers were kept unique; empty for a database
// whose table keeps them unique. Table2 must be open.
std::vector<int> DuplicateFamilyNumbers(TDM& dm, int most = 20);

// How a parent is named on the Families tab and in the family list:
// Given + three spaces + upper-case Surname (ASCII letters only change
// case); three spaces when no breed has the id. Read as ReadBreed does.
QString FamilyParentText(TDM& dm, int personId);

// Marriage events ("Marriage" or "Mariage") owned by `pollenId` whose spouse
// is `seedId`, in Query9; returns how many there are. The other direction
// does not count.
int OpenMarriagesOfPair(TDM& dm, int pollenId, int seedId);

// The breeds that came from family `familyId` (Famc), in Query5, with the
// columns the offspring grids show; returns how many there are.
int OpenFamilyOffspring(TDM& dm, int familyId);

struct FamilyCleaning {
  int examined = 0;
  int removed = 0;
  int kept = 0;  // FAMILIES rows left
  bool cancelled = false;  // stopped: no family was removed
};

// What the cleaning shows as it goes: one step per family examined, and
// these two counters.
namespace cleaning_counter {
inline constexpr char examined[] = "examined";
inline constexpr char removed[] = "removed";
}  // namespace cleaning_counter

// Removes every family of Table2 that no breed comes from and no marriage
// event of its pair names, examining each once in table order. Runs in one
// transaction: when anything fails, or a stop is asked for and allowed, no
// family is removed and Table2 is read again. Table2 is left on the row
// where the pass ended.
FamilyCleaning CleanUnusedFamilies(TDM& dm, LongWork& work);
FamilyCleaning CleanUnusedFamilies(TDM& dm);

struct FamilyListRow {
  int familyId = 0;
  QString pollen, seed;  // FamilyParentText of Husband_id and Wife_id
};

// Every FAMILIES row in table order (Query8), with its parents' texts as
// FamilyParentText gives them. `row` runs for each; `work` sees one step per
// row. Returns the number of rows.
int ListFamilies(TDM& dm, LongWork& work, const std::function<void(const FamilyListRow&)>& row);

// Writes what was typed into the current family (its note), if anything
// was. A family that another copy changed or deleted meanwhile throws
// EditConflict.
void ModifyCurrentFamily(TDM& dm);

}  // namespace vdl
