#include "store/families.h"

#include "store/session.h"

namespace vdl {

int FamilyOfParents(TDM& dm, int pollenId, int seedId) {
  Query& q = *dm.Query8;
  q.close();
  q.sql().clear();
  q.clearParams();
  q.sql() << "select * from " + sqlName(FamiliesTableName)
          << QStringLiteral("where Husband_id=:param1 and Wife_id=:param2");
  q.setParam(QStringLiteral("param1"), pollenId);
  q.setParam(QStringLiteral("param2"), seedId);
  q.prepare();
  q.open();
  if (!q.isEmpty()) {
    q.first();
    const int id = q.fieldByName(QStringLiteral("Family_id")).asInteger();
    if (id != 0) return id;
  }

  MaxFamilyId = MaxFamilyId + 1;
  Table& t = *dm.Table2;
  t.append();
  try {
    t.fieldByName(QStringLiteral("Family_id")).setAsInteger(MaxFamilyId);
    t.fieldByName(QStringLiteral("Husband_id")).setAsInteger(pollenId);
    t.fieldByName(QStringLiteral("Wife_id")).setAsInteger(seedId);
    t.fieldByName(QStringLiteral("Note")).setAsString(QString());
    t.post();
  } catch (...) {
    // Leave the table browsing, not stuck on a row that was never written.
    t.cancel();
    throw;
  }
  return MaxFamilyId;
}

}  // namespace vdl
