#pragma once
// The check for breeds entered twice: the same breed name under the same
// designator.
#include <QString>
#include <utility>
#include <vector>

namespace vdl {

// A breed as the check reads it: its texts as stored.
struct NamedBreed {
  QString id, surname, given;
};

// The rule of the check: two breeds are doubles when their designators and
// their breed names are the same texts, letter case and spaces included.
bool AreDoubles(const NamedBreed& a, const NamedBreed& b);

// Every two neighbours that are doubles among the breeds of the database in
// `dir`, in designator order (then breed name, then as stored), the order
// of the pairs. Reads the breeds table once and changes nothing.
std::vector<std::pair<NamedBreed, NamedBreed>> FindDoubles(const QString& dir);

// Puts the breed list in designator order and reports every two neighbours
// with the same designator and breed name, each in a box of its own.
// Changes nothing in the database.
void CheckForDoubles();

}  // namespace vdl
