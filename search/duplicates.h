#pragma once
// The check for breeds entered twice: the same breed name under the same
// designator.

namespace vdl {

// Puts the breed list in designator order and reports every two neighbours
// with the same designator and breed name, each in a box of its own.
// Changes nothing in the database.
void CheckForDoubles();

}  // namespace vdl
