#include "search/duplicates.h"

#include "dbcontrols/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "store/dm.h"
#include "store/session.h"
#include "views/grid_ordering.h"
#include "views/pedigree_page.h"

namespace vdl {

void CheckForDoubles() {
  if (!DatabaseIsOpen || !DM || !DM->Query4->active() || DM->Query4->isEmpty()) return;
  // Designator order, as a left click on the list's Designator title gives
  // it: copies of a name then lie next to each other.
  if (PedigreeView) {
    DBGrid* list = PedigreeView->DBGrid4;
    list->setTitleColor(list->columnOfField(QStringLiteral("Surname")), Qt::red);
  }
  processMessages();
  Query* q = DM->Query4;
  q->close();
  q->sql().clear();
  q->sql() << "select * from " + sqlName(PersonsTableName) << QStringLiteral("order by 2, 3");
  q->prepare();
  q->open();
  MarkSortTitles(QStringLiteral("Surname"));

  q->first();
  QString id = q->fieldByName(QStringLiteral("Person_id")).asString();
  QString surname = q->fieldByName(QStringLiteral("Surname")).asString();
  QString given = q->fieldByName(QStringLiteral("Given")).asString();
  for (q->next(); !q->eof(); q->next()) {
    const QString thisId = q->fieldByName(QStringLiteral("Person_id")).asString();
    const QString thisSurname = q->fieldByName(QStringLiteral("Surname")).asString();
    const QString thisGiven = q->fieldByName(QStringLiteral("Given")).asString();
    if (thisSurname == surname && thisGiven == given)
      messageBox(MsgKind::Information,
                 L("Double between\n - " + given + " " + surname + "  (id " + id + ")\nand \n - " +
                       thisGiven + " " + thisSurname + "  (id " + thisId + ")",
                   "Doublon entre\n - " + given + " " + surname + "  (id " + id + ")\net \n - " +
                       thisGiven + " " + thisSurname + "  (id " + thisId + ")"),
                 mbOK);
    id = thisId;
    surname = thisSurname;
    given = thisGiven;
  }
}

}  // namespace vdl
