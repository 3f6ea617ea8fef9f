#include "store/sources.h"

#include "store/engine.h"
#include "store/session.h"

namespace vdl {

int InsertSource(TDM& dm) {
  Table& t = *dm.Table5;
  t.insert();
  // Shown while the source is typed; storing it takes the number anew, in
  // case another copy of the program stored a source meanwhile.
  MaxSourceId = HighestStored(t.databaseName(), SourcesTableName, QStringLiteral("Source_id")) + 1;
  t.fieldByName(QStringLiteral("Source_id")).setAsInteger(MaxSourceId);
  return MaxSourceId;
}

void StoreSource(TDM& dm) {
  Table& t = *dm.Table5;
  if (t.state() == DataSetState::Browse && !t.isEmpty()) t.edit();
  t.post();
}

void DeleteSource(TDM& dm) { dm.Table5->deleteRecord(); }

}  // namespace vdl
