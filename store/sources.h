#pragma once
// The rules over sources: a new source takes the next source number;
// sources are created, modified and deleted here.
#include "store/dm.h"

namespace vdl {

// Inserts a row into the sources table (Table5) and shows it the largest
// stored number plus one (MaxSourceId); the row is written when it is
// posted, and takes the number anew then, in case another copy of the
// program stored a source meanwhile. A cancelled number is given again.
int InsertSource(TDM& dm);

// Writes the source being typed: the new one InsertSource began, or the
// current one with what was typed into it. A refusal throws, and the typing
// stays for another try.
void StoreSource(TDM& dm);

// Deletes the current source. A refusal throws.
void DeleteSource(TDM& dm);

}  // namespace vdl
