#pragma once
// The cross (FAMILIES row) of a pair of parents, found or made.
#include "store/dm.h"

namespace vdl {

// Family_id of the first FAMILIES row whose Husband_id is `pollenId` and
// whose Wife_id is `seedId`. When there is none (or it carries id 0), a row
// for the pair is added with MaxFamilyId + 1, and MaxFamilyId advances.
// Unknown parents are 0, so the (0, 0) family is made once and then shared.
// Uses Query8 and Table2 of `dm`; Table2 must be open on the database whose
// families are named by FamiliesTableName.
int FamilyOfParents(TDM& dm, int pollenId, int seedId);

}  // namespace vdl
