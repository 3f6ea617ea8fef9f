#pragma once
// The rules over sources: a new source takes the next source number.
#include "store/dm.h"

namespace vdl {

// Inserts a row into the sources table (Table5) and gives it MaxSourceId +
// 1, which advances; the row is written when it is posted. A number taken
// by an insertion that is then cancelled is not given back.
int InsertSource(TDM& dm);

}  // namespace vdl
