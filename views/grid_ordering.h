#pragma once
// Ordering of the breed list by a click on a column title of one of the
// three grids that show it.
#include <Qt>

class QString;

namespace vdl {

class DBGrid;

// The pages add each grid that shows the breed list, so that the titles of
// all of them show the order, whichever was clicked.
void AddBreedGrid(DBGrid* grid);

// Mouse released on DBGrid4, DBGrid7 or DBGrid8; col and row as the grids
// count them (title row 0, indicator column 0).
void BreedGridMouseUp(DBGrid* grid, Qt::MouseButton button, int col, int row);

// The order clause for a click on a column title, or an empty text when the
// column does not order the list.
QString OrderClause(const QString& gridName, const QString& field, Qt::MouseButton button);

// Puts the breed list in the order of `clause`, the title of column `index`
// of `grid` red while the query runs, then marks that column as the sort
// column.
void ReorderBreedList(DBGrid* grid, int index, const QString& clause);
// The same for a click with `button` on the title of `field` in the breed
// grid named `gridName`.
void ReorderBreedList(const QString& gridName, const QString& field, Qt::MouseButton button);

// Marks `field` as the sort column (lime) in every breed grid that shows it;
// all other ordering titles take the button face colour.
void MarkSortTitles(const QString& field);

}  // namespace vdl
