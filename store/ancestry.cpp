#include "store/ancestry.h"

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
