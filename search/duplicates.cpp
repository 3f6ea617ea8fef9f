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
  Query* q = DM->Query4;
  DBGrid* list = PedigreeView->DBGrid4;
  ReorderBreedList(list, list->columnOfField(QStringLiteral("Surname")),
                   OrderClause(list->objectName(), QStringLiteral("Surname"), Qt::LeftButton));

  // One pass in the list's order (ties by row key, as the list has them),
  // read straight from the table rather than by moving the list's cursor
  // through every breed, which would redraw every box bound to it. The
  // boxes name the ids; the list ends on the last breed.
  Engine& eng = Engine::instance();
  const Engine::Resolved pass = eng.resolve(
      "select Person_id, Surname, Given from " + sqlName(PersonsTableName) +
          " order by 2, 3, rowid",
      q->databaseName());
  {
    const Engine::Hold hold(eng, pass);
    Statement st(eng.db(), pass.sql);
    QString id, surname, given;
    for (bool first = true; st.step(); first = false) {
      const QString thisId = displayText(st.column(0));
      const QString thisSurname = displayText(st.column(1));
      const QString thisGiven = displayText(st.column(2));
      if (!first && thisSurname == surname && thisGiven == given)
        messageBox(MsgKind::Information,
                   L("Double between\n - " + given + " " + surname + "  (id " + id +
                         ")\nand \n - " + thisGiven + " " + thisSurname + "  (id " + thisId + ")",
                     "Doublon entre\n - " + given + " " + surname + "  (id " + id + ")\net \n - " +
                         thisGiven + " " + thisSurname + "  (id " + thisId + ")"),
                   mbOK);
      id = thisId;
      surname = thisSurname;
      given = thisGiven;
    }
  }
  // The list ends on the last breed, which the pedigree then shows.
  q->last();
  FollowSelectedBreed();
}

}  // namespace vdl
