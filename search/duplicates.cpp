#include "search/duplicates.h"

#include <vector>

#include "platform/dialogs.h"
#include "platform/settings.h"
#include "store/dm.h"
#include "store/notifier.h"
#include "store/session.h"
#include "views/grid_ordering.h"

namespace vdl {

bool AreDoubles(const NamedBreed& a, const NamedBreed& b) {
  return a.surname == b.surname && a.given == b.given;
}

std::vector<std::pair<NamedBreed, NamedBreed>> FindDoubles(const QString& dir) {
  // One pass in the list's order (ties by row key, as the list has them):
  // copies of a name lie next to each other.
  std::vector<std::pair<NamedBreed, NamedBreed>> doubles;
  Engine& eng = Engine::instance();
  const Engine::Resolved pass = eng.resolve(
      "select Person_id, Surname, Given from " + sqlName(PersonsTableName) +
          " order by 2, 3, rowid",
      dir);
  const Engine::Hold hold(eng, pass);
  Statement st(eng.db(), pass.sql);
  NamedBreed last;
  for (bool first = true; st.step(); first = false) {
    NamedBreed b{displayText(st.column(0)), displayText(st.column(1)), displayText(st.column(2))};
    if (!first && AreDoubles(last, b)) doubles.emplace_back(last, b);
    last = std::move(b);
  }
  return doubles;
}

void CheckForDoubles() {
  if (!DatabaseIsOpen || !DM || !DM->Query4->active() || DM->Query4->isEmpty()) return;
  // Designator order, as a left click on the list's Designator title gives
  // it: copies of a name then lie next to each other.
  ReorderBreedList(QStringLiteral("DBGrid4"), QStringLiteral("Surname"), Qt::LeftButton);

  // Read straight from the table rather than by moving the list's cursor
  // through every breed, which would redraw every box bound to it. The
  // pairs are told once the statement is finished: a box lets events
  // through, and a click then must not find the table half read.
  const auto doubles = FindDoubles(DM->Query4->databaseName());
  for (const auto& [a, b] : doubles)
    messageBox(MsgKind::Information,
               L("Double between\n - " + a.given + " " + a.surname + "  (id " + a.id +
                     ")\nand \n - " + b.given + " " + b.surname + "  (id " + b.id + ")",
                 "Doublon entre\n - " + a.given + " " + a.surname + "  (id " + a.id +
                     ")\net \n - " + b.given + " " + b.surname + "  (id " + b.id + ")"),
               mbOK);
  // The list ends on the last breed, which the pedigree then shows.
  DM->Query4->last();
  emit notifier().showSelectionRequested();
}

}  // namespace vdl
