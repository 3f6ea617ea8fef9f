#include "views/grid_ordering.h"

#include <QHeaderView>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "dbcontrols/dbcontrols.h"
#include "platform/system.h"
#include "store/dm.h"
#include "store/notifier.h"
#include "store/session.h"

namespace vdl {

namespace {

// Columns that order the breed list, numbered by their place in PERSONS as
// the order clauses number them.
int fieldNumber(const QString& field) {
  static const QStringList ordering = {
      "Given",     "Surname",     "Sex",        "Birth_date", "Birth_place", "Death_date",
      "Death_place", "Burial_date", "Burial_place", "Afn",      "Ssn",         "Reference",
      "Change_date", "Description", "Residence",  "Resid_date", "Resid_place", "Source",
      "Form_objet", "File_objet",  "Title_objet"};
  if (!ordering.contains(field)) return 0;
  const auto& fields = layout(Persons).fields;
  for (size_t i = 0; i < fields.size(); ++i)
    if (field == QLatin1String(fields[i].name)) return int(i) + 1;
  return 0;
}

// The ordering columns of each grid, 0-based without the indicator column.
bool isOrderingColumn(const QString& grid, int index) {
  if (grid == "DBGrid4") return index == 1 || index == 2;
  if (grid == "DBGrid7") return index == 1 || index == 2 || (index >= 6 && index <= 12);
  if (grid == "DBGrid8") return index >= 0 && index <= 11;
  return false;
}

std::vector<QPointer<DBGrid>>& breedGridList() {
  static std::vector<QPointer<DBGrid>> grids;
  return grids;
}

std::vector<DBGrid*> breedGrids() {
  std::vector<DBGrid*> out;
  for (const QPointer<DBGrid>& g : breedGridList())
    if (g) out.push_back(g);
  return out;
}

}  // namespace

void AddBreedGrid(DBGrid* grid) { breedGridList().emplace_back(grid); }

QString OrderClause(const QString& gridName, const QString& field, Qt::MouseButton button) {
  const int n = fieldNumber(field);
  if (n == 0) return {};
  const bool desc = button != Qt::LeftButton;
  const QString dir = desc ? QStringLiteral(" DESC") : QString();
  if (field == "Given" || field == "Surname") {
    if (gridName == "DBGrid8") return {};
    return QStringLiteral("order by %1%2, %3").arg(n).arg(dir).arg(field == "Given" ? 2 : 3);
  }
  if (gridName == "DBGrid4") return {};
  if (gridName == "DBGrid7" && n > 13) return {};
  if (gridName == "DBGrid8" && n < 14) return {};
  // Breeder and season keep the database's order for equal values.
  if (field == "Afn" || field == "Ssn") return QStringLiteral("order by %1%2").arg(n).arg(dir);
  return QStringLiteral("order by %1%2, 2, 3").arg(n).arg(dir);
}

void MarkSortTitles(const QString& field) {
  for (DBGrid* g : breedGrids())
    for (int i = 0; i < g->gridColumnCount(); ++i)
      if (isOrderingColumn(g->objectName(), i))
        g->setTitleColor(i, g->gridColumn(i).field == field ? QColor(Qt::green) : QColor());
}

void ReorderBreedList(DBGrid* grid, int index, const QString& clause) {
  // Red while the query runs: painted now, without letting events through
  // while the breed query is closed.
  grid->setTitleColor(index, Qt::red);
  grid->horizontalHeader()->viewport()->repaint();
  Query* q = DM->Query4;
  q->close();
  q->sql().clear();
  q->sql() << "select * from " + sqlName(PersonsTableName) << clause;
  q->prepare();
  q->open();
  MarkSortTitles(grid->gridColumn(index).field);
}

void ReorderBreedList(const QString& gridName, const QString& field, Qt::MouseButton button) {
  for (DBGrid* g : breedGrids())
    if (g->objectName() == gridName)
      ReorderBreedList(g, g->columnOfField(field), OrderClause(gridName, field, button));
}

void BreedGridMouseUp(DBGrid* grid, Qt::MouseButton button, int col, int row) {
  if (!DatabaseIsOpen || !DM->Query4->active() || DM->Query4->recordCount() < 1) return;
  const QString name = grid->objectName();
  if (row != 0) {
    // A data row: the press selected the breed, and the pedigree shows it
    // by the time the button is released (once, if it showed already).
    emit notifier().showSelectionRequested();
    return;
  }
  const int index = col - 1;
  const QString clause =
      index >= 0 && index < grid->gridColumnCount() && !grid->isColumnHidden(index)
          ? OrderClause(name, grid->gridColumn(index).field, button)
          : QString();
  if (clause.isEmpty()) {
    beep();
    emit notifier().pedigreeRefreshRequested();
    return;
  }
  ReorderBreedList(grid, index, clause);
  emit notifier().pedigreeRefreshRequested();
}

}  // namespace vdl
