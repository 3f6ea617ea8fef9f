#include "store/sources.h"

#include "store/session.h"

namespace vdl {

int InsertSource(TDM& dm) {
  Table& t = *dm.Table5;
  t.insert();
  MaxSourceId = MaxSourceId + 1;
  t.fieldByName(QStringLiteral("Source_id")).setAsInteger(MaxSourceId);
  return MaxSourceId;
}

}  // namespace vdl
